#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

// "Справочник статусов": order statuses with their place in status lists
// and their colour; a status that orders carry is not deleted.
class TFrmSprStatus : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprStatus(TFrmData &data, QWidget *parent = nullptr);
};

// "Статус".
class TFrmESprStatus : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprStatus(Dataset &row, QWidget *parent = nullptr);
};
