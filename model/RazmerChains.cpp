// Dimension chains of a product: the rows of positions the dimension drawing
// and the product picture put below and to the right of the product.

#include "model/RazmerChains.h"

#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Whole units with ties to even, as every rounding of the model.
double RoundEven(double v)
{
    return std::nearbyint(v);
}

// lo, hi and the joint's own position when it rounds to neither bound of
// its own contour.
QList<double> Candidate(double lo, double hi, double pos, double own_min, double own_max)
{
    QList<double> c{lo, hi};
    const double r = RoundEven(pos);
    if (r != RoundEven(own_min) && r != RoundEven(own_max))
        c.append(pos);
    return c;
}

// Adds the candidate as a new chain unless some chain already holds it as a
// run, looking at the chains as they stand (not yet sorted).
void AddCandidate(QList<TConsRazmer> &list, const QList<double> &c)
{
    for (const TConsRazmer &chain : list)
        if (ContainsRealRun(c, int(c.size()) - 1, chain.positions, int(chain.positions.size()) - 1))
            return;
    list.append(TConsRazmer{0, 0, c});
}

void AddAcross(TQXIzd &izd, const TQXKontur &own, const TQXKontur &across, const TQXSoed &j)
{
    AddCandidate(izd.razmers_h, Candidate(across.x_min, across.x_max, j.x, own.x_min, own.x_max));
    AddCandidate(izd.razmers_v, Candidate(across.y_min, across.y_max, j.y, own.y_min, own.y_max));
}

void RemoveFirstOverall(QList<TConsRazmer> &list, double lo, double hi)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QList<double> &p = list[i].positions;
        if (p.size() == 2 && p[0] == lo && p[1] == hi) {
            list.removeAt(i);
            return;
        }
    }
}

// Each chain goes to the lowest row on which no earlier chain overlaps it;
// chains that only touch share a row.
void SetLevels(QList<TConsRazmer> &list)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        TConsRazmer &c = list[i];
        c.level = 0;
        bool changed = true;
        while (changed) {
            changed = false;
            for (qsizetype k = 0; k < i; ++k) {
                const TConsRazmer &e = list[k];
                if (e.positions.last() > c.positions.first() &&
                    c.positions.last() > e.positions.first() && e.level == c.level) {
                    ++c.level;
                    changed = true;
                }
            }
        }
    }
}

int Rows(const QList<TConsRazmer> &list)
{
    int rows = 0;
    for (const TConsRazmer &c : list)
        rows = std::max(rows, int(c.positions.size()) - 1 + c.level);
    return rows;
}

// The order of the glazing-bar chains: for i from the last entry down, for j
// up to i, exchange when before(j, i). Entries with equal keys may change
// places, and the rows depend on that order, so the exchanges are kept as
// they are rather than replaced by a sort.
template <typename Before>
void ExchangeOrder(std::vector<TQXZapoln *> &z, Before before)
{
    for (qsizetype i = qsizetype(z.size()) - 1; i >= 0; --i)
        for (qsizetype j = 0; j <= i; ++j)
            if (before(*z[j], *z[i]))
                std::swap(z[i], z[j]);
}

// One chain per filling across its glass outline along x (or y), with the
// glazing-bar joints strictly inside it. Each chain goes one row past the
// last earlier chain it overlaps or touches.
QList<TConsRazmer> RsklChains(const std::vector<TQXZapoln *> &zapolns, bool along_x)
{
    const auto coord = [along_x](float x, float y) { return double(along_x ? x : y); };
    QList<TConsRazmer> list;
    for (const TQXZapoln *z : zapolns) {
        // A filling whose outline could not be built has no extent to show.
        if (z->glass_outline.isEmpty())
            continue;
        double lo = coord(z->glass_outline.first().x, z->glass_outline.first().y);
        double hi = lo;
        for (const TCadPoint &p : z->glass_outline) {
            lo = std::min(lo, coord(p.x, p.y));
            hi = std::max(hi, coord(p.x, p.y));
        }
        TConsRazmer c;
        c.positions.append(lo);
        for (const auto &bar : z->rskl_elems)
            for (const TQXRsklSoed *s : {bar->s1, bar->s2}) {
                if (!s)
                    continue;
                const double v = coord(s->x, s->y);
                if (v > lo && v < hi)
                    c.positions.append(v);
            }
        c.positions.append(hi);
        for (const TConsRazmer &e : list) {
            const bool before = c.positions.first() < e.positions.first() &&
                c.positions.last() < e.positions.first();
            const bool after = c.positions.first() > e.positions.last();
            if (!before && !after)
                c.level = e.level + 1;
        }
        list.append(c);
    }
    for (TConsRazmer &c : list) {
        QList<double> unique;
        for (double v : c.positions)
            if (!unique.contains(v))
                unique.append(v);
        SortRealsAscending(unique, int(unique.size()) - 1);
        c.positions = unique;
    }
    return list;
}

} // namespace

void TQXIzd::BuildRazmers(int mode)
{
    razmers_h.clear();
    razmers_v.clear();
    for (const auto &k : konturs) {
        for (const auto &j : k->soeds) {
            const int tip = j->tip_soed;
            if (mode == RazmerFull && tip == TQXSoed::TipCorner) {
                AddAcross(*this, *k, *k, *j);
            } else if ((mode == RazmerFull || mode == RazmerShort) && tip == TQXSoed::TipT) {
                const TQXKontur &across =
                    mode == RazmerShort && k->parent_kontur ? *k->parent_kontur : *k;
                AddAcross(*this, *k, across, *j);
            } else if (mode == RazmerFull && tip == TQXSoed::TipPoint) {
                AddCandidate(razmers_v, {k->y_min, k->y_max, double(j->y)});
            } else if (mode == RazmerShort && tip == TQXSoed::TipCorner && !k->parent_kontur) {
                AddAcross(*this, *k, *k, *j);
            }
        }
        if (mode == RazmerOverall) {
            razmers_h = {TConsRazmer{0, 0, {minX, maxX}}};
            razmers_v = {TConsRazmer{0, 0, {minY, maxY}}};
            rows_h = rows_v = 1;
        } else if (mode == RazmerNone) {
            razmers_h.clear();
            razmers_v.clear();
            rows_h = rows_v = 0;
            return;
        }
    }

    RemoveFirstOverall(razmers_h, minX, maxX);
    RemoveFirstOverall(razmers_v, minY, maxY);
    for (QList<TConsRazmer> *list : {&razmers_h, &razmers_v}) {
        for (TConsRazmer &c : *list)
            SortRealsAscending(c.positions, int(c.positions.size()) - 1);
        // More positions first; equal counts keep their order.
        std::stable_sort(list->begin(), list->end(), [](const TConsRazmer &a, const TConsRazmer &b) {
            return a.positions.size() > b.positions.size();
        });
    }
    razmers_h.append(TConsRazmer{0, 0, {minX, maxX}});
    razmers_v.append(TConsRazmer{0, 0, {minY, maxY}});
    SetLevels(razmers_h);
    SetLevels(razmers_v);
    rows_h = Rows(razmers_h);
    rows_v = Rows(razmers_v);

    if (mode != RazmerRskl)
        return;
    // The glazing-bar layout replaces the chains; the row counts stay.
    std::vector<TQXZapoln *> zapolns;
    for (const auto &k : konturs)
        for (const auto &z : k->zapolns)
            if (z->has_rskl)
                zapolns.push_back(z.get());
    ExchangeOrder(zapolns, [](const TQXZapoln &j, const TQXZapoln &i) { return j.y_max < i.y_max; });
    razmers_h = RsklChains(zapolns, true);
    ExchangeOrder(zapolns, [](const TQXZapoln &j, const TQXZapoln &i) { return j.x_min > i.x_min; });
    razmers_v = RsklChains(zapolns, false);
}
