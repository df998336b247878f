#pragma once

// The dialogs of the fittings settings: each edits the row that the window
// has put into insert or edit state; the window stores it on OK.

#include "core/forms/FrmRefEdit.h"
#include "refbooks/FrmSprSysSelectParam.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class TFrmData;

// "Вариант комплектации": the opening-direction box shows only for a
// variant that serves left and right opening; another direction parameter
// empties both value boxes and lists its own values.
class TFrmERshFurnVar : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmERshFurnVar(TFrmData &data, Dataset &row, QWidget *parent = nullptr);

    // The editors keep their fields' names, by which the dialog stores them.
    QCheckBox *chkNapr;
    QGroupBox *GBNapr;
    QComboBox *cmbNaprParam;
    QComboBox *cmbNaprLeft;
    QComboBox *cmbNaprRight;
};

// "Группа расчета фурнитуры".
class TFrmEStrFurnGroup : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmEStrFurnGroup(Dataset &row, QWidget *parent = nullptr);
};

// "Элемент": a calculation row; the colours are those priced for the chosen
// material.
class TFrmEStrFurnElem : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmEStrFurnElem(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};

// The applicability of a calculation row on one side of the sash. Offers
// the sides 1 .. the variant's side count; a new row takes the widest
// limits. A side that already has applicability in the row, or the row's
// own side, is refused with a message (a second row for a side would
// collide with the first).
class TFrmERshFurnsPrim : public TFrmRefEdit
{
    Q_OBJECT

public:
    // `idx`, `ownSide`: the calculation row and its side; `side` the
    // applicability row's side when it is modified, -1 for a new one.
    TFrmERshFurnsPrim(TFrmData &data, Dataset &row, int idFurn, int idVar, int idx, int ownSide, int side,
                      QWidget *parent = nullptr);

    QComboBox *cmbSide;

private:
    bool sideTaken(int side) const;
    void sideChanged();

    TFrmData &m_data;
    int m_idFurn;
    int m_idVar;
    int m_idx;
    int m_ownSide;
    bool m_edit;
};

// "Материал": an extra material of a calculation row.
class TFrmERshFurnsElems : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmERshFurnsElems(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};

// "Комплект": a kit of a calculation row.
class TFrmERshFurnsKompl : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmERshFurnsKompl(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};

// "Параметр": a parameter condition of a calculation row, chosen as in
// every condition of the books.
class TFrmERshFurnsParam : public TFrmSprSysSelectParam
{
    Q_OBJECT

public:
    TFrmERshFurnsParam(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};
