#include "platform/fb/LocalStamps.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr qint64 kJulianDayOfIscEpoch = 2400001; // 1858-11-17, day 0 of ISC_DATE
constexpr qint64 kMsPerDay = 86400000;

// Everything a caller can see of a QDateTime, in one line. Of a time the
// clock skips, Qt itself gives an instant, an offset and a zone name that
// change with the local times built before, so only what stays is seen.
std::string seen(const QDateTime &v)
{
    const QString next = v.addDays(1).toString(Qt::ISODateWithMs);
    if (!v.isValid())
        return QStringLiteral("invalid spec %1 | next day %2").arg(int(v.timeSpec())).arg(next).toStdString();
    return QStringLiteral("spec %1 %2 | %3 | utc %4 offset %5 dst %6 %7 | next day %8 | hour on %9")
        .arg(int(v.timeSpec()))
        .arg(v.toString(Qt::ISODateWithMs), v.toString())
        .arg(v.toMSecsSinceEpoch())
        .arg(v.offsetFromUtc())
        .arg(v.isDaylightTime())
        .arg(v.timeZoneAbbreviation(), next, v.addSecs(3600).toString(Qt::ISODateWithMs))
        .toStdString();
}

class ZoneScope
{
public:
    ZoneScope()
        : m_saved(qgetenv("TZ"))
        , m_wasSet(qEnvironmentVariableIsSet("TZ"))
    {
    }
    ~ZoneScope()
    {
        if (m_wasSet)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    static void use(const char *zone)
    {
        qputenv("TZ", zone);
        ::tzset();
    }

private:
    QByteArray m_saved;
    bool m_wasSet;
};

ISC_TIMESTAMP stampOf(const QDate &date, qint64 msOfDay)
{
    return {ISC_DATE(date.toJulianDay() - kJulianDayOfIscEpoch), ISC_TIME(msOfDay * 10)};
}

// The instants the zone's clock shows the wall-clock time at, earliest
// first, found by trying every offset the zone has a day and more around it.
std::vector<qint64> instantsOf(const ISC_TIMESTAMP &stamp)
{
    const qint64 localMs = (stamp.timestamp_date + kJulianDayOfIscEpoch - 2440588) * kMsPerDay + stamp.timestamp_time / 10;
    std::vector<qint64> instants;
    for (qint64 s = localMs / 1000 - 28 * 3600; s <= localMs / 1000 + 28 * 3600; s += 900) {
        const std::time_t t = s;
        std::tm parts{};
        localtime_r(&t, &parts);
        const qint64 instant = localMs - qint64(parts.tm_gmtoff) * 1000;
        const std::time_t at = std::time_t(instant / 1000 - (instant % 1000 < 0));
        localtime_r(&at, &parts);
        if (instant == localMs - qint64(parts.tm_gmtoff) * 1000 &&
            std::find(instants.begin(), instants.end(), instant) == instants.end())
            instants.push_back(instant);
    }
    std::sort(instants.begin(), instants.end());
    return instants;
}

struct Stretch
{
    const char *zone;
    QDate from; // wall-clock midnight the stretch starts at
    int hours;  // how long it runs
    int stepMs; // between two values
};

// Wall-clock values read through one reader per zone, in order and then in
// a scattered order, are in every visible way the QDateTime that Qt builds
// from the same date and time of day: through the nights a zone moves its
// clock by an hour, by half an hour and by a whole day, forward and back, at
// midnight, with and without summer time, its own first change from local
// mean time, and far in the past and the future. Where the clock shows the
// time twice, Qt builds either instant as the C library guesses; the value
// read is the first.
TEST(LocalStampsTest, ValuesAreQtsOwnForTheSameWallClock)
{
    const Stretch stretches[] = {
        {"Europe/Berlin", QDate(2024, 3, 30), 48, 7 * 60000 + 13457},    // 02:00 becomes 03:00
        {"Europe/Berlin", QDate(2024, 10, 26), 48, 7 * 60000 + 13457},   // 03:00 becomes 02:00
        {"Europe/Berlin", QDate(2024, 3, 20), 10 * 24, 17317 * 41},     // days of rows
        {"Europe/Berlin", QDate(1893, 3, 31), 48, 3 * 60000 + 1},        // from local mean time
        {"Europe/Berlin", QDate(1858, 11, 15), 72, 29 * 60000 + 7},      // across day 0 of the store
        {"Europe/Berlin", QDate(1, 1, 1), 48, 31 * 60000 + 3},
        {"Europe/Berlin", QDate(2100, 3, 27), 72, 11 * 60000 + 5},
        {"Europe/Berlin", QDate(9999, 12, 30), 48, 13 * 60000 + 999},
        {":/usr/share/zoneinfo/Europe/Berlin", QDate(2024, 10, 26), 48, 9 * 60000 + 1}, // as the program names it
        {"Australia/Lord_Howe", QDate(2024, 4, 6), 48, 5 * 60000 + 3},   // 02:00 becomes 01:30
        {"Australia/Lord_Howe", QDate(2024, 10, 5), 48, 5 * 60000 + 3},  // 02:00 becomes 02:30
        {"America/Sao_Paulo", QDate(2018, 11, 3), 48, 4 * 60000 + 11},   // midnight becomes 01:00
        {"America/Sao_Paulo", QDate(2019, 2, 16), 48, 4 * 60000 + 11},   // midnight becomes 23:00
        {"Pacific/Apia", QDate(2011, 12, 28), 96, 17 * 60000 + 3},       // 30 December skipped
        {"America/Juneau", QDate(1867, 10, 17), 96, 17 * 60000 + 3},     // 18 October lived twice
        {"Europe/Moscow", QDate(2014, 10, 25), 48, 6 * 60000 + 7},       // back an hour, no summer time
        {"Africa/Freetown", QDate(1939, 8, 30), 8 * 24, 23 * 60000 + 9}, // two changes four days apart
        {"UTC", QDate(2024, 3, 30), 48, 7 * 60000 + 13457},
    };
    ZoneScope scope;
    for (const Stretch &s : stretches) {
        SCOPED_TRACE(std::string(s.zone) + " from " + s.from.toString(Qt::ISODate).toStdString());
        ZoneScope::use(s.zone);
        std::vector<ISC_TIMESTAMP> stored;
        for (qint64 ms = 0; ms < qint64(s.hours) * 3600000; ms += s.stepMs)
            stored.push_back(stampOf(s.from.addDays(ms / kMsPerDay), ms % kMsPerDay));
        stored.push_back(stampOf(s.from.addDays(s.hours / 24 - 1), kMsPerDay - 1)); // a day's last moment
        std::vector<std::string> expected;
        for (const ISC_TIMESTAMP &stamp : stored) {
            const QDateTime qt(QDate::fromJulianDay(stamp.timestamp_date + kJulianDayOfIscEpoch),
                               QTime::fromMSecsSinceStartOfDay(int(stamp.timestamp_time / 10)));
            const std::vector<qint64> instants = instantsOf(stamp);
            ASSERT_EQ(qt.isValid(), !instants.empty()) << seen(qt);
            if (!instants.empty()) {
                ASSERT_TRUE(std::find(instants.begin(), instants.end(), qt.toMSecsSinceEpoch()) != instants.end());
            }
            expected.push_back(instants.size() > 1 ? seen(QDateTime::fromMSecsSinceEpoch(instants[0], Qt::LocalTime))
                                                   : seen(qt));
        }
        fb::LocalStamps stamps;
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < stored.size(); ++i) {
                // The second pass reads them scattered.
                const std::size_t k = pass == 0 ? i : i * 7919 % stored.size();
                ASSERT_EQ(seen(stamps.at(stored[k])), expected[k]);
            }
        }
    }
}

// A wall-clock time the clock shows twice reads as its first instant, after
// whatever local times were built before it.
TEST(LocalStampsTest, ATimeTheClockShowsTwiceIsItsFirstInstant)
{
    ZoneScope scope;
    ZoneScope::use("Europe/Berlin");
    const ISC_TIMESTAMP twice = stampOf(QDate(2024, 10, 27), (2 * 60 + 30) * 60000);
    const qint64 summer = QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch();
    for (const QDateTime &before : {QDateTime(QDate(2024, 7, 1), QTime(12, 0)), QDateTime(QDate(2024, 12, 1), QTime(12, 0))}) {
        SCOPED_TRACE(before.toString(Qt::ISODate).toStdString());
        ASSERT_TRUE(before.isValid());
        fb::LocalStamps stamps;
        const QDateTime read = stamps.at(twice);
        EXPECT_EQ(read.toMSecsSinceEpoch(), summer);
        EXPECT_EQ(seen(read), seen(QDateTime::fromMSecsSinceEpoch(summer, Qt::LocalTime)));
    }
}

} // namespace
