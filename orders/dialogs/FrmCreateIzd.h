#pragma once

#include "core/forms/MyForm.h"
#include "orders/AccIzd.h"
#include "orders/dialogs/CreateIzd.h"

#include <functional>
#include <optional>

class ParamGrid;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TFrmData;

// "Новое изделие": the first step of adding a product to an order. The page
// chosen says what the line is made of: a new construction of a profile
// system (0), a typical construction (1), a mosquito net (2) or a single
// filling (3). The wizard writes nothing to the database; it checks the
// input, remembers its defaults (registry and session) and hands its result
// to the caller.
class TFrmCreateIzd : public TMyForm
{
    Q_OBJECT

public:
    // `memory`: the session's last new construction, read and written here.
    TFrmCreateIzd(TFrmData &data, int idDoc, TLastNewIzd &memory, QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QTreeWidget *TVSys;
    QLabel *LZapoln;
    QComboBox *CMBZapoln;
    QLabel *LColor;
    QComboBox *CMBColor;
    QLabel *LVst;
    QComboBox *cmbVst;
    QLabel *LMont;
    QComboBox *cmbMont;
    QPushButton *BtnSetDefault;
    QLabel *PnlParamsInfo;
    ParamGrid *GrdParams;
    QTreeWidget *GrdTipBauart;
    QTreeWidget *GrdMosk;
    ParamGrid *GrdMoskParams;
    QTreeWidget *GrdZapoln;
    QLineEdit *EWidth;
    QLineEdit *EHeight;
    QLineEdit *EKol;
    QLineEdit *EName;
    QLineEdit *EKomment;
    QComboBox *CmbDiff;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // The result fields.
    int id_sys = 0;
    int id_mat_rama[4] = {};
    int id_mat_stv[4] = {};
    int id_mat_imp = 0;
    int id_zapoln = 0;
    int id_color = 0;
    int id_color_group = 0;
    int w = 0;
    int h = 0;
    int kol = 0;
    int id_diff = 0;

    // Builds the system tree and reads the defaults.
    void AInitExecute();
    // The colours of the system and the filling list.
    void ARefreshExecute();
    // A node chosen: a system's defaults, inserts, mountings and parameters,
    // then what the session remembers for this order and system.
    void TVSysChange();
    void FillCmbZapoln();
    void BtnSetDefaultClick();
    // The chosen net's parameters.
    void GetMoskParams();
    void AChangeDiffExecute();
    // OK: nothing without a system (page 0) or a typical construction
    // (page 1); else the defaults go to the registry and the input is
    // checked. True when the wizard closes with OK.
    bool BitBtn1Click();
    bool FormCloseQuery();

    // Selects the tree node of a system; false when there is none.
    bool SelectSys(int idSys);
    // What the caller reads after OK.
    TIzdWizardResult Result() const;

private:
    // The constructor's steps: the four pages, the bottom panel, the
    // signals, and the lists of nets, fillings and typical constructions
    // read from the database.
    void buildSystemPage();
    QGroupBox *buildBasics(QWidget *tab1);
    void buildTypicalPage();
    void buildNetPage();
    void buildFillingPage();
    QWidget *buildBottomPanel();
    void connectSignals();
    void loadNets();
    void loadFillings();
    void loadTypicalConstructions();

    void applyMemory(bool colourOnly);
    void markDefault(QLabel *label, bool changed);

    TFrmData &m_data;
    int m_idDoc;
    TLastNewIzd &m_memory;
    TSysTree m_tree;
    bool m_initialising = false;
};

// The wizard as "Добавить" opens it for an order: the name cleared, the
// difficulties listed after "без сложности", shown (by `show` in tests,
// else modally); the result after OK, nothing otherwise.
std::optional<TIzdWizardResult> RunCreateIzd(TFrmData &data, int idDoc, TLastNewIzd &memory, QWidget *parent,
                                             const std::function<int(TFrmCreateIzd &)> &show = {});
