/*
 * Puts the rules of the materials book on a TRefBook as SQL and callbacks, and adds copying, price
 * changes and deletion on top. The price and grouping type lists have the material list as their
 * master. Steps pass state through members: NoteColorGroup or Duplicate records the colour group
 * before a write, and AfterWrite compares it with the one just stored. Duplicate also sets the
 * source's number and the prices seen, which turn AfterWrite from zero prices to copying; what
 * differed comes back in m_copied.
 */
#include "refbooks/MaterialBooks.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "orders/AccUsage.h"
#include "platform/fb/Query.h"
#include "refbooks/SprMat.h"

// The callbacks stored in `mats` capture this object and the transaction of `data`, so both must
// live as long as `mats` may still call them.
TMaterialBooks::TMaterialBooks(TFrmData &data, TRefBook &mats, QObject *owner)
    : Mats(mats), Zena(new Dataset(data.IBTransaction1, owner)), Tips(new Dataset(data.IBTransaction1, owner)),
      m_data(data)
{
    fb::Transaction &tr = data.IBTransaction1;

    Mats.SetTable(QStringLiteral("SPR_MAT"), QStringLiteral("ID_MAT"), MatColumns(), QStringLiteral("art"));
    Mats.List.setSelectSql(MatListSql({}));
    Mats.List.setParam(QStringLiteral("ID"), 0);
    // Left joins keep a material of no group, or without a supplier, in the answer with null
    // names; inner joins would lose its row on refresh.
    Mats.List.setRefreshSql(QStringLiteral(
        "select m.*, g.prc_unit, g.name group_name, v.short_name val_name, p.name pred_name from SPR_MAT m "
        "left join spr_mat_group g on m.id_group = g.id_group left join spr_val v on v.id_val = m.id_val "
        "left join spr_pred p on p.id_pred = m.id_pred where m.id_mat = :ID_MAT"));
    Mats.RefreshAfterWrite = true;
    Mats.EditRight = Right::MaterialsEdit;
    // `with lock` holds the row it finds until the transaction ends, so it cannot be deleted
    // elsewhere in between.
    Mats.Refs = {{QStringLiteral("ID_VAL"), QStringLiteral("select id_val from spr_val where id_val = :id_val with lock")}};
    // Stored products name materials in their documents, where a deleted
    // material stays named: its number is never given again. A material of
    // a group is stored only while its group is there (read under lock); one
    // of no group (0) has no master to read.
    Mats.NewKey = [this, &tr](Dataset &row) {
        row.setField(QStringLiteral("ID_MAT"), NextKeyAbove(tr, Generator::GEN_ID_MAT, IdTable::SPR_MAT, IdColumn::ID_MAT));
        // Set anew for each key: after a material of group 5, one of group 0 has to clear the
        // statement, or it would look for a group that does not exist.
        Mats.MasterSql = row.field(QStringLiteral("ID_GROUP")).toInt() > 0
                             ? QStringLiteral("select id_group from spr_mat_group where id_group = :id_group with lock")
                             : QString();
    };
    Mats.Defaults = [this](Dataset &row) {
        // A copy gets its fields from the source in Duplicate, so the defaults stay out of its
        // way.
        if (m_copyFrom > 0)
            return;
        row.setField(QStringLiteral("NAME"), msg(MsgId::MaterialsNewObject));
        // An empty std::function throws when called, hence the test before the call.
        row.setField(QStringLiteral("ID_GROUP"), Group ? Group() : 0);
        row.setField(QStringLiteral("TIP_MAT"), 1);
        row.setField(QStringLiteral("IS_MONT"), QStringLiteral("L"));
        row.setField(QStringLiteral("KOEFF"), 1.0);
        row.setField(QStringLiteral("TIP_RAZMER"), 0);
        row.setField(QStringLiteral("ID_VAL"), Settings().VAL_BASE);
        row.setField(QStringLiteral("DUBLE_RASKR"), 0);
        row.setField(QStringLiteral("MASSA"), 0.0);
    };
    // Prices and marks are written in the material's own unit of work.
    Mats.AfterWrite = [this, &tr](const QVariantMap &row, TRefBook::Write what) {
        const int id = row.value(QStringLiteral("ID_MAT")).toInt();
        // Compared as integers below, so a null colour group and 0 count as the same.
        const QVariant colorGroup = row.value(QStringLiteral("ID_GROUP_COLOR"));
        // A colour group deleted elsewhere meanwhile would leave the
        // material without price groups; it is held until the prices are in.
        const bool newColorGroup = what == TRefBook::Write::Inserted ||
                                   (what == TRefBook::Write::Modified && colorGroup.toInt() != m_colorBefore.toInt());
        // Held before the price rows are made from its price groups. Colour group 0 has no row to
        // hold.
        if (newColorGroup && colorGroup.toInt() > 0 &&
            !HoldBookRow(tr, QStringLiteral("spr_color_group1"), QStringLiteral("id_group"), colorGroup.toInt()))
            throw TBookConflict(true);
        // Nor is a supplier chosen in the dialog that is gone by now.
        const int pred = row.value(QStringLiteral("ID_PRED")).toInt();
        // Unlike the colour group, the supplier is checked on each insert and change, even when it
        // stayed the same. A deletion needs no supplier, and 0 means none was chosen.
        if (what != TRefBook::Write::Deleted && pred > 0 &&
            !HoldBookRow(tr, QStringLiteral("spr_pred"), QStringLiteral("id_pred"), pred))
            throw TBookConflict(true);
        // Four ways out: a copy takes over the source's children, a plain new material gets zero
        // prices, a move from colour group 3 to 5 renews the prices, and any other write leaves
        // them alone. For a copy m_colorBefore is the source's colour group, so the flag is true
        // while the dialog kept it. m_copied is read by Duplicate once Add returns.
        if (what == TRefBook::Write::Inserted && m_copyFrom > 0)
            m_copied = CopyMatChildren(tr, m_copyFrom, id, colorGroup.toInt() == m_colorBefore.toInt(),
                                       colorGroup.toInt(), m_seen);
        else if (what == TRefBook::Write::Inserted)
            CreateZeroPrices(tr, id, colorGroup.toInt());
        else if (what == TRefBook::Write::Modified && colorGroup.toInt() != m_colorBefore.toInt())
            ResetPrices(tr, id, colorGroup.toInt());
    };

    // Prices of the current material.
    Zena->setSelectSql(QStringLiteral(
        "select z.*, g.name group_name, z.zena*mg.prc_unit zena_exp from SPR_MAT_ZENA z "
        "left join SPR_COLOR_GROUP2 g on g.id_group = z.id_group_color and g.id_group_zena = z.id_group_zena "
        "left join spr_mat m on z.id_mat = m.id_mat left join spr_mat_group mg on mg.id_group = m.id_group "
        "where z.id_mat = :id_mat order by g.name"));
    // The master's current row supplies :id_mat. zena_exp is the price times the material group's
    // prc_unit, so 100 with 1.2 shows 120; a material without a group gives null there.
    Zena->setMaster(&Mats.List);

    // Grouping types with the current material's marks.
    Tips->setSelectSql(QStringLiteral(
        "select g.id_tip_group, g.name, count(t.id_mat) cnt, cast(:id_mat as integer) id_mat "
        "from spr_tip_group_mat g left join spr_mat_tip t on t.id_mat = :id_mat and t.id_tip_group = g.id_tip_group "
        "group by g.id_tip_group, g.name"));
    // count(t.id_mat) skips nulls, so a type without a mark counts 0; count(*) would count the
    // outer join's empty row as 1. The cast gives the parameter a type in the select list.
    Tips->setMaster(&Mats.List);
}

// `row` must be a row of the price list. Its key and price are read before the list is reopened,
// since afterwards the same index may be another price.
TPriceWrite TMaterialBooks::SetPrice(int row, double zena)
{
    const TMatPriceKey key{Zena->value(row, QStringLiteral("ID_MAT")).toInt(),
                           Zena->value(row, QStringLiteral("ID_GROUP_COLOR")).toInt(),
                           Zena->value(row, QStringLiteral("ID_GROUP_ZENA")).toInt()};
    const QVariant shown = Zena->value(row, QStringLiteral("ZENA"));
    const TPriceWrite write = TMatPrices(m_data.IBTransaction1)
                                  .Set(key, shown.isNull() ? std::nullopt : std::optional(shown.toDouble()), zena);
    Zena->reopen();
    // The list may have become shorter: row 4 of a list that now has four rows becomes row 3, and
    // an empty list gives -1.
    Zena->setCurrentRow(qMin(row, Zena->rowCount() - 1));
    if (write.outcome == TPriceWrite::Outcome::Written)
        Mats.MarkChanged();
    return write;
}

QList<int> TMaterialBooks::Delete(const QList<int> &ids)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    const QList<int> kept = DeleteMaterials(tr, ids, [&tr](int id) { return IsMatUnused(tr, id); });
    // Fewer ids kept than asked for means that something was deleted.
    if (kept.size() < ids.size())
        Mats.MarkChanged();
    return kept;
}

// Call it with the row as it stands before the edit, for each material about to be changed.
// AfterWrite is given only the new values, and without this call it would compare them with the
// colour group of an earlier material.
void TMaterialBooks::NoteColorGroup(const Dataset &row)
{
    m_colorBefore = row.field(QStringLiteral("ID_GROUP_COLOR"));
}

TMatCopy TMaterialBooks::Duplicate(const std::function<bool(Dataset &row)> &edit)
{
    if (Mats.IsEmpty())
        return {};
    // Read out before Add starts a new row. ID_MAT is not among the columns, because the copy gets
    // its own number from NewKey.
    QVariantMap source;
    for (const char *column : {"DUBLE_RASKR", "ID_GROUP", "TYPEL", "W", "TIP_MAT", "VID_TIP_MAT", "L", "TIP_RAZMER",
                               "ID_GROUP_COLOR", "ID_PRED", "NAME", "UNIT", "ART", "KOD_SO", "IS_MONT", "KOMMENT",
                               "UNIT2", "H_PROF", "KOEFF", "ID_VAL", "NAPLAV"})
        source.insert(QLatin1String(column), Mats.List.field(QLatin1String(column)));
    m_copyFrom = Mats.List.field(QStringLiteral("ID_MAT")).toInt();
    m_colorBefore = source.value(QStringLiteral("ID_GROUP_COLOR"));
    // Records what the price list shows, not what is stored: this is what the copied prices are
    // compared with. Rows of another material are passed over.
    for (int row = 0; row < Zena->rowCount(); ++row) {
        if (Zena->value(row, QStringLiteral("ID_MAT")).toInt() != m_copyFrom)
            continue;
        const QVariant zena = Zena->value(row, QStringLiteral("ZENA"));
        m_seen.append({{m_copyFrom, Zena->value(row, QStringLiteral("ID_GROUP_COLOR")).toInt(),
                        Zena->value(row, QStringLiteral("ID_GROUP_ZENA")).toInt()},
                       zena.isNull() ? std::nullopt : std::optional(zena.toDouble())});
        // Kept in step with m_seen: the same index gives the price and the name of its group.
        m_seenNames.append(Zena->value(row, QStringLiteral("GROUP_NAME")).toString());
    }
    // Clears the copying state on each way out from here, an exception from Add included. A source
    // number left behind would make the next new material a copy and take away its defaults.
    struct Reset
    {
        TMaterialBooks &books;
        ~Reset()
        {
            books.m_copyFrom = 0;
            books.m_seen.clear();
            books.m_seenNames.clear();
            books.m_copied.clear();
        }
    } reset{*this};
    TMatCopy copy;
    // The source's values go in first and `edit` runs last, so what is changed in the dialog wins.
    // Its answer is handed back to Add.
    copy.stored = Mats.Add([&source, &edit](Dataset &row) {
        for (auto it = source.begin(); it != source.end(); ++it)
            row.setField(it.key(), it.value());
        return edit(row);
    });
    // The differences carry only numbers, so each is matched by colour group and price group to
    // the entry seen, whose index gives the name to show.
    if (copy.stored)
        for (const TMatPrices::Copied &c : std::as_const(m_copied))
            for (qsizetype i = 0; i < m_seen.size(); ++i)
                if (m_seen[i].key.idGroupColor == c.key.idGroupColor && m_seen[i].key.idGroupZena == c.key.idGroupZena)
                    copy.differing.append({m_seenNames[i], c.write});
    return copy;
}
