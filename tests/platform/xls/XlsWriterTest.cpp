/*
 * Writes small and very large workbooks with xls::WriteWorkbook and checks what comes back. The
 * bytes go to a file in a temporary directory, which is then read by Python's xlrd in a child
 * process and by xls::ReadWorkbook, whose callbacks receive sheet names and cells. The refusal
 * tests stay in memory: they catch xls::Error and compare the reason it carries. The tests that
 * use xlrd need /usr/bin/python3 with that module installed.
 */
#include "platform/xls/XlsReader.h"
#include "platform/xls/XlsWriter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The local QFile closes on return, which flushes the bytes before a reader opens the path. The
// name is fixed, so a second call with the same directory overwrites the first book, and the path
// is good only while dir lives.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Every sheet as xlrd, another implementation of the format, reads it: the
// name, then one line per row, cells as Python literals separated by "|".
QString readWithXlrd(const QString &path)
{
    QProcess p;
    // With -c the path arrives as sys.argv[1]. xlrd fills the gaps of a row with empty strings, so
    // a blank cell prints as ''.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for sheet in book.sheets():
    print('#' + sheet.name)
    for r in range(sheet.nrows):
        print('|'.join(repr(v) for v in sheet.row_values(r)))
)"),
                                                 path});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The same through our own reader: the name, then one line per cell.
QString readWithOurReader(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString out;
    xls::ReadWalk walk;
    walk.begin = [&out](const QString &name) { out += QLatin1Char('#') + name + QLatin1Char('\n'); };
    walk.cell = [&out](const xls::ReadCell &c) {
        // Seventeen significant digits identify a double exactly, so a changed last bit would
        // show: 1e300 prints as 1.0000000000000001e+300, while 30.5 stays 30.5.
        out += QStringLiteral("%1,%2 ").arg(c.row).arg(c.column) +
               (c.kind == xls::ReadCell::Kind::Text ? QLatin1Char('\'') + c.text + QLatin1Char('\'')
                                                    : QString::number(c.number, 'g', 17)) +
               QLatin1Char('\n');
    };
    xls::ReadWorkbook(file, walk);
    return out;
}

} // namespace

// Texts in one byte and in two a character, texts that run over the end of
// the shared string table's first record, numbers of every size, sheets in
// their order with the last one shown: as two independent readers see them.
TEST(XlsWriter, TwoReadersSeeTheSheetsTextsAndNumbers)
{
    QTemporaryDir dir;
    // A BIFF8 record holds at most 8224 bytes of data. 5000 characters of two bytes make 10000
    // bytes and 9000 of one byte make 9000, so neither text fits in one record.
    const QString longWide = QString(5000, QChar(0x0416)); // "ЖЖЖ…": crosses a record boundary
    const QString longLatin = QString(9000, QLatin1Char('a'));
    xls::Sheet notes{QStringLiteral("Заметки"), {xls::Cell::Text(0, 0, QStringLiteral("café ÿ")), xls::Cell::Number(2, 1, -0.5)}};
    // The cells are out of order on purpose: (1,1) comes before (0,0), yet both readers must see
    // rows and columns ascending. Cell (3,0) is given twice, and the later value, 30.5, is the one
    // expected.
    xls::Sheet prices{QStringLiteral("Прайс"),
                      {xls::Cell::Number(1, 1, 1e300), xls::Cell::Text(0, 0, QStringLiteral("Артикул")),
                       xls::Cell::Text(0, 1, QStringLiteral("Рама 'Классик'")), xls::Cell::Text(1, 0, longWide),
                       xls::Cell::Text(2, 0, longLatin), xls::Cell::Text(2, 1, QStringLiteral("Артикул")),
                       xls::Cell::Number(3, 0, 12.25), xls::Cell::Number(3, 0, 30.5)}};
    const QString path = writeFile(dir, xls::WriteWorkbook({notes, prices}));

    // Python's repr switches to double quotes when a text contains single ones, hence the quoting
    // of the second heading. Row 1 of the first sheet has no cells but still prints, because xlrd
    // counts rows up to the last used one; our reader reports just the cells that exist.
    const QString expectXlrd = QStringLiteral("#Заметки\n'café ÿ'|''\n''|''\n''|-0.5\n"
                                              "#Прайс\n'Артикул'|\"Рама 'Классик'\"\n'") +
                               longWide + QStringLiteral("'|1e+300\n'") + longLatin +
                               QStringLiteral("'|'Артикул'\n30.5|''\n");
    EXPECT_EQ(readWithXlrd(path), expectXlrd);
    EXPECT_EQ(readWithOurReader(path), QStringLiteral("#Заметки\n0,0 'café ÿ'\n2,1 -0.5\n#Прайс\n0,0 'Артикул'\n"
                                                     "0,1 'Рама 'Классик''\n1,0 '") +
                                           longWide + QStringLiteral("'\n1,1 1.0000000000000001e+300\n2,0 '") + longLatin +
                                           QStringLiteral("'\n2,1 'Артикул'\n3,0 30.5\n"));

    // The last sheet opens: selected in its window settings.
    QProcess p;
    // Both flags come from the sheet's window settings, so 0 for the first sheet means that it is
    // not the one on display, not that it is hidden.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print([s.sheet_selected for s in book.sheets()], [s.sheet_visible for s in book.sheets()])
)"),
                                                 path});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("[0, 1] [0, 1]"))
        << p.readAllStandardError().toStdString();
}

// A workbook past 7 MB needs more FAT sectors than the file header lists,
// and the shared strings run through hundreds of continuation records:
// xlrd and our reader read it whole.
TEST(XlsWriter, ALargeWorkbookIsReadWhole)
{
    QTemporaryDir dir;
    xls::Sheet sheet{QStringLiteral("Прайс"), {}};
    // The row number makes each text different, so sharing equal strings cannot shrink the table:
    // about 65536 texts of up to 168 bytes give some 11 million bytes.
    for (int r = 0; r < xls::kMaxRows; ++r)
        sheet.cells.append(xls::Cell::Text(r, 0, QStringLiteral("Материал номер %1 ").arg(r).repeated(4)));
    sheet.cells.append(xls::Cell::Number(xls::kMaxRows - 1, xls::kMaxColumns - 1, 7));
    const QByteArray bytes = xls::WriteWorkbook({sheet});
    // The header lists 109 FAT sectors of 128 entries, each entry standing for a 512-byte sector:
    // 7143424 bytes. A smaller file would not exercise the additional FAT list.
    ASSERT_GT(bytes.size(), 109 * 128 * 512);
    const QString path = writeFile(dir, bytes);

    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(s.nrows, s.ncols, s.cell_value(0, 0), s.cell_value(40000, 0), s.cell_value(65535, 255))
)"),
                                                 path});
    ASSERT_TRUE(p.waitForFinished(120000));
    // Each text ends with a space and print adds another between its arguments, hence the double
    // spaces. The number sits in the last row and column, which makes the sheet 65536 by 256.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              QStringLiteral("65536 256 ") + QStringLiteral("Материал номер 0 ").repeated(4) + QLatin1Char(' ') +
                  QStringLiteral("Материал номер 40000 ").repeated(4) + QStringLiteral(" 7.0"))
        << p.readAllStandardError().toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int cells = 0;
    QString at40000;
    double last = 0;
    xls::ReadWalk walk;
    walk.cell = [&](const xls::ReadCell &c) {
        ++cells;
        if (c.row == 40000)
            at40000 = c.text;
        if (c.column == xls::kMaxColumns - 1)
            last = c.number;
    };
    xls::ReadWorkbook(file, walk);
    EXPECT_EQ(cells, xls::kMaxRows + 1);
    EXPECT_EQ(at40000, QStringLiteral("Материал номер 40000 ").repeated(4));
    EXPECT_EQ(last, 7);
}

TEST(XlsWriter, WhatTheFormatCannotHoldIsRefused)
{
    struct Case
    {
        const char *name;
        QList<xls::Sheet> sheets;
        xls::Error::Reason reason;
    };
    // Rows and columns count from 0, so kMaxRows and kMaxColumns are themselves the first indexes
    // outside the sheet. The text and the sheet name are likewise one character too long.
    const QList<Case> cases{
        {"no sheet", {}, xls::Error::Reason::NoSheets},
        {"row 65537", {{QStringLiteral("a"), {xls::Cell::Number(xls::kMaxRows, 0, 1)}}}, xls::Error::Reason::TooManyRows},
        {"column 257", {{QStringLiteral("a"), {xls::Cell::Number(0, xls::kMaxColumns, 1)}}},
         xls::Error::Reason::TooManyColumns},
        {"long text", {{QStringLiteral("a"), {xls::Cell::Text(0, 0, QString(xls::kMaxTextLength + 1, QLatin1Char('x')))}}},
         xls::Error::Reason::TextTooLong},
        {"long sheet name", {{QString(32, QLatin1Char('x')), {}}}, xls::Error::Reason::SheetName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The exception is caught by hand because its reason has to be compared; returning
        // normally is recorded as a failure and the loop goes on to the next case.
        try {
            xls::WriteWorkbook(c.sheets);
            ADD_FAILURE() << "written";
        } catch (const xls::Error &e) {
            EXPECT_EQ(e.reason, c.reason);
        }
    }
}

// Names Excel refuses for a sheet, and a name a sheet before bears already
// in any case, are refused with the name; the rest are written.
TEST(XlsWriter, SheetNamesFollowExcelsRules)
{
    // In each list the last name is the one to be refused, which is what e.sheet is compared with.
    // The final list needs case folding beyond ASCII, and its clash is not with the first sheet.
    const QList<QStringList> refused{
        {QString()},
        {QStringLiteral("a/b:c[1]*?")},
        {QStringLiteral("a\\b")},
        {QStringLiteral("что?")},
        {QStringLiteral("*")},
        {QStringLiteral("[a")},
        {QStringLiteral("a]")},
        {QStringLiteral("'Прайс")},
        {QStringLiteral("Прайс'")},
        {QString(32, QChar(0x044F))},
        {QStringLiteral("Прайс"), QStringLiteral("Прайс")},
        {QStringLiteral("Заметки"), QStringLiteral("Прайс"), QStringLiteral("ПРАЙС")},
    };
    for (const QStringList &names : refused) {
        SCOPED_TRACE(names.join(QLatin1Char('|')).toStdString());
        QList<xls::Sheet> sheets;
        for (const QString &name : names)
            sheets.append({name, {}});
        try {
            xls::WriteWorkbook(sheets);
            ADD_FAILURE() << "written";
        } catch (const xls::Error &e) {
            EXPECT_EQ(e.reason, xls::Error::Reason::SheetName);
            EXPECT_EQ(e.sheet, names.last());
        }
    }
    // These sit just inside the rules: an apostrophe within the name, exactly 31 characters, round
    // brackets and a hyphen. Sheets without cells are accepted too.
    EXPECT_NO_THROW(xls::WriteWorkbook({{QStringLiteral("It's mine"), {}},
                                        {QString(31, QChar(0x044F)), {}},
                                        {QStringLiteral("Прайс (2) - копия"), {}},
                                        {QStringLiteral("Прайс"), {}}}));
}
