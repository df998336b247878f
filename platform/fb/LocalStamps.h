#pragma once

#include <QDateTime>

#include <ibase.h>

#include <array>
#include <limits>

namespace fb {

// Timestamps are the workstation's wall-clock time, and a local QDateTime
// built from a date and a time asks the C library for the zone's offset
// (mktime, then localtime), many times the cost of reading the value. A day
// that no change of the zone's clock comes near has one offset and one kind
// of time for all its wall-clock times, so Qt's own value for the day's first
// moment is found once and every value of the day is that one moved on by
// its milliseconds: the very QDateTime Qt builds, at the cost of an addition.
// A day a change comes near is built through Qt value by value, each
// distinct stored value kept built for rows that repeat it.
//
// A wall-clock time the clock shows twice is the first of the two instants,
// whichever the C library would have guessed.
class LocalStamps
{
public:
    QDateTime at(const ISC_TIMESTAMP &stamp);

private:
    struct Day
    {
        qint64 key = std::numeric_limits<qint64>::min();
        bool steady = false;
        QDateTime first; // Qt's value for the day's first moment, when steady
    };
    struct Entry
    {
        // No stored time of day reaches this: the slot is empty.
        quint64 key = ~quint64(0);
        QDateTime value;
    };

    Day &day(qint64 days);
    // Out of line: a day is found far more often than it is made.
    Q_NEVER_INLINE static void fill(Day &d, qint64 days);

    static constexpr int kBits = 6;
    std::array<Entry, 1 << kBits> m_entries;
    std::array<Day, 64> m_days;
};

} // namespace fb
