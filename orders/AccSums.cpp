#include "orders/AccSums.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "model/Geometry.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "orders/EventScripts.h"

#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"

#include <cmath>

namespace {

double num(const fb::Query &q, const char *field)
{
    const QVariant v = q.value(QLatin1String(field));
    return v.isNull() ? 0.0 : v.toDouble();
}

// One row of sums; every sum of no rows is 0.
struct Sums
{
    Sums(fb::Transaction &transaction, const QString &sql, int idDoc) : query(transaction, sql)
    {
        query.setParam(QStringLiteral("id_doc"), idDoc);
        query.execute();
        query.next();
    }
    double operator[](int field) const { return query.isNull(field) ? 0.0 : query.value(field).toDouble(); }
    fb::Query query;
};

} // namespace

TAccCntSums SumAccCntDetals(fb::Transaction &transaction, int idDoc, int idStr)
{
    fb::Query q(transaction, QStringLiteral(
                                 "select sum(zena_seb * kol * koeff), sum(zena_exp * kol * koeff), "
                                 "sum(coalesce(massa, 0) * kol * koeff), "
                                 "sum(iif(spr_vid = 11, zena_exp * kol * koeff, 0)) "
                                 "from doc_acc_cnt_detals where id_doc = :id_doc and id_str = :id_str"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.setParam(QStringLiteral("id_str"), idStr);
    q.execute();
    TAccCntSums s;
    if (q.next()) {
        const auto at = [&q](int i) { return q.isNull(i) ? 0.0 : q.value(i).toDouble(); };
        s.syma_seb = at(0);
        s.syma_exp = at(1);
        s.massa = at(2);
        s.syma_mont = at(3);
    }
    return s;
}

void RecalcAccCntZena(fb::Transaction &transaction, int idDoc, int idStr)
{
    fb::Savepoint unit(transaction);
    RunEventsAfterIzdSave(transaction, idDoc, idStr);
    const TAccCntSums s = SumAccCntDetals(transaction, idDoc, idStr);

    double koeff = 1;
    fb::Query diff(transaction, QStringLiteral("select d.koeff from doc_acc_cnt c, spr_diff d where c.id_doc = :id_doc "
                                               "and c.id_str = :id_str and d.id_diff = c.id_diff"));
    diff.setParam(QStringLiteral("id_doc"), idDoc);
    diff.setParam(QStringLiteral("id_str"), idStr);
    diff.execute();
    if (diff.next() && !diff.isNull(0))
        koeff = diff.value(0).toDouble();

    fb::Query update(transaction,
                     QStringLiteral("update doc_acc_cnt set zena_seb = (:zena_seb * kurs), zena_exp = (:zena_exp * :koeff * "
                                    "kurs),zena_mont = (:zena_mont * :koeff * kurs) , massa = :massa where (id_doc = "
                                    ":id_doc) and (id_str = :id_str) and (IS_MANUAL <> 'T')"));
    update.setParam(QStringLiteral("zena_seb"), s.syma_seb);
    update.setParam(QStringLiteral("zena_exp"), s.syma_exp);
    update.setParam(QStringLiteral("zena_mont"), s.syma_mont);
    update.setParam(QStringLiteral("koeff"), koeff);
    update.setParam(QStringLiteral("massa"), s.massa);
    update.setParam(QStringLiteral("id_doc"), idDoc);
    update.setParam(QStringLiteral("id_str"), idStr);
    update.execute();
    unit.release();
}

TAccZagSums SumAccZag(fb::Transaction &transaction, int idDoc)
{
    TAccZagSums r;
    fb::Query zag(transaction, QStringLiteral("select prc_mont, s_acc_prc, s_acc_syma, s_izd_prc, s_izd_syma, s_aks_prc, "
                                              "s_aks_syma, s_job_prc, s_job_syma, s_only_bauart, s_not_mont "
                                              "from doc_acc_zag where id_doc = :id_doc"));
    zag.setParam(QStringLiteral("id_doc"), idDoc);
    zag.execute();
    if (!zag.next())
        return r;
    const double prcMont = num(zag, "PRC_MONT");
    r.s_acc_prc = num(zag, "S_ACC_PRC");
    r.s_acc_syma = num(zag, "S_ACC_SYMA");
    r.s_izd_prc = num(zag, "S_IZD_PRC");
    r.s_izd_syma = num(zag, "S_IZD_SYMA");
    r.s_aks_prc = num(zag, "S_AKS_PRC");
    r.s_aks_syma = num(zag, "S_AKS_SYMA");
    r.s_job_prc = num(zag, "S_JOB_PRC");
    r.s_job_syma = num(zag, "S_JOB_SYMA");
    const bool onlyBauart = zag.value(QStringLiteral("S_ONLY_BAUART")).toString() == QLatin1String("T");
    const bool notMont = num(zag, "S_NOT_MONT") == 1;

    const Sums lines(transaction,
                     QStringLiteral("select sum(syma_seb), sum(syma_exp), sum(coalesce(massa * kol, 0)), "
                                    "sum(iif(typ_izd = 0, syma_exp, 0)), sum(syma_mont), "
                                    "sum(iif(typ_izd = 0, syma_mont, 0)) from doc_acc_cnt where id_doc = :id_doc"),
                     idDoc);
    double cost = lines[0];
    double sale = lines[1];
    r.massa = lines[2];
    if (r.s_izd_prc != 0) {
        double base = onlyBauart ? lines[3] : lines[1];
        if (notMont)
            base -= onlyBauart ? lines[5] : lines[4];
        r.s_izd_syma = base * r.s_izd_prc / 100;
    }

    const Sums aks(transaction,
                   QStringLiteral("select sum(syma_seb_val), sum(syma_exp_val), sum(coalesce(massa * kol * koeff, 0)), "
                                  "sum(iif(coalesce(s_not, 0) <> 1, syma_exp_val, 0)) "
                                  "from doc_acc_cnt_aks where id_doc = :id_doc"),
                   idDoc);
    cost += aks[0];
    sale += aks[1];
    r.massa += aks[2];
    if (r.s_aks_prc != 0)
        r.s_aks_syma = r.s_aks_prc * aks[3] / 100;

    r.syma_mont = sale * prcMont / 100;
    if (prcMont != 0)
        sale = sale * (prcMont / 100 + 1);

    const Sums jobs(transaction,
                    QStringLiteral("select sum(syma_seb_val), sum(syma_exp_val), sum(coalesce(massa * kol, 0)) "
                                   "from doc_acc_job where id_doc = :id_doc"),
                    idDoc);
    cost += jobs[0];
    sale += jobs[1];
    r.massa += jobs[2];
    if (r.s_job_prc != 0)
        r.s_job_syma = jobs[1] * r.s_job_prc / 100;

    if (r.s_acc_prc != 0)
        r.s_acc_syma = r.s_acc_prc * (sale - r.s_izd_syma - r.s_aks_syma - r.s_job_syma) / 100;
    r.syma_exp = sale - r.s_izd_syma - r.s_aks_syma - r.s_job_syma - r.s_acc_syma;
    r.syma_seb = cost;

    const Sums plat(transaction,
                    QStringLiteral("select sum(syma) from doc_acc_plat where id_doc = :id_doc and coalesce(not_act, 0) = 0"),
                    idDoc);
    r.syma_plat = plat[0];
    return r;
}

void RecalcAccZagSyma(fb::Transaction &transaction, int idDoc)
{
    fb::Savepoint unit(transaction);
    RunEventsBeforeAccSum(transaction, idDoc);
    const TAccZagSums s = SumAccZag(transaction, idDoc);

    fb::Query update(transaction,
                     QStringLiteral("update doc_acc_zag set seb_syma = :syma_seb, syma = :syma_exp, syma_dolg = :syma_dolg, "
                                    "s_acc_syma = :s_acc_syma, s_izd_syma = :s_izd_syma, s_aks_syma = :s_aks_syma, "
                                    "s_job_syma = :s_job_syma, syma_mont = :syma_mont, massa = :massa where id_doc = :id_doc"));
    update.setParam(QStringLiteral("syma_seb"), s.syma_seb);
    update.setParam(QStringLiteral("syma_exp"), s.syma_exp);
    update.setParam(QStringLiteral("syma_dolg"), s.syma_exp - s.syma_plat);
    update.setParam(QStringLiteral("s_acc_syma"), s.s_acc_syma);
    update.setParam(QStringLiteral("s_izd_syma"), s.s_izd_syma);
    update.setParam(QStringLiteral("s_aks_syma"), s.s_aks_syma);
    update.setParam(QStringLiteral("s_job_syma"), s.s_job_syma);
    update.setParam(QStringLiteral("syma_mont"), s.syma_mont);
    update.setParam(QStringLiteral("massa"), s.massa);
    update.setParam(QStringLiteral("id_doc"), idDoc);
    update.execute();

    // Cents are cut, not rounded: 99.999 paid is not 100.00.
    const double total = std::trunc(s.syma_exp * 100) / 100;
    const double paid = std::trunc(s.syma_plat * 100) / 100;
    QVariant paidDate;
    if (total > 0 && total <= paid) {
        fb::Query last(transaction, QStringLiteral("select max(docdate) dd from doc_acc_plat where id_doc = :id_doc"));
        last.setParam(QStringLiteral("id_doc"), idDoc);
        last.execute();
        if (last.next())
            paidDate = last.value(0);
    }
    fb::Query date(transaction, QStringLiteral("update doc_acc_zag set date_full_plat = :d where id_doc = :id_doc"));
    date.setParam(QStringLiteral("d"), paidDate);
    date.setParam(QStringLiteral("id_doc"), idDoc);
    date.execute();
    unit.release();
}

int GetIzdIdDiff(fb::Transaction &transaction, int /*chosenDiff*/, const TQXIzd &izd)
{
    bool isArc = false, isNot90 = false, isShtulp = false;
    int cntImp = 0, cntStv = 0, cntRama = 0;
    for (const auto &k : izd.konturs) {
        if (k->parent_kontur)
            ++cntStv;
        else
            ++cntRama;
        for (const auto &e : k->elems) {
            if (e->r != 0)
                isArc = true;
            if (e->mat.tip_mat == 1) {
                if (e->mat.typel == 3)
                    ++cntImp;
                else if (e->mat.typel == 5)
                    isShtulp = true;
            }
        }
        for (const auto &s : k->soeds) {
            double angle;
            if (s->tip_soed == TQXSoed::TipCorner) {
                if (!s->elem1 || s->elem1->vid != TCadObject::VidElem)
                    continue;
                const auto *e1 = static_cast<const TQXElem *>(s->elem1);
                const TQXElem *e2 = s->elem2;
                if (!e2 || !e1->soed1 || !e1->soed2 || !e2->soed1 || !e2->soed2)
                    continue;
                const TCadPoint v1{e1->soed1->x - e1->soed2->x, e1->soed1->y - e1->soed2->y, 0};
                const TCadPoint v2{e2->soed2->x - e2->soed1->x, e2->soed2->y - e2->soed1->y, 0};
                angle = AngleBetween(v1, v2);
            } else if (s->tip_soed == TQXSoed::TipT) {
                angle = s->ugol;
            } else {
                continue;
            }
            if (std::nearbyint(angle) != 90)
                isNot90 = true;
        }
    }
    return FindSprDiff(transaction, isArc, isNot90, isShtulp, cntImp, cntStv, cntRama, izd.area / 1000 / 1000, 0);
}

int FindSprDiff(fb::Transaction &transaction, bool isArc, bool isNot90, bool isShtulp, int cntImp, int cntStv,
                int cntRama, double area, int typIzd)
{
    const double sqrt = RoundDec(2, area);
    fb::Query q(transaction, QStringLiteral("select id_diff, is_arc, is_90, is_shtulp, sqrt_min, sqrt_max, cnt_imp_min, "
                                            "cnt_imp_max, cnt_stv_min, cnt_stv_max, cnt_rama_min, cnt_rama_max, typ_izd "
                                            "from spr_diff order by idx"));
    q.execute();
    const auto flag = [&q](const char *field, bool value) {
        const double rule = num(q, field);
        return rule == -1 || rule == (value ? 1 : 0);
    };
    const auto range = [&q](const char *lo, const char *hi, double value) {
        return num(q, lo) <= value && value <= num(q, hi);
    };
    while (q.next()) {
        const QVariant typ = q.value(QStringLiteral("TYP_IZD"));
        const bool typeFits = typ.isNull() ? typIzd == 0 : (typ.toInt() == -1 || typ.toInt() == typIzd);
        if (flag("IS_ARC", isArc) && flag("IS_90", isNot90) && flag("IS_SHTULP", isShtulp)
            && range("SQRT_MIN", "SQRT_MAX", sqrt) && range("CNT_IMP_MIN", "CNT_IMP_MAX", cntImp)
            && range("CNT_STV_MIN", "CNT_STV_MAX", cntStv) && range("CNT_RAMA_MIN", "CNT_RAMA_MAX", cntRama) && typeFits)
            return q.value(0).toInt();
    }
    return 0;
}

int GetValBase(fb::Transaction &transaction)
{
    return SpConstGet(transaction, QStringLiteral("VAL_BASE")).i_value;
}

double GetValKurs(fb::Transaction &transaction, int idVal, const QDate &date)
{
    fb::Query q(transaction,
                QStringLiteral("select kurs from spr_val_kurs where id_val = :id_val and fdate <= :fdate order by fdate desc"));
    q.setParam(QStringLiteral("id_val"), idVal);
    q.setParam(QStringLiteral("fdate"), date);
    q.execute();
    return q.next() && !q.isNull(0) ? q.value(0).toDouble() : 0.0;
}
