#pragma once

#include "core/forms/FrmRefEdit.h"
#include "refbooks/FrameSprSys.h"

// A tab of one list of the system's rows: its book and pane, no upper pane;
// its selected rows are copied onto another system by a drop.
class TFrameSprSysList : public TFrameSprSys
{
    Q_OBJECT

public:
    TFrameSprSysList(TFrmData &data, QWidget *parent);

    TRefBook *Book;
    TBookPane *Pane;

    void LoadData(int &paneHeight) override;
    GridView *DragSource() const override;
    TRefBook *DragBook() const override { return Book; }
    // Rows go only to another system.
    bool CanDropOn(int idSys) const override { return idSys != Id; }
};

// "Фурнитура": the fitting types and completion variants the system uses; a
// pair once in a system.
class TFrameSprSysFurns : public TFrameSprSysList
{
    Q_OBJECT

public:
    explicit TFrameSprSysFurns(TFrmData &data, QWidget *parent = nullptr);
};

// "Параметры": the system's default values of calculation parameters, one
// row per parameter when added.
class TFrameSprSysParams : public TFrameSprSysList
{
    Q_OBJECT

public:
    explicit TFrameSprSysParams(TFrmData &data, QWidget *parent = nullptr);
};

// "Вариант фурнитуры": a type and one of its variants, both required.
class TFrmESysFurn : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESysFurn(TFrmData &data, int idSys, Dataset &row, QWidget *parent = nullptr);

    int IdSys;
};
