#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

#include <QDateTime>

// "Справочник отделов": departments, keyed by their editable number. A new
// department takes the next number before its dialog opens; a number that
// orders carry cannot be changed; a failed store says that the numbers
// must differ and reads the list again. Above the list, the settings version
// of the database.
class TFrmSprDep : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprDep(TFrmData &data, QWidget *parent = nullptr);

protected:
    void FormShow() override;
};

// "Отдел".
class TFrmESprDep : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprDep(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};

// "Актуальные настройки версии %d от " with the moment; empty without a
// version or a moment.
QString DepVersionLine(int version, const QDateTime &moment);
