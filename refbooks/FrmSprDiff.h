#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

// "Сложность изделий": difficulty categories with their price coefficient
// and the conditions under which the order code gives a product one. A new
// category matches every product until its conditions are narrowed.
class TFrmSprDiff : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprDiff(TFrmData &data, QWidget *parent = nullptr);
};

// "Сложность".
class TFrmESprDiff : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprDiff(Dataset &row, QWidget *parent = nullptr);
};
