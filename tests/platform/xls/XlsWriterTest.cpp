#include "platform/xls/XlsWriter.h"

#include <freexl.h>

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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

// The same through FreeXL, the reader the program uses for old workbooks.
QString readWithFreeXl(const QString &path)
{
    const void *handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    const auto close = qScopeGuard([handle] {
        if (handle)
            freexl_close(handle);
    });
    if (opened != FREEXL_OK)
        return QStringLiteral("open failed %1").arg(opened);
    unsigned int count = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    QString out;
    for (unsigned short s = 0; s < count; ++s) {
        const char *name = nullptr;
        freexl_get_worksheet_name(handle, s, &name);
        out += QLatin1Char('#') + QString::fromUtf8(name) + QLatin1Char('\n');
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle, s) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            return out + QStringLiteral("sheet failed");
        for (unsigned int r = 0; r < rows; ++r) {
            QStringList cells;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(handle, r, c, &v);
                switch (v.type) {
                case FREEXL_CELL_DOUBLE:
                    cells << QString::number(v.value.double_value, 'g', 17);
                    break;
                case FREEXL_CELL_INT:
                    cells << QString::number(v.value.int_value);
                    break;
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_TEXT:
                    cells << QLatin1Char('\'') + QString::fromUtf8(v.value.text_value) + QLatin1Char('\'');
                    break;
                case FREEXL_CELL_NULL:
                    cells << QString();
                    break;
                default:
                    cells << QStringLiteral("type %1").arg(v.type);
                }
            }
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace

// Texts in one byte and in two a character, texts that run over the end of
// the shared string table's first record, numbers of every size, sheets in
// their order with the last one shown: as two independent readers see them.
TEST(XlsWriter, TwoReadersSeeTheSheetsTextsAndNumbers)
{
    QTemporaryDir dir;
    const QString longWide = QString(5000, QChar(0x0416)); // "ЖЖЖ…": crosses a record boundary
    const QString longLatin = QString(9000, QLatin1Char('a'));
    xls::Sheet notes{QStringLiteral("Заметки"), {xls::Cell::Text(0, 0, QStringLiteral("café ÿ")), xls::Cell::Number(2, 1, -0.5)}};
    xls::Sheet prices{QStringLiteral("Прайс"),
                      {xls::Cell::Number(1, 1, 1e300), xls::Cell::Text(0, 0, QStringLiteral("Артикул")),
                       xls::Cell::Text(0, 1, QStringLiteral("Рама 'Классик'")), xls::Cell::Text(1, 0, longWide),
                       xls::Cell::Text(2, 0, longLatin), xls::Cell::Text(2, 1, QStringLiteral("Артикул")),
                       xls::Cell::Number(3, 0, 12.25), xls::Cell::Number(3, 0, 30.5)}};
    const QString path = writeFile(dir, xls::WriteWorkbook({notes, prices}));

    const QString expectXlrd = QStringLiteral("#Заметки\n'café ÿ'|''\n''|''\n''|-0.5\n"
                                              "#Прайс\n'Артикул'|\"Рама 'Классик'\"\n'") +
                               longWide + QStringLiteral("'|1e+300\n'") + longLatin +
                               QStringLiteral("'|'Артикул'\n30.5|''\n");
    EXPECT_EQ(readWithXlrd(path), expectXlrd);
    const QString expectFreeXl = QStringLiteral("#Заметки\n'café ÿ'|\n|\n|-0.5\n#Прайс\n'Артикул'|'Рама 'Классик''\n'") +
                                 longWide + QStringLiteral("'|1.0000000000000001e+300\n'") + longLatin +
                                 QStringLiteral("'|'Артикул'\n30.5|\n");
    EXPECT_EQ(readWithFreeXl(path), expectFreeXl);

    // The last sheet opens: selected in its window settings.
    QProcess p;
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
// and the shared strings run through hundreds of continuation records.
TEST(XlsWriter, ALargeWorkbookIsReadWhole)
{
    QTemporaryDir dir;
    xls::Sheet sheet{QStringLiteral("Прайс"), {}};
    for (int r = 0; r < xls::kMaxRows; ++r)
        sheet.cells.append(xls::Cell::Text(r, 0, QStringLiteral("Материал номер %1 ").arg(r).repeated(4)));
    sheet.cells.append(xls::Cell::Number(xls::kMaxRows - 1, xls::kMaxColumns - 1, 7));
    const QByteArray bytes = xls::WriteWorkbook({sheet});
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
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              QStringLiteral("65536 256 ") + QStringLiteral("Материал номер 0 ").repeated(4) + QLatin1Char(' ') +
                  QStringLiteral("Материал номер 40000 ").repeated(4) + QStringLiteral(" 7.0"))
        << p.readAllStandardError().toStdString();
}

TEST(XlsWriter, WhatTheFormatCannotHoldIsRefused)
{
    struct Case
    {
        const char *name;
        QList<xls::Sheet> sheets;
        xls::Error::Reason reason;
    };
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
        try {
            xls::WriteWorkbook(c.sheets);
            ADD_FAILURE() << "written";
        } catch (const xls::Error &e) {
            EXPECT_EQ(e.reason, c.reason);
        }
    }
}
