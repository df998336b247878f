#pragma once

#include "core/forms/MyForm.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QPushButton>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFontComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class RadioGroup;
class TFrmData;

// A colour chooser: the button shows its colour and opens the colour dialog.
class TColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TColorButton(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

signals:
    void colorChanged(const QColor &color);

private:
    QColor m_color;
};

// "Значения по умолчанию": the program-wide defaults of the constants table
// and this workstation's settings, one page per node of the tree. OK checks
// every number first and then stores everything at once: the constants in
// one unit of work, then the registry; a value that is not a whole number is
// named and nothing is stored. Cancel stores nothing, except that the editor's
// background colour follows the colour chooser at once.
class TFrmSprConst : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmSprConst(TFrmData &data, QWidget *parent = nullptr);

    QTreeWidget *TreeView1;
    QStackedWidget *PageControl1;

    // Отдел
    QLineEdit *EDepNo;
    QLineEdit *EMont;
    QComboBox *cmbBlankDefault;
    QSpinBox *EAccDaysBetweenGotov;
    QComboBox *cmbAccVidGotov;
    // Аксессуары
    QCheckBox *ChkAksNaborSplit;
    QCheckBox *ChkAksRecalc;
    QCheckBox *chkAksDefaultWidth;
    // Журналы
    QComboBox *CmbVidForm;
    QComboBox *CmbVidIzd;
    RadioGroup *PER_RG_BEG;
    RadioGroup *PER_RG_END;
    QDateEdit *PER_CalBeg;
    QDateEdit *PER_CalEnd;
    QCheckBox *ChkAutoFilter;
    QLineEdit *EAccUserData1;
    QLineEdit *EAccUserData2;
    QLineEdit *EAccUserData3;
    QLineEdit *EAccUserStr1;
    // CAD-система
    QComboBox *CmbRazmer;
    QSlider *bAlfa;
    QCheckBox *Chk3D;
    QCheckBox *ChkAutoZoom;
    QCheckBox *ChkCadSuperDraw;
    QCheckBox *ChkCadSmooth;
    QCheckBox *chkCadShowHint;
    QComboBox *Cmb_LevelLine;
    QLineEdit *EGridStep;
    QCheckBox *ChkGridSnap;
    QCheckBox *ChkGridShow;
    QLineEdit *ERazmer_CAD;
    QLineEdit *ERazmer_WMF;
    QLineEdit *EShema_Width_Line;
    QLineEdit *Econst_divide_form_zapoln;
    TColorButton *cxColorComboBox1;
    // Ценообразование
    QComboBox *CmbVal;
    // Таблицы
    TColorButton *ccb_contentevent;
    TColorButton *ccb_contentodd;
    TColorButton *ccb_selection;
    QFontComboBox *fncb_table_font_name;
    QSpinBox *fncb_table_font_size;
    QPushButton *BitBtn42;
    QPushButton *BitBtn22;
    QPushButton *BitBtn2;
    // Обмен пакетами
    QCheckBox *ChkIMPORT_UPDATE_ACC;
    QCheckBox *ChkIMPORT_UPDATE_ACC_BLOCK_GOTOV;
    QCheckBox *ChkIMPORT_UPDATE_ACC_BLOCK_PLAT;
    QCheckBox *ChkIMPORT_UPDATE_ACC_BLOCK_MOVES;
    QComboBox *cmbImportRecalc;
    // Администрирование
    QSpinBox *EAdminPeriodBackup;
    QSpinBox *ECloudRefreshTime;
    QCheckBox *chkAuthorizedDBChangeOnly;
    QCheckBox *chkAdminNotAskBackup;
    // Расчет
    QCheckBox *chkRshCheckVst;
    QCheckBox *chkRshCheckMont;
    // Облако
    QSpinBox *cxseImagePreviewMaxSize;
    QComboBox *imgNewMeasureStatus;
    QCheckBox *chkNetConveyor;

    QPushButton *BitBtn5;
    QPushButton *BitBtn1;

    // The colours that "Сделать по умолчанию" sets and that show when none
    // is stored, in the system's $BBGGRR numbering.
    static constexpr int kDefaultEvenRow = 0xF0FBFF;
    static constexpr int kComboEvenRow = 0xEDDCCD;
    static constexpr int kDefaultSelection = 0x9C6C14;

protected:
    void FormShow() override;
    void done(int result) override;

private:
    QWidget *addPage(const QString &title);
    // The pages, each with its fields.
    void addDepartmentPage();
    void addAccessoriesPage();
    void addJournalsPage();
    void addCadPage();
    void addPricingPage();
    void addTablesPage();
    void addExchangePage();
    void addAdministrationPage();
    void addCalculationPage();
    void addCloudPage();
    void readValues();
    // Checks the numbers, then stores; false (with the reason shown) when
    // nothing was stored.
    bool store();
    // A database-wide setting as the form holds it: stored through
    // SP_CONST_SET as a text ('S'), a whole number ('I') or a date ('D'), or
    // through the typed constants store ('G').
    struct SharedSetting
    {
        QString name;
        char road;
        QVariant value;
    };
    // The database-wide settings as the fields hold them; `number` gives the
    // value of a number field by its key.
    QList<SharedSetting> sharedSettings(const std::function<int(const char *)> &number) const;

    TFrmData &m_data;
    // What the fields showed of the database-wide settings when the form was
    // filled: only those changed since are stored, so that what another
    // workstation stored meanwhile stays.
    QHash<QString, QVariant> m_shown;
};

// The workstation setting (registry, Consts\NET_CONVEYOR, 1 = on, off when
// missing) that makes this workstation the one serving the web front end: only
// there does the main window offer the ".NET" conveyor.
inline constexpr const char *kNetConveyorSetting = "NET_CONVEYOR";
bool ServesNetConveyor();

// The system's colour number ($BBGGRR) and back.
QColor ColorFromBgr(int bgr);
int ColorToBgr(const QColor &color);
