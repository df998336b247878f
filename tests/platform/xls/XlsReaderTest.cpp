#include "platform/xls/CompoundFile.h"
#include "platform/xls/XlsReader.h"
#include "platform/xls/XlsRecords.h"
#include "platform/xls/XlsWriter.h"
#include "tests/platform/xls/BiffBytes.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

using namespace xls::records;
using namespace biffbytes;

QByteArray f64(double v)
{
    quint64 bits;
    memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    return QByteArray(b, 8);
}

// A text as LABEL and STRING hold it in BIFF8: length, flags, characters.
QByteArray unicodeText(const QString &text)
{
    return le16(quint16(text.size())) + QByteArray(1, '\1') + utf16(text);
}

QByteArray formula(int row, int column, const QByteArray &value)
{
    return record(FORMULA, cellAt(row, column) + value + le16(0) + le32(0) + le16(3) + QByteArray("\x1E\x01\x00", 3));
}

QByteArray special(quint8 type, quint8 value = 0)
{
    return QByteArray(1, char(type)) + '\0' + QByteArray(1, char(value)) + QByteArray(3, '\0') + le16(0xFFFF);
}

// A workbook stream made record by record: the globals, then each sheet
// between its BOF and EOF, the sheets' positions filled in.
struct Book
{
    struct Sheet
    {
        Sheet(const QString &name, const QByteArray &records, quint8 type = 0, const QByteArray &rawName = {})
            : name(name), records(records), type(type), rawName(rawName)
        {
        }
        QString name;
        QByteArray records;
        quint8 type;
        QByteArray rawName; // an 8-bit name of an Excel 5.0 workbook
    };
    quint16 version = 0x0600;
    QByteArray globals; // before the sheet list
    QList<Sheet> sheets;
    QByteArray after; // after the sheet list: the shared texts

    QByteArray bof(quint16 kind) const
    {
        return record(BOF, le16(version) + le16(kind) + QByteArray(version == 0x0600 ? 12 : 4, '\0'));
    }

    // The sheets' records in the stream in the reverse order of the list.
    bool reversed = false;

    QByteArray Stream() const
    {
        QList<QByteArray> names;
        qint64 listSize = 0;
        for (const Sheet &s : sheets) {
            QByteArray name = s.rawName.isNull()
                                  ? QByteArray(1, char(s.name.size())) + QByteArray(1, '\1') + utf16(s.name)
                                  : QByteArray(1, char(s.rawName.size())) + s.rawName;
            names.append(name);
            listSize += 4 + 6 + name.size();
        }
        QByteArray out = bof(0x0005) + globals;
        QList<QByteArray> bodies;
        for (const Sheet &s : sheets)
            bodies.append(bof(0x0010) + s.records + record(EOF_));
        QList<qsizetype> order;
        for (qsizetype i = 0; i < sheets.size(); ++i)
            order.append(reversed ? sheets.size() - 1 - i : i);
        QList<qint64> positions(sheets.size());
        qint64 pos = out.size() + listSize + after.size() + 4;
        for (qsizetype i : order) {
            positions[i] = pos;
            pos += bodies[i].size();
        }
        for (qsizetype i = 0; i < sheets.size(); ++i)
            out += record(BOUNDSHEET, le32(quint32(positions[i])) + QByteArray(1, '\0') + QByteArray(1, char(sheets[i].type)) +
                                       names[i]);
        out += after + record(EOF_);
        for (qsizetype i : order)
            out += bodies[i];
        return out;
    }
};

// The shared text table of `texts`, each in two bytes a character when
// it holds one past Latin-1, written whole into one SST record.
QByteArray sst(const QStringList &texts)
{
    QByteArray data = le32(quint32(texts.size())) + le32(quint32(texts.size()));
    for (const QString &t : texts) {
        const bool wide = std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() > 0xFF; });
        data += le16(quint16(t.size())) + QByteArray(1, wide ? '\1' : '\0') + (wide ? utf16(t) : t.toLatin1());
    }
    return record(SST, data);
}

// A compound file of one stream, laid out by hand: in the mini stream when
// `mini`, in sectors of 1 << shift bytes (9: version 3, 12: version 4);
// `more` empty streams after it in the directory, each the left child of
// the one before.
QByteArray compound(const QByteArray &stream, bool mini, int shift = 9, const QString &name = QStringLiteral("Workbook"),
                    int more = 0)
{
    const qint64 size = qint64(1) << shift;
    const auto sectorsFor = [size](qint64 bytes) { return (bytes + size - 1) / size; };
    QByteArray container = stream; // the mini stream, or the stream itself
    if (mini)
        container.append(QByteArray((64 - container.size() % 64) % 64, '\0'));
    const qint64 dataSectors = sectorsFor(container.size());
    const qint64 miniFat = dataSectors;
    const qint64 dir = dataSectors + (mini ? 1 : 0);
    const qint64 dirSectors = sectorsFor(128 * (2 + more));
    const qint64 fat = dir + dirSectors;
    qint64 fatSectors = 1;
    while (fatSectors * (size / 4) < fat + fatSectors)
        ++fatSectors;
    const qint64 sectors = fat + fatSectors;
    QByteArray out(size * (1 + sectors), '\0');
    const auto put16 = [&out](qint64 pos, quint16 v) { qToLittleEndian(v, out.data() + pos); };
    const auto put32 = [&out](qint64 pos, quint32 v) { qToLittleEndian(v, out.data() + pos); };
    const auto sectorAt = [size](qint64 s) { return size * (1 + s); };
    memcpy(out.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put16(24, 0x3E);
    put16(26, shift == 9 ? 3 : 4);
    put16(28, 0xFFFE);
    put16(30, quint16(shift));
    put16(32, 6);
    put32(44, quint32(fatSectors));
    put32(48, quint32(dir));
    put32(56, 4096);
    put32(60, mini ? quint32(miniFat) : 0xFFFFFFFE);
    put32(64, mini ? 1 : 0);
    put32(68, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i)
        put32(76 + 4 * i, i < fatSectors ? quint32(fat + i) : 0xFFFFFFFF);
    memcpy(out.data() + sectorAt(0), container.constData(), size_t(container.size()));
    // Sector table.
    const auto setFat = [&](qint64 s, quint32 v) { put32(sectorAt(fat + s / (size / 4)) + 4 * (s % (size / 4)), v); };
    for (qint64 s = 0; s < fatSectors * (size / 4); ++s)
        setFat(s, 0xFFFFFFFF);
    const auto chain = [&](qint64 first, qint64 count) {
        for (qint64 s = first; s < first + count; ++s)
            setFat(s, s + 1 < first + count ? quint32(s + 1) : 0xFFFFFFFE);
    };
    chain(0, dataSectors);
    if (mini)
        chain(miniFat, 1);
    chain(dir, dirSectors);
    for (qint64 s = fat; s < sectors; ++s)
        setFat(s, 0xFFFFFFFD);
    if (mini) {
        const qint64 count = container.size() / 64;
        for (qint64 s = 0; s < size / 4; ++s)
            put32(sectorAt(miniFat) + 4 * s, s < count ? (s + 1 < count ? quint32(s + 1) : 0xFFFFFFFE) : 0xFFFFFFFF);
    }
    // Directory: the root, the stream, the empty ones.
    const auto entry = [&](qint64 index, const QString &n, quint8 type, quint32 left, quint32 child, quint32 start,
                           quint32 length) {
        const qint64 e = sectorAt(dir + index * 128 / size) + index * 128 % size;
        for (int i = 0; i < n.size(); ++i)
            put16(e + 2 * i, n.at(i).unicode());
        put16(e + 64, quint16(2 * (n.size() + 1)));
        out[e + 66] = char(type);
        out[e + 67] = 1;
        put32(e + 68, left);
        put32(e + 72, 0xFFFFFFFF);
        put32(e + 76, child);
        put32(e + 116, start);
        put32(e + 120, length);
    };
    entry(0, QStringLiteral("Root Entry"), 5, 0xFFFFFFFF, 1, mini ? 0 : 0xFFFFFFFE, mini ? quint32(container.size()) : 0);
    entry(1, name, 2, more > 0 ? 2 : 0xFFFFFFFF, 0xFFFFFFFF, 0, quint32(stream.size()));
    for (qint64 i = 2; i < 2 + more; ++i)
        entry(i, QStringLiteral("E%1").arg(i), 2, i + 1 < 2 + more ? quint32(i + 1) : 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE, 0);
    return out;
}

// Every sheet as our reader sees it: the name, then one line per cell.
struct Dump
{
    QString text;
    QList<int> columns;
};

Dump readAll(const QByteArray &file, bool lastOnly = false, qint64 budget = xls::kReadBudget)
{
    Dump dump;
    xls::ReadWalk walk;
    walk.lastOnly = lastOnly;
    walk.begin = [&dump](const QString &name) { dump.text += QLatin1Char('#') + name + QLatin1Char('\n'); };
    walk.cell = [&dump](const xls::ReadCell &c) {
        dump.text += QStringLiteral("%1,%2 ").arg(c.row).arg(c.column);
        switch (c.kind) {
        case xls::ReadCell::Kind::Number:
            dump.text += QString::number(c.number, 'g', QLocale::FloatingPointShortest);
            break;
        case xls::ReadCell::Kind::Text:
            dump.text += QLatin1Char('\'') + c.text + QLatin1Char('\'');
            break;
        case xls::ReadCell::Kind::Uncomputed:
            dump.text += QStringLiteral("?");
            break;
        case xls::ReadCell::Kind::Boolean:
            dump.text += QStringLiteral("bool ") + c.text;
            break;
        }
        dump.text += QLatin1Char('\n');
    };
    walk.end = [&dump](int columns) { dump.columns.append(columns); };
    QByteArray bytes = file;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    xls::ReadWorkbook(device, walk, budget);
    return dump;
}

std::optional<xls::ReadError::Reason> refusal(const QByteArray &file, qint64 budget = xls::kReadBudget,
                                              QString *sheet = nullptr, QString *detail = nullptr)
{
    try {
        readAll(file, false, budget);
    } catch (const xls::ReadError &e) {
        if (sheet)
            *sheet = e.sheet;
        if (detail)
            *detail = QString::fromUtf8(e.what());
        return e.reason;
    }
    return std::nullopt;
}

QString python(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Every kind of cell record, and texts split over the shared table's
// continuation records as Excel splits them: the characters of one text
// run on into the next record after a flags byte that may change their
// width; rich-text runs and phonetic data run on without one.
TEST(XlsReader, ReadsEveryKindOfCellAndSplitText)
{
    const QString latinHead(6000, QLatin1Char('a'));
    const QString wideTail(3000, QChar(0x0416));
    // Text 0: 6,000 one-byte characters, then 3,000 two-byte ones in the
    // next record after its flags. Text 1: two rich-text runs and six bytes
    // of phonetic data, the second run in the next record. Text 2: plain.
    const QByteArray first = le32(4) + le32(3) + le16(quint16(latinHead.size() + wideTail.size())) +
                             QByteArray(1, '\0') + latinHead.toLatin1();
    const QByteArray second = QByteArray(1, '\1') + utf16(wideTail) + le16(2) + QByteArray(1, '\x0C') + le16(2) +
                              le32(6) + QByteArray("ab") + le32(0x00010000);
    const QByteArray third = le32(0x00020001) + QByteArray(6, 'x') + le16(5) + QByteArray(1, '\0') + QByteArray("White");
    Book book;
    book.after = record(SST, first) + record(CONTINUE, second) + record(CONTINUE, third);
    book.sheets.append({QStringLiteral("Прайс"),
                        record(DIMENSIONS, le32(0) + le32(65536) + le16(0) + le16(256) + le16(0)) +
                            record(LABELSST, cellAt(0, 0) + le32(0)) + record(LABELSST, cellAt(0, 1) + le32(1)) +
                            record(LABELSST, cellAt(0, 2) + le32(2)) + record(LABEL, cellAt(1, 0) + unicodeText(QStringLiteral("Створка"))) +
                            record(NUMBER, cellAt(1, 1) + f64(0.1 + 0.2)) + record(RK, cellAt(1, 2) + le32(quint32(-12345) << 2 | 2)) +
                            record(RK, cellAt(1, 3) + le32(quint32(1234) << 2 | 3)) +
                            record(RK, cellAt(1, 4) + le32(0x3FF40000 | 0)) + // 1.25 in the high 30 bits
                            record(MULRK, cellAt(2, 1).left(4) + le16(15) + le32(2 << 2 | 2) + le16(15) + le32(3 << 2 | 2) +
                                           le16(15) + le32(0x40590000 | 1) + le16(3)) + // 2, 3, 100 / 100
                            record(BOOLERR, cellAt(3, 0) + QByteArray("\x01\x00", 2)) +
                            record(BOOLERR, cellAt(3, 1) + QByteArray("\x07\x01", 2)) + formula(4, 0, f64(42.5)) +
                            formula(4, 1, special(0)) + record(SHRFMLA, QByteArray(10, '\0')) +
                            record(STRING, unicodeText(QStringLiteral("итог"))) + formula(4, 2, special(1, 1)) +
                            formula(4, 3, special(2, 0x2A)) + formula(4, 4, special(3)) + formula(4, 5, special(0)) +
                            record(BLANK, cellAt(5, 9)) + record(MULBLANK, cellAt(6, 10).left(4) + le16(15) + le16(15) + le16(11))});
    const Dump dump = readAll(cfb::SingleStreamFile(QStringLiteral("Workbook"), book.Stream()));
    EXPECT_EQ(dump.text, QStringLiteral("#Прайс\n0,0 '") + latinHead + wideTail +
                             QStringLiteral("'\n0,1 'ab'\n0,2 'White'\n1,0 'Створка'\n1,1 0.30000000000000004\n"
                                            "1,2 -12345\n1,3 12.34\n1,4 1.25\n2,1 2\n2,2 3\n2,3 1\n3,0 bool 1\n3,1 '#DIV/0!'\n"
                                            "4,0 42.5\n4,1 'итог'\n4,2 bool 1\n4,3 '#N/A'\n4,5 ?\n"));
    EXPECT_EQ(dump.columns, QList<int>{12}) << "blanks count; the declared 256 columns do not";
}

// The workbook stream wherever the compound file keeps it: in the mini
// stream when short, in sectors of 4,096 bytes in a version 4 file; an
// Excel 5.0 workbook ("Book") with its texts in the code page it names.
TEST(XlsReader, ReadsEveryLayoutOfTheFileAndExcel5Texts)
{
    Book book;
    book.after = sst({QStringLiteral("Артикул")});
    book.sheets.append({QStringLiteral("Лист"), record(LABELSST, cellAt(0, 0) + le32(0)) + record(NUMBER, cellAt(0, 1) + f64(7))});
    const QByteArray stream = book.Stream();
    ASSERT_LT(stream.size(), 4096);
    const QString expected = QStringLiteral("#Лист\n0,0 'Артикул'\n0,1 7\n");
    EXPECT_EQ(readAll(compound(stream, true)).text, expected);
    EXPECT_EQ(readAll(compound(stream, true, 12)).text, expected);
    QByteArray padded = stream;
    padded.append(QByteArray(5000, '\0'));
    EXPECT_EQ(readAll(compound(padded, false, 12)).text, expected);

    Book old;
    old.version = 0x0500;
    old.globals = record(CODEPAGE, le16(1251));
    const QByteArray cyrillic = QByteArray::fromHex("cff0e0e9f1"); // "Прайс" in Windows-1251
    old.sheets.append({{}, record(LABEL, cellAt(0, 0) + le16(quint16(cyrillic.size())) + cyrillic) + record(RK, cellAt(0, 1) + le32(8 << 2 | 2)),
                       0, cyrillic});
    QByteArray oldStream = old.Stream();
    oldStream.append(QByteArray(4096, '\0'));
    EXPECT_EQ(readAll(compound(oldStream, false, 9, QStringLiteral("Book"))).text,
              QStringLiteral("#Прайс\n0,0 'Прайс'\n0,1 8\n"));
}

// Sheets come in the order the workbook lists them, whatever their order
// in the stream; only worksheets (no chart sheet), and with lastOnly the
// last; a chart inside a sheet brings records of its own that are no cells.
TEST(XlsReader, ReadsWorksheetsInTheWorkbooksOrder)
{
    Book book;
    const QByteArray chart = record(BOF, le16(0x0600) + le16(0x0020) + QByteArray(12, '\0')) + record(NUMBER, cellAt(9, 9) + f64(99)) +
                             record(EOF_);
    book.sheets.append({QStringLiteral("Первый"), record(NUMBER, cellAt(0, 0) + f64(1)) + chart + record(NUMBER, cellAt(1, 0) + f64(2))});
    book.sheets.append({QStringLiteral("Диаграмма"), record(NUMBER, cellAt(0, 0) + f64(5)), 2});
    book.sheets.append({QStringLiteral("Второй"), record(NUMBER, cellAt(0, 0) + f64(3))});
    const QByteArray stream = book.Stream();
    EXPECT_EQ(readAll(cfb::SingleStreamFile(QStringLiteral("Workbook"), stream)).text,
              QStringLiteral("#Первый\n0,0 1\n1,0 2\n#Второй\n0,0 3\n"));
    EXPECT_EQ(readAll(cfb::SingleStreamFile(QStringLiteral("Workbook"), stream), true).text,
              QStringLiteral("#Второй\n0,0 3\n"));

    book.reversed = true;
    EXPECT_EQ(readAll(cfb::SingleStreamFile(QStringLiteral("Workbook"), book.Stream())).text,
              QStringLiteral("#Первый\n0,0 1\n1,0 2\n#Второй\n0,0 3\n"));
}

// Files that are no workbook, or whose lengths, indexes and chains point
// past what they hold or into themselves, are refused for what they are.
TEST(XlsReader, RefusesWhatTheFileDoesNotHold)
{
    using R = xls::ReadError::Reason;
    Book book;
    book.after = sst({QStringLiteral("a")});
    book.sheets.append({QStringLiteral("Лист"), record(LABELSST, cellAt(0, 0) + le32(0))});
    const QByteArray good = cfb::SingleStreamFile(QStringLiteral("Workbook"), book.Stream());
    ASSERT_FALSE(refusal(good));
    const auto patched = [&good](qint64 pos, const QByteArray &bytes) {
        QByteArray out = good;
        out.replace(pos, bytes.size(), bytes);
        return out;
    };
    // The writer's layout: 8 stream sectors, the directory, the sector table.
    const qint64 dir = 512 * (1 + 8), fat = 512 * (1 + 9);
    const auto withSheet = [](const QByteArray &records, quint16 version = 0x0600) {
        Book b;
        b.version = version;
        b.after = sst({QStringLiteral("a")});
        b.sheets.append({QStringLiteral("Лист"), records});
        return cfb::SingleStreamFile(QStringLiteral("Workbook"), b.Stream());
    };
    Book twice = book;
    twice.sheets.append(book.sheets.first());
    QByteArray twiceStream = twice.Stream();
    {
        // The second sheet's position set to the first's: the list starts
        // after the BOF (20 bytes), each entry 20 bytes.
        ASSERT_EQ(qFromLittleEndian<quint16>(twiceStream.constData() + 40), BOUNDSHEET);
        twiceStream.replace(44, 4, twiceStream.mid(24, 4));
    }
    // A sheet inside a record of the sheet before it: the list starts after
    // the BOF (20 bytes), the first entry ("A") takes 14.
    Book nested;
    nested.sheets.append({QStringLiteral("A"), record(0x0099, Book().bof(0x0010) + record(NUMBER, cellAt(0, 0) + f64(1)) + record(EOF_))});
    nested.sheets.append({QStringLiteral("B"), {}});
    QByteArray nestedStream = nested.Stream();
    ASSERT_EQ(qFromLittleEndian<quint16>(nestedStream.constData() + 34), BOUNDSHEET);
    nestedStream.replace(38, 4, le32(qFromLittleEndian<quint32>(nestedStream.constData() + 24) + 20 + 4));
    Book locked = book;
    locked.globals = record(FILEPASS, QByteArray(54, '\0'));
    Book unknownCodePage;
    unknownCodePage.version = 0x0500;
    unknownCodePage.globals = record(CODEPAGE, le16(4660));
    unknownCodePage.sheets.append({{}, record(LABEL, cellAt(0, 0) + le16(3) + QByteArray("abc")), 0, QByteArray("Sheet")});
    Book truncatedText;
    truncatedText.after = record(SST, le32(1) + le32(1) + le16(50) + QByteArray(1, '\0') + QByteArray(10, 'a'));
    truncatedText.sheets = book.sheets;
    struct Case
    {
        const char *what;
        QByteArray file;
        R reason;
    };
    const QList<Case> cases{
        {"not a compound file", QByteArray("PK\x03\x04 not a workbook").repeated(100), R::NotWorkbook},
        {"an empty file", {}, R::NotWorkbook},
        {"no workbook stream", cfb::SingleStreamFile(QStringLiteral("Другое"), book.Stream()), R::NotWorkbook},
        {"a book Excel saved under a password", cfb::SingleStreamFile(QStringLiteral("EncryptedPackage"), QByteArray(5000, 'e')),
         R::Encrypted},
        {"a sector chain running into itself", patched(fat + 4 * 5, le32(2)), R::Damaged},
        {"a sector chain leaving the file", patched(fat + 4 * 5, le32(4000)), R::Damaged},
        {"a stream larger than the file", patched(dir + 128 + 120, le32(0x7FFFFFFF)), R::Damaged},
        {"a directory tree running into itself", patched(dir + 128 + 68, le32(1)), R::Damaged},
        {"a directory entry past the directory", patched(dir + 76, le32(4000)), R::Damaged},
        {"the sector table past the file", patched(76, le32(90000)), R::Damaged},
        {"a sector size no file has", patched(30, le16(16)), R::Damaged},
        {"a file cut short", good.left(512 * 5), R::Damaged},
        {"a file cut short inside a sector", good.left(good.size() - 700), R::Truncated},
        {"texts in a code page the system does not know",
         cfb::SingleStreamFile(QStringLiteral("Book"), unknownCodePage.Stream()), R::CodePage},
        {"no BOF first", cfb::SingleStreamFile(QStringLiteral("Workbook"), record(NUMBER, cellAt(0, 0) + f64(1))), R::Damaged},
        {"a BIFF version not read", withSheet({}, 0x0400), R::Damaged},
        {"a record longer than the stream",
         cfb::SingleStreamFile(QStringLiteral("Workbook"), book.Stream().left(book.Stream().size() - 4) + le16(0x0203) + le16(9000)),
         R::Damaged},
        {"a column past 256", withSheet(record(NUMBER, cellAt(0, 256) + f64(1))), R::Damaged},
        {"a cell record cut short", withSheet(record(NUMBER, cellAt(0, 0) + le32(1))), R::Damaged},
        {"MULRK of a broken length", withSheet(record(MULRK, cellAt(0, 0).left(4) + le16(15) + le32(1) + le16(1) + le16(0))), R::Damaged},
        {"MULRK past the last column",
         withSheet(record(MULRK, le16(0) + le16(255) + le16(15) + le32(2) + le16(15) + le32(2) + le16(256))), R::Damaged},
        {"two sheets in one place", cfb::SingleStreamFile(QStringLiteral("Workbook"), twiceStream), R::Damaged},
        {"a sheet inside a record of another", cfb::SingleStreamFile(QStringLiteral("Workbook"), nestedStream), R::Damaged},
        {"a text longer than the table", cfb::SingleStreamFile(QStringLiteral("Workbook"), truncatedText.Stream()),
         R::Damaged},
        {"a shared text that is not there", withSheet(record(LABELSST, cellAt(0, 0) + le32(1))), R::NoString},
        {"a password", cfb::SingleStreamFile(QStringLiteral("Workbook"), locked.Stream()), R::Encrypted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString sheet;
        QString detail;
        EXPECT_EQ(refusal(c.file, xls::kReadBudget, &sheet, &detail), c.reason);
        EXPECT_EQ(sheet, c.reason == R::NoString ? QStringLiteral("Лист") : QString());
        EXPECT_NE(detail, QStringLiteral("the workbook cannot be read")) << "the reason is told for the log";
    }
}

// A mini stream whose chain runs into itself, and a table of a million
// empty texts (three bytes each in the file, a slot each in memory) within
// a budget smaller than those slots.
TEST(XlsReader, RefusesMiniChainsInCirclesAndTextsPastTheBudget)
{
    Book book;
    book.sheets.append({QStringLiteral("Лист"), record(NUMBER, cellAt(0, 0) + f64(1))});
    QByteArray circle = compound(book.Stream(), true);
    // The mini sector table sits after the one sector of the mini stream.
    qToLittleEndian(quint32(0), circle.data() + 512 * 2);
    EXPECT_EQ(refusal(circle), xls::ReadError::Reason::Damaged);

    QByteArray empties = le32(1000000) + le32(1000000);
    QByteArray records;
    for (int i = 0; i < 1000000; ++i) {
        empties += QByteArray(3, '\0');
        if (empties.size() >= 8220) {
            records += record(records.isEmpty() ? SST : CONTINUE, empties);
            empties.clear();
        }
    }
    records += record(CONTINUE, empties);
    Book many;
    many.after = records;
    many.sheets = book.sheets;
    const QByteArray file = cfb::SingleStreamFile(QStringLiteral("Workbook"), many.Stream());
    EXPECT_EQ(refusal(file, 16 << 20), xls::ReadError::Reason::TooLarge);
    EXPECT_FALSE(refusal(file, 128 << 20));
}

// Progress comes in order up to the whole, and a throw from it ends the
// read there.
TEST(XlsReader, ReportsProgressAndStopsWhenToldTo)
{
    QList<xls::Cell> cells;
    for (int r = 0; r < 20000; ++r)
        cells.append(xls::Cell::Text(r, 0, QStringLiteral("Материал %1").arg(r)));
    QByteArray file = xls::WriteWorkbook({{QStringLiteral("Прайс"), cells}});
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    QList<double> reports;
    int cellsSeen = 0;
    xls::ReadWalk walk;
    walk.cell = [&cellsSeen](const xls::ReadCell &) { ++cellsSeen; };
    walk.progress = [&reports](qint64 done, qint64 total) { reports.append(double(done) / double(total)); };
    xls::ReadWorkbook(device, walk);
    EXPECT_EQ(cellsSeen, 20000);
    ASSERT_GT(reports.size(), 4);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.last(), 1.0);

    struct Stop
    {
    };
    cellsSeen = 0;
    int calls = 0;
    walk.progress = [&calls](qint64, qint64) {
        if (++calls == 2)
            throw Stop();
    };
    EXPECT_THROW(xls::ReadWorkbook(device, walk), Stop);
    EXPECT_LT(cellsSeen, 20000);

    // A directory of 50,000 entries is walked under the same reports.
    Book book;
    book.sheets.append({QStringLiteral("Лист"), record(NUMBER, cellAt(0, 0) + f64(1))});
    QByteArray large = compound(book.Stream(), true, 9, QStringLiteral("Workbook"), 50000);
    QBuffer largeDevice(&large);
    largeDevice.open(QIODevice::ReadOnly);
    QList<qint64> done;
    walk.progress = [&done](qint64 at, qint64) {
        done.append(at);
        if (done.size() == 5)
            throw Stop();
    };
    EXPECT_THROW(xls::ReadWorkbook(largeDevice, walk), Stop);
    EXPECT_EQ(done, QList<qint64>(5, 0)) << "all of them before the first record";
    walk.progress = nullptr;
    EXPECT_EQ(readAll(large).text, QStringLiteral("#Лист\n0,0 1\n"));
}

// What xlwt, another implementation of the format, writes: texts (over
// the continuation records, rich ones among them), numbers it writes as RK
// and as NUMBER, booleans, errors, a formula, read as xlrd reads them.
TEST(XlsReader, ReadsWhatXlwtWritesAsXlrdDoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("xlwt.xls"));
    python(QStringLiteral(R"(
import sys, xlwt
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Заметки')
ws.write(0, 0, 'прочее')
ws = wb.add_sheet('Прайс')
values = ['Артикул', 'Ж' * 9000, 'a' * 9000 + 'Я', 1, -7, 0.1, 1234.5678, 1e300, -2.5e-10, 65536 * 65536, 12.34]
for c, v in enumerate(values):
    ws.write(1 + c // 5, c % 5, v)
ws.write(4, 0, True)
ws.write(4, 1, False)
ws.row(4).set_cell_error(2, '#DIV/0!')
ws.write(4, 3, xlwt.Formula('B3*2'))
ws.write_rich_text(5, 0, ['Рама ', ('жирная', xlwt.easyfont('bold true')), ' часть'])
ws.write(7, 6, 'край')
wb.save(sys.argv[1])
)"),
           {path});
    const QString xlrd = python(QStringLiteral(R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for s in book.sheets():
    print('#' + s.name)
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_TEXT and cell.value:
                print("%d,%d '%s'" % (r, c, cell.value))
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                print('%d,%d %r' % (r, c, cell.value))
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                print("%d,%d bool %d" % (r, c, cell.value))
            elif cell.ctype == xlrd.XL_CELL_ERROR:
                print("%d,%d '%s'" % (r, c, xlrd.error_text_from_code[cell.value]))
)"),
                                {path});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Dump dump = readAll(file.readAll());
    // Numbers compared as the doubles the texts read back as.
    const auto normal = [](const QString &text) {
        QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : lines) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            bool number = false;
            const double v = space > 0 ? line.mid(space + 1).toDouble(&number) : 0;
            if (number)
                line = line.left(space + 1) + QString::number(v, 'g', 17);
        }
        return lines.join(QLatin1Char('\n'));
    };
    EXPECT_EQ(normal(dump.text), normal(xlrd));
    EXPECT_EQ(dump.columns, (QList<int>{1, 7}));
}
