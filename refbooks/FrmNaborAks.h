#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"
#include "refbooks/AccessorySetBooks.h"

class TParamConditions;
class TSpecRowsActions;

// "Наборы аксессуаров": groups of accessory sets, the sets of the current
// group, the lines of the current set and the conditions of the current
// line. Sets dropped on a group are copied there with their lines and
// conditions; lines are copied and pasted through the program's copy
// buffer of specification rows. The lists and their rules are
// TAccessorySetBooks.
class TFrmNaborAks : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmNaborAks(TFrmData &data, QWidget *parent = nullptr);

    TAccessorySetBooks Books;
    TRefBook *Zag;
    TRefBook *Cnt;
    TParamConditions *Prim;
    TBookPane *ZagPane;
    TBookPane *CntPane;
    TBookPane *PrimPane;
    TSpecRowsActions *Spec;

    // The selected sets copied into the group; the sets list is read again
    // when it shows that group.
    void DropSets(int idGroup);

protected:
    void FormShow() override;
};

// "Группа аксессуаров".
class TFrmENaborGroup : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmENaborGroup(Dataset &row, QWidget *parent = nullptr);
};

// "Набор аксессуаров": the colour list follows the chosen material.
class TFrmENaborAksZag : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmENaborAksZag(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};

// "Содержимое набора".
class TFrmENaborAksCnt : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmENaborAksCnt(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};
