#include "orders/AccJournalSeeker.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "orders/AccJournalFilterSql.h"
#include "orders/AccJournalSql.h"
#include "orders/AccJournalTotals.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <deque>
#include <map>
#include <climits>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Throws when the search was given up. The engine's cancel stops only a
// statement that runs: one given up between statements must not start the
// next, a walk over the journal.
void stopIfCancelled(const std::atomic<bool> &cancelled)
{
    if (cancelled.load(std::memory_order_relaxed))
        throw fb::Error(QStringLiteral("The search was given up"), 0, isc_cancelled);
}

// Where the search lands, and the keys of the orders around it in the
// journal's order from `first` on (as far as the seek went past `from`).
struct Landing
{
    int position = GridSeeker::kNoRow;
    int first = 0;
    std::vector<qint64> keys;
    // Under a filter row: the positions from the request's `from` up to
    // the one found that the filter keeps.
    std::optional<std::vector<int>> kept;
};

// The keys as runs of keys in a row (the first and last of each), in
// their order.
std::vector<std::pair<qint64, qint64>> keyRuns(std::vector<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    std::vector<std::pair<qint64, qint64>> runs;
    for (const qint64 key : keys) {
        if (!runs.empty() && runs.back().second >= key)
            continue;
        if (!runs.empty() && runs.back().second + 1 == key)
            runs.back().second = key;
        else
            runs.emplace_back(key, key);
    }
    return runs;
}

// Orders a number search would look for among more than this many are
// looked for by reading the numbers: the order is then seldom far.
constexpr int kCandidatesMax = 5000;
// Customers looked among before the orders at most.
constexpr int kCustomersMax = 20000;

// Whether the column shows a number as its plain decimal text, as the
// order's number column does: then the orders whose number begins with
// the typed text are those with numbers in a few ranges.
bool showsPlainNumbers(const GridSeeker::Request &request)
{
    for (const int n : {0, 7, 42, 61234, 1000000, INT_MAX, -17})
        if (request.text(QVariant(n)) != QString::number(n))
            return false;
    return true;
}

// The ranges of the integers written as the typed text begins (as plain
// decimals): the prefix itself, then with one more digit, two more... (their
// mirror below zero for a minus). Empty when no integer is written so
// (leading zeros aside, 0 itself).
std::vector<std::pair<qint64, qint64>> numberRanges(const QString &text)
{
    std::vector<std::pair<qint64, qint64>> ranges;
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString typed = text.mid(negative ? 1 : 0);
    bool digits = true;
    for (const QChar c : typed)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits || typed.size() > 10 || (typed.startsWith(QLatin1Char('0')) && (negative || typed.size() > 1)))
        return ranges;
    const qint64 limit = negative ? -qint64(INT_MIN) : qint64(INT_MAX);
    if (typed.isEmpty()) {
        ranges.emplace_back(1, limit);
    } else {
        const qint64 prefix = typed.toLongLong();
        for (qint64 scale = 1; prefix * scale <= limit; scale *= 10) {
            ranges.emplace_back(prefix * scale, std::min<qint64>((prefix + 1) * scale - 1, limit));
            if (prefix == 0)
                break;
        }
    }
    if (negative)
        for (auto &[lo, hi] : ranges)
            std::tie(lo, hi) = std::pair(-hi, -lo);
    return ranges;
}

// The keys of the orders of the period (those the user sees) whose number
// begins with the typed text, found through the index on (DEPNO, DOCYEAR,
// DOCNUM): for each department and year, the numbers in the ranges of
// numbers so written. Nullopt when the search is not over the plain order
// number, or when more than kCandidatesMax orders answer.
std::optional<std::unordered_set<qint64>> numberCandidates(fb::Transaction &transaction,
                                                          const TAccJournalQuery &query,
                                                          const GridSeeker::Request &request,
                                                          std::vector<std::pair<qint64, qint64>> &ranges)
{
    if (request.fieldName != QLatin1String("DOCNUM") || request.typed.isEmpty() || !showsPlainNumbers(request) ||
        !query.dat_beg.isValid() || !query.dat_end.isValid())
        return std::nullopt;
    std::unordered_set<qint64> keys;
    ranges = numberRanges(request.typed);
    if (ranges.empty())
        return keys;
    // The departments the orders have, each through the index.
    std::vector<QVariant> departments;
    {
        fb::Query none(transaction, QStringLiteral("select first 1 1 from doc_acc_zag where depno is null"));
        none.execute();
        if (none.next())
            departments.emplace_back();
        fb::Query next(transaction, QStringLiteral("select min(depno) from doc_acc_zag where depno >= :from_depno"));
        for (qint64 from = INT_MIN;;) {
            next.setParam(QStringLiteral("from_depno"), from);
            next.execute();
            if (!next.next() || next.isNull(0))
                break;
            const qint64 depno = next.value(0).toLongLong();
            departments.emplace_back(int(depno));
            next.close();
            if (depno >= INT_MAX)
                break;
            from = depno + 1;
        }
    }
    // DOCYEAR is the year of DOCDATE (the header's trigger keeps it so).
    const int firstYear = query.dat_beg.toDate().year();
    const int lastYear = query.dat_end.toDate().year();
    fb::Query orders(transaction,
                     QStringLiteral("select z.id_doc from doc_acc_zag z where z.depno is not distinct from :depno "
                                    "and z.docyear = :docyear and z.docnum between :num_lo and :num_hi "
                                    "and z.docdate + 0 between :dat_beg and :dat_end "
                                    "and ((:filter = 1) or (z.sotr_name = :sotrname))"));
    BindAccJournalQuery(orders, query);
    for (const QVariant &depno : departments) {
        for (int year = firstYear; year <= lastYear; ++year) {
            for (const auto &[lo, hi] : ranges) {
                orders.setParam(QStringLiteral("depno"), depno);
                orders.setParam(QStringLiteral("docyear"), year);
                orders.setParam(QStringLiteral("num_lo"), lo);
                orders.setParam(QStringLiteral("num_hi"), hi);
                orders.execute();
                while (orders.next()) {
                    keys.insert(orders.value(0).toLongLong());
                    if (int(keys.size()) > kCandidatesMax)
                        return std::nullopt;
                }
                orders.close();
            }
        }
    }
    return keys;
}

// The customers whose name, as the column shows it, begins with the typed
// text: the spellings of its beginning in either letter case that some
// name begins with are followed letter by letter through the index on the
// names, then the customers whose name begins so are checked by the
// column's text rule. The orders are then passed over by their customer's
// key, without the join to the names. Nullopt when the search is not over
// the customer's name, when more than kCustomersMax customers begin so or
// more than kCandidatesMax answer, or when the database cannot hold the
// typed letters: the orders are then passed over with their names.
std::optional<std::unordered_set<qint64>> customerCandidates(fb::Transaction &transaction,
                                                            const GridSeeker::Request &request,
                                                            const std::atomic<bool> &cancelled)
{
    if (request.fieldName != QLatin1String("PRED_NAME") || request.typed.isEmpty())
        return std::nullopt;
    // Only for a column that shows the name as it is written.
    for (const QString &name : {QStringLiteral("Иванов И. И."), QStringLiteral(" ООО «Окна» "), QString()})
        if (request.text(name) != name)
            return std::nullopt;
    std::unordered_set<qint64> keys;
    try {
        constexpr qsizetype kSpellingsMax = 64;
        fb::Query some(transaction, QStringLiteral("select first 1 1 from spr_pred where name starting with :spelling"));
        QStringList spellings{QString()};
        for (const QChar c : request.typed) {
            if (cancelled.load(std::memory_order_relaxed))
                return std::nullopt;
            const QChar lower = c.toLower();
            const QChar upper = c.toUpper();
            QStringList cases{lower};
            if (upper != lower)
                cases << upper;
            QStringList next;
            for (const QString &head : spellings) {
                for (const QString &letter : cases) {
                    some.setParam(QStringLiteral("spelling"), head + letter);
                    some.execute();
                    if (some.next())
                        next << head + letter;
                    some.close();
                }
            }
            if (next.isEmpty())
                return keys;
            if (next.size() > kSpellingsMax)
                break;
            spellings = next;
        }
        fb::Query q(transaction, QStringLiteral("select id_pred, name from spr_pred where name starting with :spelling"));
        int read = 0;
        for (const QString &spelling : spellings) {
            q.setParam(QStringLiteral("spelling"), spelling);
            q.execute();
            while (q.next()) {
                if (cancelled.load(std::memory_order_relaxed) || ++read > kCustomersMax)
                    return std::nullopt;
                if (!request.text(q.isNull(1) ? QVariant() : q.value(1)).startsWith(request.typed, Qt::CaseInsensitive))
                    continue;
                keys.insert(q.value(0).toLongLong());
                if (int(keys.size()) > kCandidatesMax)
                    return std::nullopt;
            }
            q.close();
        }
    } catch (const fb::Error &e) {
        if (e.kind() == fb::ErrorKind::Cancelled)
            throw;
        return std::nullopt;
    }
    return keys;
}

// The runs of days of the period whose date, as the column shows it,
// begins with the typed text: the period's days are few enough to be put
// through the column's own text rule one by one. Nullopt for another
// column, or a period of more than kDaysMax days.
constexpr qint64 kDaysMax = 40 * 366;
std::optional<std::vector<std::pair<QDate, QDate>>> dateRuns(const TAccJournalQuery &query,
                                                             const GridSeeker::Request &request)
{
    const QDate first = query.dat_beg.toDate();
    const QDate last = query.dat_end.toDate();
    if (request.fieldName != QLatin1String("DOCDATE") || !first.isValid() || !last.isValid() ||
        first.daysTo(last) > kDaysMax)
        return std::nullopt;
    std::vector<std::pair<QDate, QDate>> runs;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (!request.text(QVariant(day)).startsWith(request.typed, Qt::CaseInsensitive))
            continue;
        if (!runs.empty() && runs.back().second.addDays(1) == day)
            runs.back().second = day;
        else
            runs.emplace_back(day, day);
    }
    return runs;
}

// Whether the search is over one of the header's integer columns other
// than the order's number, or the count of the order's products or its
// first package, shown as plain decimals.
bool integerColumn(const GridSeeker::Request &request)
{
    static const QStringList columns = QStringLiteral(
        "ID_DOC DEPNO DOCYEAR FIN_VID IS_FACT IS_PACK ID_BLANK TYP_DOMA ID_VAL STATUS S_NOT_MONT VID_CREATE "
        "CLOUD_ID_DOC CLOUD_STATUS KOL_IZD IDPACK").split(QLatin1Char(' '));
    return columns.contains(request.fieldName) && !request.typed.isEmpty() && showsPlainNumbers(request);
}

// The expression (over the header z and the join after it) of the text the
// search is over, for the header's texts and the customer's address and
// phone, when the column shows it as written; nullopt otherwise.
std::optional<std::pair<QString, QString>> textColumn(const GridSeeker::Request &request)
{
    static const QStringList columns = QStringLiteral("KOMMENT DOG_NO SOTR_NAME ADRES_DEST USERSTR1").split(QLatin1Char(' '));
    static const QString customer = QStringLiteral(" left join spr_pred p on p.id_pred = z.id_pred");
    std::pair<QString, QString> column;
    if (columns.contains(request.fieldName))
        column.first = QStringLiteral("z.") + request.fieldName.toLower();
    else if (request.fieldName == QLatin1String("PRED_ADRES"))
        column = {QStringLiteral("p.adres"), customer};
    else if (request.fieldName == QLatin1String("PRED_PHONE"))
        column = {QStringLiteral("p.phone"), customer};
    if (column.first.isEmpty() || request.typed.isEmpty())
        return std::nullopt;
    for (const QString &text : {QStringLiteral("Окна в кухню, ёлка"), QStringLiteral(" Д-17 "), QString()})
        if (request.text(text) != text)
            return std::nullopt;
    return column;
}

// The expression (over the header z) of one of the journal's totals of an
// order's lines, or of its first package or the moment that one was sent,
// as its select gives it: only that value, and only for the order at hand,
// through the index on the order (the first package's key as a sum, or the
// database walks the packages' index on their keys for it, every package
// for every order).
std::optional<QString> lineTotal(const QString &fieldName)
{
    static const std::pair<const char *, const char *> totals[] = {
        {"KOL_IZD", "coalesce((select cast(sum(c.kol) as integer) from doc_acc_cnt c where c.id_doc = z.id_doc), 0)"},
        {"SQUARE", "coalesce((select sum(c.f_sqrt * c.kol) from doc_acc_cnt c where c.id_doc = z.id_doc), 0)"},
        {"PERIM", "coalesce((select sum(c.perimetr * c.kol) from doc_acc_cnt c where c.id_doc = z.id_doc), 0)"},
        {"IDPACK", "(select k.id_doc from doc_pack_zag k where k.id_doc = "
                   "(select min(c.id_doc + 0) from doc_pack_cnt c where c.id_doc_acc = z.id_doc))"},
        {"DATE_EXP", "(select k.date_send from doc_pack_zag k where k.id_doc = "
                     "(select min(c.id_doc + 0) from doc_pack_cnt c where c.id_doc_acc = z.id_doc))"},
    };
    for (const auto &[field, value] : totals)
        if (fieldName == QLatin1String(field))
            return QLatin1String(value);
    return std::nullopt;
}

// The moments the packages were sent whose text, as the column of the
// order's first package's shows it, begins with the typed text, as spans
// [from, to) among the moments there are: the packages are far fewer than
// the orders, and each moment present is put through the column's own text
// rule, to the second (the text shows no less; the database keeps parts of
// a millisecond, which a moment read here loses). Nullopt for another
// column, more than kPackagesMax packages sent, or a column whose text
// shows parts of a second.
constexpr int kPackagesMax = 50000;
std::optional<std::vector<std::pair<QDateTime, QDateTime>>> sendingSpans(fb::Transaction &transaction,
                                                                         const GridSeeker::Request &request)
{
    if (request.fieldName != QLatin1String("DATE_EXP") || request.typed.isEmpty())
        return std::nullopt;
    const QDate day(2026, 3, 5);
    if (request.text(QDateTime(day, QTime(10, 20, 30))) != request.text(QDateTime(day, QTime(10, 20, 30, 999))))
        return std::nullopt;
    fb::Query q(transaction, QStringLiteral("select first %1 distinct k.date_send from doc_pack_zag k "
                                            "where k.date_send is not null order by 1")
                                 .arg(kPackagesMax + 1));
    q.execute();
    std::vector<std::pair<QDateTime, QDateTime>> spans;
    bool open = false;
    int read = 0;
    QDateTime last;
    while (q.next()) {
        if (++read > kPackagesMax)
            return std::nullopt;
        QDateTime moment = q.toDateTime(0);
        const QTime time = moment.time();
        moment.setTime(QTime(time.hour(), time.minute(), time.second()));
        if (moment == last)
            continue;
        last = moment;
        const bool begins = request.text(moment).startsWith(request.typed, Qt::CaseInsensitive);
        if (open && !begins)
            spans.back().second = moment;
        else if (!open && begins)
            spans.emplace_back(moment, QDateTime());
        open = begins;
    }
    // The last span goes on past the last moment's second.
    if (open)
        spans.back().second = last.addSecs(1);
    return spans;
}

// Orders sent within the spans looked up by the packages at most.
constexpr int kSentOrdersMax = 2000;

// The keys of the journal's orders whose first package was sent within one
// of the spans, when fewer than `most`: the packages sent so, each looked
// into by its own orders, each order kept when it is of the journal and the
// package is its first (the joins are written so that the database goes
// from the packages to their orders, not from every order). Nullopt for
// more.
std::optional<std::vector<qint64>> sentOrders(fb::Transaction &transaction, const TAccJournalQuery &query,
                                              const std::vector<std::pair<QDateTime, QDateTime>> &spans, int most)
{
    QStringList within;
    for (int i = 0; i < int(spans.size()); ++i)
        within << QStringLiteral("(k.date_send >= :from%1 and k.date_send < :to%1)").arg(i);
    fb::Query q(transaction, QStringLiteral("select first %1 c.id_doc_acc from doc_pack_zag k "
                                            "join doc_pack_cnt c on c.id_doc = k.id_doc + 0 "
                                            "join doc_acc_zag z on z.id_doc = c.id_doc_acc where (%2) and "
                                            "(select min(f.id_doc + 0) from doc_pack_cnt f where f.id_doc_acc = c.id_doc_acc) "
                                            "= k.id_doc + 0 and z.docdate + 0 between :dat_beg and :dat_end "
                                            "and ((:filter = 1) or (z.sotr_name = :sotrname))")
                                 .arg(most)
                                 .arg(within.join(QStringLiteral(" or "))));
    BindAccJournalQuery(q, query);
    for (int i = 0; i < int(spans.size()); ++i) {
        q.setParam(QStringLiteral("from%1").arg(i), spans[i].first);
        q.setParam(QStringLiteral("to%1").arg(i), spans[i].second);
    }
    q.execute();
    std::vector<qint64> keys;
    while (q.next())
        keys.push_back(q.toLongLong(0));
    if (int(keys.size()) >= most)
        return std::nullopt;
    return keys;
}

// The ranges of values whose text, as the column shows it, begins with
// the typed text, for a column of the header's floating numbers: the column
// writes a number not below zero with more digits before the point as a
// longer text before its point, and with as many so that its text grows
// with it; those whose text begins so are then a run among those of each
// length, found by halving over the numbers (in the order of their bits)
// with the column's own text rule. Negative numbers are written with a
// minus, but for those written as zero. Nullopt for another column, a typed
// minus, or a column whose texts do not go so.
std::optional<std::vector<std::pair<double, double>>> floatRanges(const GridSeeker::Request &request)
{
    static const QStringList columns = QStringLiteral(
        "KURS S_ACC_PRC S_ACC_SYMA S_IZD_PRC S_IZD_SYMA S_AKS_PRC S_AKS_SYMA S_JOB_PRC S_JOB_SYMA PRC_MONT SYMA_MONT "
        "SEB_SYMA SYMA SYMA_DOLG MASSA SQUARE PERIM").split(QLatin1Char(' '));
    const QString &typed = request.typed;
    if (!columns.contains(request.fieldName) || typed.isEmpty() || typed.startsWith(QLatin1Char('-')))
        return std::nullopt;
    const auto text = [&](double v) { return request.text(QVariant(v)); };
    const QString half = text(0.5);
    const QChar point =
        half.size() >= 3 && half.at(0) == QLatin1Char('0') && half.at(2) == QLatin1Char('5') ? half.at(1) : QChar();
    if (point.isNull() || text(-5.5).front() != QLatin1Char('-'))
        return std::nullopt;
    // The length of a text before its point: longer for more digits.
    const auto whole = [&](const QString &t) {
        const qsizetype at = t.indexOf(point);
        return at < 0 ? t.size() : at;
    };
    const auto bits = [](double v) { return std::bit_cast<quint64>(v); };
    const auto number = [](quint64 b) { return std::bit_cast<double>(b); };
    constexpr double kLargest = 1e15;
    // The first number not below zero (by its bits, up to kLargest) for
    // which `after` holds, `after` false then true along the numbers.
    const auto first = [&](auto after) {
        quint64 lo = 0, hi = bits(kLargest);
        if (!after(number(hi)))
            return hi + 1;
        while (lo < hi) {
            const quint64 mid = lo + (hi - lo) / 2;
            if (after(number(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    std::vector<std::pair<double, double>> ranges;
    qsizetype lastLength = -1;
    for (double power = 1; power <= kLargest; power *= 10) {
        const qsizetype length = whole(text(power));
        if (length == lastLength)
            continue;
        lastLength = length;
        // Texts of this length that begin with the typed text, then those
        // past them.
        const auto from = [&](double v) {
            const QString t = text(v);
            const qsizetype l = whole(t);
            return l != length ? l > length : QStringView(t).left(typed.size()).compare(typed, Qt::CaseInsensitive) >= 0;
        };
        const auto past = [&](double v) {
            const QString t = text(v);
            const qsizetype l = whole(t);
            return l != length ? l > length : QStringView(t).left(typed.size()).compare(typed, Qt::CaseInsensitive) > 0;
        };
        const quint64 lo = first(from);
        const quint64 hi = first(past);
        if (lo < hi && lo <= bits(kLargest))
            ranges.emplace_back(number(lo), number(std::min(hi - 1, bits(kLargest))));
    }
    // Beyond kLargest, whatever their text.
    ranges.emplace_back(std::nextafter(kLargest, 2 * kLargest), std::numeric_limits<double>::max());
    // Negative numbers written as zero.
    if (text(0.0).startsWith(typed, Qt::CaseInsensitive)) {
        const quint64 minus = first([&](double m) { return text(-m).startsWith(QLatin1Char('-')); });
        if (minus > 0 && minus <= bits(kLargest)) {
            ranges.emplace_back(-number(minus - 1), -0.0);
        }
    }
    return ranges;
}

// The keys, in the header's column that joins it, of the rows of a small
// book whose name, as the column shows it, begins with the typed text (the
// name of the order's blank, house type, currency or status); nullopt for
// another column, or a book of more than kBookMax rows.
constexpr int kBookMax = 1000;
std::optional<std::pair<QString, std::vector<qint64>>> bookKeys(fb::Transaction &transaction,
                                                                const GridSeeker::Request &request)
{
    struct Book
    {
        const char *field, *column, *select;
    };
    static const Book books[] = {
        {"BLANK_NAME", "id_blank", "select first 1001 id_blank, name from spr_blank"},
        {"TIP_DOM_NAME", "typ_doma", "select first 1001 id_tip, name from spr_tip_doms where coalesce(vid, 0) = 0"},
        {"VAL_NAME", "id_val", "select first 1001 id_val, short_name from spr_val"},
        {"STATUS2_NAME", "status", "select first 1001 id_status, name from spr_status"},
    };
    const auto book = std::find_if(std::begin(books), std::end(books),
                                   [&](const Book &b) { return request.fieldName == QLatin1String(b.field); });
    if (book == std::end(books) || request.typed.isEmpty())
        return std::nullopt;
    fb::Query q(transaction, QLatin1String(book->select));
    q.execute();
    std::vector<qint64> keys;
    int rows = 0;
    while (q.next()) {
        if (++rows > kBookMax)
            return std::nullopt;
        if (request.text(q.isNull(1) ? QVariant() : q.value(1)).startsWith(request.typed, Qt::CaseInsensitive))
            keys.push_back(q.toLongLong(0));
    }
    return std::pair(QString::fromLatin1(book->column), keys);
}

// Values the database's own walk (below) compares a row's value with: the
// ranges of numbers (pairs lo, hi), or the customers' keys.
constexpr int kWalkValues = 40;

// The keys (column 0) of the rows a lookup gives whose value (column 1) shows
// as text that begins with the typed key. Nullopt when more answer than the
// walk takes, or when the database cannot hold the typed letters.
std::optional<std::vector<qint64>> keysWhoseTextBegins(fb::Query &q, const GridSeeker::Request &request)
{
    std::vector<qint64> keys;
    try {
        q.execute();
        int read = 0;
        while (q.next()) {
            if (++read >= kWalkValues)
                return std::nullopt;
            if (request.text(q.isNull(1) ? QVariant() : q.value(1)).startsWith(request.typed, Qt::CaseInsensitive))
                keys.push_back(q.toLongLong(0));
        }
    } catch (const fb::Error &e) {
        if (e.kind() == fb::ErrorKind::Cancelled)
            throw;
        return std::nullopt;
    }
    return keys;
}

// The customers whose `value` (over the customer p: the address or the
// phone), as written, begins with the typed text, compared as the walk
// compares texts (the first letter, then in capitals), each then checked by
// the column's text rule: none refuses the key without a walk, and a few let
// the orders be walked by their customer's key, without the join. Nullopt
// when more answer than the walk takes, or when the database cannot hold
// the typed letters.
std::optional<std::vector<qint64>> customersWith(fb::Transaction &transaction, const GridSeeker::Request &request,
                                                 const QString &value, const QStringList &firstLetters)
{
    QStringList first;
    for (int i = 0; i < int(firstLetters.size()); ++i)
        first << QStringLiteral("%1 starting with :f%2").arg(value).arg(i);
    fb::Query q(transaction, QStringLiteral("select first %1 p.id_pred, %2 from spr_pred p where (%3) "
                                            "and upper(%2) starting with upper(cast(:typed as varchar(250)))")
                                 .arg(kWalkValues)
                                 .arg(value, first.join(QStringLiteral(" or "))));
    for (int i = 0; i < int(firstLetters.size()); ++i)
        q.setParam(QStringLiteral("f%1").arg(i), firstLetters.at(i));
    q.setParam(QStringLiteral("typed"), request.typed);
    return keysWhoseTextBegins(q, request);
}

// The orders of the journal (its period, and the user's own when the user
// sees only those) whose value in a column of the header that has an index
// may match, found through that index: `condition` over the header z and
// the values :i0.. (the texts in capitals, the sums' ranges); each order is
// then checked by the column's text rule. None refuses the key without a
// walk, and a few let the walk go by the orders' keys. Nullopt when more
// answer than the walk takes, or when the database cannot hold the typed
// letters.
std::optional<std::vector<qint64>> indexedOrders(fb::Transaction &transaction, const TAccJournalQuery &query,
                                                 const GridSeeker::Request &request, const QString &column,
                                                 const QString &condition, const QVariantList &values,
                                                 const QString &from = QStringLiteral("doc_acc_zag z"))
{
    // The date plus nothing: the journal's days would read through their
    // own index every order of the period.
    fb::Query q(transaction, QStringLiteral("select first %1 z.id_doc, %2 from %4 where (%3) "
                                            "and z.docdate + 0 between :dat_beg and :dat_end "
                                            "and ((:filter = 1) or (z.sotr_name = :sotrname))")
                                 .arg(kWalkValues)
                                 .arg(column, condition, from));
    BindAccJournalQuery(q, query);
    for (int i = 0; i < int(values.size()); ++i)
        q.setParam(QStringLiteral("i%1").arg(i), values.at(i));
    return keysWhoseTextBegins(q, request);
}

// The orders of the journal whose total of their lines (the count of
// products, the area or the perimeter) lies in one of the ranges, found
// through the index on the totals kept for each order (DOC_ACC_TOTALS, kept
// by the lines' trigger), then each checked by the column's text rule over
// the journal's own sum of the order's lines. A kept area or perimeter is
// summed from the same lines, in an order of its own, so its last bits may
// differ from the journal's: its ranges are looked up a little wider, and
// the check decides. Orders without lines have no totals kept: nullopt when
// a range holds zero, for another column, or as indexedOrders.
std::optional<std::vector<qint64>> keptTotalOrders(fb::Transaction &transaction, const TAccJournalQuery &query,
                                                   const GridSeeker::Request &request,
                                                   const std::vector<std::pair<QVariant, QVariant>> &ranges)
{
    static const QStringList kept = QStringLiteral("KOL_IZD SQUARE PERIM").split(QLatin1Char(' '));
    if (!kept.contains(request.fieldName) || ranges.empty())
        return std::nullopt;
    const QString column = QStringLiteral("t.") + request.fieldName.toLower();
    QStringList within;
    QVariantList values;
    for (const auto &[from, to] : ranges) {
        QVariant lo = from, hi = to;
        if (from.typeId() == QMetaType::Double) {
            // Far more than sums of a few hundred lines differ by.
            const auto widened = [](double v, double away) {
                const double w = v + away * (1e-6 + 1e-9 * std::abs(v));
                return std::isfinite(w) ? w : away * std::numeric_limits<double>::max();
            };
            lo = widened(from.toDouble(), -1);
            hi = widened(to.toDouble(), 1);
        }
        if (lo.toDouble() <= 0 && hi.toDouble() >= 0)
            return std::nullopt;
        within << QStringLiteral("%1 between :i%2 and :i%3").arg(column).arg(values.size()).arg(values.size() + 1);
        values << lo << hi;
    }
    // The totals first, each order then by its key.
    return indexedOrders(transaction, query, request, *lineTotal(request.fieldName), within.join(QStringLiteral(" or ")),
                         values, QStringLiteral("doc_acc_totals t join doc_acc_zag z on z.id_doc = t.id_doc + 0"));
}

// The header's columns with an index for the search: the comment in
// capitals, and the sum.
bool indexedText(const QString &fieldName)
{
    return fieldName == QLatin1String("KOMMENT");
}
bool indexedSum(const QString &fieldName)
{
    return fieldName == QLatin1String("SYMA");
}

// The journal's walk done by the database itself, in its own order (the
// header's select of the period, the same as the journal's), with no row
// sent before the order found: the first order from :seek_first on whose
// column `column` (into v, of the SQL type `type`) meets `condition`, over
// the values w0..w39 (of that type), among those the filter row keeps (its
// parameters f0... of its own). With `bounds` (the least and the greatest
// value that can meet it, over those values), a row's value is first
// compared with them, once each: most rows on the way are out of them, and
// each comparison of the condition costs the walk.
// Rows (kind, pos, id_doc): kind 3 a run of orders the filter row keeps
// before the one found (id_doc: how many from pos on); kind 0 the order
// found and those after it (up to :around in all); kind 2 the key the walk passed last before it (at
// pos - 1; the walk does no more a row, which costs) for the check of
// kind 1, the :around orders before it, found without a walk: the bitmap
// of the date index gives the rows in the order of their record numbers,
// so those before it are those of the period with the next lower record
// numbers, each read by its key (RDB$DB_KEY: the relation's 2 bytes, 2
// bytes of zeros below 2^32 records, the number + 1 little-endian).
QString engineWalk(const QString &column, QString join, const QString &type, QString condition,
                   const TAccJournalFilterSql &filter, const std::optional<std::pair<QString, QString>> &bounds)
{
    QString capitals, start;
    if (bounds) {
        start = QStringLiteral("v_lo = %1; v_hi = %2; ").arg(bounds->first, bounds->second);
        condition = QStringLiteral("v >= v_lo and v <= v_hi and (%1)").arg(condition);
    }
    QStringList values;
    for (int i = 0; i < kWalkValues; ++i)
        values << QStringLiteral("w%1 %2 = :w%1").arg(i).arg(type);
    QString kept;
    if (!filter.values.isEmpty()) {
        // The typed texts in capitals once, not for every row.
        for (int i = 0; i < int(filter.values.size()); ++i) {
            values << QStringLiteral("f%1 varchar(250) = :f%1").arg(i);
            capitals += QStringLiteral("declare fu%1 varchar(250); ").arg(i);
            start += QStringLiteral("fu%1 = upper(f%1); ").arg(i);
        }
        for (const QString &more : filter.joins)
            if (!join.contains(more))
                join += more;
        kept = QStringLiteral(", iif(%1, 1, 0)").arg(filter.condition);
        condition = QStringLiteral("kept = 1 and (%1)").arg(condition);
    }
    start.prepend(capitals + QStringLiteral("begin "));
    static const QString period =
        QStringLiteral("z.docdate between :dat_beg and :dat_end and ((:see_all = 1) or (z.sotr_name = :user_name))");
    return QStringLiteral(
               "execute block (dat_beg date = :dat_beg, dat_end date = :dat_end, see_all integer = :filter, "
               "user_name varchar(100) = :sotrname, seek_first integer = :seek_first, around integer = :around, %1) "
               "returns (kind smallint, pos integer, id_doc integer) as "
               "declare n integer; declare m integer = -1; declare v %5; declare id integer; "
               "declare found integer; declare prev integer; declare kept integer; "
               "declare k char(8) character set octets; declare head char(4) character set octets; "
               "declare r bigint; declare want integer; declare got integer = 0; declare probes integer = 0; "
               "declare run_from integer; declare run_n integer = 0; declare v_lo %5; declare v_hi %5; "
               "%9n = seek_first - 1; "
               "for select z.id_doc, %2%7 from doc_acc_zag z%6 where %3 rows :seek_first to 2147483647 "
               "into :id, :v%8 do begin "
               "if (m >= 0) then begin if (n - m >= around) then leave; kind = 0; pos = n; id_doc = id; suspend; end "
               "else if (%4) then begin "
               "if (run_n > 0) then begin kind = 3; pos = run_from; id_doc = run_n; suspend; end "
               "m = n; found = id; kind = 0; pos = n; id_doc = id; suspend; end "
               "else begin prev = id; "
               "if (kept = 1) then begin "
               "if (run_n > 0 and run_from + run_n = n) then run_n = run_n + 1; "
               "else begin if (run_n > 0) then begin kind = 3; pos = run_from; id_doc = run_n; suspend; end "
               "run_from = n; run_n = 1; end end end "
               "n = n + 1; end "
               "if (m < seek_first) then exit; "
               "kind = 2; pos = m - 1; id_doc = prev; suspend; "
               "want = minvalue(around, m - seek_first + 1); "
               "select z.rdb$db_key from doc_acc_zag z where z.id_doc = :found into :k; "
               "if (substring(k from 3 for 2) <> x'0000') then exit; "
               "head = substring(k from 1 for 4); "
               "r = ascii_val(substring(k from 5 for 1)) + 256 * ascii_val(substring(k from 6 for 1)) "
               "+ 65536 * ascii_val(substring(k from 7 for 1)) + 16777216 * ascii_val(substring(k from 8 for 1)); "
               "while (got < want and r > 0 and probes < 20000) do begin "
               "r = r - 1; probes = probes + 1; "
               "k = head || ascii_char(mod(r, 256)) || ascii_char(mod(r / 256, 256)) "
               "|| ascii_char(mod(r / 65536, 256)) || ascii_char(r / 16777216); "
               "for select z.id_doc from doc_acc_zag z where z.rdb$db_key = :k and %3 into :id do begin "
               "got = got + 1; kind = 1; pos = m - got; id_doc = id; suspend; end "
               "end "
               "end")
        .arg(values.join(QStringLiteral(", ")), column, period, condition, type, join, kept,
             kept.isEmpty() ? QString() : QStringLiteral(", :kept"), start);
}

// What the database's walk looks for: the column's values in ranges (lo,
// hi), or among keys.
struct EngineMatch
{
    // The value's expression over the header z (and `join`), its SQL type,
    // and whether it is the value the column shows.
    QString column, join, type;
    bool shown = true;
    std::vector<std::pair<QVariant, QVariant>> ranges;
    // Whether a range holds its second end (otherwise it stops before).
    bool closed = true;
    std::vector<qint64> keys;
    // Or the text typed, for a column of text shown as written: the
    // spellings its first letter has in either case, then the whole text
    // in capitals (the database's capitals of its letters are Qt's: see
    // the test), the cheap comparison first.
    QStringList firstLetters;
    QString typed;
};

// The walk to the first of these orders.
EngineMatch byOrderKeys(const std::vector<qint64> &keys)
{
    EngineMatch match;
    match.column = QStringLiteral("z.id_doc");
    match.type = QStringLiteral("bigint");
    match.shown = false;
    match.keys = keys;
    return match;
}

// The journal's search done by the database (engineWalk), when the values
// fit and SQL says the filter row's rule; nullopt otherwise. The orders
// before the one found come from their record numbers only when they agree
// with what the walk passed; otherwise they are read by their positions.
std::optional<Landing> seekInEngine(fb::Transaction &transaction, const TAccJournalQuery &query,
                                    const GridSeeker::Request &request, int around, const EngineMatch &match,
                                    const std::atomic<bool> &cancelled)
{
    const std::optional<TAccJournalFilterSql> filter = AccJournalFilterSqlOf(request.filter, QStringLiteral("fu"));
    if (!filter || around <= 0)
        return std::nullopt;
    QVariantList values;
    QStringList condition;
    if (int(match.ranges.size()) * 2 + int(match.keys.size()) + int(match.firstLetters.size()) + 1 > kWalkValues ||
        (match.ranges.empty() && match.keys.empty() && match.typed.isEmpty()))
        return std::nullopt;
    if (!match.typed.isEmpty()) {
        QStringList first;
        for (const QString &letter : match.firstLetters) {
            first << QStringLiteral("v starting with w%1").arg(values.size());
            values << letter;
        }
        condition << QStringLiteral("(%1) and upper(v) starting with upper(w%2)")
                         .arg(first.join(QStringLiteral(" or ")))
                         .arg(values.size());
        values << match.typed;
    }
    // The least and greatest of the ranges' ends and the keys.
    QStringList least, greatest;
    for (const auto &[lo, hi] : match.ranges) {
        condition << QString::fromLatin1(match.closed ? "v between w%1 and w%2" : "v >= w%1 and v < w%2")
                         .arg(values.size())
                         .arg(values.size() + 1);
        least << QStringLiteral("w%1").arg(values.size());
        greatest << QStringLiteral("w%1").arg(values.size() + 1);
        values << lo << hi;
    }
    for (const qint64 key : match.keys) {
        condition << QStringLiteral("v = w%1").arg(values.size());
        least << QStringLiteral("w%1").arg(values.size());
        greatest << QStringLiteral("w%1").arg(values.size());
        values << key;
    }
    std::optional<std::pair<QString, QString>> bounds;
    if (match.typed.isEmpty())
        bounds.emplace(QStringLiteral("minvalue(%1)").arg(least.join(QStringLiteral(", "))),
                       QStringLiteral("maxvalue(%1)").arg(greatest.join(QStringLiteral(", "))));
    fb::Query q(transaction, engineWalk(match.column, match.join, match.type, condition.join(QStringLiteral(" or ")),
                                        *filter, bounds));
    for (int i = 0; i < kWalkValues; ++i)
        q.setParam(QStringLiteral("w%1").arg(i), i < int(values.size()) ? values.at(i) : values.constFirst());
    for (int i = 0; i < int(filter->values.size()); ++i)
        q.setParam(QStringLiteral("f%1").arg(i), filter->values.at(i));
    BindAccJournalQuery(q, query);
    q.setParam(QStringLiteral("seek_first"), qint64(request.from) + 1);
    q.setParam(QStringLiteral("around"), around);
    Landing landing;
    if (!request.filter.isEmpty())
        landing.kept.emplace();
    std::vector<qint64> after;
    std::map<int, qint64> before, passed;
    try {
        stopIfCancelled(cancelled);
        q.execute();
        while (q.next()) {
            const int kind = q.toInt(0);
            const int position = q.toInt(1);
            const qint64 key = q.toLongLong(2);
            if (kind == 3 && landing.kept) {
                for (qint64 p = position; p < position + key; ++p)
                    landing.kept->push_back(int(p));
            } else if (kind == 0) {
                if (after.empty())
                    landing.position = position;
                after.push_back(key);
            } else {
                (kind == 1 ? before : passed)[position] = key;
            }
        }
    } catch (const fb::Error &e) {
        // Letters the database cannot hold: the walk with the texts.
        if (e.kind() == fb::ErrorKind::Cancelled || (match.typed.isEmpty() && filter->values.isEmpty()))
            throw;
        return std::nullopt;
    }
    q.close();
    if (landing.position < 0)
        return landing;
    // Terms that keep every order say nothing to the walk.
    if (landing.kept && filter->values.isEmpty())
        for (int position = request.from; position < landing.position; ++position)
            landing.kept->push_back(position);
    // The order found is checked by the column's own text: a number far
    // beyond those of a sum's ranges may be no match.
    if (match.shown) {
        fb::Query value(transaction, QStringLiteral("select %1 from doc_acc_zag z%2 where z.id_doc = :id_doc")
                                         .arg(match.column, match.join));
        value.setParam(QStringLiteral("id_doc"), after.front());
        value.execute();
        if (!value.next() ||
            !request.text(value.isNull(0) ? QVariant() : value.value(0)).startsWith(request.typed, Qt::CaseInsensitive))
            return std::nullopt;
    }
    // And kept by the filter row, by the columns' own texts.
    if (!request.filter.isEmpty()) {
        QStringList fields;
        for (const GridRowFilter::Term &term : request.filter.terms())
            fields << term.fieldName;
        fb::Query kept(transaction, AccJournalFieldsAlone(fields) + QStringLiteral(" and z.id_doc = :id_doc"));
        BindAccJournalQuery(kept, query);
        kept.setParam(QStringLiteral("id_doc"), after.front());
        kept.execute();
        const GridRowFilter::Term *first = request.filter.terms().data();
        if (!kept.next() || !request.filter.accepts([&](const GridRowFilter::Term &term) {
                const int field = int(&term - first);
                return kept.isNull(field) ? QVariant() : kept.value(field);
            }))
            return std::nullopt;
    }
    const int first = std::max(request.from, landing.position - around);
    bool agree = int(before.size()) == landing.position - first &&
                 (before.empty() || before.begin()->first == first);
    for (const auto &[position, key] : passed)
        if (position >= first) {
            const auto it = before.find(position);
            agree = agree && it != before.end() && it->second == key;
        }
    landing.first = first;
    if (agree) {
        for (const auto &[position, key] : before)
            landing.keys.push_back(key);
    } else if (first < landing.position) {
        fb::Query keys(transaction, AccJournalFieldsAlone({QStringLiteral("ID_DOC")}) +
                                        QStringLiteral(" rows :seek_first to :seek_last"));
        BindAccJournalQuery(keys, query);
        keys.setParam(QStringLiteral("seek_first"), qint64(first) + 1);
        keys.setParam(QStringLiteral("seek_last"), qint64(landing.position));
        keys.execute();
        while (keys.next())
            landing.keys.push_back(keys.toLongLong(0));
        if (int(landing.keys.size()) != landing.position - first)
            return std::nullopt;
    }
    landing.keys.insert(landing.keys.end(), after.begin(), after.end());
    return landing;
}

// The first position from request.from on whose text begins with what was
// typed among the orders the filter keeps, with the keys of up to `around`
// orders before it and of `around` from it on; GridSeeker::kNoRow when
// there is none, nullopt when the seek was given up meanwhile. Field names
// go into the select quoted, checked as plain names; the rows before `from`
// are skipped by the engine.
std::optional<Landing> seekOrders(fb::Transaction &transaction, const TAccJournalQuery &query,
                                  const GridSeeker::Request &request, int around, const std::atomic<bool> &cancelled)
{
    // Orders the typed number can be, found by the index, or the customers
    // the typed name can be: none refuses the key at once, and otherwise
    // the orders' keys (or their customer's) alone are read.
    QString candidateField = QStringLiteral("ID_DOC");
    std::vector<std::pair<qint64, qint64>> ranges;
    std::optional<std::unordered_set<qint64>> candidates = numberCandidates(transaction, query, request, ranges);
    if (!candidates) {
        candidates = customerCandidates(transaction, request, cancelled);
        candidateField = QStringLiteral("ID_PRED");
    }
    if (cancelled.load(std::memory_order_relaxed))
        return std::nullopt;
    if (candidates && candidates->empty())
        return Landing{};
    // The number's ranges serve however many orders they hold.
    EngineMatch match;
    if (!ranges.empty()) {
        match.column = QStringLiteral("z.docnum");
        match.type = QStringLiteral("bigint");
        for (const auto &[lo, hi] : ranges)
            match.ranges.emplace_back(lo, hi);
    } else if (candidates) {
        match.column = QStringLiteral("z.id_pred");
        match.type = QStringLiteral("bigint");
        match.shown = false;
        match.keys.assign(candidates->begin(), candidates->end());
    } else if (const std::optional<std::pair<QString, QString>> column = textColumn(request)) {
        match.column = column->first;
        match.join = column->second;
        match.type = QStringLiteral("varchar(250)");
        match.typed = request.typed;
        const QChar c = request.typed.front();
        for (const QChar letter : {c, c.toLower(), c.toUpper()})
            if (letter.toCaseFolded() == c.toCaseFolded() && !match.firstLetters.contains(QString(letter)))
                match.firstLetters << QString(letter);
        if (indexedText(request.fieldName)) {
            if (const std::optional<std::vector<qint64>> orders = indexedOrders(
                    transaction, query, request, match.column,
                    QStringLiteral("upper(%1) starting with upper(cast(:i0 as varchar(250)))").arg(match.column),
                    {request.typed})) {
                if (orders->empty())
                    return Landing{};
                match = byOrderKeys(*orders);
            }
        }
        // The customer's address or phone: the customers are looked at first.
        if (!match.join.isEmpty()) {
            if (const std::optional<std::vector<qint64>> customers =
                    customersWith(transaction, request, match.column, match.firstLetters)) {
                if (customers->empty())
                    return Landing{};
                match = EngineMatch{};
                match.column = QStringLiteral("z.id_pred");
                match.type = QStringLiteral("bigint");
                match.shown = false;
                match.keys = *customers;
            }
        }
    } else if (std::optional<std::pair<QString, std::vector<qint64>>> book = bookKeys(transaction, request)) {
        if (book->second.empty())
            return Landing{};
        match.column = QStringLiteral("z.") + book->first;
        match.type = QStringLiteral("bigint");
        match.shown = false;
        match.keys = book->second;
    } else if (integerColumn(request)) {
        const std::vector<std::pair<qint64, qint64>> numbers = numberRanges(request.typed);
        if (numbers.empty())
            return Landing{};
        match.column = lineTotal(request.fieldName).value_or(QStringLiteral("z.") + request.fieldName.toLower());
        match.type = QStringLiteral("bigint");
        for (const auto &[lo, hi] : numbers)
            match.ranges.emplace_back(lo, hi);
        if (const std::optional<std::vector<qint64>> orders = keptTotalOrders(transaction, query, request, match.ranges)) {
            if (orders->empty())
                return Landing{};
            match = byOrderKeys(*orders);
        }
    } else if (std::optional<std::vector<std::pair<double, double>>> floats = floatRanges(request)) {
        match.column = lineTotal(request.fieldName).value_or(QStringLiteral("z.") + request.fieldName.toLower());
        match.type = QStringLiteral("double precision");
        for (const auto &[lo, hi] : *floats)
            match.ranges.emplace_back(lo, hi);
        if (const std::optional<std::vector<qint64>> orders = keptTotalOrders(transaction, query, request, match.ranges)) {
            if (orders->empty())
                return Landing{};
            match = byOrderKeys(*orders);
        }
        if (indexedSum(request.fieldName)) {
            QStringList ranges;
            QVariantList values;
            for (const auto &[lo, hi] : *floats) {
                ranges << QStringLiteral("%1 between :i%2 and :i%3").arg(match.column).arg(values.size()).arg(values.size() + 1);
                values << lo << hi;
            }
            if (const std::optional<std::vector<qint64>> orders = indexedOrders(
                    transaction, query, request, match.column, ranges.join(QStringLiteral(" or ")), values)) {
                if (orders->empty())
                    return Landing{};
                match = byOrderKeys(*orders);
            }
        }
    } else if (std::optional<std::vector<std::pair<QDateTime, QDateTime>>> spans = sendingSpans(transaction, request)) {
        // The orders sent so, when they lie in a few runs of keys in a row
        // (a package's orders mostly do) or are few, are walked to by their
        // keys, without their packages; none refuses the key.
        std::optional<std::vector<qint64>> orders;
        if (!spans->empty() && int(spans->size()) * 2 < kWalkValues)
            orders = sentOrders(transaction, query, *spans, kSentOrdersMax);
        if (spans->empty() || (orders && orders->empty()))
            return Landing{};
        std::vector<std::pair<qint64, qint64>> runs;
        if (orders)
            runs = keyRuns(*orders);
        if (orders && int(runs.size()) * 2 < kWalkValues) {
            match = byOrderKeys({});
            for (const auto &[lo, hi] : runs)
                match.ranges.emplace_back(lo, hi);
        } else if (orders && int(orders->size()) < kWalkValues) {
            match = byOrderKeys(*orders);
        } else {
            match.column = *lineTotal(request.fieldName);
            match.type = QStringLiteral("timestamp");
            match.closed = false;
            for (const auto &[from, to] : *spans)
                match.ranges.emplace_back(from, to);
        }
    } else if (std::optional<std::vector<std::pair<QDate, QDate>>> dates = dateRuns(query, request)) {
        if (dates->empty())
            return Landing{};
        match.column = QStringLiteral("z.docdate");
        match.type = QStringLiteral("date");
        for (const auto &[lo, hi] : *dates)
            match.ranges.emplace_back(lo, hi);
    }
    if (std::optional<Landing> landing = seekInEngine(transaction, query, request, around, match, cancelled))
        return landing;
    static const QRegularExpression plainName(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    QStringList fields{QStringLiteral("ID_DOC"), candidates ? candidateField : request.fieldName};
    for (const GridRowFilter::Term &term : request.filter.terms())
        fields << term.fieldName;
    QStringList columns;
    for (const QString &field : fields) {
        if (!plainName.match(field).hasMatch())
            throw std::invalid_argument("the journal's search names no field of its rows");
        columns << QStringLiteral("j.\"%1\"").arg(field);
    }
    // The header's own fields and names are read without the journal's sums
    // of the lines and packages, several times quicker, in the same order.
    const QString alone = AccJournalFieldsAlone(fields);
    const QString select = alone.isEmpty() ? QStringLiteral("select %1 from (%2) j")
                                                 .arg(columns.join(QStringLiteral(", ")), AccJournalZagSelect())
                                           : alone;
    fb::Query q(transaction, select + QStringLiteral(" rows :seek_first to :seek_last"));
    BindAccJournalQuery(q, query);
    q.setParam(QStringLiteral("seek_first"), qint64(request.from) + 1);
    q.setParam(QStringLiteral("seek_last"), qint64(INT_MAX));
    stopIfCancelled(cancelled);
    q.execute();
    const GridRowFilter::Term *first = request.filter.terms().data();
    // The keys of the last `around` orders passed over.
    std::deque<qint64> before;
    Landing landing;
    if (!request.filter.isEmpty())
        landing.kept.emplace();
    for (int position = request.from; q.next(); ++position) {
        if (cancelled.load(std::memory_order_relaxed))
            return std::nullopt;
        const qint64 key = q.toLongLong(0);
        if (landing.position >= 0) {
            if (position - landing.position >= around)
                break;
            landing.keys.push_back(key);
            continue;
        }
        const bool kept =
            request.filter.accepts([&](const GridRowFilter::Term &term) { return q.value(2 + int(&term - first)); });
        const bool found =
            kept && (candidates ? !q.isNull(1) && candidates->count(q.toLongLong(1)) > 0
                                : request.text(q.value(1)).startsWith(request.typed, Qt::CaseInsensitive));
        if (kept && !found && landing.kept)
            landing.kept->push_back(position);
        if (found) {
            landing.position = position;
            landing.first = position - int(before.size());
            landing.keys.assign(before.begin(), before.end());
            landing.keys.push_back(key);
            continue;
        }
        before.push_back(key);
        if (int(before.size()) > around)
            before.pop_front();
    }
    return landing;
}

// The journal's rows of the orders, in their order, each with the fields
// named; empty when an order is gone or the select gives other fields.
std::vector<QVariantList> journalRows(fb::Transaction &transaction, const TAccJournalQuery &query,
                                      const std::vector<qint64> &keys, const QStringList &fieldNames)
{
    const std::vector<std::pair<qint64, qint64>> runs = keyRuns(keys);
    fb::Query q(transaction, AccJournalZagRowsOf(runs));
    q.setParam(QStringLiteral("filter"), query.filter);
    q.setParam(QStringLiteral("sotrname"), query.sotrname);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        q.setParam(QStringLiteral("zb_lo%1").arg(i), runs[i].first);
        if (runs[i].first != runs[i].second)
            q.setParam(QStringLiteral("zb_hi%1").arg(i), runs[i].second);
    }
    q.execute();
    if (q.fieldCount() != fieldNames.size())
        return {};
    for (int f = 0; f < q.fieldCount(); ++f)
        if (q.fieldName(f).compare(fieldNames.at(f), Qt::CaseInsensitive) != 0)
            return {};
    std::unordered_map<qint64, QVariantList> byKey;
    while (q.next()) {
        QVariantList row;
        row.reserve(q.fieldCount());
        for (int f = 0; f < q.fieldCount(); ++f)
            row << (q.isNull(f) ? QVariant() : q.value(f));
        byKey.emplace(row.constFirst().toLongLong(), std::move(row));
    }
    std::vector<QVariantList> rows;
    rows.reserve(keys.size());
    for (const qint64 key : keys) {
        auto it = byKey.find(key);
        if (it == byKey.end())
            return {};
        rows.push_back(std::move(it->second));
    }
    return rows;
}

} // namespace

TAccJournalSeeker::TAccJournalSeeker(TFrmData &data, Dataset &zag, QObject *parent)
    : QObject(parent), m_data(data), m_zag(zag), m_worker(data, kKeepAttachment),
      m_keeper(data.AddOwnReaderKeeper([this] { Release(); }))
{
}

TAccJournalSeeker::~TAccJournalSeeker()
{
    m_data.RemoveOwnReaderKeeper(m_keeper);
}

bool TAccJournalSeeker::canSeek(const QString &fieldName) const
{
    return m_zag.isActive() && m_zag.fieldIndex(fieldName) >= 0 && fieldName.compare(QLatin1String("PRIM"), Qt::CaseInsensitive) != 0;
}

void TAccJournalSeeker::seek(const Request &request, std::function<void(int position)> found)
{
    const fb::ConnectionParams database = m_data.OpenConnectionParams();
    const quint64 ticket = ++m_tickets;
    m_found = std::move(found);
    if (database.database.isEmpty()) {
        // No database: no row answers.
        QMetaObject::invokeMethod(this, [this, ticket] { answer(ticket, kNoRow, 0, {}, {}); }, Qt::QueuedConnection);
        return;
    }
    // The grid reads on at the row found from a block before it: those
    // rows, and a block from it on, are read here too, beside the window.
    const int around = m_zag.fetchBlock();
    m_worker.Post(
        database,
        [this, ticket, query = AccJournalQueryOf(m_zag), fieldNames = m_zag.fieldNames(), request,
         around](fb::Transaction &tr, const std::atomic<bool> &cancelled) -> TOwnReaderWorker::Answer {
            std::optional<Landing> landing = seekOrders(tr, query, request, around, cancelled);
            if (!landing)
                return {};
            std::vector<QVariantList> rows;
            if (landing->position >= 0) {
                stopIfCancelled(cancelled);
                rows = journalRows(tr, query, landing->keys, fieldNames);
            }
            // A key refused without a look at the database started none.
            if (tr.isActive())
                tr.commit();
            return [this, ticket, p = landing->position, first = landing->first, rows = std::move(rows),
                    kept = std::move(landing->kept)]() mutable {
                QMetaObject::invokeMethod(
                    this,
                    [this, ticket, p, first, rows = std::move(rows), kept = std::move(kept)]() mutable {
                        answer(ticket, p, first, std::move(rows), std::move(kept));
                    },
                    Qt::QueuedConnection);
            };
        },
        [this, ticket](const std::exception_ptr &error) {
            QMetaObject::invokeMethod(this, [this, ticket, error] { fail(ticket, error); }, Qt::QueuedConnection);
        });
}

void TAccJournalSeeker::cancel()
{
    // An answer on its way is not taken any more.
    ++m_tickets;
    m_found = nullptr;
    m_worker.Drop();
}

void TAccJournalSeeker::Release()
{
    cancel();
    m_worker.DropAndWait();
}

void TAccJournalSeeker::answer(quint64 ticket, int position, int first, std::vector<QVariantList> rows,
                               std::optional<std::vector<int>> kept)
{
    if (ticket != m_tickets || !m_found)
        return;
    if (!rows.empty())
        m_zag.offerRows(first, std::move(rows));
    // Told while the grid takes the answer only.
    m_kept = std::move(kept);
    const auto dropKept = qScopeGuard([this] { m_kept.reset(); });
    const auto found = std::exchange(m_found, nullptr);
    found(position);
}

void TAccJournalSeeker::fail(quint64 ticket, const std::exception_ptr &error)
{
    if (ticket != m_tickets || !m_found)
        return;
    // The grid reads the rows itself then: the search still finds its row.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        LogError(e);
    }
    const auto found = std::exchange(m_found, nullptr);
    found(kUnknown);
}
