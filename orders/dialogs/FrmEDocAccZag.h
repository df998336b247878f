#pragma once

#include "core/forms/MyForm.h"
#include "orders/AccZagEdit.h"

#include <functional>

class Dataset;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFrmData;

// "Заказ": the header of one order on the journal's row, which the caller
// has put into insert or edit state and posts when the window returns OK.
// The controls write the row as they change; the discounts, the counterparty
// and the number's uniqueness follow TAccZagEdit.
class TFrmEDocAccZag : public TMyForm
{
    Q_OBJECT

public:
    // `idDoc`: the order being edited, 0 for a new one. The counterparty
    // windows are those of `windows`, which outlives the window.
    TFrmEDocAccZag(TFrmData &data, Dataset &zag, int idDoc, const TProgramWindows &windows, QWidget *parent = nullptr);
    ~TFrmEDocAccZag() override;

    // The checks of OK; accepts the window when they pass.
    bool AOkExecute();

    TAccZagEdit &Editor() { return m_editor; }

    QTabWidget *PageControl;
    QLineEdit *cxDBSpinEdit1; // DOCNUM
    QLineEdit *cxDBSpinEdit2; // DEPNO
    QDateEdit *cxDBDateEdit2; // DOCDATE
    QDateEdit *cxDBDateEdit1; // FINDATE
    QComboBox *cmbVidGot;
    QComboBox *cmbPred;
    QLineEdit *cxDBTextEdit1; // DOG_NO
    QComboBox *cmbTipDoma;
    QLineEdit *cxDBTextEdit2; // KOMMENT
    QComboBox *cxDBLookupComboBox4; // ID_BLANK
    QLineEdit *cxDBCalcEdit3; // PRC_MONT
    QComboBox *cxDBLookupComboBox1; // ID_VAL
    QLineEdit *cxDBCalcEdit4; // KURS
    QLineEdit *cxDBTextEdit3; // ADRES_DEST
    QDateEdit *CalData1;
    QDateEdit *CalData2;
    QDateEdit *CalData3;
    QLabel *LData1;
    QLabel *LData2;
    QLabel *LData3;
    QLineEdit *EStr1;
    QLabel *LStr1;
    QComboBox *cmbStatus;
    QLabel *LAccNot;

    QLineEdit *ESAcc;
    QLineEdit *ESAccSyma;
    QLineEdit *ESIzd;
    QLineEdit *ESIzdSyma;
    QLineEdit *ESAks;
    QLineEdit *ESAksSyma;
    QLineEdit *ESJob;
    QLineEdit *ESJobSyma;
    QPushButton *BtnDelSAcc;
    QPushButton *BtnDelSIzd;
    QPushButton *BtnDelSAks;
    QPushButton *BtnDelSJob;
    QCheckBox *cxDBCheckBox1; // S_ONLY_BAUART
    QCheckBox *cxDBCheckBox2; // S_NOT_MONT
    QLineEdit *ESymaAcc;

    QPlainTextEdit *cxDBMemo1; // PRIM

    QAction *AOk;
    QAction *ACancel;
    QAction *ASelectPred;
    QAction *ANewPred;
    QAction *APredMod;
    QAction *ARefreshDiscount;
    QPushButton *BtnOk;

protected:
    void FormShow() override;

private:
    // The constructor's steps: the controls of the page "Основные", the
    // counterparty list, the window's actions, the pages and the buttons;
    // then what the actions do, the controls bound to the row's fields and
    // the controls whose change reaches the editor.
    QWidget *buildMainControls();
    void buildPredList();
    void createActions();
    void layoutMainPage(QWidget *pageMain);
    void buildDiscountsPage();
    void buildNotePage();
    QLayout *buildButtonRow();
    void connectActions();
    void bindControls();
    void connectControls();
    // Shows the row's values in the controls without reacting to them.
    void loadControls();
    void fillPredList();
    void showTotal();
    void numberChanged(bool fromDepartment);
    void bindText(QLineEdit *edit, const char *field);
    void bindNumber(QLineEdit *edit, const char *field, bool integer);
    void bindDate(QDateEdit *edit, const char *field);
    void bindCombo(QComboBox *combo, const char *field, bool zeroIsNull);
    void bindDiscount(QLineEdit *percent, QLineEdit *sum, QPushButton *clear, TDiscount kind);

    TFrmData &m_data;
    Dataset &m_zag;
    const TProgramWindows &m_windows;
    TAccZagEdit m_editor;
    // Loaders of the bound controls, run by loadControls.
    QList<std::function<void()>> m_loaders;
    bool m_loading = false;
};

// Installs the header editor as the window the order actions open; it works
// through the data module `data` gives when it opens, and its counterparty
// windows are those of `programWindows`.
struct TAccWindows;
void InstallEditAccZag(TAccWindows &windows, std::function<TFrmData &()> data, const TProgramWindows &programWindows,
                       QWidget *parent);
