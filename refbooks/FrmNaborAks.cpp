/*
 * Edits accessory sets in linked lists: groups, the sets of a group, the lines of a set and the
 * conditions of a line. The constructor ties the panes to the books owned by Books, gives them
 * their columns and edit dialogs, and lays them out in nested splitters. A pane's Edit callback
 * fills the row it is handed through a modal dialog and returns whether it was accepted. Sets
 * dragged onto a group go through DropSets(), and lines are copied and pasted by Spec. The dialogs
 * at the end describe their fields as a table given to TFrmRefEdit.
 */
#include "refbooks/FrmNaborAks.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"
#include "refbooks/BookSql.h"
#include "refbooks/MatColorLists.h"
#include "refbooks/NaborAksCopy.h"
#include "refbooks/RowDrag.h"
#include "refbooks/ParamConditions.h"
#include "refbooks/SpecRowsActions.h"

#include <QAction>
#include <QComboBox>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Shared by the sets grid and the set dialog, so a stored 0 or 1 reads the same in both.
ComboItems sideItems()
{
    return {{msg(MsgId::InspInside), 0}, {msg(MsgId::InspOutside), 1}};
}

// Shared by the lines grid and the line dialog: VID_RSH 0 is the total, 1 goes by perimeter, 2 by
// area.
ComboItems consumptionItems()
{
    return {{QStringLiteral("Всего"), 0}, {msg(MsgId::FillingsByPerimeter), 1}, {msg(MsgId::FillingsByArea), 2}};
}

} // namespace

// Books is declared before Zag and Cnt in the class, so it is built first and the two pointers can
// be taken from it. Keep that order of members.
TFrmNaborAks::TFrmNaborAks(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), Books(data, *Book, this), Zag(Books.Zag), Cnt(Books.Cnt)
{
    setWindowTitle(QStringLiteral("Наборы аксессуаров"));
    fb::Transaction &tr = data.IBTransaction1;
    // Read once for the grids; a colour added to its book while this window is open gets no
    // caption here until the window is built again.
    const ComboItems colors = ColorItems(tr);

    for (auto [a, name] : {std::pair{Pane->AAdd, "AGroupAdd"}, {Pane->ADel, "AGroupDel"}, {Pane->AMod, "AGroupMod"}})
        a->setObjectName(QLatin1String(name));
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Группа"), 200}});
    // A new group and an existing one use the same dialog, so the flag is ignored.
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmENaborGroup>(row, this); };

    ZagPane = new TBookPane(*Zag, QStringLiteral("Zag"), false, this);
    // Coded columns carry a list that turns the stored value into a caption: ID_COLOR 0 shows as
    // "any", and S_NOT 1 as a tick. S_NOT 0 has no entry in its list.
    ZagPane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Набор"), 160},
                         {QStringLiteral("MAT_ART"), QStringLiteral("Артикул мат."), 100},
                         {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование мат."), 160},
                         {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), 100, ComboItems{{msg(MsgId::FillingsAny), 0}} + colors},
                         {QStringLiteral("STOR_DEF"), QStringLiteral("Положение"), 80, sideItems()},
                         {QStringLiteral("S_NOT"), QStringLiteral("Без скидки"), 70, {{QStringLiteral("✔"), 1}}}});
    // Several sets can be selected so that one drag copies them together.
    ZagPane->Grd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ZagPane->Edit = [this](Dataset &row, bool isNew) {
        // A new set needs a group to belong to. With no groups the test fails before the dialog
        // opens; changing an existing set skips the test.
        return !(isNew && Book->IsEmpty()) && RunDialog<TFrmENaborAksZag>(Data, row, this);
    };
    Panes.append(ZagPane);

    CntPane = new TBookPane(*Cnt, QStringLiteral("Cnt"), false, this);
    CntPane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 90},
                         {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 150},
                         {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), 120, LikeMainArticleItems() + colors},
                         {QStringLiteral("KOL"), QStringLiteral("Кол"), 45},
                         {QStringLiteral("RAZMER"), QStringLiteral("Размер"), 60},
                         {QStringLiteral("KOEFF"), QStringLiteral("Коэфф."), 55},
                         {QStringLiteral("STEP_ROUND"), QStringLiteral("Шаг"), 45},
                         {QStringLiteral("VID_RSH"), QStringLiteral("Вид расхода"), 100, consumptionItems()},
                         {QStringLiteral("ALP_MIN"), QStringLiteral("Угол MIN"), 65},
                         {QStringLiteral("ALP_MAX"), QStringLiteral("Угол MAX"), 65}});
    CntPane->Grd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CntPane->Edit = [this](Dataset &row, bool isNew) {
        // Likewise a new line is refused while there is no set to hold it.
        return !(isNew && Zag->IsEmpty()) && RunDialog<TFrmENaborAksCnt>(Data, row, this);
    };
    Spec = new TSpecRowsActions(Data, TSpecKind::AccessorySet, Cnt->List, Zag->List, this);
    // Pasted lines do not come through CntPane's Edit, so the book learns of the change from this
    // signal.
    connect(Spec, &TSpecRowsActions::Pasted, Cnt, &TRefBook::MarkChanged);
    CntPane->Tools->addActions({Spec->ASpecCopy, Spec->ASpecPaste});
    Panes.append(CntPane);

    // Conditions of the current line.
    Prim = new TParamConditions(Data, TConditionKind::AccessorySetLine, Cnt->List, QStringLiteral("aks_nabor_cnt"), {}, QStringLiteral("ID_NABOR"),
                                QStringLiteral("ID_STR"), this);
    PrimPane = Prim->NewPane(QStringLiteral("SP"), this);
    Panes.append(PrimPane);

    // Sets dragged onto a group are copied there.
    DragRows(
        ZagPane->Grd, Pane->Grd, [this] { return !Zag->IsEmpty(); },
        [this](const QPoint &at) {
            // The drop point is turned into a view index and then into a record number, since the
            // group list is addressed by record. A negative record means there is no group under
            // the pointer, and the drop does nothing.
            const int record = Pane->Grd->gridModel()->record(Pane->Grd->indexAt(at));
            if (record >= 0)
                DropSets(Book->List.value(record, QStringLiteral("ID_GROUP")).toInt());
        });

    auto *lines = new QSplitter(Qt::Horizontal, this);
    lines->setObjectName(QStringLiteral("Splitter3"));
    lines->addWidget(CntPane);
    lines->addWidget(PrimPane);
    lines->setSizes({620, 260});
    auto *right = new QSplitter(Qt::Vertical, this);
    right->setObjectName(QStringLiteral("Splitter2"));
    right->addWidget(ZagPane);
    right->addWidget(lines);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    // The base window has already put Pane into Body; it is taken out before the splitter takes it
    // over.
    Body->removeWidget(Pane);
    splitter->addWidget(Pane);
    splitter->addWidget(right);
    splitter->setSizes({300, 800});
    Body->addWidget(splitter, 1);
    WindowToolBar();
    resize(1100, 600);
}

void TFrmNaborAks::FormShow()
{
    TFrmRefBook::FormShow();
    // The copy buffer is shared by the whole program and may have changed since this window was
    // built, so the paste action is brought up to date on showing.
    Spec->UpdatePaste();
}

// Gathers the keys of the selected sets first and then copies them all in one write.
void TFrmNaborAks::DropSets(int idGroup)
{
    QList<int> sets;
    // The callback gets no argument: it relies on the list making each selected row current, so
    // that CurrentKey() is that row's key.
    Zag->List.forEachSelected([this, &sets] { sets.append(Zag->CurrentKey().toInt()); });
    if (sets.isEmpty())
        return;
    // When the write does not go through, the list is left as it is.
    if (!RunBookWrite([&] { CopyNabors(Data, sets, idGroup); }))
        return;
    // Copies land in the target group, so the sets list needs reading again only if that group is
    // the current one. Sets of group 3 dropped on group 5 leave the list alone; dropped on group 3
    // itself they must appear in it.
    if (Book->CurrentKey().toInt() == idGroup)
        Zag->List.reopen();
}

// RAZMER can be seen and changed only here; the groups grid shows just the name.
TFrmENaborGroup::TFrmENaborGroup(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Группа аксессуаров"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование группы аксессуаров")},
                   {QStringLiteral("RAZMER"), QStringLiteral("Увеличение относительно элемента"), TEditField::Float}},
                  parent)
{
}

// The colour combo starts with "any" alone, because its other entries depend on the material.
TFrmENaborAksZag::TFrmENaborAksZag(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Набор аксессуаров"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование набора")},
                   {QStringLiteral("ID_MAT"), QStringLiteral("Основной материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo, {{msg(MsgId::FillingsAny), 0}}},
                   {QStringLiteral("STOR_DEF"), QStringLiteral("Положение по умолчанию"), TEditField::Combo, sideItems()},
                   {QStringLiteral("S_NOT"), QStringLiteral("без скидки"), TEditField::Check, {{QString(), 1}, {QString(), 0}}}},
                  parent)
{
    FollowMaterialColors(*this, data, {{msg(MsgId::FillingsAny), 0}});
    // The base constructor ran while the list held only key 0, so a stored colour such as 7 could
    // not be selected then. It is set again now that the material's colours are there; this must
    // stay after FollowMaterialColors().
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
}

// The quantity cannot go below 0, and both angles are held within 0 to 360. Nothing here compares
// the two angles with each other.
TFrmENaborAksCnt::TFrmENaborAksCnt(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Содержимое набора"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo, LikeMainArticleItems()},
                   {QStringLiteral("KOL"), QStringLiteral("Количество"), TEditField::Int, {}, {}, {}, 0},
                   {QStringLiteral("RAZMER"), QStringLiteral("Размер"), TEditField::Float},
                   {QStringLiteral("KOEFF"), QStringLiteral("Коэффициент"), TEditField::Float},
                   {QStringLiteral("STEP_ROUND"), QStringLiteral("Шаг округления"), TEditField::Float},
                   {QStringLiteral("VID_RSH"), QStringLiteral("Вид расхода"), TEditField::Combo, consumptionItems()},
                   {QStringLiteral("ALP_MIN"), QStringLiteral("Угол MIN"), TEditField::Int, {}, {}, {}, 0, 360},
                   {QStringLiteral("ALP_MAX"), QStringLiteral("Угол MAX"), TEditField::Int, {}, {}, {}, 0, 360}},
                  parent)
{
    FollowMaterialColors(*this, data, LikeMainArticleItems());
    // Set again for the same reason as in the set dialog: the stored colour may not have been in
    // the list before.
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
}
