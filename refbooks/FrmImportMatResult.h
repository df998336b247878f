#pragma once

#include "core/forms/MyForm.h"
#include "platform/grid/ComboItems.h"
#include "refbooks/PriceListLoad.h"

class GridView;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QTabWidget;
class TFrmData;

// "Результат загрузки прайс-листа": what loading the price list would do,
// row by row, and the settings of the load. OK loads, Cancel writes nothing.
class TFrmImportMatResult : public TMyForm
{
    Q_OBJECT

public:
    // `groups`: the materials book's tree as (indented name, id) in tree
    // order; `idGroup` and `idPred` are preset.
    TFrmImportMatResult(TFrmData &data, const QList<TPriceResultRow> &results, const ComboItems &groups, int idGroup,
                        int idPred, QWidget *parent = nullptr);

    QTabWidget *Pages;
    GridView *Grd;
    QComboBox *CmbPred;
    QDoubleSpinBox *EKoeff;
    QCheckBox *ChkLoadNew;
    QComboBox *CmbGroup;
    QComboBox *CmbColorGroup;

    // The settings as the window holds them.
    TPriceLoadOptions Options() const;

protected:
    void FormShow() override;

private:
    TFrmData &m_data;
};

// A plain window of one line over the screen's middle while a long run goes
// on; the scope hides it whatever way the run ends.
class TWaitPopup
{
public:
    explicit TWaitPopup(const QString &text);
    ~TWaitPopup();
    TWaitPopup(const TWaitPopup &) = delete;
    TWaitPopup &operator=(const TWaitPopup &) = delete;

    void SetText(const QString &text);

private:
    class QLabel *m_label;
};
