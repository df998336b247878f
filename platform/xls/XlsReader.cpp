#include "platform/xls/XlsReader.h"

#include "platform/text/Cp1251.h"
#include "platform/xls/CompoundFile.h"
#include "platform/xls/NumberFormat.h"
#include "platform/xls/XlsRecords.h"

#include <QHash>
#include <QIODevice>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <iconv.h>

namespace xls {

namespace {

using namespace records;

constexpr quint16 kBiff8 = 0x0600;
constexpr quint16 kBiff5 = 0x0500; // Excel 5.0 and 95
constexpr quint16 kGlobals = 0x0005;
constexpr quint16 kWorksheet = 0x0010;
constexpr int kMaxColumns = 256;
constexpr qint64 kWindow = 64 * 1024;
constexpr qint64 kProgressStep = 64 * 1024;

[[noreturn]] void damaged(const char *what)
{
    throw ReadError(ReadError::Reason::Damaged, {}, QString::fromLatin1(what));
}

quint16 u16(const char *at)
{
    return qFromLittleEndian<quint16>(at);
}

quint32 u32(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

double f64(const char *at)
{
    const quint64 bits = qFromLittleEndian<quint64>(at);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// What a text costs where it is kept: its slot in a list that grows by
// doubling and, unless empty, its block of characters.
qint64 textCost(const QString &text)
{
    return 2 * qint64(sizeof(QString)) + (text.isEmpty() ? 0 : 32 + 2 * text.size());
}

// An RK number: a double's high 30 bits or a 30-bit integer, perhaps / 100.
double rkValue(quint32 rk)
{
    double value;
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#GETTING_DATA");
    }
}

// The 8-bit texts of an Excel 5.0/95 workbook, in its code page.
class CodePage
{
public:
    CodePage() = default;
    CodePage(const CodePage &) = delete;
    CodePage &operator=(const CodePage &) = delete;
    ~CodePage() { close(); }

    void Set(quint16 codePage)
    {
        close();
        m_codePage = codePage;
    }

    // Throws ReadError(CodePage) for a code page the system has no
    // converter for, or bytes it does not map: such texts are not guessed.
    QString Decode(QByteArrayView bytes)
    {
        if (m_codePage == 1251)
            return cp1251::decode(bytes);
        if (!m_opened) {
            m_opened = true;
            QByteArray name = "CP" + QByteArray::number(m_codePage);
            if (m_codePage == 0x8000 || m_codePage == 10000)
                name = "MACINTOSH";
            else if (m_codePage == 0x8001)
                name = "CP1252";
            m_converter = iconv_open("UTF-16LE", name.constData());
        }
        if (m_converter != iconv_t(-1)) {
            QByteArray in = bytes.toByteArray();
            QByteArray out(4 * in.size() + 4, Qt::Uninitialized);
            char *inAt = in.data();
            char *outAt = out.data();
            size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
            iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
            if (iconv(m_converter, &inAt, &inLeft, &outAt, &outLeft) != size_t(-1))
                return QString(reinterpret_cast<const QChar *>(out.constData()),
                               qsizetype((size_t(out.size()) - outLeft) / 2));
        }
        throw ReadError(ReadError::Reason::CodePage, {},
                        QStringLiteral("no converter from code page %1, or bytes it does not map").arg(m_codePage),
                        m_codePage);
    }

private:
    void close()
    {
        if (m_opened && m_converter != iconv_t(-1))
            iconv_close(m_converter);
        m_opened = false;
        m_converter = iconv_t(-1);
    }

    quint16 m_codePage = 1252;
    bool m_opened = false;
    iconv_t m_converter = iconv_t(-1);
};

// The records of the workbook stream from a position up to a limit (the
// end of the part being read), read through a window of the stream that
// reaches no further than the limit.
class Records
{
public:
    explicit Records(const cfb::Stream &stream) : m_stream(stream) {}

    void Seek(qint64 pos, qint64 limit)
    {
        m_pos = pos;
        m_limit = std::min(limit, m_stream.Size());
    }
    qint64 Pos() const { return m_pos; }

    // The next record; false at the limit. A record that runs past the
    // limit is damage: it would overlap what is read as another part.
    bool Next()
    {
        if (m_pos >= m_limit)
            return false;
        if (m_pos + 4 > m_limit)
            damaged("a record header runs past the end of its part");
        const char *head = at(m_pos, 4);
        m_type = u16(head);
        m_size = u16(head + 2);
        if (m_pos + 4 + m_size > m_limit)
            damaged("a record runs past the end of its part");
        m_data = at(m_pos + 4, m_size);
        m_pos += 4 + m_size;
        return true;
    }

    // The type of the record after the current one; -1 when none.
    int PeekType()
    {
        if (m_pos + 4 > m_limit)
            return -1;
        return u16(at(m_pos, 2));
    }

    quint16 Type() const { return m_type; }
    int Size() const { return m_size; }
    const char *Data() const { return m_data; }
    QByteArray Bytes() const { return QByteArray(m_data, m_size); }

private:
    const char *at(qint64 pos, qint64 n)
    {
        if (pos < m_windowPos || pos + n > m_windowPos + m_window.size()) {
            const qint64 take = std::max(n, std::min(kWindow, m_limit - pos));
            m_window.resize(take);
            if (!m_stream.Read(pos, m_window.data(), take))
                damaged("a record lies past the end of the workbook stream");
            m_windowPos = pos;
        }
        return m_window.constData() + (pos - m_windowPos);
    }

    const cfb::Stream &m_stream;
    QByteArray m_window;
    qint64 m_windowPos = 0;
    qint64 m_pos = 0;
    qint64 m_limit = 0;
    quint16 m_type = 0;
    int m_size = 0;
    const char *m_data = nullptr;
};

// The data of a record and the CONTINUE records after it, read across
// their boundaries. Where characters run on into the next record, that
// record starts with the flags that say how wide they are.
class Continued
{
public:
    explicit Continued(const QList<QByteArray> &segments) : m_segments(segments) {}

    bool AtEnd()
    {
        while (m_segment < m_segments.size() && m_pos == m_segments.at(m_segment).size()) {
            ++m_segment;
            m_pos = 0;
        }
        return m_segment == m_segments.size();
    }

    quint8 U8()
    {
        if (AtEnd())
            damaged("a record's data ends before its fields");
        return quint8(m_segments.at(m_segment).at(m_pos++));
    }
    quint16 U16()
    {
        const quint16 low = U8();
        return quint16(low | (U8() << 8));
    }
    quint32 U32()
    {
        const quint32 low = U16();
        return low | (quint32(U16()) << 16);
    }

    void Skip(qint64 n)
    {
        while (n > 0) {
            if (AtEnd())
                damaged("a record's data ends before its fields");
            const qint64 take = std::min<qint64>(n, m_segments.at(m_segment).size() - m_pos);
            m_pos += take;
            n -= take;
        }
    }

    QString Chars(int count, bool wide)
    {
        QString out;
        while (out.size() < count) {
            if (m_segment >= m_segments.size())
                damaged("a text runs past the end of its records");
            const QByteArray &segment = m_segments.at(m_segment);
            const qint64 width = wide ? 2 : 1;
            const qint64 available = (segment.size() - m_pos) / width;
            if (available == 0) {
                // The rest is in the next record, after its own flags.
                ++m_segment;
                m_pos = 0;
                if (m_segment >= m_segments.size() || m_segments.at(m_segment).isEmpty())
                    damaged("a text runs on into no continuation record");
                wide = (quint8(m_segments.at(m_segment).at(0)) & 1) != 0;
                m_pos = 1;
                continue;
            }
            const qint64 take = std::min<qint64>(available, count - out.size());
            const char *data = segment.constData() + m_pos;
            if (wide) {
                const qsizetype start = out.size();
                out.resize(start + take);
                for (qint64 i = 0; i < take; ++i)
                    out[start + i] = QChar(u16(data + 2 * i));
            } else {
                out.append(QString::fromLatin1(data, take));
            }
            m_pos += take * width;
        }
        return out;
    }

private:
    const QList<QByteArray> &m_segments;
    qsizetype m_segment = 0;
    qint64 m_pos = 0;
};

struct SheetEntry
{
    quint32 pos = 0;
    quint8 type = 0;
    QString name;
};

class WorkbookReader
{
public:
    WorkbookReader(const cfb::Stream &stream, const ReadWalk &walk, cfb::Budget &budget)
        : m_stream(stream), m_walk(walk), m_budget(budget), m_records(stream), m_total(stream.Size())
    {
    }

    void Read()
    {
        readGlobals();
        QList<SheetEntry> worksheets;
        QList<qint64> starts;
        for (const SheetEntry &sheet : std::as_const(m_sheets)) {
            starts.append(sheet.pos);
            if (sheet.type == 0)
                worksheets.append(sheet);
        }
        std::sort(starts.begin(), starts.end());
        if (std::adjacent_find(starts.begin(), starts.end()) != starts.end())
            damaged("two sheets start at one place");
        starts.append(m_stream.Size());
        if (m_walk.lastOnly && worksheets.size() > 1)
            worksheets = worksheets.mid(worksheets.size() - 1);
        // Each sheet is read up to its EOF, within where the next one starts
        // (a record that runs on past it is damage), so that however the
        // sheets point no byte is read twice.
        const auto limitOf = [&starts](qint64 pos) {
            const auto next = std::upper_bound(starts.begin(), starts.end(), pos);
            return next == starts.end() ? starts.last() : *next;
        };
        m_done = m_globalsEnd;
        m_total = m_globalsEnd;
        for (const SheetEntry &sheet : std::as_const(worksheets))
            m_total += std::max<qint64>(0, limitOf(sheet.pos) - sheet.pos);
        for (const SheetEntry &sheet : std::as_const(worksheets)) {
            readSheet(sheet, limitOf(sheet.pos));
        }
        report(true);
    }

private:
    // The bytes read so far: of the globals, then of the sheets read, each
    // counted over its whole extent once done.
    void advance()
    {
        m_done = m_sheetStart < 0 ? m_records.Pos()
                                  : m_globalsEnd + m_sheetsDone +
                                        std::min(m_records.Pos(), m_limit) - std::min(m_sheetStart, m_limit);
        report(false);
    }

    void report(bool now)
    {
        if (!m_walk.progress || (!now && m_done - m_reported < kProgressStep))
            return;
        m_reported = m_done;
        m_walk.progress(std::min(m_done, m_total), m_total);
    }

    void readGlobals()
    {
        m_records.Seek(0, m_stream.Size());
        if (!m_records.Next() || m_records.Type() != BOF || m_records.Size() < 4)
            damaged("the workbook stream does not start with a BOF record");
        m_version = u16(m_records.Data());
        if ((m_version != kBiff8 && m_version != kBiff5) || u16(m_records.Data() + 2) != kGlobals)
            damaged("a BIFF version other than 5, 7 or 8, or no workbook globals");
        QList<QPair<SheetEntry, QByteArray>> sheets; // names decoded once the code page is known
        while (m_records.Next()) {
            advance();
            const char *d = m_records.Data();
            const int size = m_records.Size();
            switch (m_records.Type()) {
            case EOF_:
                m_globalsEnd = m_records.Pos();
                decodeNames(sheets);
                return;
            case FILEPASS:
                throw ReadError(ReadError::Reason::Encrypted, {}, QStringLiteral("FILEPASS: protected by a password"));
            case CODEPAGE:
                if (size >= 2)
                    m_codePage.Set(u16(d));
                break;
            case BOUNDSHEET: {
                if (size < 7)
                    damaged("a sheet record too short");
                SheetEntry sheet;
                sheet.pos = u32(d);
                sheet.type = quint8(d[5]);
                const QByteArray name = m_records.Bytes().mid(6);
                m_budget.Take(name.size() + 64);
                sheets.append({sheet, name});
                break;
            }
            case SST:
                if (m_version == kBiff8)
                    readSharedStrings();
                break;
            case DATEMODE:
                m_from1904 = size >= 2 && u16(d) == 1;
                break;
            case FORMAT:
                readFormat();
                break;
            case XF:
                // What each cell format shows its numbers as, decided once per format.
                if (size >= 4) {
                    const int id = u16(d + 2);
                    m_budget.Take(sizeof(DateShown));
                    m_shown.append(DateShownBy(id, m_formats.value(id)));
                }
                break;
            default:
                break;
            }
        }
        m_globalsEnd = m_records.Pos();
        decodeNames(sheets);
    }

    void decodeNames(const QList<QPair<SheetEntry, QByteArray>> &sheets)
    {
        for (auto [sheet, name] : sheets) {
            if (name.isEmpty())
                damaged("a sheet without a name");
            const int count = quint8(name.at(0));
            if (m_version == kBiff8) {
                if (name.size() < 2)
                    damaged("a sheet name cut short");
                const QList<QByteArray> segments{name.mid(2)};
                sheet.name = Continued(segments).Chars(count, (quint8(name.at(1)) & 1) != 0);
            } else {
                if (name.size() < 1 + count)
                    damaged("a sheet name cut short");
                sheet.name = m_codePage.Decode(QByteArrayView(name.constData() + 1, count));
            }
            m_sheets.append(sheet);
        }
    }

    // The record's data and that of the CONTINUE records after it, each
    // taken from the budget until `release` gives them back.
    QList<QByteArray> continued()
    {
        QList<QByteArray> segments{m_records.Bytes()};
        m_held = m_records.Size() + 32;
        m_budget.Take(m_held);
        while (m_records.PeekType() == CONTINUE && m_records.Next()) {
            m_budget.Take(m_records.Size() + 32);
            m_held += m_records.Size() + 32;
            segments.append(m_records.Bytes());
            advance();
        }
        return segments;
    }

    void release()
    {
        m_budget.Give(m_held);
        m_held = 0;
    }

    // The shared texts: as many as the table holds of the count it
    // declares, each taken from the budget.
    void readSharedStrings()
    {
        const QList<QByteArray> segments = continued();
        Continued data(segments);
        data.U32(); // references to the texts in the workbook
        const quint32 unique = data.U32();
        while (quint32(m_strings.size()) < unique && !data.AtEnd()) {
            const quint16 count = data.U16();
            const quint8 flags = data.U8();
            const quint16 runs = (flags & 0x08) ? data.U16() : 0;
            const quint32 phonetic = (flags & 0x04) ? data.U32() : 0;
            QString text = data.Chars(count, (flags & 0x01) != 0);
            data.Skip(4 * qint64(runs));
            data.Skip(phonetic);
            m_budget.Take(textCost(text));
            m_strings.append(std::move(text));
            if (m_strings.size() % 4096 == 0)
                report(true);
        }
        release();
    }

    // A text of a LABEL or STRING record: in BIFF8 a length, flags and the
    // characters (which may run on into CONTINUE records), before it a
    // length and bytes in the code page.
    // A number format's code, by its id; one cut short is left out.
    void readFormat()
    {
        const char *d = m_records.Data();
        const int size = m_records.Size();
        if (size < 3)
            return;
        const int id = u16(d);
        QString code;
        if (m_version == kBiff8) {
            if (size < 5)
                return;
            code = recordText(QList<QByteArray>{m_records.Bytes().mid(2)});
        } else {
            const int count = quint8(d[2]);
            if (size < 3 + count)
                return;
            code = m_codePage.Decode(QByteArrayView(d + 3, count));
        }
        m_budget.Take(2 * code.size() + 64);
        m_formats.insert(id, code);
    }

    // A number cell in the cell format `xf`.
    void emitNumber(int row, int column, double number, quint16 xf)
    {
        const DateShown shown = xf < m_shown.size() ? m_shown.at(xf) : DateShown::None;
        emitCell(row, column, ReadCell::Kind::Number, number,
                 shown == DateShown::None ? QString() : DateText(number, shown, m_from1904));
    }

    QString recordText(const QList<QByteArray> &segments)
    {
        Continued data(segments);
        const quint16 count = data.U16();
        if (m_version == kBiff8)
            return data.Chars(count, (data.U8() & 0x01) != 0);
        const QByteArray &first = segments.first();
        if (first.size() < 2 + count)
            damaged("a text cut short");
        return m_codePage.Decode(QByteArrayView(first.constData() + 2, count));
    }

    void emitCell(int row, int column, ReadCell::Kind kind, double number, const QString &text, int shared = -1)
    {
        m_cell.shared = shared;
        m_cell.row = row;
        m_cell.column = column;
        m_cell.kind = kind;
        m_cell.number = number;
        m_cell.text = text;
        if (m_walk.cell)
            m_walk.cell(m_cell);
    }

    // The place of a cell record of at least `need` bytes.
    std::pair<int, int> place(int need)
    {
        if (m_records.Size() < need)
            damaged("a cell record too short");
        const int column = u16(m_records.Data() + 2);
        if (column >= kMaxColumns)
            damaged("a cell past the last column (256)");
        m_columns = std::max(m_columns, column + 1);
        return {u16(m_records.Data()), column};
    }

    // A text formula's result comes in the STRING record after it.
    void dropPendingFormula()
    {
        if (m_pending) {
            m_pending = false;
            emitCell(m_pendingRow, m_pendingColumn, ReadCell::Kind::Uncomputed, 0, {});
        }
    }

    void readSheet(const SheetEntry &sheet, qint64 limit)
    {
        if (m_walk.begin)
            m_walk.begin(sheet.name);
        const qint64 start = sheet.pos;
        m_sheetStart = start;
        m_limit = limit;
        m_records.Seek(start, limit);
        if (!m_records.Next() || m_records.Type() != BOF || m_records.Size() < 4 ||
            u16(m_records.Data() + 2) != kWorksheet)
            damaged("a sheet does not start with a worksheet BOF record");
        m_columns = 0;
        m_pending = false;
        int depth = 1; // charts and other objects bring substreams of their own
        while (depth > 0 && m_records.Next()) {
            advance();
            const quint16 type = m_records.Type();
            if (type == BOF) {
                ++depth;
                continue;
            }
            if (type == EOF_) {
                --depth;
                continue;
            }
            if (depth > 1)
                continue;
            if (m_pending && type != STRING && type != ARRAY && type != SHRFMLA && type != TABLE)
                dropPendingFormula();
            readCell(sheet, type);
        }
        dropPendingFormula();
        m_sheetStart = -1;
        m_sheetsDone += std::max<qint64>(0, limit - start);
        m_done = m_sheetsDone + m_globalsEnd;
        if (m_walk.end)
            m_walk.end(m_columns);
        report(true);
    }

    void readCell(const SheetEntry &sheet, quint16 type)
    {
        const char *d = m_records.Data();
        const int size = m_records.Size();
        switch (type) {
        case LABELSST: {
            const auto [row, column] = place(10);
            const quint32 index = u32(d + 6);
            if (index >= quint32(m_strings.size()))
                throw ReadError(ReadError::Reason::NoString, sheet.name,
                                QStringLiteral("LABELSST %1 of %2 shared texts").arg(index).arg(m_strings.size()));
            const QString &text = m_strings.at(index);
            if (!text.isEmpty())
                emitCell(row, column, ReadCell::Kind::Text, 0, text, int(index));
            break;
        }
        case LABEL:
        case RSTRING: {
            const auto [row, column] = place(8);
            const QList<QByteArray> segments{m_records.Bytes().mid(6)};
            const QString text = recordText(segments);
            if (!text.isEmpty())
                emitCell(row, column, ReadCell::Kind::Text, 0, text);
            break;
        }
        case NUMBER: {
            const auto [row, column] = place(14);
            emitNumber(row, column, f64(d + 6), u16(d + 4));
            break;
        }
        case RK: {
            const auto [row, column] = place(10);
            emitNumber(row, column, rkValue(u32(d + 6)), u16(d + 4));
            break;
        }
        case MULRK: {
            if (size < 12 || (size - 6) % 6 != 0)
                damaged("a MULRK record of a broken length");
            const int count = (size - 6) / 6;
            const auto [row, first] = place(12);
            if (first + count > kMaxColumns)
                damaged("a MULRK record past the last column (256)");
            m_columns = std::max(m_columns, first + count);
            for (int i = 0; i < count; ++i)
                emitNumber(row, first + i, rkValue(u32(d + 4 + 6 * i + 2)), u16(d + 4 + 6 * i));
            break;
        }
        case BLANK:
            place(6);
            break;
        case MULBLANK: {
            if (size < 8 || size % 2 != 0)
                damaged("a MULBLANK record of a broken length");
            const int count = (size - 6) / 2;
            const int first = place(8).second;
            if (first + count > kMaxColumns)
                damaged("a MULBLANK record past the last column (256)");
            m_columns = std::max(m_columns, first + count);
            break;
        }
        case BOOLERR: {
            const auto [row, column] = place(8);
            const quint8 value = quint8(d[6]);
            if (d[7])
                emitCell(row, column, ReadCell::Kind::Text, 0, errorText(value));
            else
                emitCell(row, column, ReadCell::Kind::Boolean, value ? 1 : 0, QString::number(value ? 1 : 0));
            break;
        }
        case FORMULA: {
            const auto [row, column] = place(20);
            if (u16(d + 12) != 0xFFFF) {
                emitNumber(row, column, f64(d + 6), u16(d + 4));
                break;
            }
            switch (quint8(d[6])) {
            case 0: // a text, in the STRING record that follows
                m_pending = true;
                m_pendingRow = row;
                m_pendingColumn = column;
                break;
            case 1:
                emitCell(row, column, ReadCell::Kind::Boolean, d[8] ? 1 : 0, QString::number(d[8] ? 1 : 0));
                break;
            case 2:
                emitCell(row, column, ReadCell::Kind::Text, 0, errorText(quint8(d[8])));
                break;
            default: // an empty text
                break;
            }
            break;
        }
        case STRING: {
            if (!m_pending)
                break;
            m_pending = false;
            const QString text = recordText(continued());
            release();
            if (!text.isEmpty())
                emitCell(m_pendingRow, m_pendingColumn, ReadCell::Kind::Text, 0, text);
            break;
        }
        default:
            break;
        }
    }

    const cfb::Stream &m_stream;
    const ReadWalk &m_walk;
    cfb::Budget &m_budget;
    Records m_records;
    CodePage m_codePage;
    quint16 m_version = kBiff8;
    QList<SheetEntry> m_sheets;
    QList<QString> m_strings;
    qint64 m_held = 0;
    qint64 m_sheetStart = -1; // where the sheet being read starts; -1 in the globals
    qint64 m_limit = 0;       // where it must end
    qint64 m_globalsEnd = 0;
    qint64 m_sheetsDone = 0;
    qint64 m_done = 0;
    qint64 m_total = 0;
    qint64 m_reported = -kProgressStep;
    QHash<int, QString> m_formats;  // the workbook's own number formats by their ids
    QList<DateShown> m_shown;       // by cell format (XF), in the workbook's order
    bool m_from1904 = false;        // its dates count from 1904
    int m_columns = 0;
    bool m_pending = false;
    int m_pendingRow = 0;
    int m_pendingColumn = 0;
    ReadCell m_cell;
};

ReadError::Reason reasonOf(cfb::ReadError::Reason reason)
{
    switch (reason) {
    case cfb::ReadError::Reason::NotCompound:
        return ReadError::Reason::NotWorkbook;
    case cfb::ReadError::Reason::TooLarge:
        return ReadError::Reason::TooLarge;
    case cfb::ReadError::Reason::Truncated:
        return ReadError::Reason::Truncated;
    case cfb::ReadError::Reason::Damaged:
        break;
    }
    return ReadError::Reason::Damaged;
}

} // namespace

ReadError::ReadError(Reason reason, const QString &sheet, const QString &detail, int codePage)
    : std::runtime_error(detail.isEmpty() ? std::string("the workbook cannot be read") : detail.toStdString()),
      reason(reason), sheet(sheet), codePage(codePage)
{
}

void ReadWorkbook(QIODevice &device, const ReadWalk &walk, qint64 budget)
{
    cfb::Budget memory(budget);
    try {
        // The file's tables are walked before the workbook's first record.
        const qint64 size = device.size();
        const cfb::Reader file(device, memory, [&walk, size] {
            if (walk.progress)
                walk.progress(0, size);
        });
        const std::optional<cfb::Stream> stream = file.Open({QStringLiteral("Workbook"), QStringLiteral("Book")});
        if (!stream) {
            // Excel keeps a book saved under a password (.xlsx) as an
            // encrypted package inside a compound file.
            if (file.Open({QStringLiteral("EncryptedPackage")}))
                throw ReadError(ReadError::Reason::Encrypted, {}, QStringLiteral("an encrypted package"));
            throw ReadError(ReadError::Reason::NotWorkbook, {}, QStringLiteral("no workbook stream"));
        }
        WorkbookReader(*stream, walk, memory).Read();
    } catch (const cfb::ReadError &e) {
        throw ReadError(reasonOf(e.reason), {}, QString::fromUtf8(e.what()));
    }
}

} // namespace xls
