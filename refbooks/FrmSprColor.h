#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"
#include "refbooks/ColorBooks.h"

class QTabWidget;

// "Справочник цветов": the colours, and the colour groups of materials with
// their price groups and the colour codes of each price group, through which
// a material gets a price per colour. The lists and their rules are
// TColorBooks; the window shows them and lets a price group (with its
// prices) be deleted only with the right to edit purchase prices.
class TFrmSprColor : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprColor(TFrmData &data, QWidget *parent = nullptr);

    QTabWidget *Pages;
    TColorBooks Books;
    TRefBook *Group1;
    TRefBook *Group2;
    TRefBook *Kod;
    TBookPane *Group1Pane;
    TBookPane *Group2Pane;
    TBookPane *KodPane;

protected:
    void FormShow() override;
};

// "Цвет".
class TFrmESprColor : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprColor(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};

// "Код цвета": OK needs a colour that no other price group of the colour
// group holds.
class TFrmESprColorGroup3 : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprColorGroup3(TFrmData &data, Dataset &row, bool isNew, QWidget *parent = nullptr);
};
