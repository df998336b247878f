/*
 * Turns the accessories of a product into rows of DOC_ACC_CNT_AKS. Each accessory's set is
 * filtered by angle and conditions, each line left becomes one row with colour, prices and
 * amounts, and the rows are then either kept apart or merged before being inserted. The size kind
 * of the material steers both steps: it decides which of count, width and height a row fills, and
 * which of them must agree for a merge. The caller deletes the old rows beforehand; here rows are
 * only added.
 */
#include "orders/SaveIzdAks.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "model/Geometry.h"
#include "model/MatPrice.h"
#include "model/QXAks.h"
#include "model/QXIzd.h"
#include "model/SprLookups.h"
#include "orders/AccIzd.h"

#include "platform/fb/Query.h"

#include <vector>

namespace {

// One row before it is stored. For size kind 1 cnt and w are filled, for kind 2 also h; for other
// kinds all three stay 0 and are stored as NULL, and kol alone carries the amount.
struct AksRow
{
    int id_mat = 0;
    int id_color = 0;
    int merge = 0; // the material's size kind
    int id_nabor = 0;
    QString is_cad;
    double cnt = 0;
    double kol = 0;
    double zena_seb = 0;
    double zena_exp = 0;
    double w = 0;
    double h = 0;
    double koeff = 0;
    int id_aks_nabor = 0;
};

// The codes -32 to -30 stand for the accessory's own outer, inner and main colour; any other code
// is already a colour id.
int rowColor(int code, const TQXSpr_Color &aks)
{
    switch (code) {
    case -32:
        return aks.id_color_out;
    case -31:
        return aks.id_color_in;
    case -30:
        return aks.id_color;
    default:
        return code;
    }
}

// Every condition "name=value" of the line is an entry of the accessory's
// parameters, letter case aside.
bool conditionsHold(const TQXAks_Nabor_Cnt &line, const QStringList &params)
{
    // A line without conditions passes the loop untouched and holds for every accessory.
    for (const TQXAks_Nabor_Cnt_Params &p : line.params) {
        const QString entry = p.name + QLatin1Char('=') + p.fvalue;
        if (!params.contains(entry, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// Two rows are one when set, material, colour, is_cad and size kind agree, and also the sizes that
// kind uses. Prices and koeff are not compared; the merged row keeps those of the first.
bool mergesWith(const AksRow &kept, const AksRow &row)
{
    if (kept.id_nabor != row.id_nabor || kept.id_mat != row.id_mat || kept.id_color != row.id_color
        || kept.is_cad != row.is_cad || kept.merge != row.merge)
        return false;
    if (row.merge == 1)
        return kept.w == row.w;
    if (row.merge == 2)
        return kept.w == row.w && kept.h == row.h;
    return true;
}

} // namespace

void SaveIzdAksToAcc(fb::Transaction &transaction, const TQXIzd &izd, int idDoc, int kol, int idStr)
{
    const double kurs = GetAccKurs(transaction, idDoc);
    std::vector<AksRow> built;
    int number = 0;
    for (const auto &a : izd.akss) {
        // Counts accessories whose lines are all filtered out too, so the number is the
        // accessory's place in the product, starting at 1.
        ++number;
        for (const TQXAks_Nabor_Cnt &l : a->aks_nabor.lines) {
            // Both angle limits are inclusive.
            if (a->angle < l.alp_min || a->angle > l.alp_max || !conditionsHold(l, a->params))
                continue;
            AksRow row;
            row.id_aks_nabor = number;
            row.is_cad = a->is_del ? QStringLiteral("F") : QStringLiteral("T");
            row.id_mat = l.mat.id_mat;
            row.id_color = rowColor(l.color.id_color, a->color);
            row.id_nabor = a->aks_nabor.id_nabor;
            row.koeff = l.mat.koeff;
            row.merge = l.mat.tip_razmer;
            // Needs row.id_color already resolved: the line's own colour may be one of the
            // negative codes.
            const TMatPrice price = MatColorPrice(l.mat, row.id_color);
            row.zena_seb = price.zena_seb;
            row.zena_exp = price.zena_exp;
            // A line of another counting kind takes its count alone, like kind 0.
            double m = l.kol;
            double len = 0;
            // With 2 pieces a line, 3 products, length 500, razmer 20 and koeff 1, m is 6 and len
            // is 520 before rounding; size kind 1 then stores cnt 6, w 520 and kol 3120.
            if (l.vid_rsh == 1 || l.vid_rsh == 2) {
                m = double(l.kol) * kol;
                len = RoundToStep((a->length + l.razmer) * l.koeff, l.step_round);
            }
            if (row.merge == 1) {
                row.cnt = m;
                row.w = len;
                row.kol = m * len;
            } else if (row.merge == 2) {
                row.cnt = m;
                row.w = len;
                row.h = a->w_mat_x;
                row.kol = m * len * a->w_mat_x;
            } else {
                // Without a length the amount comes from the counts alone, here multiplied by the
                // number of products and the koeff and rounded to the line's step.
                row.kol = len != 0 ? m * len : RoundToStep(double(kol) * l.kol * l.koeff, l.step_round);
            }
            built.push_back(row);
        }
    }

    std::vector<AksRow> kept;
    if (Settings().AKS_SPLIT_NABOR) {
        kept = built;
    } else {
        for (const AksRow &row : built) {
            // Compares with the rows kept so far, so the first of several equal rows stays and the
            // order of the accessories is preserved.
            auto partner = std::find_if(kept.begin(), kept.end(), [&row](const AksRow &k) { return mergesWith(k, row); });
            if (partner == kept.end()) {
                kept.push_back(row);
            } else {
                // Only the amounts add up: two rows of 6 pieces at w 520 become 12 pieces, still
                // at w 520.
                partner->cnt += row.cnt;
                partner->kol += row.kol;
            }
        }
        // A merged row may come from several accessories, so it can no longer carry the number of
        // one.
        for (AksRow &row : kept)
            row.id_aks_nabor = 0;
    }
    if (kept.empty())
        return;

    // Read once and then counted up in the loop, so the rows of this call get consecutive numbers.
    int idOper = NextMaxId(transaction, IdTable::DOC_ACC_CNT_AKS, IdColumn::ID_OPER, {{IdColumn::ID_DOC, idDoc}});
    fb::Query insert(transaction,
                     QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, id_color, kol, is_cad, "
                                    "zena_seb, zena_exp, w, h, cnt, koeff, id_nabor, kurs, id_aks_nabor, massa) values "
                                    "(:id_doc, :id_oper, :id_str, :id_mat, :id_color, :kol, :is_cad, :zena_seb, :zena_exp, "
                                    ":w, :h, :cnt, :koeff, :id_nabor, :kurs, :id_aks_nabor, :massa)"));
    // An unused size is stored as NULL, not as 0.
    const auto orNull = [](double v) { return v != 0 ? QVariant(v) : QVariant(); };
    for (const AksRow &row : kept) {
        insert.setParam(QStringLiteral("id_doc"), idDoc);
        insert.setParam(QStringLiteral("id_oper"), idOper++);
        insert.setParam(QStringLiteral("id_str"), idStr);
        insert.setParam(QStringLiteral("id_mat"), row.id_mat);
        insert.setParam(QStringLiteral("id_color"), row.id_color);
        insert.setParam(QStringLiteral("kol"), row.kol);
        insert.setParam(QStringLiteral("is_cad"), row.is_cad);
        insert.setParam(QStringLiteral("zena_seb"), row.zena_seb);
        insert.setParam(QStringLiteral("zena_exp"), row.zena_exp);
        insert.setParam(QStringLiteral("w"), orNull(row.w));
        insert.setParam(QStringLiteral("h"), orNull(row.h));
        insert.setParam(QStringLiteral("cnt"), row.cnt > 0 ? QVariant(qRound64(row.cnt)) : QVariant());
        insert.setParam(QStringLiteral("koeff"), row.koeff);
        insert.setParam(QStringLiteral("id_nabor"), row.id_nabor);
        insert.setParam(QStringLiteral("kurs"), kurs);
        insert.setParam(QStringLiteral("id_aks_nabor"), row.id_aks_nabor);
        insert.setParam(QStringLiteral("massa"), GetSprMatById(row.id_mat).massa);
        insert.execute();
    }
}
