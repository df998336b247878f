/*
 * Turns message texts and database rows into pairs of caption and value and puts them into combo
 * boxes, radio groups and a check list. Fixed choices come from fixedItems; the others mostly come
 * from readItems, which runs a query in the caller's transaction. Where colours are merged,
 * appendNew keeps a value from entering twice. The functions that set captions replace only the
 * texts of a radio group, by position. Nothing is cached here, so a filled control follows later
 * changes in the tables only when it is filled again.
 */
#include "core/forms/ValueLists.h"

#include "core/Messages.h"
#include "platform/fb/Query.h"
#include "platform/grid/RadioGroup.h"

#include <QComboBox>
#include <QListWidget>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

using Params = std::initializer_list<std::pair<const char *, QVariant>>;

// The texts are looked up at each call, not stored, and the items keep the order in which the
// caller wrote them.
ComboItems fixedItems(std::initializer_list<std::pair<QVariant, MsgId>> list)
{
    ComboItems items;
    for (const auto &[value, id] : list)
        items.append({msg(id), value});
    return items;
}

// Items keep the order of the query's rows, so sorting is up to the SQL. The names in params are
// written without the colon that marks them in the SQL.
ComboItems readItems(fb::Transaction &tr, const QString &sql, Params params, const char *captionField,
                     const char *valueField)
{
    fb::Query q(tr, sql);
    for (const auto &[name, value] : params)
        q.setParam(QString::fromLatin1(name), value);
    q.execute();
    ComboItems items;
    while (q.next())
        items.append({q.value(QString::fromLatin1(captionField)).toString(), q.value(QString::fromLatin1(valueField))});
    return items;
}

// Null becomes 0, and so does a value that toInt cannot convert; callers therefore cannot tell a
// missing id from a real 0.
int idOrZero(const QVariant &v)
{
    return v.isNull() ? 0 : v.toInt();
}

// Appends the items whose values the list does not hold yet.
void appendNew(ComboItems &items, const ComboItems &more)
{
    // The check runs against the growing list, so a value repeated inside `more` is also added
    // once, with the caption that came first.
    for (const ComboItem &item : more)
        if (std::none_of(items.begin(), items.end(), [&](const ComboItem &i) { return i.value == item.value; }))
            items.append(item);
}

// Captions go by position: the first id names item 0, the next item 1. The order of ids must match
// the order of the group's items.
void setCaptions(RadioGroup &group, std::initializer_list<MsgId> ids)
{
    int i = 0;
    for (MsgId id : ids)
        group.setItemCaption(i++, msg(id));
}

// The special colours go in as parameters, one a value.
ComboItems specialColorItems(fb::Transaction &tr, const QList<int> &ids)
{
    // Without this return the query would end in "in ()", which is not valid SQL.
    if (ids.isEmpty())
        return {};
    QStringList marks;
    // The placeholder names must match those bound below: for the ids 5 and 9 the text becomes "in
    // (:c0, :c1)", then c0 is set to 5 and c1 to 9.
    for (int i = 0; i < ids.size(); ++i)
        marks.append(QStringLiteral(":c%1").arg(i));
    fb::Query q(tr, QStringLiteral("select * from view_colors_rsh where id_color in (") + marks.join(QStringLiteral(", ")) + u')');
    for (int i = 0; i < ids.size(); ++i)
        q.setParam(QStringLiteral("c%1").arg(i), ids.at(i));
    q.execute();
    ComboItems items;
    while (q.next())
        items.append({q.value(QStringLiteral("name")).toString(), q.value(QStringLiteral("id_color"))});
    return items;
}

// A colour is priced through each price group that lists it; it counts once.
ComboItems pricedColours(fb::Transaction &tr, int idMat)
{
    ComboItems colours;
    // The query has no "order by", so the colours come in whatever order the database returns
    // them.
    appendNew(colours, readItems(tr, QStringLiteral("select c.id_color, c.name from spr_color c, spr_mat_zena mz, spr_color_group3 g3 "
                                                    "where mz.id_mat = :id_mat and g3.id_group = mz.id_group_color "
                                                    "and g3.id_group_zena = mz.id_group_zena and g3.id_color = c.id_color"),
                                 {{"id_mat", idMat}}, "name", "id_color"));
    return colours;
}

// Rows with vid = 1 are the completion kinds; FillTipDomaCombo reads the same table for the rows
// where vid is null or 0.
const QString kCompletionKindsSql = QStringLiteral("select * from SPR_TIP_DOMS where vid = 1 order by name");

ComboItems completionKinds(fb::Transaction &tr)
{
    ComboItems items = readItems(tr, kCompletionKindsSql, {}, "name", "id_tip");
    // The built-in kinds replace the table's only when it has no row with vid = 1; a single such
    // row is enough to drop all four.
    if (items.isEmpty())
        items = fixedItems({{0, MsgId::ReadinessMounting},
                            {1, MsgId::ReadinessDelivery},
                            {2, MsgId::ReadinessPickup},
                            {3, MsgId::ReadinessOther}});
    return items;
}

// The empty item has the value 0, not null, and goes in front, which moves the other items down by
// one row.
ComboItems withEmptyItem(bool withEmpty, ComboItems items)
{
    if (withEmpty)
        items.prepend({QString(), 0});
    return items;
}

} // namespace

// The values are a sign rather than a row number: 1 for the sash, -1 for the frame, 0 for no
// choice.
void FillFurnVidRshCombo(ComboItems &items)
{
    items = {{QString(), 0}, {msg(MsgId::FittingsOnSash), 1}, {msg(MsgId::FittingsOnFrame), -1}};
}

// Each caption joins a group and an event with ". ", so that the event's text can be read on its
// own in a flat list.
void FillEventVidCombo(ComboItems &items)
{
    const QString dot = QStringLiteral(". ");
    items = {{msg(MsgId::Products) + dot + msg(MsgId::EventAfterProductSave), 101},
             {msg(MsgId::EventAccessories) + dot + msg(MsgId::EventKitAdd), 201},
             {msg(MsgId::EventAccounts) + dot + msg(MsgId::EventBeforePriceCalc), 301}};
}

// These values are letters, not numbers as in the other fixed lists, so a comparison with a number
// will not find them.
void FillComplOrderRadio(RadioGroup &group)
{
    group.setItems(fixedItems({{QStringLiteral("F"), MsgId::DoNotCount},
                               {QStringLiteral("T"), MsgId::PerOrder},
                               {QStringLiteral("L"), MsgId::PerProduct}}));
}

// Row and value differ: row 0 holds -1 and row 1 holds 0, and no item has the value 1. Use the
// item's value, not its index.
void FillTypIzdCombo(ComboItems &items)
{
    items = fixedItems({{-1, MsgId::ProductTypeAll},
                        {0, MsgId::Products},
                        {2, MsgId::ProductTypeMosquitoNets},
                        {3, MsgId::ProductTypeFillings}});
}

// Takes its items from the combo's list, so that both controls offer the same values.
void FillTipRazmerRadio(RadioGroup &group)
{
    ComboItems items;
    FillTipRazmerCombo(items);
    group.setItems(items);
}

void FillTipRazmerCombo(ComboItems &items)
{
    items = fixedItems({{0, MsgId::SizeTypePieces}, {1, MsgId::Length}, {2, MsgId::SizeTypeArea}});
}

// Yes comes first, so row 0 holds 1 and row 1 holds 0; an index must not be read as the answer.
void FillYesNoCombo(ComboItems &items)
{
    items = fixedItems({{1, MsgId::Yes}, {0, MsgId::No}});
}

// The values start at 1 and jump from 8 to 100, so row 0 holds 1 and row 8 holds 100.
void FillTipMatCombo(ComboItems &items)
{
    items = fixedItems({{1, MsgId::MatTypeProfile},
                        {2, MsgId::MatTypeReinforcement},
                        {3, MsgId::MatTypeSheet},
                        {4, MsgId::MatTypeSeal},
                        {5, MsgId::MatTypeAccessory},
                        {6, MsgId::MatTypeFasteners},
                        {7, MsgId::MatTypeFittings},
                        {8, MsgId::MatTypeJob},
                        {100, MsgId::MatTypeOther}});
}

// The rows carry no value, only a caption. A row leads back to its type through its place in
// FillTipMatCombo, so neither list may be reordered or sorted alone.
void FillTipMatCheckList(QListWidget &list)
{
    ComboItems types;
    FillTipMatCombo(types);
    list.clear();
    for (const ComboItem &type : std::as_const(types)) {
        // Creating the item with the list as its parent also appends it, and the list then owns
        // it.
        auto *item = new QListWidgetItem(type.caption, &list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only once a check state is set; the flag alone does not show one.
        item->setCheckState(Qt::Unchecked);
    }
}

void FillTipRazmerDBRadio(RadioGroup &group)
{
    // Read before setItems and put back after it, so the choice does not depend on what replacing
    // the items does to it.
    const int chosen = group.itemIndex();
    // The group ends with three items whatever it had: with two old ones the third gets an invalid
    // value, and a fourth old one is dropped.
    const ComboItems old = group.items();
    ComboItems items;
    FillTipRazmerCombo(items);
    // The window gives the values; only the captions are ours.
    for (int i = 0; i < items.size(); ++i)
        items[i].value = i < old.size() ? old.at(i).value : QVariant();
    group.setItems(items);
    group.setItemIndex(chosen);
}

// Five captions for positions 0 to 4; the values of the items are not touched here.
void SetMatSquareCaptions(RadioGroup &group)
{
    setCaptions(group, {MsgId::Glass, MsgId::SquareMatSandwich, MsgId::SquareMatMosquitoNet, MsgId::SquareMatTintFilm,
                        MsgId::MatTypeOther});
}

// Seven captions for positions 0 to 6, the last one shared with the material types' "other".
void SetVidAccCaptions(RadioGroup &group)
{
    setCaptions(group, {MsgId::AccessoryKindSill, MsgId::AccessoryKindDrip, MsgId::AccessoryKindInnerReveal,
                        MsgId::AccessoryKindOuterReveal, MsgId::AccessoryKindWhiteLine,
                        MsgId::AccessoryKindStarterProfile, MsgId::MatTypeOther});
}

// Eight captions for positions 0 to 7. A new kind belongs at the end, or the texts after it move
// to other items.
void SetVidProfilCaptions(RadioGroup &group)
{
    setCaptions(group, {MsgId::ProfileKindFrame, MsgId::ProfileKindSash, MsgId::Impost, MsgId::ProfileKindFalseMullion,
                        MsgId::ProfileKindGlazingBead, MsgId::ProfileKindSpacer, MsgId::ProfileKindMosquito,
                        MsgId::ProfileKindGlazingBar});
}

void FillPredCombo(fb::Transaction &tr, QComboBox &combo)
{
    setComboItems(combo, readItems(tr, QStringLiteral("select * from SPR_PRED order by name"), {}, "name", "id_pred"));
}

void FillValCombo(fb::Transaction &tr, QComboBox &combo)
{
    setComboItems(combo, readItems(tr, QStringLiteral("select * from SPR_VAL order by SHORT_NAME"), {}, "name", "id_val"));
}

void FillColorGroupCombo(fb::Transaction &tr, QComboBox &combo)
{
    setComboItems(combo, readItems(tr, QStringLiteral("select * from SPR_COLOR_GROUP1 order by NAME"), {}, "name", "id_group"));
}

// This and the next two functions share completionKinds, so their lists agree, the built-in
// fallback included.
void FillVidGotImageCombo(fb::Transaction &tr, QComboBox &combo)
{
    setComboItems(combo, completionKinds(tr));
}

void FillVidGotDBCombo(fb::Transaction &tr, QComboBox &combo)
{
    setComboItems(combo, completionKinds(tr));
}

void FillVidGotCombo(fb::Transaction &tr, ComboItems &items)
{
    items = completionKinds(tr);
}

void FillTipDomaCombo(fb::Transaction &tr, QComboBox &combo)
{
    setComboItems(combo, readItems(tr, QStringLiteral("select * from SPR_TIP_DOMS where vid is null or vid = 0 order by name"),
                                   {}, "name", "id_tip"));
}

// The statuses follow the table's idx column, not the alphabet; the empty item, when asked for,
// stays above them.
void FillStatusCombo(fb::Transaction &tr, QComboBox &combo, bool withEmpty)
{
    setComboItems(combo, withEmptyItem(withEmpty, readItems(tr, QStringLiteral("select * from spr_status order by idx"), {},
                                                            "name", "id_status")));
}

void FillMatColorCombo(fb::Transaction &tr, int idMat, QComboBox &combo, bool withEmpty)
{
    // The empty item goes in first, so a priced colour with the value 0 would not be added beside
    // it.
    ComboItems items = withEmptyItem(withEmpty, {});
    appendNew(items, pricedColours(tr, idMat));
    setComboItems(combo, items);
    // Applies only when setComboItems left nothing chosen. The first real colour is preferred: row
    // 1 when the empty item leads and a colour follows, otherwise row 0, which is the empty item
    // itself if there are no colours.
    if (combo.currentIndex() < 0 && combo.count() > 0)
        combo.setCurrentIndex(withEmpty && combo.count() >= 2 ? 1 : 0);
}

// A null type is looked up as 0, so the query still runs and lists the variants stored under 0, if
// there are any.
void FillFurnVarCombo(fb::Transaction &tr, QComboBox &combo, const QVariant &idTipFurn)
{
    setComboItems(combo, readItems(tr, QStringLiteral("select * from RSH_SPR_TIP_FURN_VAR where id_tip_furn = :id_tip_furn order by name"),
                                   {{"id_tip_furn", idOrZero(idTipFurn)}}, "name", "id_var"));
}

void FillTipFurnCombo(fb::Transaction &tr, QComboBox &combo)
{
    setComboItems(combo, readItems(tr, QStringLiteral("select * from RSH_SPR_TIP_FURN order by name"), {}, "name", "ID_TIP_FURN"));
}

// The value's own text serves as caption and sort key; a null parameter name is looked up as 0.
void FillParamValueCombo(fb::Transaction &tr, QComboBox &combo, const QVariant &idParamName)
{
    setComboItems(combo, readItems(tr, QStringLiteral("select * from RSH_PARAM_VALUE where id_param_name = :id_param_name order by fvalue"),
                                   {{"id_param_name", idOrZero(idParamName)}}, "fvalue", "id_param_value"));
}

void FillParamNameCombo(fb::Transaction &tr, QComboBox &combo)
{
    setComboItems(combo, readItems(tr, QStringLiteral("select * from RSH_PARAM_NAME order by name"), {}, "name", "id_param_name"));
}

void FillSysProfilsCombo(fb::Transaction &tr, const QVariant &idSys, QComboBox &combo, bool withEmpty)
{
    // The grouping lists a profile once even if the system has several rows for it; the table also
    // has a colour column, so one profile can take a row for each colour.
    fb::Query q(tr, QStringLiteral("select m.id_mat, m.art, m.name from SPR_PR_SYS_PROFILS p, spr_mat m "
                                   "where p.id_sys = :id_sys and p.id_mat = m.id_mat "
                                   "group by m.id_mat, m.art, m.name order by m.art"));
    q.setParam(QStringLiteral("id_sys"), idOrZero(idSys));
    q.execute();
    ComboItems items = withEmptyItem(withEmpty, {});
    // The caption joins two columns, which readItems cannot do: art "A1" and name "Frame" give
    // "(A1) Frame".
    while (q.next())
        items.append({u'(' + q.value(QStringLiteral("art")).toString() + QStringLiteral(") ") + q.value(QStringLiteral("name")).toString(),
                      q.value(QStringLiteral("id_mat"))});
    setComboItems(combo, items);
}

void FillRshMatColorCombo(fb::Transaction &tr, QComboBox &combo, const QVariant &idMat, const QList<int> &specialColors)
{
    // A special colour that is priced too shows twice.
    setComboItems(combo, specialColorItems(tr, specialColors) + pricedColours(tr, idOrZero(idMat)));
}

void FillRshSysMatColorCombo(fb::Transaction &tr, const QVariant &idSys, QComboBox &combo, const QVariant &idMat,
                             const QList<int> &specialColors)
{
    // The special colours go in first, so they lead the list and keep their captions when the same
    // colour comes again below.
    ComboItems items = specialColorItems(tr, specialColors);
    const int sys = idOrZero(idSys);
    const int mat = idOrZero(idMat);
    // An initializer_list does not own its elements, but the array behind a named one lives as
    // long as the name, so it can serve both queries.
    const Params params{{"id_sys", sys}, {"id_mat", mat}};
    // With a system, the colours are those listed for the profile in that system; without one
    // (null or 0), the stored procedure gives them.
    const ComboItems allowed =
        sys != 0 ? readItems(tr, QStringLiteral("select c.id_color, c.name from SPR_PR_SYS_PROFILS p, view_colors_rsh c "
                                                "where id_sys = :id_sys and id_mat = :id_mat and p.id_color = c.id_color"),
                             params, "name", "id_color")
                 : readItems(tr, QStringLiteral("select * from GET_RSH_COLOR_MAT(:id_sys,:id_mat)"), params, "name", "id_color");
    for (const ComboItem &color : allowed) {
        // Colour 0 (a null id reads as 0) stands for every colour.
        if (idOrZero(color.value) == 0) {
            // For allowed colours 5, 0, 7 the loop adds 5, then at 0 adds all nonzero colours the
            // procedure returns, without repeating 5, and stops; 7 is not looked at on its own.
            appendNew(items, readItems(tr, QStringLiteral("select * from GET_RSH_COLOR_MAT(:id_sys,:id_mat) where id_color <> 0"),
                                       params, "name", "id_color"));
            break;
        }
        appendNew(items, {color});
    }
    setComboItems(combo, items);
}
