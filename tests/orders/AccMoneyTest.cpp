/*
 * Checks the arithmetic of an order's money on plain structs, without a database. Detail rows are
 * summed per line, the sums become line prices, and lines, accessories, jobs, payments and terms
 * become order totals, from which debt, payment date and shown total follow. The expected numbers
 * are worked out by hand from small inputs.
 */
#include "orders/AccMoney.h"

#include <gtest/gtest.h>

namespace {

// A row's price is multiplied by both of its counts: 10 * 2 * 1 = 20 plus 5 * 1 * 2 = 10 gives the
// cost of 30. The row starting with 11 is the mounting and enters both syma_exp and syma_mont. The
// sale becomes 56 * 1.5 * 2 = 168.
TEST(AccMoney, LinePricesFromTheRowsWithDifficultyAndRate)
{
    // Cost 20, sale 40, mass 6; mounting: cost 10, sale 16, no mass.
    const std::vector<TAccDetal> rows = {{1, 10, 20, 2, 1, 3}, {11, 5, 8, 1, 2, 0}};
    const TAccCntSums s = AccCntDetalsSums(rows);
    EXPECT_DOUBLE_EQ(s.syma_seb, 30);
    EXPECT_DOUBLE_EQ(s.syma_exp, 56) << "the mounting is part of the sale";
    EXPECT_DOUBLE_EQ(s.syma_mont, 16);
    EXPECT_DOUBLE_EQ(s.massa, 6);

    const TAccLinePrices p = AccLinePrices(s, 1.5, 2);
    EXPECT_DOUBLE_EQ(p.zena_seb, 60) << "the cost carries no difficulty";
    EXPECT_DOUBLE_EQ(p.zena_exp, 168);
    EXPECT_DOUBLE_EQ(p.zena_mont, 48);
    EXPECT_DOUBLE_EQ(p.massa, 6) << "the mass is not converted";
    EXPECT_DOUBLE_EQ(AccLineSums({0, 2, p.zena_seb, p.zena_exp, p.zena_mont, p.massa}).syma_exp, 336);
    EXPECT_DOUBLE_EQ(AccCntDetalsSums({}).syma_exp, 0);
}

// Lines 200 (mounting 20) and a net of 30, accessories 20 and 10 (the
// second without discount), a job of 40, payments 100 + 191.5 counted and
// 50 not counted.
TAccOrder sample()
{
    TAccOrder o;
    o.lines = {{0, 2, 50, 100, 10, 4}, {2, 1, 5, 30, 0, 1}};
    o.aks = {{2, 5, 4, 1, 1, 0.5, false}, {1, 10, 1, 1, 1, 0, true}};
    o.jobs = {{10, 40, 1, 1, 2}};
    o.plats = {{100, QDate(2026, 3, 1), true}, {50, QDate(2026, 3, 5), false}, {191.5, QDate(2026, 3, 3), true}};
    return o;
}

// Mounting is charged on undiscounted amounts: 5 % of 230 + 30 is 13, hence the 273 below. The
// product discount is 10 % of 200 - 20, as the net and the mounting are excluded.
TEST(AccMoney, OrderTotalsTakeEveryDiscountInItsOrder)
{
    TAccOrder o = sample();
    o.terms = {.acc_syma = 7, .izd_prc = 10, .aks_prc = 50, .job_syma = 3, .prc_mont = 5, .only_bauart = true, .not_mont = true};
    const TAccZagSums s = AccZagSums(o);
    EXPECT_DOUBLE_EQ(s.s_izd_syma, 18) << "10 % of the constructed line without its mounting";
    EXPECT_DOUBLE_EQ(s.s_aks_syma, 10) << "50 % of the discountable accessory only";
    EXPECT_DOUBLE_EQ(s.syma_mont, 13) << "5 % of lines and accessories";
    EXPECT_DOUBLE_EQ(s.s_job_syma, 3) << "a 0 percent keeps the typed amount";
    EXPECT_DOUBLE_EQ(s.s_acc_syma, 7);
    EXPECT_DOUBLE_EQ(s.syma_exp, 273 + 40 - 18 - 10 - 3 - 7);
    EXPECT_DOUBLE_EQ(s.syma_seb, 100 + 5 + 8 + 1 + 10);
    EXPECT_DOUBLE_EQ(s.massa, 8 + 1 + 2 + 2);
    EXPECT_DOUBLE_EQ(s.syma_plat, 291.5);
    EXPECT_DOUBLE_EQ(AccDebt(s), 275 - 291.5);

    o.terms = {.acc_prc = 10, .izd_prc = 10};
    const TAccZagSums all = AccZagSums(o);
    EXPECT_DOUBLE_EQ(all.s_izd_syma, 23) << "every line, its mounting included";
    EXPECT_DOUBLE_EQ(all.s_acc_syma, (300 - 23) * 0.1);
}

TEST(AccMoney, TheDiscountExampleTotals187)
{
    // Lines 100 (20 of it mounting), accessories 50 + 50 (one without
    // discount), 10 % on products and on accessories.
    TAccOrder o;
    o.lines = {{0, 1, 0, 100, 20, 0}};
    o.aks = {{0, 50, 1, 1, 1, 0, false}, {0, 50, 1, 1, 1, 0, true}};
    o.terms = {.izd_prc = 10, .aks_prc = 10, .not_mont = true};
    EXPECT_DOUBLE_EQ(AccZagSums(o).syma_exp, 187);
}

// Cents are cut off, not rounded: 99.999 counts as 99.99 and stays unpaid, while a total of
// 100.009 counts as 100.00. A zero total never becomes paid.
TEST(AccMoney, PaidInFullComparesWholeCents)
{
    struct Case
    {
        double total;
        double paid;
        bool full;
    };
    const Case cases[] = {{100, 99.999, false}, {100, 100.004, true}, {100, 100, true}, {0, 5, false}, {100.009, 100, true}};
    // Only the dates matter here, because the paid sum is set directly; the invalid date must not
    // win.
    const std::vector<TAccPlat> plats = {{0, QDate(2026, 3, 2), true}, {0, QDate(2026, 3, 9), false}, {0, QDate(), true}};
    for (const Case &c : cases) {
        TAccZagSums s;
        s.syma_exp = c.total;
        s.syma_plat = c.paid;
        const QDate paid = AccPaidDate(s, plats);
        EXPECT_EQ(paid.isValid(), c.full) << c.total << " " << c.paid;
        if (c.full) {
            EXPECT_EQ(paid, QDate(2026, 3, 9)) << "the latest payment, counted or not";
        }
    }
}

TEST(AccMoney, ShownTotalsRoundHalvesToEven)
{
    EXPECT_DOUBLE_EQ(AccShownTotal(299.875), 299.88);
    EXPECT_DOUBLE_EQ(AccShownTotal(0.125), 0.12);
    EXPECT_DOUBLE_EQ(AccShownTotal(-5), -5);
}

} // namespace
