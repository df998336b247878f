#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

// "Справочник типов домов, видов готовности": house types (VID 0 or empty)
// and readiness kinds (VID 1) in one list. A row of an empty kind is stored
// as a house type once it is changed.
class TFrmSprTipDom : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprTipDom(TFrmData &data, QWidget *parent = nullptr);
};

// "Элемент справочника".
class TFrmESprTipDom : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprTipDom(Dataset &row, QWidget *parent = nullptr);
};
