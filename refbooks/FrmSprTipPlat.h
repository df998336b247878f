#pragma once

#include "core/forms/FrmRefBook.h"

// "Справочник типов оплаты": names only, entered in the one-line dialog.
class TFrmSprTipPlat : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprTipPlat(TFrmData &data, QWidget *parent = nullptr);
};
