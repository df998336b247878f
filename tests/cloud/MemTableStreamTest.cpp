/*
 * Checks the binary form of an in-memory table in both directions: written and read back, compared
 * byte by byte with a hand-built stream, and refused when damaged, oversized or impossible to
 * express. The sample table serves both as the round trip's input and as the sound stream that the
 * damaged ones are cut or patched from. Errors in either direction arrive as TMemTableError, so a
 * caller gets a whole table or none.
 */
#include "cloud/Branch.h"
#include "cloud/MemTableStream.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>

namespace {

TMemTable sample()
{
    TMemTable t;
    t.fields = {{QStringLiteral("id_doc"), LeafInt32},  {QStringLiteral("summ"), LeafDouble},
                {QStringLiteral("datetime_finish"), LeafDate}, {QStringLiteral("pred_name"), LeafText},
                {QStringLiteral("is_act"), LeafBool},   {QStringLiteral("size"), LeafInt64},
                {QStringLiteral("body"), LeafBytes}};
    // The first record holds values that are easy to damage: an integer beyond 32 bits, bytes with
    // a zero among them, and an emoji that takes two UTF-16 units. The second is mostly nulls, but
    // its text is empty and not null, a difference the stream has to keep.
    t.records = {
        {12, 1234.25, QDateTime(QDate(2026, 3, 1), QTime(14, 30)), QStringLiteral("Иванов И. 😀"), true,
         QVariant::fromValue<qint64>(5'000'000'000), QByteArray("\x00\xff", 2)},
        {QVariant(), QVariant(), QVariant(), QString(""), false, QVariant(), QByteArray()},
    };
    return t;
}

TEST(MemTableStream, EveryTypeAndNullComesBackAsWritten)
{
    const TMemTable written = sample();
    const TMemTable read = ReadMemTable(WriteMemTable(written));
    EXPECT_EQ(read.fields, written.fields);
    ASSERT_EQ(read.recordCount(), 2);
    EXPECT_EQ(read.records[0], written.records[0]);
    EXPECT_EQ(read.records[1][0], QVariant());
    EXPECT_TRUE(read.records[1][1].isNull());
    EXPECT_EQ(read.records[1][3], QString(""));
    EXPECT_EQ(read.records[1][4], false);
    EXPECT_EQ(read.records[1][6], QByteArray());
    // Field names are found whatever their case. An unknown name or a row past the end gives an
    // invalid value and no error.
    EXPECT_EQ(read.fieldIndex(QStringLiteral("PRED_NAME")), 3);
    EXPECT_EQ(read.value(0, QStringLiteral("Id_Doc")), 12);
    EXPECT_FALSE(read.value(0, QStringLiteral("missing")).isValid());
    EXPECT_FALSE(read.value(2, QStringLiteral("id_doc")).isValid());
}

TEST(MemTableStream, TheBytesFollowTheDocumentedLayout)
{
    TMemTable t;
    t.fields = {{QStringLiteral("a"), LeafInt32}, {QStringLiteral("Б"), LeafText}};
    t.records = {{7, QStringLiteral("ж")}, {QVariant(), QStringLiteral("not an int here")}};
    t.records[1][0] = QStringLiteral("x"); // does not convert: written as null
    // Numbers are little-endian, and lengths of names and texts count UTF-16 units, not bytes. So
    // "Б" is length 1 and the bytes 11 04, and the 15 letters of the last text take 30 bytes after
    // the length 0f. A value starts with a flag, 1 when present, and a null is the flag 0 alone.
    // The explicit sizes keep the zero bytes, and the literals are split so that "a" is not read
    // as part of the hex escape before it.
    const QByteArray expected = QByteArray("QXMT\x01\x00\x02\x00", 8) +                     // magic, version, fields
                                QByteArray("\x01\x00" "a\x00" "\x03\x00", 6) +               // "a" int32
                                QByteArray("\x01\x00\x11\x04\x08\x00", 6) +                  // "Б" text
                                QByteArray("\x02\x00\x00\x00", 4) +                          // two records
                                QByteArray("\x01\x07\x00\x00\x00", 5) +                      // 7
                                QByteArray("\x01\x01\x00\x00\x00\x36\x04", 7) +              // "ж"
                                QByteArray("\x00", 1) +                                      // null
                                QByteArray("\x01\x0f\x00\x00\x00", 5) + QByteArray("n\0o\0t\0 \0a\0n\0 \0i\0n\0t\0 \0h\0e\0r\0e\0", 30);
    EXPECT_EQ(WriteMemTable(t).toHex(' '), expected.toHex(' '));
}

TEST(MemTableStream, AStreamThatIsNotOneIsRefusedWhole)
{
    const QByteArray good = WriteMemTable(sample());
    // Every cut short stream is refused, never read past its end.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_THROW(ReadMemTable(good.left(n)), TMemTableError) << n;

    // Overwrites bytes in place, so the length stays the same and the offsets below hold for each
    // case.
    const auto patched = [&](qsizetype at, const QByteArray &bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // The count of two records is searched for, since its place depends on the length of the field
    // names before it.
    const qsizetype recordCountAt = good.indexOf(QByteArray("\x02\x00\x00\x00", 4));
    ASSERT_GT(recordCountAt, 0);
    // The offsets follow the header: magic at 0, version at 4, field count at 6, first name's
    // length at 8. The name "id_doc" takes 12 bytes from 10, which puts its type at 22. The bytes
    // 01 04 are 1025 fields, one above the 1024 that another test reads. The text is found by its
    // length 12 and its first letter.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"another magic", patched(0, "QXMX")},
        {"another version", patched(4, QByteArray("\x02\x00", 2))},
        {"no fields", patched(6, QByteArray("\x00\x00", 2))},
        {"too many fields", patched(6, QByteArray("\x01\x04", 2))},
        {"empty field name", patched(8, QByteArray("\x00\x00", 2))},
        {"unknown type", patched(8 + 2 + 12, QByteArray("\x09\x00", 2))},
        {"a name given twice", QByteArray("QXMT\x01\x00\x02\x00\x01\x00" "a\x00\x03\x00\x01\x00" "A\x00\x03\x00"
                                          "\x00\x00\x00\x00", 24)},
        {"records beyond the stream", patched(recordCountAt, QByteArray("\xff\xff\xff\xff", 4))},
        {"a null flag of 2", patched(recordCountAt + 4, QByteArray("\x02", 1))},
        {"a text longer than the stream", patched(good.indexOf(QByteArray("\x0c\x00\x00\x00\x18\x04", 6)),
                                                  QByteArray("\xff\xff\xff\x7f", 4))},
        {"bytes after the last record", good + QByteArray(1, '\0')},
    };
    for (const auto &c : cases)
        EXPECT_THROW(ReadMemTable(c.bytes), TMemTableError) << c.what;
    // The unpatched stream is still read, so the refusals above come from the patches.
    EXPECT_NO_THROW(ReadMemTable(good));
}

// A stream of fields and null flags only.
QByteArray nullTable(int fieldCount, quint32 recordCount)
{
    QByteArray out("QXMT\x01\x00", 6);
    // Low byte first: 1024 fields are written as 00 04.
    out += char(fieldCount & 0xff), out += char(fieldCount >> 8);
    for (int i = 0; i < fieldCount; ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        out += char(name.size()), out += '\0';
        for (const QChar c : name)
            out += char(c.unicode()), out += '\0';
        out += QByteArray("\x03\x00", 2);
    }
    for (int i = 0; i < 4; ++i)
        out += char((recordCount >> (8 * i)) & 0xff);
    // One zero flag for each value; the cast makes the product 64 bits wide.
    return out + QByteArray(qsizetype(recordCount) * fieldCount, '\0');
}

TEST(MemTableStream, AStreamOfMoreValuesThanATableKeepsIsRefused)
{
    // A null takes a byte of the stream and a value's worth of memory: a
    // stream of a million values is the most a table is read with.
    const TMemTable widest = ReadMemTable(nullTable(1024, 1024));
    EXPECT_EQ(widest.recordCount(), 1024);
    EXPECT_TRUE(widest.records.back().back().isNull());
    EXPECT_THROW(ReadMemTable(nullTable(1, (1 << 20) + 1)), TMemTableError);
    EXPECT_THROW(ReadMemTable(nullTable(1024, 1025)), TMemTableError);
}

TEST(MemTableStream, ADateOfNoDayIsRefused)
{
    // 9.3e18 lies just above the largest 64-bit integer, while 3e6 fits easily in 32 bits. A check
    // against overflow alone would therefore let the last one through.
    const double days[] = {std::nan(""), INFINITY, -INFINITY, 1e300, -1e300, 9.3e18, 3e6};
    for (const double d : days) {
        // One field "d" of the date type and one record, ending at the flag of a present value;
        // the eight bytes of the double follow.
        QByteArray stream("QXMT\x01\x00\x01\x00\x01\x00" "d\x00\x07\x00\x01\x00\x00\x00\x01", 19);
        stream += QByteArray(reinterpret_cast<const char *>(&d), 8);
        EXPECT_THROW(ReadMemTable(stream), TMemTableError) << d;
    }
}

TEST(MemTableStream, ATableTheStreamCannotHoldIsNotWritten)
{
    // Refused in turn: a table without fields, two names that differ only in case, a type the
    // stream has no form for, and a record with more values than there are fields.
    TMemTable t;
    EXPECT_THROW(WriteMemTable(t), TMemTableError);
    t.fields = {{QStringLiteral("a"), LeafInt32}, {QStringLiteral("A"), LeafText}};
    EXPECT_THROW(WriteMemTable(t), TMemTableError);
    t.fields = {{QStringLiteral("a"), LeafCurrency}};
    EXPECT_THROW(WriteMemTable(t), TMemTableError);
    t.fields = {{QStringLiteral("a"), LeafInt32}};
    t.records = {{1, 2}};
    EXPECT_THROW(WriteMemTable(t), TMemTableError);
}

} // namespace
