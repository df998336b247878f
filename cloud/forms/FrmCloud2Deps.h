#pragma once

#include "cloud/CloudResult.h"
#include "cloud/Cloud2Client.h"
#include "cloud/forms/CloudWindowCalls.h"
#include "core/forms/MyForm.h"
#include "platform/grid/ComboItems.h"

#include <functional>
#include <optional>

class GridView;
class QAction;
class QLineEdit;
class QTabWidget;
class TCloudRecordsModel;

// One information base of the company as the window lists it.
struct TCompanyDataBase
{
    bool IsCurrent = false; // the connected database
    QString GuidDataBase;
    QString Name;
    int NstrVer = 0;
    QDateTime NstrDateTime; // null when the base has no settings
    QString GuidWord;       // the workstation that registered it
    QDateTime DateTimeReg;
    int id_db = 0;
    QString scheme_xml;
};

// "Управление компанией": the company behind the cloud account with its
// information bases, their exchange schemes and the request-processing
// rules; OK saves them to the service.
class TFrmCloud2Deps : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmCloud2Deps(QWidget *parent = nullptr);
    ~TFrmCloud2Deps() override;

    enum Page { PageCompany, PageDataBases, PageConditions };

    QTabWidget *PageControl;
    QLineEdit *Ename, *Ecode_name, *Euser_name, *EREG_DATETIME, *EAdres, *EPhone, *ECoord;
    GridView *GrdDB, *GrdCond;
    QAction *ADBMod, *actADeleteDB, *ADepAdd, *ADepDel, *ADepMod;

    QList<TCompanyDataBase> TableCompanyDataBases;
    QList<TQXCloud2_Condition> TableCompanyConditions;
    // The company as it came from the service, until the window ends.
    const std::optional<TQXCloud2_Company> &Company() const { return m_company; }

    // Logs in with the stored login and reads the company; runs once after
    // the window is first shown. Returns at once; Busy() until it ends.
    void Load();
    // Sends the window's company to the service and closes the window
    // accepted when it took it; the window stays (after a message) when it
    // did not. Returns at once; Busy() until it ends.
    void Save();
    // A call of the window is running.
    bool Busy() const { return m_calls.running(); }

    void ADBModExecute();
    void actADeleteDBExecute();
    void ADepAddExecute();
    void ADepDelExecute();
    void ADepModExecute();

    // The base choices of the rules: an empty one (any), then each base.
    ComboItems BaseChoices() const;

    // Runs the window's dialogs modally (tests answer them in its place).
    std::function<int(QDialog &)> ExecDialog = [](QDialog &dialog) { return dialog.exec(); };

protected:
    void FormShow() override;
    void done(int result) override;

private:
    // The window is made page by page.
    void buildCompanyPage();
    void buildBasesPage();
    void buildRulesPage();

    void showCompany();
    void companyRead(const CloudResult<std::optional<TQXCloud2_Company>> &company);
    void reloadGrids();
    bool editCondition(TQXCloud2_Condition &rule);

    QWidget *m_controls;
    TCloudWindowCalls m_calls;
    TCloudRecordsModel *m_bases;
    TCloudRecordsModel *m_rules;
    std::optional<TQXCloud2_Company> m_company;
    bool m_loadQueued = false;
};
