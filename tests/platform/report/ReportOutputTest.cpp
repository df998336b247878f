#include "platform/report/ReportRender.h"
#include "tests/platform/report/ReportFixture.h"
#include "tests/support/FileModes.h"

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
    if (!shots.isEmpty() && QDir().mkpath(shots))
        return QDir(shots).filePath(name);
    return tmp.filePath(name);
}

// The pixels of that colour inside the rectangle (in millimetres from the page's corner).
int pixelsOf(const QImage &image, double dpi, const QRectF &mm, QRgb color)
{
    const double k = dpi / 25.4;
    int n = 0;
    for (int y = int(mm.top() * k); y < int(mm.bottom() * k); ++y)
        for (int x = int(mm.left() * k); x < int(mm.right() * k); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    return n;
}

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
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3) << text.toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Счет № 2026-17")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Заказчик: ИВАНОВ И СЫНОВЬЯ")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Окно 1 +2 +20.50"))));
    EXPECT_TRUE(pages[1].contains(QRegularExpression(QStringLiteral("Окно 60 +1 +615.00"))));
    double total = 0;
    for (int i = 1; i <= LineCount; ++i)
        total += lineSum(i);
    EXPECT_TRUE(pages[1].contains(
        QStringLiteral("Итого: ") + formatFloat(total, QStringLiteral("###,###,##0.00"), QLocale::c())))
        << pages[1].toStdString();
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
    EXPECT_EQ(page1.size(), QSize(827, 1169));
    // The metafile logo is red and the photo blue where the template puts
    // them (10 mm margins); the title's text is ink on the left.
    const QRectF logo(10 + unitsToMm(560), 10, unitsToMm(120), unitsToMm(90));
    EXPECT_GT(pixelsOf(page1, dpi, logo, qRgb(255, 0, 0)), 0.5 * logo.width() * logo.height() * 0.75 * dpi * dpi / 645.16);
    const QRectF photo(10 + unitsToMm(600), 10 + unitsToMm(120), unitsToMm(60), unitsToMm(40));
    EXPECT_GT(pixelsOf(page1, dpi, photo, qRgb(0, 0, 255)), 0);
    const QRectF title(10, 10, 60, unitsToMm(30));
    EXPECT_GT(pixelsOf(page1, dpi, title, qRgb(255, 255, 255)), 0);
    EXPECT_LT(pixelsOf(page1, dpi, title, qRgb(255, 255, 255)), int(60 * unitsToMm(30) * dpi * dpi / 645.16));
    // The margin stays white.
    EXPECT_EQ(pixelsOf(page1, dpi, QRectF(0, 0, 210, 9), qRgb(255, 255, 255)), int(210 * dpi / 25.4) * int(9 * dpi / 25.4));

    const QString jpeg = tmp.filePath(QStringLiteral("one.jpg"));
    PreparedReport one;
    one.pages << r.pages[2];
    EXPECT_EQ(exportImages(one, jpeg, 50), QStringList{jpeg});
    EXPECT_FALSE(QImage(jpeg).isNull());
    EXPECT_THROW(exportImages(one, tmp.filePath(QStringLiteral("none/x.png"))), Error);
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
    ASSERT_EQ(FileMode(replaced), 0644u);
    exportPdf(r, pdf);
    exportPdf(one, replaced);
    QStringList files{pdf, replaced};
    files << exportImages(r, tmp.filePath(QStringLiteral("page.png")), 30)
          << exportImages(one, tmp.filePath(QStringLiteral("one.jpg")), 30);
    ASSERT_EQ(files.size(), 6);
    for (const QString &file : std::as_const(files))
        EXPECT_EQ(FileMode(file), 0600u) << file.toStdString();
    QFile written(replaced);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("%PDF"));
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 6);
}

} // namespace
