/*
 * Sets up the book of difficulty categories: a coefficient, an order, and the conditions of use.
 * The conditions come in two forms, three-way answers where -1 drops the condition, and pairs of a
 * lower and an upper bound. The defaults of a new row and the editors' limits are written
 * separately here and must agree: both use 0 to 100 for the counts and the area.
 */
#include "refbooks/FrmSprDiff.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/ValueLists.h"
#include "refbooks/BookUsage.h"
#include "core/forms/RefBook.h"

namespace {

// Wraps a function that fills a list by reference, so that the result can stand inside the braces
// of a column or a field.
ComboItems typIzdItems()
{
    ComboItems items;
    FillTypIzdCombo(items);
    return items;
}

// -1 leaves the feature out of account, 0 asks for its absence and 1 for its presence. The numbers
// are what IS_ARC, IS_90 and IS_SHTULP store.
ComboItems threeWay()
{
    return {{msg(MsgId::DoNotCount), -1}, {msg(MsgId::No), 0}, {msg(MsgId::Yes), 1}};
}

// One bound of an applicability pair, limited to 0 to 100 and put under the common heading. Counts
// take the default Int, while the area asks for Float so that parts of a square metre can be
// entered.
TEditField range(const char *field, const QString &caption, TEditField::Kind kind = TEditField::Int)
{
    return {QLatin1String(field), caption, kind, {}, {}, QStringLiteral("Применимость"), 0, 100};
}

} // namespace

TFrmSprDiff::TFrmSprDiff(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent)
{
    setWindowTitle(QStringLiteral("Сложность изделий"));
    SelectNeedsRow = true;
    Book->SetTable(QStringLiteral("SPR_DIFF"), QStringLiteral("ID_DIFF"),
                   {QStringLiteral("NAME"), QStringLiteral("KOEFF"), QStringLiteral("ABBR"), QStringLiteral("IDX"),
                    QStringLiteral("IS_ARC"), QStringLiteral("IS_90"), QStringLiteral("IS_SHTULP"), QStringLiteral("SQRT_MIN"),
                    QStringLiteral("SQRT_MAX"), QStringLiteral("CNT_IMP_MIN"), QStringLiteral("CNT_IMP_MAX"),
                    QStringLiteral("CNT_STV_MIN"), QStringLiteral("CNT_STV_MAX"), QStringLiteral("CNT_RAMA_MIN"),
                    QStringLiteral("CNT_RAMA_MAX"), QStringLiteral("TYP_IZD")},
                   QStringLiteral("name"));
    Book->EditRight = Right::DifficultyEdit;
    // ID_DIFF has no editor and no column, so the key of a new category is made here.
    Book->NewKey = MaxKey(*Book, IdTable::SPR_DIFF, IdColumn::ID_DIFF);
    // NAME and ABBR are left for the user. The variants carry their types: the coefficient and the
    // area bounds are doubles, the counts and flags integers, as in the editors. A product with 3
    // imposts fits the starting range of 0 to 100, and the -1 values put no condition on arcs,
    // angles, shtulp or product type.
    Book->Defaults = [](Dataset &row) {
        const std::pair<const char *, QVariant> defaults[] = {
            {"KOEFF", 1.0},       {"IDX", 0},           {"IS_ARC", -1},      {"IS_90", -1},
            {"IS_SHTULP", -1},    {"SQRT_MIN", 0.0},    {"SQRT_MAX", 100.0}, {"CNT_IMP_MIN", 0},
            {"CNT_IMP_MAX", 100}, {"CNT_STV_MIN", 0},   {"CNT_STV_MAX", 100}, {"CNT_RAMA_MIN", 0},
            {"CNT_RAMA_MAX", 100}, {"TYP_IZD", -1}};
        // The names are plain Latin-1 literals, turned into strings here. A new condition needs a
        // line in the table above, an entry in SetTable and an editor in the dialog.
        for (const auto &[field, value] : defaults)
            row.setField(QLatin1String(field), value);
    };
    Book->IsUnused = [this](const Dataset &row) {
        return IsBookRowUnused(Data.IBTransaction1, TBookUse::Difficulty, row.field(QStringLiteral("ID_DIFF")).toInt());
    };
    // The type goes through the same items as in the dialog, so the grid shows a caption and not
    // the stored number.
    Pane->SetColumns({{QStringLiteral("TYP_IZD"), QStringLiteral("Тип"), 120, typIzdItems()},
                      {QStringLiteral("IDX"), QStringLiteral("Порядок"), 70},
                      {QStringLiteral("ABBR"), QStringLiteral("Код"), 70},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 220},
                      {QStringLiteral("KOEFF"), QStringLiteral("Коэфф."), 70}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprDiff>(row, this); };
    resize(640, 420);
}

// The editors appear in the order of this list, and the upper bounds are captioned just "до". Each
// must therefore stay right after its lower bound, or the user cannot tell which pair it closes.
TFrmESprDiff::TFrmESprDiff(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Сложность"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("KOEFF"), QStringLiteral("Коэффициент"), TEditField::Float, {}, {}, {}, 0},
                   {QStringLiteral("ABBR"), QStringLiteral("Код")},
                   {QStringLiteral("IDX"), QStringLiteral("Порядок"), TEditField::Int},
                   {QStringLiteral("IS_ARC"), QStringLiteral("Наличие арочных элементов"), TEditField::Combo, threeWay(), {},
                    QStringLiteral("Применимость")},
                   {QStringLiteral("IS_90"), QStringLiteral("Наличие углов <> 90"), TEditField::Combo, threeWay(), {},
                    QStringLiteral("Применимость")},
                   {QStringLiteral("IS_SHTULP"), QStringLiteral("Наличие штульпа"), TEditField::Combo, threeWay(), {},
                    QStringLiteral("Применимость")},
                   range("CNT_IMP_MIN", QStringLiteral("Количество импостов от")),
                   range("CNT_IMP_MAX", QStringLiteral("до")),
                   range("CNT_STV_MIN", QStringLiteral("Количество створок")),
                   range("CNT_STV_MAX", QStringLiteral("до")),
                   range("CNT_RAMA_MIN", QStringLiteral("Количество рамных контуров")),
                   range("CNT_RAMA_MAX", QStringLiteral("до")),
                   range("SQRT_MIN", QStringLiteral("Площадь изделия от м2"), TEditField::Float),
                   range("SQRT_MAX", QStringLiteral("до"), TEditField::Float),
                   {QStringLiteral("TYP_IZD"), QStringLiteral("По типу изделия"), TEditField::Combo, typIzdItems(), {},
                    QStringLiteral("Применимость")}},
                  parent)
{
}
