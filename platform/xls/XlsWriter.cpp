#include "platform/xls/XlsWriter.h"

#include "platform/xls/CompoundFile.h"
#include "platform/xls/XlsRecords.h"

#include <QHash>
#include <QSet>
#include <QtEndian>

#include <algorithm>

namespace xls {

namespace {

using namespace records;

constexpr int kMaxRecordData = 8224;
constexpr quint16 kCellXf = 15; // the first cell format after the 15 style formats
constexpr quint16 kUtf16 = 1200;

class Stream
{
public:
    QByteArray bytes;

    qint64 pos() const { return bytes.size(); }
    void u8(quint8 v) { bytes.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    void f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        bytes.append(b, 8);
    }
    void header(quint16 type, int size)
    {
        u16(type);
        u16(quint16(size));
    }
    void record16(quint16 type, quint16 value)
    {
        header(type, 2);
        u16(value);
    }
    void patch32(qint64 at, quint32 v) { qToLittleEndian(v, bytes.data() + at); }
};

bool fitsLatin1(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Characters as one byte each when they all fit, else as UTF-16.
void appendChars(QByteArray &out, QStringView text, bool wide)
{
    if (wide) {
        for (QChar c : text) {
            char b[2];
            qToLittleEndian(c.unicode(), b);
            out.append(b, 2);
        }
    } else {
        for (QChar c : text)
            out.append(char(c.unicode()));
    }
}

void bof(Stream &s, quint16 kind)
{
    s.header(BOF, 16);
    s.u16(0x0600); // BIFF8
    s.u16(kind);
    s.u16(0x0DBB); // build
    s.u16(0x07CC); // year
    s.u32(0);      // file history
    s.u32(6);      // lowest version that can read it
}

void font(Stream &s)
{
    const QByteArray name("Arial");
    s.header(FONT, 16 + name.size());
    s.u16(200);    // 10 points in twips
    s.u16(0);      // no italics, no strike-out
    s.u16(0x7FFF); // automatic colour
    s.u16(400);    // normal weight
    s.u16(0);      // no super- or subscript
    s.u8(0);       // no underline
    s.u8(2);       // swiss family
    s.u8(1);       // default character set
    s.u8(0);
    s.u8(quint8(name.size()));
    s.u8(0); // one byte a character
    s.bytes.append(name);
}

void xf(Stream &s, bool style)
{
    s.header(XF, 20);
    s.u16(0);                        // font
    s.u16(0);                        // "General" number format
    s.u16(style ? 0xFFF5 : 0x0001);  // style (no parent) or locked cell of style 0
    s.u8(0x20);                      // bottom-aligned, general horizontal alignment
    s.u8(0);                         // no rotation
    s.u8(0);                         // no indent
    s.u8(style ? 0xF4 : 0xF8);       // attributes the format sets
    s.u32(0x20400000);               // no borders, automatic border colours
    s.u32(0x00102040);
    s.u16(0x20C0);                   // no fill, automatic pattern colours
}

void shortName(Stream &s, const QString &name)
{
    const bool wide = !fitsLatin1(name);
    s.u8(quint8(name.size()));
    s.u8(wide ? 1 : 0);
    appendChars(s.bytes, name, wide);
}

// The shared string table: SST followed by as many CONTINUE records as the
// strings take, with a string's header never split from its first character
// and a character never split; then the index EXTSST, which points at the
// first string of every bucket.
void sharedStrings(Stream &s, const QStringList &strings, quint32 total)
{
    const int perBucket = std::max<int>(8, int((strings.size() + 127) / 128));
    struct Bucket
    {
        quint32 streamPos;
        quint16 recordOffset;
    };
    QList<Bucket> buckets;

    QByteArray record;
    quint16 type = SST;
    auto flush = [&] {
        s.header(type, int(record.size()));
        s.bytes.append(record);
        record.clear();
        type = CONTINUE;
    };
    {
        char b[4];
        qToLittleEndian(total, b);
        record.append(b, 4);
        qToLittleEndian(quint32(strings.size()), b);
        record.append(b, 4);
    }
    for (int i = 0; i < strings.size(); ++i) {
        const QString &text = strings.at(i);
        const bool wide = !fitsLatin1(text);
        const int charSize = wide ? 2 : 1;
        if (record.size() + 3 + (text.isEmpty() ? 0 : charSize) > kMaxRecordData)
            flush();
        if (i % perBucket == 0)
            buckets.append({quint32(s.pos() + 4 + record.size()), quint16(4 + record.size())});
        char b[2];
        qToLittleEndian(quint16(text.size()), b);
        record.append(b, 2);
        record.append(char(wide ? 1 : 0));
        qsizetype done = 0;
        while (done < text.size()) {
            qsizetype room = (kMaxRecordData - record.size()) / charSize;
            if (room == 0) {
                flush();
                record.append(char(wide ? 1 : 0)); // the rest's own flags
                room = (kMaxRecordData - 1) / charSize;
            }
            const qsizetype n = std::min(room, text.size() - done);
            appendChars(record, QStringView(text).mid(done, n), wide);
            done += n;
        }
    }
    flush();

    s.header(EXTSST, int(2 + 8 * buckets.size()));
    s.u16(quint16(perBucket));
    for (const Bucket &b : std::as_const(buckets)) {
        s.u32(b.streamPos);
        s.u16(b.recordOffset);
        s.u16(0);
    }
}

struct SheetCells
{
    QList<Cell> cells; // sorted, one per place
    quint32 rows = 0;  // last row + 1
    quint16 firstColumn = 0;
    quint16 columns = 0; // last column + 1
    quint32 firstRow = 0;
};

SheetCells prepare(const Sheet &sheet)
{
    SheetCells out;
    out.cells = sheet.cells;
    std::stable_sort(out.cells.begin(), out.cells.end(), [](const Cell &a, const Cell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    // A later cell at the same place wins.
    QList<Cell> unique;
    unique.reserve(out.cells.size());
    for (const Cell &c : std::as_const(out.cells)) {
        if (c.row < 0 || c.row >= kMaxRows)
            throw Error(Error::Reason::TooManyRows, sheet.name);
        if (c.column < 0 || c.column >= kMaxColumns)
            throw Error(Error::Reason::TooManyColumns, sheet.name);
        if (c.isText && c.text.size() > kMaxTextLength)
            throw Error(Error::Reason::TextTooLong, sheet.name);
        if (!unique.isEmpty() && unique.last().row == c.row && unique.last().column == c.column)
            unique.last() = c;
        else
            unique.append(c);
    }
    out.cells = std::move(unique);
    if (!out.cells.isEmpty()) {
        out.firstRow = quint32(out.cells.first().row);
        out.rows = quint32(out.cells.last().row + 1);
        int first = kMaxColumns, last = 0;
        for (const Cell &c : std::as_const(out.cells)) {
            first = std::min(first, c.column);
            last = std::max(last, c.column);
        }
        out.firstColumn = quint16(first);
        out.columns = quint16(last + 1);
    }
    return out;
}

} // namespace

Error::Error(Reason reason, const QString &sheet)
    : std::runtime_error("the workbook does not fit the Excel 97-2003 format"), reason(reason), sheet(sheet)
{
}

bool ValidSheetName(const QString &name)
{
    static const QString refused = QStringLiteral(":\\/?*[]");
    return !name.isEmpty() && name.size() <= kMaxSheetName && !name.startsWith(QLatin1Char('\'')) &&
           !name.endsWith(QLatin1Char('\'')) &&
           std::none_of(name.begin(), name.end(), [](QChar c) { return refused.contains(c); });
}

void CheckSheetNames(const QList<Sheet> &sheets)
{
    QSet<QString> seen;
    for (const Sheet &sheet : sheets) {
        if (!ValidSheetName(sheet.name))
            throw Error(Error::Reason::SheetName, sheet.name);
        const QString folded = sheet.name.toCaseFolded();
        if (seen.contains(folded))
            throw Error(Error::Reason::SheetName, sheet.name);
        seen.insert(folded);
    }
}

QByteArray WriteWorkbook(const QList<Sheet> &sheets)
{
    if (sheets.isEmpty())
        throw Error(Error::Reason::NoSheets, QString());
    CheckSheetNames(sheets);
    QList<SheetCells> prepared;
    prepared.reserve(sheets.size());
    for (const Sheet &sheet : sheets)
        prepared.append(prepare(sheet));

    // Every text once, in the order of first use.
    QStringList strings;
    QHash<QString, quint32> index;
    quint32 textCells = 0;
    for (const SheetCells &sheet : std::as_const(prepared)) {
        for (const Cell &c : sheet.cells) {
            if (!c.isText)
                continue;
            ++textCells;
            if (!index.contains(c.text)) {
                index.insert(c.text, quint32(strings.size()));
                strings.append(c.text);
            }
        }
    }

    Stream s;
    const quint16 active = quint16(sheets.size() - 1);
    bof(s, 0x0005);
    s.record16(INTERFACEHDR, kUtf16);
    s.record16(MMS, 0);
    s.header(INTERFACEEND, 0);
    s.header(WRITEACCESS, 112);
    s.u16(0); // no user name
    s.u8(0);
    s.bytes.append(QByteArray(109, ' '));
    s.record16(CODEPAGE, kUtf16);
    s.record16(DSF, 0);
    s.header(TABID, 2 * int(sheets.size()));
    for (int i = 0; i < sheets.size(); ++i)
        s.u16(quint16(i + 1));
    s.record16(FNGROUPCOUNT, 14);
    for (quint16 type : {WINDOWPROTECT, PROTECT, PASSWORD, PROT4REV, PROT4REVPASS, BACKUP, HIDEOBJ})
        s.record16(type, 0);
    s.header(WINDOW1, 18);
    s.u16(0);
    s.u16(0);
    s.u16(0x4000); // window size in twips
    s.u16(0x2000);
    s.u16(0x0038); // scroll bars and sheet tabs shown
    s.u16(active);
    s.u16(0);      // first tab shown
    s.u16(1);      // tabs selected
    s.u16(0x0258); // tab bar's share of the width
    s.record16(DATEMODE, 0);
    s.record16(PRECISION, 1);
    s.record16(REFRESHALL, 0);
    s.record16(BOOKBOOL, 0);
    // Font 4 does not exist in this format: four fonts are 0 to 3.
    for (int i = 0; i < 4; ++i)
        font(s);
    for (int i = 0; i < 15; ++i)
        xf(s, true);
    xf(s, false);
    s.header(STYLE, 4);
    s.u16(0x8000); // built-in style of format 0
    s.u8(0);       // "Normal"
    s.u8(0xFF);
    s.record16(USESELFS, 1);
    QList<qint64> sheetOffsets;
    for (const Sheet &sheet : sheets) {
        s.header(BOUNDSHEET, 8 + (fitsLatin1(sheet.name) ? 1 : 2) * int(sheet.name.size()));
        sheetOffsets.append(s.pos());
        s.u32(0); // the sheet's position, set once known
        s.u8(0);  // visible
        s.u8(0);  // worksheet
        shortName(s, sheet.name);
    }
    sharedStrings(s, strings, textCells);
    s.header(EOF_, 0);

    for (int i = 0; i < prepared.size(); ++i) {
        const SheetCells &sheet = prepared.at(i);
        s.patch32(sheetOffsets.at(i), quint32(s.pos()));
        bof(s, 0x0010);
        s.record16(CALCMODE, 1);
        s.record16(CALCCOUNT, 100);
        s.record16(REFMODE, 1);
        s.record16(ITERATION, 0);
        s.header(DELTA, 8);
        s.f64(0.001);
        s.record16(SAVERECALC, 0);
        s.header(GUTS, 8);
        for (int k = 0; k < 4; ++k)
            s.u16(0);
        s.header(DEFAULTROWHEIGHT, 4);
        s.u16(0);
        s.u16(0x00FF);
        s.record16(WSBOOL, 0x04C1);
        s.header(DIMENSIONS, 14);
        s.u32(sheet.firstRow);
        s.u32(sheet.rows);
        s.u16(sheet.firstColumn);
        s.u16(sheet.columns);
        s.u16(0);
        for (const Cell &c : sheet.cells) {
            if (c.isText) {
                s.header(LABELSST, 10);
                s.u16(quint16(c.row));
                s.u16(quint16(c.column));
                s.u16(kCellXf);
                s.u32(index.value(c.text));
            } else {
                s.header(NUMBER, 14);
                s.u16(quint16(c.row));
                s.u16(quint16(c.column));
                s.u16(kCellXf);
                s.f64(c.number);
            }
        }
        s.header(WINDOW2, 18);
        // Grid, headers, zeros, outline symbols; the active sheet selected.
        s.u16(quint16(0x00B6 | (i == active ? 0x0600 : 0)));
        s.u16(0);
        s.u16(0);
        s.u16(0x40); // automatic grid colour
        s.u16(0);
        s.u16(0);
        s.u16(0);
        s.u32(0);
        s.header(EOF_, 0);
    }
    return cfb::SingleStreamFile(QStringLiteral("Workbook"), std::move(s.bytes));
}

} // namespace xls
