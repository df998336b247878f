/*
 * Sets up two linked books, the kinds of nets and the lines of the current kind, by giving each
 * its SQL, locks, defaults and callbacks. All the work here is done in the constructor; later the
 * books run what was stored in them. A line is known by its kind and its number together, and both
 * parts go into its statements. Deletions carry on from AfterWrite: a kind takes its lines and
 * their conditions along, a line its own conditions.
 */
#include "refbooks/NetBooks.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "refbooks/BookRefs.h"
#include "refbooks/BookKeys.h"
#include "refbooks/BookSql.h"
#include "refbooks/ParamConditions.h"

namespace {

// The order counts: the insert lists its values by position after these names. The separator must
// stay a comma and one space, since the list is also split on it. A new column goes here and into
// the select, insert and modify statements.
const QString kCntColumns = QStringLiteral(
    "id_mat, id_color, norma, w, vid_rash, sqrt_min, sqrt_max, koeff, is_step, delta_step, step_w, step_h");
// Ends in a space so that a where clause can be appended. The left joins keep a line whose
// material or colour is not found, with null names.
const QString kCntSelect = QStringLiteral(
    "select mc.id_mosk, mc.id_mosk_str, mc.id_mat, mc.id_color, mc.norma, mc.w, mc.vid_rash, mc.sqrt_min, mc.sqrt_max, "
    "mc.koeff, mc.is_step, mc.delta_step, mc.step_w, mc.step_h, m.name mat_name, m.art mat_art, c.name color_name "
    "from spr_mosk_cnt mc left join spr_mat m on m.id_mat = mc.id_mat left join spr_color c on c.id_color = mc.id_color ");
// Shared by the modify, delete and lock statements, so all three address the same row. Both parts
// are needed, because line numbers repeat from kind to kind.
const QString kCntKey = QStringLiteral("id_mosk = :old_id_mosk and id_mosk_str = :old_id_mosk_str");

} // namespace

// The callbacks keep `this` and the transaction of `data`, so both must outlive the use of the two
// books.
TNetBooks::TNetBooks(TFrmData &data, TRefBook &kinds, QObject *owner) : Kinds(kinds), Cnt(new TRefBook(data, owner))
{
    fb::Transaction &tr = data.IBTransaction1;

    // Kinds of nets.
    Kinds.SetTable(QStringLiteral("SPR_MOSK_ZAG"), QStringLiteral("ID_MOSK"),
                   {QStringLiteral("NAME"), QStringLiteral("DELTA_W"), QStringLiteral("DELTA_H")}, QStringLiteral("name"));
    Kinds.FeedsCache = true;
    Kinds.EditRight = Right::TechBooksEdit;
    // Stored products name their kind with no foreign key, and a deleted kind
    // stays named there: its number is never given again.
    Kinds.NewKey = [&tr](Dataset &row) {
        // The lines table is handed over too, because lines carry the number of their kind.
        row.setField(QStringLiteral("ID_MOSK"), NextFreeKey(tr, Generator::GEN_ID_MOSK,
                                                            {{"SPR_MOSK_ZAG", "ID_MOSK"}, {"SPR_MOSK_CNT", "ID_MOSK"}}));
    };
    Kinds.Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("NAME"), msg(MsgId::MosquitoNet));
        row.setField(QStringLiteral("DELTA_W"), 0);
        row.setField(QStringLiteral("DELTA_H"), 0);
    };
    Kinds.AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what != TRefBook::Write::Deleted)
            return;
        const int net = row.value(QStringLiteral("ID_MOSK")).toInt();
        // The lines go by plain SQL below, not through the book of lines, so that book's
        // AfterWrite does not run for them and their conditions are removed here.
        DeleteParamConditions(tr, 0, TConditionKind::NetLine, 0, net);
        RunSql(tr, QStringLiteral("delete from spr_mosk_cnt where id_mosk = :id"), {{QStringLiteral("id"), net}});
    };

    // Lines of the current kind.
    Cnt->KeyField = QStringLiteral("ID_MOSK_STR");
    Cnt->List.setSelectSql(kCntSelect + QStringLiteral("where mc.id_mosk = :id_mosk order by mc.id_mosk_str"));
    Cnt->List.setRefreshSql(kCntSelect + QStringLiteral("where mc.id_mosk = :id_mosk and mc.id_mosk_str = :id_mosk_str"));
    Cnt->List.setInsertSql(QStringLiteral("insert into spr_mosk_cnt (id_mosk, id_mosk_str, %1) values (:id_mosk, "
                                          ":id_mosk_str, :id_mat, :id_color, :norma, :w, :vid_rash, :sqrt_min, :sqrt_max, "
                                          ":koeff, :is_step, :delta_step, :step_w, :step_h)")
                               .arg(kCntColumns));
    // The key columns are not in the set list: an edit cannot move a line to another kind or
    // renumber it.
    Cnt->List.setModifySql(QStringLiteral(
        "update spr_mosk_cnt set id_mat = :id_mat, id_color = :id_color, norma = :norma, w = :w, vid_rash = :vid_rash, "
        "sqrt_min = :sqrt_min, sqrt_max = :sqrt_max, koeff = :koeff, is_step = :is_step, delta_step = :delta_step, "
        "step_w = :step_w, step_h = :step_h where ") + kCntKey);
    Cnt->List.setDeleteSql(QStringLiteral("delete from spr_mosk_cnt where ") + kCntKey);
    // Reads the line's editable columns while locking it, so the values come from a row that
    // nobody else can change until the transaction ends.
    Cnt->LockSql = QStringLiteral("select %1 from spr_mosk_cnt where %2 with lock").arg(kCntColumns, kCntKey);
    Cnt->List.setMaster(&Kinds.List);
    Cnt->Refs = NamedBookRows(kCntColumns.split(QStringLiteral(", ")));
    // The kind is locked while a line is stored, so it cannot be deleted in between and leave the
    // line without a master.
    Cnt->MasterSql = QStringLiteral("select id_mosk from spr_mosk_zag where id_mosk = :id_mosk with lock");
    Cnt->RefreshAfterWrite = true;
    Cnt->FeedsCache = true;
    Cnt->EditRight = Right::TechBooksEdit;
    Cnt->NewKey = [this, &tr](Dataset &row) {
        const int net = Kinds.CurrentKey().toInt();
        row.setField(QStringLiteral("ID_MOSK"), net);
        row.setField(QStringLiteral("ID_MOSK_STR"),
                     NextMaxId(tr, IdTable::SPR_MOSK_CNT, IdColumn::ID_MOSK_STR, {{IdColumn::ID_MOSK, net}}));
    };
    Cnt->Defaults = [](Dataset &row) {
        // The literal decides the type stored: 0 gives an integer variant and 0.0 a double. The
        // area limits start at 0 to 100.
        const std::pair<const char *, QVariant> defaults[] = {
            {"IS_STEP", QStringLiteral("F")}, {"DELTA_STEP", 0}, {"STEP_W", 0},      {"STEP_H", 0},
            {"KOEFF", 1.0},                   {"NORMA", 1.0},    {"VID_RASH", 100}, {"W", 0.0},
            {"SQRT_MIN", 0.0},                {"SQRT_MAX", 100.0}};
        for (const auto &[field, value] : defaults)
            row.setField(QLatin1String(field), value);
    };
    // Takes the line number first and the kind second; the number alone would not tell the lines
    // of two kinds apart.
    Cnt->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            DeleteParamConditions(tr, 0, TConditionKind::NetLine, row.value(QStringLiteral("ID_MOSK_STR")).toInt(),
                                  row.value(QStringLiteral("ID_MOSK")).toInt());
    };
}
