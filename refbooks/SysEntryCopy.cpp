/*
 * Copies one entry of a system, with its lines and their conditions, into a target system by
 * insert-select statements, so the rows never pass through the program. The entry copies hand
 * copyEntry a callback: it checks that the source exists, takes a new key and runs the callback
 * with the four parameters that each statement binds. Where lines are renumbered, the same
 * numbering query feeds both the lines and their conditions, which keeps the two matched.
 * CopySysParam and AddSysFurnVar work on a single row and first check that the target system does
 * not have it yet.
 */
#include "refbooks/SysEntryCopy.h"

#include "core/DbUtils.h"
#include "refbooks/BookSql.h"

#include <optional>

namespace {

// Owner kinds of the conditions of each entry's lines.
constexpr int kVidZapoln = 1;
// These numbers equal the TSpecKind values of the same owners in SysCopyPaste.h (1, 2, 3, 5 and
// 8), which are stored in the same vid column. Changing one side alone would part copied
// conditions from their lines.
constexpr int kVidPril = 2;
constexpr int kVidSoed = 3;
constexpr int kVidMont = 5;
constexpr int kVidProfil = 8;

// The keys every statement of a copy takes: target and source system, the
// source header and the new one.
QVariantMap keys(int targetSys, int sourceSys, int source, int made)
{
    // The names are the contract with the SQL below: :tgt and :new are what the copy is stored
    // under, :src and :id what is read. Swapping the two pairs would read from the new, still
    // empty entry.
    return {{QStringLiteral("tgt"), targetSys},
            {QStringLiteral("src"), sourceSys},
            {QStringLiteral("id"), source},
            {QStringLiteral("new"), made}};
}

// Table and key column are spliced into the text, so they must be fixed names from the code; only
// the values are bound. In "first 1 1" the first number limits the result to one row and the
// second is the constant selected, so a null result means that there is no such row.
bool exists(fb::Transaction &tr, const QString &table, const QString &key, int sys, int id)
{
    return !SqlValue(tr, QStringLiteral("select first 1 1 from %1 where id_sys = :sys and %2 = :id").arg(table, key),
                     {{QStringLiteral("sys"), sys}, {QStringLiteral("id"), id}})
                .isNull();
}

// Conditions of kind `vid` of the source header's lines, hung on the new
// header. `lines` selects the surviving lines as (old number, new number) of
// the new header, `number` gives each condition's number.
QString conditionsCopy(int vid, const QString &lines, const QString &number)
{
    return QStringLiteral("insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str, id_param_name, "
                          "id_param_value) select :tgt, %1, :new, l.n, %3, p.id_param_name, p.id_param_value "
                          "from (%2) l join spr_rsh_param_prim p on p.id_sys = :src and p.vid = %1 and "
                          "p.id_obj_zag = :id and p.id_obj_cnt = l.old")
        .arg(vid)
        .arg(lines, number);
}

// The lines of a header numbered 1, 2, ... by their own numbers.
QString renumbered(const QString &table, const QString &key, const QString &line)
{
    return QStringLiteral("select %3 old, row_number() over (order by %3) n from %1 where id_sys = :src and %2 = :id")
        .arg(table, key, line);
}

// Makes the header's copy under the next id of the target system and runs
// the copy of its content; 0 when the source header does not exist.
// Installation and profile-entry numbers are kept by the products that use
// them, so a copy takes the next number of their generator, never one a
// deleted entry had; other entries are numbered within the target system.
int copyEntry(fb::Transaction &tr, IdTable table, IdColumn column, const QString &tableName, const QString &key,
              int targetSys, int sourceSys, int source, const std::function<void(const QVariantMap &)> &content,
              std::optional<Generator> kept = std::nullopt)
{
    // Checked before a key is taken, so a missing source uses up no number and inserts nothing.
    if (!exists(tr, tableName, key, sourceSys, source))
        return 0;
    int made = 0;
    // The key is taken inside the callback together with the inserts that use it, so the two
    // always belong to the same run, and `made` holds the key under which the rows were stored.
    WithNewKey(tr, [&] {
        // Without a generator the key is the next one within the target system only, so entries of
        // two systems may share a number and are told apart by id_sys. That is why each statement
        // of a copy filters and writes both columns.
        made = kept ? NextKeyAbove(tr, *kept, table, column) : NextMaxId(tr, table, column, {{IdColumn::ID_SYS, targetSys}});
        // Source and target may be the same system: the new rows then differ from the source by
        // their key, so the selects on :id do not pick up what the copy has just inserted.
        content(keys(targetSys, sourceSys, source, made));
    });
    return made;
}

} // namespace

bool CopySysParam(fb::Transaction &tr, int targetSys, int sourceSys, int idStr)
{
    const QVariant param = SqlValue(tr,
                                    QStringLiteral("select first 1 id_param_name from spr_pr_sys_params "
                                                   "where id_sys = :id_sys and id_str = :id_str"),
                                    {{QStringLiteral("id_sys"), sourceSys}, {QStringLiteral("id_str"), idStr}});
    // Null both when the source has no such row and when the row names no parameter; there is
    // nothing to copy in either case.
    if (param.isNull())
        return false;
    // Compared by parameter, not by value: if the target holds parameter 5 with value 2, a source
    // row with parameter 5 and value 9 is refused and the target keeps its 2. It also follows that
    // copying within one system returns false, since the source row itself is found.
    if (!SqlValue(tr,
                  QStringLiteral("select first 1 1 from spr_pr_sys_params where id_sys = :id_sys and "
                                 "id_param_name = :id_param_name"),
                  {{QStringLiteral("id_sys"), targetSys}, {QStringLiteral("id_param_name"), param}})
             .isNull())
        return false;
    WithNewKey(
        tr,
        [&] {
            // The row gets the next id_str of the target system, not the number it had in the
            // source; parameter and value are taken over by the select.
            RunSql(tr,
                   QStringLiteral("insert into spr_pr_sys_params (id_sys, id_str, id_param_name, id_param_value) "
                                  "select :tgt, :new, id_param_name, id_param_value from spr_pr_sys_params "
                                  "where id_sys = :src and id_str = :id"),
                   keys(targetSys, sourceSys, idStr,
                        NextMaxId(tr, IdTable::SPR_PR_SYS_PARAMS, IdColumn::ID_STR, {{IdColumn::ID_SYS, targetSys}})));
        },
        false);
    return true;
}

// Needs no source system and no new key: the row consists of just the three numbers passed in, and
// these are also what is searched for. False means that the system already had this variant and
// nothing was written.
bool AddSysFurnVar(fb::Transaction &tr, int targetSys, int idTipFurn, int idVar)
{
    const QVariantMap params{{QStringLiteral("id_sys"), targetSys},
                             {QStringLiteral("id_tip_furn"), idTipFurn},
                             {QStringLiteral("id_var"), idVar}};
    if (!SqlValue(tr,
                  QStringLiteral("select first 1 1 from spr_sys_furns where id_sys = :id_sys and "
                                 "id_tip_furn = :id_tip_furn and id_var = :id_var"),
                  params)
             .isNull())
        return false;
    RunSql(tr, QStringLiteral("insert into spr_sys_furns (id_sys, id_tip_furn, id_var) values (:id_sys, :id_tip_furn, :id_var)"),
           params);
    return true;
}

int CopySysMont(fb::Transaction &tr, int targetSys, int sourceSys, int idMont)
{
    // Runs with the GEN_ID_MONT generator, so the number is not limited to the target system as it
    // is for fillings, adjacencies and joints.
    return copyEntry(tr, IdTable::SPR_RSH_SYS_MONT, IdColumn::ID_MONT, QStringLiteral("spr_rsh_sys_mont"),
                     QStringLiteral("id_mont"), targetSys, sourceSys, idMont, [&tr](const QVariantMap &k) {
                         // The column lists are written out because id_sys and the key have to be
                         // replaced on the way. Both lists match by position, and a column added
                         // to the table must be added to both, or the copy will lack its value.
                         RunSql(tr,
                                QStringLiteral("insert into spr_rsh_sys_mont (id_sys, id_mont, idx, name) select :tgt, "
                                               ":new, idx, name from spr_rsh_sys_mont where id_sys = :src and id_mont = :id"),
                                k);
                         RunSql(tr,
                                QStringLiteral("insert into spr_rsh_sys_mont_spec (id_sys, id_mont, id_str, id_mat, "
                                               "id_color, vid_prim, vid_rsh, kol, razmer, koeff, delta_step, alp_min, "
                                               "alp_max, prim_id_mat, prim_id_color) select :tgt, :new, id_str, id_mat, "
                                               "id_color, vid_prim, vid_rsh, kol, razmer, koeff, delta_step, alp_min, "
                                               "alp_max, prim_id_mat, prim_id_color from spr_rsh_sys_mont_spec "
                                               "where id_sys = :src and id_mont = :id"),
                                k);
                         // Conditions of the header itself (line 0) travel too.
                         RunSql(tr,
                                QStringLiteral("insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, "
                                               "id_str, id_param_name, id_param_value) select :tgt, %1, :new, id_obj_cnt, "
                                               "id_str, id_param_name, id_param_value from spr_rsh_param_prim "
                                               "where id_sys = :src and vid = %1 and id_obj_zag = :id")
                                    .arg(kVidMont),
                                k);
                     }, Generator::GEN_ID_MONT);
}

int CopySysZapolnZag(fb::Transaction &tr, int targetSys, int sourceSys, int idSoedZapoln)
{
    return copyEntry(
        tr, IdTable::SPR_RSH_ZAPOLN_ZAG, IdColumn::ID_SOED_ZAPOLN, QStringLiteral("spr_rsh_zapoln_zag"),
        QStringLiteral("id_soed_zapoln"), targetSys, sourceSys, idSoedZapoln, [&tr](const QVariantMap &k) {
            RunSql(tr,
                   QStringLiteral("insert into spr_rsh_zapoln_zag (id_sys, id_soed_zapoln, name, razmer, ugol_min, "
                                  "ugol_max, radius_min, radius_max, w_min, w_max, idx) select :tgt, :new, name, razmer, "
                                  "ugol_min, ugol_max, radius_min, radius_max, w_min, w_max, idx from spr_rsh_zapoln_zag "
                                  "where id_sys = :src and id_soed_zapoln = :id"),
                   k);
            // The elements of the setting keep their numbers as well; no conditions are copied for
            // them, only for the specification lines below.
            RunSql(tr,
                   QStringLiteral("insert into spr_rsh_zapoln_elem (id_sys, id_soed_zapoln, id_str, id_mat, id_color) "
                                  "select :tgt, :new, id_str, id_mat, id_color from spr_rsh_zapoln_elem "
                                  "where id_sys = :src and id_soed_zapoln = :id"),
                   k);
            // Copies the same columns as tableOf in SysCopyPaste.cpp lists for fillings, so a
            // column added to this table concerns both places.
            RunSql(tr,
                   QStringLiteral("insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat, id_color, "
                                  "vid_rash, kol, razmer, koeff, ugol, alp_min, alp_max, id_mat_prof, delta_step) "
                                  "select :tgt, :new, id_str, id_mat, id_color, vid_rash, kol, razmer, koeff, ugol, "
                                  "alp_min, alp_max, id_mat_prof, delta_step from spr_rsh_zapoln_spec "
                                  "where id_sys = :src and id_soed_zapoln = :id"),
                   k);
            // Old and new number are the same because the lines above kept theirs. The query is
            // still needed for the join, which leaves out conditions whose line no longer exists.
            // The conditions keep their own numbers too.
            RunSql(tr,
                   conditionsCopy(kVidZapoln,
                                  QStringLiteral("select id_str old, id_str n from spr_rsh_zapoln_spec "
                                                 "where id_sys = :src and id_soed_zapoln = :id"),
                                  QStringLiteral("p.id_str")),
                   k);
        });
}

int CopySysPrilZag(fb::Transaction &tr, int targetSys, int sourceSys, int idPril)
{
    return copyEntry(
        tr, IdTable::SPR_RSH_PRIL_ZAG, IdColumn::ID_PRIL, QStringLiteral("spr_rsh_pril_zag"), QStringLiteral("id_pril"),
        targetSys, sourceSys, idPril, [&tr](const QVariantMap &k) {
            RunSql(tr,
                   QStringLiteral("insert into spr_rsh_pril_zag (id_sys, id_pril, delta_w, delta_h, name, idx, vid, "
                                  "is_one_pl) select :tgt, :new, delta_w, delta_h, name, idx, vid, is_one_pl "
                                  "from spr_rsh_pril_zag where id_sys = :src and id_pril = :id"),
                   k);
            // The materials keep their id; only the specification lines below are renumbered.
            RunSql(tr,
                   QStringLiteral("insert into spr_rsh_pril_mat (id_sys, id_pril, id, vid, id_mat, id_color) select :tgt, "
                                  ":new, id, vid, id_mat, id_color from spr_rsh_pril_mat "
                                  "where id_sys = :src and id_pril = :id"),
                   k);
            // One text for both statements below. Each runs the numbering afresh over the source
            // rows, which the copy does not change, so lines and conditions get the same numbers.
            const QString lines = renumbered(QStringLiteral("spr_rsh_pril_cnt"), QStringLiteral("id_pril"),
                                             QStringLiteral("id_str"));
            RunSql(tr,
                   QStringLiteral("insert into spr_rsh_pril_cnt (id_sys, id_pril, id_str, id_mat, id_color, vid_rash, "
                                  "kol, razmer, koeff, ugol) select :tgt, :new, l.n, c.id_mat, c.id_color, c.vid_rash, "
                                  "c.kol, c.razmer, c.koeff, c.ugol from (%1) l join spr_rsh_pril_cnt c on "
                                  "c.id_sys = :src and c.id_pril = :id and c.id_str = l.old")
                       .arg(lines),
                   k);
            // Conditions follow their lines to the new numbers but keep their own id_str within
            // the line.
            RunSql(tr, conditionsCopy(kVidPril, lines, QStringLiteral("p.id_str")), k);
        });
}

int CopySysSoedZag(fb::Transaction &tr, int targetSys, int sourceSys, int idSoed)
{
    return copyEntry(
        tr, IdTable::SPR_RSH_SOED_ZAG, IdColumn::ID_SOED, QStringLiteral("spr_rsh_soed_zag"), QStringLiteral("id_soed"),
        targetSys, sourceSys, idSoed, [&tr](const QVariantMap &k) {
            RunSql(tr,
                   QStringLiteral("insert into spr_rsh_soed_zag (id_sys, id_soed, name, tip, delta_w_default, idx, "
                                  "is_act, w_min, w_max, cnt_elem_min, cnt_elem_max, alp_min, alp_max) select :tgt, :new, "
                                  "name, tip, delta_w_default, idx, is_act, w_min, w_max, cnt_elem_min, cnt_elem_max, "
                                  "alp_min, alp_max from spr_rsh_soed_zag where id_sys = :src and id_soed = :id"),
                   k);
            // Numbered apart from the specification lines: rows 2 and 4 of this table become 1 and
            // 2 whatever numbers the other table has. No conditions refer to these rows in the
            // copy, so this mapping is not used again.
            RunSql(tr,
                   QStringLiteral("insert into spr_rsh_soed_cnt (id_sys, id_soed, id_str, id_mat, id_color, delta_w, "
                                  "ugol, is_vert, idx_art) select :tgt, :new, l.n, c.id_mat, c.id_color, c.delta_w, "
                                  "c.ugol, c.is_vert, c.idx_art from (%1) l join spr_rsh_soed_cnt c on c.id_sys = :src "
                                  "and c.id_soed = :id and c.id_str = l.old")
                       .arg(renumbered(QStringLiteral("spr_rsh_soed_cnt"), QStringLiteral("id_soed"),
                                       QStringLiteral("id_str"))),
                   k);
            // Joint lines are numbered by id_oper instead of id_str, and it is this mapping that
            // the conditions have to follow.
            const QString lines = renumbered(QStringLiteral("spr_rsh_soed_spec"), QStringLiteral("id_soed"),
                                             QStringLiteral("id_oper"));
            RunSql(tr,
                   QStringLiteral("insert into spr_rsh_soed_spec (id_sys, id_soed, id_oper, id_mat, id_color, vid_rash, "
                                  "kol, razmer, koeff, ugol) select :tgt, :new, l.n, s.id_mat, s.id_color, s.vid_rash, "
                                  "s.kol, s.razmer, s.koeff, s.ugol from (%1) l join spr_rsh_soed_spec s on "
                                  "s.id_sys = :src and s.id_soed = :id and s.id_oper = l.old")
                       .arg(lines),
                   k);
            // The conditions are renumbered as well, starting again at 1 for each new line:
            // conditions 0, 3 and 4 of a line become 1, 2 and 3. PasteSpecRows counts from 0, so
            // only the order of these numbers may be relied on, not their first value.
            RunSql(tr,
                   conditionsCopy(kVidSoed, lines,
                                  QStringLiteral("row_number() over (partition by l.n order by p.id_str)")),
                   k);
        });
}

int CopySysProfil(fb::Transaction &tr, int targetSys, int sourceSys, int idSysStr)
{
    return copyEntry(
        tr, IdTable::SPR_PR_SYS_PROFILS, IdColumn::ID_SYS_STR, QStringLiteral("spr_pr_sys_profils"),
        QStringLiteral("id_sys_str"), targetSys, sourceSys, idSysStr, [&tr](const QVariantMap &k) {
            // Takes the limits of width, radius and angle along with the profile's material and
            // colour; the key comes from GEN_ID_SYS_STR, as passed at the end of the call.
            RunSql(tr,
                   QStringLiteral("insert into spr_pr_sys_profils (id_sys, id_sys_str, id_mat, idx, name, id_color, "
                                  "w_min, w_max, r_min, r_max, alp_min, alp_max) select :tgt, :new, id_mat, idx, name, "
                                  "id_color, w_min, w_max, r_min, r_max, alp_min, alp_max from spr_pr_sys_profils "
                                  "where id_sys = :src and id_sys_str = :id"),
                   k);
            const QString lines = renumbered(QStringLiteral("spr_sysprofils_spec"), QStringLiteral("id_sys_str"),
                                             QStringLiteral("id_oper"));
            // The profile colour a line names travels with it, or the copy
            // would apply to every colour of the profile.
            RunSql(tr,
                   QStringLiteral("insert into spr_sysprofils_spec (id_sys, id_sys_str, id_oper, id_mat, id_color, "
                                  "id_color_prof, kol, vid_rsh, razmer, koeff, step_round, r_min, r_max, ugol, alp_max, "
                                  "alp_min) select :tgt, :new, l.n, s.id_mat, s.id_color, s.id_color_prof, s.kol, "
                                  "s.vid_rsh, s.razmer, s.koeff, s.step_round, s.r_min, s.r_max, s.ugol, s.alp_max, "
                                  "s.alp_min from (%1) l join spr_sysprofils_spec s on s.id_sys = :src and "
                                  "s.id_sys_str = :id and s.id_oper = l.old")
                       .arg(lines),
                   k);
            // Has to use the same `lines` as the insert above, or conditions would land on other
            // operations. Their own numbers restart at 1 on each line, as for joints.
            RunSql(tr,
                   conditionsCopy(kVidProfil, lines,
                                  QStringLiteral("row_number() over (partition by l.n order by p.id_str)")),
                   k);
        }, Generator::GEN_ID_SYS_STR);
}
