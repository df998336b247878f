/*
 * Edits the fittings settings in one window: fittings types, their variants, the limits by side,
 * and a tree of specification rows with four detail lists below it. TFurnBooks holds the data, and
 * the form's panes, models and actions all work on its books and their current rows. The
 * constructor creates the models and panes first and then places them in splitters and tabs.
 * Changes to rows or their details lead to a reload of the row list, because the tree shows counts
 * and names read with it. FormShow opens the side and row lists and returns to the rows last used,
 * and FormClose stores those and closes the lists.
 */
#include "refbooks/FrmERshFurns.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "core/forms/ValueLists.h"
#include "orders/AccUsage.h"
#include "refbooks/FrmERshFurnsDialogs.h"
#include "refbooks/FurnBooks.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FurnModels.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// FormShow reads the last position under this key and FormClose writes it, so both must use the
// same one.
const QString kPlace = QStringLiteral("Forms\\GridNstrFurns");

// Leaves the cell empty for a count of 0. A null value or text that is no number also converts to
// 0 and shows as empty.
QString blankZero(const QVariant &v)
{
    return v.toInt() == 0 ? QString() : v.toString();
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Puts a bold caption above a widget. The layout makes the new box the parent of the content, so
// the box owns it from then on, and the stretch of 1 gives the content all the spare height.
QWidget *titled(const QString &title, QWidget *content, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption(title, box));
    layout->addWidget(content, 1);
    return box;
}

} // namespace

// Var and the other books are taken from *Books, so Books must be initialised before them. C++
// follows the order in which the class declares its members, not the order of this list, so moving
// the declarations can break this.
TFrmERshFurns::TFrmERshFurns(TFrmData &data, TMatTreeState &materials, QWidget *parent)
    : TFrmRefBook(data, parent), Books(std::make_unique<TFurnBooks>(data, *Book, this)), Var(Books->Var),
      Side(Books->Side), Str(Books->Str), Elems(Books->Elems), Kompl(Books->Kompl), Params(Books->Params),
      Prim(Books->Prim)
{
    setWindowTitle(QStringLiteral("Настройки фурнитуры"));
    // These calls come before the layout below because it needs what they make: VarPane, GrdSides,
    // and for rowsPage the tree and the four detail panes. Called earlier, rowsPage would work
    // with widgets that do not exist yet.
    setupTypes();
    setupVariants();
    setupSides();
    setupRows();
    setupDetails();
    // The materials book in its choose mode, open until the user closes it.
    ChooseMaterials = [this, &materials](const std::function<void(int)> &chosen) {
        ::ChooseMaterials(Data, materials, this, 0, chosen, false);
    };

    auto *left = new QSplitter(Qt::Vertical, this);
    left->setObjectName(QStringLiteral("SplitterLeft"));
    // The base window has already put Pane into the Body layout; it is taken out so that it can
    // move into the titled box in the left splitter.
    Body->removeWidget(Pane);
    left->addWidget(titled(QStringLiteral("Виды фурнитуры"), Pane, left));
    left->addWidget(titled(QStringLiteral("Варианты комплектации"), VarPane, left));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(GrdSides, QStringLiteral("Ограничения по сторонам"));
    PageControl1->addTab(rowsPage(), QStringLiteral("Спецификация"));

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(left);
    splitter->addWidget(PageControl1);
    splitter->setSizes({380, 820});
    Body->addWidget(splitter, 1);
    WindowToolBar();
    ARefresh->setVisible(false);
    resize(1200, 720);
}

// Books is a unique_ptr, which needs the complete TFurnBooks type to delete it. That type is
// included here, so the destructor is defined here.
TFrmERshFurns::~TFrmERshFurns() = default;

void TFrmERshFurns::setupTypes()
{
    for (auto [a, name] : {std::pair{Pane->AAdd, "AFurnsAdd"}, {Pane->ADel, "AFurnsDel"}, {Pane->AMod, "AFurnsMod"}})
        a->setObjectName(QLatin1String(name));
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 250}});
    Pane->Edit = [this](Dataset &row, bool isNew) {
        return EditNameLine(row, QStringLiteral("NAME"), msg(MsgId::FittingsType), QString(), isNew, this);
    };
}

void TFrmERshFurns::setupVariants()
{
    VarPane = new TBookPane(*Var, QStringLiteral("Var"), false, this);
    VarPane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 200},
                         {QStringLiteral("CNT_STOR"), QStringLiteral("Сторон"), 60}});
    VarPane->Edit = [this](Dataset &row, bool isNew) {
        // A variant belongs to a fittings type, so a new one is refused while there are no types.
        // The test comes first, and the dialog is then not opened at all.
        return !(isNew && Book->IsEmpty()) && RunDialog<TFrmERshFurnVar>(Data, row, this);
    };
    AVarCopy = new QAction(QStringLiteral("Копировать"), VarPane);
    AVarCopy->setObjectName(QStringLiteral("AVarCopy"));
    VarPane->Tools->addAction(AVarCopy);
    connect(AVarCopy, &QAction::triggered, this, &TFrmERshFurns::AVarCopyExecute);
}

void TFrmERshFurns::setupSides()
{
    // The stored mark T reads "Да" and F shows as an empty cell, so the axis sides stand out.
    // WriteSide accepts both the caption and the mark.
    const ComboItems axis{{QStringLiteral("Да"), QStringLiteral("T")}, {QString(), QStringLiteral("F")}};
    // The second list names the same columns without N_STOR, the number that identifies the side.
    SidesModel = new TFurnTableModel(Side->List,
                                     {{QStringLiteral("N_STOR"), QStringLiteral("Сторона")},
                                      {QStringLiteral("W_MIN"), QStringLiteral("Длина MIN")},
                                      {QStringLiteral("W_MAX"), QStringLiteral("Длина MAX")},
                                      {QStringLiteral("ALP_MIN"), QStringLiteral("Угол MIN")},
                                      {QStringLiteral("ALP_MAX"), QStringLiteral("Угол MAX")},
                                      {QStringLiteral("R_MIN"), QStringLiteral("Радиус MIN")},
                                      {QStringLiteral("R_MAX"), QStringLiteral("Радиус MAX")},
                                      {QStringLiteral("IS_ROTATE"), QStringLiteral("Ось"), 60, axis}},
                                     {QStringLiteral("W_MIN"), QStringLiteral("W_MAX"), QStringLiteral("ALP_MIN"),
                                      QStringLiteral("ALP_MAX"), QStringLiteral("R_MIN"), QStringLiteral("R_MAX"),
                                      QStringLiteral("IS_ROTATE")},
                                     this);
    // A cell typed into the grid goes through WriteSide, which returns false if the value was not
    // taken.
    SidesModel->write = [this](int record, const QString &field, const QVariant &value) {
        return WriteSide(record, field, value);
    };
    GrdSides = new QTableView(this);
    GrdSides->setObjectName(QStringLiteral("GrdSides"));
    GrdSides->setModel(SidesModel);
    GrdSides->verticalHeader()->hide();
    GrdSides->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdSides->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    // The side table is flat, so a view row and a dataset record have the same number and convert
    // directly; -1 stands for no row.
    BindViewToDataset(
        GrdSides, Side->List, [](const QModelIndex &i) { return i.isValid() ? i.row() : -1; },
        [this](int r) { return SidesModel->index(r, 0); });
}

// Stores one cell of the side grid without a dialog: checks the state and the record number, turns
// the typed text into the stored form, then changes that record through the Side book. False means
// that nothing was written.
bool TFrmERshFurns::WriteSide(int record, const QString &field, const QVariant &value)
{
    // Outside Browse the dataset is closed or already busy with an edit, and moving the current
    // row would disturb it. The range check covers a record number that no longer fits the list.
    if (Side->List.state() != Dataset::Browse || record < 0 || record >= Side->List.rowCount())
        return false;
    QVariant stored = value;
    if (field == QStringLiteral("IS_ROTATE")) {
        // "Да" (or the stored mark) is the axis, anything else none.
        const QString text = value.toString().trimmed();
        stored = text == QStringLiteral("Да") || text == QStringLiteral("T") ? QStringLiteral("T") : QStringLiteral("F");
    } else {
        // Every field but the axis holds a whole number. " 90 " is stored as 90, while "90.5" and
        // an empty cell fail to convert and leave the old value in place.
        bool ok = false;
        stored = value.toString().trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // Modify works on the current row, so the edited record has to become current first.
    Side->List.setCurrentRow(record);
    return Side->Modify([&](Dataset &row) {
        row.setField(field, stored);
        return true;
    });
}

void TFrmERshFurns::setupRows()
{
    // One callback serves adding and changing: the caller says whether the row is a group header,
    // and that picks the group dialog or the element dialog.
    EditStr = [this](Dataset &row, bool header) {
        return header ? RunDialog<TFrmEStrFurnGroup>(row, this) : RunDialog<TFrmEStrFurnElem>(Data, row, this);
    };

    ComboItems fixing;
    // These items let the VID_RSH column show captions instead of stored numbers.
    FillFurnVidRshCombo(fixing);
    // Str->List is a flat list; the model makes a tree of it from IDX, the row's own number, and
    // ID_UPPER, the number of the row above it. The three count columns go through blankZero, so
    // only rows that have details show a number there.
    StrModel = new TFurnRowsModel(Str->List, QStringLiteral("IDX"), QStringLiteral("ID_UPPER"),
                                  {{QStringLiteral("X_NAME"), QStringLiteral("Диапазон применимости"), 200},
                                   {QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 90},
                                   {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 200},
                                   {QStringLiteral("COLOR_NAME"), QStringLiteral("Цвет"), 90},
                                   {QStringLiteral("CNT_M"), QStringLiteral("Мат"), 40, {}, blankZero},
                                   {QStringLiteral("CNT_K"), QStringLiteral("Ком."), 40, {}, blankZero},
                                   {QStringLiteral("CNT_P"), QStringLiteral("Пар."), 40, {}, blankZero},
                                   {QStringLiteral("KOL"), QStringLiteral("Кол"), 45},
                                   {QStringLiteral("VID_RSH"), QStringLiteral("Крепить"), 90, fixing},
                                   {QStringLiteral("ID_ELEM"), QStringLiteral("Сторона"), 60}},
                                  this);
    TreeStr = new QTreeView(this);
    TreeStr->setObjectName(QStringLiteral("TreeStr"));
    TreeStr->setModel(StrModel);
    TreeStr->setUniformRowHeights(true);
    TreeStr->setAllColumnsShowFocus(true);
    // Double-click opens the edit dialog, connected below, so editing inside the cell is switched
    // off.
    TreeStr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The widths repeat those of the ten columns above in the same order. A new column means
    // changing the count and this list together, because at() must not be asked for an index past
    // its end.
    for (int i = 0; i < 10; ++i)
        TreeStr->setColumnWidth(i, QList<int>{200, 90, 200, 90, 40, 40, 40, 45, 90, 60}.at(i));
    // A view forgets its expanded branches when the model is reset, so the tree is opened again
    // after each reload.
    connect(StrModel, &QAbstractItemModel::modelReset, TreeStr, &QTreeView::expandAll);
    // A row number in a tree counts only within its parent, so unlike the side grid this one lets
    // the model translate between index and record.
    BindViewToDataset(
        TreeStr, Str->List, [this](const QModelIndex &i) { return StrModel->record(i); },
        [this](int r) { return StrModel->indexOfRecord(r); });
    connect(TreeStr, &QAbstractItemView::doubleClicked, this, &TFrmERshFurns::ARshModExecute);
}

// Builds the specification tab: toolbar, row tree and the four detail tabs. TreeStr and the detail
// panes must exist by now, since the tree also receives the shortcuts of the toolbar actions.
QWidget *TFrmERshFurns::rowsPage()
{
    auto *page = new QWidget(this);
    auto *tools = new QToolBar(page);
    tools->setObjectName(QStringLiteral("ToolsStr"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto action = [this, tools](const char *name, const QString &text, const QKeySequence &key,
                                      const std::function<void()> &handler) {
        auto *a = new QAction(text, tools);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // With this context a key works only while the focus is in a widget that holds the
            // action or in a child of it, hence the addition to the tree. Delete pressed in a
            // detail list below therefore does not delete the specification row.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            TreeStr->addAction(a);
        }
        tools->addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    ARshAddGroup = action("ARshAddGroup", QStringLiteral("Группу"), {}, [this] { ARshAddGroupExecute(); });
    // Each material chosen makes a row.
    ARshAdd = action("ARshAdd", QStringLiteral("Добавить"), Qt::Key_Insert, [this] {
        // There must be a row to add under, and ChooseMaterials must be set, because calling an
        // empty function object would throw.
        if (!Str->IsEmpty() && ChooseMaterials)
            ChooseMaterials([this](int idMat) { AAddMatInSpec(idMat); });
    });
    ARshDel = action("ARshDel", QStringLiteral("Удалить"), Qt::Key_Delete, [this] { ARshDelExecute(); });
    ARshMod = action("ARshMod", QStringLiteral("Изменить"), Qt::Key_F3, [this] { ARshModExecute(); });
    PMCopy = new QMenu(this);
    PMCopy->setObjectName(QStringLiteral("PMCopy"));
    // The targets depend on the current row and variant, so the menu is filled each time it is
    // about to open, not once here.
    connect(PMCopy, &QMenu::aboutToShow, this, &TFrmERshFurns::BuildCopyMenu);
    BtnCopy = new QToolButton(tools);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    BtnCopy->setText(QStringLiteral("Копировать"));
    BtnCopy->setMenu(PMCopy);
    BtnCopy->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(BtnCopy);

    PageControl2 = new QTabWidget(page);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->addTab(ElemsPane, QStringLiteral("Материалы"));
    PageControl2->addTab(KomplPane, QStringLiteral("Комплекты"));
    PageControl2->addTab(ParamsPane, QStringLiteral("Параметры"));
    PageControl2->addTab(PrimPane, QStringLiteral("Применимость по сторонам"));

    auto *split = new QSplitter(Qt::Vertical, page);
    split->setObjectName(QStringLiteral("Splitter2"));
    split->addWidget(TreeStr);
    split->addWidget(PageControl2);
    split->setSizes({420, 200});
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(split, 1);
    return page;
}

// Creates the panes for the four detail lists of a specification row and connects them to the row
// list. The callbacks for sets, parameters and side limits refuse a new line while there is no row
// for it to belong to.
void TFrmERshFurns::setupDetails()
{
    ElemsPane = new TBookPane(*Elems, QStringLiteral("Elem"), false, this);
    ElemsPane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 90},
                           {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 200},
                           {QStringLiteral("COLOR_NAME"), QStringLiteral("Цвет"), 100},
                           {QStringLiteral("KOL"), QStringLiteral("Кол"), 50}});
    ElemsPane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmERshFurnsElems>(Data, row, this); };
    // The pane's own handler for adding is removed, because otherwise it would run besides the one
    // connected next. Materials are added through the chooser instead, and each one chosen goes to
    // AElemAddMat.
    disconnect(ElemsPane->AAdd, &QAction::triggered, ElemsPane, nullptr);
    connect(ElemsPane->AAdd, &QAction::triggered, this, [this] {
        if (Str->IsEmpty() || !ChooseMaterials)
            return;
        ChooseMaterials([this](int idMat) { AElemAddMat(idMat); });
    });
    KomplPane = new TBookPane(*Kompl, QStringLiteral("Kompl"), false, this);
    KomplPane->SetColumns({{QStringLiteral("KOMPL_NAME"), QStringLiteral("Комплект"), 250},
                           {QStringLiteral("KOL"), QStringLiteral("Кол"), 50}});
    KomplPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Str->IsEmpty()) && RunDialog<TFrmERshFurnsKompl>(Data, row, this);
    };
    ParamsPane = new TBookPane(*Params, QStringLiteral("Params"), false, this);
    ParamsPane->SetColumns({{QStringLiteral("PARAM_NAME"), QStringLiteral("Параметр"), 200},
                            {QStringLiteral("PARAM_VALUE"), QStringLiteral("Значение"), 150}});
    ParamsPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Str->IsEmpty()) && RunDialog<TFrmERshFurnsParam>(Data, row, this);
    };
    PrimPane = new TBookPane(*Prim, QStringLiteral("Prim"), false, this);
    for (auto [a, name] : {std::pair{PrimPane->AAdd, "AaddPrim"}, {PrimPane->ADel, "AdelPrim"}, {PrimPane->AMod, "AmodPrim"}})
        a->setObjectName(QLatin1String(name));
    PrimPane->SetColumns({{QStringLiteral("N_STOR"), QStringLiteral("Сторона"), 60},
                          {QStringLiteral("W_MIN"), QStringLiteral("Длина MIN"), 80},
                          {QStringLiteral("W_MAX"), QStringLiteral("Длина MAX"), 80},
                          {QStringLiteral("ALP_MIN"), QStringLiteral("Угол MIN"), 70},
                          {QStringLiteral("ALP_MAX"), QStringLiteral("Угол MAX"), 70},
                          {QStringLiteral("R_MIN"), QStringLiteral("Радиус MIN"), 80},
                          {QStringLiteral("R_MAX"), QStringLiteral("Радиус MAX"), 80}});
    PrimPane->Edit = [this](Dataset &row, bool isNew) {
        if (isNew && Str->IsEmpty())
            return false;
        const TFurnVarKey var = CurrentVar();
        return RunDialog<TFrmERshFurnsPrim>(Data, row, var.idTipFurn, var.idVar, Str->List.field(QStringLiteral("IDX")).toInt(),
                                            Str->List.field(QStringLiteral("ID_ELEM")).toInt(),
                                            isNew ? -1 : row.field(QStringLiteral("N_STOR")).toInt(), this);
    };
    Panes = {VarPane, ElemsPane, KomplPane, ParamsPane, PrimPane};
    // Slots run in the order they were connected, so for an action with a handler of the pane's
    // own, rowsChanged comes after it and sees its result. VarPane is left out, since variants are
    // not details of a row.
    for (TBookPane *pane : {ElemsPane, KomplPane, ParamsPane, PrimPane})
        for (QAction *a : {pane->AAdd, pane->ADel, pane->AMod})
            connect(a, &QAction::triggered, this, &TFrmERshFurns::rowsChanged);
}

TFurnVarKey TFrmERshFurns::CurrentVar() const
{
    return Books->CurrentVar();
}

bool TFrmERshFurns::strIsHeader() const
{
    return Books->StrIsHeader();
}

// Reloads the row list after a detail has changed. It also runs when a dialog was cancelled, so
// Books is asked first whether the rows are out of date.
void TFrmERshFurns::rowsChanged()
{
    if (!Books->TakeRowsStale())
        return;
    // An error is reported here because this runs as a slot, and Qt does not support exceptions
    // that leave one.
    try {
        Str->Refresh();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

void TFrmERshFurns::AVarCopyExecute()
{
    // The copy is edited as a new variant, so it passes the same check and dialog as one added by
    // hand.
    Books->CopyVariant([this](Dataset &row) { return VarPane->Edit(row, true); });
}

void TFrmERshFurns::ARshAddGroupExecute()
{
    // The flag true opens the group dialog. The list is reloaded only if AddGroup reports success.
    if (Books->AddGroup([this](Dataset &row) { return EditStr(row, true); }))
        Str->Refresh();
}

// Runs once for each material picked in the chooser and opens the element dialog for it, so
// several picks in a row give several rows.
void TFrmERshFurns::AAddMatInSpec(int idMat)
{
    if (Books->AddMaterialRow(idMat, [this](Dataset &row) { return EditStr(row, false); }))
        Str->Refresh();
}

void TFrmERshFurns::ARshModExecute()
{
    // A double-click also ends up here, not just the button and F3, so the empty list is checked
    // first.
    if (Str->IsEmpty())
        return;
    // The kind is read while the row is still unedited; it decides which dialog Modify opens.
    const bool header = strIsHeader();
    if (Str->Modify([&](Dataset &row) { return EditStr(row, header); }))
        Str->Refresh();
}

void TFrmERshFurns::ARshDelExecute()
{
    if (Str->Delete())
        Str->Refresh();
}

// The material comes from the chooser, not from the pane's own Add, and the chooser can deliver
// several. Each one therefore calls rowsChanged itself, so that the tree keeps up while the
// chooser is open.
void TFrmERshFurns::AElemAddMat(int idMat)
{
    Books->AddDetailMaterial(idMat, [this](Dataset &row) { return ElemsPane->Edit(row, true); });
    rowsChanged();
}

void TFrmERshFurns::BuildCopyMenu()
{
    // Clearing comes before the test, so targets from an earlier opening do not stay when the
    // current row is not a group. The menu is then empty.
    PMCopy->clear();
    if (!strIsHeader())
        return;
    try {
        for (const TFurnCopyTarget &target : Books->CopyTargets()) {
            QAction *a = PMCopy->addAction(target.caption);
            a->setObjectName(QStringLiteral("ACopy_"));
            // The key of the target is copied into the handler, because the list from CopyTargets
            // is gone by the time the user clicks.
            connect(a, &QAction::triggered, this, [this, var = target.var] { CopyGroupTo(var); });
        }
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

void TFrmERshFurns::CopyGroupTo(TFurnVarKey target)
{
    RunBookWrite([&] { Books->CopyGroupTo(target); });
}

void TFrmERshFurns::FormShow()
{
    TFrmRefBook::FormShow();
    PageControl2->setCurrentIndex(0);
    try {
        // Both lists must be open before a row can be located in them.
        Side->Open();
        Str->Open();
        // Where the user left off.
        const int furn = RegReadSubkeyInt(kPlace, QStringLiteral("furn"), 0);
        const int var = RegReadSubkeyInt(kPlace, QStringLiteral("var"), 0);
        const int str = RegReadSubkeyInt(kPlace, QStringLiteral("str"), 0);
        // The order matters: variants belong to the type and rows to the variant, so each step has
        // to be in place before the next. A stored 0 means nothing to return to. With 12, 4 and 0
        // the type 12 and variant 4 are located, and the row stays where opening the list left it.
        if (furn > 0)
            Book->Locate(furn);
        if (var > 0)
            Var->Locate(var);
        if (str > 0)
            Str->Locate(str);
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

void TFrmERshFurns::FormClose()
{
    // The keys are read before the lists close. A null key is written as 0, which FormShow skips.
    // The writes are joined by &&, so after the first failure the rest are not tried and
    // CheckSettingsSaved receives false.
    CheckSettingsSaved(RegWriteSubkeyInt(kPlace, QStringLiteral("furn"), Book->CurrentKey().toInt()) &&
                       RegWriteSubkeyInt(kPlace, QStringLiteral("var"), Var->CurrentKey().toInt()) &&
                       RegWriteSubkeyInt(kPlace, QStringLiteral("str"), Str->CurrentKey().toInt()));
    Side->List.close();
    Str->List.close();
    TFrmRefBook::FormClose();
}

// Either source of changes is enough; the base window is asked only when Books has none.
bool TFrmERshFurns::ChangedCachedData() const
{
    // The lists the base window does not know of, and copied variants.
    return Books->Changed() || TFrmRefBook::ChangedCachedData();
}
