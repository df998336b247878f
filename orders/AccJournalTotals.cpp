/*
 * Turns a set of journal parameters into the footer's count and six sums, and formats them. The
 * parameters are copied from the dataset first and bound by name to a statement later, so a sum
 * can run away from the window. Without filter terms the database adds everything up; with terms
 * the rows are fetched and tested one by one. A group's sums come from rows the dataset already
 * holds and need no statement.
 */
#include "orders/AccJournalTotals.h"

#include "orders/AccJournal.h"
#include "orders/AccJournalSql.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"
#include "platform/report/ReportExpression.h"

#include <QLocale>
#include <QRegularExpression>

#include <stdexcept>

TAccJournalQuery AccJournalQueryOf(const Dataset &zag)
{
    return {zag.param(QStringLiteral("dat_beg")), zag.param(QStringLiteral("dat_end")), zag.param(QStringLiteral("filter")),
            zag.param(QStringLiteral("sotrname"))};
}

void BindAccJournalQuery(fb::Query &q, const TAccJournalQuery &query)
{
    q.setParam(QStringLiteral("dat_beg"), query.dat_beg);
    q.setParam(QStringLiteral("dat_end"), query.dat_end);
    q.setParam(QStringLiteral("filter"), query.filter);
    q.setParam(QStringLiteral("sotrname"), query.sotrname);
}

namespace {

// The orders the filter keeps, each tested as the grid tests its rows: the
// journal's own rows, with the fields the sums and the filter need.
TAccJournalTotals sumFiltered(fb::Transaction &transaction, const TAccJournalQuery &query, const GridRowFilter &filter)
{
    // Field names become part of the statement's text and cannot be bound, so a name with a quote,
    // a space or a small letter is refused before the select is built.
    static const QRegularExpression plainName(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    // These six take columns 0 to 5, which the sums below read by number; the filter's fields
    // follow from column 6 in the order of its terms.
    QString columns = QStringLiteral("j.is_fact, j.kol_izd, j.square, j.perim, j.syma, j.syma_dolg");
    for (const GridRowFilter::Term &term : filter.terms()) {
        if (!plainName.match(term.fieldName).hasMatch())
            throw std::invalid_argument("the journal's filter names no field of its rows");
        columns += QStringLiteral(", j.\"%1\"").arg(term.fieldName);
    }
    fb::Query q(transaction, QStringLiteral("select %1 from (%2) j").arg(columns, AccJournalZagSelect()));
    BindAccJournalQuery(q, query);
    q.execute();
    const GridRowFilter::Term *first = filter.terms().data();
    TAccJournalTotals t;
    while (q.next()) {
        // A term's column comes from its distance to the first term, so accepts must hand back
        // elements of that same array, not copies: the third term lies 2 further on and reads
        // column 8.
        if (!filter.accepts([&](const GridRowFilter::Term &term) { return q.value(6 + int(&term - first)); }))
            continue;
        ++t.count;
        t.is_fact += q.toDouble(0);
        t.kol_izd += q.toDouble(1);
        t.square += q.toDouble(2);
        t.perim += q.toDouble(3);
        t.syma += q.toDouble(4);
        t.syma_dolg += q.toDouble(5);
    }
    return t;
}

} // namespace

TAccJournalTotals SumAccJournal(fb::Transaction &transaction, const TAccJournalQuery &query, const GridRowFilter &filter)
{
    if (!filter.isEmpty())
        return sumFiltered(transaction, query, filter);
    // The journal's own select without its joins and its packages, which
    // neither add nor drop an order.
    fb::Query q(transaction, AccJournalSelect(QStringLiteral("count(*), sum(d.is_fact), sum(d.kol_izd), sum(d.square), "
                                                            "sum(d.perim), sum(d.syma), sum(d.syma_dolg)"),
                                              QString(), false));
    BindAccJournalQuery(q, query);
    q.execute();
    TAccJournalTotals t;
    if (!q.next())
        return t;
    t.count = q.value(0).toInt();
    // Over no orders the count is 0 and the sums are null, which QVariant turns into 0.
    t.is_fact = q.value(1).toDouble();
    t.kol_izd = q.value(2).toDouble();
    t.square = q.value(3).toDouble();
    t.perim = q.value(4).toDouble();
    t.syma = q.value(5).toDouble();
    t.syma_dolg = q.value(6).toDouble();
    return t;
}

// The numbers are row positions in the dataset; one given twice is counted twice.
TAccJournalTotals SumAccJournalRows(const Dataset &zag, const QList<int> &rows)
{
    TAccJournalTotals t;
    for (int row : rows) {
        const auto value = [&](const char *field) { return zag.value(row, QLatin1String(field)).toDouble(); };
        ++t.count;
        t.is_fact += value("IS_FACT");
        t.kol_izd += value("KOL_IZD");
        t.square += value("SQUARE");
        t.perim += value("PERIM");
        t.syma += value("SYMA");
        t.syma_dolg += value("SYMA_DOLG");
    }
    return t;
}

QString AccCountText(double value)
{
    return report::formatFloat(value, QStringLiteral("###"), QLocale());
}

QString AccQuantityText(double value)
{
    return report::formatFloat(value, QStringLiteral("##0.###"), QLocale());
}

QString AccGroupSummaryText(const TAccJournalTotals &totals)
{
    // The four texts go in with one call, so a percent sign within one is not taken for a
    // placeholder.
    return QStringLiteral("Готов: %1   Число изделий: %2   Площадь: %3   Периметр: %4")
        .arg(AccCountText(totals.is_fact), AccQuantityText(totals.kol_izd), AccQuantityText(totals.square),
             AccQuantityText(totals.perim));
}
