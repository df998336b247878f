/*
 * Builds the rows of the property grid from the product and the current selection. BuildPropRows
 * looks at the selection and the tree node, picks the builder for that kind of object, and the
 * builder appends categories and rows through a RowAdder. Rows refer to their category by index,
 * and combo rows carry both a value and the list it is looked up in, which TInspRows::Text joins
 * into the shown text. For several objects a row holds the value they share, or a null value when
 * they differ. The builders copy values out of the model and cast by id without checks of their
 * own, so the caller must have established the object's kind first.
 */
#include "editor/inspector/InspRows.h"

#include "core/Messages.h"
#include "editor/EditorView.h"
#include "model/IzdHeader.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SpecEngine.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"

#include <QLocale>

#include <cmath>

namespace {

// These names go into a row's value_type and need not match the type held in the value: an
// element's cut length is marked Double but holds text with its unit.
const QString Integer = QStringLiteral("Integer");
const QString String = QStringLiteral("String");
const QString Double = QStringLiteral("Double");
const QString Float = QStringLiteral("Float");
const QString Boolean = QStringLiteral("Boolean");

// Appends rows below the category last opened.
class RowAdder
{
public:
    // Keeps a reference to the rows, so the adder must not outlive them.
    explicit RowAdder(TInspRows &rows) : r(rows) {}

    void Category(const QString &caption, const QString &hint = {})
    {
        TInspRow row;
        row.category = true;
        row.caption = caption;
        row.key = hint;
        r.rows.append(row);
        // An index is remembered rather than a pointer, because appending further rows may move
        // the list's storage.
        current = int(r.rows.size()) - 1;
    }
    // A row of the current category.
    TInspRow &Row(const QString &caption, const QString &key, const QString &type, TInspEditor editor,
                  const QVariant &value = {})
    {
        TInspRow row;
        row.parent = current;
        row.caption = caption;
        row.key = key;
        row.value_type = type;
        row.editor = editor;
        row.value = value;
        r.rows.append(row);
        // The reference points into the list and holds only until the next row is appended, so
        // callers finish setting up a row before they add another.
        return r.rows.last();
    }
    // A row at top level, whatever category is open.
    TInspRow &Top(const QString &caption, const QString &key, const QString &type, TInspEditor editor,
                  const QVariant &value = {})
    {
        TInspRow &row = Row(caption, key, type, editor, value);
        // Only this row leaves the category; current is untouched, so a following Row call lands
        // in the open category again. AddZapolnRows relies on this for its glazing bar row after
        // the composition row.
        row.parent = -1;
        return row;
    }
    void TopLevel() { current = -1; }

private:
    TInspRows &r;
    // Until a category is opened, rows go to top level, which -1 stands for in TInspRow::parent.
    int current = -1;
};

void ReadOnly(TInspRow &row)
{
    // Both flags are set together here. Some rows, such as a filling's area, clear editable alone
    // and leave read_only as it was.
    row.editable = false;
    row.read_only = true;
}

int Whole(double value)
{
    // The value is rounded before the conversion, because a plain cast to int would cut 799.9 down
    // to 799.
    return int(RoundEven(value));
}

// Lets the fill functions, which write into a TCmbItems, be used where a row needs a finished
// list.
QList<TCmbItem> Items(const std::function<void(TCmbItems &)> &fill)
{
    TCmbItemList list;
    fill(list);
    return list.items;
}

// The system's profile materials as "(article) name", once per text.
QList<TCmbItem> SysProfilMatItems(const TQXSpr_Sys &sys)
{
    QList<TCmbItem> items;
    for (const TQXSpr_Pr_Sys_Profils &profil : sys.profils) {
        const QString text = u'(' + profil.mat.art + QStringLiteral(") ") + profil.mat.name;
        // Two profiles with equal text would look the same to the user, so the first one's id
        // stands for both. A material sold under the same text but another id therefore has no
        // entry of its own.
        bool present = false;
        for (const TCmbItem &item : items)
            present = present || item.description == text;
        if (!present)
            items.append({text, profil.mat.id_mat});
    }
    return items;
}

// The colours of the materials in order of first appearance.
QList<int> ColorIdsOf(const QList<const TQXSpr_Mat *> &mats)
{
    // This is a union, not an intersection: materials with colours 1, 2 and 2, 3 give 1, 2, 3, so
    // a listed colour need not exist for each of them.
    QList<int> ids;
    for (const TQXSpr_Mat *mat : mats)
        for (const TQXSpr_Mat_Zena &price : mat->prices)
            if (!ids.contains(price.color->id_color))
                ids.append(price.color->id_color);
    return ids;
}

// The value all of them share, else none.
template <typename T, typename Of>
QVariant Common(const QList<T *> &objects, Of of)
{
    // A null result means "no common value" and leaves the row blank; an empty list counts the
    // same, which also keeps first() from being called on it.
    if (objects.isEmpty())
        return {};
    // Values are compared exactly, before rounding for display: widths of 100.0 and 100.4 count as
    // different although both would show as 100.
    const auto first = of(objects.first());
    for (T *o : objects)
        if (!(of(o) == first))
            return {};
    return QVariant::fromValue(first);
}

template <typename T>
QList<T *> Objects(TQXIzd &izd, const QList<int> &ids, int vid)
{
    // Ids that no longer resolve or belong to another kind are skipped, and the order of the ids
    // is kept. The cast is valid only if vid is the tag of type T, which the caller has to ensure.
    QList<T *> list;
    for (int id : ids)
        if (TCadObject *o = izd.FindObjectById(id); o && o->vid == vid)
            list.append(static_cast<T *>(o));
    return list;
}

// The sign of h gives the direction and its size the bulge. With r = 100, an h of -150 is a
// counter-clockwise arc of more than 180 degrees, as its height exceeds the radius. Only glazing
// bars ask for keys; an element's arc rows have to be found by caption.
void ArcRows(RowAdder &add, double h, double r, bool keyed)
{
    add.Category(msg(MsgId::InspArch));
    add.Row(msg(MsgId::InspArcHeight), keyed ? QStringLiteral("Rskl_H") : QString(), Integer, TInspEditor::Spin,
            Whole(h));
    add.Row(msg(MsgId::InspRadius), keyed ? QStringLiteral("Rskl_R") : QString(), Float, TInspEditor::Spin,
            RoundTenth(r));
    TInspRow &big = add.Row(msg(MsgId::InspOver180), {}, Boolean, TInspEditor::CheckBox, std::fabs(h) > r);
    // A height of 0 means a straight piece, for which neither size nor direction of an arc has a
    // meaning, so both boxes are locked.
    SetRowReadOnly(big, h == 0);
    TInspRow &ccw = add.Row(msg(MsgId::InspCounterClockwise), {}, Boolean, TInspEditor::CheckBox, h < 0);
    SetRowReadOnly(ccw, h == 0);
}

QList<TCmbItem> AksSideItems()
{
    // The values have to agree with the accessory builders, which store 0 for is_front and 1
    // otherwise.
    return {{msg(MsgId::InspInside), 0}, {msg(MsgId::InspOutside), 1}};
}

QList<TCmbItem> ZapolnFormulaItems(TQXIzd &izd, const QString &formula)
{
    // The current formula is put first under value 0, so a row whose value is 0 shows it even when
    // no filling type in the book matches it.
    QList<TCmbItem> items{{formula, 0}};
    items += FittingZapolnTypes(izd);
    return items;
}

} // namespace

void SetRowReadOnly(TInspRow &row, bool read_only)
{
    row.editable = !read_only;
    row.read_only = read_only;
}

int TInspRows::Find(const QString &key) const
{
    // Many rows have an empty key, so without this test an empty search would hit the first of
    // them.
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].key == key)
            return i;
    return -1;
}

int TInspRows::FindCaption(const QString &caption, const QString &category) const
{
    // Captions repeat, for example X and Y under both joints, hence the optional category. A null
    // category matches everywhere; an empty but non-null one matches only top-level rows, since
    // CategoryOf returns an empty string for them.
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].category && rows[i].caption == caption && (category.isNull() || CategoryOf(i) == category))
            return i;
    return -1;
}

QString TInspRows::CategoryOf(int row) const
{
    const int parent = rows.at(row).parent;
    return parent < 0 ? QString() : rows.at(parent).caption;
}

QString TInspRows::Text(int row) const
{
    const TInspRow &r = rows.at(row);
    // Null stands for an unset value or for selected objects that differ; converting it would show
    // 0 or pick the item with value 0.
    if (r.value.isNull())
        return {};
    // A combo row stores the id and shows the item's description. An id missing from the list
    // gives empty text, so the items must be filled for the value to be visible.
    if (r.editor == TInspEditor::ImageCombo) {
        const int v = r.value.toInt();
        for (const TCmbItem &item : r.items)
            if (item.value == v)
                return item.description;
        return {};
    }
    // Without this a check box row would return the words "true" or "false" next to its box.
    if (r.editor == TInspEditor::CheckBox)
        return {};
    return r.value.toString();
}

QString FormatGrouped1(double value)
{
    return FormatHeaderNumber(value);
}

QString FormatPlain1(double value)
{
    QLocale plain;
    // Group separators are left out, so 1234.56 is shown as 1234.6 with the locale's decimal sign
    // only.
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    // Adding 0 turns a negative zero into 0.
    const double tenths = std::nearbyint(value * 10) + 0.0;
    // The decimal is dropped when the tenths are a multiple of ten: 12.04 gives 120 tenths and
    // shows as 12, while 12.06 gives 121 and shows with one decimal.
    return plain.toString(tenths / 10, 'f', std::fmod(tenths, 10) == 0 ? 0 : 1);
}

double RoundTenth(double value)
{
    // Scaling by ten moves the first decimal into the whole part, so 250.26 becomes 2502.6, then
    // 2503, then 250.3.
    return RoundEven(value * 10) / 10;
}

// The object's engine writes the variants as text, one per line, and the lines are turned into
// combo items. An unknown id or an object without an engine gives an empty list.
QList<TCmbItem> ApplicableVariantItems(TQXIzd &izd, int object_id)
{
    TCadObject *object = izd.FindObjectById(object_id);
    TSpecEngine *engine = object ? object->Engine() : nullptr;
    if (!engine)
        return {};
    QString text;
    engine->GetApplicableVariants(*object, text);
    QStringList lines;
    for (const QString &line : text.split(u'\n'))
        if (const QString l = line.trimmed(); !l.isEmpty())
            lines.append(l);
    return Items([&](TCmbItems &items) { FillCmbFromIdNameList(lines, items); });
}

QList<TCmbItem> FittingZapolnTypes(const TQXIzd &izd)
{
    QList<TCmbItem> items;
    // Offers only those filling types from the book whose thickness the product's system accepts.
    for (const TQXSpr_Zapoln_Zag &zag : SprCache::current().books().zapolnZags)
        if (SysAcceptsZapolnWidth(izd.sys, zag.thickness))
            items.append({zag.name, zag.id_zapoln});
    return items;
}

void AddProductRows(const TInspContext &context, TInspRows &rows)
{
    // The product must not be null here; BuildPropRows has tested it.
    TQXIzd &izd = *context.izd;
    RowAdder add(rows);
    add.Category(msg(MsgId::InspMain));
    TInspRow &sys = add.Row(msg(MsgId::InspSystem), {}, String, TInspEditor::Plain, izd.sys.name);
    sys.editable = false;
    TInspRow &color = add.Row(msg(MsgId::Color), QStringLiteral("sc"), Integer, TInspEditor::ImageCombo,
                              izd.color.id_color);
    // The colour list comes from a callback that may be unset. The row then keeps its value but
    // has no items, so its text is empty.
    if (context.product_colors)
        color.items = context.product_colors(izd.sys.id_color_group);
    add.Row(msg(MsgId::InspInsert), QStringLiteral("sv"), Integer, TInspEditor::ImageCombo, izd.vst.id_vst).items =
        Items([&](TCmbItems &items) { FillCmbSysVsts(items, izd.sys, true); });
    add.Row(msg(MsgId::Mounting), QStringLiteral("sm"), Integer, TInspEditor::ImageCombo, izd.mont.id_mont).items =
        Items([&](TCmbItems &items) { FillCmbSysMonts(items, izd.sys, true); });
    add.Category(msg(MsgId::Parameters));
    for (int i = 0; i < izd.params.size(); ++i) {
        const QString &line = izd.params[i];
        // The line is split at its first equals sign only, so a value may contain further ones:
        // "a=b=c" is the parameter a with the value b=c.
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        if (name.trimmed().isEmpty())
            continue;
        TInspRow &row = add.Row(name, QStringLiteral("sp%1").arg(i), String, TInspEditor::FixedCombo,
                                eq < 0 ? QString() : line.mid(eq + 1));
        for (const TQXRsh_Param_Value &value : GetRshParamNameByName(name).values)
            row.texts.append(value.fvalue);
    }
    rows.data_editing = true;
}

void AddKonturSoedRows(TQXIzd &izd, int soed_id, TInspRows &rows)
{
    // The cast relies on BuildPropRows having checked that the id belongs to a joint of kind
    // TipKontur.
    auto *soed = static_cast<TQXSoed *>(izd.FindObjectById(soed_id));
    RowAdder add(rows);
    add.Category(msg(MsgId::Joint));
    ReadOnly(add.Row(QStringLiteral("X"), {}, Integer, TInspEditor::Spin, Whole(soed->x)));
    ReadOnly(add.Row(QStringLiteral("Y"), {}, Integer, TInspEditor::Spin, Whole(soed->y)));
    ReadOnly(add.Row(msg(MsgId::InspJointLength), {}, Integer, TInspEditor::Spin, FormatPlain1(soed->len)));
    // Names the object whose details are to be shown; BuildPropRows resets it to 0 before each
    // build.
    rows.spec_object = soed->id;
    add.Row(msg(MsgId::InspVariant), {}, Integer, TInspEditor::ImageCombo, soed->SprRshPrilZag.id_pril).items =
        ApplicableVariantItems(izd, soed_id);
    rows.data_editing = true;
}

void AddFurnRows(TQXIzd &izd, int kontur_id, TInspRows &rows)
{
    // The id must be that of a contour. Rows are appended without clearing, since several selected
    // contours each add their own block to the same grid.
    auto *k = static_cast<TQXKontur *>(izd.FindObjectById(kontur_id));
    RowAdder add(rows);
    add.Category(msg(MsgId::FittingsLabel));
    // The owner ties each row to its contour; with several blocks in the grid, the captions alone
    // would not tell which contour is meant.
    add.Row(msg(MsgId::InspType), {}, String, TInspEditor::Button, k->stv_id_furn_name).owner = kontur_id;
    add.Row(msg(MsgId::KitAbbrev), {}, String, TInspEditor::Button, k->stv_id_furn_var_name).owner = kontur_id;
    add.Category(msg(MsgId::Parameters));
    for (const QString &line : k->stv_params) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Unlike the product's parameters, name and value are trimmed here, so " Side = left " is
        // read as Side with the value left.
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString text = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        if (name.isEmpty())
            continue;
        const TQXRsh_Param_Name param = GetRshParamNameByName(name);
        TInspRow &row = add.Row(name, {}, String, TInspEditor::ImageCombo);
        row.owner = kontur_id;
        for (const TQXRsh_Param_Value &value : param.values)
            row.items.append({value.fvalue, value.id_param_value});
        // Without known values there is no id to store, so the row stays empty and keeps its
        // default flags.
        if (!param.values.isEmpty()) {
            const TQXRsh_Param_Value found = GetRshParamValueByText(param, text);
            row.editable = param.is_hide != u"T";
            row.value = found.id_param_value;
            // The key holds the text of the matched value, not a fixed identifier, so Find cannot
            // locate this row by the parameter's name; the caption and the owner identify it.
            row.key = found.fvalue;
        }
    }
}

void AddElemRows(TQXIzd &izd, int elem_id, TInspRows &rows)
{
    // The id must belong to an element, as nothing is checked before the pointer is used.
    auto *e = static_cast<TQXElem *>(izd.FindObjectById(elem_id));
    rows.data_editing = true;
    RowAdder add(rows);
    add.Category(msg(MsgId::ElementCaption));
    add.Row(msg(MsgId::Article), {}, Integer, TInspEditor::ImageCombo, e->mat->id_mat).items =
        SysProfilMatItems(izd.sys);
    add.Row(msg(MsgId::Color), {}, Integer, TInspEditor::ImageCombo, e->color.id_color).items =
        Items([&](TCmbItems &items) { FillCmbElemColors(e, items); });
    add.Row(msg(MsgId::InspVariant), {}, Integer, TInspEditor::ImageCombo, e->sys_profil->ID_SYS_STR).items =
        ApplicableVariantItems(izd, elem_id);
    ReadOnly(add.Row(msg(MsgId::InspSideNumber), {}, Integer, TInspEditor::Spin, e->n_stor));
    ReadOnly(add.Row(msg(MsgId::InspSlopeAngle), {}, Integer, TInspEditor::Spin, e->alp_gor));
    // The length is stored as finished text with the material's unit, so the row's value cannot be
    // read back as a number.
    ReadOnly(add.Row(msg(MsgId::InspCutLength), {}, Double, TInspEditor::Spin,
                     FormatGrouped1(e->length) + u' ' + e->mat->unit2));
    // Arc rows appear only for elements of an outermost contour; one nested in a parent contour
    // gets none.
    if (e->kontur && !e->kontur->parent_kontur)
        ArcRows(add, e->h, e->r, false);
    // Adds the category of one end. Position comes from the joint, angle and size from the
    // element, so a missing joint shows 0 for X and Y but still gives the other two.
    const auto joint = [&](MsgId category, const TQXSoed *s, double alp, double l, bool x_double) {
        add.Category(msg(category));
        const double x = s ? s->x : 0;
        // Joint 2 passes x_double and keeps the fraction of X, whereas joint 1 shows X as a whole
        // number.
        ReadOnly(add.Row(QStringLiteral("X"), {}, x_double ? Double : Integer, TInspEditor::Spin,
                         x_double ? QVariant(x) : QVariant(Whole(x))));
        ReadOnly(add.Row(QStringLiteral("Y"), {}, Integer, TInspEditor::Spin, Whole(s ? s->y : 0)));
        ReadOnly(add.Row(msg(MsgId::InspAngle), {}, Integer, TInspEditor::Spin, Whole(alp)));
        ReadOnly(add.Row(msg(MsgId::InspSize), {}, Integer, TInspEditor::Spin, Whole(l)));
    };
    joint(MsgId::InspJoint1, e->soed1, e->alp1, e->l1, false);
    joint(MsgId::InspJoint2, e->soed2, e->alp2, e->l2, true);
    rows.spec_object = elem_id;
}

void AddElemsRows(TQXIzd &izd, const QList<int> &elem_ids, TInspRows &rows)
{
    const QList<TQXElem *> elems = Objects<TQXElem>(izd, elem_ids, TCadObject::VidElem);
    // Only the first element's contour is consulted for is_stv; if it is set, no rows are added at
    // all. The empty test has to come first, because first() needs an element.
    if (elems.isEmpty() || (elems.first()->kontur && elems.first()->kontur->is_stv))
        return;
    rows.data_editing = true;
    RowAdder add(rows);
    // Null when the materials differ. The article row is then blank, and the variant row further
    // down is left out.
    const QVariant mat = Common(elems, [](const TQXElem *e) { return e->mat->id_mat; });
    add.Top(msg(MsgId::Article), QStringLiteral("Elem_Art"), Integer, TInspEditor::ImageCombo, mat).items =
        SysProfilMatItems(izd.sys);
    QList<const TQXSpr_Mat *> mats;
    for (const TQXElem *e : elems)
        mats.append(&e->mat.get());
    // The choice covers the colours of all selected materials together, while the value is set
    // only if the elements already share a colour.
    add.Top(msg(MsgId::Color), QStringLiteral("Elem_Color"), Integer, TInspEditor::ImageCombo,
            Common(elems, [](const TQXElem *e) { return e->color.id_color; }))
        .items = Items([&](TCmbItems &items) { FillCmbColorsByIds(ColorIdsOf(mats), items); });
    // Variants are looked up for the first element and offered for the whole selection, which
    // presupposes the common material tested here.
    if (!mat.isNull())
        add.Top(msg(MsgId::InspVariant), QStringLiteral("Elem_Var"), Integer, TInspEditor::ImageCombo,
                elems.first()->sys_profil->ID_SYS_STR)
            .items = ApplicableVariantItems(izd, elems.first()->id);
}

void AddRsklElemRows(TQXIzd &izd, int elem_id, TInspRows &rows)
{
    // The id must belong to a glazing bar element; the kind was checked by BuildPropRows.
    auto *e = static_cast<TQXRsklElem *>(izd.FindObjectById(elem_id));
    rows.data_editing = true;
    RowAdder add(rows);
    add.Category(msg(MsgId::InspGlazingBarElement));
    add.Row(msg(MsgId::Color), QStringLiteral("Rskl_color"), Integer, TInspEditor::ImageCombo, e->color.id_color)
        .items = Items([&](TCmbItems &items) { FillCmbElemColors(e, items); });
    ReadOnly(add.Row(msg(MsgId::InspSlopeAngle), QStringLiteral("Rskl_AlpGor"), Integer, TInspEditor::Spin,
                     e->alp_gor));
    // True asks for the keys Rskl_H and Rskl_R, so the height and radius rows can be found without
    // their captions.
    ArcRows(add, e->Rskl_h, e->r, true);
    // The prefix separates the two ends: the same four rows become Rskl_Soed1_X and Rskl_Soed2_X
    // and so on. A missing joint gives 0 for position and kind.
    const auto joint = [&](MsgId category, const QString &prefix, const TQXRsklSoed *s, double size) {
        add.Category(msg(category));
        ReadOnly(add.Row(QStringLiteral("X"), prefix + QStringLiteral("_X"), Integer, TInspEditor::Spin,
                         Whole(s ? s->x : 0)));
        ReadOnly(add.Row(QStringLiteral("Y"), prefix + QStringLiteral("_Y"), Integer, TInspEditor::Spin,
                         Whole(s ? s->y : 0)));
        ReadOnly(add.Row(msg(MsgId::InspSize), prefix + QStringLiteral("_Razmer"), Integer, TInspEditor::Spin,
                         Whole(size)));
        const int tip = s ? s->tip_soed : 0;
        // The joint's kind can be changed only while it is a TipNode; for other kinds the row is
        // shown but locked.
        SetRowReadOnly(add.Row(msg(MsgId::InspJointKind), prefix + QStringLiteral("_TipSoed"), Integer,
                            TInspEditor::Spin, tip),
                    tip != TQXRsklSoed::TipNode);
    };
    joint(MsgId::InspJoint1, QStringLiteral("Rskl_Soed1"), e->s1, e->allowance1);
    joint(MsgId::InspJoint2, QStringLiteral("Rskl_Soed2"), e->s2, e->allowance2);
    rows.spec_object = elem_id;
}

void AddRsklElemsRows(TQXIzd &izd, const QList<int> &elem_ids, TInspRows &rows)
{
    // Only the colour can be changed for several glazing bars at once, and the list offers the
    // colours of all their materials together.
    const QList<TQXRsklElem *> elems = Objects<TQXRsklElem>(izd, elem_ids, TCadObject::VidRsklElem);
    rows.data_editing = true;
    QList<const TQXSpr_Mat *> mats;
    for (const TQXRsklElem *e : elems)
        mats.append(&e->mat.get());
    RowAdder add(rows);
    add.Top(msg(MsgId::Color), QStringLiteral("Rskl_Color"), Integer, TInspEditor::ImageCombo,
            Common(elems, [](const TQXRsklElem *e) { return e->color.id_color; }))
        .items = Items([&](TCmbItems &items) { FillCmbColorsByIds(ColorIdsOf(mats), items); });
}

void AddZapolnRows(TQXIzd &izd, int zapoln_id, TInspRows &rows)
{
    auto *z = static_cast<TQXZapoln *>(izd.FindObjectById(zapoln_id));
    rows.data_editing = true;
    RowAdder add(rows);
    add.Category(msg(MsgId::Filling), QStringLiteral("Zapoln"));
    // The value 0 selects the first item, which ZapolnFormulaItems fills with the filling's own
    // formula.
    TInspRow &formula =
        add.Row(msg(MsgId::InspFormula), QStringLiteral("Zapoln_formula"), String, TInspEditor::ImageCombo, 0);
    formula.items = ZapolnFormulaItems(izd, z->formula);
    // These two flags differ from ReadOnly: read_only itself is not set, but the row is not
    // editable and its editor is marked read-only.
    formula.editable = false;
    formula.editor_read_only = true;
    // The divisor is the square of the one used for the perimeter, as both go to a unit a thousand
    // times larger: an area of 2400000 becomes 2.4 and a perimeter of 6200 becomes 6.2.
    add.Row(msg(MsgId::InspArea), QStringLiteral("Zapoln_SQR"), String, TInspEditor::Plain,
            FormatGrouped1(z->area / 1000000))
        .editable = false;
    add.Row(msg(MsgId::InspPerimeter), QStringLiteral("Zapoln_Perimetr"), String, TInspEditor::Plain,
            FormatGrouped1(z->perimeter / 1000))
        .editable = false;
    // No value is passed, so the row shows no text; it serves to choose a filling type, not to
    // display the present one.
    add.Top(msg(MsgId::InspComposition), QStringLiteral("Zapoln_sostav"), Integer, TInspEditor::ImageCombo).items =
        FittingZapolnTypes(izd);
    if (z->has_rskl)
        add.Row(msg(MsgId::GlazingBars), QStringLiteral("Zapoln_Rskl"), Integer, TInspEditor::ImageCombo,
                z->rskl_sys.id_sys)
            .items = Items([&](TCmbItems &items) { FillCmbRsklSys({z}, items); });
    // Each layer gets its own category, and its index ends the keys: the second layer has
    // Zapoln_Vid1, Zapoln_Mat1, Zapoln_Clr1 and Zapoln_W1. The keys therefore hold only as long as
    // the order of the layers does.
    for (int n = 0; n < z->layers.size(); ++n) {
        const TQXSpr_Zapoln_Cnt &layer = z->layers[n];
        add.Category(layer.mat.art + u'/' + layer.color.name);
        const QString index = QString::number(n);
        add.Row(msg(MsgId::InspKind), QStringLiteral("Zapoln_Vid") + index, Integer, TInspEditor::ImageCombo,
                layer.vid)
            .items = Items([](TCmbItems &items) { FillCmbZapolnElemVids(items); });
        // The lists form a chain: the materials depend on the layer's kind, and the colours below
        // on its material. When one changes, the lists after it no longer fit.
        add.Row(msg(MsgId::InspMaterial), QStringLiteral("Zapoln_Mat") + index, Integer, TInspEditor::ImageCombo,
                layer.mat.id_mat)
            .items = Items([&](TCmbItems &items) { FillCmbZapolnElemMats(items, layer.vid); });
        add.Row(msg(MsgId::Color), QStringLiteral("Zapoln_Clr") + index, Integer, TInspEditor::ImageCombo,
                layer.color.id_color)
            .items = Items([&](TCmbItems &items) { FillCmbZapolnElemColors(items, GetSprMatById(layer.mat.id_mat)); });
        ReadOnly(add.Row(msg(MsgId::InspThickness), QStringLiteral("Zapoln_W") + index, String, TInspEditor::Plain,
                         ZapolnLayerThicknessText(layer.mat.l)));
    }
    rows.spec_object = zapoln_id;
}

void AddZapolnsRows(TQXIzd &izd, const QList<int> &zapoln_ids, TInspRows &rows)
{
    // Area and perimeter are summed over the fillings found, and no layer rows are added, since
    // layers need not correspond between fillings.
    const QList<TQXZapoln *> zapolns = Objects<TQXZapoln>(izd, zapoln_ids, TCadObject::VidZapoln);
    rows.data_editing = true;
    RowAdder add(rows);
    add.Category(msg(MsgId::InspFillings), QStringLiteral("Zapoln"));
    TInspRow &formula =
        add.Row(msg(MsgId::InspFormula), QStringLiteral("Zapoln_formula"), String, TInspEditor::ImageCombo);
    formula.editable = false;
    formula.editor_read_only = true;
    const QVariant common = Common(zapolns, [](const TQXZapoln *z) { return z->formula; });
    // With differing formulas the row gets neither items nor a value and stays blank.
    if (!common.isNull()) {
        formula.items = ZapolnFormulaItems(izd, common.toString());
        formula.value = 0;
    }
    double area = 0;
    double perimeter = 0;
    // Starts as true and is cleared by the first filling without has_rskl, so the glazing bar row
    // appears only if each filling has it.
    bool all_rskl = true;
    std::vector<const TQXZapoln *> list;
    for (const TQXZapoln *z : zapolns) {
        area += z->area;
        perimeter += z->perimeter;
        all_rskl = all_rskl && z->has_rskl;
        list.push_back(z);
    }
    add.Row(msg(MsgId::InspArea), QStringLiteral("Zapoln_SQR"), String, TInspEditor::Plain,
            FormatGrouped1(area / 1000000))
        .editable = false;
    add.Row(msg(MsgId::InspPerimeter), QStringLiteral("Zapoln_Perimetr"), String, TInspEditor::Plain,
            FormatGrouped1(perimeter / 1000))
        .editable = false;
    add.Top(msg(MsgId::InspComposition), QStringLiteral("Zapoln_sostav"), Integer, TInspEditor::ImageCombo).items =
        FittingZapolnTypes(izd);
    if (all_rskl) {
        const QVariant sys = Common(zapolns, [](const TQXZapoln *z) { return z->rskl_sys.id_sys; });
        // Differing systems give 0 here instead of the null used by the other shared rows.
        add.Row(msg(MsgId::GlazingBars), QStringLiteral("Zapoln_Rskl"), Integer, TInspEditor::ImageCombo,
                sys.isNull() ? QVariant(0) : sys)
            .items = Items([&](TCmbItems &items) { FillCmbRsklSys(list, items); });
    }
}

void AddAksRows(TQXIzd &izd, int aks_id, TInspRows &rows)
{
    // The id must belong to an accessory, which BuildPropRows has checked by its kind.
    auto *a = static_cast<TQXAks *>(izd.FindObjectById(aks_id));
    rows.data_editing = true;
    RowAdder add(rows);
    add.Category(msg(MsgId::InspAccessory));
    add.Row(msg(MsgId::InspSet), QStringLiteral("Aks_Nabor"), Integer, TInspEditor::ImageCombo, a->aks_nabor.id_nabor)
        .items = Items([](TCmbItems &items) { FillCmbAksNabors(items); });
    // The colours depend on the accessory's set, so this list has to be filled again whenever the
    // set changes.
    add.Row(msg(MsgId::Color), QStringLiteral("Aks_color"), Integer, TInspEditor::ImageCombo, a->color.id_color)
        .items = Items([&](TCmbItems &items) { FillCmbAksNaborColors(a->aks_nabor, items); });
    add.Row(msg(MsgId::InspWidth), QStringLiteral("Aks_W_mat_X"), Integer, TInspEditor::Spin, Whole(a->w_mat_x));
    add.Row(msg(MsgId::InspSizeLeft), QStringLiteral("Aks_L1"), Integer, TInspEditor::Spin, Whole(a->l1));
    add.Row(msg(MsgId::InspSizeRight), QStringLiteral("Aks_L2"), Integer, TInspEditor::Spin, Whole(a->l2));
    // One selected accessory always counts as 1; AddAkssRows puts the number of accessories in the
    // same row.
    ReadOnly(add.Row(msg(MsgId::InspQuantity), QStringLiteral("Aks_Kol"), Integer, TInspEditor::Plain, 1));
    add.Row(msg(MsgId::InspSide), QStringLiteral("Aks_Stor"), Integer, TInspEditor::ImageCombo, a->is_front ? 0 : 1)
        .items = AksSideItems();
    ReadOnly(add.Row(msg(MsgId::InspAngle), QStringLiteral("Aks_AlpGor"), Integer, TInspEditor::Plain, a->angle));
}

void AddAkssRows(TQXIzd &izd, const QList<int> &aks_ids, TInspRows &rows)
{
    const QList<TQXAks *> akss = Objects<TQXAks>(izd, aks_ids, TCadObject::VidAks);
    // Without accessories the grid is left as it is; the colour list below calls first(), which
    // needs at least one.
    if (akss.isEmpty())
        return;
    rows.data_editing = true;
    RowAdder add(rows);
    add.Category(msg(MsgId::InspAccessory));
    add.Row(msg(MsgId::InspSet), QStringLiteral("Aks_Nabor"), Integer, TInspEditor::ImageCombo,
            Common(akss, [](const TQXAks *a) { return a->aks_nabor.id_nabor; }))
        .items = Items([](TCmbItems &items) { FillCmbAksNabors(items); });
    // The colours come from the first accessory's set, even when the selected ones have different
    // sets.
    add.Row(msg(MsgId::Color), QStringLiteral("Aks_color"), Integer, TInspEditor::ImageCombo,
            Common(akss, [](const TQXAks *a) { return a->color.id_color; }))
        .items = Items([&](TCmbItems &items) { FillCmbAksNaborColors(akss.first()->aks_nabor, items); });
    // Null has to pass through unchanged, because converting it would turn "they differ" into the
    // number 0.
    const auto whole = [](QVariant v) { return v.isNull() ? v : QVariant(Whole(v.toDouble())); };
    add.Row(msg(MsgId::InspWidth), QStringLiteral("Aks_W_mat_X"), Integer, TInspEditor::Spin,
            whole(Common(akss, [](const TQXAks *a) { return a->w_mat_x; })));
    // The captions of one accessory: the left size is l1 whatever is selected.
    add.Row(msg(MsgId::InspSizeLeft), QStringLiteral("Aks_L1"), Integer, TInspEditor::Spin,
            whole(Common(akss, [](const TQXAks *a) { return a->l1; })));
    add.Row(msg(MsgId::InspSizeRight), QStringLiteral("Aks_L2"), Integer, TInspEditor::Spin,
            whole(Common(akss, [](const TQXAks *a) { return a->l2; })));
    ReadOnly(add.Row(msg(MsgId::InspQuantity), QStringLiteral("Aks_Kol"), Integer, TInspEditor::Plain,
                     int(akss.size())));
    const QVariant front = Common(akss, [](const TQXAks *a) { return a->is_front; });
    // Null is tested before toBool, which would read it as false and show differing accessories as
    // being on the side with value 1.
    add.Row(msg(MsgId::InspSide), QStringLiteral("Aks_Stor"), Integer, TInspEditor::ImageCombo,
            front.isNull() ? QVariant() : QVariant(front.toBool() ? 0 : 1))
        .items = AksSideItems();
}

void BuildPropRows(const TInspContext &context, TInspRows &rows)
{
    // Without a product the function returns before touching anything, so the rows keep their
    // earlier contents.
    TQXIzd *izd = context.izd;
    if (!izd)
        return;
    const auto clear = [&] { rows.Clear(); };
    // The details grid is emptied at every rebuild.
    rows.spec_object = 0;

    // The three stages run in order and a later one clears what an earlier one added: several
    // selected objects first, then the product node, then a single selected object. Fittings are
    // appended last.
    if (context.selection.size() >= 2) {
        clear();
        QList<int> zapolns, elems, rskl_elems, akss;
        for (int id : context.selection) {
            // Ids that no longer resolve are skipped, and objects of other kinds are not counted,
            // so they do not stop rows from being built.
            const TCadObject *o = izd->FindObjectById(id);
            if (!o)
                continue;
            switch (o->vid) {
            case TCadObject::VidZapoln:
                zapolns.append(id);
                break;
            case TCadObject::VidElem:
                elems.append(id);
                break;
            case TCadObject::VidRsklElem:
                rskl_elems.append(id);
                break;
            case TCadObject::VidAks:
                akss.append(id);
                break;
            default:
                break;
            }
        }
        // Each test adds 0 or 1, giving the number of different kinds. Two fillings and one
        // element make 2, and the grid then stays empty.
        const int kinds = !zapolns.isEmpty() + !elems.isEmpty() + !rskl_elems.isEmpty() + !akss.isEmpty();
        if (kinds == 1) {
            // One kind may still have a single member, for example an element selected with a
            // joint. No branch applies then, as these builders are meant for two or more.
            if (zapolns.size() >= 2)
                AddZapolnsRows(*izd, zapolns, rows);
            else if (elems.size() >= 2)
                AddElemsRows(*izd, elems, rows);
            else if (rskl_elems.size() >= 2)
                AddRsklElemsRows(*izd, rskl_elems, rows);
            else if (akss.size() >= 2)
                AddAkssRows(*izd, akss, rows);
        }
    }

    // The product's rows replace those of a multiple selection, but are themselves cleared below
    // if exactly one object is selected.
    if (context.node.valid && context.node.vid == TCadObject::VidIzd) {
        clear();
        AddProductRows(context, rows);
    }

    if (context.selection.size() == 1) {
        clear();
        // Leaves the whole function, so the fittings of selected contours are not added either and
        // the grid stays empty.
        if (!context.node.valid || !context.node.selected)
            return;
        // Editing is switched off first and turned on again by the builder that runs; an object
        // without a builder thus leaves it off.
        rows.data_editing = false;
        const int id = context.selection.first();
        const TCadObject *o = izd->FindObjectById(id);
        // An id that no longer resolves becomes -1 and falls through to the default case.
        switch (o ? o->vid : -1) {
        case TCadObject::VidSoed:
            // The only joints with rows of their own are contour couplings; this test is also what
            // allows AddKonturSoedRows to skip checks.
            if (static_cast<const TQXSoed *>(o)->tip_soed == TQXSoed::TipKontur)
                AddKonturSoedRows(*izd, id, rows);
            break;
        case TCadObject::VidElem:
            AddElemRows(*izd, id, rows);
            break;
        case TCadObject::VidZapoln:
            AddZapolnRows(*izd, id, rows);
            break;
        case TCadObject::VidRsklElem:
            AddRsklElemRows(*izd, id, rows);
            break;
        case TCadObject::VidAks:
            AddAksRows(*izd, id, rows);
            break;
        default:
            break;
        }
    }

    // There is no clearing here, so these blocks follow the rows already built. Contours without
    // is_stv and ids of other objects are passed over.
    for (int id : context.selected_konturs) {
        const TCadObject *o = izd->FindObjectById(id);
        if (o && o->vid == TCadObject::VidKontur && static_cast<const TQXKontur *>(o)->is_stv)
            AddFurnRows(*izd, id, rows);
    }
}

QString ZapolnLayerThicknessText(int thickness)
{
    // The unit follows without a blank, so a thickness of 4 reads 4мм; the row holds text and not
    // a number.
    return QString::number(thickness) + QStringLiteral("мм");
}
