#pragma once

#include "core/forms/FrmRefEdit.h"
#include "refbooks/FrameSprSys.h"

// "Вставки": named sets of product-level lines of a system that a product
// refers to by number; one row at a time.
class TFrameSprSysVst : public TFrameSprSysSettings
{
    Q_OBJECT

public:
    explicit TFrameSprSysVst(TFrmData &data, QWidget *parent = nullptr);

    // The quantity bases in the order of their list.
    static ComboItems Bases();
};

// "Вставка".
class TFrmESysVstZag : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESysVstZag(Dataset &row, QWidget *parent = nullptr);
};

// "Расход материала" of an insert.
class TFrmESysVstSpec : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESysVstSpec(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};
