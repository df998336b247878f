#include "editor/dialogs/FrmEPropAks.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditorCtl.h"
#include "editor/dialogs/PropDialogs.h"
#include "model/QXAks.h"
#include "model/QXIzd.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

bool TPropAksEdit::Open(int id)
{
    TCadObject *o = m_ctl.FIzd ? m_ctl.FIzd->FindObjectById(id) : nullptr;
    if (!o || o->vid != TCadObject::VidAks)
        return false;
    const auto *a = static_cast<const TQXAks *>(o);
    m_id = id;
    own_params = a->params;
    width = a->w_mat;
    l1 = a->l1;
    l2 = a->l2;
    stor_index = a->is_front ? 1 : 0;
    nabors.Clear();
    if (m_tr) {
        fb::Query q(*m_tr, QStringLiteral("select  g.name name_group, z.id_nabor, z.name from aks_nabor_zag z, "
                                          "aks_nabor_group g where z.id_group = g.id_group order by g.name, z.name"));
        q.execute();
        while (q.next())
            nabors.Add({q.value(QStringLiteral("NAME")).toString(), q.value(QStringLiteral("ID_NABOR")).toInt()});
    }
    // The width stays as the accessory was saved: the set's own width is
    // taken only when the user picks another set.
    const double kept = width;
    ChooseNabor(a->aks_nabor.id_nabor);
    width = kept;
    angle = QString::number(a->angle);
    id_color = a->color.id_color;
    return true;
}

void TPropAksEdit::LoadColors(int id_mat)
{
    colors.Clear();
    if (!m_tr)
        return;
    fb::Query q(*m_tr, QStringLiteral("select c.id_color, c.name from spr_color c, spr_mat_zena mz, spr_color_group3 g3 "
                                      "where mz.id_mat = :id_mat and g3.id_group = mz.id_group_color and "
                                      "g3.id_group_zena = mz.id_group_zena and g3.id_color = c.id_color"));
    q.setParam(QStringLiteral("id_mat"), id_mat);
    q.execute();
    while (q.next())
        colors.Add({q.value(QStringLiteral("NAME")).toString(), q.value(QStringLiteral("ID_COLOR")).toInt()});
}

void TPropAksEdit::ChooseNabor(int id)
{
    id_nabor = id;
    const TQXAks_Nabor_Zag nabor = GetAksNaborZag(id);
    params.clear();
    const auto valueOf = [](const QStringList &lines, const QString &name, bool last, bool &found) {
        found = false;
        QString value;
        const QString prefix = name + u'=';
        for (const QString &line : lines)
            if (line.startsWith(prefix)) {
                value = line.mid(prefix.size());
                found = true;
                if (!last)
                    break;
            }
        return value;
    };
    for (const TQXAks_Nabor_Cnt &line : nabor.lines)
        for (const TQXAks_Nabor_Cnt_Params &p : line.params) {
            bool seen = false;
            for (const TAksParamRow &row : params)
                seen = seen || row.name == p.name;
            if (seen)
                continue;
            bool found = false;
            QString value = valueOf(own_params, p.name, false, found);
            if (!found && m_ctl.FIzd)
                value = valueOf(m_ctl.FIzd->params, p.name, true, found);
            params << TAksParamRow{p.name, value, p.id_param_name};
        }
    grid_enabled = !params.isEmpty();
    if (nabor.mat.h_prof != 0)
        width = nabor.mat.h_prof;
    LoadColors(nabor.mat.id_mat);
}

void TPropAksEdit::ToSize()
{
    l1 = 0;
    l2 = 0;
}

QStringList TPropAksEdit::CheckOk()
{
    QStringList refusals;
    bool all = true;
    for (const TAksParamRow &row : params)
        all = all && !row.value.trimmed().isEmpty();
    if (all) {
        own_params.clear();
        for (const TAksParamRow &row : params)
            own_params << row.name + u'=' + row.value;
    } else {
        refusals << msg(MsgId::NotAllParamsFilled);
    }
    if (id_color == 0)
        refusals << msg(MsgId::ChooseColor);
    return refusals;
}

void TPropAksEdit::Apply()
{
    TCadObject *o = m_ctl.FIzd ? m_ctl.FIzd->FindObjectById(m_id) : nullptr;
    if (!o || o->vid != TCadObject::VidAks)
        return;
    auto *a = static_cast<TQXAks *>(o);
    a->params = own_params;
    a->aks_nabor = GetAksNaborZag(id_nabor);
    a->is_front = stor_index == 1;
    a->l1 = l1;
    a->l2 = l2;
    a->w_mat_x = a->w_mat = a->w2 = width;
    a->w1 = 0;
    a->h2 = a->h_mat = a->aks_nabor.mat.l;
    a->color = GetSprColorById(id_color);
    PropApplied(m_ctl, false);
}
