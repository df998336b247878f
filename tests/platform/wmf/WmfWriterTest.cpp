/*
 * Checks the bytes WmfWriter produces, mostly by writing a few records, taking data() and walking
 * the result with a small reader kept here. parsed wraps parse, which splits the header from the
 * records and refuses a stream whose sizes disagree; a refusal becomes a test failure that carries
 * the reason. The table-driven tests give each row a fresh writer, so no row depends on an earlier
 * one. Expected parameters are spelled out as little-endian hex, which keeps them independent of
 * the writer's own code. The last tests cover saving to files and devices, failures included.
 */
#include "platform/wmf/WmfWriter.h"
#include "tests/support/FullDisk.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

namespace {

// Both readers take a byte offset and check no bounds, so parse compares sizes before each group
// of reads. The conversion gives the same value on a big-endian host.
quint16 word(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 dword(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

struct Record
{
    quint16 function;
    // What follows the 6-byte record header, any padding byte included.
    QByteArray params;
};

// Sizes are in 16-bit words, as the file stores them, and not in bytes.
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
    // The 22-byte placeable header is optional and known by its first four bytes. A plain metafile
    // starts with its type word instead, and all later offsets are counted from at, which skips
    // the placeable header if there is one.
    if (bytes.size() >= 22 && dword(bytes, 0) == 0x9AC6CDD7) {
        // The checksum is the XOR of the ten words before it, bytes 0 to 19, and is stored in the
        // eleventh, at byte 20.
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
    // The size field counts from the standard header on, without the placeable one. An empty
    // metafile says 12 words: 18 bytes of header and 6 of end record make 24.
    if (qsizetype(m.sizeWords) * 2 != bytes.size() - at) {
        *why = QStringLiteral("size field %1 words for %2 bytes").arg(m.sizeWords).arg(bytes.size() - at);
        return std::nullopt;
    }
    // The records start where the header says it ends, so a wrong headerWords shows up as records
    // that make no sense.
    qsizetype p = at + m.headerWords * 2;
    quint32 largest = 0;
    while (p < bytes.size()) {
        if (bytes.size() - p < 6) {
            *why = QStringLiteral("truncated record header");
            return std::nullopt;
        }
        const quint32 words = dword(bytes, p);
        // A record's size includes its own 4-byte size and 2-byte function, so 3 words is the
        // least. A size of 0 would otherwise keep the loop on the same spot for ever.
        if (words < 3 || p + qsizetype(words) * 2 > bytes.size()) {
            *why = QStringLiteral("record size %1 at %2").arg(words).arg(p);
            return std::nullopt;
        }
        largest = std::max(largest, words);
        // For the comment "CB0" the record is 7 words: 14 bytes less the 6 of the header leave 8
        // bytes of parameters.
        m.records.append({word(bytes, p + 4), bytes.mid(p + 6, words * 2 - 6)});
        p += words * 2;
        if (m.records.last().function == 0)
            break;
    }
    // Catches three cases: no record at all, records that run out without an end record, and bytes
    // left over behind the end record, where the loop has already stopped.
    if (m.records.isEmpty() || m.records.last().function != 0 || p != bytes.size()) {
        *why = QStringLiteral("no end-of-file record at the end");
        return std::nullopt;
    }
    // The end record takes part in the maximum, so the field is 3 even for an empty metafile.
    if (largest != m.maxRecord) {
        *why = QStringLiteral("largest record %1, header says %2").arg(largest).arg(m.maxRecord);
        return std::nullopt;
    }
    return m;
}

// After a failure the caller gets an empty Metafile and goes on, so a test has to assert the
// number of records before it indexes them.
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
    // Type 1, a header of 9 words, version 0x0300, 12 words in all, no objects, a largest record
    // of 3 words and no members; then the end record, 3 words long with function 0.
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
    // The count is the length without padding, so a reader can tell the added zero from data:
    // "CB0" says 3 and takes 4 bytes, while "ZE12" needs no padding. The last row has a zero
    // inside the text, which must not cut it short.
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
        EXPECT_EQ(m.records[0].function, wmf::MetaEscape);
        EXPECT_EQ(m.records[0].params, c.params) << c.text.toStdString();
    }
}

TEST(WmfWriter, RecordsAreLaidOutAsTheFormatSays)
{
    WmfFont bold;
    // Negative values are stored as two's complement: -133 is 0xFF7B, so the bytes are 7b ff.
    bold.height = -133;
    bold.escapement = 900;
    bold.orientation = 900;
    bold.weight = 700;
    bold.italic = true;
    bold.charSet = wmf::RussianCharSet;
    bold.faceName = "Arial";
    struct Case
    {
        const char *name;
        // Rows that create objects compare the returned slot as well, so a wrong slot number fails
        // the row even if the record is right.
        std::function<bool(WmfWriter &)> write;
        quint16 function;
        QByteArray params;  // of the last record before the end
    };
    // Single points are stored y first, but the points of a polyline or polygon x first. A
    // rectangle's far edges are position plus size, not QRect's right() and bottom(): (10, 20, 30,
    // 40) gives bottom 60 = 3c and right 40 = 28, where right() would be 39.
    const Case cases[] = {
        {"map mode", [](WmfWriter &w) { return w.setMapMode(wmf::MmAnisotropic); }, wmf::MetaSetMapMode,
         QByteArray::fromHex("0800")},
        {"window origin, y first", [](WmfWriter &w) { return w.setWindowOrg(QPoint(-5, 10)); },
         wmf::MetaSetWindowOrg, QByteArray::fromHex("0a00" "fbff")},
        {"window extent, height first", [](WmfWriter &w) { return w.setWindowExt(QSize(1050, 700)); },
         wmf::MetaSetWindowExt, QByteArray::fromHex("bc02" "1a04")},
        {"pen", [](WmfWriter &w) { return w.createPen(wmf::PsDash, 3, 0x00102030) == 0; },
         wmf::MetaCreatePenIndirect, QByteArray::fromHex("0100" "0300" "0000" "30201000")},
        {"hatched brush", [](WmfWriter &w) { return w.createBrush(wmf::BsHatched, 0x0000FF, wmf::HsCross) == 0; },
         wmf::MetaCreateBrushIndirect, QByteArray::fromHex("0200" "ff000000" "0400")},
        {"font with escapement, name in a 32-byte field", [&](WmfWriter &w) { return w.createFont(bold) == 0; },
         wmf::MetaCreateFontIndirect,
         QByteArray::fromHex("7bff" "0000" "8403" "8403" "bc02" "01" "00" "00" "cc" "00000000") + "Arial"
             + QByteArray(27, '\0')},
        {"select",
         [](WmfWriter &w) { return w.createPen(wmf::PsSolid, 1, 0) == 0 && w.createBrush(wmf::BsNull, 0) == 1
                                   && w.selectObject(1); },
         wmf::MetaSelectObject, QByteArray::fromHex("0100")},
        {"background colour", [](WmfWriter &w) { return w.setBkColor(0xFFFFFF); }, wmf::MetaSetBkColor,
         QByteArray::fromHex("ffffff00")},
        {"background mode", [](WmfWriter &w) { return w.setBkMode(wmf::Opaque); }, wmf::MetaSetBkMode,
         QByteArray::fromHex("0200")},
        {"move to", [](WmfWriter &w) { return w.moveTo(QPoint(3, -4)); }, wmf::MetaMoveTo,
         QByteArray::fromHex("fcff" "0300")},
        {"line to the range's ends", [](WmfWriter &w) { return w.lineTo(QPoint(32767, -32768)); }, wmf::MetaLineTo,
         QByteArray::fromHex("0080" "ff7f")},
        {"polyline", [](WmfWriter &w) { return w.polyline({QPoint(1, 2), QPoint(3, 4)}); }, wmf::MetaPolyline,
         QByteArray::fromHex("0200" "0100" "0200" "0300" "0400")},
        {"polygon", [](WmfWriter &w) { return w.polygon({QPoint(0, 0), QPoint(10, 0), QPoint(5, -7)}); },
         wmf::MetaPolygon, QByteArray::fromHex("0300" "0000" "0000" "0a00" "0000" "0500" "f9ff")},
        {"rectangle, bottom right first", [](WmfWriter &w) { return w.rectangle(QRect(10, 20, 30, 40)); },
         wmf::MetaRectangle, QByteArray::fromHex("3c00" "2800" "1400" "0a00")},
        {"text, odd length padded", [](WmfWriter &w) { return w.textOut(QPoint(5, 6), "600"); }, wmf::MetaTextOut,
         QByteArray::fromHex("0300" "363030" "00" "0600" "0500")},
        {"plain ExtTextOut", [](WmfWriter &w) { return w.extTextOut(QPoint(5, 6), "R1"); }, wmf::MetaExtTextOut,
         QByteArray::fromHex("0600" "0500" "0200" "0000" "5231")},
        {"opaque ExtTextOut with rectangle and advances",
         [](WmfWriter &w) {
             // Here the rectangle goes left, top, right, bottom, unlike the one in the rectangle
             // record: 1, 2, 1 + 10 = 0b, 2 + 20 = 16. The three text bytes are padded to four
             // before the advances, which must start on a word.
             return w.extTextOut(QPoint(5, 6), "abc", wmf::EtoOpaque, QRect(1, 2, 10, 20), {7, 8, 9});
         },
         wmf::MetaExtTextOut,
         QByteArray::fromHex("0600" "0500" "0300" "0200" "0100" "0200" "0b00" "1600" "616263" "00" "0700" "0800"
                             "0900")},
    };
    for (const Case &c : cases) {
        WmfWriter w;
        ASSERT_TRUE(c.write(w)) << c.name << ": " << w.errorString().toStdString();
        const Metafile m = parsed(w.data());
        ASSERT_GE(m.records.size(), 2) << c.name;
        // The end record is last, so the record under test is the one before it. The "select" row
        // writes two create records first, and those are not looked at.
        const Record &r = m.records[m.records.size() - 2];
        EXPECT_EQ(r.function, c.function) << c.name;
        // Compared as hex text so that a failure prints readable bytes.
        EXPECT_EQ(r.params.toHex().toStdString(), c.params.toHex().toStdString()) << c.name;
    }
}

// A refused call has to do three things: return failure, set an error text and leave the output
// byte for byte as it was.
TEST(WmfWriter, ValuesOutsideTheFormatAreReportedAndLeaveNothing)
{
    WmfFont tall;
    tall.height = 40000;
    WmfFont longName;
    // The name field has 32 bytes and one is needed for the closing zero, so 32 letters are one
    // too many.
    longName.faceName = QByteArray(32, 'a');
    WmfFont heavy;
    heavy.weight = 1001;
    // One more than 32767, the largest signed 16-bit number.
    QList<QPoint> tooMany(32768, QPoint(0, 0));
    struct Case
    {
        const char *name;
        // Returns true if the writer accepted the value. The create functions return a slot
        // instead, so their rows test for >= 0 and a negative result counts as a refusal.
        std::function<bool(WmfWriter &)> write;
    };
    // Values are chosen just past a limit where that matters. In the rectangle row x and width
    // each fit, but the right edge, 32000 + 800 = 32800, does not. In the polygon row the bad
    // point comes second, so the good one before it must not be left behind.
    const Case cases[] = {
        {"x past 32767", [](WmfWriter &w) { return w.moveTo(QPoint(32768, 0)); }},
        {"y below -32768", [](WmfWriter &w) { return w.lineTo(QPoint(0, -32769)); }},
        {"one polygon point out of range",
         [](WmfWriter &w) { return w.polygon({QPoint(0, 0), QPoint(70000, 0), QPoint(0, 5)}); }},
        {"polyline point out of range", [](WmfWriter &w) { return w.polyline({QPoint(0, 0), QPoint(0, 40000)}); }},
        {"more points than a count holds", [&](WmfWriter &w) { return w.polygon(tooMany); }},
        {"rectangle's right edge", [](WmfWriter &w) { return w.rectangle(QRect(32000, 0, 800, 10)); }},
        {"window origin", [](WmfWriter &w) { return w.setWindowOrg(QPoint(40000, 0)); }},
        {"window extent", [](WmfWriter &w) { return w.setWindowExt(QSize(33000, 10)); }},
        {"pen width", [](WmfWriter &w) { return w.createPen(wmf::PsSolid, 40000, 0) >= 0; }},
        {"pen colour with a high byte", [](WmfWriter &w) { return w.createPen(wmf::PsSolid, 1, 0x01000000) >= 0; }},
        {"brush colour of a system colour", [](WmfWriter &w) { return w.createBrush(wmf::BsSolid, 0x80000005) >= 0; }},
        {"background colour", [](WmfWriter &w) { return w.setBkColor(0xFF000000); }},
        {"font height", [&](WmfWriter &w) { return w.createFont(tall) >= 0; }},
        {"font name without room for its zero", [&](WmfWriter &w) { return w.createFont(longName) >= 0; }},
        {"font weight", [&](WmfWriter &w) { return w.createFont(heavy) >= 0; }},
        {"text position", [](WmfWriter &w) { return w.textOut(QPoint(0, 40000), "1"); }},
        {"text longer than a length holds",
         [](WmfWriter &w) { return w.textOut(QPoint(0, 0), QByteArray(32768, 'x')); }},
        {"advances not one per byte", [](WmfWriter &w) { return w.extTextOut(QPoint(0, 0), "12", 0, {}, {5}); }},
        {"advance out of range", [](WmfWriter &w) { return w.extTextOut(QPoint(0, 0), "1", 0, {}, {40000}); }},
        {"clipping rectangle out of range",
         [](WmfWriter &w) { return w.extTextOut(QPoint(0, 0), "1", wmf::EtoClipped, QRect(0, 0, 40000, 5)); }},
        {"selecting an empty slot", [](WmfWriter &w) { return w.selectObject(0); }},
    };
    for (const Case &c : cases) {
        WmfWriter w;
        ASSERT_TRUE(w.comment("IB"));
        // The whole output is compared, so a header field changed by a refused call would be
        // noticed too.
        const QByteArray before = w.data();
        EXPECT_FALSE(c.write(w)) << c.name;
        EXPECT_FALSE(w.errorString().isEmpty()) << c.name;
        EXPECT_EQ(w.data(), before) << c.name;
    }
    // Without a rectangle option the rectangle is not written, so its range does not matter.
    WmfWriter w;
    // The same rectangle is refused above with EtoClipped; only the option differs.
    EXPECT_TRUE(w.extTextOut(QPoint(0, 0), "1", 0, QRect(0, 0, 40000, 5)));
}

TEST(WmfWriter, HeaderCountsSizeLargestRecordAndObjects)
{
    WmfWriter w;
    ASSERT_TRUE(w.comment("CB0"));
    // The largest record is put between two smaller ones, so neither the first nor the last size
    // can pass for the maximum.
    ASSERT_TRUE(w.comment(QByteArray(40, 'x')));
    ASSERT_TRUE(w.comment("CE0"));
    // Objects take the lowest free slot; the table's size is the most that
    // were alive at once.
    EXPECT_EQ(w.createPen(wmf::PsSolid, 1, 0), 0);
    EXPECT_EQ(w.createBrush(wmf::BsSolid, 0), 1);
    EXPECT_TRUE(w.deleteObject(0));
    // Slot 0 is free again and is used before the table grows. The next pen finds 0 and 1 taken
    // and gets 2, so four objects were created but only three slots are needed.
    EXPECT_EQ(w.createPen(wmf::PsSolid, 1, 0), 0);
    EXPECT_EQ(w.createPen(wmf::PsSolid, 1, 0), 2);
    EXPECT_FALSE(w.deleteObject(5));
    EXPECT_FALSE(w.selectObject(3));
    // Record sizes are whole words, so 3 bytes of parameters cannot be expressed, and the writer
    // refuses them instead of padding.
    EXPECT_FALSE(w.addRecord(0x0214, QByteArray(3, '\0'))) << "odd parameter bytes";

    const QByteArray bytes = w.data();
    const Metafile m = parsed(bytes);
    EXPECT_EQ(m.type, 1);
    EXPECT_EQ(m.headerWords, 9);
    EXPECT_EQ(m.version, 0x0300);
    EXPECT_EQ(m.objects, 3);
    EXPECT_EQ(m.members, 0);
    // 3 words of record header, 2 for the escape function and the byte count, and 20 for the 40
    // bytes of text.
    EXPECT_EQ(m.maxRecord, 3u + 2 + 20);
    EXPECT_EQ(m.sizeWords, quint32(bytes.size() / 2));
    // Three comments, four creations, one deletion and the end record. The three refused calls
    // have added nothing.
    ASSERT_EQ(m.records.size(), 9);
    EXPECT_EQ(m.records[5].function, wmf::MetaDeleteObject);
    EXPECT_EQ(m.records[5].params, QByteArray::fromHex("0000"));
}

TEST(WmfWriter, PlaceableHeader)
{
    WmfWriter w;
    EXPECT_FALSE(w.setPlaceableHeader(QRect(0, 0, 40000, 10), 1440));
    EXPECT_FALSE(w.setPlaceableHeader(QRect(0, 0, 10, 10), 0));
    // The far edges are again position plus size: -5 + 1005 = 1000 (e803) and 1500 (dc05),
    // followed by 1440 units per inch (a005).
    ASSERT_TRUE(w.setPlaceableHeader(QRect(-5, 0, 1005, 1500), 1440));
    ASSERT_TRUE(w.comment("ZB0"));
    const QByteArray bytes = w.data();
    // The checksum in bytes 20 and 21 is left out here because parsed verifies it below.
    EXPECT_EQ(bytes.left(20), QByteArray::fromHex("d7cdc69a" "0000" "fbff" "0000" "e803" "dc05" "a005" "00000000"));
    const Metafile m = parsed(bytes);
    EXPECT_TRUE(m.placeable);
    EXPECT_EQ(m.sizeWords, quint32((bytes.size() - 22) / 2)) << "the placeable header is not counted";
}

TEST(WmfWriter, CommentTooLongIsRefusedAndLeavesNothing)
{
    WmfWriter w;
    // The byte count is an unsigned 16-bit field, so a comment may have 65535 bytes, while text is
    // refused from 32768 on.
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

    // save does not create missing folders: it fails with an error text and leaves nothing at the
    // path.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/pic.wmf"));
    EXPECT_FALSE(w.save(missing));
    EXPECT_FALSE(w.errorString().isEmpty());
    EXPECT_FALSE(QFile::exists(missing));

    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(w.write(&buffer));
    EXPECT_EQ(buffer.data(), w.data());
    // A device that is open but not for writing makes write return false.
    QBuffer readOnly;
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_FALSE(w.write(&readOnly));
}

// A picture the disk cannot take says the disk's reason, not "Unknown
// error", and leaves nothing under its name.
TEST(WmfWriter, APictureTheDiskCannotTakeTellsTheDisksReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WmfWriter w;
    // Over 240,000 bytes in all, far more than the 1000 given to ScopedFullDisk below.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(w.comment(QByteArray(60000, 'a')));
    const QString path = dir.filePath(QStringLiteral("pic.wmf"));
    {
        // The block ends the object's life before the checks that follow, so they run after its
        // destructor.
        const ScopedFullDisk full(1000);
        ASSERT_TRUE(full.Set());
        EXPECT_FALSE(w.save(path));
    }
    // The expected text is taken from strerror, so it follows the system's own wording for EFBIG
    // and is not spelled out here.
    EXPECT_EQ(w.errorString().toStdString(), std::strerror(EFBIG));
    EXPECT_FALSE(QFile::exists(path));
}
