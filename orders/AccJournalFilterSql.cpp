/*
 * Turns the journal's row filter into an SQL condition with its joins and bound values, or returns
 * nothing when SQL could not reproduce what the cells show. Each term's field is first given a
 * kind, then its column's own formatting is tried on sample values of that kind. Only when both
 * agree is the cell's text rebuilt in SQL and searched for the typed text. One term that fails
 * gives up the whole filter, so a partial condition is not returned.
 */
#include "orders/AccJournalFilterSql.h"

#include "orders/AccJournalSql.h"

#include <QDate>

#include <climits>

namespace {

enum class Shown { Written, Decimal, Day };

// How the journal's field is written in its cells, by its type.
std::optional<Shown> kindOf(const QString &fieldName)
{
    // A field belongs here only if its cell shows the plain value in the form of its list; a name
    // in none of the lists makes the whole filter untranslatable.
    static const QStringList texts = QStringLiteral(
        "KOMMENT DOG_NO SOTR_NAME ADRES_DEST USERSTR1 PRED_NAME PRED_ADRES PRED_PHONE BLANK_NAME TIP_DOM_NAME VAL_NAME "
        "STATUS2_NAME").split(QLatin1Char(' '));
    static const QStringList integers = QStringLiteral(
        "ID_DOC DEPNO DOCNUM DOCYEAR ID_PRED FIN_VID IS_FACT IS_PACK ID_BLANK TYP_DOMA ID_VAL STATUS S_NOT_MONT "
        "VID_CREATE CLOUD_ID_DOC CLOUD_STATUS IS_PLAT").split(QLatin1Char(' '));
    static const QStringList days =
        QStringLiteral("DOCDATE FINDATE DATE_FULL_PLAT USERDATA1 USERDATA2 USERDATA3").split(QLatin1Char(' '));
    const QString name = fieldName.toUpper();
    if (texts.contains(name))
        return Shown::Written;
    if (integers.contains(name))
        return Shown::Decimal;
    if (days.contains(name))
        return Shown::Day;
    return std::nullopt;
}

// Whether the term's column writes the values as the kind says (a column
// may be given a rule of its own).
bool showsAs(const GridRowFilter::Term &term, Shown kind)
{
    switch (kind) {
    case Shown::Written:
        // The samples stand for all values: the spaces around the second one expose a column that
        // trims, the empty one a column that puts in a placeholder.
        for (const QString &text : {QStringLiteral("Окна в кухню, ёлка"), QStringLiteral(" Д-17 "), QString()})
            if (term.text(text) != text)
                return false;
        return true;
    case Shown::Decimal:
        // 1000000 exposes digit grouping, 0 a column that blanks zeros.
        for (const int n : {0, 7, 42, 61234, 1000000, INT_MAX, INT_MIN, -17})
            if (term.text(QVariant(n)) != QString::number(n))
                return false;
        return true;
    case Shown::Day:
        for (const QDate day : {QDate(2026, 3, 1), QDate(1999, 12, 31), QDate(2031, 10, 9), QDate(987, 6, 5)})
            if (term.text(QVariant(day)) != QStringLiteral("%1.%2.%3")
                                                 .arg(day.day(), 2, 10, QLatin1Char('0'))
                                                 .arg(day.month(), 2, 10, QLatin1Char('0'))
                                                 .arg(day.year(), 4, 10, QLatin1Char('0')))
                return false;
        return true;
    }
    return false;
}

// The text the cell shows of the value `value`, in SQL.
QString shownSql(Shown kind, const QString &value)
{
    switch (kind) {
    case Shown::Written:
        return QStringLiteral("upper(%1)").arg(value);
    case Shown::Decimal:
        // Twelve characters are enough for any 32-bit integer: INT_MIN, -2147483648, takes 11.
        return QStringLiteral("cast(%1 as varchar(12))").arg(value);
    case Shown::Day:
        // The padding keeps leading zeros, so 1 March 2026 gives 01.03.2026, as showsAs demands.
        return QStringLiteral("lpad(extract(day from %1), 2, '0') || '.' || lpad(extract(month from %1), 2, '0') || '.' "
                              "|| lpad(extract(year from %1), 4, '0')")
            .arg(value);
    }
    return QString();
}

} // namespace

std::optional<TAccJournalFilterSql> AccJournalFilterSqlOf(const GridRowFilter &filter, const QString &prefix)
{
    TAccJournalFilterSql sql;
    QStringList conditions;
    for (const GridRowFilter::Term &term : filter.terms()) {
        const std::optional<Shown> kind = kindOf(term.fieldName);
        const std::optional<std::pair<QString, QString>> alone = AccJournalFieldAlone(term.fieldName);
        if (!kind || !alone || !showsAs(term, *kind))
            return std::nullopt;
        // Every text holds an empty one, even a missing value's.
        if (term.typed.isEmpty())
            continue;
        // Two fields may need the same join; it is added once, since repeating it would clash in
        // the select.
        if (!alone->second.isEmpty() && !sql.joins.contains(alone->second))
            sql.joins << alone->second;
        // The parameter number is the count of values so far, so it must be built before the value
        // is appended. With prefix f, typed texts "ab", "" and "7" give :f0 and :f1; the empty one
        // takes no number.
        conditions << QStringLiteral("position(:%1%2 in %3) > 0")
                          .arg(prefix)
                          .arg(sql.values.size())
                          .arg(shownSql(*kind, alone->first));
        sql.values << term.typed;
    }
    // With no typed text the condition stays valid SQL and keeps every row.
    sql.condition = conditions.isEmpty() ? QStringLiteral("1 = 1") : conditions.join(QStringLiteral(" and "));
    return sql;
}
