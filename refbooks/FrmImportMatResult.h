#pragma once

#include "core/forms/MyForm.h"
#include "platform/grid/ComboItems.h"
#include "refbooks/PriceListLoad.h"

#include <atomic>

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
    TFrmImportMatResult(TFrmData &data, const TPriceResults &results, const ComboItems &groups, int idGroup,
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

// While a price list is read on a worker thread: how far the read has come,
// and "Отмена", which stops it (so do Escape and the window's close button).
// The window closes itself when the read has ended.
class TFrmPriceListProgress : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmPriceListProgress(QWidget *parent = nullptr);

    class QProgressBar *Bar;
    class QPushButton *BtnCancel;

    bool Cancelled() const { return m_cancel.load(); }
    const std::atomic<bool> &CancelFlag() const { return m_cancel; }

    void reject() override;

private:
    std::atomic<bool> m_cancel{false};
};

// Reads the price list off the GUI thread with the progress window over
// `parent`; false when the user stopped it. The reader's errors are thrown
// here, on the GUI thread.
bool ReadPriceListWithProgress(QWidget *parent, const QString &fileName, TPriceListRead &read);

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
