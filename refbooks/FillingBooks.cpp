/*
 * Sets up two master and detail pairs of lists: elements with their material lines, and typical
 * fillings with their layers. The constructor gives each list its SQL, key numbering, defaults and
 * clean-up rules, and the lists call these back when rows are added, written or deleted. Detail
 * rows take their owner's key from the current master row, so a line can be added only for a
 * current owner. All the callbacks work in the one transaction of the data object, which must
 * outlive the lists, as must this object.
 */
#include "refbooks/FillingBooks.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "refbooks/BookRefs.h"
#include "refbooks/BookKeys.h"
#include "refbooks/BookSql.h"

namespace {

// The left join keeps an element in the list when its material is empty or no longer stored. The
// text ends with a space because a where or order by clause is appended to it directly.
const QString kElemSelect = QStringLiteral(
    "select e.id_zapoln_elem, e.id_mat, e.id_color, e.name, e.vid, e.w_min, e.w_max, m.name mat_name, m.art mat_art, "
    "m.l from spr_zapoln_elem e left join spr_mat m on m.id_mat = e.id_mat ");
// Shared by the insert, the lock statement and the split into field names below. A column added
// here also needs its value, in the same position, in the insert and an assignment in the update.
const QString kElemCntColumns = QStringLiteral("id_mat, id_color, kol, vid_rsh, razmer, koeff, step_round, sqrt_min, sqrt_max");
const QString kElemCntSelect = QStringLiteral(
    "select s.id_zapoln_elem, s.id_str, s.id_mat, s.id_color, s.kol, s.vid_rsh, s.razmer, s.koeff, s.step_round, "
    "s.sqrt_min, s.sqrt_max, m.art mat_art, m.name mat_name from spr_zapoln_elem_spec s "
    "left join spr_mat m on m.id_mat = s.id_mat ");
// Both parts of the key are needed, as line numbers repeat from one element to the next. The old_
// values find the row as it was before the edit.
const QString kElemCntKey = QStringLiteral("id_zapoln_elem = :old_id_zapoln_elem and id_str = :old_id_str");
const QString kCntSelect = QStringLiteral(
    "select c.id_zapoln, c.id_str, c.id_mat, c.id_color, c.vid, m.art mat_art, m.name mat_name from spr_zapoln_cnt c "
    "left join spr_mat m on m.id_mat = c.id_mat ");
const QString kCntKey = QStringLiteral("id_zapoln = :old_id_zapoln and id_str = :old_id_str");

} // namespace

TFillingBooks::TFillingBooks(TFrmData &data, TRefBook &elems, QObject *owner)
    : Elems(elems), ElemCnt(new TRefBook(data, owner)), Zag(new TRefBook(data, owner)), Cnt(new TRefBook(data, owner))
{
    fb::Transaction &tr = data.IBTransaction1;

    // Filling elements.
    Elems.SetTable(QStringLiteral("SPR_ZAPOLN_ELEM"), QStringLiteral("ID_ZAPOLN_ELEM"),
                   {QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR"), QStringLiteral("NAME"), QStringLiteral("VID"),
                    QStringLiteral("W_MIN"), QStringLiteral("W_MAX")},
                   QStringLiteral("id_zapoln_elem"));
    // The standard statements read only the table itself, so these two replace them after SetTable
    // to add the material's name, article and m.l.
    Elems.List.setSelectSql(kElemSelect + QStringLiteral("order by m.art"));
    Elems.List.setRefreshSql(kElemSelect + QStringLiteral("where e.id_zapoln_elem = :id_zapoln_elem"));
    Elems.Refs = NamedBookRows({QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR")});
    // The material columns come from the join and not from the written fields, so after another
    // material is chosen they are right only once the row is read again.
    Elems.RefreshAfterWrite = true;
    Elems.FeedsCache = true;
    Elems.EditRight = Right::TechBooksEdit;
    // Looks at the line table too, so that a new element does not take over lines left under an
    // old key: with 12 the highest element and lines still held under 15, the new key lies above
    // 15.
    Elems.NewKey = [&tr](Dataset &row) {
        row.setField(QStringLiteral("ID_ZAPOLN_ELEM"), NextFreeKey(tr, {{"SPR_ZAPOLN_ELEM", "ID_ZAPOLN_ELEM"},
                                                                        {"SPR_ZAPOLN_ELEM_SPEC", "ID_ZAPOLN_ELEM"}}));
    };
    // The width limits start wide open, from 0 to 10000.
    Elems.Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("W_MIN"), 0);
        row.setField(QStringLiteral("W_MAX"), 10000);
    };
    // The lines are deleted in the same transaction as their element, so both go or both stay.
    Elems.AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            RunSql(tr, QStringLiteral("delete from spr_zapoln_elem_spec where id_zapoln_elem = :id"),
                   {{QStringLiteral("id"), row.value(QStringLiteral("ID_ZAPOLN_ELEM"))}});
    };

    // What an element brings along.
    ElemCnt->KeyField = QStringLiteral("ID_STR");
    ElemCnt->List.setSelectSql(kElemCntSelect + QStringLiteral("where s.id_zapoln_elem = :id_zapoln_elem order by s.id_str"));
    ElemCnt->List.setRefreshSql(kElemCntSelect + QStringLiteral("where s.id_zapoln_elem = :id_zapoln_elem and s.id_str = :id_str"));
    ElemCnt->List.setInsertSql(QStringLiteral("insert into spr_zapoln_elem_spec (id_zapoln_elem, id_str, %1) values "
                                              "(:id_zapoln_elem, :id_str, :id_mat, :id_color, :kol, :vid_rsh, :razmer, "
                                              ":koeff, :step_round, :sqrt_min, :sqrt_max)")
                                   .arg(kElemCntColumns));
    ElemCnt->List.setModifySql(QStringLiteral(
        "update spr_zapoln_elem_spec set id_mat = :id_mat, id_color = :id_color, kol = :kol, vid_rsh = :vid_rsh, "
        "razmer = :razmer, koeff = :koeff, step_round = :step_round, sqrt_min = :sqrt_min, sqrt_max = :sqrt_max where ") +
                               kElemCntKey);
    ElemCnt->List.setDeleteSql(QStringLiteral("delete from spr_zapoln_elem_spec where ") + kElemCntKey);
    // Locks the line and reads its stored columns, without the joined names, since only the line's
    // own table is to be locked.
    ElemCnt->LockSql = QStringLiteral("select %1 from spr_zapoln_elem_spec where %2 with lock").arg(kElemCntColumns, kElemCntKey);
    ElemCnt->List.setMaster(&Elems.List);
    // The split relies on the exact comma and space between the names in the constant; another
    // separator would give one long name instead of nine.
    ElemCnt->Refs = NamedBookRows(kElemCntColumns.split(QStringLiteral(", ")));
    // Holding the element's row keeps another transaction from deleting it while a line is stored
    // under it.
    ElemCnt->MasterSql = QStringLiteral("select id_zapoln_elem from spr_zapoln_elem where id_zapoln_elem = :id_zapoln_elem with lock");
    ElemCnt->RefreshAfterWrite = true;
    ElemCnt->FeedsCache = true;
    ElemCnt->EditRight = Right::TechBooksEdit;
    // The owner is written to the row as well as used for the numbering, as line numbers count
    // within one element only.
    ElemCnt->NewKey = [this, &tr](Dataset &row) {
        const int elem = Elems.CurrentKey().toInt();
        row.setField(QStringLiteral("ID_ZAPOLN_ELEM"), elem);
        row.setField(QStringLiteral("ID_STR"), NextMaxId(tr, IdTable::SPR_ZAPOLN_ELEM_SPEC, IdColumn::ID_STR,
                                                         {{IdColumn::ID_ZAPOLN_ELEM, elem}}));
    };
    ElemCnt->Defaults = [](Dataset &row) {
        const std::pair<const char *, QVariant> defaults[] = {{"KOL", 1.0},        {"VID_RSH", 0},    {"RAZMER", 0.0},
                                                              {"KOEFF", 1.0},      {"STEP_ROUND", 0.0}, {"SQRT_MIN", 0.0},
                                                              {"SQRT_MAX", 100.0}};
        for (const auto &[field, value] : defaults)
            row.setField(QLatin1String(field), value);
    };

    // Typical fillings.
    Zag->SetTable(QStringLiteral("SPR_ZAPOLN_ZAG"), QStringLiteral("ID_ZAPOLN"), {QStringLiteral("NAME")},
                  QStringLiteral("name"));
    Zag->FeedsCache = true;
    Zag->EditRight = Right::TechBooksEdit;
    // Orders name fillings in their filling lines and stored products, where
    // a deleted filling stays named: its number is never given again.
    Zag->NewKey = [&tr](Dataset &row) {
        // Takes the generator along with the four tables, so the number lies clear of stored
        // fillings, leftover layers and the systems and glazing bars that name a filling.
        row.setField(QStringLiteral("ID_ZAPOLN"), NextFreeKey(tr, Generator::GEN_ID_ZAPOLN,
                                                              {{"SPR_ZAPOLN_ZAG", "ID_ZAPOLN"},
                                                               {"SPR_ZAPOLN_CNT", "ID_ZAPOLN"},
                                                               {"SPR_PR_SYS", "ID_ZAPOLN"},
                                                               {"SPR_RSKL_ZAPOLN", "ID_ZAPOLN"}}));
    };
    // A system's default filling or a glazing bar's filling stays.
    Zag->IsUnused = [&tr](const Dataset &row) {
        // Each query returns a row only if the filling is named, so a null value means no use was
        // found. The second table is asked only when the first has none.
        const QVariantMap key{{QStringLiteral("id"), row.field(QStringLiteral("ID_ZAPOLN"))}};
        return SqlValue(tr, QStringLiteral("select first 1 1 from spr_pr_sys where id_zapoln = :id"), key).isNull()
               && SqlValue(tr, QStringLiteral("select first 1 1 from spr_rskl_zapoln where id_zapoln = :id"), key).isNull();
    };
    // Layers have no meaning without their filling, and left behind they would still hold its key.
    Zag->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            RunSql(tr, QStringLiteral("delete from spr_zapoln_cnt where id_zapoln = :id"),
                   {{QStringLiteral("id"), row.value(QStringLiteral("ID_ZAPOLN"))}});
    };

    // Layers of the current typical filling, in order.
    Cnt->KeyField = QStringLiteral("ID_STR");
    // The line number is also the layer's position, so sorting by it gives the layers in order.
    Cnt->List.setSelectSql(kCntSelect + QStringLiteral("where c.id_zapoln = :id_zapoln order by c.id_str"));
    Cnt->List.setRefreshSql(kCntSelect + QStringLiteral("where c.id_zapoln = :id_zapoln and c.id_str = :id_str"));
    Cnt->List.setInsertSql(QStringLiteral("insert into spr_zapoln_cnt (id_zapoln, id_str, id_mat, id_color, vid) "
                                          "values (:id_zapoln, :id_str, :id_mat, :id_color, :vid)"));
    Cnt->List.setModifySql(QStringLiteral("update spr_zapoln_cnt set id_mat = :id_mat, id_color = :id_color, vid = :vid "
                                          "where ") + kCntKey);
    Cnt->List.setDeleteSql(QStringLiteral("delete from spr_zapoln_cnt where ") + kCntKey);
    // Reads the same three columns that the update writes, so the locked row shows what is stored
    // in them now.
    Cnt->LockSql = QStringLiteral("select id_mat, id_color, vid from spr_zapoln_cnt where %1 with lock").arg(kCntKey);
    Cnt->List.setMaster(&Zag->List);
    Cnt->Refs = NamedBookRows({QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR")});
    Cnt->MasterSql = QStringLiteral("select id_zapoln from spr_zapoln_zag where id_zapoln = :id_zapoln with lock");
    Cnt->RefreshAfterWrite = true;
    Cnt->FeedsCache = true;
    Cnt->EditRight = Right::TechBooksEdit;
    // A new layer is numbered within the current filling, independently of the layers of other
    // fillings.
    Cnt->NewKey = [this, &tr](Dataset &row) {
        const int filling = Zag->CurrentKey().toInt();
        row.setField(QStringLiteral("ID_ZAPOLN"), filling);
        row.setField(QStringLiteral("ID_STR"),
                     NextMaxId(tr, IdTable::SPR_ZAPOLN_CNT, IdColumn::ID_STR, {{IdColumn::ID_ZAPOLN, filling}}));
    };
}
