#include "platform/wmf/WmfWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <optional>

namespace {

quint16 word(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 dword(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

struct Record
{
    quint16 function;
    QByteArray params;
};

struct Metafile
{
    bool placeable = false;
    quint16 type = 0, headerWords = 0, version = 0, objects = 0, members = 0;
    quint32 sizeWords = 0, maxRecord = 0;
    QList<Record> records;  // up to and with the end-of-file record
};

// Reads a metafile the way a player walks it: fails on anything a player
// would choke on (sizes that do not add up, a record running past the end,
// no end-of-file record, header fields that disagree with the records).
std::optional<Metafile> parse(const QByteArray &bytes, QString *why)
{
    Metafile m;
    qsizetype at = 0;
    if (bytes.size() >= 22 && dword(bytes, 0) == 0x9AC6CDD7) {
        quint16 checksum = 0;
        for (int i = 0; i < 10; ++i)
            checksum ^= word(bytes, 2 * i);
        if (checksum != word(bytes, 20)) {
            *why = QStringLiteral("placeable checksum");
            return std::nullopt;
        }
        m.placeable = true;
        at = 22;
    }
    if (bytes.size() < at + 18) {
        *why = QStringLiteral("short header");
        return std::nullopt;
    }
    m.type = word(bytes, at);
    m.headerWords = word(bytes, at + 2);
    m.version = word(bytes, at + 4);
    m.sizeWords = dword(bytes, at + 6);
    m.objects = word(bytes, at + 10);
    m.maxRecord = dword(bytes, at + 12);
    m.members = word(bytes, at + 16);
    if (qsizetype(m.sizeWords) * 2 != bytes.size() - at) {
        *why = QStringLiteral("size field %1 words for %2 bytes").arg(m.sizeWords).arg(bytes.size() - at);
        return std::nullopt;
    }
    qsizetype p = at + m.headerWords * 2;
    quint32 largest = 0;
    while (p < bytes.size()) {
        if (bytes.size() - p < 6) {
            *why = QStringLiteral("truncated record header");
            return std::nullopt;
        }
        const quint32 words = dword(bytes, p);
        if (words < 3 || p + qsizetype(words) * 2 > bytes.size()) {
            *why = QStringLiteral("record size %1 at %2").arg(words).arg(p);
            return std::nullopt;
        }
        largest = std::max(largest, words);
        m.records.append({word(bytes, p + 4), bytes.mid(p + 6, words * 2 - 6)});
        p += words * 2;
        if (m.records.last().function == 0)
            break;
    }
    if (m.records.isEmpty() || m.records.last().function != 0 || p != bytes.size()) {
        *why = QStringLiteral("no end-of-file record at the end");
        return std::nullopt;
    }
    if (largest != m.maxRecord) {
        *why = QStringLiteral("largest record %1, header says %2").arg(largest).arg(m.maxRecord);
        return std::nullopt;
    }
    return m;
}

Metafile parsed(const QByteArray &bytes)
{
    QString why;
    const std::optional<Metafile> m = parse(bytes, &why);
    EXPECT_TRUE(m.has_value()) << why.toStdString();
    return m.value_or(Metafile{});
}

} // namespace

TEST(WmfWriter, EmptyMetafileIsHeaderAndEndRecord)
{
    WmfWriter w;
    const QByteArray bytes = w.data();
    EXPECT_EQ(bytes,
              QByteArray::fromHex("0100" "0900" "0003" "0c000000" "0000" "03000000" "0000"
                                  "03000000" "0000"));
    const Metafile m = parsed(bytes);
    EXPECT_FALSE(m.placeable);
    EXPECT_EQ(m.records.size(), 1);
}

TEST(WmfWriter, CommentRecordsHoldTheBytesPaddedToAWord)
{
    struct Case
    {
        QByteArray text;
        QByteArray params;  // escape function, byte count, data
    };
    const Case cases[] = {
        {"", QByteArray::fromHex("0f00" "0000")},
        {"CB0", QByteArray::fromHex("0f00" "0300" "434230" "00")},
        {"ZE12", QByteArray::fromHex("0f00" "0400" "5a453132")},
        {QByteArray("a\0b", 3), QByteArray::fromHex("0f00" "0300" "610062" "00")},
    };
    for (const Case &c : cases) {
        WmfWriter w;
        ASSERT_TRUE(w.comment(c.text));
        const Metafile m = parsed(w.data());
        ASSERT_EQ(m.records.size(), 2) << c.text.toStdString();
        EXPECT_EQ(m.records[0].function, WmfWriter::MetaEscape);
        EXPECT_EQ(m.records[0].params, c.params) << c.text.toStdString();
    }
}

TEST(WmfWriter, HeaderCountsSizeLargestRecordAndObjects)
{
    WmfWriter w;
    ASSERT_TRUE(w.comment("CB0"));
    ASSERT_TRUE(w.comment(QByteArray(40, 'x')));
    ASSERT_TRUE(w.comment("CE0"));
    // Objects take the lowest free slot; the table's size is the most that
    // were alive at once.
    const QByteArray pen = QByteArray::fromHex("0000" "0100" "0000" "00000000");
    EXPECT_EQ(w.createObject(0x02FA, pen), 0);
    EXPECT_EQ(w.createObject(0x02FA, pen), 1);
    EXPECT_TRUE(w.deleteObject(0));
    EXPECT_EQ(w.createObject(0x02FA, pen), 0);
    EXPECT_EQ(w.createObject(0x02FA, pen), 2);
    EXPECT_FALSE(w.deleteObject(5));
    EXPECT_FALSE(w.addRecord(0x0214, QByteArray(3, '\0'))) << "odd parameter bytes";

    const QByteArray bytes = w.data();
    const Metafile m = parsed(bytes);
    EXPECT_EQ(m.type, 1);
    EXPECT_EQ(m.headerWords, 9);
    EXPECT_EQ(m.version, 0x0300);
    EXPECT_EQ(m.objects, 3);
    EXPECT_EQ(m.members, 0);
    EXPECT_EQ(m.maxRecord, 3u + 2 + 20);
    EXPECT_EQ(m.sizeWords, quint32(bytes.size() / 2));
    ASSERT_EQ(m.records.size(), 9);
    EXPECT_EQ(m.records[5].function, WmfWriter::MetaDeleteObject);
    EXPECT_EQ(m.records[5].params, QByteArray::fromHex("0000"));
}

TEST(WmfWriter, PlaceableHeader)
{
    WmfWriter w;
    EXPECT_FALSE(w.setPlaceableHeader(QRect(0, 0, 40000, 10), 1440));
    EXPECT_FALSE(w.setPlaceableHeader(QRect(0, 0, 10, 10), 0));
    ASSERT_TRUE(w.setPlaceableHeader(QRect(-5, 0, 1005, 1500), 1440));
    ASSERT_TRUE(w.comment("ZB0"));
    const QByteArray bytes = w.data();
    EXPECT_EQ(bytes.left(20), QByteArray::fromHex("d7cdc69a" "0000" "fbff" "0000" "e803" "dc05" "a005" "00000000"));
    const Metafile m = parsed(bytes);
    EXPECT_TRUE(m.placeable);
    EXPECT_EQ(m.sizeWords, quint32((bytes.size() - 22) / 2)) << "the placeable header is not counted";
}

TEST(WmfWriter, CommentTooLongIsRefusedAndLeavesNothing)
{
    WmfWriter w;
    EXPECT_TRUE(w.comment(QByteArray(65535, 'a')));
    const QByteArray before = w.data();
    EXPECT_FALSE(w.comment(QByteArray(65536, 'a')));
    EXPECT_FALSE(w.errorString().isEmpty());
    EXPECT_EQ(w.data(), before);
}

TEST(WmfWriter, SaveReplacesTheFileOnlyWhenComplete)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WmfWriter w;
    ASSERT_TRUE(w.comment("CB0"));

    const QString path = dir.filePath(QStringLiteral("pic.wmf"));
    ASSERT_TRUE(w.save(path)) << w.errorString().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), w.data());

    const QString missing = dir.filePath(QStringLiteral("no/such/folder/pic.wmf"));
    EXPECT_FALSE(w.save(missing));
    EXPECT_FALSE(w.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(missing));

    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(w.write(&buffer));
    EXPECT_EQ(buffer.data(), w.data());
    QBuffer readOnly;
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_FALSE(w.write(&readOnly));
}
