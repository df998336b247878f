/*
 * The journal of order packages, with an editor for a package's header and a window for choosing a
 * package to add orders to. The upper grid shows the packages of a period and the lower one the
 * orders of the current package. Changes go through StillThere and StillOpen, which run the
 * database work, reload the list and tell the user if the package is gone or sent. The buttons are
 * worked out again after each reload and row change. Sending is left to SendPackage while the
 * package's row is locked.
 */
#include "exchange/FrmPackJournal.h"

#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "orders/AccJournalTotals.h"
#include "orders/AccPackActions.h"
#include "orders/ReportMenu.h"
#include "orders/ReportPrint.h"
#include "platform/grid/DatasetModel.h"
#include "platform/grid/GridView.h"

#include <QAction>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using namespace exchange;

namespace {

// Adding the action to the owner makes its shortcut work in the whole window, even without a
// toolbar button. An empty key leaves the action without a shortcut.
QAction *action(QWidget *owner, const char *name, const QString &caption, const QKeySequence &key = {})
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    owner->addAction(a);
    return a;
}

// Builds a grid with its model over a dataset. Field positions are looked up here, once, so both
// windows open their datasets before calling it.
GridView *grid(QWidget *owner, const char *name, Dataset &dataset, const QList<QPair<const char *, const char *>> &columns)
{
    auto *g = new GridView(owner);
    g->setObjectName(QLatin1String(name));
    // The grid is the model's parent, so the two are deleted together.
    g->setSourceModel(new DatasetModel(&dataset, g));
    BindGridToDataset(g, &dataset);
    QList<GridColumn> cols;
    // A column is named after its field, so SYMA becomes ColSYMA, the name columnByName() is asked
    // for later. Captions are Cyrillic and are read as UTF-8; field names are plain Latin.
    for (const auto &[field, caption] : columns)
        cols.append({QStringLiteral("Col") + QLatin1String(field), QString::fromUtf8(caption),
                     dataset.fieldIndex(QLatin1String(field)), {}});
    g->setColumns(cols);
    return g;
}

} // namespace

// Used for a new package and for an existing one. It only edits values: the caller reads Values()
// after OK and writes them to the database.
TFrmEDocPackAccZag::TFrmEDocPackAccZag(const PackValues &values, const QString &figures, QWidget *parent)
    : TMyForm(parent), EDocNum(new QSpinBox(this)), EDocDate(new QDateEdit(this)), EKomment(new QLineEdit(this)),
      ECntIzdMax(new QSpinBox(this))
{
    setWindowTitle(QStringLiteral("Пакет заказов"));
    EDocNum->setObjectName(QStringLiteral("EDocNum"));
    // The range must come before the value. A spin box starts with 0 to 99 and would cut number
    // 1234 down to 99.
    EDocNum->setRange(0, std::numeric_limits<int>::max());
    EDocNum->setValue(values.docnum);
    EDocDate->setObjectName(QStringLiteral("EDocDate"));
    EDocDate->setCalendarPopup(true);
    EDocDate->setDate(values.docdate);
    EKomment->setObjectName(QStringLiteral("EKomment"));
    // Set before the text, so a longer comment is cut to 250 characters when it is loaded as well
    // as when it is typed.
    EKomment->setMaxLength(250);
    EKomment->setText(values.komment);
    ECntIzdMax->setObjectName(QStringLiteral("ECntIzdMax"));
    ECntIzdMax->setRange(0, 1000000);
    ECntIzdMax->setValue(values.cntIzdMax);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Входящий номер"), EDocNum);
    form->addRow(QStringLiteral("Дата"), EDocDate);
    form->addRow(QStringLiteral("Комментарий"), EKomment);
    form->addRow(QStringLiteral("Максимальное количество изделий"), ECntIzdMax);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // A new package has no totals yet, so its caller passes an empty string and no label is added.
    if (!figures.isEmpty())
        layout->addWidget(new QLabel(figures, this));
    layout->addWidget(buttons);
}

// The order follows the fields of PackValues. Spaces around the comment are dropped, so one made
// of spaces is stored as empty.
PackValues TFrmEDocPackAccZag::Values() const
{
    return {EDocNum->value(), EDocDate->date(), EKomment->text().trimmed(), ECntIzdMax->value()};
}

// The order of the steps matters: the grids need open datasets, the layout needs the actions and
// grids, and the signals are connected last, so that EnableActions is never called while its
// actions do not exist.
TFrmJurnPackAccZag::TFrmJurnPackAccZag(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine,
                                       const QDate &beg, const QDate &end, QWidget *parent)
    : TMyForm(parent), QSpDocPackZag(data.IBTransaction1, this), QSpDocPackCnt(data.IBTransaction1, this),
      CalBeg(new QDateEdit(beg, this)), CalEnd(new QDateEdit(end, this)), PMReport(new QMenu(this)), m_data(data),
      m_events(events), m_engine(engine)
{
    setWindowTitle(QStringLiteral("Журнал пакетов заказов"));
    resize(900, 600);
    openDatasets(beg, end);
    createActions();
    createGrids();
    layOut();

    // The package number is read when a report is chosen, not when the menu is built, so the
    // report follows the current row.
    BuildReportMenu(3, PMReport, data.IBTransaction1, data.UserLevel, [this](int idForm) {
        ReportContext context = SessionReportContext(m_data);
        context.packageId = CurrentId();
        APrintReportForm(m_data, m_events, m_engine, this, idForm, context);
    });

    connectActions();
    // The datasets were opened before the signals were connected, so the first state of the
    // buttons has to be set by hand.
    EnableActions();
}

// The packages of the period and the orders of the current one.
void TFrmJurnPackAccZag::openDatasets(const QDate &beg, const QDate &end)
{
    QSpDocPackZag.setSelectSql(QStringLiteral("select * from SP_DOC_PACK_ZAG(:beg_per, :end_per) order by DOCDATE, ID_DOC"));
    // One row for each order in the package, with its products summed. The area is weighted by
    // quantity: 2 pieces of 1.5 and 3 of 2.0 give IZD_COUNT 5 and SQUARE 9. The left joins keep a
    // row whose order, client or products are not found, so it can still be seen and removed.
    QSpDocPackCnt.setSelectSql(QStringLiteral(
        "select c.ID_STR, c.ID_DOC, c.ID_DOC_ACC, sp.NAME, z.DEPNO, z.DOCNUM, z.DOCDATE, z.SYMA, "
        "sum(dac.KOL) IZD_COUNT, sum(dac.F_SQRT * dac.KOL) SQUARE, z.DOG_NO from DOC_PACK_CNT c "
        "left join DOC_ACC_ZAG z on z.ID_DOC = c.ID_DOC_ACC left join DOC_ACC_CNT dac on dac.ID_DOC = z.ID_DOC "
        "left join SPR_PRED sp on sp.ID_PRED = z.ID_PRED where c.ID_DOC = :ID_DOC "
        "group by c.ID_STR, c.ID_DOC, c.ID_DOC_ACC, sp.NAME, z.DEPNO, z.DOCNUM, z.DOCDATE, z.SYMA, z.DOG_NO "
        "order by c.ID_STR"));
    // The orders' ID_DOC parameter is set nowhere in this window: it comes from the current
    // package through this link.
    QSpDocPackCnt.setMaster(&QSpDocPackZag);
    // The period must be set before the opening, as the query takes both dates as parameters.
    QSpDocPackZag.setParam(QStringLiteral("beg_per"), beg);
    QSpDocPackZag.setParam(QStringLiteral("end_per"), end);
    QSpDocPackZag.open();
    QSpDocPackCnt.open();
}

// Packages and orders have buttons with the same captions, such as "Добавить"; the object names
// tell them apart.
void TFrmJurnPackAccZag::createActions()
{
    AZagAdd = action(this, "AZagAdd", QStringLiteral("Добавить"));
    AZagDel = action(this, "AZagDel", QStringLiteral("Удалить"));
    AZagMod = action(this, "AZagMod", QStringLiteral("Изменить"));
    ACloudExport = action(this, "ACloudExport", QStringLiteral("Отправить"));
    AUnSend = action(this, "AUnSend", QStringLiteral("Отмена"));
    ACntAdd = action(this, "ACntAdd", QStringLiteral("Добавить"));
    ACntDel = action(this, "ACntDel", QStringLiteral("Удалить"));
    ASavePack = action(this, "ASavePack", QStringLiteral("В файл"));
    ASendToMail = action(this, "ASendToMail", QStringLiteral("По почте"));
    ARefresh = action(this, "ARefresh", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F5));
    AClose = action(this, "AClose", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
}

void TFrmJurnPackAccZag::createGrids()
{
    GrdZag = grid(this, "GrdZag", QSpDocPackZag,
                  {{"DOCDATE", "Дата"}, {"ID_DOC", "№"}, {"COUNT_ACC", "Счетов"}, {"COUNT_IZD", "Изделий"},
                   {"SYMA_ACC", "Сумма"}, {"SQRT_IZD", "Площадь"}, {"DATE_SEND", "Отправлен"}, {"VID_SEND", "Вид"},
                   {"CNT_IZD_MAX", "Макс."}, {"END_DATETIME", "Доставлено"}, {"PACK_GUID", "Ид."}});
    // Column 7 is VID_SEND, counted from 0 in the list above. A column put in before it shifts
    // this number; the sums and areas below are found by name and do not have this dependence.
    GrdZag->gridModel()->setColumnDisplay(7, [](const QVariant &v) {
        switch (v.toInt()) {
        case PackSentFile:
            return msg(MsgId::PackageSendToFile);
        case PackSentMail:
            return msg(MsgId::PackageSendByMail);
        case PackSentCloud:
            return msg(MsgId::PackageSendViaCloud);
        default:
            return QString();
        }
    });
    GrdCnt = grid(this, "GrdCnt", QSpDocPackCnt,
                  {{"DOCDATE", "Дата"}, {"DEPNO", "Отдел"}, {"DOCNUM", "№"}, {"NAME", "Клиент"}, {"SYMA", "Сумма"},
                   {"SQUARE", "Площадь"}, {"IZD_COUNT", "Изделий"}, {"DOG_NO", "Договор"}});
    // Sums and areas as the order journal shows them.
    const auto money = [](const QVariant &v) { return AccMoneyText(v.toDouble()); };
    const auto quantity = [](const QVariant &v) { return AccQuantityText(v.toDouble()); };
    // Only the shown text changes. The dataset keeps the plain numbers, which AZagModExecute reads
    // and formats by itself.
    GrdZag->gridModel()->setColumnDisplay(GrdZag->columnByName(QStringLiteral("ColSYMA_ACC")), money);
    GrdZag->gridModel()->setColumnDisplay(GrdZag->columnByName(QStringLiteral("ColSQRT_IZD")), quantity);
    GrdCnt->gridModel()->setColumnDisplay(GrdCnt->columnByName(QStringLiteral("ColSYMA")), money);
    GrdCnt->gridModel()->setColumnDisplay(GrdCnt->columnByName(QStringLiteral("ColSQUARE")), quantity);
}

// The packages' tools, the period and the packages above the orders' tools and the orders.
void TFrmJurnPackAccZag::layOut()
{
    // The tools are filled with actions made earlier, so enabling or disabling an action changes
    // its button too.
    auto *zagTools = new QToolBar(this);
    zagTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    zagTools->addActions({AZagAdd, AZagDel, AZagMod});
    auto *print = new QToolButton(zagTools);
    print->setText(QStringLiteral("Печать"));
    print->setMenu(PMReport);
    // The button has no action of its own, so a press opens the report menu at once.
    print->setPopupMode(QToolButton::InstantPopup);
    zagTools->addWidget(print);
    zagTools->addActions({ACloudExport, ASavePack, ASendToMail, AUnSend, ARefresh, AClose});
    auto *period = new QHBoxLayout;
    for (QDateEdit *cal : {CalBeg, CalEnd}) {
        cal->setCalendarPopup(true);
        cal->setDisplayFormat(QStringLiteral("dd MMMM yyyy"));
    }
    CalBeg->setObjectName(QStringLiteral("CalBeg"));
    CalEnd->setObjectName(QStringLiteral("CalEnd"));
    period->addWidget(new QLabel(QStringLiteral("Период с"), this));
    period->addWidget(CalBeg);
    period->addWidget(new QLabel(QStringLiteral("по"), this));
    period->addWidget(CalEnd);
    period->addStretch();
    auto *cntTools = new QToolBar(this);
    cntTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cntTools->addActions({ACntAdd, ACntDel});

    auto *upper = new QWidget(this);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(zagTools);
    upperLayout->addLayout(period);
    // The stretch gives the grid all spare height, while the tools and the period keep theirs. The
    // lower half does the same.
    upperLayout->addWidget(GrdZag, 1);
    auto *lower = new QWidget(this);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(cntTools);
    lowerLayout->addWidget(GrdCnt, 1);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(upper);
    splitter->addWidget(lower);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
}

// Changing either date reloads the list at once, so setting both ends of a period reloads it
// twice.
void TFrmJurnPackAccZag::connectActions()
{
    connect(CalBeg, &QDateEdit::dateChanged, this, &TFrmJurnPackAccZag::ARefreshExecute);
    connect(CalEnd, &QDateEdit::dateChanged, this, &TFrmJurnPackAccZag::ARefreshExecute);
    connect(ARefresh, &QAction::triggered, this, &TFrmJurnPackAccZag::ARefreshExecute);
    connect(AClose, &QAction::triggered, this, &QDialog::reject);
    // Moving to another row can change what is allowed, for example from an unsent package to a
    // sent one.
    connect(&QSpDocPackZag, &Dataset::currentRowChanged, this, &TFrmJurnPackAccZag::EnableActions);
    connect(AZagAdd, &QAction::triggered, this, &TFrmJurnPackAccZag::AZagAddExecute);
    connect(AZagMod, &QAction::triggered, this, &TFrmJurnPackAccZag::AZagModExecute);
    connect(AZagDel, &QAction::triggered, this, &TFrmJurnPackAccZag::AZagDelExecute);
    connect(ACntDel, &QAction::triggered, this, &TFrmJurnPackAccZag::ACntDelExecute);
    connect(AUnSend, &QAction::triggered, this, &TFrmJurnPackAccZag::AUnSendExecute);
    // The two flags choose the way of sending: neither is set for "Отправить", only the first for
    // a file, both for mail.
    connect(ACloudExport, &QAction::triggered, this, [this] { Send(false, false); });
    connect(ASavePack, &QAction::triggered, this, [this] { Send(true, false); });
    connect(ASendToMail, &QAction::triggered, this, [this] { Send(true, true); });
}

// Starts from number 0, today's date, an empty comment and a maximum of 0. Nothing is written
// unless the editor is accepted.
void TFrmJurnPackAccZag::AZagAddExecute()
{
    TFrmEDocPackAccZag header({0, QDate::currentDate(), {}, 0}, {}, this);
    if (header.exec() == QDialog::Accepted)
        Run([&] {
            const int id = InsertPackage(m_data.IBTransaction1, header.Values());
            ARefreshExecute();
            // Must follow the refresh, which goes back to the row that was current before. This
            // moves on to the new package.
            QSpDocPackZag.locate(QStringLiteral("ID_DOC"), id);
        });
}

void TFrmJurnPackAccZag::AZagModExecute()
{
    const int id = CurrentId();
    // Another workstation may have deleted the package. The check also reloads the list, so the
    // editor is filled from fresh values and not from those loaded when the journal was opened.
    if (id <= 0 || !StillThere([&] { return PackageExists(m_data.IBTransaction1, id); }))
        return;
    const auto f = [this](const char *name) { return QSpDocPackZag.field(QLatin1String(name)); };
    TFrmEDocPackAccZag header({f("DOCNUM").toInt(), f("DOCDATE").toDate(), f("KOMMENT").toString(),
                               f("CNT_IZD_MAX").toInt()},
                              QStringLiteral("№ %1   Заказов: %2   Изделий: %3   Сумма: %4   Площадь, м2: %5")
                                  .arg(id)
                                  .arg(f("COUNT_ACC").toInt())
                                  .arg(f("COUNT_IZD").toInt())
                                  .arg(AccMoneyText(f("SYMA_ACC").toDouble()))
                                  .arg(AccQuantityText(f("SQRT_IZD").toDouble())),
                              this);
    // Checked a second time, because the package can disappear while the editor is open.
    // UpdatePackage then returns false and the user is told.
    if (header.exec() == QDialog::Accepted)
        StillThere([&] { return UpdatePackage(m_data.IBTransaction1, id, header.Values()); });
}

void TFrmJurnPackAccZag::AZagDelExecute()
{
    const int id = CurrentId();
    // The question is asked only with a package selected. StillOpen then tells a deleted package
    // from one that was sent in the meantime.
    if (id > 0 && AskQuestion(msg(MsgId::PackageAskDelete)) == MsgAnswer::Yes)
        StillOpen([&] { return DeletePackage(m_data.IBTransaction1, id); });
}

void TFrmJurnPackAccZag::ACntDelExecute()
{
    const int id = CurrentId();
    if (id <= 0 || QSpDocPackCnt.isEmpty() || AskQuestion(msg(MsgId::PackageAskRemoveOrder)) != MsgAnswer::Yes)
        return;
    // The order is removed by the key of its row in the package, ID_STR, not by the order's own
    // number. It is read before StillOpen, which reloads the lists.
    const int idStr = QSpDocPackCnt.field(QStringLiteral("ID_STR")).toInt();
    StillOpen([&] { return RemoveFromPackage(m_data.IBTransaction1, id, idStr); });
}

void TFrmJurnPackAccZag::AUnSendExecute()
{
    const int id = CurrentId();
    if (id <= 0 || !CurrentSent())
        return;
    // The button itself depends on CancelPackageSend, in EnableActions. Here ManagePackages is
    // required as well, so a user with only the first right gets this message.
    if (!m_data.Rights[Right::ManagePackages]) {
        ShowMessage(msg(MsgId::PackageNoRightChangeSent));
        return;
    }
    if (AskQuestion(msg(MsgId::PackageAskMarkUnsent)) == MsgAnswer::Yes)
        StillThere([&] { return MarkPackageUnsent(m_data.IBTransaction1, id); });
}

// 0 stands for an empty list, and callers take 0 or less as no package selected.
int TFrmJurnPackAccZag::CurrentId() const
{
    return QSpDocPackZag.isEmpty() ? 0 : QSpDocPackZag.field(QStringLiteral("ID_DOC")).toInt();
}

// Reads the current row without testing for an empty list, so callers look at CurrentId() first,
// as AUnSendExecute and EnableActions do.
bool TFrmJurnPackAccZag::CurrentSent() const
{
    return PackageIsSent(QSpDocPackZag.field(QStringLiteral("DATE_SEND")), QSpDocPackZag.field(QStringLiteral("VID_SEND")));
}

// RunReported expects a result and this work has none, so true is returned when it ends without an
// exception.
void TFrmJurnPackAccZag::Run(const std::function<void()> &work)
{
    RunReported([&] {
        work();
        return true;
    });
}

// The work returns false when the package no longer exists. The result has three states: true,
// false, and none when an exception came before an answer. Only a definite false shows "not
// found".
bool TFrmJurnPackAccZag::StillThere(const std::function<bool()> &work)
{
    std::optional<bool> there; // none after a database error, which Run reports
    Run([&] {
        there = work();
        // Whatever was done or found gone shows at once.
        ARefreshExecute();
    });
    // An empty optional is not equal to false, so a database error that was already reported does
    // not bring up a second message here.
    if (there == false)
        ShowMessage(msg(MsgId::MainRowNotFound));
    // An error counts as false for the caller. If the work succeeded and only the reload failed,
    // the answer is already stored and true is returned.
    return there.value_or(false);
}

void TFrmJurnPackAccZag::StillOpen(const std::function<PackChange()> &change)
{
    PackChange result = PackChange::Done;
    // Gone becomes false, and StillThere reports the missing row. Sent counts as there, so the
    // test goes on to its own message. Done passes silently. After a database error StillThere is
    // false and nothing more is shown.
    if (StillThere([&] {
            result = change();
            return result != PackChange::Gone;
        }) &&
        result == PackChange::Sent)
        ShowMessage(msg(MsgId::PackageAlreadySent));
}

// Reloads with the dates now in the window and tries to stay on the same package.
void TFrmJurnPackAccZag::ARefreshExecute()
{
    // Remembered before reopening, which loses the current row. With 0 there was no row and
    // nothing is searched for.
    const int id = CurrentId();
    QSpDocPackZag.setParam(QStringLiteral("beg_per"), CalBeg->date());
    QSpDocPackZag.setParam(QStringLiteral("end_per"), CalEnd->date());
    QSpDocPackZag.reopen();
    if (id > 0)
        QSpDocPackZag.locate(QStringLiteral("ID_DOC"), id);
    // Needed even when the same package stays current, since its sent mark or the contents of the
    // list may have changed.
    EnableActions();
}

// Deleting a package and removing orders stop once it is sent; its header can still be edited and
// it can be sent again. The handlers check the state again, as another workstation may change it
// after the buttons are set.
void TFrmJurnPackAccZag::EnableActions()
{
    const bool manage = m_data.Rights[Right::ManagePackages];
    const bool current = CurrentId() > 0;
    // The sent mark is read only when there is a current package, which keeps CurrentSent() away
    // from an empty list.
    const bool sent = current && CurrentSent();
    AZagAdd->setEnabled(manage);
    AZagMod->setEnabled(manage && current);
    AZagDel->setEnabled(manage && current && !sent);
    // SendPackage is a callable that may be unset. All three ways of sending go through it, so
    // they are disabled together without it.
    ACloudExport->setEnabled(manage && current && bool(SendPackage));
    ASavePack->setEnabled(manage && current && bool(SendPackage));
    ASendToMail->setEnabled(manage && current && bool(SendPackage));
    AUnSend->setEnabled(sent && m_data.Rights[Right::CancelPackageSend]);
    // Orders join a package from the order journal; taking one out is managing the package.
    ACntAdd->setEnabled(false);
    ACntDel->setEnabled(manage && current && !sent);
}

void TFrmJurnPackAccZag::Send(bool toFileOnly, bool byMail)
{
    const int id = CurrentId();
    // Besides finding a deleted package, this reloads the list, so the sent mark tested next is up
    // to date.
    if (id <= 0 || !SendPackage || !StillThere([&] { return PackageExists(m_data.IBTransaction1, id); }))
        return;
    if (CurrentSent() &&
        AskQuestion(msg(MsgId::PackageAskResend)) != MsgAnswer::Yes)
        return;
    // The package's row stays locked from before its contents are written
    // out until it is marked sent: an order another workstation adds
    // meanwhile is refused instead of missing from what was sent.
    StillThere([&] {
        // Opened before the lock so that lock, sending and mark belong to one unit. The early
        // returns below leave without Commit().
        TUnitOfWork unit(m_data.IBTransaction1);
        // False means there is no row to lock: the package was deleted after the check above, and
        // StillThere says so.
        if (!LockPackageSent(m_data.IBTransaction1, id))
            return false;
        // The sending window runs inside this call, so the lock lasts as long as the user keeps it
        // open.
        const auto kind = SendPackage(this, id, toFileOnly, byMail);
        // No kind means nothing was sent. The package still exists, so true is returned to avoid
        // the "not found" message, and it is not marked.
        if (!kind)
            return true;
        // The cloud's sending marks the package itself.
        if (*kind != PackSentCloud)
            MarkPackageSent(m_data.IBTransaction1, id, *kind, QDateTime::currentDateTime());
        unit.Commit();
        return true;
    });
}

// Offers the open packages for a number of chosen products. The caller reads ChosenId() after the
// window is accepted; done() has then checked the limit.
TFrmSelectPack::TFrmSelectPack(TFrmData &data, int productCount, QWidget *parent)
    : TMyForm(parent), QSpPack(data.IBTransaction1, this), LInfo(new QLabel(this)), m_data(data), m_count(productCount)
{
    setWindowTitle(QStringLiteral("Выбор пакета"));
    resize(600, 400);
    // Only packages that were never sent are offered.
    QSpPack.setSelectSql(
        QStringLiteral("select z.ID_DOC, z.DOCDATE, z.DOCNUM, z.KOMMENT, z.DEPNO, z.CNT_IZD_MAX, count(a.ID_STR) CNT "
                       "from DOC_PACK_ZAG z left join DOC_PACK_CNT c on c.ID_DOC = z.ID_DOC "
                       "left join DOC_ACC_CNT a on a.ID_DOC = c.ID_DOC_ACC where ") +
        PackageOpenSql(QStringLiteral("z")) +
        QStringLiteral(" group by z.ID_DOC, z.DOCDATE, z.DOCNUM, z.KOMMENT, z.DEPNO, z.CNT_IZD_MAX order by z.ID_DOC"));
    QSpPack.open();
    // All rows are fetched first, so that rowCount() gives the full number and the next step
    // reaches the real last row.
    QSpPack.fetchAll();
    // The list is ordered by ID_DOC, so the last row is the package with the highest number. It is
    // proposed as the choice.
    if (!QSpPack.isEmpty())
        QSpPack.setCurrentRow(QSpPack.rowCount() - 1);
    Grd = grid(this, "Grd", QSpPack,
               {{"DOCDATE", "Дата"}, {"DEPNO", "Отдел"}, {"ID_DOC", "Номер"}, {"KOMMENT", "Комментарий"},
                {"CNT", "В пакете"}, {"CNT_IZD_MAX", "Макс"}});
    AAddInPack = action(this, "AAddInPack", QStringLiteral("Добавить в пакет"));
    ACreateNewPack = action(this, "ACreateNewPack", QStringLiteral("Создать новый пакет"));
    ACreateNewPack->setEnabled(data.Rights[Right::ManagePackages]);
    QAction *cancel = action(this, "ACancel", QStringLiteral("Отмена"), QKeySequence(Qt::Key_Escape));
    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({AAddInPack, ACreateNewPack, cancel});
    LInfo->setObjectName(QStringLiteral("LInfo"));
    LInfo->setText(msgFormat(MsgId::SelectPackageProductsChosen, productCount));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addWidget(Grd, 1);
    layout->addWidget(LInfo);
    connect(cancel, &QAction::triggered, this, &QDialog::reject);
    // With an empty list the click does nothing. Otherwise accept() leads to done(), which may
    // still refuse the package.
    connect(AAddInPack, &QAction::triggered, this, [this] {
        if (!QSpPack.isEmpty())
            accept();
    });
    connect(ACreateNewPack, &QAction::triggered, this, [this] {
        RunReported([this] {
            const int id = CreatePackageForChoice(m_data.IBTransaction1, QDate::currentDate());
            // The new package is not in the loaded list. It must be read and found first, because
            // done() and ChosenId() work from the current row.
            QSpPack.reopen();
            QSpPack.fetchAll();
            // If the package is not found the window stays open, so that another row is not taken
            // for the new one.
            if (QSpPack.locate(QStringLiteral("ID_DOC"), id))
                accept();
            return true;
        });
    });
}

// 0 means that nothing could be chosen. The dataset belongs to the window, so this is read while
// the window object still exists.
int TFrmSelectPack::ChosenId() const
{
    return QSpPack.isEmpty() ? 0 : QSpPack.field(QStringLiteral("ID_DOC")).toInt();
}

// Every accept passes through here, from the button and after creating a package, so the limit is
// checked in one place. Cancel skips the check.
void TFrmSelectPack::done(int result)
{
    if (result == QDialog::Accepted && !QSpPack.isEmpty()) {
        const int max = QSpPack.field(QStringLiteral("CNT_IZD_MAX")).toInt();
        // With a limit of 20, 15 products in the package and 4 chosen, the call gets 20, 15 and 4.
        // On a refusal the return skips TMyForm::done, so the window stays open for another
        // choice.
        if (!PackageHasRoom(max, QSpPack.field(QStringLiteral("CNT")).toInt(), m_count)) {
            ShowMessage(msg(MsgId::SelectPackageTooManyProducts));
            return;
        }
    }
    TMyForm::done(result);
}
