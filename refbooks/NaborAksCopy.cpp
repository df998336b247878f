#include "refbooks/NaborAksCopy.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "platform/fb/Query.h"
#include "refbooks/SysCopyPaste.h"

namespace {

constexpr int kVid = 6; // conditions of accessory-set lines

} // namespace

QList<int> CopyNabors(TFrmData &data, const QList<int> &sets, int idGroup)
{
    fb::Transaction &tr = data.IBTransaction1;
    TUnitOfWork unit(tr);
    fb::Query zag(tr, QStringLiteral("insert into aks_nabor_zag (id_nabor, id_group, name, id_mat, id_color, stor_def, s_not) "
                                     "select :id_new, :id_group, name, id_mat, id_color, stor_def, s_not "
                                     "from aks_nabor_zag where id_nabor = :id_src"));
    fb::Query cnt(tr, QStringLiteral("insert into aks_nabor_cnt (id_nabor, id_str, id_mat, id_color, kol, razmer, koeff, "
                                     "step_round, vid_rsh, alp_min, alp_max) select :id_new, id_str, id_mat, id_color, kol, "
                                     "razmer, koeff, step_round, vid_rsh, alp_min, alp_max from aks_nabor_cnt "
                                     "where id_nabor = :id_src"));
    fb::Query prim(tr, QStringLiteral("insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str, "
                                      "id_param_name, id_param_value) select 0, %1, :id_new, id_obj_cnt, id_str, "
                                      "id_param_name, id_param_value from spr_rsh_param_prim "
                                      "where id_sys = 0 and vid = %1 and id_obj_zag = :id_src")
                                      .arg(kVid));
    QList<int> made;
    for (const int source : sets) {
        const int id = NextMaxId(tr, IdTable::AKS_NABOR_ZAG, IdColumn::ID_NABOR);
        for (fb::Query *q : {&zag, &cnt, &prim}) {
            q->setParam(QStringLiteral("id_new"), id);
            q->setParam(QStringLiteral("id_src"), source);
            if (q == &zag)
                q->setParam(QStringLiteral("id_group"), idGroup);
            q->execute();
        }
        made.append(id);
    }
    unit.Commit();
    return made;
}

void CopyNaborLines(TFrmData &data, int idNabor, const QList<int> &lines)
{
    fb::Transaction &tr = data.IBTransaction1;
    fb::Query line(tr, QStringLiteral("select id_mat, id_color, kol, razmer, koeff, step_round, vid_rsh, alp_min, alp_max "
                                      "from aks_nabor_cnt where id_nabor = :id_nabor and id_str = :id_str"));
    fb::Query prim(tr, QStringLiteral("select id_param_name, id_param_value from spr_rsh_param_prim where id_sys = 0 "
                                      "and vid = %1 and id_obj_zag = :id_nabor and id_obj_cnt = :id_str order by id_str")
                           .arg(kVid));
    TSysCopyPaste rows;
    for (const int idStr : lines) {
        line.setParam(QStringLiteral("id_nabor"), idNabor);
        line.setParam(QStringLiteral("id_str"), idStr);
        line.execute();
        if (!line.next())
            continue;
        TSysElemSpec r;
        r.id_mat = line.value(0).toInt();
        r.id_color = line.value(1).toInt();
        r.kol = line.value(2).toDouble();
        r.razmer = line.value(3).toDouble();
        r.koeff = line.value(4).toDouble();
        r.step = line.value(5).toDouble();
        r.vid_rsh = line.value(6).toInt();
        r.alp_min = line.value(7).toInt();
        r.alp_max = line.value(8).toInt();
        line.close();
        prim.setParam(QStringLiteral("id_nabor"), idNabor);
        prim.setParam(QStringLiteral("id_str"), idStr);
        prim.execute();
        while (prim.next())
            r.params.append({prim.value(0).toInt(), prim.value(1).toInt()});
        rows.append(r);
    }
    SpecRowsClipboard() = rows;
}

void PasteNaborLines(TFrmData &data, const QList<int> &sets)
{
    fb::Transaction &tr = data.IBTransaction1;
    TUnitOfWork unit(tr);
    fb::Query line(tr, QStringLiteral("insert into aks_nabor_cnt (id_nabor, id_str, id_mat, id_color, kol, razmer, koeff, "
                                      "step_round, vid_rsh, alp_min, alp_max) values (:id_nabor, :id_str, :id_mat, "
                                      ":id_color, :kol, :razmer, :koeff, :step_round, :vid_rsh, :alp_min, :alp_max)"));
    fb::Query prim(tr, QStringLiteral("insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str, "
                                      "id_param_name, id_param_value) values (0, %1, :id_nabor, :id_obj_cnt, :id_str, "
                                      ":id_param_name, :id_param_value)")
                           .arg(kVid));
    for (const int set : sets) {
        for (const TSysElemSpec &r : std::as_const(SpecRowsClipboard())) {
            const int idStr = NextMaxId(tr, IdTable::AKS_NABOR_CNT, IdColumn::ID_STR, {{IdColumn::ID_NABOR, set}});
            const std::pair<const char *, QVariant> values[] = {
                {"id_nabor", set},        {"id_str", idStr},         {"id_mat", r.id_mat},   {"id_color", r.id_color},
                {"kol", qRound(r.kol)},   {"razmer", r.razmer},      {"koeff", r.koeff},     {"step_round", r.step},
                {"vid_rsh", r.vid_rsh},   {"alp_min", r.alp_min},    {"alp_max", r.alp_max}};
            for (const auto &[name, value] : values)
                line.setParam(QLatin1String(name), value);
            line.execute();
            int n = 0;
            for (const TSysElemSpecParam &p : r.params) {
                prim.setParam(QStringLiteral("id_nabor"), set);
                prim.setParam(QStringLiteral("id_obj_cnt"), idStr);
                prim.setParam(QStringLiteral("id_str"), ++n);
                prim.setParam(QStringLiteral("id_param_name"), p.id_param_name);
                prim.setParam(QStringLiteral("id_param_value"), p.id_param_value);
                prim.execute();
            }
        }
    }
    unit.Commit();
}
