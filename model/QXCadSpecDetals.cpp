#include "model/QXCadSpecDetals.h"

namespace {

template <typename PerUnit> double Sum(const QList<TQXCadSpecDetals> &rows, PerUnit perUnit)
{
    double total = 0;
    for (const TQXCadSpecDetals &row : rows)
        total += row.kol * row.koeff * perUnit(row);
    return total;
}

} // namespace

double SpecDetalsPrice(const QList<TQXCadSpecDetals> &rows)
{
    return Sum(rows, [](const TQXCadSpecDetals &row) { return row.zena_exp; });
}

double SpecDetalsCost(const QList<TQXCadSpecDetals> &rows)
{
    return Sum(rows, [](const TQXCadSpecDetals &row) { return row.zena_seb; });
}

double SpecDetalsWeight(const QList<TQXCadSpecDetals> &rows)
{
    return Sum(rows, [](const TQXCadSpecDetals &row) { return row.mat.massa; });
}
