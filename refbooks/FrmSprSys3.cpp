/*
 * Shows the tree of system groups and systems on the left and one page of settings for the current
 * node on the right. FormShow loads the tree and opens the general page; after that nodeChanged
 * gives the live page another node, and ShowTab replaces the page. Both work on CurFrame, CurTab
 * and m_curNode, and m_reverting silences nodeChanged while the code itself moves the selection.
 * m_buffer must point to a buffer by the time ShowTab runs. Adding, deleting and dropping set
 * Changed.
 */
#include "refbooks/FrmSprSys3.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmRefBook.h"
#include "orders/AccUsage.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"
#include "refbooks/FrameSprSys.h"
#include "refbooks/FrameSprSysShared.h"
#include "refbooks/FrameSprSysFurns.h"
#include "refbooks/FrameSprSysMont.h"
#include "refbooks/FrameSprSysPril.h"
#include "refbooks/FrameSprSysProfils.h"
#include "refbooks/FrameSprSysSoed.h"
#include "refbooks/FrameSprSysVst.h"
#include "refbooks/FrameSprSysZapoln.h"
#include "refbooks/RowDrag.h"
#include "refbooks/SysSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// What a tree node stands for is kept in its column 0 under these roles. Groups and systems are
// numbered separately, so an id identifies a node only together with the group flag.
constexpr int kIdRole = Qt::UserRole;
constexpr int kVidRole = Qt::UserRole + 1;
constexpr int kGroupRole = Qt::UserRole + 2;
// The root is level 0. A group at level 10 still gets its children; one at level 11 appears in the
// tree, but its contents are not read.
constexpr int kMaxDepth = 10;

// Counts the parents: 0 for the root, 1 for a group directly under it.
int nodeLevel(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        ++level;
    return level;
}

// Besides being owned by the widget, the action is added to it, so that a shortcut works in the
// window even when no bar or menu shows the action.
QAction *namedAction(QWidget *owner, const char *name, const QString &text)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    owner->addAction(a);
    return a;
}

} // namespace

// Builds the window without reading the database; the tree and the first page wait for FormShow.
TFrmSprSys3::TFrmSprSys3(TFrmData &data, TMatTreeState &materials, QWidget *parent)
    : TMyForm(parent), TVSys(new QTreeWidget(this)), m_data(data), m_tabGroup(new QActionGroup(this)),
      m_pnlFrame(new QWidget(this)), m_materials(materials)
{
    setWindowTitle(QStringLiteral("Профильные системы"));
    ASysAdd = namedAction(this, "ASysAdd", QStringLiteral("Добавить"));
    ASysDel = namedAction(this, "ASysDel", QStringLiteral("Удалить"));
    AHelp = namedAction(this, "AHelp", QStringLiteral("Помощь"));
    AHelp->setShortcut(Qt::Key_F1);
    AHelp->setEnabled(false); // the program has no help
    AClose = namedAction(this, "AClose", QStringLiteral("Закрыть"));
    AAddGroup = namedAction(this, "AAddGroup", QStringLiteral("Группу систем"));
    AAddSys = namedAction(this, "AAddSys", QStringLiteral("Профильную систему"));
    AAddRaskl = namedAction(this, "AAddRaskl", QStringLiteral("Раскладку"));
    PMAddSys = new QMenu(this);
    PMAddSys->setObjectName(QStringLiteral("PMAddSys"));
    PMAddSys->addActions({AAddGroup, AAddSys, AAddRaskl});

    // The index in these arrays is cast to Tab, so both must keep the order of that enum and have
    // TabCount entries. A new page also needs its place in the lists of TabsEnabled and a case in
    // createFrame.
    const char *const tabNames[] = {"AVklShared", "AVklZapoln", "AVklFurn", "AVklParams", "AVklPril",
                                    "AVklSoed",   "AVklVst",    "AVklProfils", "AVklMont"};
    const char *const tabCaptions[] = {"Общие",   "Заполнения", "Фурнитура", "Параметры", "Прилегания",
                                       "Соединения", "Вставки", "Профили",   "Монтаж"};
    auto *toolFrames = new QToolBar(this);
    toolFrames->setObjectName(QStringLiteral("ToolFrames"));
    toolFrames->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (int i = 0; i < TabCount; ++i) {
        QAction *a = namedAction(this, tabNames[i], QString::fromUtf8(tabCaptions[i]));
        a->setCheckable(true);
        // The group is exclusive: a click moves the check mark to the new page before ShowTab
        // runs. That is why ShowTab has to put the mark back when it refuses.
        m_tabGroup->addAction(a);
        toolFrames->addAction(a);
        ATabs.append(a);
        connect(a, &QAction::triggered, this, [this, i] { ShowTab(Tab(i)); });
    }
    // setChecked does not emit triggered, so no page is created yet.
    ATabs.first()->setChecked(true);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({ASysAdd, ASysDel, AHelp});
    connect(ASysAdd, &QAction::triggered, this, [this, tools] {
        // The menu drops from the lower left corner of the button. If the bar has no widget for
        // the action, it opens at the mouse pointer.
        QWidget *button = tools->widgetForAction(ASysAdd);
        PMAddSys->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    });
    connect(ASysDel, &QAction::triggered, this, &TFrmSprSys3::ASysDelExecute);
    connect(AClose, &QAction::triggered, this, &QDialog::reject);
    connect(AAddGroup, &QAction::triggered, this, &TFrmSprSys3::AAddGroupExecute);
    connect(AAddSys, &QAction::triggered, this, &TFrmSprSys3::AAddSysExecute);
    connect(AAddRaskl, &QAction::triggered, this, &TFrmSprSys3::AAddRasklExecute);

    TVSys->setObjectName(QStringLiteral("TVSys"));
    TVSys->setHeaderHidden(true);
    TVSys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(TVSys, &QTreeWidget::currentItemChanged, this, &TFrmSprSys3::nodeChanged);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("PnlLeft"));
    left->setMinimumWidth(230);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tools);
    leftLayout->addWidget(TVSys, 1);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_pnlFrame->setObjectName(QStringLiteral("PnlFrame"));
    // The layout installs itself on the panel; ShowTab later reaches it through layout().
    new QVBoxLayout(m_pnlFrame);
    m_pnlFrame->layout()->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_pnlFrame, 1);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(left);
    splitter->addWidget(right);
    // With the stretch on the right part alone, widening the window widens the page and leaves the
    // tree's width.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 900});
    // The page bar over the whole width: beside the tree its last pages would
    // go behind the bar's overflow arrow on a screen 1024 pixels wide.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolFrames);
    layout->addWidget(splitter);
    resize(1180, 720);
}

TFrmSprSys3::~TFrmSprSys3() = default;

// A null node reads as id 0 and not a group, which looks like a system. Callers for which that
// matters check the pointer first.
TSysNodeData TFrmSprSys3::NodeData(const QTreeWidgetItem *node)
{
    if (!node)
        return {0, 0, false};
    return {node->data(0, kIdRole).toInt(), node->data(0, kVidRole).toInt(), node->data(0, kGroupRole).toBool()};
}

QTreeWidgetItem *TFrmSprSys3::CurrentNode() const
{
    return TVSys->currentItem();
}

// One flag per page, in the order of Tab. A group has just the general page; a system with a
// nonzero Vid has pages 0, 1, 5 and 7; other systems have them all. The first flag is true in each
// case, and nodeChanged relies on that when it falls back to the general page.
QList<bool> TFrmSprSys3::TabsEnabled(const TSysNodeData &node)
{
    if (node.IsGroup)
        return {true, false, false, false, false, false, false, false, false};
    if (node.Vid != 0)
        return {true, true, false, false, false, true, false, true, false};
    return QList<bool>(TabCount, true);
}

QTreeWidgetItem *TFrmSprSys3::addNode(QTreeWidgetItem *parent, const QString &name, const TSysNodeData &data)
{
    // Creating the item with a parent appends it, so a node added by hand stays last among its
    // siblings until the tree is loaded again.
    auto *node = new QTreeWidgetItem(parent, {name.trimmed()});
    node->setData(0, kIdRole, data.Id);
    node->setData(0, kVidRole, data.Vid);
    node->setData(0, kGroupRole, data.IsGroup);
    const QStyle::StandardPixmap icon = data.IsGroup   ? QStyle::SP_DirIcon
                                        : data.Vid != 0 ? QStyle::SP_FileDialogDetailedView
                                                        : QStyle::SP_FileIcon;
    node->setIcon(0, style()->standardIcon(icon));
    return node;
}

// Fills a node depth first: its subgroups with all they contain, then its own systems by name. The
// depth check bounds the recursion, and each branch that is too deep shows the message once.
void TFrmSprSys3::loadGroupNodes(QTreeWidgetItem *node, int idGroup)
{
    if (nodeLevel(node) > kMaxDepth) {
        ShowMessage(msg(MsgId::SystemsRecursionTooDeep));
        return;
    }
    fb::Transaction &tr = m_data.IBTransaction1;
    // The subgroups are collected first and the query is closed by its block before the recursion.
    // Otherwise one query would stay open for each level of the tree.
    QList<std::pair<int, QString>> groups;
    {
        fb::Query q(tr, QStringLiteral("select id_group, name from spr_pr_sys_group where id_upper = :id_upper"));
        q.setParam(QStringLiteral("id_upper"), idGroup);
        q.execute();
        while (q.next())
            groups.append({q.value(0).toInt(), q.value(1).toString()});
    }
    for (const auto &[id, name] : std::as_const(groups))
        loadGroupNodes(addNode(node, name, {id, 0, true}), id);
    fb::Query q(tr, QStringLiteral("select id_sys, name, vid from spr_pr_sys where id_group = :id_group order by name"));
    q.setParam(QStringLiteral("id_group"), idGroup);
    q.execute();
    while (q.next())
        addNode(node, q.value(1).toString(), {q.value(0).toInt(), q.value(2).toInt(), false});
}

void TFrmSprSys3::LoadTree()
{
    // The node that FormClose stored when the window was last closed.
    const bool isGroup = RegReadSubkeyInt(QStringLiteral("sys"), QStringLiteral("is_group"), 0) == 1;
    const int id = RegReadSubkeyInt(QStringLiteral("sys"), QStringLiteral("id"), 0);
    // Clearing and filling the tree changes its current item. nodeChanged must not react to that,
    // so m_curNode is set by hand at the end.
    m_reverting = true;
    TVSys->setUpdatesEnabled(false);
    TVSys->clear();
    // The root has no row in the database. Its id 0 is the id_upper of the top groups and the
    // id_group of systems outside a group.
    auto *root = new QTreeWidgetItem(TVSys, {msg(MsgId::BookAll)});
    root->setData(0, kIdRole, 0);
    root->setData(0, kVidRole, 0);
    root->setData(0, kGroupRole, true);
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    // After an error the tree keeps the nodes read so far, and the window remains usable.
    try {
        loadGroupNodes(root, 0);
    } catch (const std::exception &e) {
        ReportError(e);
    }
    root->setExpanded(true);
    // An id of 0 means that the root or nothing was current, and then no node is chosen here.
    if (id > 0)
        for (QTreeWidgetItemIterator it(TVSys); *it; ++it) {
            const TSysNodeData d = NodeData(*it);
            // The flag is compared too: group 5 and system 5 may both exist.
            if (d.Id == id && d.IsGroup == isGroup) {
                TVSys->setCurrentItem(*it);
                break;
            }
        }
    TVSys->setUpdatesEnabled(true);
    m_curNode = TVSys->currentItem();
    m_reverting = false;
}

// setCurrentItem runs nodeChanged before it returns, and that may put the old node back. Comparing
// afterwards tells whether the move held.
bool TFrmSprSys3::SelectNode(QTreeWidgetItem *node)
{
    TVSys->setCurrentItem(node);
    return TVSys->currentItem() == node;
}

// Moves the live page to another node. The page is asked first whether it can be left, then gets
// the node's data, and is loaded last, since LoadData works from Id, Vid and IsGroup. After a
// delete m_curNode is null, so the question about unsaved changes is skipped.
void TFrmSprSys3::nodeChanged(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    if (m_reverting)
        return;
    // The general tab may keep the user on the node with unsaved changes.
    if (CurFrame && CurTab == Shared && previous && previous == m_curNode && !CurFrame->CanLeave()) {
        // Going back changes the current item again; without the flag this method would call
        // itself for it.
        m_reverting = true;
        TVSys->setCurrentItem(previous);
        m_reverting = false;
        return;
    }
    m_curNode = node;
    if (!node || !CurFrame)
        return;
    CurFrame->Node = node;
    const TSysNodeData d = NodeData(node);
    const QList<bool> enabled = enableTabs(node);
    CurFrame->Id = d.Id;
    CurFrame->Vid = d.Vid;
    CurFrame->IsGroup = d.IsGroup;
    // The page already stands in the window, so it is not given the remembered PaneHeight as a new
    // page is in ShowTab.
    int height = 0;
    CurFrame->LoadData(height);
    // Moving from a system on the fittings page to a group ends here: that page is disabled for
    // groups, so the general one replaces it.
    if (!enabled.at(CurTab)) {
        ATabs.first()->setChecked(true);
        ShowTab(Shared);
    }
}

QList<bool> TFrmSprSys3::enableTabs(const QTreeWidgetItem *node)
{
    // Without a node only the general tab, which shows no system.
    const QList<bool> enabled = TabsEnabled(node ? NodeData(node) : TSysNodeData{});
    for (int i = 0; i < TabCount; ++i)
        ATabs.at(i)->setEnabled(enabled.at(i));
    return enabled;
}

// The panel owns the page created. TabCount is no page and gives nullptr, which ShowTab takes as a
// refusal.
TFrameSprSys *TFrmSprSys3::createFrame(Tab tab)
{
    switch (tab) {
    case Shared:
        return new TFrameSprSysShared(m_data, m_pnlFrame);
    case Zapoln:
        return new TFrameSprSysZapoln(m_data, m_pnlFrame);
    case Furn:
        return new TFrameSprSysFurns(m_data, m_pnlFrame);
    case Params:
        return new TFrameSprSysParams(m_data, m_pnlFrame);
    case Pril:
        return new TFrameSprSysPril(m_data, m_pnlFrame);
    case Soed:
        return new TFrameSprSysSoed(m_data, m_pnlFrame);
    case Vst:
        return new TFrameSprSysVst(m_data, m_pnlFrame);
    case Profils:
        return new TFrameSprSysProfils(m_data, m_pnlFrame);
    case Mont:
        return new TFrameSprSysMont(m_data, m_pnlFrame);
    case TabCount:
        break;
    }
    return nullptr;
}

// Keeps a pointer to the buffer, not a copy, so the buffer must live as long as pages are shown.
// The current page gets it at once, later pages in ShowTab.
void TFrmSprSys3::UseCopyBuffer(TSysCopyPaste &buffer)
{
    m_buffer = &buffer;
    if (CurFrame)
        CurFrame->UseCopyBuffer(buffer);
}

// Replaces the page on the right. The general page may refuse to be left, and the question comes
// before the check for the same page, so clicking the general tab again asks too. On the first
// call there is no page, and the whole first block is skipped.
void TFrmSprSys3::ShowTab(Tab tab)
{
    if (CurFrame) {
        if (CurTab == Shared && !CurFrame->CanLeave()) {
            ATabs.first()->setChecked(true);
            return;
        }
        // A height of 0 keeps the value remembered from an earlier page, so the height passes over
        // pages that report none.
        if (const int height = CurFrame->UpperPaneHeight())
            PaneHeight = height;
        if (CurTab == tab)
            return;
    }
    // The new page is made before the old one is deleted, so that a refusal leaves the old page in
    // place.
    TFrameSprSys *frame = createFrame(tab);
    if (!frame) {
        ATabs.at(CurTab)->setChecked(true);
        return;
    }
    delete CurFrame;
    CurFrame = frame;
    CurTab = tab;
    ATabs.at(tab)->setChecked(true);
    // Hidden until its data is loaded, so the user does not see it empty.
    frame->hide();
    m_pnlFrame->layout()->addWidget(frame);
    QTreeWidgetItem *node = CurrentNode();
    // Without a node the page keeps the values it was created with.
    if (node) {
        const TSysNodeData d = NodeData(node);
        frame->Id = d.Id;
        frame->Vid = d.Vid;
        frame->IsGroup = d.IsGroup;
    }
    frame->UseCopyBuffer(*m_buffer);
    frame->UseMaterialsTree(m_materials);
    frame->LoadData(PaneHeight);
    frame->show();
    frame->Node = node;
    // Rows of such a page can be dragged onto a tree node. The right is passed as a function, so
    // it is read when asked for and not fixed now.
    if (GridView *source = frame->DragSource())
        DragRows(
            source, TVSys, [this] { return m_data.Rights[Right::TechBooksEdit]; },
            [this](const QPoint &at) { DropOnNode(TVSys->itemAt(at)); });
}

// Adds a group or a system to the database and then to the tree. The text is asked for before the
// unit of work begins, so nothing is held open while the user types. Commit is the last step of
// the block: after an error the method returns before a node is added or Changed is set.
void TFrmSprSys3::addSystemOrGroup(bool group, int vid, const QString &label, const QString &text)
{
    QTreeWidgetItem *node = CurrentNode();
    if (!node)
        return;
    // With a group selected the new node goes inside it; with a system selected it goes beside it,
    // into the same group.
    QTreeWidgetItem *parent = NodeData(node).IsGroup ? node : node->parent();
    if (!parent)
        return;
    const TLineAnswer answer = AskLine(label, text, this);
    if (!answer.ok)
        return;
    const int upper = NodeData(parent).Id;
    int id = 0;
    try {
        fb::Transaction &tr = m_data.IBTransaction1;
        TUnitOfWork unit(tr);
        if (group) {
            id = NextMaxId(tr, IdTable::SPR_PR_SYS_GROUP, IdColumn::ID_GROUP);
            fb::Query q(tr, QStringLiteral("insert into SPR_PR_SYS_GROUP (id_group,id_upper,name) "
                                           "values (:id_group,:id_upper,:name)"));
            q.setParam(QStringLiteral("id_group"), id);
            q.setParam(QStringLiteral("id_upper"), upper);
            q.setParam(QStringLiteral("name"), answer.text);
            q.execute();
        } else {
            id = NextKeyAbove(tr, Generator::GEN_ID_SYS, IdTable::SPR_PR_SYS, IdColumn::ID_SYS);
            // Rows a system of this number once had never reach the new one.
            DeleteSysSettings(tr, id);
            fb::Query q(tr, QStringLiteral("insert into spr_pr_sys (id_sys,id_group,name,vid) "
                                           "values (:id_sys,:id_group,:name,:vid)"));
            q.setParam(QStringLiteral("id_sys"), id);
            q.setParam(QStringLiteral("id_group"), upper);
            q.setParam(QStringLiteral("name"), answer.text);
            q.setParam(QStringLiteral("vid"), vid);
            q.execute();
        }
        unit.Commit();
    } catch (const std::exception &e) {
        ReportError(e);
        return;
    }
    Changed = true;
    // Selecting runs nodeChanged, and the general page may keep the user on the old node. The new
    // node is in the tree either way.
    SelectNode(addNode(parent, answer.text, {id, group ? 0 : vid, group}));
}

void TFrmSprSys3::AAddGroupExecute()
{
    addSystemOrGroup(true, 0, msg(MsgId::SystemsGroupName), msg(MsgId::BookNewGroup));
}

void TFrmSprSys3::AAddSysExecute()
{
    addSystemOrGroup(false, 0, msg(MsgId::SystemsName), msg(MsgId::SystemsNewProfileSystem));
}

// The 1 is stored in vid, and through it TabsEnabled limits the pages of the new node.
void TFrmSprSys3::AAddRasklExecute()
{
    addSystemOrGroup(false, 1, msg(MsgId::SystemsGlazingName), msg(MsgId::SystemsNewGlazing));
}

// Deletes the current node, except the root, which has no parent. A group must pass
// CanDeleteSysGroup before the user is asked. A system's settings and its own row go in one unit
// of work, so they disappear together or stay together.
void TFrmSprSys3::ASysDelExecute()
{
    QTreeWidgetItem *node = CurrentNode();
    if (!node || !node->parent())
        return;
    const TSysNodeData d = NodeData(node);
    fb::Transaction &tr = m_data.IBTransaction1;
    try {
        if (d.IsGroup && !CanDeleteSysGroup(tr, d.Id))
            return;
        if (AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
            return;
        TUnitOfWork unit(tr);
        if (d.IsGroup) {
            fb::Query q(tr, QStringLiteral("delete from SPR_PR_SYS_GROUP where id_group = :id_group"));
            q.setParam(QStringLiteral("id_group"), d.Id);
            q.execute();
        } else {
            DeleteSysSettings(tr, d.Id);
            fb::Query q(tr, QStringLiteral("delete from spr_pr_sys where id_sys = :id_sys"));
            q.setParam(QStringLiteral("id_sys"), d.Id);
            q.execute();
        }
        unit.Commit();
    } catch (const std::exception &e) {
        ReportError(e);
        return;
    }
    Changed = true;
    // The page must not keep a pointer to an item about to be deleted.
    if (CurFrame && CurFrame->Node == node)
        CurFrame->Node = nullptr;
    // Nothing of the deleted node is left to save.
    m_curNode = nullptr;
    // Done after the commit, so a failed delete leaves the node in the tree. Removing the current
    // item makes the tree choose another, which runs nodeChanged; m_curNode has to be cleared
    // before that.
    delete node;
}

// Receives rows dragged from the page. The node is null when they are dropped beside the items. A
// group takes nothing, and for a system the page itself decides by its id.
void TFrmSprSys3::DropOnNode(QTreeWidgetItem *node)
{
    if (!CurFrame || !node || !m_data.Rights[Right::TechBooksEdit])
        return;
    const TSysNodeData d = NodeData(node);
    if (d.IsGroup || !CurFrame->CanDropOn(d.Id))
        return;
    CurFrame->DropOn(d.Id);
    Changed = true;
}

// The tree comes first because ShowTab reads the current node. The pages are enabled by hand, as
// nodeChanged was silenced while the tree loaded.
void TFrmSprSys3::FormShow()
{
    TMyForm::FormShow();
    LoadTree();
    ShowTab(Shared);
    enableTabs(CurrentNode());
}

// QDialog brings accept, reject and closing the window here, so one check covers them. Returning
// without the base call keeps the window open.
void TFrmSprSys3::done(int result)
{
    if (CurFrame && !CurFrame->CanLeave())
        return;
    TMyForm::done(result);
}

// Stores the current node for the next LoadTree. Without a node both values are 0. The second
// value is written only if the first was, and CheckSettingsSaved gets the joint result.
void TFrmSprSys3::FormClose()
{
    TMyForm::FormClose();
    const QTreeWidgetItem *node = CurrentNode();
    const TSysNodeData d = NodeData(node);
    CheckSettingsSaved(RegWriteSubkeyInt(QStringLiteral("sys"), QStringLiteral("is_group"), node && d.IsGroup ? 1 : 0) &&
                       RegWriteSubkeyInt(QStringLiteral("sys"), QStringLiteral("id"), node ? d.Id : 0));
}
