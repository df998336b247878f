#include "orders/dialogs/AksNabor.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/Geometry.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "orders/EventScripts.h"
#include "orders/dialogs/IzdSpec.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "platform/fb/Query.h"

#include <vector>

namespace {

constexpr int kColorOfSet = -30;
constexpr int kColorInner = -31;
constexpr int kColorOuter = -32;

// A line applies when its angle range holds the side and each of its
// conditions is among the given parameters.
bool lineApplies(const TQXAks_Nabor_Cnt &line, int alp, const QStringList &params)
{
    if (alp < line.alp_min || alp > line.alp_max)
        return false;
    for (const TQXAks_Nabor_Cnt_Params &c : line.params)
        if (!params.contains(c.name + QLatin1Char('=') + c.fvalue, Qt::CaseInsensitive))
            return false;
    return true;
}

bool hasPrice(fb::Transaction &tr, int idMat, int idColor)
{
    fb::Query q(tr, QStringLiteral("select first 1 z.zena from SPR_MAT m "
                                   "join SPR_COLOR_GROUP1 g1 on g1.id_group = m.id_group_color "
                                   "join SPR_COLOR_GROUP2 g2 on g2.id_group = g1.id_group "
                                   "join SPR_COLOR_GROUP3 g3 on g3.id_group = g2.id_group and "
                                   "g3.id_group_zena = g2.id_group_zena and g3.id_color = :id_color "
                                   "join SPR_MAT_ZENA z on z.id_mat = m.id_mat and z.id_group_color = g3.id_group and "
                                   "z.id_group_zena = g3.id_group_zena "
                                   "where m.id_mat = :id_mat"));
    q.setParam(QStringLiteral("id_mat"), idMat);
    q.setParam(QStringLiteral("id_color"), idColor);
    q.execute();
    return q.next();
}

} // namespace

int ResolveAksNaborColor(int code, int idColor)
{
    if (code != kColorOfSet && code != kColorInner && code != kColorOuter)
        return code;
    if (code == kColorOfSet)
        return idColor;
    const TQXSpr_Color color = GetSprColorById(idColor);
    if (color.vid == 0)
        return idColor;
    return code == kColorInner ? color.id_color_in : color.id_color_out;
}

bool AddAksNaborToAcc(fb::Transaction &transaction, int idDoc, int idStr, int idNabor, int count, double w, double h,
                      const QString &isCad, int alp, const QStringList &params, int idColor, double kurs, int sNot)
{
    TUnitOfWork unit(transaction);
    const TQXAks_Nabor_Zag set = GetAksNaborZag(idNabor);
    if (sNot == -1)
        sNot = set.s_not ? 1 : 0;

    struct Applying
    {
        const TQXAks_Nabor_Cnt *line;
        int idColor;
    };
    std::vector<Applying> lines;
    for (const TQXAks_Nabor_Cnt &line : set.lines)
        if (lineApplies(line, alp, params))
            lines.push_back({&line, ResolveAksNaborColor(line.color.id_color, idColor)});

    bool refused = false;
    for (const Applying &a : lines) {
        if (hasPrice(transaction, a.line->mat.id_mat, a.idColor))
            continue;
        refused = true;
        const TQXSpr_Mat mat = GetSprMatById(a.line->mat.id_mat);
        ShowMessage(msg(MsgId::AccessorySetNoColor) + GetSprColorById(a.idColor).name + QLatin1Char(' ') +
                    msg(MsgId::AccessorySetForMaterial) + QLatin1Char(' ') + QLatin1Char('(') + mat.art +
                    QStringLiteral(") ") + mat.name);
    }

    if (!refused) {
        int aksNabor = 0;
        if (AKS_SPLIT_NABOR) {
            fb::Query q(transaction, QStringLiteral("select max(id_aks_nabor) from doc_acc_cnt_aks where id_doc = :id_doc"));
            q.setParam(QStringLiteral("id_doc"), idDoc);
            q.execute();
            aksNabor = (q.next() && !q.isNull(0) ? q.value(0).toInt() : 0) + 1;
        }
        fb::Query insert(transaction,
                         QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, id_color, kol, cnt, "
                                        "w, h, koeff, zena_seb, zena_exp, kurs, massa, is_cad, id_nabor, id_aks_nabor, "
                                        "s_not) values (:id_doc, :id_oper, :id_str, :id_mat, :id_color, :kol, :cnt, :w, "
                                        ":h, :koeff, :zena_seb, :zena_exp, :kurs, :massa, :is_cad, :id_nabor, "
                                        ":id_aks_nabor, :s_not)"));
        for (const Applying &a : lines) {
            const TQXAks_Nabor_Cnt &line = *a.line;
            const TQXSpr_Mat mat = GetSprMatById(line.mat.id_mat);
            double zenaSeb = 0;
            double zenaExp = 0;
            for (const TQXSpr_Mat_Zena &p : mat.prices)
                if (p.color.id_color == a.idColor) {
                    zenaSeb = p.zena_seb;
                    zenaExp = p.zena_exp;
                    break;
                }
            const double n = double(line.kol) * count;
            const double size = line.vid_rsh == 1 || line.vid_rsh == 2
                                    ? RoundToStep((line.razmer + w) * line.koeff, line.step_round)
                                    : 0.0;
            QVariant cnt, width, height, kol;
            switch (mat.tip_razmer) {
            case TipRazmerLength:
                cnt = int(n);
                width = size;
                kol = size * n;
                break;
            case TipRazmerArea:
                cnt = int(n);
                width = size;
                height = h;
                kol = size * n * h;
                break;
            default:
                kol = size != 0 ? size * n : n;
                break;
            }
            insert.setParam(QStringLiteral("id_doc"), idDoc);
            insert.setParam(QStringLiteral("id_oper"),
                            NextMaxId(transaction, IdTable::DOC_ACC_CNT_AKS, IdColumn::ID_OPER, {{IdColumn::ID_DOC, idDoc}}));
            insert.setParam(QStringLiteral("id_str"), idStr);
            insert.setParam(QStringLiteral("id_mat"), mat.id_mat);
            insert.setParam(QStringLiteral("id_color"), a.idColor);
            insert.setParam(QStringLiteral("kol"), kol);
            insert.setParam(QStringLiteral("cnt"), cnt);
            insert.setParam(QStringLiteral("w"), width);
            insert.setParam(QStringLiteral("h"), height);
            insert.setParam(QStringLiteral("koeff"), mat.koeff);
            insert.setParam(QStringLiteral("zena_seb"), zenaSeb);
            insert.setParam(QStringLiteral("zena_exp"), zenaExp);
            insert.setParam(QStringLiteral("kurs"), kurs);
            insert.setParam(QStringLiteral("massa"), mat.massa);
            insert.setParam(QStringLiteral("is_cad"), isCad);
            insert.setParam(QStringLiteral("id_nabor"), idNabor);
            insert.setParam(QStringLiteral("id_aks_nabor"), aksNabor);
            insert.setParam(QStringLiteral("s_not"), sNot);
            insert.execute();
        }
    }
    RunEventsAksNaborAdd(transaction, idDoc, idStr);
    unit.Commit();
    return !refused;
}

QStringList AksNaborParamNames(int idNabor)
{
    QStringList names;
    for (const TQXAks_Nabor_Cnt &line : GetAksNaborZag(idNabor).lines)
        for (const TQXAks_Nabor_Cnt_Params &c : line.params)
            if (!names.contains(c.name))
                names.append(c.name);
    return names;
}

ComboItems AksNaborColorItems(fb::Transaction &transaction, int idNabor)
{
    const TQXAks_Nabor_Zag set = GetAksNaborZag(idNabor);
    return PricedColorItems(transaction, set.mat.id_mat, set.color.id_color);
}

QList<std::pair<int, QString>> LineSysParamValues(fb::Transaction &transaction, int idDoc, int idStr,
                                                  const QStringList &names)
{
    QList<std::pair<int, QString>> values;
    if (idStr == 0)
        return values;
    fb::Query q(transaction, QStringLiteral("select id_sys from doc_acc_cnt where id_doc = :id_doc and id_str = :id_str"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("id_str"), idStr);
    q.execute();
    if (!q.next())
        return values;
    const TQXSpr_Sys sys = GetSprSysById(q.value(0).toInt());
    for (int row = 0; row < names.size(); ++row)
        for (const TQXSpr_Sys_Params &p : sys.params)
            if (p.param_name.name == names.at(row)) {
                values.append({row, p.param_value.fvalue});
                break;
            }
    return values;
}

ComboItems AksNaborSideItems()
{
    return {{QStringLiteral("Низ"), 180}, {QStringLiteral("Лево"), 90}, {QStringLiteral("Верх"), 0},
            {QStringLiteral("Право"), 270}};
}

bool CheckAksNaborInput(int idNabor, int idColor, const QStringList &values)
{
    if (idNabor == 0) {
        ShowMessage(msg(MsgId::AccessoryKitChooseSet));
        return false;
    }
    if (idColor == 0) {
        ShowMessage(msg(MsgId::ChooseColor));
        return false;
    }
    for (const QString &v : values)
        if (v.trimmed().isEmpty()) {
            ShowMessage(msg(MsgId::NotAllParamsFilled));
            return false;
        }
    return true;
}
