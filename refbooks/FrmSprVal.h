#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"
#include "refbooks/CurrencyBooks.h"

// "Справочник валют": currencies and, beside them, the dated rates of the
// current currency; the lists and their rules are TCurrencyBooks.
class TFrmSprVal : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprVal(TFrmData &data, QWidget *parent = nullptr);

    TCurrencyBooks Books;
    TRefBook *Kurs;
    TBookPane *KursPane;
};

// "Валюта".
class TFrmESprVal : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprVal(Dataset &row, QWidget *parent = nullptr);
};

// "Курс валюты".
class TFrmESprValKurs : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprValKurs(Dataset &row, QWidget *parent = nullptr);
};
