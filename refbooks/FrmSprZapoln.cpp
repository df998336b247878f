/*
 * Builds a two-page window over four books: filling elements with their composition on the first
 * page, typical fillings with their layers on the second. The three added panes get their columns
 * and an edit handler and join the base class's own in Panes; the two detail panes refuse a new
 * row while their master list is empty. MoveLayer reorders layers directly in the database and
 * then reopens the list. The dialogs below prepare the colour list for the material before they
 * show the row's colour, and IsZapolnElemTaken keeps elements of one material from overlapping in
 * colour.
 */
#include "refbooks/FrmSprZapoln.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Query.h"
#include "platform/grid/GridView.h"
#include "refbooks/BookKeys.h"
#include "refbooks/BookSql.h"
#include "refbooks/MatColorLists.h"

#include <QAction>
#include <QComboBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The numbers are the stored values of VID. The grids and dialogs share this list, so a kind has
// the same caption wherever it appears.
ComboItems layerKinds()
{
    return {{msg(MsgId::GasFilling), 0}, {msg(MsgId::Glass), 1}, {msg(MsgId::SpacerFrame), 2}, {msg(MsgId::Film), 3}};
}

// The numbers are the stored values of VID_RSH, shared by the composition grid and its dialog.
ComboItems calcBases()
{
    return {{msg(MsgId::FillingsForElement), 0}, {msg(MsgId::FillingsByPerimeter), 1}, {msg(MsgId::FillingsByArea), 2}};
}

// Colour 0 means any colour; IsZapolnElemTaken relies on that number.
ComboItems anyColor()
{
    return {{msg(MsgId::FillingsAny), 0}};
}

} // namespace

// Tells whether another element of the same material already covers the colour. Colour 0 overlaps
// with every colour: beside an element stored with 0, one with colour 5 is taken, while colours 3
// and 5 can stand side by side.
bool IsZapolnElemTaken(fb::Transaction &tr, const QVariant &idElem, int idMat, int idColor)
{
    fb::Query q(tr, QStringLiteral("select id_color from spr_zapoln_elem where id_zapoln_elem <> :id_zapoln_elem "
                                   "and id_mat = :id_mat"));
    // A new element has no key yet. Comparing with null in SQL is true for no row and would hide
    // all clashes, so -1 is bound in its place.
    q.setParam(QStringLiteral("id_zapoln_elem"), idElem.isNull() ? QVariant(-1) : idElem);
    q.setParam(QStringLiteral("id_mat"), idMat);
    q.execute();
    while (q.next()) {
        // A null colour reads as 0 and so counts as any colour.
        const int other = q.value(0).toInt();
        if (other == 0 || idColor == 0 || other == idColor)
            return true;
    }
    return false;
}

TFrmSprZapoln::TFrmSprZapoln(TFrmData &data, QWidget *parent)
    : TFrmRefBook(data, parent), Pages(new QTabWidget(this)), Books(data, *Book, this), ElemCnt(Books.ElemCnt),
      Zag(Books.Zag), Cnt(Books.Cnt)
{
    setWindowTitle(QStringLiteral("Заполнения"));
    fb::Transaction &tr = data.IBTransaction1;
    // The grids need a caption for whatever colour number a row may hold, so this list joins the
    // special items with the colours from the database. The dialogs offer narrower lists.
    const ComboItems colors = anyColor() + LikeMainArticleItems() + ColorItems(tr);

    for (auto [a, name] : {std::pair{Pane->AAdd, "AMainElemAdd"}, {Pane->ADel, "AMainElemDel"}, {Pane->AMod, "AMainElemMod"}})
        a->setObjectName(QLatin1String(name));
    Pane->HideWithoutRight = true;
    Pane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 110},
                      {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), 110, colors},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 150},
                      {QStringLiteral("L"), QStringLiteral("Толщина"), 60},
                      {QStringLiteral("VID"), QStringLiteral("Тип"), 110, layerKinds()},
                      {QStringLiteral("W_MIN"), QStringLiteral("Длина MIN"), 70},
                      {QStringLiteral("W_MAX"), QStringLiteral("Длина MAX"), 70}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmEZapolnElem>(Data, row, this); };

    ElemCntPane = new TBookPane(*ElemCnt, QStringLiteral("ElemCnt"), false, this);
    ElemCntPane->HideWithoutRight = true;
    ElemCntPane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 100},
                             {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 150},
                             {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), 110, colors},
                             {QStringLiteral("KOL"), QStringLiteral("Количество"), 70},
                             {QStringLiteral("VID_RSH"), QStringLiteral("База"), 100, calcBases()},
                             {QStringLiteral("RAZMER"), QStringLiteral("Размер"), 60},
                             {QStringLiteral("KOEFF"), QStringLiteral("Коэфф."), 55},
                             {QStringLiteral("STEP_ROUND"), QStringLiteral("Округл."), 55},
                             {QStringLiteral("SQRT_MIN"), QStringLiteral("Площадь минимальная"), 80},
                             {QStringLiteral("SQRT_MAX"), QStringLiteral("Площадь максимальная"), 80}});
    // A composition line belongs to an element, so adding is refused without opening the dialog
    // while there are no elements. Editing an existing line does not depend on this check.
    ElemCntPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Book->IsEmpty()) && RunDialog<TFrmEZapolnElemCnt>(Data, row, this);
    };
    Panes.append(ElemCntPane);

    ZagPane = new TBookPane(*Zag, QStringLiteral("Zapoln"), false, this);
    for (auto [a, name] : {std::pair{ZagPane->AAdd, "AAddZapoln"}, {ZagPane->ADel, "ADelZapoln"}, {ZagPane->AMod, "AModZapoln"}})
        a->setObjectName(QLatin1String(name));
    ZagPane->HideWithoutRight = true;
    ZagPane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 300}});
    ZagPane->Edit = [this](Dataset &row, bool isNew) {
        return EditNameLine(row, QStringLiteral("NAME"), QStringLiteral("Наименование"), msg(MsgId::FillingsNew), isNew,
                            this, QStringLiteral("Заполнение"));
    };
    Panes.append(ZagPane);

    CntPane = new TBookPane(*Cnt, QStringLiteral("Mat"), false, this);
    for (auto [a, name] : {std::pair{CntPane->AAdd, "AAddMat"}, {CntPane->ADel, "ADelMat"}, {CntPane->AMod, "AModMat"}})
        a->setObjectName(QLatin1String(name));
    CntPane->HideWithoutRight = true;
    CntPane->SetColumns({{QStringLiteral("VID"), QStringLiteral("Тип"), 110, layerKinds()},
                         {QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 110},
                         {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), 130, colors}});
    // A layer belongs to a typical filling, so the list that must not be empty here is Zag, not
    // the window's main book.
    CntPane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Zag->IsEmpty()) && RunDialog<TFrmESprZapolnCnt>(Data, row, this);
    };
    AMatMoveUpper = new QAction(QStringLiteral("Вверх"), this);
    AMatMoveUpper->setObjectName(QStringLiteral("AMatMoveUpper"));
    AMatMoveDown = new QAction(QStringLiteral("Вниз"), this);
    AMatMoveDown->setObjectName(QStringLiteral("AMatMoveDown"));
    // Both actions lead to MoveLayer, which takes true for down, towards a greater ID_STR.
    CntPane->Tools->addActions({AMatMoveUpper, AMatMoveDown});
    CntPane->EditActions = {AMatMoveUpper, AMatMoveDown};
    connect(AMatMoveUpper, &QAction::triggered, this, [this] { MoveLayer(false); });
    connect(AMatMoveDown, &QAction::triggered, this, [this] { MoveLayer(true); });
    Panes.append(CntPane);

    auto *elements = new QSplitter(Qt::Vertical, this);
    elements->setObjectName(QStringLiteral("SplitterElem"));
    // Pane sits in the window's layout from the base class and has to leave it before it moves
    // into the splitter of the first page.
    Body->removeWidget(Pane);
    elements->addWidget(Pane);
    elements->addWidget(ElemCntPane);
    auto *typical = new QSplitter(Qt::Vertical, this);
    typical->setObjectName(QStringLiteral("SplitterZapoln"));
    typical->addWidget(ZagPane);
    typical->addWidget(CntPane);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->addTab(elements, QStringLiteral("Элементы заполнения"));
    Pages->addTab(typical, QStringLiteral("Типовые заполнения"));
    Body->addWidget(Pages, 1);
    WindowToolBar();
    resize(900, 600);
}

void TFrmSprZapoln::FormShow()
{
    TFrmRefBook::FormShow();
    // The window opens on the elements page, whichever page was current before.
    Pages->setCurrentIndex(0);
}

// Moves the current layer one place by exchanging material, colour and kind with its nearest
// neighbour, while the ID_STR numbers stay where they are. With layers 1, 2 and 5, moving layer 5
// up finds 2, the greatest number below 5, and the two rows swap contents; gaps in the numbering
// therefore do no harm.
void TFrmSprZapoln::MoveLayer(bool down)
{
    // Checked here as well as through the actions' state, since the method reads the current row
    // and writes to the database by itself.
    if (!Cnt->CanEdit() || Cnt->IsEmpty())
        return;
    fb::Transaction &tr = Data.IBTransaction1;
    const QVariant filling = Cnt->List.field(QStringLiteral("ID_ZAPOLN"));
    const QVariant idStr = Cnt->List.field(QStringLiteral("ID_STR"));
    try {
        // Commit is reached only after both updates have run, so neither an early return nor an
        // exception gets that far with half of the swap.
        TUnitOfWork unit(tr);
        fb::Query next(tr, down ? QStringLiteral("select first 1 id_str, id_mat, id_color, vid from spr_zapoln_cnt "
                                                 "where id_zapoln = :id_zapoln and id_str > :id_str order by id_str")
                                : QStringLiteral("select first 1 id_str, id_mat, id_color, vid from spr_zapoln_cnt "
                                                 "where id_zapoln = :id_zapoln and id_str < :id_str order by id_str desc"));
        next.setParam(QStringLiteral("id_zapoln"), filling);
        next.setParam(QStringLiteral("id_str"), idStr);
        next.execute();
        // No neighbour on that side means that the layer is already the first or the last, and
        // nothing is changed.
        if (!next.next())
            return;
        // The neighbour's number and contents are copied out before the query is closed, because
        // both updates need them later.
        const QVariant other = next.value(0);
        const QVariantMap theirs{{QStringLiteral("id_mat"), next.value(1)},
                                 {QStringLiteral("id_color"), next.value(2)},
                                 {QStringLiteral("vid"), next.value(3)}};
        next.close();
        // The current layer is read again from the table and not taken from the list, which may be
        // out of date. With lock holds the row against other transactions until this one ends.
        fb::Query mine(tr, QStringLiteral("select id_mat, id_color, vid from spr_zapoln_cnt where id_zapoln = :id_zapoln "
                                          "and id_str = :id_str with lock"));
        mine.setParam(QStringLiteral("id_zapoln"), filling);
        mine.setParam(QStringLiteral("id_str"), idStr);
        mine.execute();
        // The row may have been deleted since the list was read; the move is then dropped.
        if (!mine.next())
            return;
        const QVariantMap ours{{QStringLiteral("id_mat"), mine.value(0)},
                               {QStringLiteral("id_color"), mine.value(1)},
                               {QStringLiteral("vid"), mine.value(2)}};
        mine.close();
        const QString update = QStringLiteral("update spr_zapoln_cnt set id_mat = :id_mat, id_color = :id_color, "
                                              "vid = :vid where id_zapoln = :id_zapoln and id_str = :id_str");
        // The swap is crosswise: a puts the neighbour's contents under the current number, and c
        // puts the current contents under the neighbour's number.
        QVariantMap a = theirs, c = ours;
        a.insert(QStringLiteral("id_zapoln"), filling);
        a.insert(QStringLiteral("id_str"), idStr);
        c.insert(QStringLiteral("id_zapoln"), filling);
        c.insert(QStringLiteral("id_str"), other);
        RunSql(tr, update, a);
        RunSql(tr, update, c);
        unit.Commit();
        Cnt->MarkChanged();
        // The updates went past the list, so it has to be read again before the new order can be
        // seen.
        Cnt->List.reopen();
        // The moved contents now stand under the neighbour's number. Locating that number keeps
        // the selection on the layer the user moved, so that pressing the same button again
        // carries it further.
        Cnt->Locate(other);
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

TFrmEZapolnElem::TFrmEZapolnElem(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Элемент заполнения"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo, anyColor()},
                   {QStringLiteral("NAME"), QStringLiteral("Наименование для формулы")},
                   {QStringLiteral("VID"), QStringLiteral("Тип"), TEditField::Combo, layerKinds()},
                   {QStringLiteral("W_MIN"), QStringLiteral("Минимальная длина стороны, мм"), TEditField::Int, {}, {}, {}, 0},
                   {QStringLiteral("W_MAX"), QStringLiteral("Максимальная длина стороны, мм"), TEditField::Int, {}, {}, {}, 0}},
                  parent)
{
    // The colour field is built with the "any" item alone, so the list has to be set up for the
    // material before the row's colour can be selected in it.
    FollowMaterialColors(*this, data, anyColor());
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
    // Taken when the dialog opens and captured by value, so that an edited element is not compared
    // with itself. For a new row it may be null, which IsZapolnElemTaken allows for.
    const QVariant id = row.field(QStringLiteral("ID_ZAPOLN_ELEM"));
    // The check uses what the editors hold at that moment, not the row, which may still have the
    // old material and colour. It captures data by reference, so data must outlive the dialog.
    CanClose = [this, &data, id] {
        if (IsZapolnElemTaken(data.IBTransaction1, id, EditorValue(QStringLiteral("ID_MAT")).toInt(),
                              EditorValue(QStringLiteral("ID_COLOR")).toInt())) {
            ShowMessage(msg(MsgId::FillingElementExists));
            return false;
        }
        return true;
    };
}

TFrmEZapolnElemCnt::TFrmEZapolnElemCnt(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Состав элемента заполнения"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo, LikeMainArticleItems()},
                   {QStringLiteral("KOL"), QStringLiteral("Количество"), TEditField::Float},
                   {QStringLiteral("VID_RSH"), QStringLiteral("База расчета"), TEditField::Combo, calcBases()},
                   {QStringLiteral("RAZMER"), QStringLiteral("Размер"), TEditField::Float},
                   {QStringLiteral("KOEFF"), QStringLiteral("Коэффициент"), TEditField::Float},
                   {QStringLiteral("STEP_ROUND"), QStringLiteral("Шаг округления"), TEditField::Float},
                   {QStringLiteral("SQRT_MIN"), QStringLiteral("Площадь минимальная"), TEditField::Float},
                   {QStringLiteral("SQRT_MAX"), QStringLiteral("Площадь максимальная"), TEditField::Float}},
                  parent)
{
    // The order is the same as in the element dialog, list first and stored colour second, but
    // LikeMainArticleItems takes the place of the "any" item.
    FollowMaterialColors(*this, data, LikeMainArticleItems());
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
}

// Offers only materials that have a filling element; distinct drops the repeats of a material
// entered in several colours. In SQL, joining a text with null gives null, so coalesce keeps a
// caption when the article or the name is missing. The colour list starts out empty, because it
// depends on the material.
TFrmESprZapolnCnt::TFrmESprZapolnCnt(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Элемент типового заполнения"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo,
                    ReadComboItems(data.IBTransaction1,
                                   QStringLiteral("select distinct e.id_mat, trim(coalesce(m.art, '')) || '  ' || "
                                                  "trim(coalesce(m.name, '')) from spr_zapoln_elem e "
                                                  "left join spr_mat m on m.id_mat = e.id_mat order by 2"))},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo},
                   {QStringLiteral("VID"), QStringLiteral("Тип"), TEditField::Combo, layerKinds(), {}, {}, -999999999,
                    999999999, false}},
                  parent)
{
    auto *material = qobject_cast<QComboBox *>(Editor(QStringLiteral("ID_MAT")));
    auto *color = qobject_cast<QComboBox *>(Editor(QStringLiteral("ID_COLOR")));
    // Refills the colours for the chosen material and, when kind is true, also takes VID from a
    // filling element of that material. The opening call passes false to keep the kind stored in
    // the row; a change of material passes true.
    const auto follow = [this, &data, material, color](bool kind) {
        // Without a material there is nothing to look up, so colour and kind stay as they are.
        if (material->currentIndex() < 0)
            return;
        setComboItems(*color, PricedColorItems(data.IBTransaction1, material->currentData().toInt()));
        // If the refill leaves nothing selected, the first colour is taken. With an empty list the
        // field stays blank, and CanClose asks for a colour.
        if (color->currentIndex() < 0 && color->count() > 0)
            color->setCurrentIndex(0);
        if (kind)
            SetEditorValue(QStringLiteral("VID"),
                           SqlValue(data.IBTransaction1,
                                    QStringLiteral("select first 1 vid from spr_zapoln_elem where id_mat = :id_mat"),
                                    {{QStringLiteral("id_mat"), material->currentData()}}));
    };
    color->setCurrentIndex(-1);
    follow(false);
    // The call above may have settled on the first colour, so the stored one is set after it.
    // Should that leave nothing selected, the next step falls back to the first colour again.
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
    if (color->currentIndex() < 0 && color->count() > 0)
        color->setCurrentIndex(0);
    // Connected after the opening fill, so that showing a stored row does not replace its kind.
    // The connection holds a copy of follow, since the local one is gone when the constructor
    // returns.
    connect(material, qOverload<int>(&QComboBox::currentIndexChanged), this, [follow] { follow(true); });
    CanClose = [this] {
        // The material is asked for before the colour, because the colour list is filled from it.
        if (EditorValue(QStringLiteral("ID_MAT")).isNull()) {
            ShowMessage(msg(MsgId::ChooseMaterial));
            return false;
        }
        if (EditorValue(QStringLiteral("ID_COLOR")).isNull()) {
            ShowMessage(msg(MsgId::FillingContentChooseColor));
            return false;
        }
        return true;
    };
}
