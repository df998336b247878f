#pragma once

#include "core/forms/FrmRefEdit.h"
#include "refbooks/FrameSprSys.h"

// "Заполнения": the filling settings of a system, the profile materials each
// applies to, and the lines it adds; lines stored under setting 0 belong to
// every setting and are listed first. Lines are numbered across the system.
class TFrameSprSysZapoln : public TFrameSprSysSettings
{
    Q_OBJECT

public:
    explicit TFrameSprSysZapoln(TFrmData &data, QWidget *parent = nullptr);
};

// "Заполнение для профильной системы".
class TFrmESprSysZapoln : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprSysZapoln(Dataset &row, QWidget *parent = nullptr);
};

// "Элементы соединения": a profile of the system and its colour; OK needs the
// profile.
class TFrmESprSysZapolnElem : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprSysZapolnElem(TFrmData &data, int idSys, Dataset &row, QWidget *parent = nullptr);
};

// "Спецификация" of a filling setting.
class TFrmESprSysZapolnSpec : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprSysZapolnSpec(TFrmData &data, int idSys, Dataset &row, QWidget *parent = nullptr);
};
