/*
 * Builds and runs the counterparties window: a group tree on the left with the requisites below
 * it, and the list of counterparties on the right. Each tree node carries its group key, and a
 * change of the current node leads through showGroup to Books.ShowGroup, which sets what the list
 * holds. Key 0 is the root and -1 means that no node is current; callers that need a real key
 * raise -1 to 0. Writes go through Books; after a successful add or rename of a group the tree is
 * patched in place, while a failed write or a deletion rebuilds it from the stored groups.
 */
#include "refbooks/FrmSD_Pred.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmSelectSpr.h"
#include "platform/grid/GridView.h"
#include "refbooks/PredTree.h"
#include "refbooks/RowDrag.h"
#include "core/forms/RefBook.h"

#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kKeyRole = Qt::UserRole;
// The bare group name is kept apart from the displayed caption, so that renaming starts from the
// name even where the tree builder gives the node a different caption.
constexpr int kNameRole = Qt::UserRole + 1;

// Recursive, parent before children, keeping the order of the list. A null parent makes top-level
// items, and an empty child list ends the recursion.
void addNodes(QTreeWidgetItem *parent, QTreeWidget *tree, const QList<TPredTreeNode> &nodes)
{
    for (const TPredTreeNode &n : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, n.caption);
        item->setData(0, kKeyRole, n.key);
        item->setData(0, kNameRole, n.name);
        addNodes(item, tree, n.children);
    }
}

QAction *rename(QAction *action, const char *name)
{
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

// Member order matters here: Books takes the Book that the base constructor has made, and Rekv is
// copied from Books, so Books has to stay declared before Rekv in the class.
TFrmSD_Pred::TFrmSD_Pred(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), Books(data, *Book, this), TV(new QTreeWidget(this)), Rekv(Books.Rekv)
{
    setWindowTitle(msg(MsgId::Counterparties));
    setMinimumSize(790, 393);
    SetSelectAction(QStringLiteral("AOk"), QStringLiteral("Выбрать"));
    SetCloseAction(QStringLiteral("ACancel"), QStringLiteral("Закрыть"));
    SelectNeedsRow = true;
    ARefresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));

    rename(Pane->AAdd, "AddItem");
    rename(Pane->ADel, "DelItem");
    rename(Pane->AMod, "ModItem");
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 240},
                      {QStringLiteral("ADRES"), QStringLiteral("Адрес"), 220},
                      {QStringLiteral("PHONE"), QStringLiteral("Телефон"), 120}});
    Pane->Edit = [this](Dataset &row, bool isNew) {
        // A new counterparty needs a real group: with no current node the edit is dropped
        // silently, and on the root (key 0) the user is told to choose a group. Existing rows skip
        // this check, so they can be edited while the root is shown.
        if (isNew) {
            const int group = SelectedGroup();
            if (group < 0)
                return false;
            if (group == 0) {
                ShowMessage(msg(MsgId::CounterpartyChooseGroupFirst));
                return false;
            }
        }
        return RunDialog<TFrmD_Pred>(Data, row, this);
    };

    RekvPane = new TBookPane(*Rekv, QStringLiteral("Rec"), false, this);
    RekvPane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 140},
                          {QStringLiteral("FVALUE"), QStringLiteral("Значение"), 160}});
    RekvPane->Edit = [this](Dataset &row, bool) {
        // A requisite belongs to a counterparty, so with an empty list the dialog does not open
        // and the edit counts as cancelled.
        return !Book->IsEmpty() && RunDialog<TFrmESprPredRekv>(Data, row, this);
    };
    // Whatever the pane itself attached to its delete action is taken off first; otherwise one
    // click would run that handler as well as ARecDelExecute, which asks its own question.
    disconnect(RekvPane->ADel, nullptr, RekvPane, nullptr);
    connect(RekvPane->ADel, &QAction::triggered, this, &TFrmSD_Pred::ARecDelExecute);
    Panes.append(RekvPane);

    // The group tree and its actions.
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setToolTip(QStringLiteral("Группы контрагентов"));
    TV->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Makes an action owned by the window. addAction on the window lets the shortcut work for
    // actions that sit on no toolbar, and the catch keeps an exception thrown by a slot from
    // escaping into the Qt event loop.
    const auto action = [this](const char *name, const QString &text, const QKeySequence &key, void (TFrmSD_Pred::*slot)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, slot] {
            try {
                (this->*slot)();
            } catch (const std::exception &e) {
                ReportError(e);
            }
        });
        return a;
    };
    AddZag = action("AddZag", QStringLiteral("Добавить"), {}, &TFrmSD_Pred::AddZagExecute);
    DelZag = action("DelZag", QStringLiteral("Удалить"), {}, &TFrmSD_Pred::DelZagExecute);
    ModZag = action("ModZag", QStringLiteral("Изменить"), {}, &TFrmSD_Pred::ModZagExecute);
    // F5 rereads the tree, so the refresh of the list sits on Ctrl+F5; one key on two enabled
    // actions of the same window would be ambiguous to Qt and trigger neither.
    TVRequery = action("TVRequery", QStringLiteral("Обновить"), Qt::Key_F5, &TFrmSD_Pred::TVRequeryExecute);
    AMove = action("AMove", QStringLiteral("Перенести"), QKeySequence(Qt::CTRL | Qt::Key_F6), &TFrmSD_Pred::AMoveExecute);
    ARefresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    auto *treeTools = new QToolBar(this);
    treeTools->setObjectName(QStringLiteral("ToolsZag"));
    treeTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    treeTools->addActions({AddZag, DelZag, ModZag});
    connect(TV, &QTreeWidget::currentItemChanged, this, [this] {
        try {
            showGroup();
        } catch (const std::exception &e) {
            ReportError(e);
        }
    });

    // One row at a time, because MovePred is given just the target group and works on the current
    // counterparty.
    Pane->Grd->setSelectionMode(QAbstractItemView::SingleSelection);
    // A counterparty dragged onto a group moves there.
    DragRows(
        Pane->Grd, TV, [this] { return !Book->IsEmpty() && Data.Rights[Right::CounterpartiesEdit]; },
        [this](const QPoint &at) {
            // A drop on the empty part of the tree hits no item and moves nothing.
            if (QTreeWidgetItem *target = TV->itemAt(at))
                MovePred(target->data(0, kKeyRole).toInt());
        });

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(treeTools);
    leftLayout->addWidget(TV, 1);
    auto *rekvBox = new QWidget(this);
    auto *rekvLayout = new QVBoxLayout(rekvBox);
    rekvLayout->setContentsMargins(0, 0, 0, 0);
    rekvLayout->addWidget(new QLabel(QStringLiteral("Реквизиты клиента"), rekvBox));
    rekvLayout->addWidget(RekvPane, 1);
    auto *leftSplitter = new QSplitter(Qt::Vertical, this);
    leftSplitter->setObjectName(QStringLiteral("Splitter2"));
    leftSplitter->addWidget(left);
    leftSplitter->addWidget(rekvBox);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    // The pane leaves the body layout before the splitter takes it over as its child; the splitter
    // then fills the place the pane had.
    Body->removeWidget(Pane);
    splitter->addWidget(leftSplitter);
    splitter->addWidget(Pane);
    // These are weights rather than fixed widths: they add up to 820, and the splitter shares out
    // any difference from its real width in that proportion, about 37% to the left side.
    splitter->setSizes({300, 520});
    Body->addWidget(splitter, 1);
    WindowToolBar();
    resize(860, 480);
}

void TFrmSD_Pred::FormShow()
{
    // Failing to read the groups is reported here, so the base class still gets to show the
    // window.
    try {
        TVRequeryExecute();
    } catch (const std::exception &e) {
        ReportError(e);
    }
    TFrmRefBook::FormShow();
    // Set after the base FormShow, so that these states are the last ones applied here.
    const auto &rights = Data.Rights;
    for (QAction *a : {AddZag, DelZag, ModZag})
        a->setEnabled(rights[46]);
    RekvPane->AAdd->setEnabled(rights[47]);
    RekvPane->ADel->setEnabled(rights[47]);
    // Either right is enough to open the requisite, since the dialog takes a separate right for
    // the name and for the value.
    RekvPane->AMod->setEnabled(rights[47] || rights[48]);
    AMove->setEnabled(rights[48]);
}

void TFrmSD_Pred::TVRequeryExecute()
{
    const QList<TPredGroupRow> groups = Books.Groups();
    // Clearing and reselecting would otherwise emit currentItemChanged and refresh the list in the
    // middle of the rebuild. With the signals held back, the list is refreshed once, by the
    // explicit call at the end.
    const QSignalBlocker block(TV);
    TV->clear();
    addNodes(nullptr, TV, BuildPredTree(groups, msg(MsgId::Counterparties)));
    TV->expandAll();
    SelectGroup(0);
    if (Book->List.isActive())
        showGroup();
}

int TFrmSD_Pred::SelectedGroup() const
{
    const QTreeWidgetItem *item = TV->currentItem();
    return item ? item->data(0, kKeyRole).toInt() : -1;
}

// Takes the first node with the key, walking the tree from the top; an unknown key leaves the
// selection as it was. Unless signals are blocked, a changed selection also refreshes the list.
void TFrmSD_Pred::SelectGroup(int key)
{
    for (QTreeWidgetItemIterator it(TV); *it; ++it) {
        if ((*it)->data(0, kKeyRole).toInt() == key) {
            TV->setCurrentItem(*it);
            return;
        }
    }
}

void TFrmSD_Pred::showGroup()
{
    // The tree can be filled before the list is open, as FormShow does; there is nothing to filter
    // then.
    if (Book->List.isActive())
        Books.ShowGroup(qMax(0, SelectedGroup()));
}

void TFrmSD_Pred::AddZagExecute()
{
    // With no current node the group goes under the root: -1 becomes 0. The fallback to the first
    // top-level item below matches this.
    const int parentKey = qMax(0, SelectedGroup());
    const TLineAnswer name = AskLine(msg(MsgId::CounterpartyEnterName), msg(MsgId::CounterpartyNewGroup), this);
    if (!name.ok)
        return;
    int key = 0;
    // The key is valid only after a successful write. On failure the tree is reread, which also
    // puts the selection back on the root.
    if (!RunBookWrite([&] { key = Books.AddGroup(parentKey, name.text); })) {
        TVRequeryExecute();
        return;
    }
    QTreeWidgetItem *parentItem = TV->currentItem() ? TV->currentItem() : TV->topLevelItem(0);
    auto *item = new QTreeWidgetItem(parentItem);
    item->setText(0, name.text);
    item->setData(0, kKeyRole, key);
    item->setData(0, kNameRole, name.text);
    // Sorts the direct children of this parent, so the new group takes its place by name without a
    // rebuild, and the parent stays selected.
    parentItem->sortChildren(0, Qt::AscendingOrder);
    parentItem->setExpanded(true);
}

void TFrmSD_Pred::ModZagExecute()
{
    QTreeWidgetItem *item = TV->currentItem();
    // The root is no stored group and can be neither renamed nor, in DelZagExecute, deleted.
    if (!item || item->data(0, kKeyRole).toInt() == 0)
        return;
    const TLineAnswer name = AskLine(msg(MsgId::CounterpartyEnterName), item->data(0, kNameRole).toString(), this);
    if (!name.ok)
        return;
    if (!RunBookWrite([&] { Books.RenameGroup(item->data(0, kKeyRole).toInt(), name.text); })) {
        // The rebuild destroys every tree item, including the one held here, so the method must
        // return without touching it again.
        TVRequeryExecute();
        return;
    }
    item->setText(0, name.text);
    item->setData(0, kNameRole, name.text);
}

void TFrmSD_Pred::DelZagExecute()
{
    QTreeWidgetItem *item = TV->currentItem();
    if (!item || item->data(0, kKeyRole).toInt() == 0)
        return;
    if (AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
        return;
    if (!Books.DeleteGroup(item->data(0, kKeyRole).toInt()))
        ShowMessage(msg(MsgId::CounterpartyDeleteError));
    // Reread whether or not the deletion succeeded, so the tree shows what is stored; the
    // selection returns to the root.
    TVRequeryExecute();
}

void TFrmSD_Pred::ARecDelExecute()
{
    if (Rekv->IsEmpty() || !Rekv->CanEdit())
        return;
    if (AskQuestion(msg(MsgId::CounterpartyAskDeleteDetail)) != MsgAnswer::Yes)
        return;
    Books.DeleteRequisite();
}

void TFrmSD_Pred::MovePred(int idGroup)
{
    Books.MovePred(idGroup);
}

void TFrmSD_Pred::AMoveExecute()
{
    if (Book->IsEmpty() || !Book->CanEdit())
        return;
    // Column 0 is the name the user sees, column 1 the group id, which serves the grid as its key
    // field.
    auto *model = new QStandardItemModel(0, 2);
    for (const TPredGroupRow &group : Books.GroupsByName()) {
        auto *name = new QStandardItem;
        name->setData(group.name, Qt::DisplayRole);
        auto *id = new QStandardItem;
        id->setData(group.id_group, Qt::DisplayRole);
        model->appendRow({name, id});
    }
    TFrmSelectSpr select(this);
    // The dialog lives on the stack and takes the model with it, so the id below has to be read
    // before this method returns.
    model->setParent(&select);
    select.Grd->setColumns({{QStringLiteral("ColName"), msg(MsgId::CounterpartyName), 0, {}}});
    select.Grd->setKeyField(1);
    select.Grd->setSourceModel(model);
    select.Grd->setColumnWidth(0, select.Grd->width() - 30);
    if (select.exec() != QDialog::Accepted)
        return;
    const int record = select.Grd->currentRecord();
    // The dialog can be accepted with no current record, for instance when there are no groups.
    if (record < 0)
        return;
    MovePred(model->item(record, 1)->data(Qt::DisplayRole).toInt());
}

// The four discounts carry the limits 0 and 100 and depend on the AssignClientDiscounts right, so
// someone without it can still open the dialog for the other attributes.
TFrmD_Pred::TFrmD_Pred(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Атрибуты организации"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("ADRES"), QStringLiteral("Адрес")},
                   {QStringLiteral("PHONE"), QStringLiteral("Телефон, факс")},
                   {QStringLiteral("INN"), QStringLiteral("ИНН")},
                   {QStringLiteral("PASSPORT"), QStringLiteral("Паспортные данные")},
                   {QStringLiteral("S_ACC_PRC"), QStringLiteral("Скидка на счет, %"), TEditField::Float, {}, {}, {}, 0, 100, data.Rights[Right::AssignClientDiscounts]},
                   {QStringLiteral("S_IZD_PRC"), QStringLiteral("Скидка на изделия, %"), TEditField::Float, {}, {}, {}, 0, 100, data.Rights[Right::AssignClientDiscounts]},
                   {QStringLiteral("S_AKS_PRC"), QStringLiteral("Скидка на аксессуары, %"), TEditField::Float, {}, {}, {}, 0, 100, data.Rights[Right::AssignClientDiscounts]},
                   {QStringLiteral("S_JOB_PRC"), QStringLiteral("Скидка на работы, %"), TEditField::Float, {}, {}, {}, 0, 100, data.Rights[Right::AssignClientDiscounts]}},
                  parent)
{
    resize(460, 320);
}

// The name and the value hang on different rights, so a user may be allowed to fill in a value
// without being allowed to rename the requisite.
TFrmESprPredRekv::TFrmESprPredRekv(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Реквизит клиента"),
                  {{QStringLiteral("NAME"), QStringLiteral("Реквизит"), TEditField::Text, {}, {}, {}, 0, 0, data.Rights[Right::CounterpartiesEditDetails]},
                   {QStringLiteral("FVALUE"), QStringLiteral("Значение"), TEditField::Text, {}, {}, {}, 0, 0, data.Rights[Right::CounterpartiesEdit]}},
                  parent)
{
}
