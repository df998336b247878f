/*
 * Builds three tabs that load a list from the orders service, let the user change it in memory and
 * send it back. A refresh or save goes through busyCall, which turns its action off; the service's
 * callback turns it on again and then reports a failure code or takes the answer. The two offer
 * tabs combine the service's answer with names from the database and share the row list, grid and
 * marking of their base class, while the departments tab shows the service's list directly. In
 * both kinds the grid's model reads the tab's own list, so every change to that list must be
 * followed by a signal to the model.
 */
#include "cloud/forms/CloudDocPublishTabs.h"

#include "cloud/Cloud2Client.h"
#include "cloud/OrdersClient.h"
#include "cloud/forms/CloudFormParts.h"
#include "cloud/forms/FrmECloudDocDep.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

namespace {

QAction *helpAction(QWidget *owner)
{
    QAction *a = CloudGridAction(owner, "AHelp", QStringLiteral("Помощь"));
    a->setShortcut(Qt::Key_F1);
    a->setEnabled(false); // the program has no help
    return a;
}

// The grid is created without a parent; the layout or page it is added to takes ownership.
GridView *grid(const char *name, const QList<GridColumn> &columns, TCloudRecordsModel *model)
{
    auto *g = new GridView;
    g->setObjectName(QLatin1String(name));
    g->setSourceModel(model);
    g->setColumns(columns);
    g->setColumnWidth(0, 60); // the check box
    return g;
}

// Starts a call of the orders service with the stored login, the action
// off until its end comes back: the tab keeps answering, and a second click
// would send twice. `start` posts the call with the tab as its context, so a
// tab gone meanwhile hears nothing.
template <typename Start>
void busyCall(QAction *action, Start start)
{
    // The action's enabled state is the busy flag itself, which Busy() reads too. A start function
    // must therefore post a callback that enables the action again, or the tab stays busy.
    if (!action->isEnabled())
        return;
    action->setEnabled(false);
    TCloudClient &client = CloudClient();
    // Has to come before the next line, which reads the login and password from this session.
    Cloud2UpdateSession(client.Session);
    start(client, client.Session.user_name, client.Session.pass);
}

void showCode(MsgId text, int code)
{
    ShowError(QStringLiteral("%1 [%2]").arg(msg(text)).arg(code), msg(MsgId::Error));
}

// A document that cannot be read counts as a failed call.
template <typename T>
int readCode(int code, const std::optional<T> &read)
{
    // OrdersDone with an empty result becomes OrdersFailed, so that the message never shows the
    // success code; any other code passes unchanged.
    return code == OrdersDone && !read ? int(OrdersFailed) : code;
}

} // namespace

// The two model functions read m_rows through this at each request, so the model holds no copy of
// the rows. The model, actions and widgets are children of the tab and go with it.
TCloudDocOfferTab::TCloudDocOfferTab(TFrmData &data, const Texts &texts, QWidget *parent)
    : QWidget(parent), m_data(data)
{
    setObjectName(QLatin1String(texts.tab));
    m_model = new TCloudRecordsModel(
        3, [this] { return int(m_rows.size()); },
        [this](int row, int field, int role) -> QVariant {
            const TCloudOffer &offer = m_rows.at(row);
            // Answered before the role check below, because the check mark has a role of its own
            // that the text columns do not serve.
            if (field == 0)
                return CloudCheckCell(offer.is_act, role);
            if (role != Qt::DisplayRole && role != Qt::EditRole)
                return {};
            return field == 1 ? QVariant(offer.name) : QVariant(offer.id);
        },
        this);
    // The third value of each column is the field number that the cell function above receives: 0
    // the mark, 1 the name, 2 the id.
    Grd = grid(texts.grid,
               {{QStringLiteral("ColAct"), QStringLiteral("Активно"), 0, {}},
                {QStringLiteral("ColName"), texts.nameCaption, 1, {}},
                {QLatin1String(texts.key), QString(), 2, {}}},
               m_model);
    // Lets several rows be selected, which MarkRows then changes in one go.
    Grd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grd->setColumnWidth(1, 300);
    AAct = CloudGridAction(this, texts.act, texts.actCaption);
    AUnAct = CloudGridAction(this, texts.unAct, texts.unActCaption);
    ASave = CloudGridAction(this, texts.save, QStringLiteral("Сохранить"));
    ARefresh = CloudGridAction(this, texts.refresh, QStringLiteral("Обновить"));
    AHelp = helpAction(this);
    connect(AAct, &QAction::triggered, this, [this] { MarkRows(true); });
    connect(AUnAct, &QAction::triggered, this, [this] { MarkRows(false); });
    connect(ASave, &QAction::triggered, this, [this] { Save(); });
    connect(ARefresh, &QAction::triggered, this, [this] { Refresh(); });
    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({AAct, AUnAct, ASave, ARefresh, AHelp});
    auto *version = new QLabel(QStringLiteral("Версия вариантов заполнения в облаке - "), this);
    version->setObjectName(QStringLiteral("LVersion"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(Grd, 1);
    layout->addWidget(version);
}

// Changes the marks in memory only; they reach the service with the next Save.
void TCloudDocOfferTab::MarkRows(bool active)
{
    // The view's rows are translated to record numbers, because sorting or filtering can make the
    // two differ; an index without a record is skipped.
    QList<int> rows;
    for (const QModelIndex &index : Grd->selectionModel()->selectedRows())
        if (const int record = Grd->gridModel()->record(index); record >= 0)
            rows.append(record);
    if (rows.isEmpty()) {
        // Without a selection an offered focused row can be withdrawn, while a row that is not
        // offered stays as it is.
        const int current = Grd->currentRecord();
        if (current >= 0 && m_rows.at(current).is_act)
            rows.append(current);
    }
    for (int row : rows)
        m_rows[row].is_act = active;
    // In place: the selection and the focus stay.
    if (!m_rows.isEmpty())
        emit m_model->dataChanged(m_model->index(0, 0), m_model->index(int(m_rows.size()) - 1, 0));
}

void TCloudDocOfferTab::Fill(QList<TCloudOffer> rows)
{
    // The focused id must be read before m_rows is replaced, since the record number refers to the
    // old list.
    const int current = Grd->currentRecord();
    const int focused = current >= 0 ? m_rows.at(current).id : 0;
    m_rows = std::move(rows);
    m_model->reload();
    // From here on Save is allowed, even if the loaded list is empty.
    m_open = true;
    // Record 0 is the fallback when nothing was focused or the id is gone.
    int focus = 0;
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows.at(r).id == focused)
            focus = r;
    CloudGridGoTo(Grd, focus);
}

bool TCloudDocOfferTab::Busy() const
{
    // Relies on busyCall turning these actions off and the callbacks turning them on; turning them
    // off for another reason would make the tab look busy.
    return !ARefresh->isEnabled() || !ASave->isEnabled();
}

QList<TCloudOffer> TCloudDocOfferTab::ActiveRows() const
{
    QList<TCloudOffer> rows;
    for (const TCloudOffer &row : m_rows)
        if (row.is_act)
            rows.append(row);
    return rows;
}

TCloudDocZapolnTab::TCloudDocZapolnTab(TFrmData &data, QWidget *parent)
    : TCloudDocOfferTab(data,
                        {"TabZapoln", "GrdZapoln", "id", QStringLiteral("Заполнение"), "AZapolnAct", "AZapolnUnact",
                         "AZapolnSave", "AZapolnRefresh", QStringLiteral("Активно"), QStringLiteral("Не активно")},
                        parent)
{
}

// Asks for the names on offer; the answer arrives later in Received, on this tab as context.
void TCloudDocZapolnTab::Refresh()
{
    busyCall(ARefresh, [this](TCloudClient &client, const QString &login, const QString &pass) {
        OrdersReceiveSprConsts(client, login, pass, QString(), 0, this, [this](int code, const QStringList &offered) {
            // Enabled before the answer is handled, so an early return on an error cannot leave
            // the tab busy.
            ARefresh->setEnabled(true);
            Received(code, offered);
        });
    });
}

void TCloudDocZapolnTab::Received(int code, const QStringList &offered)
{
    // A failed call leaves the rows shown so far, and m_open, as they were.
    if (code != OrdersDone) {
        showCode(MsgId::CloudDocFillingsGetError, code);
        return;
    }
    // The database decides which rows exist and the service only which are marked. A name offered
    // by the service but absent from the table gets no row, so the next Save sends the list
    // without it.
    QList<TCloudOffer> rows;
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select distinct name from spr_zapoln_zag order by name"));
    q.execute();
    while (q.next()) {
        const QString name = q.value(0).toString();
        // The names have no id in this query, so they are numbered from 1 in name order: the third
        // row gets 3. Fill thus finds the focus again by position.
        rows.append({offered.contains(name), name, int(rows.size()) + 1});
    }
    Fill(std::move(rows));
}

void TCloudDocZapolnTab::Save()
{
    // Before the first load the list is empty, and saving would send an empty list of names.
    if (!m_open)
        return;
    // The names are collected at the click; marks changed while the call runs wait for the next
    // save.
    QStringList names;
    for (const TCloudOffer &row : ActiveRows())
        names << row.name;
    busyCall(ASave, [this, names](TCloudClient &client, const QString &login, const QString &pass) {
        OrdersSendSprConsts(client, login, pass, 0, names, this, [this](int code) {
            ASave->setEnabled(true);
            // Success is silent and does not reload the list, which already shows what was sent.
            if (code != OrdersDone)
                showCode(MsgId::CloudDocFillingsSendError, code);
        });
    });
}

TCloudDocBlankTab::TCloudDocBlankTab(TFrmData &data, QWidget *parent)
    : TCloudDocOfferTab(data,
                        {"TabBlank", "GrdBlank", "id_blank", QStringLiteral("Бланк"), "ABlankAct", "ABlankUnAct",
                         "ABlankSave", "ABlankRefresh", QStringLiteral("Активен"), QStringLiteral("Не активен")},
                        parent)
{
}

// Works like the filling variants' refresh, but the answer is a document that still has to be
// parsed.
void TCloudDocBlankTab::Refresh()
{
    busyCall(ARefresh, [this](TCloudClient &client, const QString &login, const QString &pass) {
        OrdersReceiveSprBlanks(client, login, pass, this, [this](int code, const QByteArray &stream) {
            ARefresh->setEnabled(true);
            Received(code, stream);
        });
    });
}

void TCloudDocBlankTab::Received(int code, const QByteArray &stream)
{
    // The document is parsed only after a successful call. A failed call and an unreadable
    // document both end as an empty optional, and readCode picks the code to show.
    const std::optional<QSet<int>> offered = code == OrdersDone ? ReadSprBlanksDocument(stream) : std::nullopt;
    if (!offered) {
        showCode(MsgId::CloudDocLetterheadsGetError, readCode(code, offered));
        return;
    }
    // With nothing offered yet every blank is listed, so that the first
    // ones can be offered.
    QList<TCloudOffer> rows;
    fb::Query q(m_data.IBTransaction1, QStringLiteral("select id_blank, name from spr_blank order by id_blank"));
    q.execute();
    // Blanks are matched by id_blank, not by name, so a renamed blank keeps its mark and shows the
    // name from the database.
    while (q.next())
        rows.append({offered->contains(q.value(0).toInt()), q.value(1).toString(), q.value(0).toInt()});
    Fill(std::move(rows));
}

void TCloudDocBlankTab::Save()
{
    // Without a load there are no rows, and the document would list no blanks.
    if (!m_open)
        return;
    QList<TCloudBlank> blanks;
    for (const TCloudOffer &row : ActiveRows())
        blanks.append({row.id, row.name});
    // Built before the call starts, from the marked rows alone; a blank left out of it is one no
    // longer offered.
    const QByteArray document = SendSprBlanksDocument(blanks);
    busyCall(ASave, [this, document](TCloudClient &client, const QString &login, const QString &pass) {
        OrdersSendSprBlanks(client, login, pass, document, this, [this](int code) {
            ASave->setEnabled(true);
            if (code != OrdersDone)
                showCode(MsgId::CloudDocLetterheadsSendError, code);
        });
    });
}

// EditDep starts as the real dialog function and is a public member, so a caller can put another
// editor in its place.
TCloudDocDepsTab::TCloudDocDepsTab(QWidget *parent) : QWidget(parent), EditDep(EditCloudDep)
{
    setObjectName(QStringLiteral("TabDeps"));
    m_model = new TCloudRecordsModel(
        6, [this] { return int(m_deps.size()); },
        [this](int row, int field, int role) -> QVariant {
            const TCloudDep &dep = m_deps.at(row);
            if (field == 0)
                return CloudCheckCell(dep.is_act, role);
            if (role != Qt::DisplayRole && role != Qt::EditRole)
                return {};
            // Indexed by the field number, so the order must match the columns below. The first
            // slot is a filler, since field 0 has returned above.
            const QVariant values[] = {{}, dep.depno, dep.user_name, dep.name, dep.koeff_price, dep.user_code};
            return values[field];
        },
        this);
    ADepAdd = CloudGridAction(this, "ADepAdd", QStringLiteral("Добавить"));
    ADepDel = CloudGridAction(this, "ADepDel", QStringLiteral("Удалить"));
    ADepMod = CloudGridAction(this, "ADepMod", QStringLiteral("Изменить"));
    ADepSave = CloudGridAction(this, "ADepSave", QStringLiteral("Сохранить"));
    ADepRefresh = CloudGridAction(this, "ADepRefresh", QStringLiteral("Обновить"));
    AHelp = helpAction(this);
    Grd = grid("GrdDeps",
               {{QStringLiteral("ColAct"), QStringLiteral("Акт"), 0, {}},
                {QStringLiteral("ColDepno"), QStringLiteral("№"), 1, {}},
                {QStringLiteral("ColUserName"), QStringLiteral("Телефон"), 2, {}},
                {QStringLiteral("ColName"), QStringLiteral("Наименование"), 3, {}},
                {QStringLiteral("ColKoeff"), QStringLiteral("Коэфф."), 4, {}},
                {QStringLiteral("ColUserCode"), QStringLiteral("Код"), 5, {}}},
               m_model);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page takes over the grid and also runs ADepMod on a double click, so the actions must
    // exist by now.
    QWidget *page = NewCloudGridPage(this, Grd, {ADepAdd, ADepDel, ADepMod, ADepSave, ADepRefresh, AHelp}, ADepMod);
    page->layout()->setContentsMargins(0, 0, 0, 0); // flush with the other tabs
    layout->addWidget(page);
    connect(ADepAdd, &QAction::triggered, this, &TCloudDocDepsTab::ADepAddExecute);
    connect(ADepDel, &QAction::triggered, this, &TCloudDocDepsTab::ADepDelExecute);
    connect(ADepMod, &QAction::triggered, this, &TCloudDocDepsTab::ADepModExecute);
    connect(ADepSave, &QAction::triggered, this, &TCloudDocDepsTab::ADepSaveExecute);
    connect(ADepRefresh, &QAction::triggered, this, &TCloudDocDepsTab::ADepRefreshExecute);
}

// Replaces the whole list when the answer is readable; no database table is involved.
void TCloudDocDepsTab::ADepRefreshExecute()
{
    busyCall(ADepRefresh, [this](TCloudClient &client, const QString &login, const QString &pass) {
        OrdersReceiveDeps(client, login, pass, this, [this](int code, const QByteArray &stream) {
            ADepRefresh->setEnabled(true);
            Received(code, stream);
        });
    });
}

void TCloudDocDepsTab::Received(int code, const QByteArray &stream)
{
    // An unreadable document is treated like a failed call: the message appears and the current
    // departments stay.
    std::optional<QList<TCloudDep>> deps = code == OrdersDone ? ReadDepsDocument(stream) : std::nullopt;
    if (!deps) {
        showCode(MsgId::CloudDocDepartmentsGetError, readCode(code, deps));
        return;
    }
    // Departments are recognised by user_name across the reload, so it is read while the record
    // number still fits the old list.
    const int current = Grd->currentRecord();
    const QString focused = current >= 0 ? m_deps.at(current).user_name : QString();
    m_deps = std::move(*deps);
    m_model->reload();
    // Falls back to the first record; if several share the user_name, the last one gets the focus.
    int focus = 0;
    for (int r = 0; r < m_deps.size(); ++r)
        if (m_deps.at(r).user_name == focused)
            focus = r;
    CloudGridGoTo(Grd, focus);
}

bool TCloudDocDepsTab::Busy() const
{
    return !ADepRefresh->isEnabled() || !ADepSave->isEnabled();
}

void TCloudDocDepsTab::ADepAddExecute()
{
    // Starting values for the dialog: active, number 1, and a coefficient of 1. They enter the
    // list only if EditDep returns true.
    TCloudDep dep;
    dep.depno = 1;
    dep.koeff_price = 1;
    dep.is_act = true;
    CloudListAdd(m_deps, m_model, Grd, dep, [this](TCloudDep &edited) { return EditDep(this, edited); });
}

// The dialog works on a copy of the record, which is written back on OK.
void TCloudDocDepsTab::ADepModExecute()
{
    CloudListEdit(m_deps, m_model, Grd, [this](TCloudDep &edited) { return EditDep(this, edited); });
}

// Removes the department from the list in memory; the service learns of it with the next save.
void TCloudDocDepsTab::ADepDelExecute()
{
    // Checked before the question is asked, so nothing is confirmed when no record is current.
    const int record = Grd->currentRecord();
    if (record < 0 ||
        AskQuestion(msg(MsgId::AskDelete), MsgButtons::YesNo, msg(MsgId::ConfirmationRequired)) != MsgAnswer::Yes)
        return;
    m_deps.removeAt(record);
    m_model->reload();
    // The record that moved up gets the focus, or the new last one: after deleting record 4 of 0
    // to 4, min(4, 3) gives 3.
    CloudGridGoTo(Grd, std::min(record, int(m_deps.size()) - 1));
}

void TCloudDocDepsTab::ADepSaveExecute()
{
    // Takes the whole list, inactive departments included. Edits made while the call runs are not
    // in this document.
    const QByteArray document = SendDepsDocument(m_deps);
    busyCall(ADepSave, [this, document](TCloudClient &client, const QString &login, const QString &pass) {
        OrdersSendDeps(client, login, pass, document, this, [this](int code) {
            ADepSave->setEnabled(true);
            if (code != OrdersDone)
                showCode(MsgId::CloudDocDepartmentsSendError, code);
        });
    });
}

// The tabs are created without a parent and addTab hands them to the tab widget, so the returned
// pointers do not own them. The offer tabs keep a reference to data, which must outlive them.
TCloudDocPublishTabs AddCloudDocPublishTabs(QTabWidget &tabs, TFrmData &data)
{
    TCloudDocPublishTabs added{new TCloudDocZapolnTab(data), new TCloudDocBlankTab(data), new TCloudDocDepsTab};
    tabs.addTab(added.zapoln, QStringLiteral("Варианты заполнений"));
    tabs.addTab(added.blank, QStringLiteral("Бланки"));
    tabs.addTab(added.deps, QStringLiteral("Отделы"));
    return added;
}
