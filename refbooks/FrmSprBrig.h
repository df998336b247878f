#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

// "Справочник бригад": the crews of the orders' crew movements.
class TFrmSprBrig : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprBrig(TFrmData &data, QWidget *parent = nullptr);
};

// "Бригада".
class TFrmESprBrig : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprBrig(Dataset &row, QWidget *parent = nullptr);
};
