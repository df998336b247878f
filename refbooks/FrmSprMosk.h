#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"
#include "refbooks/NetBooks.h"

class TParamConditions;
struct TMatTreeState;

// "Справочник москитных сеток": the kinds of nets, the bill of materials of
// the current kind (their lists and rules are TNetBooks) and the parameter
// conditions of the current line. Materials are picked one after another in
// the materials book.
class TFrmSprMosk : public TFrmRefBook
{
    Q_OBJECT

public:
    // `materials`: the materials book's tree, which outlives the window.
    TFrmSprMosk(TFrmData &data, TMatTreeState &materials, QWidget *parent = nullptr);

    TNetBooks Books;
    TRefBook *Cnt;
    TParamConditions *Prim;
    TBookPane *CntPane;
    TBookPane *PrimPane;

    // "Добавление материала в спецификацию": a line of the material with its
    // defaults, stored when its dialog answers OK.
    bool AddMatInSpec(int idMat);
};

// "Москитная сетка".
class TFrmESprMoskZag : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprMoskZag(Dataset &row, QWidget *parent = nullptr);
};

// "Спецификация на москитную сетку".
class TFrmESprMosk : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprMosk(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};
