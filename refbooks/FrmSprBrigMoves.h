#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

// "Виды движения бригад": the kinds of crew movement and the journal
// columns they show.
class TFrmSprBrigMoves : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprBrigMoves(TFrmData &data, QWidget *parent = nullptr);
};

// "Вид движения".
class TFrmESprBrigMoves : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprBrigMoves(Dataset &row, QWidget *parent = nullptr);
};
