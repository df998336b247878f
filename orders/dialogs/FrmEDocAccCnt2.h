#pragma once

#include "core/forms/MyForm.h"
#include "model/QXTypesNSTR4.h"
#include "orders/AccJournal.h"

#include <functional>
#include <optional>

class Dataset;
class ParamGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QWidget;
class TFrmData;

// "Изделие": an order line that is not drawn in the editor (a mosquito net,
// kind 2, or a filling, kind 3; for a constructed product, kind 0, its count,
// price and comment): the current row of the line query in edit state. The
// caller posts on OK and cancels otherwise.
class TFrmEDocAccCnt2 : public TMyForm
{
    Q_OBJECT

public:
    TFrmEDocAccCnt2(TFrmData &data, Dataset &row, int typIzd, QWidget *parent = nullptr);

    QTabWidget *cxPageControl1;
    QLineEdit *cxDBTextEdit2;
    QLineEdit *EWidth;
    QLineEdit *EHeight;
    QSpinBox *cxDBSpinEdit1;
    QLineEdit *cxDBCalcEdit1;
    QComboBox *cxDBLookupComboBox1;
    QLineEdit *cxDBTextEdit1;
    QCheckBox *CheckBox1;
    QCheckBox *chkChangeAksCnt;
    QLabel *LErrorAksCnt;
    QWidget *cxTabSheet2;
    QComboBox *cmbVarIzd;
    // A net's parameters, with their value lists.
    ParamGrid *GrdMoskParams;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // A filling line's type, for its size limits.
    TQXSpr_Zapoln_Zag Zapoln;
    // The line's count when the dialog opened.
    int OldKol = 0;

    // The difficulty of the sizes typed, when both are numbers above 0.
    void AChangeDiffExecute();
    // Writes the fields into the row; false (with its message) keeps the
    // dialog open.
    bool FormCloseQuery();
    void accept() override;

private:
    TFrmData &m_data;
    Dataset &m_row;
    int m_typIzd;
};

// The line dialog as the product actions open it for the journal's current
// line (in edit state): the dialog set up for the line's kind, shown (by
// `show` in tests, else modally); on OK the fields are in the row and the
// result says what the caller does next.
std::optional<TAccCntDialogResult> EditAccCntLine(TFrmData &data, Dataset &cnt, QWidget *parent,
                                                  const std::function<int(TFrmEDocAccCnt2 &)> &show = {});
