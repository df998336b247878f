/*
 * Shows the kinds of nets, the material lines of the current net and the conditions of the current
 * line, and defines the dialogs for a net and for a line. The lists come from Books and Prim; the
 * window binds them to panes, columns and dialogs. A new line starts in the materials book: each
 * material picked there goes to AddMatInSpec, which fills a new row and passes it to
 * CntPane->Edit, the same dialog that changes an existing line.
 */
#include "refbooks/FrmSprMosk.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "platform/grid/GridView.h"
#include "refbooks/BookKeys.h"
#include "refbooks/BookSql.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/MatColorLists.h"
#include "refbooks/ParamConditions.h"

#include <QAction>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The codes stored in VID_RASH with their captions. The grid column and the line dialog both take
// this list, so a code reads the same in both. A code is not a position in the list: the fifth
// entry is 100, not 4.
ComboItems consumptionKinds()
{
    return {{QStringLiteral("По высоте"), 0},
            {QStringLiteral("По ширине"), 1},
            {msg(MsgId::FillingsByPerimeter), 2},
            {msg(MsgId::FillingsByArea), 3},
            {QStringLiteral("Всего"), 100}};
}

} // namespace

// Members are built in the order the class declares them, so Books is ready when Cnt copies its
// pointer. Books itself works on the base's Book, which exists by then because the base is built
// first.
TFrmSprMosk::TFrmSprMosk(TFrmData &data, TMatTreeState &materials, QWidget *parent)
    : TFrmRefBook(data, parent), Books(data, *Book, this), Cnt(Books.Cnt)
{
    setWindowTitle(QStringLiteral("Справочник москитных сеток"));

    // The first element is spelled std::pair so that the type of the whole braced list can be
    // deduced from it.
    for (auto [a, name] : {std::pair{Pane->AAdd, "AZagAdd"}, {Pane->ADel, "AZagDel"}, {Pane->AMod, "AZagMod"}})
        a->setObjectName(QLatin1String(name));
    Pane->HideWithoutRight = true;
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 220},
                      {QStringLiteral("DELTA_W"), QStringLiteral("dW"), 50},
                      {QStringLiteral("DELTA_H"), QStringLiteral("dH"), 50}});
    // The flag for a new row is ignored: a new net and an existing one are edited in the same
    // dialog.
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprMoskZag>(row, this); };

    CntPane = new TBookPane(*Cnt, QStringLiteral("Cnt"), false, this);
    CntPane->HideWithoutRight = true;
    CntPane->SetColumns({{QStringLiteral("MAT_ART"), QStringLiteral("Артикул"), 100},
                         {QStringLiteral("MAT_NAME"), QStringLiteral("Наименование"), 160},
                         {QStringLiteral("COLOR_NAME"), QStringLiteral("Цвет"), 100},
                         {QStringLiteral("NORMA"), QStringLiteral("Норма"), 55},
                         {QStringLiteral("W"), QStringLiteral("Размер"), 55},
                         {QStringLiteral("VID_RASH"), QStringLiteral("Вид расхода"), 95, consumptionKinds()},
                         {QStringLiteral("SQRT_MIN"), QStringLiteral("Пл. MIN"), 55},
                         {QStringLiteral("SQRT_MAX"), QStringLiteral("Пл. MAX"), 55},
                         {QStringLiteral("KOEFF"), QStringLiteral("Коэфф."), 55},
                         {QStringLiteral("STEP_W"), QStringLiteral("Шаг W"), 50},
                         {QStringLiteral("STEP_H"), QStringLiteral("Шаг H"), 50}});
    CntPane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprMosk>(Data, row, this); };
    // Materials are picked in the materials book, a line each, until it closes.
    disconnect(CntPane->AAdd, &QAction::triggered, CntPane, nullptr);
    // The pane's own reaction to this action is cut first, or one click would run both. The book
    // opens when there is a net to add lines to and Cnt may be edited. The type 0 leaves the
    // book's type filter unset, and false keeps the book open after a pick. The tree state is
    // captured by reference and used at each click, so it has to outlive the window.
    connect(CntPane->AAdd, &QAction::triggered, this, [this, &materials] {
        if (!Book->IsEmpty() && Cnt->CanEdit())
            ChooseMaterials(Data, materials, this, 0, [this](int idMat) { AddMatInSpec(idMat); }, false);
    });
    Panes.append(CntPane);

    // Conditions of the current line.
    Prim = new TParamConditions(data, TConditionKind::NetLine, Cnt->List, QStringLiteral("spr_mosk_cnt"), {}, QStringLiteral("ID_MOSK"),
                                QStringLiteral("ID_MOSK_STR"), this);
    Prim->EditRight = Right::TechBooksEdit;
    PrimPane = Prim->NewPane(QStringLiteral("Prim"), this);
    PrimPane->HideWithoutRight = true;
    Panes.append(PrimPane);

    auto *lines = new QSplitter(Qt::Horizontal, this);
    lines->setObjectName(QStringLiteral("Splitter2"));
    lines->addWidget(CntPane);
    lines->addWidget(PrimPane);
    lines->setSizes({700, 250});
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    // The pane leaves the body's layout before it moves into the splitter, which then takes its
    // place there with all the stretch.
    Body->removeWidget(Pane);
    splitter->addWidget(Pane);
    splitter->addWidget(lines);
    Body->addWidget(splitter, 1);
    WindowToolBar();
    resize(1000, 600);
}

// Returns false without a current net, since the line would have no owner; otherwise the result is
// that of Cnt->Add. The article and the name are read before the row is created, so a failing
// query leaves no half-filled line.
bool TFrmSprMosk::AddMatInSpec(int idMat)
{
    if (Book->IsEmpty())
        return false;
    const QVariantMap material{{QStringLiteral("id"), idMat}};
    const QString art = SqlValue(Data.IBTransaction1, QStringLiteral("select art from spr_mat where id_mat = :id"), material)
                            .toString()
                            .trimmed();
    const QString name = SqlValue(Data.IBTransaction1, QStringLiteral("select name from spr_mat where id_mat = :id"), material)
                             .toString()
                             .trimmed();
    // The row is filled before the dialog opens, because the dialog is built from the row. Its
    // answer is passed back to Add, which decides by it whether the line is kept.
    return Cnt->Add([&](Dataset &row) {
        row.setField(QStringLiteral("ID_MAT"), idMat);
        row.setField(QStringLiteral("MAT_ART"), art);
        // Article "A12" and name "Net" give "(A12) Net". Both values go into one arg call, so a
        // "%2" inside an article stays as text.
        row.setField(QStringLiteral("MAT_NAME"), QStringLiteral("(%1) %2").arg(art, name));
        return CntPane->Edit(row, true);
    });
}

// The field list is the whole dialog; the base works from it and the row. The two size changes are
// whole numbers.
TFrmESprMoskZag::TFrmESprMoskZag(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Москитная сетка"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("DELTA_W"), QStringLiteral("Изменение размера по горизонтали"), TEditField::Int},
                   {QStringLiteral("DELTA_H"), QStringLiteral("Изменение размера по вертикали"), TEditField::Int}},
                  parent)
{
}

// The colour field gets no items here because its list depends on the material chosen. The step
// flag is kept as the letter T or F, not as a number.
TFrmESprMosk::TFrmESprMosk(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Спецификация на москитную сетку"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo},
                   {QStringLiteral("NORMA"), QStringLiteral("Количество"), TEditField::Float},
                   {QStringLiteral("W"), QStringLiteral("Размер"), TEditField::Float},
                   {QStringLiteral("VID_RASH"), QStringLiteral("Вид расхода"), TEditField::Combo, consumptionKinds()},
                   {QStringLiteral("IS_STEP"), QStringLiteral("с шагом"), TEditField::Check,
                    {{QString(), QStringLiteral("T")}, {QString(), QStringLiteral("F")}}},
                   {QStringLiteral("DELTA_STEP"), QStringLiteral("Шаг, мм"), TEditField::Int, {}, {}, {}, 0},
                   {QStringLiteral("SQRT_MIN"), QStringLiteral("Для площади (м2) от"), TEditField::Float},
                   {QStringLiteral("SQRT_MAX"), QStringLiteral("до"), TEditField::Float},
                   {QStringLiteral("KOEFF"), QStringLiteral("Коэффициент"), TEditField::Float},
                   {QStringLiteral("STEP_W"), QStringLiteral("Шаг W"), TEditField::Int, {}, {}, {}, 0},
                   {QStringLiteral("STEP_H"), QStringLiteral("Шаг H"), TEditField::Int, {}, {}, {}, 0}},
                  parent)
{
    // Ties the colour list to the material field, so it has to run after the base has made both
    // editors.
    FollowMaterialColors(*this, data, {});
    // The row's colour is set again, as the combo had no items when the base built it. Before the
    // line above there would be nothing to select.
    SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
}
