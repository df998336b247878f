/*
 * Runs the materials window: a tree of groups and a type filter choose what the list holds, and
 * the current material drives the price and grouping-type grids. ShowGroup reads the list for
 * another choice, while ReopenList reads it again after a change and keeps the grid's state.
 * Writes that go past Book call markDirty where the cached data must be read again on closing.
 * Most actions run through `guarded`, which reports an exception. Price lists go out through
 * SavePriceFile and come in through LoadPriceFile.
 */
#include "refbooks/FrmSprMat.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "core/forms/PaneToolBar.h"
#include "core/forms/cxStatusKeeper.h"
#include "orders/PageTabs.h"
#include "core/forms/ValueLists.h"
#include "orders/AccUsage.h"
#include "platform/fb/Query.h"
#include "platform/grid/DatasetModel.h"
#include "platform/grid/GridView.h"
#include "platform/text/NumberFormat.h"
#include "refbooks/FrmESprMat.h"
#include "refbooks/FrmImportMatResult.h"
#include "refbooks/FrmSD_Pred.h"
#include "refbooks/PriceListLoad.h"
#include "refbooks/RowDrag.h"
#include "refbooks/SprMat.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace {

// Where a tree item keeps its group's key; the text can repeat or change, so selection, drops and
// the group list of the import go by this.
constexpr int kKeyRole = Qt::UserRole;

// A price as the materials book's messages name it.
QString priceShown(double zena)
{
    // Up to six decimals are shown and trailing zeros are dropped, so 12.50 reads as 12.5 with the
    // separators of the user's locale.
    return formatFloat(zena, QStringLiteral("###,##0.######"), QLocale());
}

// Lists the items depth first, a parent before its children. keepExpanded and restoreExpanded
// match items by their place in this order, and GroupItems needs it for the indented list.
QList<QTreeWidgetItem *> treeItems(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items.append(*it);
    return items;
}

// Slots run from Qt's event loop, which exceptions must not pass through. Those derived from
// std::exception end here with a report; what `fn` had still to do is skipped.
void guarded(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

// Two parts side by side where the width takes both, the second under the
// first where it does not: no narrower than the wider part.
class WrappingPanel : public QWidget
{
public:
    // The grid is still empty at the first arrange, so its early return does not apply even though
    // m_sideBySide already starts as true.
    WrappingPanel(QWidget *first, QWidget *second, QWidget *parent) : QWidget(parent), m_parts{first, second}
    {
        first->setParent(this);
        second->setParent(this);
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        arrange(true);
    }

    // The layout would ask for the width of both parts side by side, and the window could then not
    // get narrow enough for them to wrap. With parts of 400 and 300 the panel asks for 400.
    QSize minimumSizeHint() const override
    {
        const QSize side = QWidget::minimumSizeHint();
        return QSize(std::max(m_parts[0]->minimumSizeHint().width(), m_parts[1]->minimumSizeHint().width()),
                     side.height());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The parts go side by side once both minimum widths and the gap fit: parts of 400 and 300
        // with a gap of 6 need 706, and at 705 the second drops below.
        arrange(width() >= m_parts[0]->minimumSizeHint().width() + m_grid->horizontalSpacing() +
                               m_parts[1]->minimumSizeHint().width());
    }

private:
    // Returns at once when both parts are placed and the form is the same. Without that, each
    // resize would rebuild the grid and announce a new geometry, which can cause a further resize.
    void arrange(bool sideBySide)
    {
        if (m_grid->count() == 2 && sideBySide == m_sideBySide)
            return;
        m_sideBySide = sideBySide;
        m_grid->removeWidget(m_parts[0]);
        m_grid->removeWidget(m_parts[1]);
        m_grid->addWidget(m_parts[0], 0, 0);
        // The second part goes to row 0, column 1 when side by side, and to row 1, column 0 when
        // wrapped.
        m_grid->addWidget(m_parts[1], sideBySide ? 0 : 1, sideBySide ? 1 : 0);
        m_grid->setColumnStretch(0, 1);
        // Two rows are higher than one.
        updateGeometry();
    }

    std::array<QWidget *, 2> m_parts;
    QGridLayout *m_grid = nullptr;
    bool m_sideBySide = true;
};

} // namespace

TFrmSprMat::TFrmSprMat(TFrmData &data, TMatTreeState &tree, QWidget *parent)
    : TFrmRefBook(data, parent), Books(data, *Book, this), TV(new QTreeWidget(this)), TipList(new QListWidget(this)),
      PagesTop(new PageTabs(this)), PagesBottom(new PageTabs(this)),
      QSprMatZena(Books.Zena), QSpTipMat(Books.Tips),
      GrdZena(new GridView(this)), GrdTip(new GridView(this)), GridStatus(new TcxGridDBTableStatus(this)),
      m_tree(tree)
{
    setWindowTitle(QStringLiteral("Материалы"));
    SetCloseAction(QStringLiteral("ACancel"), QStringLiteral("Закрыть"));
    AClose->setShortcut(Qt::Key_Escape);
    SetChooseMode(true);

    // The order matters: layOut puts the actions on buttons and bars, so createActions comes
    // before it, and layOut also ticks the type filter, so setUpGroupTree connects that list's
    // signal afterwards. `tree` is held by reference and carries the open branches from one window
    // to the next, so it must outlive this one.
    setUpList();
    setUpPricesAndTypes();
    createActions();
    layOut();
    setUpGroupTree();
    resize(1100, 640);
}

// The list: its columns, and adding, changing, deleting and choosing over the selection.
void TFrmSprMat::setUpList()
{
    // Having no current item gives -1, which is turned into 0, the same value the list is first
    // opened with.
    Books.Group = [this] { return qMax(0, SelectedGroup()); };
    Pane->Edit = [this](Dataset &row, bool isNew) {
        if (isNew && SelectedGroup() < 0) {
            ShowMessage(msg(MsgId::MaterialsChooseGroupFirst));
            return false;
        }
        // Called before the dialog opens, while the row still has the colour group it was stored
        // with.
        if (!isNew)
            Books.NoteColorGroup(row);
        return RunDialog<TFrmESprMat>(Data, row, this);
    };
    // Deleting and changing go over the selection.
    disconnect(Pane->ADel, nullptr, Pane, nullptr);
    // Without these calls the handlers connected by the base would run beside the ones below, and
    // one click would act twice.
    disconnect(Pane->AMod, nullptr, Pane, nullptr);
    disconnect(Pane->AAdd, nullptr, Pane, nullptr);
    connect(Pane->AAdd, &QAction::triggered, this, [this] { guarded([this] { AAddExecute(); }); });
    connect(Pane->AMod, &QAction::triggered, this, [this] { guarded([this] { AModExecute(); }); });
    connect(Pane->ADel, &QAction::triggered, this, [this] { guarded([this] { ADelExecute(); }); });
    disconnect(ASelect, nullptr, this, nullptr);
    connect(ASelect, &QAction::triggered, this, [this] { guarded([this] { SelectExecute(); }); });
    // "Обновить" reads the list again keeping the grid's state.
    disconnect(ARefresh, nullptr, this, nullptr);
    connect(ARefresh, &QAction::triggered, this, [this] { guarded([this] { ReopenList(); }); });
    // ReopenList stores and restores through this object, so it has to know the grid before the
    // first read.
    GridStatus->setGridView(Pane->Grd);
    disconnect(Pane->Grd, &QAbstractItemView::doubleClicked, this, nullptr);
    connect(Pane->Grd, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { SelectExecute(); }); });
    ADuble = new QAction(QStringLiteral("Копия"), Pane);
    ADuble->setObjectName(QStringLiteral("ADuble"));
    // The shortcut works while the focus is in the pane or inside it, which is why the action is
    // added to the pane; it is put on no toolbar here.
    ADuble->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    ADuble->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Pane->addAction(ADuble);
    connect(ADuble, &QAction::triggered, this, [this] { guarded([this] { ADubleExecute(); }); });
    // The bulk edit, deletion, moving and marking work on whole selected rows, so several rows can
    // be selected and a click takes the entire row.
    Pane->Grd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Pane->Grd->setSelectionBehavior(QAbstractItemView::SelectRows);
    ComboItems types, sizes, yesNo;
    FillTipMatCombo(types);
    FillTipRazmerCombo(sizes);
    FillYesNoCombo(yesNo);
    // The colour column has only the key of a colour group at this point; FormShow gives it the
    // names once they are read.
    Pane->SetColumns({{QStringLiteral("ID_MAT"), QStringLiteral("Код"), 60},
                      {QStringLiteral("ART"), QStringLiteral("Артикул"), 110},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 220},
                      {QStringLiteral("TIP_MAT"), QStringLiteral("Тип"), 110, types},
                      {QStringLiteral("UNIT"), QStringLiteral("Единица"), 60},
                      {QStringLiteral("PRC_UNIT"), QStringLiteral("Коэфф. нац."), 70},
                      {QStringLiteral("PRED_NAME"), QStringLiteral("Поставщик"), 120},
                      {QStringLiteral("TIP_RAZMER"), QStringLiteral("Тип размера"), 80, sizes},
                      {QStringLiteral("GROUP_NAME"), QStringLiteral("Группа"), 120},
                      {QStringLiteral("ID_GROUP_COLOR"), QStringLiteral("Цвет"), 100},
                      {QStringLiteral("DUBLE_RASKR"), QStringLiteral("Кроить"), 50, yesNo},
                      {QStringLiteral("VAL_NAME"), QStringLiteral("Валюта"), 60},
                      {QStringLiteral("MASSA"), QStringLiteral("Масса"), 60}});
}

// The prices of the current material, and the grouping types with its marks.
void TFrmSprMat::setUpPricesAndTypes()
{
    // Prices of the current material.
    GrdZena->setObjectName(QStringLiteral("GrdZena"));
    GrdZena->setSourceModel(new DatasetModel(QSprMatZena, this));
    BindGridToDataset(GrdZena, QSprMatZena);
    connect(GrdZena, &QAbstractItemView::doubleClicked, this, [this] {
        guarded([this] {
            const int row = QSprMatZena->currentRow();
            // The input window shows the stored purchase price, so changing it takes the right to
            // see prices as well as the right to edit them. A missing right or an empty grid ends
            // the double click silently.
            if (row < 0 || !Data.Rights[Right::MaterialsEditPrices] || !Data.Rights[Right::ViewPurchasePrices])
                return;
            bool ok = false;
            // Accepts 0 to 1e12 with four decimals. Cancelling leaves `ok` false, and nothing is
            // written.
            const double zena = QInputDialog::getDouble(this, QStringLiteral("Закуп"),
                                                        QSprMatZena->field(QStringLiteral("GROUP_NAME")).toString(),
                                                        QSprMatZena->field(QStringLiteral("ZENA")).toDouble(), 0,
                                                        1e12, 4, &ok);
            if (ok)
                SetPrice(row, zena);
        });
    });

    // Grouping types with the current material's marks.
    GrdTip->setObjectName(QStringLiteral("GrdTip"));
    GrdTip->setSourceModel(new DatasetModel(QSpTipMat, this));
    BindGridToDataset(GrdTip, QSpTipMat);
    connect(GrdTip, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { ATipGroupInvertExecute(); }); });
}

// The actions of the tree, the grouping types and the supplier.
void TFrmSprMat::createActions()
{
    AAddZag = action("AAddZag", QStringLiteral("Добавить"), &TFrmSprMat::AAddZagExecute);
    ADelZag = action("ADelZag", QStringLiteral("Удалить"), &TFrmSprMat::ADelZagExecute);
    AModZag = action("AModZag", QStringLiteral("Изменить"), &TFrmSprMat::AModZagExecute);
    AGroupPrcUnitAll = action("AGroupPrcUnitAll", QStringLiteral("Наценка"), &TFrmSprMat::AGroupPrcUnitAllExecute);
    AAddTyp = action("AAddTyp", QStringLiteral("Добавить"), &TFrmSprMat::AAddTypExecute);
    ADelTyp = action("ADelTyp", QStringLiteral("Удалить"), &TFrmSprMat::ADelTypExecute);
    ATipGroupMod = action("ATipGroupMod", QStringLiteral("Изменить"), &TFrmSprMat::ATipGroupModExecute);
    ATipGroupSetAct = new QAction(QStringLiteral("Да"), this);
    ATipGroupSetAct->setObjectName(QStringLiteral("ATipGroupSetAct"));
    connect(ATipGroupSetAct, &QAction::triggered, this, [this] { guarded([this] { ATipGroupMark(true); }); });
    ATipGroupUnAct = new QAction(QStringLiteral("Нет"), this);
    ATipGroupUnAct->setObjectName(QStringLiteral("ATipGroupUnAct"));
    connect(ATipGroupUnAct, &QAction::triggered, this, [this] { guarded([this] { ATipGroupMark(false); }); });
    ALoadPrice = action("ALoadPrice", QStringLiteral("Загрузить прайс"), &TFrmSprMat::ALoadPriceExecute);
    ASavePrice = action("ASavePrice", QStringLiteral("Выгрузить прайс"), &TFrmSprMat::ASavePriceExecute);
    APredSelect = action("APredSelect", QStringLiteral("Выбрать"), &TFrmSprMat::APredSelectExecute);
    APredClear = new QAction(QStringLiteral("X"), this);
    APredClear->setObjectName(QStringLiteral("APredClear"));
    // Connected without `guarded`, unlike its neighbours: with 0, SetPred skips the query and just
    // resets the label.
    connect(APredClear, &QAction::triggered, this, [this] { SetPred(0); });
    APredItem = action("APredItem", QStringLiteral("Элементу"), &TFrmSprMat::APredItemExecute);
    APredList = action("APredList", QStringLiteral("Списку"), &TFrmSprMat::APredListExecute);
}

// The top panel (cost price, the price lists, the supplier) above the groups, the
// type filter, the grouping types and the prices on the left, and the list.
void TFrmSprMat::layOut()
{
    auto *prices = new QWidget(this);
    auto *top = new QHBoxLayout(prices);
    top->setContentsMargins(0, 0, 0, 0);
    ChkSeb = new QCheckBox(QStringLiteral("Формирование себестоимости"), this);
    ChkSeb->setObjectName(QStringLiteral("ChkSeb"));
    ECalcKoeff = new QDoubleSpinBox(this);
    ECalcKoeff->setObjectName(QStringLiteral("ECalcKoeff"));
    ECalcKoeff->setDecimals(4);
    ECalcKoeff->setRange(0, 1000000);
    ECalcKoeff->setValue(0.0);
    top->addWidget(ChkSeb);
    top->addWidget(new QLabel(QStringLiteral("Коэфф. на отпускную цену"), this));
    top->addWidget(ECalcKoeff);
    // A button with a default action follows that action's text and enabled state, so applyRights
    // has to deal with the actions alone.
    for (QAction *a : {ALoadPrice, ASavePrice}) {
        auto *button = new QToolButton(this);
        button->setDefaultAction(a);
        top->addWidget(button);
    }
    auto *predBox = new QGroupBox(QStringLiteral(" Назначить поставщика "), this);
    predBox->setObjectName(QStringLiteral("GbPred"));
    auto *predLayout = new QHBoxLayout(predBox);
    predLayout->addWidget(new QLabel(QStringLiteral("Контрагент:"), predBox));
    LPred = new QLabel(msg(MsgId::MaterialsNotChosen), predBox);
    LPred->setObjectName(QStringLiteral("LPred"));
    LPred->setMinimumWidth(140);
    predLayout->addWidget(LPred, 1);
    for (QAction *a : {APredSelect, APredItem, APredList, APredClear}) {
        auto *button = new QToolButton(predBox);
        button->setDefaultAction(a);
        predLayout->addWidget(button);
    }
    top->addStretch(1);

    // Left: groups and the type filter above grouping types and prices.
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    auto *groupsPage = new QWidget(PagesTop);
    auto *groupsLayout = new QVBoxLayout(groupsPage);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    auto *treeTools = new TPaneToolBar(groupsPage);
    treeTools->setObjectName(QStringLiteral("ToolsZag"));
    treeTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    treeTools->addActions({AAddZag, ADelZag, AModZag, AGroupPrcUnitAll});
    groupsLayout->addWidget(treeTools);
    groupsLayout->addWidget(TV, 1);
    TV->setContextMenuPolicy(Qt::ActionsContextMenu);
    TV->addActions({AAddZag, ADelZag, AModZag});
    PagesTop->setObjectName(QStringLiteral("PagesTop"));
    PagesTop->addTab(groupsPage, QStringLiteral("Группы"));
    TipList->setObjectName(QStringLiteral("TipList"));
    FillTipMatCheckList(*TipList);
    // Every type starts ticked, so the list is not narrowed until the user or SetTypeFilter
    // unticks some.
    for (int i = 0; i < TipList->count(); ++i)
        TipList->item(i)->setCheckState(Qt::Checked);
    PagesTop->addTab(TipList, QStringLiteral("Отбор по типам материала"));

    auto *typesPage = new QWidget(PagesBottom);
    auto *typesLayout = new QVBoxLayout(typesPage);
    typesLayout->setContentsMargins(0, 0, 0, 0);
    auto *typeTools = new TPaneToolBar(typesPage);
    typeTools->setObjectName(QStringLiteral("ToolsTyp"));
    typeTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    typeTools->addActions({AAddTyp, ADelTyp, ATipGroupMod, ATipGroupSetAct, ATipGroupUnAct});
    typesLayout->addWidget(typeTools);
    typesLayout->addWidget(GrdTip, 1);
    PagesBottom->setObjectName(QStringLiteral("PagesBottom"));
    PagesBottom->addTab(typesPage, QStringLiteral("Типы группировок"));
    PagesBottom->addTab(GrdZena, QStringLiteral("Цены"));

    auto *leftSplitter = new QSplitter(Qt::Vertical, this);
    leftSplitter->setObjectName(QStringLiteral("Splitter2"));
    leftSplitter->addWidget(PagesTop);
    leftSplitter->addWidget(PagesBottom);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    // The pane leaves the layout the base gave it, because it becomes the right part of the
    // splitter.
    Body->removeWidget(Pane);
    splitter->addWidget(leftSplitter);
    splitter->addWidget(Pane);
    splitter->setSizes({280, 760});
    // The supplier box goes under the price controls on a narrow screen.
    auto *panel = new WrappingPanel(prices, predBox, this);
    panel->setObjectName(QStringLiteral("PnlTop"));
    Body->addWidget(panel);
    Body->addWidget(splitter, 1);
}

// The tree shows the chosen group; materials dragged onto a group move there,
// a group dragged onto another moves under it.
void TFrmSprMat::setUpGroupTree()
{
    // Both signals lead to the same read, as the list depends on the group and the types together.
    // Before the list is first opened ShowGroup does nothing.
    connect(TV, &QTreeWidget::currentItemChanged, this, [this] { guarded([this] { ShowGroup(); }); });
    connect(TipList, &QListWidget::itemChanged, this, [this] { guarded([this] { ShowGroup(); }); });
    // Materials dragged onto a group move there; a group dragged onto another
    // moves under it.
    DragRows(
        Pane->Grd, TV, [this] { return !Book->IsEmpty() && Data.Rights[Right::MaterialsEdit]; },
        [this](const QPoint &at) {
            // Starting the drag and dropping need different rights. A drop beside the items finds
            // no target and changes nothing.
            if (QTreeWidgetItem *target = TV->itemAt(at); target && Data.Rights[Right::TechBooksEdit])
                MoveMaterials(target->data(0, kKeyRole).toInt());
        });
    DragRows(
        TV, TV, [this] { return TV->currentItem() && SelectedGroup() > 0 && Data.Rights[Right::MaterialsEditGroups]; },
        [this](const QPoint &at) {
            // The dragged group is the current item, while the target is found by the pointer. The
            // condition of a key above 0 keeps the top item from being dragged.
            if (QTreeWidgetItem *target = TV->itemAt(at); target && Data.Rights[Right::TechBooksEdit])
                MoveGroup(SelectedGroup(), target->data(0, kKeyRole).toInt());
        });
}

// Makes an action whose name lets it be found as a child object and whose slot runs under
// `guarded`. The window is its parent and deletes it.
QAction *TFrmSprMat::action(const char *name, const QString &text, void (TFrmSprMat::*slot)())
{
    auto *a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
    return a;
}

// Runs in two guarded halves around the base call: the tree, parameter and query are made ready
// first, and the grids that depend on read data are set up afterwards. An error in one half is
// reported and does not stop the rest.
void TFrmSprMat::FormShow()
{
    guarded([this] {
        PagesTop->setCurrentIndex(0);
        PagesBottom->setCurrentIndex(0);
        TVRequery();
        // TVRequery has put the tree on its top item with signals blocked, so the parameter and
        // the query are set by hand to match it.
        Book->List.setParam(QStringLiteral("ID"), 0);
        Book->List.setSelectSql(MatListSql(CheckedTypes()));
        restoreExpanded();
    });
    TFrmRefBook::FormShow();
    guarded([this] {
        // The names are read once per showing and kept inside the function, so drawing a cell runs
        // no query.
        Pane->Grd->gridModel()->setColumnDisplay(Pane->Grd->columnByName(QStringLiteral("ColID_GROUP_COLOR")),
                                                 [items = ReadComboItems(Data.IBTransaction1, QStringLiteral("select id_group, name from SPR_COLOR_GROUP1 order by NAME"))](const QVariant &v) {
                                                     return comboCaption(items, v);
                                                 });
        // The details are opened first; the columns are then tied to the field indexes of the open
        // datasets.
        reopenDetails();
        GrdZena->setColumns({{QStringLiteral("ColGroupName"), QStringLiteral("Ценовая группа"),
                              QSprMatZena->fieldIndex(QStringLiteral("GROUP_NAME")), {}},
                             {QStringLiteral("ColZena"), QStringLiteral("Закуп"), QSprMatZena->fieldIndex(QStringLiteral("ZENA")), {}},
                             {QStringLiteral("ColZenaExp"), QStringLiteral("Отпуск"),
                              QSprMatZena->fieldIndex(QStringLiteral("ZENA_EXP")), {}}});
        GrdTip->setColumns({{QStringLiteral("ColAct"), QStringLiteral("Акт"), QSpTipMat->fieldIndex(QStringLiteral("CNT")), {}},
                            {QStringLiteral("ColName"), QStringLiteral("Наименование"),
                             QSpTipMat->fieldIndex(QStringLiteral("NAME")), {}}});
        // CNT above 0 means the current material has the mark; 0 and null leave the cell blank.
        // Column 0 is ColAct as set just above.
        GrdTip->gridModel()->setColumnDisplay(0, [](const QVariant &v) {
            return v.toInt() > 0 ? QStringLiteral("✓") : QString();
        });
        GrdTip->setColumnWidth(0, 36);
        GrdTip->setColumnWidth(1, 200);
    });
    // Comes after the columns are made, since it finds ColZena by name in order to hide it.
    applyRights();
    searchInArticle();
}

// Moves the current cell to the article column and stays on the same row. Nothing happens without
// a current cell, without that column, or when the cell is there already.
void TFrmSprMat::searchInArticle()
{
    GridView *grid = Pane->Grd;
    const QModelIndex current = grid->currentIndex();
    const int art = grid->columnByName(QStringLiteral("ColART"));
    if (current.isValid() && art >= 0 && current.column() != art)
        grid->setCurrentIndex(current.siblingAtColumn(art));
}

// Sets actions and columns by the user's rights, here mostly asked by number. It runs once the
// base has shown the window, so these states replace those set earlier.
void TFrmSprMat::applyRights()
{
    const auto &rights = Data.Rights;
    TipList->setEnabled(rights[89]);
    // Reached through their keys only (and "Изменить" through "Выбрать").
    for (QAction *a : {Pane->AAdd, Pane->ADel, Pane->AMod})
        Pane->Tools->removeAction(a);
    Pane->EnableActions();
    ADuble->setEnabled(Book->CanEdit());
    for (QAction *a : {AAddZag, ADelZag, AModZag})
        a->setEnabled(rights[70]);
    AGroupPrcUnitAll->setEnabled(rights[71]);
    for (QAction *a : {AAddTyp, ADelTyp, ATipGroupMod})
        a->setEnabled(rights[72]);
    for (QAction *a : {ATipGroupSetAct, ATipGroupUnAct})
        a->setEnabled(rights[74]);
    for (QAction *a : {APredSelect, APredClear, APredItem, APredList})
        a->setEnabled(rights[77]);
    ALoadPrice->setEnabled(rights[76]);
    ASavePrice->setEnabled(rights[75]);
    const bool purchase = rights[3];
    // The markup column, the purchase price and the cost-price controls all depend on this one
    // right and are switched together.
    Pane->Grd->setColumnHidden(Pane->Grd->columnByName(QStringLiteral("ColPRC_UNIT")), !purchase);
    ChkSeb->setEnabled(purchase);
    ECalcKoeff->setEnabled(purchase);
    // A disabled box would keep its tick, and SavePriceFile reads that tick to decide on cost
    // prices.
    if (!purchase)
        ChkSeb->setChecked(false);
    GrdZena->setColumnHidden(GrdZena->columnByName(QStringLiteral("ColZena")), !purchase);
    Pane->Grd->setFocus();
}

void TFrmSprMat::FormClose()
{
    // The open branches are noted in the shared state first, while the tree is still filled.
    keepExpanded();
    // The base reads the cache again when the book changed what it holds.
    TFrmRefBook::FormClose();
    QSprMatZena->close();
    QSpTipMat->close();
}

// Book knows just the changes stored through it. Group, price and bulk changes are written
// directly, so m_dirty stands for them and both are asked.
bool TFrmSprMat::ChangedCachedData() const
{
    return Dirty() || TFrmRefBook::ChangedCachedData();
}

bool TFrmSprMat::Dirty() const
{
    return m_dirty || Book->Changed();
}

// Reads the prices and the marks again. Called after changes that may have moved the current
// material or altered its details.
void TFrmSprMat::reopenDetails()
{
    QSprMatZena->reopen();
    QSpTipMat->reopen();
}

// Walks the group tree recursively. A null parent makes the item a top one, which happens for the
// root node alone; the children are passed their own item.
void TFrmSprMat::addNodes(QTreeWidgetItem *parent, const TMatGroupNode &node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TV);
    item->setText(0, node.name);
    item->setData(0, kKeyRole, node.id);
    for (const TMatGroupNode &child : node.children)
        addNodes(item, child);
}

void TFrmSprMat::TVRequery()
{
    // Clearing the tree and choosing an item would each emit a change of the current item, and the
    // list would be read for states that do not last.
    const QSignalBlocker block(TV);
    TV->clear();
    addNodes(nullptr, ReadMatGroupTree(Data.IBTransaction1, QStringLiteral("Все")));
    TV->sortItems(0, Qt::AscendingOrder);
    TV->collapseAll();
    // The root node always gives one top item, even when there are no groups, so index 0 is valid
    // here.
    TV->topLevelItem(0)->setExpanded(true);
    TV->setCurrentItem(TV->topLevelItem(0));
}

// The flags are kept by position in the tree walk and not by group key.
void TFrmSprMat::keepExpanded()
{
    QList<bool> &flags = m_tree.Expanded;
    flags.clear();
    for (QTreeWidgetItem *item : treeItems(TV))
        flags.append(item->isExpanded());
}

// No flags means no earlier state, and the tree stays as TVRequery left it, with the top item
// open. Items beyond the flags are closed: two flags, true and false, on three items open the
// first and close the other two.
void TFrmSprMat::restoreExpanded()
{
    const QList<bool> &flags = m_tree.Expanded;
    if (flags.isEmpty())
        return;
    const QList<QTreeWidgetItem *> items = treeItems(TV);
    for (int i = 0; i < items.size(); ++i)
        items.at(i)->setExpanded(i < flags.size() && flags.at(i));
}

// Gives -1 without a current item. Callers that need a real group test for a key above 0, which
// also leaves out the top item.
int TFrmSprMat::SelectedGroup() const
{
    const QTreeWidgetItem *item = TV->currentItem();
    return item ? item->data(0, kKeyRole).toInt() : -1;
}

// Takes the first item with the key; an unknown key leaves the selection unchanged. Signals are
// not blocked, so a changed selection reads the list.
void TFrmSprMat::SelectGroup(int idGroup)
{
    for (QTreeWidgetItem *item : treeItems(TV))
        if (item->data(0, kKeyRole).toInt() == idGroup) {
            TV->setCurrentItem(item);
            return;
        }
}

// An empty list of types ticks them all. Items are matched to MatTypes() by index, so the check
// list must be filled in that same order.
void TFrmSprMat::SetTypeFilter(const QList<int> &tipMats)
{
    const QSignalBlocker block(TipList);
    for (int i = 0; i < TipList->count(); ++i)
        TipList->item(i)->setCheckState(tipMats.isEmpty() || tipMats.contains(MatTypes().at(i)) ? Qt::Checked
                                                                                                 : Qt::Unchecked);
    // With signals blocked above, the list is read once here instead of once per item. Before the
    // window is shown nothing is open yet, and FormShow picks up the ticks.
    if (Book->List.isActive())
        ShowGroup();
}

QList<int> TFrmSprMat::CheckedTypes() const
{
    QList<int> types;
    for (int i = 0; i < TipList->count(); ++i)
        if (TipList->item(i)->checkState() == Qt::Checked)
            types.append(MatTypes().at(i));
    return types;
}

// Gives the keys of the selected rows, skipping row numbers outside the list, or the current
// material when no row is selected. The result is empty when there is no current row either.
QList<int> TFrmSprMat::SelectedIds() const
{
    QList<int> ids;
    const Dataset &list = Book->List;
    for (int row : list.selectedRows())
        if (row >= 0 && row < list.rowCount())
            ids.append(list.value(row, QStringLiteral("ID_MAT")).toInt());
    if (ids.isEmpty() && list.currentRow() >= 0)
        ids.append(list.field(QStringLiteral("ID_MAT")).toInt());
    return ids;
}

// Reads the list for the current group and the ticked types. The dataset is closed first, because
// both its parameter and its query text change.
void TFrmSprMat::ShowGroup()
{
    if (!Book->List.isActive())
        return;
    Book->List.close();
    Book->List.setParam(QStringLiteral("ID"), qMax(0, SelectedGroup()));
    Book->List.setSelectSql(MatListSql(CheckedTypes()));
    Book->List.open();
    searchInArticle();
}

// Runs `change`, if given, and reads the list again with the grid's state kept. A change that
// returns false skips the reading, but the state is still restored and the details are read again.
void TFrmSprMat::ReopenList(const std::function<bool()> &change)
{
    GridView *grid = Pane->Grd;
    const bool keep = !Book->IsEmpty();
    // Stored before the change, which can itself disturb the grid. An empty list has no state
    // worth keeping, and a list that became empty gets none back.
    if (keep)
        GridStatus->Store();
    if (!change || change()) {
        grid->setUpdatesEnabled(false);
        // Drawing is switched back on when the block ends, even if reopening throws; otherwise the
        // grid would stay frozen.
        const auto redraw = qScopeGuard([grid] { grid->setUpdatesEnabled(true); });
        Book->List.reopen();
    }
    searchInArticle();
    if (keep && !Book->IsEmpty())
        GridStatus->Restore();
    reopenDetails();
}

// Serves both the select action and a double click. What it does depends on the mode: it opens the
// editor, calls SelectAction with the window left open, or accepts and closes.
void TFrmSprMat::SelectExecute()
{
    if (Book->IsEmpty())
        return;
    // With the focus in another control, such as the tree, the action is ignored. The grid's own
    // child widgets count as the grid.
    QWidget *focus = focusWidget();
    if (focus && focus != Pane->Grd && !Pane->Grd->isAncestorOf(focus))
        return;
    if (EditMode) {
        if (Pane->AMod->isEnabled())
            AModExecute();
    } else if (SelectAction) {
        SelectAction();
    } else {
        accept();
    }
}

// The group is checked before Book->Add, so that no new row is begun in vain.
void TFrmSprMat::AAddExecute()
{
    if (SelectedGroup() < 0) {
        ShowMessage(msg(MsgId::MaterialsChooseGroupFirst));
        return;
    }
    Book->Add([this](Dataset &row) { return Pane->Edit(row, true); });
    reopenDetails();
}

// On an empty list this adds a material instead. One selected material goes through the full
// dialog, several through the bulk one.
void TFrmSprMat::AModExecute()
{
    if (!Book->CanEdit())
        return;
    if (Book->IsEmpty()) {
        AAddExecute();
        return;
    }
    const QList<int> ids = SelectedIds();
    if (ids.size() > 1) {
        TFrmESelSprMat dialog(Data, ids, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const TMatBulkEdit edit = dialog.Edit();
        // Accepting the bulk dialog without a chosen change writes nothing and leaves the window
        // clean.
        if (edit.lines.isEmpty())
            return;
        // A write that does not succeed ends here: the list is not read again and the data is not
        // marked as changed.
        if (!RunBookWrite([&] { ApplyMatBulkEdit(Data.IBTransaction1, ids, edit); }))
            return;
        markDirty();
        ReopenList();
        return;
    }
    // Storing the row regroups a grouped grid: its state is kept before.
    ReopenList([this] { return Book->Modify([this](Dataset &row) { return Pane->Edit(row, false); }); });
}

void TFrmSprMat::ADelExecute()
{
    if (!Book->CanEdit() || Book->IsEmpty())
        return;
    const QList<int> ids = SelectedIds();
    if (AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
        return;
    // Key and row number are noted before the deletion, as both are needed once the list has been
    // read again.
    const int current = Book->CurrentKey().toInt();
    const int row = Book->List.currentRow();
    // Returns the materials that could not be deleted. Of 5 selected with 2 kept, 3 are gone, so
    // the data is marked and the message shown; with all 5 kept there is just the message.
    const QList<int> kept = Books.Delete(ids);
    if (kept.size() < ids.size())
        markDirty();
    ReopenList();
    // The focused material gone, the focus stays at its place in the list.
    if (!Book->IsEmpty() && ids.contains(current) && !kept.contains(current))
        Pane->Grd->selectionModel()->setCurrentIndex(
            Pane->Grd->indexOfRecord(qBound(0, row, Book->List.rowCount() - 1)), QItemSelectionModel::NoUpdate);
    if (!kept.isEmpty())
        ShowMessage(msg(MsgId::MaterialsNotAllDeleted));
}

void TFrmSprMat::ADubleExecute()
{
    if (!Book->CanEdit() || Book->IsEmpty())
        return;
    // The copy goes through the same dialog as a new material. The result names the price groups
    // whose prices did not come over as they were, and an empty list needs no message.
    const TMatCopy copy = Books.Duplicate([this](Dataset &row) { return RunDialog<TFrmESprMat>(Data, row, this); });
    reopenDetails();
    if (copy.differing.isEmpty())
        return;
    QStringList groups;
    for (const TMatCopy::Difference &d : copy.differing)
        groups << (d.write.outcome == TPriceWrite::Outcome::Deleted ? msgFormat(MsgId::MaterialsCopyPriceDeleted, d.group)
                                                                     : d.group);
    ShowMessage(msgFormat(MsgId::MaterialsCopyPricesChanged, groups.join(QStringLiteral(", "))));
}

// Returns true for a written price alone. If the stored price was changed or deleted meanwhile,
// the user is told which, with the stored value for a changed one.
bool TFrmSprMat::SetPrice(int row, double zena)
{
    const TPriceWrite write = Books.SetPrice(row, zena);
    switch (write.outcome) {
    case TPriceWrite::Outcome::Written:
        markDirty();
        return true;
    case TPriceWrite::Outcome::Changed:
        ShowMessage(msgFormat(MsgId::MaterialsPriceChanged, priceShown(write.stored.value_or(0))));
        break;
    case TPriceWrite::Outcome::Deleted:
        ShowMessage(msg(MsgId::MaterialsPriceDeleted));
        break;
    }
    return false;
}

void TFrmSprMat::AAddZagExecute()
{
    // TVRequery rebuilds the tree with its branches closed, so the open ones are noted before and
    // restored at the end.
    keepExpanded();
    const TLineAnswer name = AskLine(QStringLiteral("Новая группа"), QStringLiteral("Новая группа"), this);
    if (name.ok) {
        AddMatGroup(Data.IBTransaction1, name.text, qMax(0, SelectedGroup()));
        markDirty();
        TVRequery();
    }
    // Makes room for one more item. After a cancel the extra flag lies past the last item and is
    // not read.
    m_tree.Expanded.append(false);
    restoreExpanded();
}

void TFrmSprMat::AModZagExecute()
{
    QTreeWidgetItem *item = TV->currentItem();
    const int group = SelectedGroup();
    if (!item || group <= 0)
        return;
    // What is read here, before the dialog, is handed to ModMatGroup as the state the user saw, so
    // that a change made meanwhile can be noticed.
    const std::optional<TMatGroupRow> read = ReadMatGroup(Data.IBTransaction1, group);
    if (!read)
        return;
    TFrmESprGMat dialog(Data, this);
    dialog.EName->setText(read->name);
    // A group without a markup is shown with 1.
    dialog.EKoeff_Put->setValue(read->prcUnit.isNull() ? 1.0 : read->prcUnit.toDouble());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (ModMatGroup(Data.IBTransaction1, group, *read, dialog.EName->text().trimmed(), dialog.EKoeff_Put->value())) {
        markDirty();
    } else {
        // Changed on another workstation meanwhile: nothing written, the
        // group shown as stored.
        ShowMessage(msg(MsgId::DbErrorLockConflict));
    }
    // Read again after success and conflict alike, so the tree shows the stored name. A group that
    // is gone leaves the text as it is.
    if (const std::optional<TMatGroupRow> stored = ReadMatGroup(Data.IBTransaction1, group))
        item->setText(0, stored->name);
    ReopenList();
}

void TFrmSprMat::ADelZagExecute()
{
    const int group = SelectedGroup();
    if (group <= 0 || AskQuestion(msg(MsgId::AskDelete)) != MsgAnswer::Yes)
        return;
    // The database comes first: if this throws, the tree below has not been touched.
    DelMatGroup(Data.IBTransaction1, group);
    markDirty();
    QTreeWidgetItem *item = TV->currentItem();
    QTreeWidgetItem *parent = item->parent();
    // What the group held now hangs under its parent.
    while (item->childCount() > 0)
        parent->addChild(item->takeChild(0));
    parent->sortChildren(0, Qt::AscendingOrder);
    delete item;
    TV->setCurrentItem(parent);
}

void TFrmSprMat::AGroupPrcUnitAllExecute()
{
    // The markup of all groups is overwritten, so the question comes before the dialog for the
    // number.
    if (AskQuestion(msg(MsgId::MaterialsAskMarkupAllGroups)) != MsgAnswer::Yes)
        return;
    TFrmGetKoeffGroup dialog(this);
    dialog.cxSpinEdit1->setValue(1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetMarkupAll(Data.IBTransaction1, dialog.cxSpinEdit1->value());
    markDirty();
    ReopenList();
    ShowMessage(msg(MsgId::MaterialsMarkupSet));
}

void TFrmSprMat::AAddTypExecute()
{
    const TLineAnswer name =
        AskLine(QStringLiteral("Наименование"), msg(MsgId::MaterialsNewGroupingType), this, QStringLiteral("Тип группировки"));
    if (!name.ok)
        return;
    fb::Transaction &tr = Data.IBTransaction1;
    // The new type and its mark on the current material are committed together. With an empty list
    // there is no material to mark; that counts as marked, and no message follows.
    TUnitOfWork unit(tr);
    const int id = AddTipGroup(tr, name.text);
    // The type is kept even when the current material is gone.
    const bool marked = Book->IsEmpty() || MarkTipGroup(tr, {Book->List.field(QStringLiteral("ID_MAT")).toInt()}, id, true);
    unit.Commit();
    if (!marked)
        ShowMessage(msg(MsgId::MainRowNotFound));
    QSpTipMat->reopen();
    QSpTipMat->locate(QStringLiteral("ID_TIP_GROUP"), id);
}

void TFrmSprMat::ATipGroupModExecute()
{
    if (QSpTipMat->isEmpty())
        return;
    // The key is kept in a variable because reopening loses the position; `locate` then returns to
    // the renamed type.
    const QVariant id = QSpTipMat->field(QStringLiteral("ID_TIP_GROUP"));
    const TLineAnswer name = AskLine(QStringLiteral("Наименование"), QSpTipMat->field(QStringLiteral("NAME")).toString(),
                                     this, QStringLiteral("Тип группировки"));
    if (!name.ok)
        return;
    RenameTipGroup(Data.IBTransaction1, id.toInt(), name.text);
    QSpTipMat->reopen();
    QSpTipMat->locate(QStringLiteral("ID_TIP_GROUP"), id);
}

void TFrmSprMat::ADelTypExecute()
{
    if (QSpTipMat->isEmpty() || AskQuestion(msg(MsgId::MaterialsAskDeleteGroupingType)) != MsgAnswer::Yes)
        return;
    DeleteTipGroup(Data.IBTransaction1, QSpTipMat->field(QStringLiteral("ID_TIP_GROUP")).toInt());
    QSpTipMat->reopen();
}

// Sets or clears the current grouping type on all selected materials at once. The grid is read
// again even after a failed mark, so it shows what is stored.
void TFrmSprMat::ATipGroupMark(bool mark)
{
    if (QSpTipMat->isEmpty())
        return;
    const QList<int> ids = Book->IsEmpty() ? QList<int>() : SelectedIds();
    if (ids.isEmpty()) {
        ShowMessage(msg(MsgId::MaterialsNoneSelected));
        return;
    }
    const QVariant id = QSpTipMat->field(QStringLiteral("ID_TIP_GROUP"));
    if (!MarkTipGroup(Data.IBTransaction1, ids, id.toInt(), mark))
        ShowMessage(msg(MsgId::MainRowNotFound));
    QSpTipMat->reopen();
    QSpTipMat->locate(QStringLiteral("ID_TIP_GROUP"), id);
}

// A double click does not pass through the actions, so the right is checked by way of the enabled
// state of one of them.
void TFrmSprMat::ATipGroupInvertExecute()
{
    if (QSpTipMat->isEmpty() || !ATipGroupSetAct->isEnabled())
        return;
    // CNT of 0 sets the mark and a higher one clears it. The count belongs to the current
    // material, but the outcome is applied to the whole selection.
    ATipGroupMark(QSpTipMat->field(QStringLiteral("CNT")).toInt() == 0);
}

// Keeps the supplier for the actions that assign it to an item or to the list, and for the price
// import. An id of 0 or less means none and runs no query.
void TFrmSprMat::SetPred(int idPred)
{
    m_idPred = idPred;
    QString name = msg(MsgId::MaterialsNotChosen);
    if (idPred > 0) {
        fb::Query q(Data.IBTransaction1, QStringLiteral("select name from spr_pred where id_pred = :id_pred"));
        q.setParam(QStringLiteral("id_pred"), idPred);
        q.execute();
        if (q.next())
            name = q.toString(0);
    }
    LPred->setText(name);
}

void TFrmSprMat::APredSelectExecute()
{
    TFrmSD_Pred book(Data, this);
    book.SetChooseMode(true);
    // Accepting without a row gives a null key, and the earlier choice then stays.
    if (book.exec() == QDialog::Accepted && !book.SelectedKey().isNull())
        SetPred(book.SelectedKey().toInt());
}

// Assigns the supplier to the current material alone, even when several rows are selected.
void TFrmSprMat::APredItemExecute()
{
    if (Book->IsEmpty())
        return;
    if (!SetMatsPred(Data.IBTransaction1, {Book->List.field(QStringLiteral("ID_MAT")).toInt()}, m_idPred))
        ShowMessage(msg(MsgId::MainRowNotFound));
    ReopenList();
}

void TFrmSprMat::APredListExecute()
{
    if (Book->IsEmpty())
        return;
    Dataset &list = Book->List;
    // All rows are fetched before the loop, so materials not yet scrolled to get the supplier too.
    // The selection plays no part here.
    list.fetchAll();
    QList<int> ids;
    for (int row = 0; row < list.rowCount(); ++row)
        ids.append(list.value(row, QStringLiteral("ID_MAT")).toInt());
    if (!SetMatsPred(Data.IBTransaction1, ids, m_idPred))
        ShowMessage(msg(MsgId::MainRowNotFound));
    ReopenList();
}

void TFrmSprMat::MoveMaterials(int idGroup)
{
    const QList<int> ids = SelectedIds();
    if (ids.isEmpty())
        return;
    fb::Transaction &tr = Data.IBTransaction1;
    bool held = false;
    {
        // The inner block ends the unit of work before a message is shown, so the transaction does
        // not wait for the user. The target group is held first, and without it nothing is moved
        // or committed.
        TUnitOfWork unit(tr);
        held = HoldMatGroup(tr, idGroup);
        if (held) {
            SetMatsColumn(tr, ids, QStringLiteral("id_group"), idGroup);
            unit.Commit();
        }
    }
    if (!held) {
        ShowMessage(msg(MsgId::MainRowNotFound));
        return;
    }
    markDirty();
    ReopenList();
}

// Two refusals are told apart: false means the move is not possible in the tree, and a conflict
// means that a row is no longer there. After either one the tree stays as it was.
void TFrmSprMat::MoveGroup(int idGroup, int target)
{
    if (idGroup <= 0)
        return;
    try {
        if (!MoveMatGroup(Data.IBTransaction1, idGroup, target)) {
            ShowMessage(msg(MsgId::MaterialsMoveImpossible));
            return;
        }
    } catch (const TBookConflict &) {
        ShowMessage(msg(MsgId::MainRowNotFound));
        return;
    }
    markDirty();
    // The rebuilt tree stands on its top item without having read the list; SelectGroup then moves
    // to the group and so causes the read.
    TVRequery();
    TV->expandAll();
    SelectGroup(idGroup);
}

void TFrmSprMat::ASavePriceExecute()
{
    // An Excel 97-2003 workbook unless the user names or chooses an .xlsx.
    const QString xls = QStringLiteral("Microsoft Excell (*.xls)");
    const QString xlsx = QStringLiteral("Microsoft Excel (*.xlsx)");
    // Goes in as the filter to preselect and comes back as the one the user picked, which helps
    // decide the file's format.
    QString chosen = xls;
    const QString file = QFileDialog::getSaveFileName(this, ASavePrice->text(), GetDocumentsFolder(),
                                                      xls + QStringLiteral(";;") + xlsx, &chosen);
    if (file.isEmpty())
        return;
    const int written = SavePriceFile(PriceListFileName(file, chosen == xlsx));
    ShowMessage(msg(MsgId::MaterialsExported).replace(QLatin1String("%d"), QString::number(written)));
}

// Writes the whole list, not the selection, and returns the number of price rows, which can differ
// from the number of materials.
int TFrmSprMat::SavePriceFile(const QString &fileName)
{
    TWaitPopup wait(msg(MsgId::MaterialsPleaseWait));
    Dataset &list = Book->List;
    // Fetching moves through the list, so the current material is remembered by key and located
    // again afterwards.
    const QVariant current = Book->CurrentKey();
    list.fetchAll();
    QList<TPriceSource> materials;
    materials.reserve(list.rowCount());
    // The field indexes are looked up once here, so the loop does not search by name for every
    // row.
    const int id = list.fieldIndex(QStringLiteral("ID_MAT")), art = list.fieldIndex(QStringLiteral("ART")),
              name = list.fieldIndex(QStringLiteral("NAME")), unit = list.fieldIndex(QStringLiteral("UNIT")),
              koeff = list.fieldIndex(QStringLiteral("KOEFF")), val = list.fieldIndex(QStringLiteral("VAL_NAME")),
              prc = list.fieldIndex(QStringLiteral("PRC_UNIT"));
    for (int row = 0; row < list.rowCount(); ++row) {
        // A material without a markup counts with 1, so the factor leaves its price unchanged.
        const QVariant markup = list.value(row, prc);
        materials.append({list.value(row, id).toInt(), list.value(row, art).toString(), list.value(row, name).toString(),
                          list.value(row, unit).toString(), list.value(row, koeff).toDouble(),
                          list.value(row, val).toString(), markup.isNull() ? 1.0 : markup.toDouble()});
    }
    // The right is checked again along with the tick, so cost prices do not depend on the state of
    // a control alone.
    const bool cost = ChkSeb->isChecked() && Data.Rights[Right::ViewPurchasePrices];
    const TQXPriceMatArr rows = CollectPriceRows(Data.IBTransaction1, materials, cost, ECalcKoeff->value());
    Book->Locate(current);
    SavePriceListXls(rows, fileName);
    wait.SetText(msg(MsgId::MaterialsOperationDone));
    return int(rows.size());
}

void TFrmSprMat::ALoadPriceExecute()
{
    const QString file = QFileDialog::getOpenFileName(this, ALoadPrice->text(), GetDocumentsFolder(),
                                                      QStringLiteral("Excel (*.xlsx *.xls)"));
    if (!file.isEmpty())
        LoadPriceFile(file);
    ReopenList();
}

// Works in stages: read the file, show the reader's messages, plan the changes, let the user
// decide in the result window, then apply. Cancelling at the progress or result window returns
// false before anything is written.
bool TFrmSprMat::LoadPriceFile(const QString &fileName)
{
    TPriceListRead read;
    if (!ReadPriceListWithProgress(this, fileName, read))
        return false;
    if (!read.messages.isEmpty())
        ShowMessage(read.messages.join(QLatin1Char('\n')));
    const TPricePlan plan = PlanPriceLoad(Data.IBTransaction1, read.rows);
    TFrmImportMatResult result(Data, plan.results, GroupItems(), qMax(0, SelectedGroup()), m_idPred, this);
    if (result.exec() != QDialog::Accepted)
        return false;
    TPriceLoadOptions options = result.Options();
    // The base currency comes from the settings and replaces whatever the options held.
    options.idVal = Settings().VAL_BASE;
    TPriceLoadCount count;
    try {
        count = ApplyPriceLoad(Data.IBTransaction1, plan.lines, options);
    } catch (const std::exception &e) {
        // Nothing of the load was written.
        ReportError(e);
        return false;
    }
    markDirty();
    QStringList text{msg(MsgId::MaterialsLoadDone)};
    if (!count.skipped.isEmpty()) {
        // A few rows by name, enough to find them in the result window.
        constexpr int kNamed = 20;
        text << msgFormat(MsgId::MaterialsLoadSkipped, int(count.skipped.size()));
        // `source` is an index into read.rows, so those rows must stay unchanged until here. It
        // counts from 0, and the message adds 1.
        for (const TPriceSkip &skip : count.skipped.mid(0, kNamed)) {
            const TQXPriceMat &row = read.rows.at(skip.source);
            text << (skip.write.outcome == TPriceWrite::Outcome::Deleted
                         ? msgFormat(MsgId::MaterialsLoadSkippedDeleted, skip.source + 1, row.art, row.color)
                         : msgFormat(MsgId::MaterialsLoadSkippedRow, skip.source + 1, row.art, row.color,
                                     priceShown(skip.write.stored.value_or(0))));
        }
        // With 27 skipped rows, 20 are named and the last line speaks of 7 more. With 20 or fewer,
        // all are named and this line is left out.
        if (count.skipped.size() > kNamed)
            text << msgFormat(MsgId::MaterialsLoadSkippedMore, int(count.skipped.size()) - kNamed);
    }
    ShowMessage(text.join(QLatin1Char('\n')));
    return true;
}

// Turns the tree into a flat combo list with three spaces per level: the top item has none, and a
// group two levels down is indented by six. The keys go along as the values.
ComboItems TFrmSprMat::GroupItems() const
{
    ComboItems items;
    for (QTreeWidgetItem *item : treeItems(TV)) {
        int level = 0;
        for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent())
            ++level;
        items.append({QString(level * 3, QLatin1Char(' ')) + item->text(0), item->data(0, kKeyRole)});
    }
    return items;
}

void ChooseMaterials(TFrmData &data, TMatTreeState &tree, QWidget *parent, int tipMat,
                     const std::function<void(int)> &choose, bool once)
{
    // The window lives on the stack and is run modally, so the references caught by the callback
    // below stay valid while it can be called.
    TFrmSprMat book(data, tree, parent);
    if (tipMat > 0)
        book.SetTypeFilter({tipMat});
    // For repeated choosing, each selection calls `choose` and the window stays open. With `once`
    // there is no callback: selecting accepts the window, and the material is passed on after it
    // closes.
    if (!once)
        book.SelectAction = [&book, &choose] {
            if (!book.Book->IsEmpty())
                choose(book.Book->List.field(QStringLiteral("ID_MAT")).toInt());
        };
    if (book.exec() == QDialog::Accepted && once && !book.Book->IsEmpty())
        choose(book.Book->List.field(QStringLiteral("ID_MAT")).toInt());
}
