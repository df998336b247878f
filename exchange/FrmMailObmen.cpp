/*
 * Shows the inbox table MAIL_INBOX and fills it from a mail account or from the cloud; its rows
 * can then be analysed, imported as orders or deleted. A mail fetch runs inside one call, with the
 * other actions disabled and m_mailRun pointing at the run so that it can be cancelled. A cloud
 * fetch is a chain of replies: list, then load, store and mark as taken for one package after
 * another, until cloudReceived ends it. m_fetching is set during both and keeps a second fetch
 * from starting. After a change to the table, reopen() reloads the list and the text beside it.
 */
#include "exchange/FrmMailObmen.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "exchange/FrmPackExport.h"
#include "exchange/Inbox.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/grid/DatasetModel.h"
#include "platform/grid/GridView.h"

#include <ibase.h>

#include <QAction>
#include <QDateTime>
#include <QEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

using namespace exchange;

namespace {

// Makes an action owned by the window and also adds it to the window itself, so its shortcut does
// not depend on the toolbar. The name becomes the object name by which the action can be found.
QAction *action(QWidget *owner, const char *name, const QString &caption, const QKeySequence &key = {})
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    owner->addAction(a);
    return a;
}

} // namespace

TFrmMailObmen::TFrmMailObmen(TFrmData &data, const TEventScriptHooks &events, PackCloud *cloud, QWidget *parent)
    : TMyForm(parent), QMail(data.IBTransaction1, this), Grd(new GridView(this)), MemoList(new QPlainTextEdit(this)),
      ProgressBar(new QProgressBar(this)), BtnCancel(new QPushButton(msg(MsgId::MailCancel), this)), m_data(data),
      m_events(events), m_cloud(cloud)
{
    setWindowTitle(QStringLiteral("Входящие пакеты заказов"));
    resize(900, 500);
    // The archives stay in the table; the list reads only what it shows.
    QMail.setSelectSql(QStringLiteral("select ID_MAIL, FDATE, DEPNO, IS_OK, IS_LOAD, DEPNO_OLD, DEPNO_NEW, KOMMENT, "
                                      "PACK_GUID, LIST_LOAD from MAIL_INBOX order by FDATE, ID_MAIL"));
    QMail.open();
    Grd->setObjectName(QStringLiteral("Grd"));
    Grd->setSourceModel(new DatasetModel(&QMail, Grd));
    BindGridToDataset(Grd, &QMail);
    QList<GridColumn> columns;
    for (const auto &[field, caption] : {std::pair{"FDATE", "Дата"}, {"DEPNO", "Отправитель"}, {"IS_OK", "Принято"},
                                         {"IS_LOAD", "Загружено"}, {"DEPNO_OLD", "Отд. исх"}, {"DEPNO_NEW", "Отд. кон"},
                                         {"KOMMENT", "Комментарий"}, {"PACK_GUID", "Код"}})
        columns.append({QStringLiteral("Col") + QLatin1String(field), QString::fromUtf8(caption),
                        QMail.fieldIndex(QLatin1String(field)), {}});
    Grd->setColumns(columns);
    // 2 and 3 are places in the column list above, IS_OK and IS_LOAD, not field numbers of the
    // select, where these two are 3 and 4 counted from 0. The value is trimmed first, so a "T"
    // padded with spaces still gives the tick; anything else, null included, shows as blank.
    for (int column : {2, 3})
        Grd->gridModel()->setColumnDisplay(column, [](const QVariant &v) {
            return v.toString().trimmed() == QLatin1String("T") ? QStringLiteral("✓") : QString();
        });
    MemoList->setObjectName(QStringLiteral("MemoList"));
    MemoList->setReadOnly(true);

    ACloudLoad = action(this, "ACloudLoad", QStringLiteral("Получить из облака"));
    ACheckMail = action(this, "ACheckMail", QStringLiteral("Получить"));
    AAnaliz = action(this, "AAnaliz", QStringLiteral("Анализ"));
    ADel = action(this, "ADel", QStringLiteral("Удалить"));
    ALoad = action(this, "ALoad", QStringLiteral("Загрузить"));
    ANSTRMail = action(this, "ANSTRMail", QStringLiteral("Настроить"));
    AClose = action(this, "AClose", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    // Enabled only with both the right and a cloud object. changeEvent relies on this: it tests
    // the action and then uses m_cloud without a null check of its own.
    ACloudLoad->setEnabled(data.Rights[Right::ReceiveCloudOrders] && m_cloud);
    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({ACloudLoad, ACheckMail, AAnaliz, ADel, ALoad, ANSTRMail, AClose});
    auto *splitter = new QSplitter(this);
    splitter->addWidget(Grd);
    splitter->addWidget(MemoList);
    splitter->setStretchFactor(0, 3);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setVisible(false);
    // The button only asks the run to stop. The window is put back in order by ACheckMailExecute
    // once the fetch returns.
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        if (m_mailRun)
            m_mailRun->cancel();
    });
    auto *progress = new QHBoxLayout;
    progress->addWidget(ProgressBar, 1);
    progress->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addLayout(progress);
    layout->addWidget(splitter, 1);

    // LIST_LOAD has no grid column; its text for the current row appears in the memo instead.
    const auto showList = [this] {
        MemoList->setPlainText(QMail.isEmpty() ? QString() : QMail.field(QStringLiteral("LIST_LOAD")).toString());
    };
    connect(&QMail, &Dataset::currentRowChanged, this, showList);
    // The dataset was opened before the signal was connected, so the first row's text has to be
    // set by hand.
    showList();
    connect(ACheckMail, &QAction::triggered, this, &TFrmMailObmen::ACheckMailExecute);
    connect(ACloudLoad, &QAction::triggered, this, &TFrmMailObmen::ACloudLoadExecute);
    connect(AAnaliz, &QAction::triggered, this, &TFrmMailObmen::AAnalizExecute);
    connect(ALoad, &QAction::triggered, this, &TFrmMailObmen::ALoadExecute);
    connect(ANSTRMail, &QAction::triggered, this, [this] {
        TFrmNstrMail settings(this);
        settings.exec();
    });
    connect(AClose, &QAction::triggered, this, &QDialog::reject);
    connect(ADel, &QAction::triggered, this, [this] {
        // The id is taken before the question, so the row deleted is the one that was current when
        // the user was asked.
        const int id = currentId();
        if (id <= 0 || AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
            return;
        RunReported([&] {
            TUnitOfWork unit(m_data.IBTransaction1);
            fb::Query q(m_data.IBTransaction1, QStringLiteral("delete from MAIL_INBOX where ID_MAIL = :id"));
            q.setParam(QStringLiteral("id"), id);
            q.execute();
            unit.Commit();
            // The list is reloaded only after the commit, and with 0 because the row to return to
            // no longer exists. If the deletion throws, this line is not reached.
            reopen(0);
            return true;
        });
    });
}

// Gives 0 for an empty list, which the callers treat as no row selected.
int TFrmMailObmen::currentId() const
{
    return QMail.isEmpty() ? 0 : QMail.field(QStringLiteral("ID_MAIL")).toInt();
}

// Reloads the list and goes back to the row with this id; 0 means that no row is looked for. The
// memo is set here directly, so its text does not depend on the reload signalling a change of row.
void TFrmMailObmen::reopen(int id)
{
    QMail.reopen();
    QMail.fetchAll();
    if (id > 0)
        QMail.locate(QStringLiteral("ID_MAIL"), id);
    MemoList->setPlainText(QMail.isEmpty() ? QString() : QMail.field(QStringLiteral("LIST_LOAD")).toString());
}

// When the window becomes active, offers to fetch the packages waiting in the cloud. It stays
// silent during a fetch, when activation may merely follow the closing of a message box.
void TFrmMailObmen::changeEvent(QEvent *event)
{
    TMyForm::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !ACloudLoad->isEnabled() || m_fetching)
        return;
    const int waiting = m_cloud->Waiting();
    if (waiting > 0 && AskQuestion(msgFormat(MsgId::MailAskReceiveFromCloud, waiting)) == MsgAnswer::Yes)
        ACloudLoadExecute();
}

// During a mail fetch, closing only cancels the run: FetchInboxMail is still on the call stack and
// uses this window for its progress. The Escape action stays enabled then and comes through here
// too, so it cancels first and closes the window only when pressed again after the fetch.
void TFrmMailObmen::reject()
{
    if (m_mailRun) {
        m_mailRun->cancel();
        return;
    }
    TMyForm::reject();
}

void TFrmMailObmen::ACheckMailExecute()
{
    if (m_fetching)
        return;
    const MailAccount account = ReadMailAccount();
    if (!account.canFetch()) {
        ShowMessage(msg(MsgId::MailNotConfigured));
        return;
    }
    // Both rollbacks restore their members on every way out. The order of declaration matters:
    // `running` is destroyed before `run`, so m_mailRun never points at a run that no longer
    // exists.
    const QScopedValueRollback<bool> fetching(m_fetching, true);
    MailRun run;
    const QScopedValueRollback<MailRun *> running(m_mailRun, &run);
    // The grid and the actions wait; the cancel is the one thing to press.
    const QList<QAction *> actions{ACloudLoad, ACheckMail, AAnaliz, ADel, ALoad, ANSTRMail};
    // The earlier states are remembered rather than all set to enabled at the end, since
    // ACloudLoad may have been off from the start.
    QList<bool> enabled;
    for (QAction *a : actions) {
        enabled.append(a->isEnabled());
        a->setEnabled(false);
    }
    Grd->setEnabled(false);
    ProgressBar->setValue(0);
    ProgressBar->setVisible(true);
    BtnCancel->setVisible(true);
    try {
        const InboxFetch fetched =
            FetchInboxMail(m_data.IBTransaction1, account, Settings().CodeName, run, [this](int done, int total) {
                // The maximum is set before the value because a progress bar ignores a value
                // outside its range. It is at least 1, as a range from 0 to 0 would show the
                // endless busy animation.
                ProgressBar->setMaximum(std::max(total, 1));
                ProgressBar->setValue(done);
            });
        reopen(0);
        ShowMessage(InboxFetchSummary(fetched));
    } catch (const std::exception &e) {
        // The list is reloaded after a failure too, so that any rows stored before it appear.
        reopen(0);
        ReportError(e);
    }
    BtnCancel->setVisible(false);
    ProgressBar->setVisible(false);
    Grd->setEnabled(true);
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setEnabled(enabled[i]);
}

void TFrmMailObmen::ACloudLoadExecute()
{
    if (!m_cloud || m_fetching)
        return;
    // Set by hand, not with a scoped rollback as for mail, because the replies arrive through
    // callbacks that may run after this method has returned. Each path must therefore end in the
    // failure branch below or in cloudReceived, or no further fetch could start.
    m_fetching = true;
    ProgressBar->setValue(0);
    m_cloud->List(this, [this](const std::optional<QStringList> &ids) {
        // No list at all means that the request failed. An empty list is a success and goes
        // straight through receiveFromCloud to the closing message.
        if (!ids) {
            m_fetching = false;
            ShowMessage(msg(MsgId::MailPackageListError));
            return;
        }
        receiveFromCloud(*ids, 0, 0);
    });
}

// Handles the package at index `next` and calls itself for the following one from the reply, so
// packages are taken one at a time and `errors` is carried along. A failed package is counted and
// skipped without ending the fetch. The check at the top also keeps an empty list away from the
// division below.
void TFrmMailObmen::receiveFromCloud(const QStringList &ids, int next, int errors)
{
    if (next >= ids.size()) {
        cloudReceived(errors);
        return;
    }
    // A mail fetch may have left another maximum, so the percentage scale is set again. With four
    // packages the bar shows 25, 50, 75 and 100, each as its loading begins.
    ProgressBar->setMaximum(100);
    ProgressBar->setValue((next + 1) * 100 / int(ids.size()));
    m_cloud->Load(ids.at(next), this, [this, ids, next, errors](const std::optional<PackCloudPacket> &packet) {
        if (!packet) {
            receiveFromCloud(ids, next + 1, errors + 1);
            return;
        }
        // A package whose row could not be stored stays waiting in the
        // cloud for the next fetch: marked as taken it would be lost. So does
        // one that another workstation fetching at the same time is storing
        // (its row not yet committed): that one marks it taken once its row
        // is committed, and should it never be, the next fetch takes it in.
        bool storingElsewhere = false;
        const bool stored = RunReported([&] {
            // Used twice: before the insert to skip a package already stored, and after a
            // duplicate error to tell a row that can be seen from one that cannot yet.
            const auto there = [&] {
                fb::Query q(m_data.IBTransaction1, QStringLiteral("select 1 from MAIL_INBOX where PACK_GUID = :guid"));
                q.setParam(QStringLiteral("guid"), packet->guid);
                q.execute();
                return q.next();
            };
            TUnitOfWork unit(m_data.IBTransaction1);
            // Another workstation fetching at the same time may have stored it already.
            if (!packet->guid.isEmpty() && there())
                return true;
            fb::Query q(m_data.IBTransaction1,
                        QStringLiteral("insert into MAIL_INBOX (ID_MAIL, FDATE, BODY, VID, PACK_GUID, KOMMENT, DEPNO_OLD, "
                                       "DEPNO_NEW) values (:id, :d, :body, 0, :guid, :k, :old, :new)"));
            q.setParam(QStringLiteral("d"), QDate::currentDate());
            q.setParam(QStringLiteral("body"), packet->body);
            // Without a code the package is no repeat of any other.
            q.setParam(QStringLiteral("guid"), packet->guid.isEmpty() ? QVariant() : QVariant(packet->guid));
            q.setParam(QStringLiteral("k"), msg(MsgId::MailLoadedFromCloud) + QLatin1Char(' ') +
                                                QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
            q.setParam(QStringLiteral("old"), packet->depno);
            q.setParam(QStringLiteral("new"), packet->depnoNew);
            try {
                // Another workstation may be storing a package at the same moment.
                InsertUnderNextMaxId(m_data.IBTransaction1, q, QStringLiteral("id"), IdTable::MAIL_INBOX,
                                     IdColumn::ID_MAIL);
            } catch (const fb::Error &e) {
                // The package's code is in the inbox, or being stored there.
                if (!e.hasCode(isc_no_dup))
                    throw;
                // A duplicate whose row is visible counts as stored and may be marked as taken.
                // One whose row is not visible belongs to a transaction still open elsewhere, so
                // the package is left in the cloud. Neither case is an error, hence the return of
                // true.
                storingElsewhere = !there();
                return true;
            }
            unit.Commit();
            return true;
        });
        // Both cases skip MarkTaken, but only a failed store adds to the errors; a package being
        // stored elsewhere adds none.
        if (!stored || storingElsewhere) {
            receiveFromCloud(ids, next + 1, errors + (stored ? 0 : 1));
            return;
        }
        // A non-zero code counts as an error although the row is already committed. If the package
        // has a code and is offered again, the next fetch finds its row and only repeats the
        // marking.
        m_cloud->MarkTaken(packet->guid, this, [this, ids, next, errors](int code) {
            receiveFromCloud(ids, next + 1, errors + (code != 0 ? 1 : 0));
        });
    });
}

// Ends the chain, with or without errors. The list is reloaded once here, not after each package,
// and clearing m_fetching allows the next fetch.
void TFrmMailObmen::cloudReceived(int errors)
{
    ProgressBar->setValue(100);
    reopen(0);
    m_cloud->Received(errors);
    m_fetching = false;
    if (errors > 0)
        ShowMessage(msgFormat(MsgId::MailLoadErrors, errors));
    else
        ShowMessage(msg(MsgId::MailReceiveDone));
}

void TFrmMailObmen::AAnalizExecute()
{
    const int id = currentId();
    if (id <= 0)
        return;
    try {
        AnalyzeInboxRow(m_data.IBTransaction1, id, Settings().CodeName);
    } catch (const std::exception &e) {
        ReportError(e);
    }
    // Reloads after a failure as well and keeps the same row current, so the user sees what the
    // table now holds for it.
    reopen(id);
}

void TFrmMailObmen::ALoadExecute()
{
    const int id = currentId();
    if (id <= 0)
        return;
    // The messages are shared through m_data, so those of an earlier import must go before this
    // one adds its own.
    m_data.ImportMessages.clear();
    try {
        ImportInboxRow(m_data.IBTransaction1, m_events, id, Settings().CodeName, m_data.ImportMessages);
    } catch (const std::exception &e) {
        ReportError(e, msg(MsgId::PackNotImported));
        reopen(id);
        return;
    }
    // The list is brought up to date before the callback and the message. JournalChanged is
    // optional and is called only after a successful import, since the failure branch has already
    // returned.
    reopen(id);
    if (JournalChanged)
        JournalChanged();
    // Puts each import message on its own line under the heading; with no messages the heading
    // stands alone.
    QString text = msg(MsgId::MailImportResult) + QLatin1Char('\n');
    for (const QString &line : std::as_const(m_data.ImportMessages))
        text += line + QLatin1Char('\n');
    ShowMessage(text);
}
