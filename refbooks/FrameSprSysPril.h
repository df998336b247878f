#pragma once

#include "core/forms/FrmRefEdit.h"
#include "refbooks/FrameSprSys.h"

// "Прилегания": how two profiles of a system lie against each other, which
// two profiles a setting is for, and the materials it adds. Settings are
// numbered across all systems.
class TFrameSprSysPril : public TFrameSprSysSettings
{
    Q_OBJECT

public:
    explicit TFrameSprSysPril(TFrmData &data, QWidget *parent = nullptr);
};

// "Прилегание".
class TFrmESprPrilZag : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprPrilZag(Dataset &row, QWidget *parent = nullptr);
};

// "Элемент прилегания": article 1 or 2, a profile of the system and its
// colour, the first colour chosen as it opens.
class TFrmEPrilMat : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmEPrilMat(TFrmData &data, int idSys, Dataset &row, QWidget *parent = nullptr);
};

// "Расход материала" of an adjacency.
class TFrmESprPril : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprPril(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};
