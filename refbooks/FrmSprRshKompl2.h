#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

// "Справочник комплектов": the kits that fittings lines bring in, their
// lines and the parameter conditions of the current line (kept in the
// kits' own table). Materials are picked one after another in the
// materials book. A deleted kit or line takes its lines and conditions; a
// kit that fittings settings name stays. Editing needs right 2.
class TFrmSprRshKompl2 : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprRshKompl2(TFrmData &data, QWidget *parent = nullptr);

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
