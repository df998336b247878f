#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

// "Справочник валют": currencies and, beside them, the dated rates of the
// current currency. A currency stored while the database has no base
// currency becomes the base currency, so that a new database can take
// orders once its currency and today's rate are entered. Deleting a
// currency deletes its rates; one that orders or materials use stays.
class TFrmSprVal : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprVal(TFrmData &data, QWidget *parent = nullptr);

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
