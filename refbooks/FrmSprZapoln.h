#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"
#include "refbooks/FillingBooks.h"

class QTabWidget;
namespace fb {
class Transaction;
}

// "Заполнения": the filling elements (the materials that may be a layer of a
// filling) with the materials each brings along, and the typical fillings
// with their layers in order; the lists and their rules are TFillingBooks.
class TFrmSprZapoln : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprZapoln(TFrmData &data, QWidget *parent = nullptr);

    QTabWidget *Pages;
    TFillingBooks Books;
    TRefBook *ElemCnt;
    TRefBook *Zag;
    TRefBook *Cnt;
    TBookPane *ElemCntPane;
    TBookPane *ZagPane;
    TBookPane *CntPane;
    QAction *AMatMoveUpper;
    QAction *AMatMoveDown;

    // Swaps the current layer's material, colour and kind with the next
    // (or previous) layer's; the numbers stay and the moved layer stays
    // current. Nothing at either end.
    void MoveLayer(bool down);

protected:
    void FormShow() override;
};

// Whether another element of the material stands in the way of one with
// this colour: an element for any colour (0), or this colour, or this one
// for any colour. `idElem` is the element itself (null for a new one).
bool IsZapolnElemTaken(fb::Transaction &tr, const QVariant &idElem, int idMat, int idColor);

// "Элемент заполнения": refused with "Настройка такого элемента уже есть"
// where IsZapolnElemTaken.
class TFrmEZapolnElem : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmEZapolnElem(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};

// "Состав элемента заполнения".
class TFrmEZapolnElemCnt : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmEZapolnElemCnt(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};

// "Элемент типового заполнения": a filling element's material, one of its
// priced colours and the kind of its first element.
class TFrmESprZapolnCnt : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprZapolnCnt(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};
