/*
 * Builds the order program's main window and ties its actions, grids and timers to the order
 * journal. The constructor makes the widgets and fills m_rightActions; the data module comes
 * later, and the login calls back through the hooks of InstallLoginHooks to load rights, read
 * settings and open the journal. From then on the journal's datasets drive the window: a changed
 * current row or filter updates the totals, the lines and the state of the actions. Timer1 rereads
 * the journal in the background, and a broken connection is remembered in m_connectionLost until
 * reconnect has opened the journal again.
 */
#include "orders/FrmMainBauart.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/Log.h"
#include "core/Versions.h"
#include "orders/AccJournalSeeker.h"
#include "orders/AccMoney.h"
#include "orders/AccPackActions.h"
#include "orders/AccSide.h"
#include "orders/IzdScript.h"
#include "orders/PageTabs.h"
#include "core/FrmData.h"
#include "core/forms/AdminDBBackup.h"
#include "core/forms/AskDBBackup.h"
#include "core/forms/FirstStart.h"
#include "core/forms/FrmAboutBauart.h"
#include "core/forms/FrmActCheckDB.h"
#include "core/forms/FrmSprConst.h"
#include "core/forms/LoginUser.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/SetupUser.h"
#include "core/forms/StartUp.h"
#include "core/forms/FrmSprSotr.h"
#include "core/forms/ValueLists.h"
#include "core/forms/localize_dev.h"
#include "orders/FrmEventsScript.h"
#include "orders/FrmReports.h"
#include "orders/ProgramWindows.h"
#include "orders/dialogs/AccJournalFooter.h"
#include "orders/dialogs/AccOperationsWiring.h"
#include "orders/dialogs/AccSidePages.h"
#include "orders/dialogs/FrmEDocAccZag.h"
#include "orders/ReportMenu.h"
#include "orders/ReportPrint.h"
#include "orders/dialogs/OrderDialogs.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Error.h"
#include "platform/grid/DatasetModel.h"
#include "platform/grid/GridView.h"
#include "platform/registry/Registry.h"
#include "platform/wmf/WmfPlayer.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QDateTimeEdit>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// The action starts disabled. Those listed in m_rightActions are enabled by applyActionStates, so
// one made here and listed nowhere stays grey unless something else enables it, as createActions
// does for AExit.
QAction *makeAction(QObject *parent, const char *name, const QString &text)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(false);
    return action;
}

QDateTimeEdit *makePicker(QWidget *parent, const char *name)
{
    auto *picker = new QDateTimeEdit(QDate::currentDate(), parent);
    picker->setObjectName(QLatin1String(name));
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    picker->setCalendarPopup(true);
    return picker;
}

QMenu *namedMenu(QWidget *parent, const char *name)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

// InstantPopup opens the menu by a press anywhere on the button, which has no action of its own.
// The button does not own the menu, whose parent is set where it is made.
QToolButton *menuButton(QWidget *parent, const QString &text, QMenu *menu)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// A line's picture in the card view: the stored metafile fitted into the card.
class SchemeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The empty index makes the base class draw an item without data. With the real one it
        // would try to show the stored picture's bytes as the item's content.
        QStyledItemDelegate::paint(painter, option, QModelIndex());
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        WmfPlayer player;
        // A line without a picture, or with one that cannot be played, keeps an empty card, which
        // can still be selected.
        if (!player.load(index.data(Qt::EditRole).toByteArray()) || player.bounds().isEmpty())
            return;
        const QRectF box = QRectF(option.rect).adjusted(6, 6, -6, -6);
        // The picture keeps its proportions inside the card less 6 pixels on each side. A card of
        // 200 by 200 leaves 188 by 188, so a picture twice as wide as high becomes 188 by 94 and
        // is centred with 47 pixels free above and below it.
        const QSizeF size = QSizeF(player.bounds().size()).scaled(box.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), size);
        target.moveCenter(box.center());
        painter->save();
        painter->fillRect(target, Qt::white);
        player.play(*painter, target);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(200, 200); }
};

// Journal columns: name, caption, field of the journal row.
struct ColumnDef
{
    const char *name;
    const char *caption;
    const char *field;
};

// Field positions are looked up at once, so the dataset must already have its fields; OpenJournals
// therefore binds the grids after the first reading. Captions are UTF-8 in the source while names
// and fields are plain Latin-1.
QList<GridColumn> gridColumns(const Dataset &dataset, std::initializer_list<ColumnDef> defs)
{
    QList<GridColumn> columns;
    for (const ColumnDef &d : defs)
        columns.append({QLatin1String(d.name), QString::fromUtf8(d.caption), dataset.fieldIndex(QLatin1String(d.field)), {}});
    return columns;
}

// Whole-number division drops the month to its quarter: August gives (8 - 1) / 3 = 2, and 2 * 3 +
// 1 = 7, July. March gives 0 and so January.
int quarterFirstMonth(const QDate &date)
{
    return (date.month() - 1) / 3 * 3 + 1;
}

} // namespace

// Turns the kind stored in the settings into a first day: 0 today, 1 the month, 2 the quarter, 3
// the year, 4 the stored date. Any other kind leaves the date the picker has now. PeriodEnd takes
// the same kinds.
QDate PeriodBegin(int vid, const QDate &today, const QDate &fixed, const QDate &current)
{
    switch (vid) {
    case 0:
        return today;
    case 1:
        return QDate(today.year(), today.month(), 1);
    case 2:
        return QDate(today.year(), quarterFirstMonth(today), 1);
    case 3:
        return QDate(today.year(), 1, 1);
    case 4:
        return fixed;
    default:
        return current;
    }
}

// The last day for the same kinds, inclusive. The two ends have a kind of their own each, so a
// period may begin with the year and end today.
QDate PeriodEnd(int vid, const QDate &today, const QDate &fixed, const QDate &current)
{
    switch (vid) {
    case 0:
        return today;
    case 1:
        return QDate(today.year(), today.month(), today.daysInMonth());
    case 2: {
        // The quarter's third month, from which its length is taken: in May the first month is 4,
        // 4 + 2 = 6, and the period ends on 30 June. The sum is at most 10 + 2 = 12, so the year
        // does not change.
        const QDate last(today.year(), quarterFirstMonth(today) + 2, 1);
        return QDate(last.year(), last.month(), last.daysInMonth());
    }
    case 3:
        return QDate(today.year(), 12, 31);
    case 4:
        return fixed;
    default:
        return current;
    }
}

// The order of the steps matters: the actions exist before anything puts them into a bar, a menu
// or m_rightActions, and the two grids before the pages that hold them. The hooks are kept by
// reference and are used until the destructor, so they have to outlive the window.
TFrmMainBauart::TFrmMainBauart(TMainWindowHooks &hooks, QWidget *parent) : TMyForm(parent), m_hooks(hooks)
{
    // The widgets' own texts, once and after the translation has been read.
    LocalizeDevExpress();
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("FrmMainBauart"));
    // The application title, as on the boxes without a caption of their own.
    setWindowTitle(Messages::defaultText(MsgId::ApplicationTitle));
    setMinimumSize(652, 492);
    resize(1024, 768);

    createActions();
    connectActions();

    GrdSpisok = new GridView(this);
    GrdCnt = new GridView(this);
    auto *pageIzd = new QWidget(this);
    buildViews(pageIzd);

    // Sets m_rightActions as a whole, so it has to come before buildProgramTools: buildBookMenus
    // appends the reference books to the list, and a later assignment would drop them.
    listActionRights();
    // The data module is handed over as a function because there may be none yet, and Data()
    // throws in that case. The call is put off until a window is opened.
    InstallEditAccZag(AccWindows, [this]() -> TFrmData & { return Data(); }, m_hooks.Windows, this);
    WireAccOperations(*this);
    QLayout *toolRow = buildProgramTools();
    buildJournal();
    QWidget *pageAcc = buildSchemesPage();
    buildProductsPage(pageIzd);
    buildLayout(toolRow, pageAcc, pageIzd);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 300000 ms is five minutes. The timer is not started here: FormShow, changeUser and
    // changeDatabase do that once there is a connection.
    Timer1->setInterval(300000);
    connect(Timer1, &QTimer::timeout, this, &TFrmMainBauart::Timer1Timer);

    WireOrderDialogs(*this);
    WireAccSidePages(*this);
    applyInterface();
}

void TFrmMainBauart::listActionRights()
{
    // Each action with the right that enables it and whether its window is
    // there: an action whose window is missing stays disabled whatever the
    // rights.
    const auto yes = [] { return true; };
    const auto headerEditor = [this] { return bool(AccWindows.EditAccZag); };
    const auto productWindows = [this] { return AccWindows.CreateIzd && AccWindows.EditIzd; };
    const auto editor = [this] { return bool(AccWindows.EditIzd); };
    // What acts on the journal's current order waits for an order to show:
    // none in an empty period, none under a filter row that leaves none.
    const auto order = [this] { return journalShowsOrder(); };
    // Joins the test for a shown order with a further one. Both are captured by value, since the
    // result is kept in m_rightActions long after these locals are gone. The order is tested
    // first, and the further test is skipped without one.
    const auto onOrder = [order](std::function<bool()> also) { return [order, also] { return order() && also(); }; };
    const auto copied = [this] { return CopiedIdStr != 0; };
    // A right of 0 means that none is needed. The last member is a function and not a value,
    // because windows, data module, current order and copied line can change; enabledNow asks it
    // each time.
    m_rightActions = {
        {AChangeUser, Right::ChangeUser, yes}, {ASetup, Right::ChangeDatabase, yes}, {AAbout, 0, yes},
        {ASprConst, Right::WorkstationSetup, yes}, {ASprSotr, Right::StaffRights, yes},
        {ADBBackup, Right::CreateBackup, yes}, {ADBRestore, Right::RestoreBackup, yes},
        {ACheckDataBaseFull, Right::FullDatabaseCheck, yes},
        {AInitSpr, Right::UpdateReferenceBooks, [this] { return m_data && m_data->Hooks.LoadAllSpr; }},
        {AAccAdd, Right::EditAccounts, headerEditor}, {AAccMod, Right::EditAccounts, onOrder(headerEditor)},
        {AAccDel, Right::EditAccounts, order}, {AAccRefresh, 0, yes}, {ASetStatusGotov, Right::SetReadyStatus, order},
        {AUnSetGotov, Right::ClearReadyStatus, order}, {AIzdAdd, Right::EditAccounts, onOrder(productWindows)},
        {AIzdMake, Right::EditAccounts, onOrder(editor)}, {AIzdDel, Right::EditAccounts, order},
        {AIzdMod, Right::EditAccounts, onOrder([this] { return bool(AccWindows.EditAccCnt); })},
        {AIzdModSpec, Right::ViewProductSpec, order}, {ASaveAsTipBauart, 0, order},
        {ASetupReports, Right::ReportsViewBook, yes}, {ASprEvents, Right::EventSetup, yes},
        {AObmenAll, Right::SettingsExchange, [this] { return bool(m_hooks.Windows.ObmenAll); }},
        {AJurnPackAcc, Right::PackageJournal, [this] { return bool(m_hooks.Windows.JurnPackAcc); }},
        {ADocAccZagSetStatus, Right::AddToPackage, onOrder([this] { return bool(m_hooks.Windows.SelectPack); })},
        {AMailObmen, Right::Mail, [this] { return bool(m_hooks.Windows.MailObmen); }},
        {ALoadXML, Right::LoadPackageFromFile, [this] { return bool(m_hooks.Windows.LoadPackMulti); }},
        {AAccCopy, Right::EditAccounts, order}, {AAccSearch, 0, yes},
        // A copy needs a line to copy, a paste a copied line.
        {AIzdCopy, Right::EditAccounts, onOrder([this] { return !Journal->QSpDocAccCnt.isEmpty(); })},
        {AIzdPaste, Right::EditAccounts, onOrder(copied)}, {AIzdPaste2, Right::EditAccounts, onOrder(copied)},
        {ACntRecalc, Right::EditAccounts, onOrder(editor)}, {AInterFull, 0, yes}, {AInterCompact, 0, yes},
        {AIzdZoomInc, 0, yes}, {AIzdZoomDec, 0, yes}, {AStyleRefresh, 0, yes}, {ANstrVid, 0, yes}, {ACntNstr, 0, yes},
        {AButtonIns, 0, yes},
    };
}

// Builds the menus of the reference books and of the settings and returns them for the buttons of
// buildProgramTools. The books come from the table RefBookActions, where an entry gives its window
// as a member pointer into m_hooks.Windows.
std::pair<QMenu *, QMenu *> TFrmMainBauart::buildBookMenus()
{
    QMenu *company = namedMenu(this, "PMCompany");
    QMenu *nstr = namedMenu(this, "PMNstr");
    nstr->addAction(ASprConst);
    nstr->addAction(ASetupReports);
    nstr->addAction(ASprEvents);
    nstr->addSeparator();
    // The reference books; each opens by its right once its window exists.
    QMenu *companyBooks = namedMenu(this, "PMCompanyBooks");
    companyBooks->setTitle(QStringLiteral("Компания"));
    companyBooks->menuAction()->setObjectName(QStringLiteral("PMCompanyBooks"));
    // The book's menu number is an index into this array: 0 the company menu, 1 its submenu, 2 the
    // settings. The order here has to agree with the numbers in RefBookActions.
    QMenu *bookMenus[] = {company, companyBooks, nstr};
    for (const TRefBookAction &book : RefBookActions()) {
        QAction *action = makeAction(this, book.name, QString::fromUtf8(book.caption));
        // Materials and profile systems feed the reference cache: it is read
        // again once their book closes.
        const bool reloadsCache = qstrcmp(book.name, "ASprMat") == 0 || qstrcmp(book.name, "ASprSys") == 0;
        // The window is looked up through the member pointer at each click, so a hook set after
        // the menus were built is found. An empty one is passed over, since calling an empty
        // std::function would throw.
        connect(action, &QAction::triggered, this, [this, window = book.window, reloadsCache] {
            if (!(m_hooks.Windows.*window))
                return;
            (m_hooks.Windows.*window)(this);
            if (reloadsCache)
                AInitSprExecute();
        });
        m_rightActions.append({action, book.right, [this, window = book.window] { return bool(m_hooks.Windows.*window); }});
        bookMenus[book.menu]->addAction(action);
        // The staff window is not in the table and has an action of its own, which gets its place
        // in the menu right after this book.
        if (qstrcmp(book.name, "ASprPred") == 0)
            company->addAction(ASprSotr);
    }
    company->addMenu(companyBooks);
    nstr->addSeparator();
    nstr->addAction(AObmenAll);
    // The inner block destroys the staff window before the rights are applied. The rights of the
    // user at work may have been changed in it, so they are loaded again at once and not at the
    // next login.
    connect(ASprSotr, &QAction::triggered, this, [this] {
        {
            TFrmSprSotr staff(Data(), this);
            staff.exec();
        }
        ApplyUserRights();
    });
    nstr->addSeparator();
    nstr->addAction(AStyleRefresh);
    nstr->addAction(AInterFull);
    nstr->addAction(AInterCompact);
    return {company, nstr};
}

// Returns a layout without a parent, which buildLayout later puts at the top of the window. The
// books and settings menus have to be built first, as their buttons take them here.
QLayout *TFrmMainBauart::buildProgramTools()
{
    // The program's tool bar: reference books, settings, administration and
    // the about window, each menu behind its button.
    const auto [company, nstr] = buildBookMenus();
    QMenu *admin = namedMenu(this, "PMAdmin");
    admin->addAction(ASetup);
    admin->addAction(AChangeUser);
    admin->addSeparator();
    admin->addAction(ADBBackup);
    admin->addAction(ADBRestore);
    admin->addAction(ACheckDataBaseFull);
    admin->addAction(AInitSpr);
    admin->addSeparator();
    admin->addAction(AExit);
    QWidget *banner = buildCloud();
    auto *programTools = new QToolBar(this);
    programTools->setObjectName(QStringLiteral("ToolBar8"));
    programTools->addAction(BtnCloud);
    programTools->addWidget(menuButton(programTools, QStringLiteral("Справочники"), company));
    programTools->addWidget(menuButton(programTools, QStringLiteral("Настройки"), nstr));
    programTools->addAction(AJurnPackAcc);
    QMenu *obmen = namedMenu(this, "PMObmen");
    obmen->addActions({ALoadXML, AMailObmen});
    programTools->addWidget(menuButton(programTools, QStringLiteral("Обмен"), obmen));
    programTools->addWidget(menuButton(programTools, QStringLiteral("Сервис"), admin));
    programTools->addAction(AAbout);

    // The program's and the cloud's tool bars, the banner beside them.
    auto *top = new QHBoxLayout;
    auto *bars = new QVBoxLayout;
    bars->addWidget(programTools);
    bars->addWidget(CBCloud);
    top->addLayout(bars, 1);
    top->addWidget(banner, 0, Qt::AlignRight | Qt::AlignVCenter);
    return top;
}

// Makes the journal's period row, its tool bar and the behaviour of its grid, and leaves their
// placing to buildLayout through m_period and m_accTools. Columns come much later, in bindJournal,
// when the journal has fields.
void TFrmMainBauart::buildJournal()
{
    PMPrintAcc = new QMenu(this);
    PMPrintAcc->setObjectName(QStringLiteral("PMPrintAcc"));
    PMPrintRun = new QMenu(this);
    PMPrintRun->setObjectName(QStringLiteral("PMPrintRun"));
    CalBeg = makePicker(this, "CalBeg");
    CalEnd = makePicker(this, "CalEnd");

    // The journal's period on its own row above the order tool bar.
    auto *period = new QWidget(this);
    m_period = period;
    period->setObjectName(QStringLiteral("PnlAccTop"));
    auto *periodLayout = new QHBoxLayout(period);
    periodLayout->setContentsMargins(4, 2, 4, 2);
    periodLayout->addWidget(new QLabel(QStringLiteral("Заказы за период с"), period));
    periodLayout->addWidget(CalBeg);
    periodLayout->addWidget(new QLabel(QStringLiteral("по"), period));
    periodLayout->addWidget(CalEnd);
    periodLayout->addStretch(1);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBarAcc"));
    tools->addAction(AAccAdd);
    tools->addAction(AAccDel);
    tools->addAction(AAccMod);
    tools->addAction(AAccCopy);
    // What is kept is the action that the tool bar makes for the button. A widget in a tool bar is
    // shown, hidden and disabled through that action; setVisible on the button itself would have
    // no lasting effect.
    m_printAccTool = tools->addWidget(menuButton(tools, QStringLiteral("Печать"), PMPrintAcc));
    m_printRunTool = tools->addWidget(menuButton(tools, QStringLiteral("Выполн."), PMPrintRun));
    tools->addSeparator();
    tools->addAction(ADocAccZagSetStatus);
    tools->addAction(ASetStatusGotov);
    tools->addAction(AUnSetGotov);
    tools->addAction(AAccSearch);
    tools->addAction(AAccRefresh);
    tools->addAction(ANstrVid);
    m_accTools = tools;

    GrdSpisok->setObjectName(QStringLiteral("GrdSpisok"));
    // Several orders can be marked, for the package and for the reports, which take them from
    // SelectedJournalRecords. The background refresh keeps away while more than one is marked.
    GrdSpisok->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GrdSpisok->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdSpisok->setFilterRowVisible(true);
    // The signal triggers the action, so a double click does nothing while the action is disabled
    // for want of a right or an order.
    connect(GrdSpisok, &QAbstractItemView::doubleClicked, AAccMod, &QAction::trigger);
    // dateChanged also fires when ReadSettings sets the dates. CalBegChange ignores it until the
    // journal has been opened, so the first setting of the period reads nothing.
    connect(CalBeg, &QDateTimeEdit::dateChanged, this, &TFrmMainBauart::CalBegChange);
    connect(CalEnd, &QDateTimeEdit::dateChanged, this, &TFrmMainBauart::CalBegChange);
}

QWidget *TFrmMainBauart::buildSchemesPage()
{
    CardSchemes = new QListView(this);
    CardSchemes->setObjectName(QStringLiteral("cxGrid4DBCardView1"));
    CardSchemes->setViewMode(QListView::IconMode);
    CardSchemes->setResizeMode(QListView::Adjust);
    CardSchemes->setMovement(QListView::Static);
    CardSchemes->setSpacing(4);
    // Allows the view to measure one item for all of them, which holds because SchemeDelegate
    // gives the same 200 by 200 for every line.
    CardSchemes->setUniformItemSizes(true);
    CardSchemes->setItemDelegate(new SchemeDelegate(CardSchemes));
    connect(CardSchemes, &QAbstractItemView::doubleClicked, AIzdMake, &QAction::trigger);
    auto *pageAcc = new QWidget(this);
    pageAcc->setObjectName(QStringLiteral("cxTabSheet1"));
    auto *accLayout = new QVBoxLayout(pageAcc);
    accLayout->setContentsMargins(0, 0, 0, 0);
    accLayout->addWidget(CardSchemes, 1);
    return pageAcc;
}

namespace {

// The order's totals under its products: captions with disabled edits, each
// edit at least as wide as its text, in one row where the row fits and in two
// rows of two otherwise, so that a narrow page hides no part of a total.
class TotalsPanel : public QWidget
{
    // The panel's rows, as high as the rows a width takes: the page gives the
    // panel its height in the same layout pass that gives it its width, and
    // the products above it keep the room they were first given.
    class Rows : public QVBoxLayout
    {
    public:
        // Passing the panel to the base class makes this its layout, the one that rowWidth reads
        // the margins from.
        explicit Rows(TotalsPanel *panel) : QVBoxLayout(panel), m_panel(panel) {}
        bool hasHeightForWidth() const override { return true; }
        // Has to decide between one row and two by the same comparison as arrange, or the height
        // would not fit the rows shown. With rows 24 high, margins of 2 above and below and a
        // spacing of 2, one row takes 28 and two take 2 + 2 + 48 + 2 = 54.
        int heightForWidth(int width) const override
        {
            const int count = int(m_panel->m_pairs.size());
            const int rows = count > 1 && width < m_panel->rowWidth(0, count) ? 2 : 1;
            const QMargins margins = contentsMargins();
            return margins.top() + margins.bottom() + rows * m_panel->m_rows[0]->sizeHint().height() +
                   (rows - 1) * spacing();
        }

    private:
        TotalsPanel *m_panel;
    };

public:
    explicit TotalsPanel(QWidget *parent) : QWidget(parent)
    {
        auto *rows = new Rows(this);
        rows->setContentsMargins(4, 2, 4, 2);
        rows->setSpacing(2);
        // The reference to the pointer is needed to fill m_rows; a plain copy would leave the
        // array empty. addLayout gives the rows to the outer layout, which deletes them.
        for (QHBoxLayout *&row : m_rows) {
            row = new QHBoxLayout;
            row->setSpacing(kSpacing);
            rows->addLayout(row);
        }
    }

    // Adds one caption with its edit and returns the edit, which the window keeps to set the
    // total. The edit is disabled, since it shows a result and takes no input.
    QLineEdit *add(const QString &caption, const char *name)
    {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setEnabled(false);
        m_pairs.append({new QLabel(caption, this), edit});
        // A longer total can turn one row into two. The edit's minimum width has to be set first,
        // because arrange reckons the row from it.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            fitToText(edit);
            updateGeometry();
            arrange();
        });
        fitToText(edit);
        // Forces arrange to place the new pair. In a narrow panel a second pair gives (2 + 1) / 2
        // = 1 in a row, the same as with one pair, and arrange would otherwise return without
        // putting it into any row.
        m_perRow = 0;
        arrange();
        return edit;
    }

    // No wider than two rows need: one row comes only where there is room.
    QSize minimumSizeHint() const override
    {
        // The first row takes the odd pair: of 3 pairs 2 and 1, of 4 pairs 2 and 2, as in arrange.
        // The wider of the two rows is the least width the panel can do with.
        const int half = int(m_pairs.size() + 1) / 2;
        return QSize(std::max(rowWidth(0, half), rowWidth(half, int(m_pairs.size()))),
                     QWidget::minimumSizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    static constexpr int kSpacing = 6;

    // At least as wide as a line edit must be to show its whole text: the
    // width its size hint asks for that text instead of the characters it
    // reckons with.
    static void fitToText(QLineEdit *edit)
    {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        option.features = QStyleOptionFrame::None;
        const QMargins text = edit->textMargins();
        const QMargins contents = edit->contentsMargins();
        // Two pixels of margin either side of the text, and one for the cursor.
        const int width = edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * 2 + 1 + text.left() +
                          text.right() + contents.left() + contents.right();
        // The style adds its frame and padding to the text's width, so the result is right for
        // whatever style is in use. The height comes from the size hint and is not used further.
        const QSize size =
            edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, edit->sizeHint().height()), edit);
        // Set anew for each text, so the edit's minimum also shrinks again when a long total is
        // followed by a short one.
        edit->setMinimumWidth(size.width());
    }

    // The width the pairs from `first` to before `last` need in one row.
    int rowWidth(int first, int last) const
    {
        if (first >= last)
            return 0;
        const QMargins margins = layout()->contentsMargins();
        // n pairs are 2n widgets with 2n - 1 gaps between them: four pairs have 7 gaps of 6
        // pixels, 42 in all.
        int width = margins.left() + margins.right() + kSpacing * (2 * (last - first) - 1);
        for (int i = first; i < last; ++i) {
            const auto &[label, edit] = m_pairs.at(i);
            width += label->minimumSizeHint().width() + std::max(edit->minimumWidth(), edit->minimumSizeHint().width());
        }
        return width;
    }

    // Puts the pairs into one row or two for the present width. It runs on each resize and on each
    // changed text, so it returns at once when the number per row stays the same.
    void arrange()
    {
        const int count = int(m_pairs.size());
        // Four pairs stand 4 in a row when the whole row fits and 2 otherwise; three stand 3 or 2.
        const int perRow = width() >= rowWidth(0, count) ? count : (count + 1) / 2;
        if (perRow == m_perRow)
            return;
        m_perRow = perRow;
        for (int i = 0; i < m_pairs.size(); ++i) {
            QHBoxLayout *row = m_rows[i < perRow ? 0 : 1];
            for (QWidget *w : {static_cast<QWidget *>(m_pairs[i].first), static_cast<QWidget *>(m_pairs[i].second)}) {
                // A widget may lie in either row or, when new, in none, and removeWidget does
                // nothing for a layout that does not hold it. As all pairs are taken out and added
                // again in order, captions and edits keep their sequence.
                m_rows[0]->removeWidget(w);
                m_rows[1]->removeWidget(w);
            }
            row->addWidget(m_pairs[i].first);
            // The stretch gives spare width to the edits and leaves the captions as wide as their
            // text.
            row->addWidget(m_pairs[i].second, 1);
        }
        // Two rows are higher than one.
        updateGeometry();
    }

    std::array<QHBoxLayout *, 2> m_rows{};
    QList<std::pair<QLabel *, QLineEdit *>> m_pairs;
    // Pairs in the first row as last arranged; 0 means not arranged, a number arrange does not
    // come to once there is a pair.
    int m_perRow = 0;
};

} // namespace

// Fills the page of the order's products from top to bottom: tool bar, cards or table, totals. The
// four edits are kept as members, and showZagTotals writes the current order's figures into them.
void TFrmMainBauart::buildProductsPage(QWidget *pageIzd)
{
    auto *izdTools = new QToolBar(pageIzd);
    izdTools->setObjectName(QStringLiteral("ToolBar2"));
    izdTools->addAction(AIzdAdd);
    izdTools->addAction(AIzdDel);
    izdTools->addAction(AIzdMod);
    // The product table's column choice, shown with the table.
    izdTools->addAction(ACntNstr);
    ACntNstr->setVisible(false);
    // The product table, behind the cards; its switch stays in reach at the
    // window's own width.
    auto *table = izdTools->addAction(QStringLiteral("Таблица"));
    table->setObjectName(QStringLiteral("AIzdTable"));
    table->setCheckable(true);
    // cxGrid6 holds the cards at index 0 and the table at index 1. The column choice appears along
    // with the table, as the cards have no columns to choose.
    connect(table, &QAction::toggled, this, [this](bool on) {
        cxGrid6->setCurrentIndex(on ? 1 : 0);
        ACntNstr->setVisible(on);
    });
    izdTools->addAction(AIzdMake);
    // Copying and pasting products stay in the lines' right-click menu: the
    // tool bar fits beside the journal.
    izdTools->addAction(AIzdModSpec);
    izdTools->addAction(ASaveAsTipBauart);
    izdTools->addAction(AIzdZoomInc);
    izdTools->addAction(AIzdZoomDec);
    GrdCnt->setObjectName(QStringLiteral("cxGrid6DBTableView1"));
    connect(GrdCnt, &QAbstractItemView::doubleClicked, AIzdMake, &QAction::trigger);
    auto *totals = new TotalsPanel(pageIzd);
    totals->setObjectName(QStringLiteral("Panel2"));
    EKolIzd = totals->add(QStringLiteral("Количество"), "EKolIzd");
    EPerim = totals->add(QStringLiteral("Периметр"), "EPerim");
    ESquare = totals->add(QStringLiteral("Площадь"), "ESquare");
    ESyma = totals->add(QStringLiteral("Сумма"), "ESyma");
    auto *izdLayout = new QVBoxLayout(pageIzd);
    izdLayout->setContentsMargins(0, 0, 0, 0);
    izdLayout->addWidget(izdTools);
    izdLayout->addWidget(cxGrid6, 1);
    izdLayout->addWidget(totals);
}

// Puts together what the other build steps made, so it comes after them: m_period and m_accTools
// are set in buildJournal, and the two pages and the tool row are passed in.
void TFrmMainBauart::buildLayout(QLayout *toolRow, QWidget *pageAcc, QWidget *pageIzd)
{
    // Beside the journal on a small screen every page stays a click away:
    // the longest captions are shortened instead of the last pages hiding
    // behind the tab bar's arrows.
    PCBottom = new PageTabs(this);
    PCBottom->setObjectName(QStringLiteral("PCBottom"));
    PCBottom->addTab(pageAcc, QStringLiteral("Счета"));
    PCBottom->addTab(pageIzd, QStringLiteral("Изделия"));

    // The journal at the left, the order's content beside it (AStyleRefresh
    // may put the journal on the page "Счета" instead).
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("cxSplitter2"));
    splitter->addWidget(GrdSpisok);
    splitter->addWidget(PCBottom);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // Kept for FormShow, which gives the two sides their first widths when the user has stored
    // none.
    m_splitter = splitter;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(toolRow);
    layout->addWidget(m_period);
    layout->addWidget(m_accTools);
    layout->addWidget(splitter, 1);
}

// The main window's own actions, each by its name.
void TFrmMainBauart::createActions()
{
    AChangeUser = makeAction(this, "AChangeUser", QStringLiteral("Войти под другим пользователем"));
    ASetup = makeAction(this, "ASetup", QStringLiteral("Сменить базу данных"));
    AAbout = makeAction(this, "AAbout", QStringLiteral("О программе"));
    ASprConst = makeAction(this, "ASprConst", QStringLiteral("Значения по умолчанию"));
    ASprSotr = makeAction(this, "ASprSotr", QStringLiteral("Сотрудники"));
    ADBBackup = makeAction(this, "ADBBackup", QStringLiteral("Создание резервной копии базы"));
    ADBRestore = makeAction(this, "ADBRestore", QStringLiteral("Восстановление из резервной копии базы"));
    ACheckDataBaseFull = makeAction(this, "ACheckDataBaseFull", QStringLiteral("Проверка базы полная"));
    AInitSpr = makeAction(this, "AInitSpr", QStringLiteral("Обновить справочники"));
    AExit = makeAction(this, "AExit", QStringLiteral("Выход"));
    // Leaving the program needs no right.
    AExit->setEnabled(true);
    ASetupReports = makeAction(this, "ASetupReports", QStringLiteral("Менеджер отчетов"));
    ASprEvents = makeAction(this, "ASprEvents", QStringLiteral("События"));
    AObmenAll = makeAction(this, "AObmenAll", QStringLiteral("Обмен настройками"));
    AJurnPackAcc = makeAction(this, "AJurnPackAcc", QStringLiteral("Пакеты"));
    ADocAccZagSetStatus = makeAction(this, "ADocAccZagSetStatus", QStringLiteral("В пакет"));
    ADocAccZagSetStatus->setToolTip(QStringLiteral("Отправить выделенные зааз в пакет"));
    AMailObmen = makeAction(this, "AMailObmen", QStringLiteral("Входящие пакеты заказов"));
    ALoadXML = makeAction(this, "ALoadXML", QStringLiteral("Загрузить пакет из файла"));

    AAccAdd = makeAction(this, "AAccAdd", QStringLiteral("Добавить"));
    AAccDel = makeAction(this, "AAccDel", QStringLiteral("Удалить"));
    AAccMod = makeAction(this, "AAccMod", QStringLiteral("Изменить"));
    AAccRefresh = makeAction(this, "AAccRefresh", QStringLiteral("Обновить"));
    ASetStatusGotov = makeAction(this, "ASetStatusGotov", QStringLiteral("Готов"));
    ASetStatusGotov->setToolTip(QStringLiteral("Пометить заказ статусом \"Готов\""));
    AUnSetGotov = makeAction(this, "AUnSetGotov", QStringLiteral("Не готов"));
    AUnSetGotov->setToolTip(QStringLiteral("Снять статус \"Готов\" с заказа"));
    AIzdAdd = makeAction(this, "AIzdAdd", QStringLiteral("Добавить"));
    AIzdMake = makeAction(this, "AIzdMake", QStringLiteral("Чертеж"));
    AIzdMod = makeAction(this, "AIzdMod", QStringLiteral("Изменить"));
    AIzdDel = makeAction(this, "AIzdDel", QStringLiteral("Удалить"));
    AAccCopy = makeAction(this, "AAccCopy", QStringLiteral("Копия"));
    AAccCopy->setToolTip(QStringLiteral("Копировать заказ - будет создана полная копия выделенного заказа"));
    AAccSearch = makeAction(this, "AAccSearch", QStringLiteral("Найти"));
    AIzdCopy = makeAction(this, "AIzdCopy", QStringLiteral("Копировать изделие"));
    AIzdPaste = makeAction(this, "AIzdPaste", QStringLiteral("Вставить изделие без аксессуаров"));
    AIzdPaste2 = makeAction(this, "AIzdPaste2", QStringLiteral("Вставить изделие с аксессуарами"));
    AIzdModSpec = makeAction(this, "AIzdModSpec", QStringLiteral("Специф."));
    AIzdModSpec->setToolTip(QStringLiteral("Спецификация по изделию"));
    ASaveAsTipBauart = makeAction(this, "ASaveAsTipBauart", QStringLiteral("В типовые"));
    ASaveAsTipBauart->setToolTip(QStringLiteral("Сохранить выбранное изделие как типовую схему"));
    ACloudRefresh = makeAction(this, "ACloudRefresh", QStringLiteral("Обновить"));
    ACloudProperties = makeAction(this, "ACloudProperties", QStringLiteral("Вход"));
    ACloudDeps = makeAction(this, "ACloudDeps", QStringLiteral("Компания"));
    ACloudNstr = makeAction(this, "ACloudNstr", QStringLiteral("Настройки"));
    ACloudPack = makeAction(this, "ACloudPack", QStringLiteral("Заказы"));
    ACloudDoc = makeAction(this, "ACloudDoc", QStringLiteral("Заявки"));
    ACloudOnline = makeAction(this, "ACloudOnline", QStringLiteral(".NET"));
}

// What the actions above do; the journal's act on the current order.
void TFrmMainBauart::connectActions()
{
    connect(AChangeUser, &QAction::triggered, this, &TFrmMainBauart::AChangeUserExecute);
    // Wraps a method of the journal for an action. Journal is looked up at the click and not
    // captured, because OpenJournals makes it long after the actions are connected.
    const auto journalAction = [this](QAction *action, bool (TAccJournal::*run)()) {
        connect(action, &QAction::triggered, this, [this, run] {
            if (Journal)
                (Journal->*run)();
        });
    };
    // A line's actions write its accessory rows too (the editor's sills, a
    // new quantity's share, a deleted line's rows): the accessory page is
    // read again after each that went through.
    const auto lineAction = [this](QAction *action, bool (TAccJournal::*run)()) {
        connect(action, &QAction::triggered, this, [this, run] {
            // A false answer means that nothing was done, for example after a cancelled window,
            // and then the accessory rows need no reading.
            if (!Journal || !(Journal->*run)())
                return;
            if (TAccSidePages *pages = AccSidePagesOf(*this))
                pages->QSpDocAccAks.reopen();
        });
    };
    journalAction(AAccAdd, &TAccJournal::AAccAddExecute);
    journalAction(AAccMod, &TAccJournal::AAccModExecute);
    journalAction(AAccDel, &TAccJournal::AAccDelExecute);
    lineAction(AIzdAdd, &TAccJournal::AIzdAddExecute);
    lineAction(AIzdMake, &TAccJournal::AIzdMakeExecute);
    lineAction(AIzdMod, &TAccJournal::AIzdModExecute);
    lineAction(AIzdDel, &TAccJournal::AIzdDelExecute);
    connect(ASetStatusGotov, &QAction::triggered, this, [this] {
        if (Journal)
            Journal->SetGotov(1);
    });
    connect(AUnSetGotov, &QAction::triggered, this, [this] {
        if (Journal)
            Journal->SetGotov(0);
    });
    connect(AAccRefresh, &QAction::triggered, this, &TFrmMainBauart::AAccRefreshExecute);
    connect(ASetup, &QAction::triggered, this, &TFrmMainBauart::ASetupExecute);
    connect(ADBBackup, &QAction::triggered, this, [this] { ShowBackupWindow(Data(), this); });
    connect(ADBRestore, &QAction::triggered, this, [this] {
        // The database was replaced and is closed: the program ends without
        // the exit question and starts afresh on it.
        if (ShowRestoreWindow(Data(), this)) {
            // Set before quit: FormCloseQuery answers yes at once when it is set, and the user is
            // not asked whether to leave.
            Ending = true;
            QApplication::quit();
        }
    });
    connect(ACheckDataBaseFull, &QAction::triggered, this, [this] { TFrmActCheckDB(Data(), this).exec(); });
    connect(AInitSpr, &QAction::triggered, this, &TFrmMainBauart::AInitSprExecute);
    connect(AExit, &QAction::triggered, this, &QWidget::close);
    connect(AAbout, &QAction::triggered, this, [this] { TFrmAboutBauart(Data(), m_hooks.About, m_hooks.AboutFeedback, this).exec(); });
    connect(ASprConst, &QAction::triggered, this, [this] {
        // After a cancelled window nothing is read. After an accepted one the settings come first,
        // and then the style, which may depend on them.
        if (TFrmSprConst(Data(), this).exec() != QDialog::Accepted)
            return;
        ReadSettings();
        AStyleRefresh->trigger();
    });
    connect(ASetupReports, &QAction::triggered, this, [this] {
        {
            TFrmReports reports(Data(), this);
            reports.exec();
        }
        // Reports can be added, renamed or removed in that window, so the print menus are built
        // again after it has been closed and destroyed.
        BuildReportMenus();
    });
    connect(AObmenAll, &QAction::triggered, this, [this] {
        if (!m_hooks.Windows.ObmenAll)
            return;
        m_hooks.Windows.ObmenAll(this);
        BuildReportMenus();
    });
    connect(AJurnPackAcc, &QAction::triggered, this, [this] {
        if (!m_hooks.Windows.JurnPackAcc)
            return;
        m_hooks.Windows.JurnPackAcc(this, CalBeg->date(), CalEnd->date());
        if (Journal)
            Journal->Refresh(AAccRefreshTag);
    });
    connect(AMailObmen, &QAction::triggered, this, [this] {
        if (m_hooks.Windows.MailObmen)
            m_hooks.Windows.MailObmen(this, [this] {
                if (Journal)
                    Journal->Refresh(AAccRefreshTag);
            });
    });
    connect(ALoadXML, &QAction::triggered, this, [this] {
        if (!m_hooks.Windows.LoadPackMulti)
            return;
        const QStringList files = QFileDialog::getOpenFileNames(this, {}, {}, QStringLiteral("Архив (*.zip)"));
        // The loaded orders may lie in the period shown; CalBegChange reads it again to bring them
        // into the journal.
        if (!files.isEmpty() && m_hooks.Windows.LoadPackMulti(this, files))
            CalBegChange();
    });
    connect(ADocAccZagSetStatus, &QAction::triggered, this, [this] {
        if (Journal && m_hooks.Windows.SelectPack)
            ADocAccZagSetStatusExecute(Data(), *Journal, SelectedJournalRecords(),
                                       [this](int count) { return m_hooks.Windows.SelectPack(this, count); });
    });
    connect(ASprEvents, &QAction::triggered, this, [this] {
        TFrmEventsScript events(Data(), m_hooks.EventScripts, this);
        events.exec();
    });
    // The report menus call this function with the chosen form's number. When the print answers
    // true, the order's lines and its row in the journal are read again, as printing can run code
    // that changes them.
    APrintExecute = [this](int idForm) {
        if (APrintReportForm(Data(), m_hooks.EventScripts, m_hooks.SpecEngine, this, idForm,
                             ReportContextOfJournal()) &&
            Journal) {
            Journal->RefreshAccCnt();
            Journal->RefreshZagRow();
        }
    };
}

// The login hooks hold functions that capture this window, and m_hooks lives on after it. They are
// emptied so that nothing calls into a destroyed window, but not when this window never installed
// any, since they would then be someone else's.
TFrmMainBauart::~TFrmMainBauart()
{
    if (m_hooksInstalled)
        m_hooks.Login = TLoginHooks();
}

// Gives the login its way back into the window. The login runs more than once, at a change of user
// and of database, and goes through the same functions each time. The destructor takes them out
// again.
void TFrmMainBauart::InstallLoginHooks()
{
    m_hooksInstalled = true;
    m_hooks.Login.ApplyUserRights = [this] { ApplyUserRights(); };
    m_hooks.Login.ForgetCopiedProduct = [this] { ForgetCopiedProduct(); };
    m_hooks.Login.ReadSettings = [this] { ReadSettings(); };
    m_hooks.Login.OpenJournals = [this] { OpenJournals(); };
    m_hooks.Login.BuildReportMenus = [this] { BuildReportMenus(); };
    m_hooks.Login.SetMainCaption = [this](const QString &caption) { setWindowTitle(caption); };
    m_hooks.Login.BackupReminder = [this] {
        BackupReminder(Data(), ADBBackup->isEnabled(), [this] { ADBBackup->trigger(); }, QDate::currentDate());
    };
}

// The one way to the data module for code that needs it. It throws while there is none, so code
// that may run before the login tests m_data first, as FormShow and Timer1Timer do.
TFrmData &TFrmMainBauart::Data() const
{
    if (!m_data)
        throw std::logic_error("the main window has no data module yet");
    return *m_data;
}

// The rights have to be loaded first, as the steps after it read them. Called after the login and
// after the staff window.
void TFrmMainBauart::ApplyUserRights()
{
    LoadUserRights(Data());
    applyActionStates();
    applyCostRight();
    ApplyCloudActions();
}

// The window test comes first and the right second. With right 0 or without a window the data
// module is not asked, so such an action can be judged before there is one.
bool TFrmMainBauart::enabledNow(const RightAction &a) const
{
    return a.available() && (a.right == 0 || Data().Rights[a.right]);
}

// Applies the whole list. It has to run again whenever something a test looks at has changed:
// after a login through ApplyUserRights, and from showJournalOrder when the journal comes to show
// an order or stops showing one.
void TFrmMainBauart::applyActionStates()
{
    for (const RightAction &a : std::as_const(m_rightActions))
        a.action->setEnabled(enabledNow(a));
    // The report menus print the current order.
    const bool order = journalShowsOrder();
    m_printAccTool->setEnabled(order);
    m_printRunTool->setEnabled(order);
    ApplyAccSideRights(*this);
}

// Takes over the stored settings: the cloud timer, the captions of the user fields and the
// journal's period. It may run before the journal exists, and the later steps allow for that.
void TFrmMainBauart::ReadSettings()
{
    const TJournalPeriod period = LoadSettings(Data().IBTransaction1, InstallCodeName());

    // The setting is in minutes and the timer in milliseconds: 5 gives 300000. A value below 1
    // switches the timer off.
    if (Settings().CLOUD_REFRESH_TIME >= 1) {
        tmrCloud->setInterval(Settings().CLOUD_REFRESH_TIME * 60000);
        // -1 in the tag marks the timer as switched off, and then it is started. A timer already
        // in use gets just the new interval, and its tag is left alone.
        if (tmrCloudTag == -1) {
            tmrCloudTag = 0;
            tmrCloud->start();
        }
    } else {
        tmrCloud->stop();
        tmrCloudTag = -1;
    }
    ApplyCloudOnline();

    applyUserFields();

    // Taken once for both ends: around midnight two calls could give a period whose ends were
    // reckoned from different days.
    const QDate today = QDate::currentDate();
    // The picker's present date goes in as the fallback, so a kind outside 0 to 4 changes nothing.
    // With an open journal a changed date reads the period again through CalBegChange.
    CalBeg->setDate(PeriodBegin(period.PER_VID_BEG, today, period.PER_DATE_BEG.date(), CalBeg->date()));
    CalEnd->setDateTime(
        QDateTime(PeriodEnd(period.PER_VID_END, today, period.PER_DATE_END.date(), CalEnd->date()), QTime(0, 0)));
}

// Menu 1 holds the reports of the order and menu 2 those of its execution. APrintExecute is passed
// to both, so connectActions must have set it before.
void TFrmMainBauart::BuildReportMenus()
{
    BuildReportMenu(1, PMPrintAcc, Data().IBTransaction1, Data().UserLevel, APrintExecute);
    BuildReportMenu(2, PMPrintRun, Data().IBTransaction1, Data().UserLevel, APrintExecute);
    // A button whose menu would drop down empty is not shown.
    m_printAccTool->setVisible(!PMPrintAcc->isEmpty());
    m_printRunTool->setVisible(!PMPrintRun->isEmpty());
}

// Describes to a report what it is printed for: the session, the current order and the marked
// ones. Without a journal it is the session alone.
ReportContext TFrmMainBauart::ReportContextOfJournal() const
{
    ReportContext context = SessionReportContext(Data());
    if (!Journal)
        return context;
    context.accId = Journal->CurrentIdDoc();
    // The grid gives record numbers of the dataset. They are turned into order ids here, as a
    // number is valid just until the journal is read again.
    for (int record : SelectedJournalRecords())
        context.selectedAccIds << Journal->QSpDocAccZag.value(record, QStringLiteral("ID_DOC")).toInt();
    return context;
}

// Collects the marked orders from top to bottom as the grid shows them. Under grouping the orders
// are children of group rows, so the tree is walked instead of the top rows alone.
QList<int> TFrmMainBauart::SelectedJournalRecords() const
{
    QList<int> records;
    const GroupingProxyModel *model = GrdSpisok->gridModel();
    const QItemSelectionModel *selection = GrdSpisok->selectionModel();
    // A std::function and not auto, because the lambda calls itself. The depth is that of the
    // grouping.
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            // A group row is no order: its children are visited, and its own selection is not
            // looked at.
            if (model->isGroup(index))
                walk(index);
            else if (selection->isRowSelected(row, parent))
                records << model->record(index);
        }
    };
    walk(QModelIndex());
    return records;
}

// The part of applyActionStates that depends on the order's lines and on the copied line. It is
// connected to the line dataset's currentRowChanged, which comes often, so the other actions are
// left out.
void TFrmMainBauart::ApplyLineCopyActions()
{
    if (!m_data)
        return;
    for (const RightAction &a : std::as_const(m_rightActions)) {
        if (a.action == AIzdCopy || a.action == AIzdPaste || a.action == AIzdPaste2)
            a.action->setEnabled(enabledNow(a));
    }
}

// 0 in CopiedIdStr means that no line is copied, which is what the two paste actions test. The ids
// belong to one database, so they must not be kept over a change to another, where they could name
// a different line.
void TFrmMainBauart::ForgetCopiedProduct()
{
    CopiedIdStr = 0;
    CopiedIdDoc = 0;
    ApplyLineCopyActions();
}

// Opens the journal for the user and the period. The first call makes the journal; later ones,
// after a new login or a reconnection, use the same object and keep the grids bound to its
// datasets.
void TFrmMainBauart::OpenJournals()
{
    if (!Journal) {
        Journal = new TAccJournal(Data(), m_hooks.EventScripts, this);
        Journal->Windows = AccWindows;
    }
    // Comes before the reading, since the user and the right to see all orders decide which orders
    // belong into the journal.
    Journal->SetUser(Data().Rights[Right::SeeAllAccounts], Data().UserName);
    Journal->OpenPeriod(CalBeg->date(), CalEnd->date());
    // The grids take their columns from the fields of the first reading.
    if (!m_zagModel)
        bindJournal();
    RefreshVidGotColumn();
    OpenAccSidePages(*this);
}

// The column shows the kinds' names in place of their numbers. It is found by name, so bindJournal
// must have set the columns before.
void TFrmMainBauart::RefreshVidGotColumn()
{
    ComboItems kinds;
    FillVidGotCombo(Data().IBTransaction1, kinds);
    GrdSpisok->gridModel()->setColumnItems(GrdSpisok->columnByName(QStringLiteral("ColFinVid")), kinds);
}

// Reads the journal for the dates of both pickers. RefreshAllowed is off meanwhile, which keeps
// Timer1Timer from starting a second reading, and the disabled grid takes no clicks on rows about
// to be replaced.
void TFrmMainBauart::CalBegChange()
{
    if (!Journal || !Journal->QSpDocAccZag.isActive())
        return;
    Data().RefreshAllowed = false;
    GrdSpisok->setEnabled(false);
    Journal->OpenPeriod(CalBeg->date(), CalEnd->date());
    GrdSpisok->setEnabled(true);
    Data().RefreshAllowed = true;
}

void TFrmMainBauart::RefreshAccCnt()
{
    if (Journal)
        Journal->RefreshAccCnt();
}

// Connects the grids, cards and totals to the journal's datasets. It has to run once, as a second
// run would make every connection twice; OpenJournals sees to that by m_zagModel, which is set
// here.
void TFrmMainBauart::bindJournal()
{
    Dataset &zag = Journal->QSpDocAccZag;
    Dataset &cnt = Journal->QSpDocAccCnt;
    m_zagModel = new DatasetModel(&zag, this);
    m_cntModel = new DatasetModel(&cnt, this);
    // The name of a column is its lasting identity, by which the code below and in the other
    // methods finds it; renaming one here breaks those lookups. The four user columns have no
    // caption yet and get theirs from applyUserFields.
    GrdSpisok->setColumns(gridColumns(
        zag, {{"ColIsFact", "Готов", "IS_FACT"},        {"ColIdPack", "Пакет", "IDPACK"},
              {"ColIsPlat", "Оплачен", "IS_PLAT"},      {"ColDateFullPlat", "Дата оплаты", "DATE_FULL_PLAT"},
              {"ColDocDate", "Дата", "DOCDATE"},        {"ColDocNum", "№", "DOCNUM"},
              {"ColDepNo", "№ отд", "DEPNO"},           {"ColPredName", "Заказчик", "PRED_NAME"},
              {"ColDogNo", "Договор", "DOG_NO"},        {"ColPredAdres", "Адрес", "PRED_ADRES"},
              {"ColFinVid", "Вид гот.", "FIN_VID"},     {"ColFinDate", "Дата гот.", "FINDATE"},
              {"ColValName", "Валюта", "VAL_NAME"},     {"ColKurs", "Курс", "KURS"},
              {"ColKolIzd", "Число изделий", "KOL_IZD"}, {"ColSquare", "Площадь", "SQUARE"},
              {"ColPerim", "Периметр", "PERIM"},        {"ColSyma", "Сумма", "SYMA"},
              {"ColSymaDolg", "Долг", "SYMA_DOLG"},     {"ColSotrName", "Автор", "SOTR_NAME"},
              {"ColKomment", "Комментарий", "KOMMENT"}, {"ColTipDom", "Тип дома", "TIP_DOM_NAME"},
              {"ColBlank", "Бланк", "BLANK_NAME"},      {"ColAdresDest", "Адрес доставки", "ADRES_DEST"},
              {"ColDateExp", "Экспорт", "DATE_EXP"},    {"ColUserData1", "", "USERDATA1"},
              {"ColUserData2", "", "USERDATA2"},        {"ColUserData3", "", "USERDATA3"},
              {"ColUserStr1", "", "USERSTR1"},          {"ColStatusColor", "Статус (цв)", "STATUS2_COLOR"},
              {"ColStatusName", "Статус", "STATUS2_NAME"}, {"ColIdDoc", "Код", "ID_DOC"},
              {"ColMassa", "Масса", "MASSA"},           {"ColPredPhone", "Телефон", "PRED_PHONE"},
              {"ColCloudIdDoc", "Код (облако)", "CLOUD_ID_DOC"}, {"ColCloudStatus", "Облако", "CLOUD_STATUS"}}));
    // The leading columns hold marks, numbers and dates: as wide as these
    // and their captions, so that the order's date and number stay in sight
    // beside the order's pages on a small screen.
    const QString date = QDate(2000, 12, 28).toString(QStringLiteral("dd.MM.yyyy"));
    // Pairs a column with the widest text expected in it, so six digits stand for an order number.
    // The two mark columns have an empty text, and there the caption decides the width.
    for (const auto &[name, widest] : {std::pair{"ColIsFact", QString()}, {"ColIdPack", QStringLiteral("000000")},
                                       {"ColIsPlat", QString()}, {"ColDateFullPlat", date}, {"ColDocDate", date},
                                       {"ColDocNum", QStringLiteral("000000")}, {"ColDepNo", QStringLiteral("000")}}) {
        QHeaderView *header = GrdSpisok->header();
        const int column = GrdSpisok->columnByName(QLatin1String(name));
        // The caption with the sort arrow, as the grid gives it at least.
        const int caption = header->fontMetrics().horizontalAdvance(GrdSpisok->columnCaption(column)) +
                            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 16;
        // The text's width plus the space the style keeps free at both sides of a cell. The larger
        // of this and the caption's width is taken, so neither is cut.
        const int cell = GrdSpisok->fontMetrics().horizontalAdvance(widest) +
                         2 * (GrdSpisok->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, GrdSpisok) + 2);
        header->resizeSection(column, std::max(caption, cell));
    }
    GrdSpisok->setKeyField(zag.fieldIndex(QStringLiteral("ID_DOC")));
    GrdSpisok->setSourceModel(m_zagModel);
    // The key has to be a column for other code to find it, but the user does not see it;
    // columnOffered keeps it out of the choice of columns too.
    GrdSpisok->setColumnHidden(GrdSpisok->columnByName(QStringLiteral("ColIdDoc")), true);
    BindGridToDataset(GrdSpisok, &zag);

    GrdCnt->setColumns(gridColumns(
        cnt, {{"ColOrdNo", "№", "ORDNO"},           {"ColScheme", "Рисунок", "SCHEME"},
              {"ColSysName", "Система", "SYS_NAME"}, {"ColColorName", "Цвет", "COLOR_NAME"},
              {"ColPerimetr", "Периметр", "PERIMETR"}, {"ColFSqrt", "Площадь", "F_SQRT"},
              {"ColParams", "Параметры", "PARAMS"}, {"ColDiffName", "Сложность", "DIFF_NAME"},
              {"ColZenaSeb", "Цена, себ", "ZENA_SEB"}, {"ColZenaExp", "Цена", "ZENA_EXP"},
              {"ColKol", "Кол", "KOL"},             {"ColSymaSeb", "Себестоимость", "SYMA_SEB"},
              {"ColSymaExp", "Стоимость", "SYMA_EXP"}, {"ColSpec", "Спец", "SPEC_IS_MANUAL"},
              {"ColKomment", "Комментарий", "KOMMENT"}, {"ColW", "Ширина", "W"},
              {"ColH", "Высота", "H"}}));
    GrdCnt->setKeyField(cnt.fieldIndex(QStringLiteral("ID_STR")));
    GrdCnt->setSourceModel(m_cntModel);
    BindGridToDataset(GrdCnt, &cnt);
    for (QListView *cards : {CardSchemes, CardIzd}) {
        // setModel gives the view a new selection model, so the connect below has to come after
        // it. Both card views share one model, and picking a card in either moves the same current
        // line.
        cards->setModel(m_cntModel);
        cards->setModelColumn(cnt.fieldIndex(QStringLiteral("SCHEME")));
        connect(cards->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
            // The line is changed while the dataset is browsing and not while a row is being
            // edited or added, which a move would disturb.
            if (index.isValid() && Journal->QSpDocAccCnt.state() == Dataset::Browse)
                Journal->QSpDocAccCnt.setCurrentRow(index.row());
        });
    }
    // The cards follow the current line, from the one the datasets are on now.
    const auto cardToLine = [this] {
        const int row = Journal->QSpDocAccCnt.currentRow();
        const QModelIndex index = m_cntModel->index(row, Journal->QSpDocAccCnt.fieldIndex(QStringLiteral("SCHEME")));
        // The comparison stops a circle: a picked card moves the dataset, whose signal comes back
        // here and finds the card already current.
        if (row >= 0 && CardIzd->currentIndex() != index)
            CardIzd->setCurrentIndex(index);
    };
    connect(&cnt, &Dataset::currentRowChanged, this, cardToLine);
    // An order comes to have lines or none.
    connect(&cnt, &Dataset::currentRowChanged, this, &TFrmMainBauart::ApplyLineCopyActions);
    // The dataset has been on a line since the reading, before the connection was made, so no
    // signal will come for it.
    cardToLine();
    connect(&zag, &Dataset::currentRowChanged, this, [this] { showJournalOrder(); });
    // The row can change while it stays current, for instance when a recalculation rewrites its
    // sums. The totals then follow without the rest of showJournalOrder.
    connect(&zag, &Dataset::rowChanged, this, [this] { showZagTotals(); });
    // The journal's current order stays current under a filter row that
    // hides it, but what belongs to it is not shown then.
    QAbstractItemModel *journalRows = GrdSpisok->gridModel();
    // The grid's model reports a changed filter, grouping or reading by different signals, so the
    // same step is connected to four of them. It is cheap to repeat, as showJournalOrder stops
    // when nothing has changed.
    const auto follow = [this] { showJournalOrder(); };
    connect(journalRows, &QAbstractItemModel::modelReset, this, follow);
    connect(journalRows, &QAbstractItemModel::layoutChanged, this, follow);
    connect(journalRows, &QAbstractItemModel::rowsInserted, this, follow);
    connect(journalRows, &QAbstractItemModel::rowsRemoved, this, follow);
    // Emptied so that it equals neither true nor false: the next showJournalOrder cannot stop
    // early and passes the state on to the models just made.
    m_orderHidden.reset();
    showJournalOrder();
    // The columns have just been set anew, so the hidden cost prices and the users' captions have
    // to be put on them again. Earlier calls, before there were columns, found nothing to change.
    applyCostRight();
    applyUserFields();
    WireAccJournalFooter(*this);
    // The journal's search finds where an order lies among those not read
    // yet beside the window; a journal that closes (the database changing)
    // keeps no attachment of it.
    auto *seeker = new TAccJournalSeeker(Data(), zag, GrdSpisok);
    GrdSpisok->setSeeker(seeker);
    // The seeker is the connection's context object, so the connection ends with it and the
    // captured pointer is not used after its deletion.
    connect(&zag, &Dataset::stateChanged, seeker, [seeker](Dataset::State state) {
        if (state == Dataset::Inactive)
            seeker->Release();
    });
}

// Runs from ReadSettings and from bindJournal, because either can come first: the settings are
// read before the first journal, and may be changed while one is open.
void TFrmMainBauart::applyUserFields()
{
    // The header's user fields show under the captions the settings give them,
    // and not at all without one.
    const std::pair<const char *, const QString *> fields[] = {{"ColUserData1", &Settings().ACC_USERDATA1},
                                                               {"ColUserData2", &Settings().ACC_USERDATA2},
                                                               {"ColUserData3", &Settings().ACC_USERDATA3},
                                                               {"ColUserStr1", &Settings().ACC_USERSTR1}};
    for (const auto &[name, caption] : fields) {
        const int column = GrdSpisok->columnByName(QLatin1String(name));
        // Before bindJournal the grid has no such column. The captions are then set by the call at
        // its end.
        if (column < 0)
            continue;
        GrdSpisok->setColumnCaption(column, *caption);
        GrdSpisok->setColumnHidden(column, caption->isEmpty());
    }
}

// Decides whether order actions, print buttons and totals have an order to work on. It is false
// while there is no journal, so what depends on it stays disabled until the login has opened one.
bool TFrmMainBauart::journalShowsOrder() const
{
    // Among the rows the filter row keeps, not merely current in the dataset.
    return Journal && GrdSpisok->gridModel()->indexOfRecord(Journal->QSpDocAccZag.currentRow()).isValid();
}

// Brings everything that belongs to the current order in line with what the grid shows. The totals
// are written on each call, as they differ from order to order.
void TFrmMainBauart::showJournalOrder()
{
    const bool hidden = !journalShowsOrder();
    showZagTotals();
    // Moving from order to order changes nothing below: it runs only when
    // the journal comes to show an order or stops showing one.
    if (m_orderHidden == hidden)
        return;
    m_orderHidden = hidden;
    // The lines, the side pages and their cards: every view of a dataset
    // that follows the journal's current order.
    for (DatasetModel *model : findChildren<DatasetModel *>()) {
        // The models are found as children of this window, so one made with another parent would
        // keep showing its rows. The test for the master leaves out the journal's own model, which
        // has to stay visible for the filter to be changed.
        if (model->dataset() && model->dataset()->master() == &Journal->QSpDocAccZag)
            model->setRowsHidden(hidden);
    }
    if (m_data)
        applyActionStates();
}

// Writes the current order's totals, or empty texts when the filter hides it. Journal is used
// without a test: the callers are connected or called from bindJournal, when it exists.
void TFrmMainBauart::showZagTotals()
{
    const Dataset &zag = Journal->QSpDocAccZag;
    const bool row = journalShowsOrder();
    // The count as it is; perimeter (m), area (m2) and sum with two decimals
    // in the locale, not as the sums of doubles come out.
    const auto fixed = [&](const char *field) {
        // Exactly two decimals: 12.5 is shown as 12,50 where the locale has a decimal comma, and a
        // sum such as 0.30000000000000004 as 0,30.
        return row ? QLocale().toString(zag.field(QLatin1String(field)).toDouble(), 'f', 2) : QString();
    };
    EKolIzd->setText(row ? zag.field(QStringLiteral("KOL_IZD")).toString() : QString());
    EPerim->setText(fixed("PERIM"));
    ESquare->setText(fixed("SQUARE"));
    // Money by the one rule of the order's sums, also for rows stored before it.
    ESyma->setText(row ? QLocale().toString(AccMoneyRound(zag.field(QStringLiteral("SYMA")).toDouble()), 'f', 2) : QString());
}

namespace {
// The product table's cost price columns.
constexpr std::array<const char *, 2> kCostColumns{"ColZenaSeb", "ColSymaSeb"};
} // namespace

// Hides or shows the cost columns by the user's right. It has to follow each step that could bring
// them back: new columns in bindJournal, a new user in ApplyUserRights and a restored layout in
// FormShow.
void TFrmMainBauart::applyCostRight()
{
    // Cost prices only for users who may see them.
    for (const char *name : kCostColumns) {
        const int cost = GrdCnt->columnByName(QLatin1String(name));
        if (cost >= 0 && m_data)
            GrdCnt->setColumnHidden(cost, !m_data->Rights[Right::ViewPurchasePrices]);
    }
}

// Tells whether a column may be offered for choosing. applyCostRight hides the cost prices, and
// this keeps the user from switching them on again by hand.
bool TFrmMainBauart::columnOffered(const GridView *grid, int column) const
{
    const QString name = grid->columnName(column);
    // The keys are not offered, nor the cost prices to a user who may not see them.
    if (name == QLatin1String("ColIdDoc") || name == QLatin1String("ColCloudIdDoc"))
        return false;
    // The cost names count in the product table alone; a column of the same name in another grid
    // is not held back. Without a data module no right can be read, and a cost column is then
    // refused.
    const bool cost = grid == GrdCnt && std::any_of(kCostColumns.begin(), kCostColumns.end(),
                                                     [&name](const char *c) { return name == QLatin1String(c); });
    return !cost || (m_data && m_data->Rights[Right::ViewPurchasePrices]);
}

void TFrmMainBauart::AChangeUserExecute()
{
    if (AskQuestion(msg(MsgId::MainAskChangeUser)) != MsgAnswer::Yes)
        return;
    // A cloud run uses the present user's session, so the change waits for its end. The function
    // may run later, after this method has returned.
    WhenCloudIdle([this] { changeUser(); });
}

// The timer stands still during the login, so that no refresh runs between two users. The login
// loads rights, settings and journal through the hooks. If it does not succeed there is no user to
// go on with, and the program ends without the exit question.
void TFrmMainBauart::changeUser()
{
    Timer1->stop();
    if (LoginUser(Data(), m_hooks.Login, false) != LoginOk) {
        Ending = true;
        QApplication::quit();
        return;
    }
    Timer1->start();
    ACloudRefresh->trigger();
}

void TFrmMainBauart::ASetupExecute()
{
    // Empty when the window was cancelled. Otherwise it holds the edited values, which are not yet
    // those of the data module.
    const std::optional<TBasaConnectParams> edited = TFrmSetupUser::Execute(Data().Connection, this);
    if (!edited)
        return;
    // The question is put while a database is open. Without a connection there is nothing to
    // leave, and the change goes on at once.
    if (Data().Connected() && AskQuestion(msg(MsgId::MainAskChangeDatabase)) == MsgAnswer::No)
        return;
    // The values are captured as a copy, because the local ends with this method while the call
    // may still be waiting for the cloud.
    WhenCloudIdle([this, values = *edited] { changeDatabase(values); });
}

// Connects to the database described by the values and deals with the three ways the login can
// end: a user is logged in, the program is to end, or the change was cancelled.
void TFrmMainBauart::changeDatabase(const TBasaConnectParams &values)
{
    // Only now: a change not made leaves the open database's values, which
    // a reconnection after a broken connection and the backup use.
    Data().Connection = values;
    Timer1->stop();
    switch (RunConnectLoop(ChangeDatabaseServices(Data(), m_hooks.Login))) {
    case TConnectLoopResult::LoggedIn:
        // A new, empty database is offered the system's settings, as at start.
        try {
            // A failure here is reported and goes no further: the user is already logged in, and
            // the cloud and the timer below still have to be started.
            AskLoadSystemSettings(Data(), m_hooks.FirstStart);
        } catch (const std::exception &e) {
            ReportError(e);
        }
        // Another database has its own settings version in the cloud.
        ACloudRefresh->trigger();
        break;
    case TConnectLoopResult::EndProgram:
        Ending = true;
        QApplication::quit();
        break;
    case TConnectLoopResult::Cancelled:
        // Cancelled with the former database already closed: the stored parameters replace the
        // edited ones and the connection is made again. If the database was not closed, nothing
        // has to be done.
        if (!Data().Connected()) {
            Data().Connection = LoadBasaConnectParams();
            if (Data().ConnectBasa() == TFrmData::ConnectOk) {
                // Context variables live in the connection, so a new one starts without them. The
                // user has not changed, and the name and id are set again from the data module.
                Data().SetContextVariable(QStringLiteral("QX_USER_NAME"), Data().UserName);
                Data().SetContextVariable(QStringLiteral("QX_USER_ID"), QString::number(Data().UserId));
            }
        }
        break;
    }
    // After a cancelled change whose reconnection failed too, the timer stays off, as it would
    // have no database to read.
    if (Data().Connected())
        Timer1->start();
}

// Runs for the action and also after the books of materials and profile systems. The loader is a
// hook that may be empty, and the journal's column is renewed even then.
void TFrmMainBauart::AInitSprExecute()
{
    if (m_data && m_data->Hooks.LoadAllSpr)
        m_data->Hooks.LoadAllSpr();
    // The journal's readiness kinds are reference data too.
    if (Journal && m_data && m_data->Connected())
        RefreshVidGotColumn();
}

namespace {

// Whether the window's stored layout holds the splitter of that name.
bool hasStoredSplitter(const QWidget *window, const QString &name)
{
    // Looks through the window's stored layout for an entry whose key begins with "spl" and whose
    // value "name" is the splitter's object name. A window that has never stored a layout has no
    // key, and the answer is false.
    const reg::Key key = reg::Key::open(FormLayoutKey(window));
    if (!key.isOpen())
        return false;
    for (const QString &sub : key.subKeys()) {
        if (!sub.startsWith(QLatin1String("spl")))
            continue;
        const reg::Key item = reg::Key::open(key.path() + u'/' + sub);
        if (item.isOpen() && item.readString(QStringLiteral("name")) == name)
            return true;
    }
    return false;
}

// The journal's width that shows its columns up to the order's number whole.
int journalLeadWidth(const QWidget *panel, GridView *journal)
{
    // Goes by the order on the screen: a user can move columns, so the loop counts visual
    // positions and asks for the column at each. Hidden columns take no room and are left out.
    const QHeaderView *header = journal->header();
    const int number = journal->columnByName(QStringLiteral("ColDocNum"));
    if (number < 0)
        return 0;
    int width = 0;
    for (int visual = 0; visual <= header->visualIndex(number); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!journal->isColumnHidden(column))
            width += header->sectionSize(column);
    }
    // Adds what surrounds the columns: the frame on both sides, the scroll bar, and the difference
    // between the splitter's panel and the grid inside it, which is 0 when the grid itself is the
    // panel.
    return width + 2 * journal->frameWidth() + journal->verticalScrollBar()->sizeHint().width() +
           (panel->width() - journal->width());
}

// With no split of the user's, the order's pages get half the room, or the
// room for their whole captions where that is more, as long as the journal
// keeps its columns up to the order's number in sight: on a screen 1024
// pixels wide both the captions and the journal can be read.
void applyDefaultSplit(QWidget *window, QSplitter *splitter, QTabWidget *pages, GridView *journal)
{
    // Nothing is done when the splitter is out of use, has fewer than two sides, or has widths
    // stored by the user, which take precedence over any default.
    if (splitter->isHidden() || splitter->count() < 2 || hasStoredSplitter(window, splitter->objectName()))
        return;
    // Before the first painting the layout may not have been worked out. Activating it gives the
    // splitter its real width, from which the room is taken.
    if (window->layout())
        window->layout()->activate();
    const QList<int> sizes = splitter->sizes();
    const int room = sizes.at(0) + sizes.at(1);
    if (room <= 0)
        return;
    const int captions =
        pages->tabBar()->sizeHint().width() + 2 * pages->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // With a room of 1000, captions of 560 and a journal lead of 380 the pages get min(max(500,
    // 560), 620) = 560. With a lead of 500 they get 500, and the captions give way to the journal.
    int width = std::min(std::max(room / 2, captions), room - journalLeadWidth(splitter->widget(0), journal));
    // The pages' own minimum goes before the journal's columns, and the whole room is the upper
    // limit, so the journal's share below cannot become negative.
    width = std::min(std::max(width, pages->minimumSizeHint().width()), room);
    splitter->setSizes({room - width, width});
}

} // namespace

// The base class restores the kept layout first, and the steps here correct or complete it. They
// run at each showing, apart from the block guarded by m_shown, which belongs to the first one
// with a data module.
void TFrmMainBauart::FormShow()
{
    TMyForm::FormShow();
    // The kept layout shows the columns another user saw; the rights decide.
    if (m_data) {
        applyCostRight();
        ApplyAccSideRights(*this);
    }
    if (RegReadSubkeyInt(QStringLiteral("Consts"), QStringLiteral("CLOUD_HIDE"), 0) == 1)
        BtnCloud->setChecked(false);
    if (Cloud.LoadLogin)
        Cloud.LoadLogin();
    // Comes before the default split, because it decides whether the journal stands in the
    // splitter at all, and a hidden splitter gets no widths.
    AStyleRefreshExecute();
    applyDefaultSplit(this, m_splitter, PCBottom, GrdSpisok);
    // -1 is the default for a value not stored, and then neither look is applied. 1 is the full
    // one, and any other number the compact one.
    const int mode = RegReadSubkeyInt(QString(), QStringLiteral("Interface"), -1);
    if (mode == 1)
        AInterFullExecute();
    else if (mode != -1)
        AInterCompactExecute();
    if (Cloud.ShowNextStripBanner)
        Cloud.ShowNextStripBanner(imgBanner);
    if (!m_shown && m_data) {
        m_shown = true;
        // Lets the timer's refresh work from now on; Timer1Timer returns while this is false.
        m_data->RefreshAllowed = true;
        if (BtnCloud->isChecked())
            ACloudRefresh->trigger();
    }
    if (m_data && m_data->Connected())
        Timer1->start();
}

// Stores the reverse of the button: checked, the cloud bar being shown, gives 0, and unchecked
// gives 1, which FormShow reads as hidden.
void TFrmMainBauart::FormClose()
{
    TMyForm::FormClose();
    CheckSettingsSaved(RegWriteSubkeyInt(QStringLiteral("Consts"), QStringLiteral("CLOUD_HIDE"), BtnCloud->isChecked() ? 0 : 1));
}

namespace {

// Tells a lost connection, which a reconnection can mend, from an ordinary database error. An
// exception that is no fb::Error makes the cast give null, and the answer is false.
bool isConnectionBroken(const std::exception &error)
{
    const auto *db = dynamic_cast<const fb::Error *>(&error);
    return db && (db->kind() == fb::ErrorKind::ConnectionLost || db->kind() == fb::ErrorKind::ServerUnreachable);
}

} // namespace

// The user's refresh: rereads journal and side pages, or opens the database again when the
// connection is known to be lost. Here the user is waiting, so reconnect is called with true,
// while the timer calls it with false.
void TFrmMainBauart::AAccRefreshExecute()
{
    if (!Journal)
        return;
    if (m_connectionLost) {
        reconnect(true);
        return;
    }
    Data().RefreshAllowed = false;
    // Restored on every way out, the rethrown error and the reconnection included. Left at false
    // it would stop the background refresh for good.
    const auto allow = qScopeGuard([this] { Data().RefreshAllowed = true; });
    try {
        Journal->Refresh(AAccRefreshTag);
        // The order's pages are read again too.
        if (TAccSidePages *pages = AccSidePagesOf(*this))
            pages->Reopen();
    } catch (const std::exception &e) {
        // Other errors go on to the caller unchanged: a plain throw keeps the exception's type,
        // which a new one made from its text would lose.
        if (!isConnectionBroken(e))
            throw;
        connectionLost(e);
        // A server that came back meanwhile is taken at once.
        reconnect(true);
    }
}

// Records the loss and closes what was read over the broken connection. The side pages go first,
// as their datasets follow the journal's current order. The flag makes the next refresh reconnect
// instead of reading.
void TFrmMainBauart::connectionLost(const std::exception &error)
{
    WriteLogCode(QLatin1Char('E'), QString::fromUtf8(error.what()));
    m_connectionLost = true;
    if (TAccSidePages *pages = AccSidePagesOf(*this))
        pages->Close();
    Journal->Close();
}

// Tries once to open the database again. The flag is cleared after success alone, so a failed try
// is repeated by the next timer tick or the user's refresh. OpenJournals then reads journal and
// side pages anew.
bool TFrmMainBauart::reconnect(bool warn)
{
    if (!Data().Reconnect(warn))
        return false;
    m_connectionLost = false;
    OpenJournals();
    return true;
}

// The refresh in the background, every five minutes. It gives way to any work that has set
// RefreshAllowed to false, and after a lost connection it tries to reconnect without reading
// anything else.
void TFrmMainBauart::Timer1Timer()
{
    if (!Journal || !m_data || !m_data->RefreshAllowed)
        return;
    if (m_connectionLost) {
        reconnect(false);
        return;
    }
    if (!Data().Connected())
        return;
    try {
        // One attached user is this one: nobody else can have changed an order, and the reading is
        // spared.
        if (Data().AttachedUsers().size() == 1)
            return;
        // The refresh restores the selection of the current row alone, so several marked orders
        // would lose their marks. With none marked there is nothing to restore, and it is left out
        // as well.
        if (GrdSpisok->selectionModel()->selectedRows().size() != 1)
            return;
        // Holds back the painting, so that the user does not see the rows vanish and come back.
        // Both ways out, the normal one and the catch, have to switch it on again.
        GrdSpisok->setUpdatesEnabled(false);
        // A tag of its own, so that the count behind the user's refresh, AAccRefreshTag, is not
        // moved by the timer.
        int tag = 0;
        Journal->Refresh(tag);
        const QModelIndex current = GrdSpisok->currentIndex();
        if (current.isValid())
            GrdSpisok->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        GrdSpisok->setUpdatesEnabled(true);
    } catch (const std::exception &e) {
        GrdSpisok->setUpdatesEnabled(true);
        // The timer stays quiet: the log has it, the next tick or "Обновить"
        // opens the database again.
        if (isConnectionBroken(e))
            connectionLost(e);
        else
            WriteLogCode(QLatin1Char('E'), QString::fromUtf8(e.what()));
    }
}

// Recalculates the current line without opening the drawing. AIzdMake has to be enabled, which
// ties the step to the same right and window as editing the line.
void TFrmMainBauart::ACntRecalcExecute()
{
    if (!Journal || Journal->CurrentIdStr() == 0 || !AIzdMake->isEnabled())
        return;
    // An order marked as ready is closed to recalculation and is left as it is, without a message.
    if (Journal->QSpDocAccZag.field(QStringLiteral("IS_FACT")).toInt() == 1)
        return;
    // Both ids are taken before the work begins, so that it keeps to one line whatever happens to
    // the journal's position meanwhile.
    const int idDoc = Journal->CurrentIdDoc();
    const int idStr = Journal->CurrentIdStr();
    try {
        const int result = RecalcAccIzd(Data().IBTransaction1, m_hooks.EventScripts, m_hooks.SpecEngine, idDoc, idStr);
        // Three outcomes: the line's profile system no longer exists, which is told with its
        // number; the line cannot be recalculated outside the drawing; or it is done, and nothing
        // is said.
        if (result == RecalcIzdSystemGone)
            ShowMessage(msgFormat(MsgId::RecalcSystemGone, Journal->QSpDocAccCnt.field(QStringLiteral("ID_SYS")).toInt()));
        else if (result != RecalcIzdDone)
            ShowMessage(msg(MsgId::MainRecalcOnlyInCad));
    } catch (const std::exception &e) {
        ReportError(e);
    }
    // Read again after a failure too, because the window should show what the database holds and
    // not what was expected of the recalculation.
    Journal->RefreshZagRow();
    Journal->RefreshAccCnt();
    if (TAccSidePages *pages = AccSidePagesOf(*this))
        pages->QSpDocAccAks.reopen();
    Data().CommitWork();
}

// Answers whether the window may close now. Ending stands for a program that ends for a reason of
// its own, and m_exitConfirmed for a question already answered; both pass without asking.
bool TFrmMainBauart::FormCloseQuery()
{
    if (Ending)
        return true;
    if (m_exitConfirmed)
        return true;
    // A cloud run still going is waited for without holding the window, and
    // the question follows its end; a cancelled wait keeps the window.
    if (CloudRunning()) {
        WhenCloudIdle([this] {
            if (AskQuestion(msg(MsgId::MainAskExit)) != MsgAnswer::Yes)
                return;
            // close comes back to FormCloseQuery through closeEvent, and the flag keeps it from
            // asking a second time. It is taken back afterwards, so that a window that stayed open
            // asks again next time.
            m_exitConfirmed = true;
            close();
            m_exitConfirmed = false;
        });
        return false;
    }
    return AskQuestion(msg(MsgId::MainAskExit)) == MsgAnswer::Yes;
}

// The timer is stopped after the close has been agreed to, so a refused close leaves the
// background refresh running.
void TFrmMainBauart::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    Timer1->stop();
    TMyForm::closeEvent(event);
}

void TFrmMainBauart::FormActivate()
{
    if (m_data)
        setWindowTitle(MainCaption(m_data->DatabaseName()));
}

void TFrmMainBauart::changeEvent(QEvent *event)
{
    // The event comes when the window gains the focus and when it loses it; the second test picks
    // out the gain. The caption is then set again from the name of the database in use.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    TMyForm::changeEvent(event);
}

void TFrmMainBauart::keyPressEvent(QKeyEvent *event)
{
    // A dialog closes on Escape by default. For the main window that would be a way to leave the
    // program by a slip, so the key is passed on unhandled.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        TMyForm::keyPressEvent(event);
}
