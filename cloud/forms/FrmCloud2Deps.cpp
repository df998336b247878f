/*
 * Runs the company window: it logs in to the cloud service, reads the company into m_company,
 * copies its bases and rules into two tables that the grids read live, and on OK sends the merged
 * result back. Load() is started from the event loop after the first show and goes through
 * TryLogin, Login, companyRead() and showCompany(). The page actions then edit the tables, and
 * deleting a base also marks it in m_company; no edit is sent until done() calls Save(). m_calls
 * keeps loading and saving from overlapping. A change to a table must be followed by a reload of
 * its model.
 */
#include "cloud/forms/FrmCloud2Deps.h"

#include "cloud/Cloud2Scheme.h"
#include "cloud/CloudTransport.h"
#include "cloud/forms/CloudFormParts.h"
#include "cloud/forms/FrmCloud2DepsCondition.h"
#include "cloud/forms/FrmCloud2DepsDB.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Field numbers of the bases model: the grid columns name them and the cell lambda switches on
// them, so a new field needs both a column and a case. BaseFields must stay last, since its value,
// 7, is the field count given to the model.
enum BaseField { BCurrent, BGuid, BName, BVer, BDate, BWork, BReg, BaseFields };
// The same arrangement for the rules model, where RuleFields comes out as 11.
enum RuleField {
    RAct,
    RIdx,
    RVid,
    RFilterCompany,
    RFilterDepno,
    RFilterDB,
    RModCompany,
    RModKoeff,
    RModDepno,
    RModDB,
    RName,
    RuleFields
};

// Only the display role gets text; the edit role gets the QDateTime itself, so a reader of that
// role still has a real date and not a formatted string. A null date displays as an empty cell.
QVariant dateCell(const QDateTime &value, int role)
{
    if (role == Qt::DisplayRole)
        return value.isValid() ? value.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
    return value;
}

// The service's empty date (day 0 of its calendar) means none.
QDateTime dateOrNone(const QDateTime &value)
{
    // The test is on the year alone: a date in 1899 or anywhere in 1900 becomes a null QDateTime,
    // and 1901 is the first year kept.
    return value.isValid() && value.date().year() > 1900 ? value : QDateTime();
}

// The name becomes the object name, by which the editor can be found from outside. The caption is
// tied to the editor and both go into one form row.
QLineEdit *field(QWidget *parent, QFormLayout *form, const char *name, const QString &caption, bool readOnly)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    form->addRow(CloudCaption(caption, edit), edit);
    return edit;
}

} // namespace

// m_controls is declared before m_calls in the class, so it is already created when m_calls takes
// its pointer. Swapping the two members would hand over an uninitialised pointer.
TFrmCloud2Deps::TFrmCloud2Deps(QWidget *parent) : TMyForm(parent), m_controls(new QWidget(this)), m_calls(this, m_controls)
{
    setObjectName(QStringLiteral("FrmCloud2Deps"));
    setWindowTitle(QStringLiteral("Управление компанией"));
    resize(860, 520);

    PageControl = new QTabWidget(m_controls);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // The order of these calls gives the tabs their indexes, which must match enum Page: company
    // 0, bases 1, rules 2.
    buildCompanyPage();
    buildBasesPage();
    buildRulesPage();

    auto *controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(PageControl, 1);
    // The dialog buttons go into the layout of m_controls, beside the pages, so OK is off together
    // with the editors while a call runs and a second save cannot be started from it.
    AddCloudDialogButtons(this, controls);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_controls);
}

void TFrmCloud2Deps::buildCompanyPage()
{
    auto *company = new QWidget(PageControl);
    company->setObjectName(QStringLiteral("TabCompany"));
    auto *companyForm = new QFormLayout(company);
    Ename = field(company, companyForm, "Ename", QStringLiteral("Наименование"), false);
    Ecode_name = field(company, companyForm, "Ecode_name", QStringLiteral("Псевдоним"), true);
    Euser_name = field(company, companyForm, "Euser_name", QStringLiteral("Имя пользователя"), true);
    EREG_DATETIME = field(company, companyForm, "EREG_DATETIME", QStringLiteral("Дата регистрации"), true);
    EAdres = field(company, companyForm, "EAdres", QStringLiteral("Адрес"), false);
    EPhone = field(company, companyForm, "EPhone", QStringLiteral("Телефоны"), false);
    ECoord = field(company, companyForm, "ECoord", QStringLiteral("Географические координаты"), false);
    PageControl->addTab(company, QStringLiteral("Компания"));
}

void TFrmCloud2Deps::buildBasesPage()
{
    // The model holds no rows of its own: both lambdas look into TableCompanyDataBases when asked.
    // Code that changes the table therefore calls reload() afterwards, or the grid would go on
    // with the old row count.
    m_bases = new TCloudRecordsModel(
        BaseFields, [this] { return int(TableCompanyDataBases.size()); },
        [this](int row, int f, int role) -> QVariant {
            const TCompanyDataBase &b = TableCompanyDataBases[row];
            // The check cell is answered before the role filter below, because CloudCheckCell()
            // decides by role itself and the filter would drop the roles other than display and
            // edit.
            if (f == BCurrent)
                return CloudCheckCell(b.IsCurrent, role);
            if (role != Qt::DisplayRole && role != Qt::EditRole)
                return QVariant();
            switch (f) {
            case BGuid:
                return b.GuidDataBase;
            case BName:
                return b.Name;
            case BVer:
                return b.NstrVer;
            case BDate:
                return dateCell(b.NstrDateTime, role);
            case BWork:
                return b.GuidWord;
            case BReg:
                return dateCell(b.DateTimeReg, role);
            default:
                return QVariant();
            }
        },
        this);
    GrdDB = new GridView(this);
    GrdDB->setObjectName(QStringLiteral("GrdDB"));
    GrdDB->setColumns({{QStringLiteral("ColCurrent"), QStringLiteral("Текущая"), BCurrent, {}},
                       {QStringLiteral("ColGuid"), QStringLiteral("Код базы"), BGuid, {}},
                       {QStringLiteral("ColName"), QStringLiteral("Наименование"), BName, {}},
                       {QStringLiteral("ColNstrVer"), QStringLiteral("Версия настроек"), BVer, {}},
                       {QStringLiteral("ColNstrDate"), QStringLiteral("Дата настроек"), BDate, {}},
                       {QStringLiteral("ColWork"), QStringLiteral("Рабочая станция"), BWork, {}},
                       {QStringLiteral("ColReg"), QStringLiteral("Регистрация"), BReg, {}}});
    GrdDB->setSourceModel(m_bases);
    GrdDB->setColumnWidth(GrdDB->columnByName(QStringLiteral("ColGuid")), 290);
    for (const char *date : {"ColNstrDate", "ColReg"})
        GrdDB->setColumnWidth(GrdDB->columnByName(QLatin1String(date)), 135);
    ADBMod = CloudGridAction(this, "ADBMod", QStringLiteral("Изменить"));
    actADeleteDB = CloudGridAction(this, "actADeleteDB", QStringLiteral("Удалить"));
    connect(ADBMod, &QAction::triggered, this, &TFrmCloud2Deps::ADBModExecute);
    connect(actADeleteDB, &QAction::triggered, this, &TFrmCloud2Deps::actADeleteDBExecute);
    QWidget *bases = NewCloudGridPage(PageControl, GrdDB, {ADBMod, actADeleteDB}, ADBMod);
    bases->setObjectName(QStringLiteral("TabDataBases"));
    PageControl->addTab(bases, QStringLiteral("Информационные базы"));
}

void TFrmCloud2Deps::buildRulesPage()
{
    m_rules = new TCloudRecordsModel(
        RuleFields, [this] { return int(TableCompanyConditions.size()); },
        [this](int row, int f, int role) -> QVariant {
            const TQXCloud2_Condition &c = TableCompanyConditions[row];
            if (f == RAct)
                return CloudCheckCell(c.is_act, role);
            if (role != Qt::DisplayRole && role != Qt::EditRole)
                return QVariant();
            switch (f) {
            case RIdx:
                return c.idx;
            case RVid:
                return c.vid;
            case RFilterCompany:
                return c.filter_company;
            case RFilterDepno:
                return c.filter_depno;
            case RFilterDB:
                return c.filter_id_db;
            case RModCompany:
                return c.mod_company;
            case RModKoeff:
                return c.mod_koeff;
            case RModDepno:
                return c.mod_depno;
            case RModDB:
                return c.mod_id_db;
            case RName:
                return c.name;
            default:
                return QVariant();
            }
        },
        this);
    GrdCond = new GridView(this);
    GrdCond->setObjectName(QStringLiteral("GrdCond"));
    // The Тип запроса column carries the list of kinds, which pairs captions with the stored
    // numbers; the cell itself returns the bare number, for example -2 for outgoing packages.
    GrdCond->setColumns({{QStringLiteral("ColAct"), QStringLiteral("Акт."), RAct, {}},
                         {QStringLiteral("ColIdx"), QStringLiteral("Порядок"), RIdx, {}},
                         {QStringLiteral("ColVid"), QStringLiteral("Тип запроса"), RVid, CloudConditionKinds()},
                         {QStringLiteral("ColFilterCompany"), QStringLiteral("Клиент"), RFilterCompany, {}},
                         {QStringLiteral("ColFilterDepno"), QStringLiteral("Отдел источник"), RFilterDepno, {}},
                         {QStringLiteral("ColFilterDB"), QStringLiteral("Информационная база"), RFilterDB, {}},
                         {QStringLiteral("ColModCompany"), QStringLiteral("Получатель"), RModCompany, {}},
                         {QStringLiteral("ColModKoeff"), QStringLiteral("Коэфф."), RModKoeff, {}},
                         {QStringLiteral("ColModDepno"), QStringLiteral("Отдел получатель"), RModDepno, {}},
                         {QStringLiteral("ColModDB"), QStringLiteral("Информационная база"), RModDB, {}},
                         {QStringLiteral("ColName"), QStringLiteral("Наименование"), RName, {}}});
    GrdCond->setSourceModel(m_rules);
    for (const char *phone : {"ColFilterCompany", "ColModCompany"})
        GrdCond->setColumnWidth(GrdCond->columnByName(QLatin1String(phone)), 130);
    ADepAdd = CloudGridAction(this, "ADepAdd", QStringLiteral("Добавить"));
    ADepDel = CloudGridAction(this, "ADepDel", QStringLiteral("Удалить"));
    ADepMod = CloudGridAction(this, "ADepMod", QStringLiteral("Изменить"));
    connect(ADepAdd, &QAction::triggered, this, &TFrmCloud2Deps::ADepAddExecute);
    connect(ADepDel, &QAction::triggered, this, &TFrmCloud2Deps::ADepDelExecute);
    connect(ADepMod, &QAction::triggered, this, &TFrmCloud2Deps::ADepModExecute);
    QWidget *rules = NewCloudGridPage(PageControl, GrdCond, {ADepAdd, ADepDel, ADepMod}, ADepMod);
    rules->setObjectName(QStringLiteral("TabConditions"));
    PageControl->addTab(rules, QStringLiteral("Правила обработки запросов"));
    // The rules follow from the bases' schemes; the page stays for support.
    PageControl->setTabVisible(PageConditions, false);
    // Names and bases can change on the other page, so the choices of both base columns are
    // rebuilt when the rules page becomes current. Without them a rule's cell has only the id_db
    // number to go by.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
        if (page != PageConditions)
            return;
        const ComboItems bases = BaseChoices();
        GrdCond->gridModel()->setColumnItems(GrdCond->columnByName(QStringLiteral("ColFilterDB")), bases);
        GrdCond->gridModel()->setColumnItems(GrdCond->columnByName(QStringLiteral("ColModDB")), bases);
    });
}

TFrmCloud2Deps::~TFrmCloud2Deps() = default;

void TFrmCloud2Deps::FormShow()
{
    TMyForm::FormShow();
    PageControl->setCurrentIndex(PageCompany);
    // Once: the edits of the window stay until it closes.
    if (!m_loadQueued) {
        m_loadQueued = true;
        // The zero timer lets the show finish first; Load() runs on the next pass of the event
        // loop, when the window can already display its disabled state and any error message.
        QTimer::singleShot(0, this, &TFrmCloud2Deps::Load);
    }
}

// A running call is checked first, so the window can be closed in the middle of a load or a save;
// the result passed in is kept. Otherwise OK with a loaded company only starts Save() and leaves
// the window open, and Save() closes it later. Cancel, or OK when no company was read, closes at
// once without sending anything.
void TFrmCloud2Deps::done(int result)
{
    if (m_calls.running()) {
        m_calls.windowClosing();
        TMyForm::done(result);
        return;
    }
    if (result == QDialog::Accepted && m_company) {
        Save();
        return;
    }
    TMyForm::done(result);
}

// Everything read before is dropped first, so after a failed load m_company is empty, and Save()
// and the deletion of a base do nothing. The work started here spans two service calls: finish()
// is called on the failing exits of the first, or by companyRead() after the second.
void TFrmCloud2Deps::Load()
{
    if (!m_calls.start())
        return;
    m_company.reset();
    TableCompanyDataBases.clear();
    TableCompanyConditions.clear();
    reloadGrids();
    TCloudClient &client = m_calls.client();
    Cloud2UpdateSession(client.Session);
    const QString login = client.Session.user_name;
    const QString pass = client.Session.pass;
    // The login and password are captured by value because the callback runs after Load() has
    // returned. Both calls then use the same pair, even if the session changes in between.
    QXCloud2_TryLogin(client, login, pass, this, [this, login, pass](const CloudResult<int> &code) {
        if (!code) {
            m_calls.finish();
            ShowError(code.error());
            return;
        }
        // The call itself can succeed and still bring a refusal: code 0 goes on to the login,
        // while another number is turned into a message by Cloud2ErrorText().
        if (*code != 0) {
            m_calls.finish();
            ShowError(Cloud2ErrorText(*code, {}));
            return;
        }
        QXCloud2_Login(m_calls.client(), login, pass, this,
                       [this](const CloudResult<std::optional<TQXCloud2_Company>> &company) { companyRead(company); });
    });
}

// finish() comes before the checks so that the controls are on again whichever way this ends,
// including while an error message is open.
void TFrmCloud2Deps::companyRead(const CloudResult<std::optional<TQXCloud2_Company>> &company)
{
    m_calls.finish();
    if (!company) {
        ShowError(company.error());
        return;
    }
    // The outer result tells whether the call worked, the inner optional whether it brought a
    // company. A successful call without a company is reported as an exchange error and leaves
    // m_company empty.
    if (!*company) {
        ShowError(msg(MsgId::CloudExchangeError));
        return;
    }
    m_company = *company;
    showCompany();
}

// Needs m_company to be set, and the bases table to be empty, because the bases are appended;
// Load() clears it beforehand.
void TFrmCloud2Deps::showCompany()
{
    const TQXCloud2_Company &c = *m_company;
    Ename->setText(c.name);
    Ecode_name->setText(c.code_name);
    Euser_name->setText(c.user_name);
    EREG_DATETIME->setText(dateCell(dateOrNone(c.REG_DATETIME), Qt::DisplayRole).toString());
    EAdres->setText(c.Adres);
    EPhone->setText(c.Phone);
    ECoord->setText(c.Coord);
    // The values follow the member order of TCompanyDataBase, so reordering that struct breaks
    // this line. A base is current when its code equals the session's; the emptiness test keeps a
    // base without a code from matching a session that has none either.
    for (const TQXCloud2_DB &db : c.CompanyDB)
        TableCompanyDataBases.append({!db.guid_db.isEmpty() && db.guid_db == m_calls.client().Session.guid_db, db.guid_db,
                                      db.name, db.nstr_ver, dateOrNone(db.nstr_datetime), db.guid_work,
                                      dateOrNone(db.datetime_reg), db.id_db, db.scheme_xml});
    TableCompanyConditions = c.CompanyCondition;
    reloadGrids();
}

void TFrmCloud2Deps::reloadGrids()
{
    m_bases->reload();
    m_rules->reload();
    CloudGridGoTo(GrdDB, 0);
    CloudGridGoTo(GrdCond, 0);
}

// Works on a copy of the company, so a refused save leaves m_company as it was and the user can
// correct the fields and press OK again.
void TFrmCloud2Deps::Save()
{
    if (!m_company || !m_calls.start())
        return;
    WriteLog(msg(MsgId::CloudDepsSaving));
    TQXCloud2_Company company = *m_company;
    company.name = Ename->text();
    company.Adres = EAdres->text();
    company.Phone = EPhone->text();
    company.Coord = ECoord->text();
    // Rows are matched to the company's bases by their code, and only the name and scheme are
    // taken over, the two values the base dialog can change. A deleted base has no row any more,
    // so it passes through untouched with the id -1 set at its deletion.
    for (const TCompanyDataBase &row : TableCompanyDataBases)
        for (TQXCloud2_DB &db : company.CompanyDB)
            if (db.guid_db == row.GuidDataBase) {
                db.name = row.Name;
                db.scheme_xml = row.scheme_xml;
            }
    company.CompanyCondition = TableCompanyConditions;
    TCloudClient &client = m_calls.client();
    QXCloud2_UpdateCompany(client, client.Session.user_name, client.Session.pass, company, this,
                           [this, company](const CloudResult<int> &code) {
                               m_calls.finish();
                               // A failed call and a nonzero answer share one message; only the
                               // failed call has an error text to add on a second line.
                               if (!code || *code != 0) {
                                   const QString text = msg(MsgId::CloudDepsCompanySaveError);
                                   ShowError(code ? text : text + QLatin1Char('\n') + code.error());
                                   return;
                               }
                               m_company = company;
                               // The base class is called directly: going through this window's
                               // own done() with Accepted would start Save() again, since the call
                               // is finished and m_company is set.
                               TMyForm::done(QDialog::Accepted);
                           });
}

// The choice values are id_db numbers, the same that rules keep in filter_id_db and mod_id_db,
// with 0 for any base. The list is built anew on each call and so follows renamed and deleted
// bases.
ComboItems TFrmCloud2Deps::BaseChoices() const
{
    ComboItems items{{QString(), 0}};
    for (const TCompanyDataBase &b : TableCompanyDataBases)
        items.append({b.Name, b.id_db});
    return items;
}

// The changes go to the tables only; m_company gets them in Save(). Cancelling the dialog leaves
// the row and the rules alone.
void TFrmCloud2Deps::ADBModExecute()
{
    const int record = GrdDB->currentRecord();
    if (record < 0)
        return;
    TCompanyDataBase &base = TableCompanyDataBases[record];
    TFrmCloud2DepsDB dialog(base.GuidDataBase, base.Name, base.scheme_xml, this);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    const TCloud2Scheme scheme = dialog.Scheme();
    base.Name = dialog.Name();
    base.scheme_xml = WriteCloud2Scheme(scheme);
    // The rules of this base are derived from its scheme, so they are replaced in the same step;
    // saving a new scheme with the old rules would send the service two parts that disagree. Both
    // models are reloaded because both tables were touched.
    ReplaceCloud2BaseConditions(TableCompanyConditions, base.id_db, scheme);
    m_bases->reload();
    m_rules->reload();
    CloudGridGoTo(GrdDB, record);
}

// The mark is set in m_company and not in the table, since the row is about to go and Save()
// starts from m_company. A base with id_db 12, say, stays in the company with -1 and is sent that
// way.
void TFrmCloud2Deps::actADeleteDBExecute()
{
    const int record = GrdDB->currentRecord();
    if (record < 0 || !m_company || !CloudAskDelete())
        return;
    // The service deletes a base that comes back with the id -1.
    for (TQXCloud2_DB &db : m_company->CompanyDB)
        if (db.guid_db == TableCompanyDataBases[record].GuidDataBase)
            db.id_db = -1;
    // Must follow the loop above, which still reads the code from this row.
    TableCompanyDataBases.removeAt(record);
    m_bases->reload();
    // Keeps the cursor near the deleted row: deleting record 2 of three gives min(2, 1) = 1, the
    // new last row, while deleting record 0 of three stays on 0. When the only row goes, the
    // result is -1.
    CloudGridGoTo(GrdDB, std::min(record, int(TableCompanyDataBases.size()) - 1));
}

// Serves as the edit callback of the list helpers for both adding and changing. The rule is
// overwritten only on acceptance, and false reports a cancelled dialog.
bool TFrmCloud2Deps::editCondition(TQXCloud2_Condition &rule)
{
    TFrmCloud2DepsCondition dialog(rule, BaseChoices(), this);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return false;
    rule = dialog.Condition();
    return true;
}

void TFrmCloud2Deps::ADepAddExecute()
{
    TQXCloud2_Condition rule;
    rule.is_act = true;
    rule.idx = 1;
    // A new rule is placed after the existing ones: orders 1, 5 and 3 give 6. The emptiness test
    // is required, as max_element() on an empty list returns the end iterator, which must not be
    // dereferenced; the first rule keeps order 1.
    if (!TableCompanyConditions.isEmpty())
        rule.idx = 1 + std::max_element(TableCompanyConditions.cbegin(), TableCompanyConditions.cend(),
                                        [](const auto &a, const auto &b) { return a.idx < b.idx; })
                           ->idx;
    // Kind 1 is incoming settings in CloudConditionKinds(); the dialog opens with it chosen and
    // with access allowed.
    rule.vid = 1;
    rule.mod_accept = true;
    CloudListAdd(TableCompanyConditions, m_rules, GrdCond, rule,
                 [this](TQXCloud2_Condition &c) { return editCondition(c); });
}

void TFrmCloud2Deps::ADepDelExecute()
{
    CloudListDelete(TableCompanyConditions, m_rules, GrdCond);
}

void TFrmCloud2Deps::ADepModExecute()
{
    CloudListEdit(TableCompanyConditions, m_rules, GrdCond,
                  [this](TQXCloud2_Condition &c) { return editCondition(c); });
}
