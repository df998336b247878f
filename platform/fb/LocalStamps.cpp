#include "platform/fb/LocalStamps.h"

#include <QDate>
#include <QTime>

#include <cstring>
#include <ctime>

namespace fb {

namespace {

constexpr qint64 kJulianDayOfIscEpoch = 2400001; // 1858-11-17, day 0 of ISC_DATE
constexpr qint64 kJulianDayOfUnixEpoch = 2440588;
constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kMsPerDay = kSecondsPerDay * 1000;
// Every offset a zone has had lies between -15:56 and +15:13 (local mean
// times), so no two instants of one wall-clock time are further apart.
constexpr qint64 kWidestSeconds = 32 * 3600;
// A day with this much on either side spans less than the shortest time
// between two changes of any zone's clock (the zone database's closest are
// 95 hours apart): the same offset at both ends means no change in between.
static_assert(kSecondsPerDay + 2 * kWidestSeconds < 95 * 3600);

// A local QDateTime of these years is one word: the wall-clock milliseconds
// above a byte of flags (its kind, its validity, summer time or not), as
// qdatetime.h lays it out.
static_assert(sizeof(QDateTime) == sizeof(quint64));
constexpr int kFlagBits = 8;

quint64 wordOf(const QDateTime &value)
{
    quint64 word;
    std::memcpy(&word, static_cast<const void *>(&value), sizeof word);
    return word;
}

QDate dateOf(qint64 days)
{
    return QDate::fromJulianDay(days + kJulianDayOfIscEpoch);
}

struct Offset
{
    long seconds;
    int summer;
    bool operator==(const Offset &) const = default;
};

Offset offsetAt(qint64 utcSeconds)
{
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm parts{};
    if (!::localtime_r(&t, &parts))
        return {std::numeric_limits<long>::min(), -1};
    return {parts.tm_gmtoff, parts.tm_isdst};
}

// Qt's value for the day's first moment when every wall-clock time of the day
// is Qt's value for it moved on by its milliseconds; an invalid one when a
// change of the clock comes near the day.
QDateTime steadyStart(qint64 days)
{
    const QDate date = dateOf(days);
    const QDateTime start(date, QTime(0, 0));
    const QDateTime last(date, QTime::fromMSecsSinceStartOfDay(int(kMsPerDay - 1)));
    if (!start.isValid() || !last.isValid() || wordOf(last) - wordOf(start) != quint64(kMsPerDay - 1) << kFlagBits)
        return {};
    const qint64 offset = start.offsetFromUtc();
    const qint64 dayStart = (days + kJulianDayOfIscEpoch - kJulianDayOfUnixEpoch) * kSecondsPerDay - offset;
    const Offset before = offsetAt(dayStart - kWidestSeconds);
    if (before.seconds != offset || offsetAt(dayStart + kSecondsPerDay + kWidestSeconds) != before)
        return {};
    return start;
}

// Qt's value for the wall-clock time; of two instants the clock shows it at,
// the first.
QDateTime built(const QDate &date, const QTime &time)
{
    const QDateTime value(date, time);
    if (!value.isValid())
        return value;
    // Had the clock gone back, the offset a widest span before held at the
    // first instant.
    const qint64 ms = value.toMSecsSinceEpoch();
    const qint64 localMs = ms + qint64(value.offsetFromUtc()) * 1000;
    const Offset before = offsetAt(ms / 1000 - (ms % 1000 < 0) - kWidestSeconds);
    const qint64 first = localMs - qint64(before.seconds) * 1000;
    if (first < ms && offsetAt(first / 1000 - (first % 1000 < 0)) == before)
        return QDateTime::fromMSecsSinceEpoch(first, Qt::LocalTime);
    return value;
}

} // namespace

LocalStamps::Day &LocalStamps::day(qint64 days)
{
    Day &d = m_days[quint64(days) % m_days.size()];
    if (d.key != days)
        fill(d, days);
    return d;
}

void LocalStamps::fill(Day &d, qint64 days)
{
    d.first = steadyStart(days);
    d.steady = d.first.isValid();
    d.key = days;
}

QDateTime LocalStamps::at(const ISC_TIMESTAMP &stamp)
{
    const qint64 ms = stamp.timestamp_time / 10;
    if (ms < kMsPerDay) {
        const Day &d = day(stamp.timestamp_date);
        if (d.steady) {
            QDateTime value = d.first;
            const quint64 word = wordOf(value) + (quint64(ms) << kFlagBits);
            std::memcpy(static_cast<void *>(&value), &word, sizeof word);
            return value;
        }
    }
    const quint64 key = (quint64(quint32(stamp.timestamp_date)) << 32) | stamp.timestamp_time;
    Entry &entry = m_entries[(key * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
    if (entry.key != key) {
        entry.value = built(dateOf(stamp.timestamp_date), QTime::fromMSecsSinceStartOfDay(int(ms)));
        entry.key = key;
    }
    return entry.value;
}

} // namespace fb
