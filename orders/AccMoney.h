#pragma once

// Order arithmetic over plain records, without a database: a line's prices
// from its specification rows, the sums of lines, accessories and jobs, the
// order's totals with its discounts, mounting surcharge and payments, the
// debt, the date the order was paid in full and the total as shown.
// orders/AccSums reads the records and writes what these return.

#include <QDate>
#include <QString>

#include <vector>

// One specification row of a line; prices in the base currency.
struct TAccDetal
{
    int spr_vid = 0; // 11: mounting
    double zena_seb = 0;
    double zena_exp = 0;
    double kol = 0;
    double koeff = 0;
    double massa = 0;
};

struct TAccCntSums
{
    double massa = 0;
    double syma_mont = 0;
    double syma_exp = 0;
    double syma_seb = 0;
};

// Cost, sale and mass over all rows, mounting over the rows of kind 11 (also
// part of the sale).
TAccCntSums AccCntDetalsSums(const std::vector<TAccDetal> &rows);

// A line's unit prices in the order's currency.
struct TAccLinePrices
{
    double zena_seb = 0;
    double zena_exp = 0;
    double zena_mont = 0;
    double massa = 0;
};

// Sale and mounting carry the difficulty coefficient (1 without one), cost
// does not; all three take the line's rate; the mass is not converted.
TAccLinePrices AccLinePrices(const TAccCntSums &sums, double diffKoeff, double kurs);

// An order line as its totals read it.
struct TAccLine
{
    int typ_izd = 0; // 0: a constructed product
    double kol = 0;
    double zena_seb = 0;
    double zena_exp = 0;
    double zena_mont = 0;
    double massa = 0;
};

// A line's sums: unit prices times the count.
TAccCntSums AccLineSums(const TAccLine &line);

// An accessory row (koeff and kurs 1 where the row has none).
struct TAccAks
{
    double zena_seb = 0;
    double zena_exp = 0;
    double kol = 0;
    double koeff = 1;
    double kurs = 1;
    double massa = 0;
    bool s_not = false; // not subject to the accessory discount
};

// A job row (kurs 1 where the row has none).
struct TAccJob
{
    double zena_seb = 0;
    double zena_exp = 0;
    double kol = 0;
    double kurs = 1;
    double massa = 0;
};

// Row sums in the order's currency.
double AccAksSale(const TAccAks &a);
double AccAksCost(const TAccAks &a);
double AccJobSale(const TAccJob &j);
double AccJobCost(const TAccJob &j);

struct TAccPlat
{
    double syma = 0;
    QDate docdate;
    bool counted = true; // not_act is null or 0
};

// The header's terms: mounting percent and the four discounts, each a
// percent or, when the percent is 0, a fixed sum.
struct TAccZagTerms
{
    double acc_prc = 0, acc_syma = 0;
    double izd_prc = 0, izd_syma = 0;
    double aks_prc = 0, aks_syma = 0;
    double job_prc = 0, job_syma = 0;
    double prc_mont = 0;
    bool only_bauart = false; // the product discount on constructed lines only
    bool not_mont = false;    // the product discount leaves the mounting out
};

struct TAccOrder
{
    TAccZagTerms terms;
    std::vector<TAccLine> lines;
    std::vector<TAccAks> aks;
    std::vector<TAccJob> jobs;
    std::vector<TAccPlat> plats;
};

struct TAccZagSums
{
    double syma_seb = 0;
    double massa = 0;
    double syma_mont = 0; // the mounting surcharge
    double s_job_syma = 0;
    double s_job_prc = 0;
    double s_aks_syma = 0;
    double s_aks_prc = 0;
    double s_izd_syma = 0;
    double s_izd_prc = 0;
    double s_acc_syma = 0;
    double s_acc_prc = 0;
    double syma_plat = 0; // counted payments
    double syma_exp = 0;  // the total after every discount
};

// The order's totals: lines, the product discount, accessories and their
// discount, the mounting surcharge on lines and accessories, jobs and their
// discount, then the order discount on what remains; counted payments.
TAccZagSums AccZagSums(const TAccOrder &order);

// What is still to pay.
double AccDebt(const TAccZagSums &sums);

// The date the order was paid in full: the latest date of all its payments
// (counted or not) once the counted ones cover a total above 0, both cut to
// cents (99.999 paid is not 100.00); null while it is not.
QDate AccPaidDate(const TAccZagSums &sums, const std::vector<TAccPlat> &plats);

// Money to the cent, the one rule for every sum the program shows or
// stores: the value times 100 rounded to the nearest whole number, halves to
// the even one, divided by 100. 0.125 and 10.125 give 0.12 and 10.12; 2.675
// and 1.005, held as 2.67499... and 1.00499..., give 2.67 and 1.00.
double AccMoneyRound(double value);

// Money as text in a display format, "###,###,##0.00" unless another is
// given, rounded by AccMoneyRound first (never again by the format).
QString AccMoneyText(double value, const QString &format = QStringLiteral("###,###,##0.00"));

// A total as the windows show it: AccMoneyRound.
double AccShownTotal(double total);
