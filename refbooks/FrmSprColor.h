#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

class QTabWidget;

// "Справочник цветов": the colours, and the colour groups of materials with
// their price groups and the colour codes of each price group, through which
// a material gets a price per colour. A new price group gets a zero price
// row for every material of its colour group; a deleted price group takes
// its prices and codes with it, which needs the right to edit purchase
// prices. A deleted colour takes its codes, a deleted colour group its price
// groups, codes and prices; a colour group that materials belong to stays.
// New keys lie above every key that rows of other tables still hold, so
// nothing of a deleted row passes to a new one.
class TFrmSprColor : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprColor(TFrmData &data, QWidget *parent = nullptr);

    QTabWidget *Pages;
    TRefBook *Group1;
    TRefBook *Group2;
    TRefBook *Kod;
    TBookPane *Group1Pane;
    TBookPane *Group2Pane;
    TBookPane *KodPane;

    // Price rows made for the last price group added.
    int MaterialsUpdated() const { return m_updated; }

protected:
    void FormShow() override;

private:
    int m_updated = 0;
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
