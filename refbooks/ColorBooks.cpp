/*
 * Wires the colour list and, beside it, a chain of three lists: colour groups, their price groups
 * and the colour codes of a price group. The constructor installs SQL and callbacks that TRefBook
 * calls later, within one shared transaction. Since dependent rows are removed by the callbacks,
 * each level clears what lies below it by direct SQL and through TMatPrices. Inserting a price
 * group also creates price rows, whose count travels through m_priced from the callback to the
 * caller of AddPriceGroup. The callbacks refer to this object and the transaction, which must both
 * outlive their use.
 */
#include "refbooks/ColorBooks.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/forms/RefBook.h"
#include "refbooks/BookKeys.h"
#include "refbooks/BookSql.h"
#include "refbooks/MatPrices.h"

namespace {

// The table is joined to itself twice to fetch the names of the two parts; left joins keep colours
// that have no parts in the list.
const QString kColorSelect = QStringLiteral(
    "select c.id_color, c.name, c.vid, c.color, c.id_color_in, c.id_color_out, ci.name color_in_name, "
    "co.name color_out_name from spr_color c left join spr_color ci on ci.id_color = c.id_color_in "
    "left join spr_color co on co.id_color = c.id_color_out ");
// A price group is known by the pair, because ID_GROUP_ZENA is numbered anew within each colour
// group. The old_ parameters carry the values from before the edit.
const QString kGroup2Key = QStringLiteral("id_group = :old_id_group and id_group_zena = :old_id_group_zena");
const QString kKodSelect = QStringLiteral(
    "select g3.id_group, g3.id_group_zena, g3.id_color, g3.kod, c.name color_name from spr_color_group3 g3 "
    "left join spr_color c on c.id_color = g3.id_color ");
// Built from kGroup2Key when the program starts, so it must stay below it: constants of one source
// file are initialised in the order they are written.
const QString kKodKey = kGroup2Key + QStringLiteral(" and id_color = :old_id_color");

} // namespace

TColorBooks::TColorBooks(TFrmData &data, TRefBook &colors, QObject *owner)
    : Colors(colors), Group1(new TRefBook(data, owner)), Group2(new TRefBook(data, owner)), Kod(new TRefBook(data, owner))
{
    fb::Transaction &tr = data.IBTransaction1;

    // Colours.
    Colors.SetTable(QStringLiteral("SPR_COLOR"), QStringLiteral("ID_COLOR"),
                    {QStringLiteral("NAME"), QStringLiteral("VID"), QStringLiteral("COLOR"), QStringLiteral("ID_COLOR_IN"),
                     QStringLiteral("ID_COLOR_OUT")},
                    QStringLiteral("vid, name"));
    Colors.List.setSelectSql(kColorSelect + QStringLiteral("order by c.vid, c.name"));
    Colors.List.setRefreshSql(kColorSelect + QStringLiteral("where c.id_color = :id_color"));
    // COLOR_IN_NAME and COLOR_OUT_NAME come from the joins, so the row is read again to show the
    // names of newly chosen parts.
    Colors.RefreshAfterWrite = true;
    Colors.FeedsCache = true;
    // The simple colours a compound colour is made of.
    for (const QString &part : {QStringLiteral("ID_COLOR_IN"), QStringLiteral("ID_COLOR_OUT")})
        Colors.Refs.append({part, QStringLiteral("select id_color from spr_color where id_color = :%1 with lock").arg(part)});
    // Orders, products and settings name colours with no foreign key, and a
    // deleted colour stays named there: its number is never given again.
    Colors.NewKey = [&tr](Dataset &row) {
        // With 40 as the largest colour and a code still naming colour 43, the floor handed to the
        // generator is 44.
        row.setField(QStringLiteral("ID_COLOR"), NextFreeKey(tr, Generator::GEN_ID_COLOR,
                                                             {{"SPR_COLOR", "ID_COLOR"}, {"SPR_COLOR_GROUP3", "ID_COLOR"}}));
    };
    Colors.Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("VID"), 0);
        row.setField(QStringLiteral("COLOR"), 16777215);
    };
    // Its codes would price a colour made later under the same key.
    Colors.AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            RunSql(tr, QStringLiteral("delete from spr_color_group3 where id_color = :id_color"),
                   {{QStringLiteral("id_color"), row.value(QStringLiteral("ID_COLOR"))}});
    };

    // Colour groups of materials.
    Group1->SetTable(QStringLiteral("SPR_COLOR_GROUP1"), QStringLiteral("ID_GROUP"), {QStringLiteral("NAME")},
                     QStringLiteral("name"));
    Group1->FeedsCache = true;
    Group1->NewKey = [&tr](Dataset &row) {
        // Price rows and materials count as well as the group tables: if the largest group is 5
        // but a price row still names 9, the new key is 10. No generator is involved, so the key
        // of a deleted last group can be given again once nothing names it.
        row.setField(QStringLiteral("ID_GROUP"),
                     NextFreeKey(tr, {{"SPR_COLOR_GROUP1", "ID_GROUP"},
                                      {"SPR_COLOR_GROUP2", "ID_GROUP"},
                                      {"SPR_COLOR_GROUP3", "ID_GROUP"},
                                      {"SPR_MAT_ZENA", "ID_GROUP_COLOR"},
                                      {"SPR_MAT", "ID_GROUP_COLOR"}}));
    };
    // Its materials would lose their prices, or find another group's.
    Group1->IsUnused = [&tr](const Dataset &row) {
        // The probe returns 1 for a material found and null for none, so null means that the group
        // may go.
        return SqlValue(tr, QStringLiteral("select first 1 1 from spr_mat where id_group_color = :id_group"),
                        {{QStringLiteral("id_group"), row.field(QStringLiteral("ID_GROUP"))}})
            .isNull();
    };
    Group1->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what != TRefBook::Write::Deleted)
            return;
        // These deletes bypass the lists, so the AfterWrite of Group2 does not run for the price
        // groups removed here. Codes and prices must therefore be cleared in this callback, each
        // by the colour group alone, which covers all its price groups.
        const QVariantMap key{{QStringLiteral("id_group"), row.value(QStringLiteral("ID_GROUP"))}};
        RunSql(tr, QStringLiteral("delete from spr_color_group3 where id_group = :id_group"), key);
        RunSql(tr, QStringLiteral("delete from spr_color_group2 where id_group = :id_group"), key);
        TMatPrices(tr).DeleteOfColorGroup(row.value(QStringLiteral("ID_GROUP")).toInt());
    };

    // Price groups of the current colour group.
    Group2->KeyField = QStringLiteral("ID_GROUP_ZENA");
    Group2->List.setSelectSql(QStringLiteral("select id_group, id_group_zena, name from spr_color_group2 "
                                             "where id_group = :id_group order by name"));
    Group2->List.setRefreshSql(QStringLiteral("select id_group, id_group_zena, name from spr_color_group2 "
                                              "where id_group = :id_group and id_group_zena = :id_group_zena"));
    Group2->List.setInsertSql(QStringLiteral("insert into spr_color_group2 (id_group, id_group_zena, name) "
                                             "values (:id_group, :id_group_zena, :name)"));
    // Changes the name alone, so that codes and prices, which refer to the pair of keys, keep
    // their price group.
    Group2->List.setModifySql(QStringLiteral("update spr_color_group2 set name = :name where ") + kGroup2Key);
    Group2->List.setDeleteSql(QStringLiteral("delete from spr_color_group2 where ") + kGroup2Key);
    Group2->LockSql = QStringLiteral("select id_group, id_group_zena, name from spr_color_group2 where ") + kGroup2Key +
                      QStringLiteral(" with lock");
    Group2->List.setMaster(&Group1->List);
    // Holds the colour group while a price group is stored in it, so that another workstation
    // cannot delete it meanwhile.
    Group2->MasterSql = QStringLiteral("select id_group from spr_color_group1 where id_group = :id_group with lock");
    Group2->FeedsCache = true;
    Group2->NewKey = [this, &tr](Dataset &row) {
        const QVariant group = Group1->CurrentKey();
        row.setField(QStringLiteral("ID_GROUP"), group);
        // Leftover codes and prices count too: price groups up to 3 with a price row still at 5
        // give 6. In a colour group with none of these rows the maximum is null, which toInt turns
        // into 0, so the first price group is 1.
        const QVariant max = SqlValue(
            tr,
            QStringLiteral("select max(k) from (select max(id_group_zena) k from spr_color_group2 where id_group = :g "
                           "union all select max(id_group_zena) from spr_color_group3 where id_group = :g "
                           "union all select max(id_group_zena) from spr_mat_zena where id_group_color = :g)"),
            {{QStringLiteral("g"), group}});
        row.setField(QStringLiteral("ID_GROUP_ZENA"), max.toInt() + 1);
    };
    // Every material of the colour group gets its price row in the new
    // price group; a deleted price group takes its prices and codes.
    Group2->AfterWrite = [this, &tr](const QVariantMap &row, TRefBook::Write what) {
        const QVariantMap key{{QStringLiteral("g"), row.value(QStringLiteral("ID_GROUP"))},
                              {QStringLiteral("z"), row.value(QStringLiteral("ID_GROUP_ZENA"))}};
        const int group = row.value(QStringLiteral("ID_GROUP")).toInt();
        const int priceGroup = row.value(QStringLiteral("ID_GROUP_ZENA")).toInt();
        // A rename falls through both branches, as prices and codes do not depend on the name.
        if (what == TRefBook::Write::Inserted) {
            m_priced = TMatPrices(tr).CreateForPriceGroup(group, priceGroup);
        } else if (what == TRefBook::Write::Deleted) {
            TMatPrices(tr).DeleteOfPriceGroup(group, priceGroup);
            RunSql(tr, QStringLiteral("delete from spr_color_group3 where id_group = :g and id_group_zena = :z"), key);
        }
    };

    // Colour codes of the current price group.
    Kod->KeyField = QStringLiteral("ID_COLOR");
    Kod->List.setSelectSql(kKodSelect + QStringLiteral("where g3.id_group = :id_group and g3.id_group_zena = "
                                                       ":id_group_zena order by c.name"));
    Kod->List.setRefreshSql(kKodSelect + QStringLiteral("where g3.id_group = :id_group and g3.id_group_zena = "
                                                        ":id_group_zena and g3.id_color = :id_color"));
    Kod->List.setInsertSql(QStringLiteral("insert into spr_color_group3 (id_group, id_group_zena, id_color, kod) "
                                          "values (:id_group, :id_group_zena, :id_color, :kod)"));
    // The colour is part of the key and can itself be edited: changing a code from colour 4 to
    // colour 7 sets :id_color to 7 and finds the row by :old_id_color, 4.
    Kod->List.setModifySql(QStringLiteral("update spr_color_group3 set id_color = :id_color, kod = :kod where ") + kKodKey);
    Kod->List.setDeleteSql(QStringLiteral("delete from spr_color_group3 where ") + kKodKey);
    Kod->LockSql = QStringLiteral("select id_group, id_group_zena, id_color, kod from spr_color_group3 where ") + kKodKey +
                   QStringLiteral(" with lock");
    Kod->List.setMaster(&Group2->List);
    // The price group is locked by both parts of its key, since its number alone also occurs in
    // other colour groups.
    Kod->MasterSql = QStringLiteral("select id_group_zena from spr_color_group2 where id_group = :id_group and "
                                    "id_group_zena = :id_group_zena with lock");
    Kod->Refs = {{QStringLiteral("ID_COLOR"), QStringLiteral("select id_color from spr_color where id_color = :id_color with lock")}};
    Kod->FeedsCache = true;
    Kod->RefreshAfterWrite = true;
    Kod->NewKey = [this](Dataset &row) {
        // Fills the two key parts that come from the price group; the third, ID_COLOR, is left for
        // the edit to choose. Both are read from the current row because the KeyField of Group2
        // covers ID_GROUP_ZENA alone.
        row.setField(QStringLiteral("ID_GROUP"), Group2->List.field(QStringLiteral("ID_GROUP")));
        row.setField(QStringLiteral("ID_GROUP_ZENA"), Group2->List.field(QStringLiteral("ID_GROUP_ZENA")));
    };
}

bool TColorBooks::AddPriceGroup(const std::function<bool(Dataset &row)> &edit)
{
    // Cleared first, since the count is set only when a row is inserted: an add given up in `edit`
    // leaves 0, not the count of the previous one.
    m_priced = 0;
    return Group2->Add(edit);
}
