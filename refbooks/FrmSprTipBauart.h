#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

// "Типовые конструкции": the products kept as ready-made schemes, with their
// picture, system and size. Rows come from order lines ("В типовые"); here
// they are renamed, commented or deleted.
class TFrmSprTipBauart : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprTipBauart(TFrmData &data, QWidget *parent = nullptr);
};

// "Типовая конструкция".
class TFrmESprTipBauart2 : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprTipBauart2(Dataset &row, QWidget *parent = nullptr);
};
