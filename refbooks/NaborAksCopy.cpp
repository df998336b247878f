/*
 * Copies accessory sets inside the database, with one insert from select for each of three tables:
 * the set, its lines and the lines' conditions. The target group and all the sources are held
 * before the first row is written, and one commit at the end covers all the copies, so a conflict
 * leaves none behind. The three queries are built once and run again for each set with other keys.
 */
#include "refbooks/NaborAksCopy.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Query.h"

namespace {

constexpr int kVid = 6; // conditions of accessory-set lines

} // namespace

QList<int> CopyNabors(TFrmData &data, const QList<int> &sets, int idGroup)
{
    fb::Transaction &tr = data.IBTransaction1;
    TUnitOfWork unit(tr);
    // The group is there, and stays until the copies are stored.
    if (!HoldBookRow(tr, QStringLiteral("aks_nabor_group"), QStringLiteral("id_group"), idGroup))
        throw TBookConflict(true);
    // Only the key and the group are new. A column has to stand in both the insert and the select
    // list to reach the copy.
    fb::Query zag(tr, QStringLiteral("insert into aks_nabor_zag (id_nabor, id_group, name, id_mat, id_color, stor_def, s_not) "
                                     "select :id_new, :id_group, name, id_mat, id_color, stor_def, s_not "
                                     "from aks_nabor_zag where id_nabor = :id_src"));
    fb::Query cnt(tr, QStringLiteral("insert into aks_nabor_cnt (id_nabor, id_str, id_mat, id_color, kol, razmer, koeff, "
                                     "step_round, vid_rsh, alp_min, alp_max) select :id_new, id_str, id_mat, id_color, kol, "
                                     "razmer, koeff, step_round, vid_rsh, alp_min, alp_max from aks_nabor_cnt "
                                     "where id_nabor = :id_src"));
    // Both %1 take kVid, so conditions are read and written under the same kind. id_str is kept,
    // which fits because the lines keep theirs too.
    fb::Query prim(tr, QStringLiteral("insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str, "
                                      "id_param_name, id_param_value) select 0, %1, :id_new, id_obj_cnt, id_str, "
                                      "id_param_name, id_param_value from spr_rsh_param_prim "
                                      "where id_sys = 0 and vid = %1 and id_obj_zag = :id_src")
                                      .arg(kVid));
    // So are the sets: one deleted elsewhere would give an empty copy.
    for (const int source : sets)
        if (!HoldBookRow(tr, QStringLiteral("aks_nabor_zag"), QStringLiteral("id_nabor"), source))
            throw TBookConflict(true);
    QList<int> made;
    // A set listed twice is copied twice, under two keys.
    for (const int source : sets) {
        // Numbered as the book numbers: never the number of a deleted set.
        const int id = NextKeyAbove(tr, Generator::GEN_ID_NABOR, IdTable::AKS_NABOR_ZAG, IdColumn::ID_NABOR);
        // The set's own row goes in before its lines, and the lines before their conditions.
        for (fb::Query *q : {&zag, &cnt, &prim}) {
            q->setParam(QStringLiteral("id_new"), id);
            q->setParam(QStringLiteral("id_src"), source);
            // Only the first statement has this parameter.
            if (q == &zag)
                q->setParam(QStringLiteral("id_group"), idGroup);
            q->execute();
        }
        made.append(id);
    }
    unit.Commit();
    return made;
}
