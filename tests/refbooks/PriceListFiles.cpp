/*
 * Builds spreadsheet files for tests and runs code under memory measurement. The .xlsx builders
 * nest: row XML is wrapped into a sheet, the sheet joins the fixed workbook parts, and QuaZip
 * packs them in memory or straight to a file. The .xls side joins cell records into one stream
 * inside a compound file, so cell helpers return bytes that the caller concatenates in the order
 * wanted. RunInChild forks, measures the callback through PeakMemoryGrowth and sends the result
 * back over a pipe.
 */
#include "tests/refbooks/PriceListFiles.h"

#include "platform/xls/CompoundFile.h"
#include "tests/platform/xls/BiffBytes.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include <gtest/gtest.h>

// With -c, Python sets sys.argv[0] to "-c", so `args` start at sys.argv[1]. A timeout after 120
// seconds or a nonzero exit fails the calling test without stopping it, and whatever was printed
// is still returned.
QString RunPython(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A sheet without "@name:" is named by its position, so the second is "Лист2" even when the first
// has a name of its own. Only the first colon ends the name. An empty cell is skipped but still
// counts as a column: "a||#2.5" fills A1 with text and C1 with the number 2.5.
void WriteXlsxWithOpenpyxl(const QString &file, const QString &sheets)
{
    RunPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
wb.remove(wb.active)
for i, sheet in enumerate(sys.argv[2].split('##')):
    name = 'Лист%d' % (i + 1)
    if sheet.startswith('@'):
        name, sheet = sheet[1:].split(':', 1)
    ws = wb.create_sheet(name)
    for r, row in enumerate(sheet.split(';')):
        for c, cell in enumerate(row.split('|')):
            if cell == '':
                continue
            ws.cell(row=r + 1, column=c + 1, value=float(cell[1:]) if cell.startswith('#') else cell)
wb.save(sys.argv[1])
)"),
              {file, sheets});
}

QByteArray XlsxWithSheetData(const QByteArray &rows, int level)
{
    return XlsxWithSheet("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                             rows + "</sheetData></worksheet>",
                         level);
}

QByteArray XlsxWithSheet(const QByteArray &sheet, int level)
{
    return XlsxWithParts(sheet, {}, level);
}

QByteArray XlsxWithSharedStrings(const QByteArray &rows, const QByteArray &sharedStrings)
{
    return XlsxWithParts("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                             rows + "</sheetData></worksheet>",
                         {{QStringLiteral("xl/sharedStrings.xml"), sharedStrings}}, 9);
}

namespace {

// The parts of a workbook of the one sheet.
QList<QPair<QString, QByteArray>> workbookParts(const QByteArray &sheet, const QString &sheetName)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    return {
        {QStringLiteral("xl/workbook.xml"),
         "<workbook " + ns +
             " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
             "<sheet name=\"" + sheetName.toHtmlEscaped().toUtf8() + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\""
         " Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
    };
}

} // namespace

QByteArray XlsxWithParts(const QByteArray &sheet, const QList<QPair<QString, QByteArray>> &more, int level,
                         const QString &sheetName)
{
    QList<QPair<QString, QByteArray>> parts = workbookParts(sheet, sheetName);
    // Further parts are appended, not merged: one named like a fixed part would be a second entry,
    // not a replacement.
    parts += more;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto &part : parts) {
        QuaZipFile entry(&zip);
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(part.first), nullptr, 0, Z_DEFLATED, level));
        entry.write(part.second);
        entry.close();
    }
    // Closing writes the zip's central directory into `bytes`, so it has to come before the
    // return.
    zip.close();
    return bytes;
}

bool WriteXlsxWithEmptySharedTexts(const QString &file, const QByteArray &sheet, int blocks)
{
    QuaZip zip(file);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &part : workbookParts(sheet, QStringLiteral("Прайс"))) {
        // The entry is closed by its destructor at the end of each pass, which matters because a
        // zip takes one open entry at a time.
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(part.first), nullptr, 0, Z_DEFLATED, 9))
            return false;
        entry.write(part.second);
    }
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("xl/sharedStrings.xml")), nullptr, 0, Z_DEFLATED, 1))
        return false;
    entry.write("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    // Five bytes times 2^20 make a 5 MiB chunk that is written again and again, so 100 blocks
    // unpack to about 500 MiB while only this one is held here.
    const QByteArray chunk = QByteArray("<si/>").repeated(1 << 20);
    for (int i = 0; i < blocks; ++i)
        entry.write(chunk);
    entry.write("</sst>");
    entry.close();
    zip.close();
    return zip.getZipError() == 0;
}

using namespace biffbytes;

// The stream is a globals section (BOF, code page for BIFF5 only, sheet entry, shared texts, EOF)
// followed by the sheet's own BOF, `records` and EOF. Any nonzero `biff5CodePage` selects BIFF5.
QByteArray XlsWithRecords(const QByteArray &records, const QStringList &texts, int biff5CodePage)
{
    const bool biff5 = biff5CodePage != 0;
    const auto bof = [biff5](quint16 kind) {
        return record(0x0809, le16(biff5 ? 0x0500 : 0x0600) + le16(kind) + QByteArray(biff5 ? 4 : 12, '\0'));
    };
    QByteArray shared;
    if (!texts.isEmpty()) {
        // The table starts with two counts, all references and distinct texts; both are given as
        // the list's size. Each text then has its length in UTF-16 units and a flag byte 1 for
        // two-byte characters.
        QByteArray data = le32(quint32(texts.size())) + le32(quint32(texts.size()));
        for (const QString &t : texts)
            data += le16(quint16(t.size())) + QByteArray(1, '\1') + utf16(t);
        shared = record(0x00FC, data);
    }
    // The length byte 5 is fixed and fits both names, "Price" and "Прайс"; another name needs its
    // own count. BIFF8 adds the flag byte for two-byte characters.
    const QByteArray name = biff5 ? QByteArray(1, char(5)) + QByteArray("Price")
                                  : QByteArray(1, char(5)) + QByteArray(1, '\1') + utf16(QStringLiteral("Прайс"));
    QByteArray globals = bof(0x0005) + (biff5 ? record(0x0042, le16(quint16(biff5CodePage))) : QByteArray());
    // The sheet entry stores the offset of the sheet's BOF, so it is worked out before the entry
    // exists: 4 bytes of record header, 6 of offset and flags, the name, the shared texts and the
    // 4-byte EOF. With no texts in BIFF8 that is 20 + 10 + 12 + 0 + 4 = 46. Any record added to
    // the globals must be counted here too.
    const qint64 sheetAt = globals.size() + 4 + 6 + name.size() + shared.size() + 4;
    globals += record(0x0085, le32(quint32(sheetAt)) + QByteArray(2, '\0') + name) + shared + record(0x000A, {});
    return cfb::SingleStreamFile(biff5 ? QStringLiteral("Book") : QStringLiteral("Workbook"),
                                 globals + bof(0x0010) + records + record(0x000A, {}));
}

QByteArray XlsNumber(int row, int column, double value)
{
    quint64 bits;
    memcpy(&bits, &value, 8);
    char b[8];
    qToLittleEndian(bits, b);
    return record(0x0203, cellAt(row, column) + QByteArray(b, 8));
}

QByteArray XlsSharedText(int row, int column, int index)
{
    return record(0x00FD, cellAt(row, column) + le32(quint32(index)));
}

QByteArray XlsBoolean(int row, int column, bool value)
{
    return record(0x0205, cellAt(row, column) + QByteArray(1, value ? '\1' : '\0') + QByteArray(1, '\0'));
}

QByteArray XlsLabel8(int row, int column, const QByteArray &bytes)
{
    return record(0x0204, cellAt(row, column) + le16(quint16(bytes.size())) + bytes);
}

// A cell starting with "<c" goes in as it stands, with its own reference; any other is the tail of
// a <c> tag and gets its reference from its position. An empty one leaves a gap: row 3 with
// {empty, NumberCell("7")} gives only B3. One letter names the column, so positioned cells reach
// no further than Z.
QByteArray SheetRow(int row, const QList<QByteArray> &cells)
{
    QByteArray out = "<row r=\"" + QByteArray::number(row) + "\">";
    for (int c = 0; c < cells.size(); ++c) {
        if (cells.at(c).isEmpty())
            continue;
        const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(row);
        out += cells.at(c).startsWith("<c") ? cells.at(c) : "<c r=\"" + ref + "\"" + cells.at(c) + "</c>";
    }
    return out + "</row>";
}

// The text goes in unescaped, so markup and entity references in it reach the reader as XML.
QByteArray TextCell(const QString &text)
{
    return " t=\"inlineStr\"><is><t>" + text.toUtf8() + "</t></is>";
}

QByteArray NumberCell(const QByteArray &value)
{
    return "><v>" + value + "</v>";
}

namespace {

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // MultilineOption lets ^ match at each line of the file. A field that is not found gives an
    // empty capture and so 0, unlike the -1 of a file that cannot be opened.
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

} // namespace

qint64 PeakMemoryGrowth(const std::function<void()> &fn)
{
    // Writing 5 sets the peak back to the memory the process holds now.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    EXPECT_TRUE(reset.open(QIODevice::WriteOnly) && reset.write("5") == 1);
    reset.close();
    // Taken after the reset and before `fn`, so an earlier, higher peak does not count towards the
    // growth.
    const qint64 before = statusKb("VmRSS");
    fn();
    return (statusKb("VmHWM") - before) * 1024;
}

namespace {

void writeAll(int fd, const char *data, qint64 size)
{
    // A write to a pipe may take only part of the data, so the rest is offered again. On an error
    // it gives up, and the parent sees a short result.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n <= 0)
            return;
        data += n;
        size -= n;
    }
}

} // namespace

// The child sends one result byte ('r' returned, 'm' out of memory, 'x' other exception), eight
// bytes of peak growth, then the output.
TChildRun RunInChild(const std::function<QByteArray()> &fn, qint64 cap)
{
    TChildRun run;
    int fds[2];
    if (::pipe(fds) != 0) {
        run.how = QStringLiteral("no pipe");
        return run;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
#if !defined(__SANITIZE_ADDRESS__)
        // The limit is on the whole address space, so `cap` is added to what the child already has
        // mapped from its parent.
        const rlimit limit{rlim_t(statusKb("VmSize") * 1024 + cap), rlim_t(statusKb("VmSize") * 1024 + cap)};
        ::setrlimit(RLIMIT_AS, &limit);
#else
        (void)cap;
#endif
        QByteArray output;
        char result = 'r';
        // Stays -1 when `fn` throws, since PeakMemoryGrowth then returns nothing.
        qint64 peak = -1;
        try {
            peak = PeakMemoryGrowth([&] { output = fn(); });
        } catch (const std::bad_alloc &) {
            result = 'm';
        } catch (...) {
            result = 'x';
        }
        writeAll(fds[1], &result, 1);
        writeAll(fds[1], reinterpret_cast<const char *>(&peak), sizeof peak);
        writeAll(fds[1], output.constData(), output.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        run.how = QStringLiteral("no fork");
        return run;
    }
    QByteArray all;
    char buffer[65536];
    // Reads to the end before waiting for the child: an output larger than the pipe's buffer would
    // otherwise block the child in write while the parent waits. The end comes only because the
    // parent has closed its own write end.
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        all.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        run.how = QStringLiteral("signal %1").arg(WTERMSIG(status));
        return run;
    }
    // Fewer than 9 bytes means the child ended without a signal but did not deliver its result
    // byte and peak.
    if (all.size() < 1 + qsizetype(sizeof(qint64))) {
        run.how = QStringLiteral("no result");
        return run;
    }
    // Copied bytewise because the number sits at offset 1, which is not aligned for a qint64.
    memcpy(&run.peakGrowth, all.constData() + 1, sizeof run.peakGrowth);
    run.output = all.mid(1 + sizeof(qint64));
    run.returned = all.at(0) == 'r';
    if (all.at(0) == 'm')
        run.how = QStringLiteral("out of memory");
    else if (all.at(0) == 'x')
        run.how = QStringLiteral("exception");
    return run;
}
