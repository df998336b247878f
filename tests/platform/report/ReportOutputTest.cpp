/*
 * Exports prepared reports to PDF and to pictures and checks the files that come out. Most tests
 * start from prepareFixture, a three-page order, and some copy a single page into a second report
 * to get a one-page export. The results are judged from outside the exporter: text is extracted by
 * pdftotext, pictures are decoded by convert, and colours are counted inside rectangles given in
 * millimetres. The last test builds its own template and data to follow a rich text through the
 * engine to the drawn page.
 */
#include "platform/report/ReportRender.h"
#include "tests/platform/report/ReportFixture.h"
#include "tests/support/FileModes.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace report;
using namespace reporttest;

namespace {

// Where pictures go: ZB_SHOTS_DIR when it names a folder, so that they can
// be looked at; else the test's temporary folder.
QString shotPath(const QTemporaryDir &tmp, const QString &name)
{
    const QString shots = qEnvironmentVariable("ZB_SHOTS_DIR");
    // mkpath also succeeds when the folder already exists; if it cannot be created, the picture
    // goes to the temporary folder instead.
    if (!shots.isEmpty() && QDir().mkpath(shots))
        return QDir(shots).filePath(name);
    return tmp.filePath(name);
}

// The pixels of that colour inside the rectangle (in millimetres from the page's corner).
int pixelsOf(const QImage &image, double dpi, const QRectF &mm, QRgb color)
{
    // There are 25.4 mm to an inch, so at 100 dpi a 10 mm offset is 39.37 pixels and truncates to
    // 39. The rectangle must lie within the image, as the coordinates are not clamped.
    const double k = dpi / 25.4;
    int n = 0;
    for (int y = int(mm.top() * k); y < int(mm.bottom() * k); ++y)
        for (int x = int(mm.left() * k); x < int(mm.right() * k); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    return n;
}

// The pixels whose colours differ (the images are of one size).
int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    // The loops run over the size of a, so callers must make sure first that b is as large.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}

// Converts template units, the measure of bands and objects. Callers add the page's 10 mm margin
// themselves.
double unitsToMm(double units)
{
    return units / UnitsPerMm;
}

TEST(ReportOutput, PdfTextHoldsTheOrderItsLinesTotalAndFooter)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const PreparedReport r = prepareFixture();
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("order.pdf"));
    exportPdf(r, pdf, QStringLiteral("Счет 2026-17"));

    QProcess p;
    // -layout keeps the columns of a row on one line, which the row patterns below rely on, and
    // the final "-" sends the text to standard output.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so the split leaves an empty last piece that must
    // be dropped to count three pages.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3) << text.toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Счет № 2026-17")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Заказчик: ИВАНОВ И СЫНОВЬЯ")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Окно 1 +2 +20.50"))));
    EXPECT_TRUE(pages[1].contains(QRegularExpression(QStringLiteral("Окно 60 +1 +615.00"))));
    // The total is computed from the same lineSum that fills the rows: the quantities times i add
    // up to 3640, and 3640 * 10.25 gives 37,310.00.
    double total = 0;
    for (int i = 1; i <= LineCount; ++i)
        total += lineSum(i);
    EXPECT_TRUE(pages[1].contains(
        QStringLiteral("Итого: ") + formatFloat(total, QStringLiteral("###,###,##0.00"), QLocale::c())))
        << pages[1].toStdString();
    // The injected footer goes only to template pages whose base name is "Page". The order's two
    // pages carry it, and the notes on the third page do not.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(pages[i].contains(FooterText)) << i;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Страница %1 из 3").arg(i + 1))) << i;
    }
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Примечания к счету 2026-17 для Петров")));
    EXPECT_FALSE(pages[2].contains(FooterText));

    EXPECT_THROW(exportPdf(r, tmp.filePath(QStringLiteral("no/such/folder/x.pdf"))), Error);
}

TEST(ReportOutput, PageImagesShowTextsLinesAndPictures)
{
    const PreparedReport r = prepareFixture();
    QTemporaryDir tmp;
    const double dpi = 100;
    const QStringList files = exportImages(r, shotPath(tmp, QStringLiteral("report_order.png")), dpi);
    ASSERT_EQ(files.size(), 3);
    EXPECT_TRUE(files[0].endsWith(QStringLiteral("report_order_1.png")));
    QImage page1(files[0]);
    ASSERT_FALSE(page1.isNull());
    // An A4 page of 210 by 297 mm at 100 dpi is 826.8 by 1169.3 pixels, rounded to the nearest.
    EXPECT_EQ(page1.size(), QSize(827, 1169));
    // The metafile logo is red and the photo blue where the template puts
    // them (10 mm margins); the title's text is ink on the left.
    const QRectF logo(10 + unitsToMm(560), 10, unitsToMm(120), unitsToMm(90));
    // Dividing by 645.16, which is 25.4 squared, turns square millimetres times dpi squared into
    // pixels. More than 0.375 of the logo's box has to be red.
    EXPECT_GT(pixelsOf(page1, dpi, logo, qRgb(255, 0, 0)), 0.5 * logo.width() * logo.height() * 0.75 * dpi * dpi / 645.16);
    const QRectF photo(10 + unitsToMm(600), 10 + unitsToMm(120), unitsToMm(60), unitsToMm(40));
    EXPECT_GT(pixelsOf(page1, dpi, photo, qRgb(0, 0, 255)), 0);
    const QRectF title(10, 10, 60, unitsToMm(30));
    // Together the two checks ask for a mixture: some white background, but not a box that is
    // white throughout.
    EXPECT_GT(pixelsOf(page1, dpi, title, qRgb(255, 255, 255)), 0);
    EXPECT_LT(pixelsOf(page1, dpi, title, qRgb(255, 255, 255)), int(60 * unitsToMm(30) * dpi * dpi / 645.16));
    // The margin stays white.
    EXPECT_EQ(pixelsOf(page1, dpi, QRectF(0, 0, 210, 9), qRgb(255, 255, 255)), int(210 * dpi / 25.4) * int(9 * dpi / 25.4));

    const QString jpeg = tmp.filePath(QStringLiteral("one.jpg"));
    PreparedReport one;
    // With a single page the file keeps the name it was given; the numbered suffix seen above
    // appears when there are several pages.
    one.pages << r.pages[2];
    EXPECT_EQ(exportImages(one, jpeg, 50), QStringList{jpeg});
    EXPECT_FALSE(QImage(jpeg).isNull());
    EXPECT_THROW(exportImages(one, tmp.filePath(QStringLiteral("none/x.png"))), Error);
}

// Every picture format the preview's export offers is written, pixel for
// pixel as the page is drawn, as an independent reader decodes it.
TEST(ReportOutput, EveryOfferedPictureFormatIsWrittenAsThePageIsDrawn)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        GTEST_SKIP() << "needs ImageMagick's convert";
    const PreparedReport r = prepareFixture();
    PreparedReport one;
    one.pages << r.pages[0];
    const double dpi = 40;
    // The reference is drawn at the same resolution as the export, and both sides are brought to
    // RGB32 so that their pixels compare directly.
    const QImage drawn = pageImage(one.pages[0], dpi).convertToFormat(QImage::Format_RGB32);
    QTemporaryDir tmp;
    struct Case
    {
        const char *suffix;
        // JPEG compression alters pixels, so for that format only the size is compared.
        bool lossless;
    } cases[] = {{"png", true}, {"bmp", true}, {"tif", true}, {"jpg", false}};
    for (const Case &c : cases) {
        const QString file = tmp.filePath(QStringLiteral("page.") + QLatin1String(c.suffix));
        ASSERT_NO_THROW(exportImages(one, file, dpi)) << c.suffix;
        const QString decoded = tmp.filePath(QStringLiteral("decoded_%1.png").arg(QLatin1String(c.suffix)));
        QProcess reader;
        // Decoding to PNG by another program keeps a fault shared by Qt's writer and reader of one
        // format from cancelling itself out.
        reader.start(convert, {file, decoded});
        ASSERT_TRUE(reader.waitForFinished(30000));
        ASSERT_EQ(reader.exitCode(), 0) << c.suffix << ": " << reader.readAllStandardError().toStdString();
        const QImage image = QImage(decoded).convertToFormat(QImage::Format_RGB32);
        // Must hold before differingPixels, which reads both images at the same coordinates.
        ASSERT_EQ(image.size(), drawn.size()) << c.suffix;
        if (c.lossless) {
            EXPECT_EQ(differingPixels(image, drawn), 0) << c.suffix;
        }
    }
}

// A report holds the customer's name, address and sums: its PDF and its
// pictures are their owner's alone whatever the umask, also where they
// replace a file that was open to others.
TEST(ReportOutput, ExportedFilesAreTheirOwnersAlone)
{
    const ScopedUmask permissive;
    const PreparedReport r = prepareFixture();
    PreparedReport one;
    one.pages << r.pages[2];
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("order.pdf"));
    const QString replaced = tmp.filePath(QStringLiteral("old.pdf"));
    {
        QFile old(replaced);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier export");
    }
    // The starting point has to be proved: had the old file been private already, the 0600 found
    // later would say nothing about replacing it.
    ASSERT_EQ(FileMode(replaced), 0644u);
    exportPdf(r, pdf);
    exportPdf(one, replaced);
    QStringList files{pdf, replaced};
    files << exportImages(r, tmp.filePath(QStringLiteral("page.png")), 30)
          << exportImages(one, tmp.filePath(QStringLiteral("one.jpg")), 30);
    // Two PDFs, three numbered pages of the full report and one JPEG.
    ASSERT_EQ(files.size(), 6);
    for (const QString &file : std::as_const(files))
        EXPECT_EQ(FileMode(file), 0600u) << file.toStdString();
    QFile written(replaced);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The old content was plain text, so the PDF signature shows that the file was really replaced
    // and not just given a new mode.
    EXPECT_TRUE(written.readAll().startsWith("%PDF"));
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 6);
}

TEST(ReportOutput, ALetterheadsTextIsLaidOutInItsPictureBox)
{
    // A line of text, then a red picture wider than the box: 400 by 100
    // pixels in a box 300 units wide.
    QImage red(400, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    // The goal sizes are in twips, 1440 to the inch: 6000 by 1500 is 400 by 100 pixels at 96 dpi,
    // the picture's own size, so the RTF itself asks for no scaling.
    const QByteArray rtf = "{\\rtf1\\ansi \\b \\'d8\\'e0\\'ef\\'ea\\'e0\\b0\\par {\\pict\\pngblip\\picwgoal6000\\pichgoal1500 " +
                           png.toHex() + "}}";
    Template t = Template::parse("<report name=\"Бланк\"><dataset name=\"Blank\" sql=\"select BODY from SPR_BLANK\"/>"
                                 "<page name=\"Page1\"><band type=\"title\" height=\"10\"/>"
                                 "<band type=\"masterData\" dataset=\"Blank\" height=\"200\">"
                                 "<picture x=\"100\" y=\"0\" w=\"300\" h=\"200\" field=\"Blank.BODY\"/></band></page></report>");
    SimpleEvaluator evaluator;
    Engine engine(t, evaluator);
    // The same row answers whatever dataset is asked for. The lambda holds rtf by reference, which
    // works because rtf outlives the call to prepare.
    MemorySource source([&rtf](const QString &, const DataSource::ParamResolver &) {
        Table table;
        table.fields = QStringList{"BODY"};
        table.rows << QVariantList{rtf};
        return table;
    });
    const PreparedReport r = engine.prepare(source, Variables());
    const double dpi = 96;
    // On this page the box starts below the 10 mm margin and the title band of 10 units, which is
    // where the vertical offsets below come from.
    const QImage page = pageImage(r.pages.at(0), dpi);
    // The box and a pixel around it.
    const QRectF box = QRectF(10 + unitsToMm(100), 10 + unitsToMm(10), unitsToMm(300), unitsToMm(200)).adjusted(-0.3, -0.3, 0.3, 0.3);
    const int inBox = pixelsOf(page, dpi, box, qRgb(255, 0, 0));
    // The threshold is 28500 pixels. A picture shrunk in proportion to 300 by 75 would give only
    // 22500, so it has to keep its height and be cut at the edge of the box.
    EXPECT_GE(inBox, 0.95 * 300 * 100);
    EXPECT_EQ(pixelsOf(page, dpi, QRectF(0, 0, 210, 297), qRgb(255, 0, 0)), inBox) << "nothing past the box";
    // The text stands above the picture, in ink.
    const QRectF text(10 + unitsToMm(100), 10 + unitsToMm(10), unitsToMm(300), unitsToMm(20));
    // Fewer white pixels than the strip's area means that something is drawn in the first 20 units
    // of the box.
    EXPECT_LT(pixelsOf(page, dpi, text, qRgb(255, 255, 255)), int(unitsToMm(300) * unitsToMm(20) * dpi * dpi / 645.16));
}

} // namespace
