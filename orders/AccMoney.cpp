/*
 * Computes an order's money step by step: specification rows give unit sums, these give a line's
 * prices, and the lines with accessories, jobs and payments give the totals, from which the debt
 * and the paid date follow. The functions keep no state and work on unrounded doubles; rounding to
 * the cent is left to the functions for shown money, and the paid date compares sums cut to cents.
 */
#include "orders/AccMoney.h"

#include "core/DbUtils.h"
#include "platform/text/NumberFormat.h"

#include <QLocale>

#include <cmath>

namespace {

constexpr int kSprVidMont = 11;

// A percent other than 0 wins over the fixed sum: base 200 with 5 percent and a fixed 30 gives 10,
// with 0 percent it gives 30.
double discountOf(double percent, double fixed, double base)
{
    return percent != 0 ? base * percent / 100 : fixed;
}

double cents(double value)
{
    return std::trunc(value * 100) / 100;
}

} // namespace

TAccCntSums AccCntDetalsSums(const std::vector<TAccDetal> &rows)
{
    TAccCntSums s;
    for (const TAccDetal &r : rows) {
        const double n = r.kol * r.koeff;
        s.syma_seb += r.zena_seb * n;
        s.syma_exp += r.zena_exp * n;
        s.massa += r.massa * n;
        if (r.spr_vid == kSprVidMont)
            s.syma_mont += r.zena_exp * n;
    }
    return s;
}

// With sale 100, cost 60, coefficient 1.2 and rate 2, the sale price is 240 and the cost price
// 120.
TAccLinePrices AccLinePrices(const TAccCntSums &sums, double diffKoeff, double kurs)
{
    return {.zena_seb = sums.syma_seb * kurs,
            .zena_exp = sums.syma_exp * diffKoeff * kurs,
            .zena_mont = sums.syma_mont * diffKoeff * kurs,
            .massa = sums.massa};
}

TAccCntSums AccLineSums(const TAccLine &line)
{
    return {.massa = line.massa * line.kol,
            .syma_mont = line.zena_mont * line.kol,
            .syma_exp = line.zena_exp * line.kol,
            .syma_seb = line.zena_seb * line.kol};
}

// Accessory prices are not converted beforehand as a line's are, so the rate comes in here.
double AccAksSale(const TAccAks &a)
{
    return a.zena_exp * a.kol * a.koeff * a.kurs;
}

double AccAksCost(const TAccAks &a)
{
    return a.zena_seb * a.kol * a.koeff * a.kurs;
}

double AccJobSale(const TAccJob &j)
{
    return j.zena_exp * j.kol * j.kurs;
}

double AccJobCost(const TAccJob &j)
{
    return j.zena_seb * j.kol * j.kurs;
}

TAccZagSums AccZagSums(const TAccOrder &order)
{
    const TAccZagTerms &t = order.terms;
    TAccZagSums r;
    r.s_acc_prc = t.acc_prc;
    r.s_izd_prc = t.izd_prc;
    r.s_aks_prc = t.aks_prc;
    r.s_job_prc = t.job_prc;

    double cost = 0, sale = 0, izdBase = 0;
    for (const TAccLine &line : order.lines) {
        const TAccCntSums s = AccLineSums(line);
        cost += s.syma_seb;
        sale += s.syma_exp;
        r.massa += s.massa;
        // A line left out of the discount's base still counts in the sale.
        if (!t.only_bauart || line.typ_izd == 0)
            izdBase += t.not_mont ? s.syma_exp - s.syma_mont : s.syma_exp;
    }
    r.s_izd_syma = discountOf(t.izd_prc, t.izd_syma, izdBase);

    double aksBase = 0;
    for (const TAccAks &a : order.aks) {
        cost += AccAksCost(a);
        sale += AccAksSale(a);
        r.massa += a.massa * a.kol * a.koeff;
        if (!a.s_not)
            aksBase += AccAksSale(a);
    }
    r.s_aks_syma = discountOf(t.aks_prc, t.aks_syma, aksBase);

    // Must come before the jobs are added, as they bear no surcharge; the two discount bases above
    // were taken without it.
    r.syma_mont = sale * t.prc_mont / 100;
    if (t.prc_mont != 0)
        sale *= t.prc_mont / 100 + 1;

    double jobs = 0;
    for (const TAccJob &j : order.jobs) {
        cost += AccJobCost(j);
        jobs += AccJobSale(j);
        r.massa += j.massa * j.kol;
    }
    sale += jobs;
    r.s_job_syma = discountOf(t.job_prc, t.job_syma, jobs);

    const double discounted = sale - r.s_izd_syma - r.s_aks_syma - r.s_job_syma;
    r.s_acc_syma = discountOf(t.acc_prc, t.acc_syma, discounted);
    r.syma_exp = discounted - r.s_acc_syma;
    r.syma_seb = cost;

    for (const TAccPlat &p : order.plats)
        if (p.counted)
            r.syma_plat += p.syma;
    return r;
}

double AccDebt(const TAccZagSums &sums)
{
    return sums.syma_exp - sums.syma_plat;
}

QDate AccPaidDate(const TAccZagSums &sums, const std::vector<TAccPlat> &plats)
{
    const double total = cents(sums.syma_exp);
    if (!(total > 0 && total <= cents(sums.syma_plat)))
        return {};
    // Payments without a valid date are passed over; if none has one, the result is null even for
    // a paid order.
    QDate last;
    for (const TAccPlat &p : plats)
        if (p.docdate.isValid() && (!last.isValid() || p.docdate > last))
            last = p.docdate;
    return last;
}

double AccMoneyRound(double value)
{
    return RoundDec(2, value);
}

QString AccMoneyText(double value, const QString &format)
{
    return formatFloat(AccMoneyRound(value), format, QLocale());
}

double AccShownTotal(double total)
{
    return AccMoneyRound(total);
}
