#include "core/Messages.h"
#include "platform/xls/CompoundFile.h"
#include "refbooks/PriceListXls.h"
#include "tests/refbooks/PriceListFiles.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <optional>

namespace {

// What a read of these sheets may add to the process at its peak; the
// sanitizers' runtime keeps freed memory for a while and counts more.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kMemoryBound = 512ll << 20;
#else
constexpr qint64 kMemoryBound = 64ll << 20;
#endif

const QList<QByteArray> kCaptions{TextCell(QStringLiteral("Артикул")),     TextCell(QStringLiteral("Наименование")),
                                  TextCell(QStringLiteral("Цвет")),        TextCell(QStringLiteral("Единица")),
                                  TextCell(QStringLiteral("Коэффициент")), TextCell(QStringLiteral("Валюта")),
                                  TextCell(QStringLiteral("Цена"))};

QList<QByteArray> priceCells(const QByteArray &koeff, const QByteArray &zena)
{
    return {TextCell(QStringLiteral("P-100")), TextCell(QStringLiteral("Рама")), TextCell(QStringLiteral("Белый")),
            TextCell(QStringLiteral("м")),     koeff,                            TextCell(QStringLiteral("руб")),
            zena};
}

QString save(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

// Sheets made to take the reader's memory or time: a cell in the last
// column used to pad its row to 16,384 cells (a 1.5 KB file took 1.05 GB,
// one of 11 KB ran out of memory), a sheet packed far beyond what XML
// packs to was unpacked whole, a DTD could multiply a
// few bytes. Now cells are kept only in the seven columns a price list has,
// parts are unpacked within bounds, and the rest is refused with the part
// named.
TEST(PriceListReader, HostileSheetsAreReadWithinAMemoryBound)
{
    QTemporaryDir dir;
    QByteArray farRight;
    for (int r = 0; r < 2000; ++r)
        farRight += "<row><c r=\"XFD1\"><v>1</v></c></row>";
    QByteArray pricesFarRight = SheetRow(1, kCaptions);
    for (int r = 2; r <= 20000; ++r) {
        QByteArray row = SheetRow(r, priceCells(NumberCell("1"), NumberCell(QByteArray::number(r))));
        row.insert(row.size() - 6, "<c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c>");
        pricesFarRight += row;
    }
    const QByteArray packedFar = farRight.repeated(150); // 11 MB of XML in some 31 KB
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    struct Case
    {
        const char *name;
        QByteArray file;
        int maxFileBytes;
        QString error;                // the refusal, or empty
        std::optional<QString> message; // what the read tells, when it reads
        int rows;
    };
    const QString book = dir.filePath(QStringLiteral("hostile.xlsx"));
    const QList<Case> cases{
        {"one cell in the last column of each of 2,000 rows", XlsxWithSheetData(farRight), 2000, {},
         msg(MsgId::PriceListNoData), 0},
        {"20,000 priced rows, each with a cell in the last column", XlsxWithSheetData(pricesFarRight), 600000, {},
         std::nullopt, 19999},
        {"a sheet packed 350 to one", XlsxWithSheetData(packedFar), 32000,
         msgFormat(MsgId::PriceListPartTooLarge, sheet, book), {}, 0},
        {"a row past the last row a sheet has", XlsxWithSheetData(SheetRow(1048577, kCaptions)), 2000,
         msgFormat(MsgId::PriceListSheetTooLarge, QStringLiteral("Прайс")), {}, 0},
        {"a cell past the last column", XlsxWithSheetData("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), 2000,
         msgFormat(MsgId::PriceListSheetTooLarge, QStringLiteral("Прайс")), {}, 0},
        {"an entity declared in a DTD",
         XlsxWithSheet("<!DOCTYPE w [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><worksheet><sheetData>" +
                       QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&e;&e;&e;</t></is></c></row>")
                           .repeated(1000) +
                       "</sheetData></worksheet>"),
         4000, msgFormat(MsgId::PriceListPartDtd, sheet, book), {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.file.size(), c.maxFileBytes);
        QFile::remove(book);
        save(dir, QStringLiteral("hostile.xlsx"), c.file);
        QString error;
        TPriceListRead read;
        const qint64 grown = PeakMemoryGrowth([&] {
            try {
                read = LoadPriceListXls(book);
            } catch (const TWorkbookError &e) {
                error = QString::fromStdString(e.what());
            }
        });
        EXPECT_LT(grown, kMemoryBound);
        EXPECT_EQ(error, c.error);
        if (c.message)
            EXPECT_EQ(read.messages, QStringList{*c.message});
        else
            EXPECT_TRUE(read.messages.isEmpty()) << read.messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(read.rows.size(), c.rows);
    }
}

// A price or coefficient is a number the rule of every import takes for a
// price: finite, at least 0 and at most 1e12; a row with a formula whose
// result the file does not hold is not guessed at. Such rows are left out
// with the row message, the others read.
TEST(PriceListReader, PricesThatAreNotPricesRefuseTheirRow)
{
    struct Case
    {
        const char *name;
        QByteArray koeff;
        QByteArray zena;
        std::optional<double> read; // the price read, or none: refused
    };
    const QList<Case> cases{
        {"a number cell NaN", NumberCell("1"), NumberCell("NaN"), {}},
        {"a text nan", NumberCell("1"), TextCell(QStringLiteral("nan")), {}},
        {"a text inf as the coefficient", TextCell(QStringLiteral("inf")), NumberCell("2"), {}},
        {"a number past the largest", NumberCell("1"), NumberCell("1e999"), {}},
        {"a negative price", NumberCell("1"), NumberCell("-5"), {}},
        {"a negative coefficient as text", TextCell(QStringLiteral("-0,5")), NumberCell("2"), {}},
        {"a formula without its result", NumberCell("1"), "><f>E2*2</f>", {}},
        {"a formula with an empty result", NumberCell("1"), "><f>E2*2</f><v></v>", {}},
        {"a formula as the article", NumberCell("1"), NumberCell("2"), {}},
        {"a formula with its result", NumberCell("1"), "><f>E2*7</f><v>7</v>", 7},
        {"minus zero", NumberCell("1"), NumberCell("-0"), 0},
        {"a price that overflows every sum", NumberCell("1"), NumberCell("1e308"), {}},
        {"a price just past the bound", NumberCell("1"), NumberCell("1000000000000.5"), {}},
        {"a coefficient past the bound as text", TextCell(QStringLiteral("2e12")), NumberCell("2"), {}},
        {"the largest price", NumberCell("1"), NumberCell("1e12"), 1e12},
        {"a price as text with a comma", NumberCell("1"), TextCell(QStringLiteral(" 12,5 ")), 12.5},
        {"an empty price", NumberCell("1"), {}, 0},
        {"a number cell of 100 digits", NumberCell("1"), NumberCell(QByteArray(99, '0') + "5"), {}},
        {"a text of 100 digits", NumberCell("1"), TextCell(QString(99, QLatin1Char('0')) + QLatin1Char('5')), {}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> cells = priceCells(c.koeff, c.zena);
        if (QByteArray(c.name) == "a formula as the article")
            cells[0] = "><f>UPPER(B2)</f>";
        const QString path =
            save(dir, QStringLiteral("values.xlsx"),
                 XlsxWithSheetData(SheetRow(1, kCaptions) + SheetRow(2, cells) +
                                   SheetRow(3, {TextCell(QStringLiteral("P-200")), TextCell(QStringLiteral("Створка")),
                                                TextCell(QStringLiteral("Белый")), {}, NumberCell("1"), {},
                                                NumberCell("3")})));
        const TPriceListRead read = LoadPriceListXls(path);
        ASSERT_FALSE(read.rows.isEmpty());
        EXPECT_EQ(read.rows.last().art, QStringLiteral("P-200")) << "the rows after it are read on";
        if (c.read) {
            ASSERT_EQ(read.rows.size(), 2);
            EXPECT_EQ(read.rows.first().zena, *c.read);
            EXPECT_FALSE(std::signbit(read.rows.first().zena));
            EXPECT_TRUE(read.messages.isEmpty());
        } else {
            EXPECT_EQ(read.rows.size(), 1);
            EXPECT_EQ(read.messages, QStringList{msg(MsgId::PriceListLoadError) + QStringLiteral("Рама цвет Белый")});
        }
    }

    // A sheet of bad rows tells the first hundred and counts the rest.
    QByteArray rows = SheetRow(1, kCaptions);
    for (int r = 2; r < 2 + 150; ++r)
        rows += SheetRow(r, priceCells(NumberCell("1"), NumberCell("-1")));
    const TPriceListRead read = LoadPriceListXls(save(dir, QStringLiteral("bad.xlsx"), XlsxWithSheetData(rows)));
    ASSERT_EQ(read.messages.size(), 101);
    EXPECT_EQ(read.messages.last(), msgFormat(MsgId::PriceListMoreErrors, 50));
}

// Every price and coefficient cell of a sheet showing one shared text of
// 32,767 digits (that read as 5) had it copied and parsed per cell: minutes
// for a small file. A text longer than any number is no number, in both
// formats; the rows around it are read on.
TEST(PriceListReader, ASharedTextLongerThanAnyNumberIsNoPrice)
{
    const QString digits = QString(32766, QLatin1Char('0')) + QLatin1Char('5');
    QTemporaryDir dir;
    QByteArray rows = SheetRow(1, kCaptions);
    for (int r = 2; r < 2 + 300; ++r)
        rows += SheetRow(r, priceCells("<c r=\"E" + QByteArray::number(r) + "\" t=\"s\"><v>0</v></c>",
                                       "<c r=\"G" + QByteArray::number(r) + "\" t=\"s\"><v>0</v></c>"));
    rows += SheetRow(302, priceCells(NumberCell("1"), NumberCell("3")));
    const QString xlsx = save(dir, QStringLiteral("digits.xlsx"),
                              XlsxWithSharedStrings(rows, "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                                          "<si><t>" + digits.toUtf8() + "</t></si></sst>"));
    xls::Sheet sheet{QStringLiteral("Прайс"), {}};
    for (int c = 0; c < 7; ++c)
        sheet.cells.append(xls::Cell::Text(0, c, PriceListCaptions().at(c)));
    for (int r = 1; r <= 301; ++r) {
        const QStringList texts{QStringLiteral("P-100"), QStringLiteral("Рама"), QStringLiteral("Белый"), QStringLiteral("м"),
                                digits, QStringLiteral("руб"), digits};
        for (int c = 0; c < 7; ++c)
            sheet.cells.append(r == 301 && (c == 4 || c == 6) ? xls::Cell::Number(r, c, c == 4 ? 1 : 3)
                                                              : xls::Cell::Text(r, c, texts.at(c)));
    }
    const QString xls = save(dir, QStringLiteral("digits.xls"), xls::WriteWorkbook({sheet}));
    for (const QString &file : {xlsx, xls}) {
        SCOPED_TRACE(file.toStdString());
        const TPriceListRead read = LoadPriceListXls(file);
        ASSERT_EQ(read.rows.size(), 1);
        EXPECT_EQ(read.rows.first().zena, 3);
        ASSERT_EQ(read.messages.size(), 101);
        EXPECT_EQ(read.messages.first(), msg(MsgId::PriceListLoadError) + QStringLiteral("Рама цвет Белый"));
        EXPECT_EQ(read.messages.last(), msgFormat(MsgId::PriceListMoreErrors, 200));
    }
}

// The read reports its progress in thousandths up to the whole and stops
// at the first report after a stop was asked for, in both formats.
TEST(PriceListReader, ProgressRisesAndAStopEndsTheRead)
{
    QTemporaryDir dir;
    TQXPriceMatArr rows;
    for (int i = 0; i < 20000; ++i)
        rows.append({QStringLiteral("A-%1").arg(i), QStringLiteral("Материал %1").arg(i), QStringLiteral("Белый"),
                     QStringLiteral("м"), 1, QStringLiteral("руб"), i * 0.5});
    QByteArray sheet = SheetRow(1, kCaptions);
    for (int i = 0; i < rows.size(); ++i)
        sheet += SheetRow(i + 2, priceCells(NumberCell("1"), NumberCell(QByteArray::number(i * 0.5))));
    const QString xlsx = save(dir, QStringLiteral("big.xlsx"), XlsxWithSheetData(sheet));
    const QString xls = dir.filePath(QStringLiteral("big.xls"));
    SavePriceListXls(rows, xls);

    for (const QString &file : {xlsx, xls}) {
        SCOPED_TRACE(file.toStdString());
        QList<int> reports;
        TReadControl control;
        control.progress = [&reports](int permille) { reports.append(permille); };
        EXPECT_EQ(LoadPriceListXls(file, control).rows.size(), rows.size());
        ASSERT_GT(reports.size(), 2);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(reports.last(), 1000);

        std::atomic<bool> stop{false};
        int seen = 0;
        control.cancel = &stop;
        control.progress = [&](int) {
            ++seen;
            stop = true;
        };
        EXPECT_THROW(LoadPriceListXls(file, control), TReadCancelled);
        EXPECT_EQ(seen, 1);
    }
}

TEST(PriceListReader, ASavedNameKeepsAnExcelExtension)
{
    struct Case
    {
        const char *typed;
        bool xlsx;
        const char *saved;
    };
    const Case cases[] = {
        {"/d/price.xls", true, "/d/price.xls"},   {"/d/price.XLS", false, "/d/price.XLS"},
        {"/d/price.xlsx", false, "/d/price.xlsx"}, {"/d/price", false, "/d/price.xls"},
        {"/d/price", true, "/d/price.xlsx"},      {"/d/price.2024", false, "/d/price.2024.xls"},
        {"/d/price.xls.txt", true, "/d/price.xls.txt.xlsx"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PriceListFileName(QString::fromUtf8(c.typed), c.xlsx), QString::fromUtf8(c.saved)) << c.typed;
}

// Each cell's text is its own, whatever the cells before it held: long
// texts, numbers in text columns and empty cells follow one another.
TEST(PriceListReader, EachCellKeepsItsOwnText)
{
    const QString longArt(200, QLatin1Char('A'));
    const QString longColor(100, QChar(0x0426));
    QByteArray rows = SheetRow(1, kCaptions);
    rows += SheetRow(2, {TextCell(longArt), TextCell(QStringLiteral("Рама")), TextCell(QStringLiteral("Белый")),
                         TextCell(QStringLiteral("м")), NumberCell("1"), TextCell(QStringLiteral("руб")), NumberCell("10")});
    rows += SheetRow(3, {NumberCell("12345"), TextCell(QStringLiteral("Б")), TextCell(longColor), {},
                         TextCell(QStringLiteral("2")), TextCell(QStringLiteral("руб")), NumberCell("3.5")});
    rows += SheetRow(4, {TextCell(QStringLiteral("P")), {}, TextCell(QStringLiteral("Белый")), TextCell(QStringLiteral("шт")),
                         {}, {}, TextCell(QStringLiteral("7,25"))});
    QTemporaryDir dir;
    const TPriceListRead read = LoadPriceListXls(save(dir, QStringLiteral("texts.xlsx"), XlsxWithSheetData(rows)));
    EXPECT_TRUE(read.messages.isEmpty());
    const TQXPriceMatArr expected{
        {longArt, QStringLiteral("Рама"), QStringLiteral("Белый"), QStringLiteral("м"), 1, QStringLiteral("руб"), 10},
        {QStringLiteral("12345"), QStringLiteral("Б"), longColor, {}, 2, QStringLiteral("руб"), 3.5},
        {QStringLiteral("P"), {}, QStringLiteral("Белый"), QStringLiteral("шт"), 0, {}, 7.25},
    };
    ASSERT_EQ(read.rows.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.rows[i], expected[i]) << "row " << i + 2;
        EXPECT_EQ(read.rows[i].art.size(), expected[i].art.size()) << "row " << i + 2;
    }
}

// The shared texts part: a text in several runs with a reading hint is the
// runs' text, an empty part has no texts, and a damaged part or one with a
// document type declaration is refused by name.
TEST(PriceListReader, SharedTextsAreReadOrTheirPartRefused)
{
    const QByteArray row = SheetRow(1, kCaptions) + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c>"
                                                    "<c r=\"C2\" t=\"s\"><v>2</v></c><c r=\"E2\"><v>1</v></c>"
                                                    "<c r=\"G2\"><v>5</v></c></row>";
    const QByteArray sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    struct Case
    {
        const char *what;
        QByteArray part;
        std::optional<MsgId> refusal; // none: read
        QString refusedPart;
    };
    const QList<Case> cases{
        {"runs and a hint", sst + "<si><r><t>P-</t></r><r><t>1</t></r><rPh><t>пэ</t></rPh></si>"
                                  "<si><t>Рама</t></si><si><t xml:space=\"preserve\">Белый</t></si></sst>",
         {}, {}},
        {"an empty part", {}, MsgId::PriceListSheetNoString, {}},
        {"a part cut short", sst + "<si><t>P-1</t></si><si><t>Ра", MsgId::PriceListPartDamaged, QStringLiteral("sharedStrings")},
        {"a document type", "<!DOCTYPE sst [<!ENTITY a \"aaaa\">]>" + sst + "<si><t>&a;</t></si></sst>", MsgId::PriceListPartDtd,
         QStringLiteral("sharedStrings")},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = save(dir, QStringLiteral("shared.xlsx"), XlsxWithSharedStrings(row, c.part));
        if (!c.refusal) {
            const TPriceListRead read = LoadPriceListXls(path);
            EXPECT_TRUE(read.messages.isEmpty());
            EXPECT_EQ(read.rows, (TQXPriceMatArr{{QStringLiteral("P-1"), QStringLiteral("Рама"), QStringLiteral("Белый"), {}, 1, {}, 5}}));
            continue;
        }
        const QString expected = *c.refusal == MsgId::PriceListSheetNoString ? msgFormat(*c.refusal, QStringLiteral("Прайс"))
                                                                             : msgFormat(*c.refusal, c.refusedPart, path);
        try {
            LoadPriceListXls(path);
            ADD_FAILURE() << "read";
        } catch (const TWorkbookError &e) {
            EXPECT_EQ(QString::fromStdString(e.what()), expected);
        }
    }
}

namespace {

// What a child's memory may rise by while it reads a hostile workbook; the
// sanitizers' runtime keeps freed memory for a while and counts more.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kChildBound = 1ll << 30;
#else
constexpr qint64 kChildBound = 256ll << 20;
#endif

// A read's outcome as a child hands it back: "rows", the messages and the
// rows; or "error" and the refusal; or "cancelled".
QByteArray packRead(const std::function<TPriceListRead()> &read)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    try {
        const TPriceListRead r = read();
        s << QStringLiteral("rows") << r.messages << qint64(r.rows.size());
        for (const TQXPriceMat &row : r.rows)
            s << row.art << row.name << row.color << row.unit << row.koeff << row.valName << row.zena;
    } catch (const TWorkbookError &e) {
        s << QStringLiteral("error") << QString::fromStdString(e.what());
    } catch (const TReadCancelled &) {
        s << QStringLiteral("cancelled");
    }
    return out;
}

struct TUnpackedRead
{
    QString outcome;
    QString error;
    TPriceListRead read;
};

TUnpackedRead unpackRead(const QByteArray &bytes)
{
    TUnpackedRead out;
    QDataStream s(bytes);
    s >> out.outcome;
    if (out.outcome == u"error") {
        s >> out.error;
    } else if (out.outcome == u"rows") {
        qint64 count = 0;
        s >> out.read.messages >> count;
        for (qint64 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
            TQXPriceMat row;
            s >> row.art >> row.name >> row.color >> row.unit >> row.koeff >> row.valName >> row.zena;
            out.read.rows.append(row);
        }
    }
    return out;
}

// A workbook of `sheets` sheets, each declaring the largest size the format
// has by a cell at its top left and one at its bottom right.
QByteArray declaredDimensions(int sheets)
{
    QList<xls::Sheet> book;
    for (int i = 0; i < sheets; ++i)
        book.append({QStringLiteral("Лист%1").arg(i + 1),
                     {xls::Cell::Text(0, 0, QStringLiteral("Артикул")),
                      xls::Cell::Number(xls::kMaxRows - 1, xls::kMaxColumns - 1, 1)}});
    return xls::WriteWorkbook(book);
}

} // namespace

// Names of 8,300 Cyrillic characters run through several continuation
// records of the shared texts: four of them in our own .xls crashed the
// reader (FreeXL). They read back exactly, and xlrd sees them too.
TEST(PriceListReader, ItsOwnXlsWithLongCyrillicNamesReadsBackExactly)
{
    TQXPriceMatArr rows;
    for (int i = 0; i < 4; ++i) {
        QString name;
        for (int c = 0; c < 8300; ++c)
            name.append(QChar(0x0410 + (c * 7 + i) % 64)); // А..я
        rows.append({QStringLiteral("L-%1").arg(i), name, QStringLiteral("Белый"), QStringLiteral("м"), 1,
                     QStringLiteral("руб"), 100.25 + i});
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xls"));
    SavePriceListXls(rows, path);

    const TChildRun run = RunInChild([&] { return packRead([&] { return LoadPriceListXls(path); }); });
    ASSERT_TRUE(run.returned) << run.how.toStdString();
    const TUnpackedRead read = unpackRead(run.output);
    ASSERT_EQ(read.outcome, QStringLiteral("rows")) << read.error.toStdString();
    EXPECT_TRUE(read.read.messages.isEmpty());
    EXPECT_EQ(read.read.rows, rows);

    const QString lengths = RunPython(QStringLiteral(R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(' '.join(str(len(s.cell_value(r, 1))) for r in range(1, s.nrows)))
)"),
                                      {path});
    EXPECT_EQ(lengths.trimmed(), QStringLiteral("8300 8300 8300 8300"));
}

// A workbook of 5,632 bytes whose 16 sheets each declare 65,536 rows by
// 256 columns took FreeXL 4.2 GB: what a read keeps follows the cells the
// file holds, for the load (last sheet) and for the save (every sheet).
TEST(PriceListReader, DeclaredDimensionsCostNoMemory)
{
    QTemporaryDir dir;
    const QByteArray bytes = declaredDimensions(16);
    ASSERT_LE(bytes.size(), 6 * 1024);
    const QString path = save(dir, QStringLiteral("declared.xls"), bytes);
    const TChildRun run = RunInChild([&] {
        const qsizetype sheets = ReadWorkbook(path).size();
        return packRead([&] { return LoadPriceListXls(path); }) + QByteArray::number(sheets);
    });
    ASSERT_TRUE(run.returned) << run.how.toStdString();
    EXPECT_LT(run.peakGrowth, kChildBound);
    RecordProperty("peak_bytes", std::to_string(run.peakGrowth));
    EXPECT_TRUE(run.output.endsWith("16"));
    const TUnpackedRead read = unpackRead(run.output);
    ASSERT_EQ(read.outcome, QStringLiteral("rows")) << read.error.toStdString();
    EXPECT_EQ(read.read.messages, QStringList{msg(MsgId::PriceListNoData)});
}

// A stop asked for at the first report ends the read there, before the
// reader has taken what a workbook of 40 such sheets declares.
TEST(PriceListReader, AStopEndsAnXlsReadFromItsStart)
{
    QTemporaryDir dir;
    const QString path = save(dir, QStringLiteral("declared40.xls"), declaredDimensions(40));
    const TChildRun run = RunInChild([&] {
        std::atomic<bool> stop{false};
        TReadControl control;
        control.cancel = &stop;
        control.progress = [&stop](int) { stop = true; };
        return packRead([&] { return LoadPriceListXls(path, control); });
    });
    ASSERT_TRUE(run.returned) << run.how.toStdString();
    EXPECT_LT(run.peakGrowth, kChildBound);
    RecordProperty("peak_bytes", std::to_string(run.peakGrowth));
    EXPECT_EQ(unpackRead(run.output).outcome, QStringLiteral("cancelled"));
}

// 100 million empty shared texts (505 MB unpacked, 3.6 MB packed, within
// the archive's bounds) were each kept: 2.39 GB. The texts a workbook may
// keep are bounded by the cells its sheets have room for, and by size.
TEST(PriceListReader, SharedTextsBeyondWhatTheSheetsCanReferToAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strings.xlsx"));
    ASSERT_TRUE(WriteXlsxWithEmptySharedTexts(
        path,
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
            SheetRow(1, kCaptions) + "</sheetData></worksheet>",
        100));
    ASSERT_LT(QFileInfo(path).size(), 8 << 20);
    const TChildRun run = RunInChild([&] { return packRead([&] { return LoadPriceListXls(path); }); });
    ASSERT_TRUE(run.returned) << run.how.toStdString();
    EXPECT_LT(run.peakGrowth, kChildBound);
    RecordProperty("peak_bytes", std::to_string(run.peakGrowth));
    const TUnpackedRead read = unpackRead(run.output);
    EXPECT_EQ(read.error, msgFormat(MsgId::PriceListPartTooLarge, QStringLiteral("sharedStrings"), path));
}

// 5,000 distinct prices as a markup and a coefficient make them: through
// .xlsx (whose writer kept 16 digits, and 750 came back a unit in the last
// place off) and through .xls they read back as the very same doubles, in
// our reader and in openpyxl and xlrd.
TEST(PriceListReader, PricesReadBackAsTheSameDoubles)
{
    TQXPriceMatArr rows;
    for (int i = 0; i < 5000; ++i)
        rows.append({QStringLiteral("A-%1").arg(i), QStringLiteral("Материал %1").arg(i), QStringLiteral("Белый"),
                     QStringLiteral("м"), 1 + i % 7 * 0.15, QStringLiteral("руб"), (12.37 + i * 0.83) * 1.18 * 1.2});
    QTemporaryDir dir;
    QStringList files{dir.filePath(QStringLiteral("prices.xls"))};
#if !defined(__SANITIZE_ADDRESS__) // the checking build has no xlsx writer
    files.append(dir.filePath(QStringLiteral("prices.xlsx")));
#endif
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        SavePriceListXls(rows, file);
        const TPriceListRead read = LoadPriceListXls(file);
        ASSERT_EQ(read.rows.size(), rows.size());
        int differ = 0;
        for (qsizetype i = 0; i < rows.size(); ++i)
            differ += std::bit_cast<quint64>(read.rows[i].zena) != std::bit_cast<quint64>(rows[i].zena) ||
                      std::bit_cast<quint64>(read.rows[i].koeff) != std::bit_cast<quint64>(rows[i].koeff);
        EXPECT_EQ(differ, 0);

        const QStringList other =
            RunPython(file.endsWith(QLatin1String(".xlsx")) ? QStringLiteral(R"(
import sys, openpyxl
for row in openpyxl.load_workbook(sys.argv[1]).worksheets[-1].iter_rows(min_row=2, values_only=True):
    print(repr(float(row[6])))
)")
                                                            : QStringLiteral(R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheets()[-1]
for r in range(1, s.nrows):
    print(repr(s.cell_value(r, 6)))
)"),
                      {file})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(other.size(), rows.size());
        differ = 0;
        for (qsizetype i = 0; i < rows.size(); ++i)
            differ += std::bit_cast<quint64>(other[i].toDouble()) != std::bit_cast<quint64>(rows[i].zena);
        EXPECT_EQ(differ, 0);
    }
}

// A sheet that a workbook holds under the price list's name in other case
// ("ПРАЙС") is the price list's sheet, as Excel compares names: it is
// replaced, not kept beside a second one. A sheet name Excel refuses is
// told, and the file stays as it was.
TEST(PriceListReader, SheetNamesFollowExcelsRules)
{
    QTemporaryDir dir;
    const TQXPriceMatArr rows{{QStringLiteral("P-1"), QStringLiteral("Рама"), QStringLiteral("Белый"),
                               QStringLiteral("м"), 1, QStringLiteral("руб"), 5}};
    const QString upper = dir.filePath(QStringLiteral("upper.xls"));
    WriteXlsxWithOpenpyxl(upper, QStringLiteral("@Заметки:x##@ПРАЙС:старый"));
    SavePriceListXls(rows, upper);
    EXPECT_EQ(RunPython(QStringLiteral("import sys, xlrd\nprint(xlrd.open_workbook(sys.argv[1]).sheet_names())"), {upper})
                  .trimmed(),
              QStringLiteral("['Заметки', 'Прайс']"));

    const QString bad = save(dir, QStringLiteral("bad.xls"),
                             XlsxWithParts("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                           "<sheetData/></worksheet>",
                                           {}, 9, QStringLiteral("a/b:c[1]*?")));
    const QByteArray before = [&] {
        QFile f(bad);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    try {
        SavePriceListXls(rows, bad);
        ADD_FAILURE() << "saved";
    } catch (const TWorkbookError &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), msgFormat(MsgId::PriceListSheetName, QStringLiteral("a/b:c[1]*?")));
    }
    QFile after(bad);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

namespace {

// The cells of one price row of an .xls: article, name, colour and unit as
// shared texts 0 to 3, the coefficient 1, the price.
QByteArray xlsPriceRow(int row, double price)
{
    return XlsSharedText(row, 0, 0) + XlsSharedText(row, 1, 1) + XlsSharedText(row, 2, 2) + XlsSharedText(row, 3, 3) +
           XlsNumber(row, 4, 1) + XlsNumber(row, 6, price);
}

const QStringList kXlsTexts{QStringLiteral("P-100"), QStringLiteral("Рама"), QStringLiteral("Белый"), QStringLiteral("м")};

} // namespace

// An .xls may list its rows again and again: BIFF8 numbers rows in 16 bits,
// and a file of 210 MB repeating them gave 4 million rows in 1.44 GB. The
// sheet is a grid of 65,536 rows by 256 columns, as Excel reads it: a cell
// listed again replaces the one before, so 3 rows listed 20,000 times are
// 3 rows with their last prices, held in memory as 3 rows.
TEST(PriceListReader, RowsListedAgainAreTheSameRows)
{
    QByteArray captions;
    for (int c = 0; c < 7; ++c)
        captions += XlsSharedText(0, c, 4 + c);
    QStringList texts = kXlsTexts;
    texts += PriceListCaptions();
    QByteArray records = captions;
    for (int round = 0; round < 20000; ++round)
        for (int r = 1; r <= 3; ++r)
            records += xlsPriceRow(r, r * 10 + round % 7);
    records += XlsNumber(2, 6, 99); // row 2's price alone, once more
    QTemporaryDir dir;
    const QString path = save(dir, QStringLiteral("again.xls"), XlsWithRecords(records, texts));
    const TChildRun run = RunInChild([&] { return packRead([&] { return LoadPriceListXls(path); }); });
    ASSERT_TRUE(run.returned) << run.how.toStdString();
    const TUnpackedRead read = unpackRead(run.output);
    ASSERT_EQ(read.outcome, QStringLiteral("rows")) << read.error.toStdString();
    EXPECT_TRUE(read.read.messages.isEmpty());
    const int last = 19999 % 7;
    ASSERT_EQ(read.read.rows.size(), 3);
    EXPECT_EQ(read.read.rows[0].zena, 10 + last);
    EXPECT_EQ(read.read.rows[1].zena, 99);
    EXPECT_EQ(read.read.rows[2].zena, 30 + last);
    EXPECT_LT(run.peakGrowth, 32ll << 20);
    RecordProperty("peak_bytes", std::to_string(run.peakGrowth));

    // Rows listed backwards come in the order of their numbers.
    QByteArray backwards = captions;
    for (int r = 5; r >= 1; --r)
        backwards += xlsPriceRow(r, r);
    const TPriceListRead ordered = LoadPriceListXls(save(dir, QStringLiteral("backwards.xls"), XlsWithRecords(backwards, texts)));
    ASSERT_EQ(ordered.rows.size(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(ordered.rows[r].zena, r + 1);
}

// Rows in order are made as they come; a row listed again after later
// ones, at the very end of a long sheet, still replaces its cells: the
// list comes out as the grid says, from a file and from a device, in both
// formats, and the progress never goes back.
TEST(PriceListReader, ARowListedAgainAtTheEndReplacesItsCells)
{
    constexpr int kRows = 20000;
    QByteArray xlsxRows = SheetRow(1, kCaptions);
    QByteArray captions;
    for (int c = 0; c < 7; ++c)
        captions += XlsSharedText(0, c, 4 + c);
    QByteArray xlsRecords = captions;
    for (int r = 1; r <= kRows; ++r) {
        xlsxRows += SheetRow(r + 1, priceCells(NumberCell("1"), NumberCell(QByteArray::number(r))));
        xlsRecords += xlsPriceRow(r, r);
    }
    xlsxRows += SheetRow(3, {QByteArrayLiteral("<c r=\"G3\"><v>0.5</v></c>")});
    xlsRecords += XlsNumber(2, 6, 0.5);
    QStringList texts = kXlsTexts;
    texts += PriceListCaptions();
    QTemporaryDir dir;
    const QString xlsx = save(dir, QStringLiteral("again.xlsx"), XlsxWithSheetData(xlsxRows));
    const QString xls = save(dir, QStringLiteral("again.xls"), XlsWithRecords(xlsRecords, texts));
    for (const QString &path : {xlsx, xls}) {
        SCOPED_TRACE(path.toStdString());
        QList<int> reports;
        TReadControl control;
        control.progress = [&reports](int permille) { reports.append(permille); };
        QFile device(path);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        for (const TPriceListRead &read :
             {LoadPriceListXls(path, control), LoadPriceListXls(device, path, control)}) {
            EXPECT_TRUE(read.messages.isEmpty());
            ASSERT_EQ(read.rows.size(), kRows);
            for (int r = 0; r < kRows; ++r)
                ASSERT_EQ(read.rows[r].zena, r == 1 ? 0.5 : r + 1) << r;
            EXPECT_EQ(read.rows[1].name, read.rows[0].name);
            EXPECT_EQ(read.rows[1].koeff, 1);
        }
        ASSERT_GT(reports.size(), 2);
        EXPECT_EQ(reports.count(1000), 2);
        const qsizetype second = reports.indexOf(1000) + 1;
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.begin() + second));
        EXPECT_TRUE(std::is_sorted(reports.begin() + second, reports.end()));
    }
}

// The largest price list the program writes as .xls, 65,535 rows under its
// captions, reads back whole and in order.
TEST(PriceListReader, ItsLargestXlsReadsBackWhole)
{
    TQXPriceMatArr rows;
    for (int i = 0; i < xls::kMaxRows - 1; ++i)
        rows.append({QStringLiteral("A-%1").arg(i / 10), QStringLiteral("Материал %1").arg(i / 10),
                     QStringLiteral("Группа %1").arg(i % 10), QStringLiteral("м"), 1, QStringLiteral("руб"), i * 0.25});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("largest.xls"));
    SavePriceListXls(rows, path);
    const TPriceListRead read = LoadPriceListXls(path);
    EXPECT_TRUE(read.messages.isEmpty());
    EXPECT_EQ(read.rows, rows);
    rows.append(rows.last());
    EXPECT_THROW(SavePriceListXls(rows, dir.filePath(QStringLiteral("past.xls"))), TWorkbookError);
}

// Refusals name what they found: a workbook cut short says so, and each
// refusal keeps the reader's account for the log (what() of the error,
// which ReportError writes there) beside the words the user reads.
TEST(PriceListReader, RefusedWorkbooksSayWhy)
{
    QTemporaryDir dir;
    TQXPriceMatArr rows;
    for (int i = 0; i < 2000; ++i)
        rows.append({QStringLiteral("A-%1").arg(i), QStringLiteral("Материал %1").arg(i), QStringLiteral("Белый"),
                     QStringLiteral("м"), 1, QStringLiteral("руб"), i * 0.5});
    const QString own = dir.filePath(QStringLiteral("own.xls"));
    SavePriceListXls(rows, own);
    QFile file(own);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    ASSERT_EQ(good.size() % 512, 0);
    // The writer's layout: the header, the stream's sectors, the directory,
    // the sector table last; its first sector's number in the header's list.
    const quint32 fatSector = qFromLittleEndian<quint32>(good.constData() + 76);
    const quint32 dirSector = qFromLittleEndian<quint32>(good.constData() + 48);
    QByteArray badTable = good;
    qToLittleEndian<quint32>(dirSector, badTable.data() + 512 * (fatSector + 1) + 4 * dirSector); // the directory's chain loops
    QByteArray badDirectory = good;
    qToLittleEndian<quint32>(0x7FFFFFFF, badDirectory.data() + 512 * (dirSector + 1) + 128 + 120); // the stream's size
    struct Case
    {
        const char *what;
        QByteArray file;
        QString words;
    };
    const QList<Case> cases{
        {"cut by 700 bytes", good.left(good.size() - 700), msgFormat(MsgId::PriceListBookCut, QStringLiteral("%1"))},
        {"a sector table that loops", badTable, msgFormat(MsgId::PriceListBookDamaged, QStringLiteral("%1"))},
        {"a directory that lies", badDirectory, msgFormat(MsgId::PriceListBookDamaged, QStringLiteral("%1"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = save(dir, QStringLiteral("broken.xls"), c.file);
        try {
            LoadPriceListXls(path);
            ADD_FAILURE() << "read";
        } catch (const TWorkbookError &e) {
            EXPECT_EQ(e.words(), c.words.arg(path));
            const QString logged = QString::fromUtf8(e.what());
            EXPECT_TRUE(logged.startsWith(e.words() + QStringLiteral(": compound file: "))) << logged.toStdString();
        }
    }
}

// Two files a workshop meets were called "not an Excel book": an .xlsx that
// Excel saved under a password (the package sits encrypted in a compound
// file) and an .xlsx cut short on its way (a download or a copy not
// finished: the zip's directory at its end is missing).
TEST(PriceListReader, ALockedOrCutXlsxSaysSo)
{
    QTemporaryDir dir;
    TQXPriceMatArr rows;
    for (int i = 0; i < 2000; ++i)
        rows.append({QStringLiteral("A-%1").arg(i), QStringLiteral("Материал %1").arg(i), QStringLiteral("Белый"),
                     QStringLiteral("м"), 1, QStringLiteral("руб"), i * 0.5});
    const QString own = dir.filePath(QStringLiteral("own.xlsx"));
    SavePriceListXls(rows, own);
    QFile file(own);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    ASSERT_TRUE(good.startsWith("PK"));
    struct Case
    {
        const char *what;
        QByteArray file;
        MsgId words;
    };
    const QList<Case> cases{
        {"under a password", cfb::SingleStreamFile(QStringLiteral("EncryptedPackage"), good), MsgId::PriceListBookEncrypted},
        {"cut in half", good.left(good.size() / 2), MsgId::PriceListBookCut},
        {"cut by its last 30 bytes", good.left(good.size() - 30), MsgId::PriceListBookCut},
        {"a zip's start and nothing else", QByteArray("PK\x03\x04", 4), MsgId::PriceListBookCut},
        {"a zip's start followed by text", QByteArray("PK\x03\x04", 4) + QByteArray(5000, 'x'), MsgId::PriceListBookCut},
        {"PK and text", QByteArray("PK text, no zip"), MsgId::PriceListNotWorkbook},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = save(dir, QStringLiteral("Прайс поставщика.xlsx"), c.file);
        try {
            LoadPriceListXls(path);
            ADD_FAILURE() << "read";
        } catch (const TWorkbookError &e) {
            EXPECT_EQ(e.words(), msgFormat(c.words, path));
        }
    }
}

// Excel 5.0/95 texts in a code page the system has no converter for were
// read as Latin-1 without a word; the book is refused by name and code page.
// A known code page reads.
TEST(PriceListReader, Excel5TextsInAnUnknownCodePageAreRefused)
{
    QTemporaryDir dir;
    const QByteArray rows = XlsLabel8(0, 0, "Art") + XlsLabel8(1, 0, QByteArray::fromHex("e1e2e3")) + XlsNumber(1, 6, 5);
    const QString unknown = save(dir, QStringLiteral("cp.xls"), XlsWithRecords(rows, {}, 4660));
    try {
        LoadPriceListXls(unknown);
        ADD_FAILURE() << "read";
    } catch (const TWorkbookError &e) {
        EXPECT_EQ(e.words(), msgFormat(MsgId::PriceListBookCodePage, unknown, 4660));
    }
    const QString greek = save(dir, QStringLiteral("greek.xls"), XlsWithRecords(rows, {}, 1253));
    const TPriceListRead read = LoadPriceListXls(greek);
    ASSERT_EQ(read.rows.size(), 1);
    EXPECT_EQ(read.rows.first().art, QStringLiteral("αβγ"));
}

// A boolean TRUE in the price or coefficient column is no price of 1: its
// row is left out with a message that names the row and the column, in
// both formats; the rows after it are read on.
TEST(PriceListReader, ABooleanIsNoPrice)
{
    QTemporaryDir dir;
    QStringList texts = kXlsTexts;
    texts += PriceListCaptions();
    QByteArray records;
    for (int c = 0; c < 7; ++c)
        records += XlsSharedText(0, c, 4 + c);
    records += XlsSharedText(1, 0, 0) + XlsSharedText(1, 1, 1) + XlsSharedText(1, 2, 2) + XlsNumber(1, 4, 1) +
               XlsBoolean(1, 6, true) + xlsPriceRow(2, 7);
    const QString xls = save(dir, QStringLiteral("bool.xls"), XlsWithRecords(records, texts));
    const QString xlsx =
        save(dir, QStringLiteral("bool.xlsx"),
             XlsxWithSheetData(SheetRow(1, kCaptions) +
                               SheetRow(2, priceCells(NumberCell("1"), "<c r=\"G2\" t=\"b\"><v>1</v></c>")) +
                               SheetRow(3, priceCells(NumberCell("1"), NumberCell("7")))));
    for (const QString &file : {xls, xlsx}) {
        SCOPED_TRACE(file.toStdString());
        const TPriceListRead read = LoadPriceListXls(file);
        ASSERT_EQ(read.rows.size(), 1);
        EXPECT_EQ(read.rows.first().zena, 7);
        EXPECT_EQ(read.messages, QStringList{msgFormat(MsgId::PriceListBooleanValue, 2, QStringLiteral("Цена"),
                                                       QStringLiteral("Рама"), QStringLiteral("Белый"))});
    }
}

// Excel turns an article such as "12.05" into a date: a text column shows
// such a cell as the date, while a price column keeps its number whatever
// its format. Each row below is one case, in an .xlsx by openpyxl and an
// .xls by xlwt.
TEST(PriceListReader, ADateInATextColumnReadsAsTheDate)
{
    struct Case
    {
        const char *what;
        double article;
        const char *format;
        double price;
        const char *priceFormat;
        QString art;
        double zena;
    };
    const QList<Case> cases{
        {"date", 46154, "dd.mm.yyyy", 10, "General", QStringLiteral("12.05.2026"), 10},
        {"plain number", 46154, "General", 10, "General", QStringLiteral("46154"), 10},
        {"built-in date", 46154, "mm-dd-yy", 10, "General", QStringLiteral("12.05.2026"), 10},
        {"date and time", 46154.5, "dd.mm.yyyy hh:mm", 10, "General", QStringLiteral("12.05.2026 12:00:00"), 10},
        {"time", 0.75, "h:mm", 10, "General", QStringLiteral("18:00:00"), 10},
        {"custom date", 46154, "dd/mm/yy", 10, "General", QStringLiteral("12.05.2026"), 10},
        {"elapsed hours", 0.75, "[hh]:mm", 10, "General", QStringLiteral("18:00:00"), 10},
        {"currency", 46154, "#,##0.00\\ [$\xe2\x82\xbd-419]", 10, "General", QStringLiteral("46154"), 10},
        {"quoted letters", 46154, "\"day \"0", 10, "General", QStringLiteral("46154"), 10},
        {"coloured", 46154, "[Red]0.00", 10, "General", QStringLiteral("46154"), 10},
        {"date-formatted price", 7, "General", 46154, "dd.mm.yyyy", QStringLiteral("7"), 46154},
    };
    QStringList args;
    for (const Case &c : cases)
        args << QString::number(c.article, 'g', 17) << QString::fromUtf8(c.format) << QString::number(c.price, 'g', 17)
             << QString::fromUtf8(c.priceFormat);
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("dates.xlsx"));
    const QString xls = dir.filePath(QStringLiteral("dates.xls"));
    RunPython(QStringLiteral(R"(
import sys, openpyxl, xlwt
cases = [sys.argv[i:i + 4] for i in range(3, len(sys.argv), 4)]
captions = ['Артикул', 'Наименование', 'Цвет', 'Единица', 'Коэффициент', 'Валюта', 'Цена']
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Прайс'
ws.append(captions)
book = xlwt.Workbook()
sheet = book.add_sheet('Прайс')
for c, v in enumerate(captions):
    sheet.write(0, c, v)
for r, (art, fmt, price, pfmt) in enumerate(cases, start=2):
    ws.append([float(art), 'Рама', 'Белый', 'м', 1, 'руб', float(price)])
    ws.cell(row=r, column=1).number_format = fmt
    ws.cell(row=r, column=7).number_format = pfmt
    for c, v in enumerate(['Рама', 'Белый', 'м', 1, 'руб'], start=1):
        sheet.write(r - 1, c, v)
    sheet.write(r - 1, 0, float(art), xlwt.easyxf(num_format_str=fmt))
    sheet.write(r - 1, 6, float(price), xlwt.easyxf(num_format_str=pfmt))
wb.save(sys.argv[1])
book.save(sys.argv[2])
)"),
              QStringList{xlsx, xls} + args);
    for (const QString &file : {xlsx, xls}) {
        SCOPED_TRACE(file.toStdString());
        const TPriceListRead read = LoadPriceListXls(file);
        EXPECT_TRUE(read.messages.isEmpty()) << read.messages.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(read.rows.size(), cases.size());
        for (qsizetype i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].what);
            EXPECT_EQ(read.rows[i].art, cases[i].art);
            EXPECT_EQ(read.rows[i].name, QStringLiteral("Рама"));
            EXPECT_EQ(read.rows[i].zena, cases[i].zena);
        }
    }
}

// A workbook made on a Mac may count its days from 1904: the same serial
// number is then a date four years later.
TEST(PriceListReader, ADateOfA1904WorkbookCountsFrom1904)
{
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("mac.xlsx"));
    const QString xls = dir.filePath(QStringLiteral("mac.xls"));
    RunPython(QStringLiteral(R"(
import sys, openpyxl, xlwt
from openpyxl.utils.datetime import CALENDAR_MAC_1904
row = ['Рама', 'Белый', 'м', 1, 'руб', 10]
captions = ['Артикул', 'Наименование', 'Цвет', 'Единица', 'Коэффициент', 'Валюта', 'Цена']
wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws.title = 'Прайс'
ws.append(captions)
ws.append([44692.0] + row)
ws.cell(row=2, column=1).number_format = 'dd.mm.yyyy'
wb.save(sys.argv[1])
book = xlwt.Workbook()
book.dates_1904 = True
sheet = book.add_sheet('Прайс')
for c, v in enumerate(captions):
    sheet.write(0, c, v)
sheet.write(1, 0, 44692.0, xlwt.easyxf(num_format_str='dd.mm.yyyy'))
for c, v in enumerate(row, start=1):
    sheet.write(1, c, v)
book.save(sys.argv[2])
)"),
              {xlsx, xls});
    for (const QString &file : {xlsx, xls}) {
        SCOPED_TRACE(file.toStdString());
        const TPriceListRead read = LoadPriceListXls(file);
        ASSERT_EQ(read.rows.size(), 1);
        EXPECT_EQ(read.rows.first().art, QStringLiteral("12.05.2026"));
    }
}
