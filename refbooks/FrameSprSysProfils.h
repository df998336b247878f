#pragma once

#include "core/forms/FrmRefEdit.h"
#include "refbooks/FrameSprSys.h"

// "Профили": the profile entries of a system, added through the materials
// book and named after their material, with the lines each adds. Products
// keep an entry's number, so a number is never given twice.
class TFrameSprSysProfils : public TFrameSprSysSettings
{
    Q_OBJECT

public:
    explicit TFrameSprSysProfils(TFrmData &data, QWidget *parent = nullptr);
};

// "Основной профиль".
class TFrmESprSysProfils : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprSysProfils(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};

// "Спецификация на профиль": "По цвету профиля" lists the colours of the
// entry's own material.
class TFrmESprSysProfSpec : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprSysProfSpec(TFrmData &data, int idMatProf, Dataset &row, QWidget *parent = nullptr);
};
