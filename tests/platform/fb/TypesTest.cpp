/*
 * Stores values of many column types through bound parameters and reads them back, checking value,
 * type, null state and exactness. One database and one table T serve the whole suite, so the tests
 * keep apart by their ranges of ID and by leaving their transactions uncommitted, except where a
 * second attachment has to see the row. The timestamp tests compare what Qt makes of a stored
 * wall-clock time with what was stored or with what the engine computes from it. Two of them
 * change TZ for the whole process and put it back at their end.
 */
#include "platform/fb/Error.h"
#include "platform/fb/LocalZone.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTime>

#include <ctime>
#include <limits>
#include <memory>
#include <unistd.h>

namespace {

// The table is created once, before the first test, and not emptied between tests. A committed row
// is therefore seen by the tests that follow: a new test needs IDs of its own or a rollback.
class TypesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        db = std::make_unique<TempDatabase>();
        // ID has to stay the first column, since the null test collects the names of the others
        // from index 1 on. Text columns that name no character set take the database's own.
        fb::ScriptRunner(db->connection()).run(QStringLiteral(R"(
            CREATE TABLE T (
              ID INTEGER NOT NULL PRIMARY KEY,
              C_SMALLINT SMALLINT, C_INTEGER INTEGER, C_BIGINT BIGINT,
              C_NUM184 NUMERIC(18,4), C_NUM92 NUMERIC(9,2), C_NUM41 NUMERIC(4,1), C_DEC183 DECIMAL(18,3),
              C_FLOAT FLOAT, C_DOUBLE DOUBLE PRECISION,
              C_CHAR CHAR(5), C_VARCHAR VARCHAR(20), C_UTF8 VARCHAR(20) CHARACTER SET UTF8,
              C_OCTETS VARCHAR(8) CHARACTER SET OCTETS, C_CHAR_OCTETS CHAR(4) CHARACTER SET OCTETS,
              C_DATE DATE, C_TIME TIME, C_TIMESTAMP TIMESTAMP, C_BOOLEAN BOOLEAN,
              C_TEXT BLOB SUB_TYPE TEXT, C_BINARY BLOB SUB_TYPE BINARY);
        )"));
    }
    // Drops the database when the last test of the suite ends, instead of leaving that to static
    // destruction at process exit.
    static void TearDownTestSuite() { db.reset(); }

    static std::unique_ptr<TempDatabase> db;
};

std::unique_ptr<TempDatabase> TypesTest::db;

// Draws each byte from 0 to 255, so a long result will nearly surely contain zero bytes, and a
// reader that stopped at one would return too little. The contents differ from run to run.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The value bound to a column and the one that must come back, type included. The two differ where
// the column rounds, pads or converts: the integer 42 put in a NUMERIC comes back as the double
// 42.0.
struct RoundTrip
{
    const char *column;
    QVariant in;
    QVariant out;
};

TEST_F(TypesTest, ValuesRoundTripWithTheirTypes)
{
    const QString cyrillic = QStringLiteral("Привет, мир ёЁ");
    // Twenty characters repeated 4000 times make 80000 characters, or 108000 bytes in UTF-8. Like
    // the 70000 random bytes below, that is more than the 65535 bytes one blob segment can carry,
    // so the value has to travel in several.
    const QString longText = QStringLiteral("Окно ПВХ 1200x1400, ").repeated(4000); // > 64 KB
    const QByteArray blob = randomBytes(70000);
    // The length is given because the first byte is zero: taken as a C string, the array would be
    // empty.
    const QByteArray octets("\x00\x01\xff", 3);
    const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 45, 10, 123));

    // The integers sit at the ends of their ranges. A Decimal is an unscaled integer and a count
    // of decimal places, so -123456789012345678 with 3 is -123456789012345.678. The date
    // 1858-11-16 is the day before the engine's day zero, which makes its stored day number
    // negative.
    const RoundTrip cases[] = {
        {"C_SMALLINT", -32768, -32768},
        {"C_SMALLINT", 32767, 32767},
        {"C_INTEGER", std::numeric_limits<int>::min(), std::numeric_limits<int>::min()},
        {"C_INTEGER", std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
        {"C_BIGINT", std::numeric_limits<qlonglong>::min(), std::numeric_limits<qlonglong>::min()},
        {"C_BIGINT", std::numeric_limits<qlonglong>::max(), std::numeric_limits<qlonglong>::max()},
        {"C_NUM184", 1234.5678, 1234.5678},
        {"C_NUM184", 1.23456, 1.2346},                // rounded to the scale
        {"C_NUM184", QStringLiteral("-0.0001"), -0.0001},
        {"C_NUM184", 42, 42.0},
        {"C_NUM92", 1234567.89, 1234567.89},
        {"C_NUM41", -999.9, -999.9},
        {"C_DEC183", QVariant::fromValue(fb::Decimal{-123456789012345678LL, 3}), -123456789012345.678},
        {"C_FLOAT", 1.5f, 1.5f},
        {"C_DOUBLE", 1e308, 1e308},
        {"C_DOUBLE", -2.5e-300, -2.5e-300},
        {"C_CHAR", QStringLiteral("жук"), QStringLiteral("жук  ")}, // CHAR keeps its pad
        {"C_CHAR", QStringLiteral("ёжики"), QStringLiteral("ёжики")},
        {"C_VARCHAR", cyrillic, cyrillic},
        {"C_VARCHAR", QString(""), QString("")},
        {"C_UTF8", QStringLiteral("Ελληνικά 日本 ж"), QStringLiteral("Ελληνικά 日本 ж")},
        {"C_OCTETS", octets, octets},
        {"C_CHAR_OCTETS", QByteArray("ab"), QByteArray("ab\0\0", 4)},
        {"C_DATE", QDate(1, 1, 1), QDate(1, 1, 1)},
        {"C_DATE", QDate(9999, 12, 31), QDate(9999, 12, 31)},
        {"C_DATE", QDate(1858, 11, 16), QDate(1858, 11, 16)},
        {"C_TIME", QTime(0, 0), QTime(0, 0)},
        {"C_TIME", QTime(23, 59, 59, 999), QTime(23, 59, 59, 999)},
        {"C_TIMESTAMP", stamp, stamp},
        {"C_TIMESTAMP", QDate(2024, 3, 1), QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {"C_BOOLEAN", true, true},
        {"C_BOOLEAN", false, false},
        {"C_TEXT", QString(""), QString("")},
        {"C_TEXT", longText, longText},
        {"C_BINARY", QByteArray(""), QByteArray("")},
        {"C_BINARY", blob, blob},
    };

    // Not committed, so the rows vanish with the transaction and leave the low IDs free.
    fb::Transaction tr(db->connection());
    int id = 0;
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.in.toString().left(40).toStdString());
        ++id;
        const QString column = QString::fromLatin1(c.column);
        // The column goes into the text of the statement, since a parameter can stand for a value
        // but not for a name.
        fb::Query insert(tr, QStringLiteral("INSERT INTO T (ID, %1) VALUES (:ID, :V)").arg(column));
        insert.setParam(QStringLiteral("ID"), id);
        insert.setParam(QStringLiteral("V"), c.in);
        insert.execute();

        fb::Query select(tr, QStringLiteral("SELECT %1 FROM T WHERE ID = :ID").arg(column));
        select.setParam(QStringLiteral("ID"), id);
        select.execute();
        ASSERT_TRUE(select.next());
        const QVariant got = select.value(0);
        // QVariant compares numbers across types, so an int 42 would equal a double 42.0; the type
        // needs a check of its own.
        EXPECT_EQ(got.metaType(), c.out.metaType()) << got.typeName();
        EXPECT_EQ(got, c.out);
        EXPECT_EQ(select.valueType(0), got.typeId());
        // The typed reads give what the variant converts to.
        EXPECT_EQ(select.toInt(0), got.toInt());
        EXPECT_EQ(select.toLongLong(0), got.toLongLong());
        EXPECT_EQ(select.toDouble(0), got.toDouble());
        EXPECT_EQ(select.toString(0), got.toString());
        EXPECT_EQ(select.toDate(0), got.toDate());
        EXPECT_EQ(select.toDateTime(0), got.toDateTime());
        EXPECT_FALSE(select.next());
    }
}

TEST_F(TypesTest, NullsGoInAndComeOutForEveryType)
{
    fb::Transaction tr(db->connection());
    // The field names are read without executing the query. Index 0 is skipped because ID may not
    // be null.
    fb::Query columns(tr, QStringLiteral("SELECT * FROM T"));
    QStringList names;
    for (int i = 1; i < columns.fieldCount(); ++i)
        names << columns.fieldName(i);

    QStringList params;
    for (const QString &name : names)
        params << QLatin1Char(':') + name;
    // Each column gets a parameter of the same name: (ID, C_SMALLINT, ...) VALUES (-1,
    // :C_SMALLINT, ...).
    fb::Query insert(tr, QStringLiteral("INSERT INTO T (ID, %1) VALUES (-1, %2)")
                             .arg(names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    insert.execute(); // every parameter unset: NULL

    // Default-constructed dates and times are invalid and have to be stored as NULL. The columns
    // not listed are NULL as well, so row -2 can pass the same checks as row -1.
    fb::Query invalid(tr, QStringLiteral("INSERT INTO T (ID, C_DATE, C_TIME, C_TIMESTAMP) VALUES (-2, :D, :T, :TS)"));
    invalid.setParam(QStringLiteral("D"), QDate());
    invalid.setParam(QStringLiteral("T"), QTime());
    invalid.setParam(QStringLiteral("TS"), QDateTime());
    invalid.execute();

    fb::Query select(tr, QStringLiteral("SELECT * FROM T WHERE ID < 0"));
    select.execute();
    int rows = 0;
    while (select.next()) {
        ++rows;
        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(select.isNull(name));
            EXPECT_TRUE(select.value(name).isNull());
            const int i = select.fieldIndex(name);
            // Zero is also a value a column can hold, so a caller of the typed reads has to ask
            // isNull() to tell the two apart.
            EXPECT_EQ(select.toInt(i), 0);
            EXPECT_EQ(select.toLongLong(i), 0);
            EXPECT_EQ(select.toDouble(i), 0);
            EXPECT_TRUE(select.toString(i).isNull());
            EXPECT_FALSE(select.toDate(i).isValid());
            EXPECT_FALSE(select.toDateTime(i).isValid());
        }
    }
    // Without this count, a query that returned nothing would skip the loop and pass.
    EXPECT_EQ(rows, 2);
    tr.rollback();
}

// Rows that repeat a timestamp and rows that do not, more distinct values
// than a statement keeps built, read back in any order of repeats.
TEST_F(TypesTest, TimestampsOfManyRowsComeBackAsStored)
{
    fb::Transaction tr(db->connection());
    fb::Query insert(tr, QStringLiteral("INSERT INTO T (ID, C_TIMESTAMP) VALUES (:ID, :V)"));
    // Row 0 holds this moment, rows 1 and 2 both the one 53 minutes and 7 ms later, row 3 the one
    // 159 minutes and 21 ms later: 200 distinct values in 300 rows. The steps are elapsed time, so
    // they pass over the hour a clock skips.
    const QDateTime base(QDate(2023, 3, 26), QTime(0, 30));
    // Holds what each row must give back, in order of ID. The first repeat comes at i = 2, when
    // back() already has an entry to return.
    std::vector<QDateTime> stored;
    for (int i = 0; i < 300; ++i) {
        // Every third row repeats the row before it; the others step by
        // 53 minutes and 7 ms, through the night of a daylight saving change.
        const QDateTime when = i % 3 == 2 ? stored.back() : base.addMSecs(qint64(i) * (53 * 60000 + 7));
        stored.push_back(when);
        insert.setParam(QStringLiteral("ID"), 4000 + i);
        insert.setParam(QStringLiteral("V"), when);
        insert.execute();
    }
    fb::Query select(tr, QStringLiteral("SELECT C_TIMESTAMP, CAST(C_TIMESTAMP AS DATE) FROM T "
                                        "WHERE ID BETWEEN 4000 AND 4299 ORDER BY ID"));
    // The second pass runs the same statement again, so anything it kept from the first meets the
    // same rows once more.
    for (int pass = 0; pass < 2; ++pass) {
        select.execute();
        for (const QDateTime &when : stored) {
            ASSERT_TRUE(select.next());
            EXPECT_EQ(select.value(0).toDateTime(), when);
            EXPECT_EQ(select.toDateTime(0), when);
            EXPECT_EQ(select.toDateTime(0).timeSpec(), Qt::LocalTime);
            EXPECT_EQ(select.toDate(0), when.date());
            // The engine's own cast gives the date independently of the one toDate(0) takes from
            // the timestamp.
            EXPECT_EQ(select.toDate(1), when.date());
        }
        EXPECT_FALSE(select.next());
    }
    tr.rollback();
}

// The program names its zone in TZ at start so that reading a timestamp does
// not look at the zone file again; through a daylight-saving change the values
// still come back as the wall-clock times that were stored, in the hour the
// clock skips and in the hour it repeats.
TEST_F(TypesTest, TimestampsKeepTheirWallClockAcrossDaylightSavingWithThePinnedZone)
{
    // qgetenv() returns an empty array both for an unset variable and for an empty one, so whether
    // it was set is kept separately.
    const QByteArray saved = qgetenv("TZ");
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    qunsetenv("TZ");
    fb::pinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime")) << "the system's zone, named";
    // A fixed zone makes the two clock changes below happen wherever the test runs.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    fb::pinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Europe/Berlin")) << "a zone already named is kept";
    EXPECT_STREQ(environ[0], "TZ=Europe/Berlin") << "looked up first";

    fb::Transaction tr(db->connection());
    fb::Query insert(tr, QStringLiteral("INSERT INTO T (ID, C_TIMESTAMP) VALUES (:ID, :V)"));
    // Spring: 02:00 becomes 03:00 on 31 March 2024; autumn: 03:00 becomes 02:00 on 27 October.
    const qint64 autumnFirst = QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch();
    // On 27 October, 00:30 UTC is 02:30 at two hours ahead, and 01:30 UTC is 02:30 at one hour
    // ahead. These two are built from instants, because the wall-clock time alone would not say
    // which is meant.
    const QDateTime moments[] = {
        QDateTime(QDate(2024, 3, 31), QTime(1, 59, 59, 999)),
        QDateTime(QDate(2024, 3, 31), QTime(3, 0)),
        QDateTime(QDate(2024, 3, 31), QTime(3, 14, 15, 926)),
        QDateTime::fromMSecsSinceEpoch(autumnFirst, Qt::LocalTime),           // 02:30, summer time
        QDateTime::fromMSecsSinceEpoch(autumnFirst + 3600000, Qt::LocalTime), // 02:30 again, winter time
        QDateTime(QDate(2024, 10, 27), QTime(3, 0)),
    };
    int id = 5000;
    for (const QDateTime &when : moments) {
        insert.setParam(QStringLiteral("ID"), id++);
        insert.setParam(QStringLiteral("V"), when);
        insert.execute();
    }
    fb::Query select(tr, QStringLiteral("SELECT C_TIMESTAMP FROM T WHERE ID BETWEEN 5000 AND 5099 ORDER BY ID"));
    select.execute();
    for (const QDateTime &when : moments) {
        ASSERT_TRUE(select.next());
        const QDateTime read = select.toDateTime(0);
        // Date and time are compared, not instants: the column stores no offset, so the two 02:30
        // rows hold the same value and cannot both return their original instant.
        EXPECT_EQ(read.date(), when.date());
        EXPECT_EQ(read.time(), when.time()) << when.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(read.timeSpec(), Qt::LocalTime);
    }
    tr.rollback();

    // A TZ that was unset has to be removed, not written back empty, which is a setting of its
    // own.
    if (wasSet)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    ::tzset();
}

// Every minute of the nights the clock changes, in zones that move it by an
// hour and by half an hour, reads back as the QDateTime that the stored date
// and time of day make: the same date, time and kind, also in the span the
// clock skips (moved on as Qt moves it) and the one it repeats, and in the
// hours around them; the same instant wherever the wall clock names one.
TEST_F(TypesTest, TimestampsThroughTheNightsTheClockChangesAreTheStoredWallClock)
{
    const QByteArray saved = qgetenv("TZ");
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    const struct
    {
        const char *zone;
        const char *night;
    } nights[] = {
        {"Europe/Berlin", "2024-03-30 20:00:00"},       // 02:00 becomes 03:00
        {"Europe/Berlin", "2024-10-26 20:00:00"},       // 03:00 becomes 02:00
        {"Australia/Lord_Howe", "2024-04-06 20:00:00"}, // 02:00 becomes 01:30
        {"Australia/Lord_Howe", "2024-10-05 20:00:00"}, // 02:00 becomes 02:30
        {"UTC", "2024-03-30 20:00:00"},
    };
    // 840 rows a night, from 20:00 to 09:59 the next morning, which takes in the change and the
    // hours around it. The five nights fill IDs 6000 to 10199.
    constexpr int kMinutes = 14 * 60;
    fb::Transaction tr(db->connection());
    int first = 6000;
    for (const auto &n : nights) {
        fb::Query(tr, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                     "INSERT INTO T (ID, C_TIMESTAMP) VALUES (%2 + :I, "
                                     "DATEADD(:I * 60000 + MOD(:I, 7) * 123 MILLISECOND TO TIMESTAMP '%3')); "
                                     "I = I + 1; END END")
                          .arg(kMinutes)
                          .arg(first)
                          .arg(QString::fromLatin1(n.night)))
            .execute();
        first += kMinutes;
    }
    first = 6000;
    for (const auto &n : nights) {
        SCOPED_TRACE(n.zone);
        // The rows are already stored, so the zone affects the reading alone.
        qputenv("TZ", n.zone);
        ::tzset();
        // Besides the timestamp, the engine gives its date and its time of day in milliseconds,
        // from which the expected value is built. For 01:30:00.123 that is 3600000 + 1800000 + 123
        // = 5400123.
        fb::Query select(tr, QStringLiteral("SELECT C_TIMESTAMP, CAST(C_TIMESTAMP AS DATE), "
                                            "EXTRACT(HOUR FROM C_TIMESTAMP) * 3600000 + EXTRACT(MINUTE FROM C_TIMESTAMP) * 60000 + "
                                            "CAST(EXTRACT(SECOND FROM C_TIMESTAMP) * 1000 AS INTEGER) "
                                            "FROM T WHERE ID BETWEEN :A AND :B ORDER BY ID"));
        select.setParam(QStringLiteral("A"), first);
        select.setParam(QStringLiteral("B"), first + kMinutes - 1);
        select.execute();
        int rows = 0;
        while (select.next()) {
            const QDateTime expected(select.toDate(1), QTime::fromMSecsSinceStartOfDay(select.toInt(2)));
            const QDateTime read = select.toDateTime(0);
            ASSERT_EQ(read.date(), expected.date());
            ASSERT_EQ(read.time(), expected.time()) << expected.toString(Qt::ISODateWithMs).toStdString();
            ASSERT_EQ(read.timeSpec(), Qt::LocalTime);
            // A repeated wall-clock time names two instants; the C library
            // picks one as it likes.
            const QDateTime otherOffset = QDateTime::fromMSecsSinceEpoch(
                expected.toMSecsSinceEpoch() + qint64(expected.offsetFromUtc() - read.offsetFromUtc()) * 1000,
                Qt::LocalTime);
            // Take 02:30 in Berlin's autumn night, expected at offset 7200 s but read at 3600 s.
            // Moving the expected instant on by the difference, 3600 s, shows 02:30 again, so the
            // reading names the other of the two instants and is accepted. For a time that occurs
            // once, the moved instant shows another time of day and the check fails.
            ASSERT_TRUE(read == expected || (read.offsetFromUtc() != expected.offsetFromUtc() && otherOffset.time() == expected.time()))
                << expected.toString(Qt::ISODateWithMs).toStdString();
            ++rows;
        }
        // Catches a result that ends early, which the loop alone would let through.
        EXPECT_EQ(rows, kMinutes);
        first += kMinutes;
    }
    tr.rollback();

    if (wasSet)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    ::tzset();
}

TEST_F(TypesTest, BigintNumericsAreExact)
{
    fb::Transaction tr(db->connection());
    fb::Query insert(tr, QStringLiteral("INSERT INTO T (ID, C_NUM184) VALUES (:ID, :V)"));
    fb::Query select(tr, QStringLiteral("SELECT C_NUM184, CAST(C_NUM184 AS VARCHAR(30)) FROM T WHERE ID = :ID"));
    // The first two values are the largest and smallest 64-bit integers, 9223372036854775807 and
    // -9223372036854775808, at scale 4. A double has 53 significant bits and cannot hold them
    // exactly, so they go in as text or as a Decimal.
    const struct
    {
        QVariant in;
        const char *text;
    } cases[] = {
        {QStringLiteral("922337203685477.5807"), "922337203685477.5807"},
        {QStringLiteral("-922337203685477.5808"), "-922337203685477.5808"},
        {QVariant::fromValue(fb::Decimal{123456789012345678LL, 4}), "12345678901234.5678"},
        {QStringLiteral("0.0001"), "0.0001"},
    };
    int id = 1000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        insert.setParam(QStringLiteral("ID"), ++id);
        insert.setParam(QStringLiteral("V"), c.in);
        insert.execute();
        select.setParam(QStringLiteral("ID"), id);
        select.execute();
        ASSERT_TRUE(select.next());
        EXPECT_EQ(select.decimal(0).toString(), QString::fromLatin1(c.text));
        EXPECT_EQ(select.decimal(0).scale, 4);
        // The engine's own text shows what was stored, apart from how decimal() reads it.
        EXPECT_EQ(select.value(1).toString(), QString::fromLatin1(c.text));
        // value() gives a double, so the nearest double is all that can be compared here.
        EXPECT_EQ(select.value(0).toDouble(), QString::fromLatin1(c.text).toDouble());
    }
    tr.rollback();
}

TEST_F(TypesTest, TextIsStoredInWin1251WhateverTheConnectionSet)
{
    const QString word = QStringLiteral("Ёлка-ёжик");
    {
        fb::Transaction tr(db->connection());
        fb::Query insert(tr, QStringLiteral("INSERT INTO T (ID, C_VARCHAR, C_TEXT) VALUES (2000, :W, :W)"));
        // The name is given in lower case although the statement says :W, and one call fills both
        // places where it stands.
        insert.setParam(QStringLiteral("w"), word);
        insert.execute();
        // The second attachment reads this row, so it has to be committed.
        tr.commit();
    }
    fb::ConnectionParams params = db->params();
    params.charset = QStringLiteral("WIN1251");
    fb::Connection win1251(params);
    fb::Transaction tr(win1251);
    fb::Query select(tr, QStringLiteral("SELECT C_VARCHAR, C_TEXT, OCTET_LENGTH(C_VARCHAR), OCTET_LENGTH(C_TEXT) "
                                        "FROM T WHERE ID = 2000"));
    select.execute();
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.value(0), word);
    EXPECT_EQ(select.value(1), word);
    // One byte per letter: the engine transliterated UTF-8 into the database's set.
    EXPECT_EQ(select.value(2).toInt(), word.size());
    // Nine bytes for nine characters; UTF-8 would take 17, two for each of the eight letters and
    // one for the hyphen.
    EXPECT_EQ(select.value(3).toInt(), word.size());

    // This transaction is not committed, so row 2001 does not outlast the test.
    fb::Query insert(tr, QStringLiteral("INSERT INTO T (ID, C_VARCHAR) VALUES (2001, :W)"));
    insert.setParam(QStringLiteral("W"), QStringLiteral("ёлка"));
    insert.execute();
    // A character WIN1251 lacks is refused before anything is sent.
    insert.setParam(QStringLiteral("W"), QStringLiteral("日本"));
    EXPECT_THROW(insert.execute(), fb::Error);
}

TEST_F(TypesTest, ValuesTheColumnCannotHoldAreRefused)
{
    fb::Transaction tr(db->connection());
    // Each value lies just outside its column: 32768 is one past the largest SMALLINT, 3276.8 at
    // scale 1 is that same 32768, the text has six characters for a CHAR(5), and February 2024 has
    // 29 days.
    const struct
    {
        const char *column;
        QVariant value;
    } cases[] = {
        {"C_SMALLINT", 32768},
        {"C_NUM41", 3276.8}, // beyond the SMALLINT it is stored in
        {"C_CHAR", QStringLiteral("шесть6")},
        {"C_INTEGER", QStringLiteral("not a number")},
        {"C_DATE", QStringLiteral("2024-02-30")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        // The cases can share ID 3000 because a refused insert leaves no row behind to clash with
        // the next.
        fb::Query insert(tr, QStringLiteral("INSERT INTO T (ID, %1) VALUES (3000, :V)").arg(QLatin1String(c.column)));
        insert.setParam(QStringLiteral("V"), c.value);
        try {
            insert.execute();
            ADD_FAILURE() << "accepted";
        } catch (const fb::Error &e) {
            // A refusal has to carry an error code and the text of the statement that caused it.
            EXPECT_NE(e.gdsCode(), 0);
            EXPECT_EQ(e.sql(), insert.sql());
        }
    }
    // Counted in the same transaction, which would see its own uncommitted rows; it also shows
    // that the transaction still works after five failed inserts.
    fb::Query count(tr, QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = 3000"));
    count.execute();
    count.next();
    EXPECT_EQ(count.value(0).toInt(), 0);
}

} // namespace
