#pragma once

#include "core/forms/FrmRefEdit.h"
#include "refbooks/FrameSprSys.h"

// "Монтаж": installation variants of a system and their lines, added
// directly in their dialog. A line's conditions are numbered after those of
// every owner kind with the same numbers.
class TFrameSprSysMont : public TFrameSprSysSettings
{
    Q_OBJECT

public:
    explicit TFrameSprSysMont(TFrmData &data, QWidget *parent = nullptr);
};

// "Вариант монтажа".
class TFrmESprSysMontZag : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprSysMontZag(Dataset &row, QWidget *parent = nullptr);
};

// "Расчет спецификации на монтаж": what is added and to which elements.
class TFrmESprSysMontSpec : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprSysMontSpec(TFrmData &data, int idSys, Dataset &row, QWidget *parent = nullptr);
};
