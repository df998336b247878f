#pragma once

#include "core/forms/MyForm.h"
#include "orders/ReportForms.h"
#include "platform/grid/ComboItems.h"

#include <QVariantMap>

#include <functional>
#include <optional>

class GridView;
class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QStandardItemModel;
class QTabWidget;
class QTextBrowser;
class TFrmData;

// The kinds of report as the lists show them: 1 "Счета (печать)", 3
// "Пакеты заказов (печать)", 2 "Счета (действие)".
ComboItems ReportKindItems();

// "Отчет": the kind, order, name, access level and description of a report.
class TFrmEReport : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmEReport(QWidget *parent = nullptr);

    QComboBox *CmbTip;
    QSpinBox *EIdx;
    QLineEdit *EName;
    QSpinBox *ELevel;
    QPlainTextEdit *EKomment;
};

// "Переменная отчета": the name and the grouping type a user variable holds.
class TFrmEReportVal : public TMyForm
{
    Q_OBJECT

public:
    // The grouping types are read from the data module.
    explicit TFrmEReportVal(TFrmData &data, QWidget *parent = nullptr);

    QLineEdit *EName;
    QComboBox *CmbTip;
    QComboBox *CmbValue; // SPR_TIP_GROUP_MAT by name
};

// "Менеджер отчетов": the reports with their descriptions and variables,
// their templates (the designer, or a file for a template of a negative
// kind, kept as bytes), and template files to move reports between
// databases. Everything but refresh, help and close needs the right
// "Отчеты. Редактирование справочника".
class TFrmReports : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmReports(TFrmData &data, QWidget *parent = nullptr);

    // The row of QSprReports shown as current; -1 without one.
    int CurrentRow() const;
    void SelectReport(int idForm);
    // The current report's variables as shown.
    const QList<TReportVarRow> &Vars() const { return m_vars; }
    int CurrentVar() const;

    void AZagAddExecute();
    void AZagEditExecute();
    void AZagDelExecute();
    void ARefreshExecute();
    void AZagDesignExecute();
    void AZagLoadExecute();
    void AZagSaveExecute();
    void AKommentImportExecute();
    void AKommentExportExecute();
    void AVarAddExecute();
    void AVarModExecute();
    void AVarDelExecute();

    QAction *AZagAdd;
    QAction *AZagEdit;
    QAction *AZagDel;
    QAction *ARefresh;
    QAction *AZagDesign;
    QAction *AZagLoad;
    QAction *AZagSave;
    QAction *AKommentImport;
    QAction *AKommentExport;
    QAction *AVarAdd;
    QAction *AVarMod;
    QAction *AVarDel;
    QAction *AClose;

    GridView *GrdReports;
    GridView *GrdVars;
    QTabWidget *PageControl;
    QTextBrowser *MemoImg;

protected:
    void FormShow() override;

private:
    void fillReports();
    void showCurrent();
    // Edits the row's fields in TFrmEReport; the changed columns, or none
    // when cancelled.
    std::optional<QVariantMap> editReport(const QVariantMap &values);
    bool editVar(TReportVarRow &row);
    // Runs an action, showing what went wrong.
    void guarded(const std::function<void()> &action);

    TFrmData &m_data;
    QStandardItemModel *m_reports;
    QStandardItemModel *m_varModel;
    QList<TReportVarRow> m_vars;
};
