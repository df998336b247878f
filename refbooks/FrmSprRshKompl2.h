#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"
#include "refbooks/KitBooks.h"

struct TMatTreeState;

// "Справочник комплектов": the kits that fittings lines bring in, their
// lines and the parameter conditions of the current line (the lists and
// their rules are TKitBooks). Materials are picked one after another in the
// materials book.
class TFrmSprRshKompl2 : public TFrmRefBook
{
    Q_OBJECT

public:
    // `materials`: the materials book's tree, which outlives the window.
    TFrmSprRshKompl2(TFrmData &data, TMatTreeState &materials, QWidget *parent = nullptr);

    TKitBooks Books;
    TRefBook *Cnt;
    TRefBook *Params;
    TBookPane *CntPane;
    TBookPane *ParamsPane;

    // A line of the material with its defaults, stored when its dialog
    // answers OK.
    bool AddMatInKomplCnt(int idMat);
};

// "Состав комплекта".
class TFrmESprRshKomplCnt : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprRshKomplCnt(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};
