#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmGetStr.h"
#include "orders/FrmReportPreview.h"
#include "tests/core/forms/NextModal.h"
#include "platform/report/ReportRender.h"
#include "platform/rtf/PictureDecode.h"
#include "tests/platform/report/ReportFixture.h"
#include "tests/platform/rtf/CostlyPictures.h"
#include "tests/support/FileModes.h"
#include "tests/support/FullDisk.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace reporttest;

// The text poppler reads from a PDF, pages separated by form feeds; empty
// when the tool is missing.
QString pdfText(const QString &pdf)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return {};
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(ReportPreview, NavigatesZoomsAndFindsTexts)
{
    MsgRecorder boxes;
    const TFrmData data;
    TFrmReportPreview preview(data, prepareFixture(), QStringLiteral("Счет"));
    ASSERT_EQ(preview.Report().pages.size(), 3);
    EXPECT_EQ(preview.LPages->text(), QStringLiteral(" из 3 "));
    EXPECT_EQ(preview.CurrentPage(), 0);
    EXPECT_FALSE(preview.APrior->isEnabled());

    preview.ALast->trigger();
    EXPECT_EQ(preview.CurrentPage(), 2);
    EXPECT_FALSE(preview.ANext->isEnabled());
    preview.APrior->trigger();
    EXPECT_EQ(preview.CurrentPage(), 1);
    preview.AFirst->trigger();
    EXPECT_EQ(preview.CurrentPage(), 0);

    const int height = preview.Scroll->widget()->height();
    preview.SetZoom(2);
    EXPECT_DOUBLE_EQ(preview.Zoom(), 2);
    // The gaps between the sheets keep their size.
    EXPECT_NEAR(preview.Scroll->widget()->height(), 2 * height - 4 * 12, 4);
    preview.AZoomIn->trigger();
    EXPECT_DOUBLE_EQ(preview.Zoom(), 4);
    preview.AZoomOut->trigger();
    EXPECT_DOUBLE_EQ(preview.Zoom(), 2);

    // Each find goes on after the last hit: "Окно 5" and then "Окно 50" and
    // on, which the second sheet holds.
    EXPECT_TRUE(preview.Find(QStringLiteral("окно 5")));
    EXPECT_EQ(preview.CurrentPage(), 0);
    EXPECT_TRUE(preview.Find(QStringLiteral("окно 5")));
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_TRUE(preview.Find(QStringLiteral("Примечания к счету")));
    EXPECT_EQ(preview.CurrentPage(), 2);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_FALSE(preview.Find(QStringLiteral("Примечания к счету")));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Текст не найден")});
    // Not found starts over from the first page.
    EXPECT_TRUE(preview.Find(QStringLiteral("Примечания к счету")));
}

// "Целая страница" shows the whole sheet of the current page in the window
// as it is: when the preview opens (its zoom box says so), when it is chosen
// after another zoom, and when the window changes its size.
TEST(ReportPreview, TheWholePageFitsTheWindow)
{
    const TFrmData data;
    TFrmReportPreview preview(data, prepareFixture(), QStringLiteral("Счет"));
    preview.resize(900, 736);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const auto settle = [] {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    };
    const auto expectFits = [&](const char *when) {
        settle();
        EXPECT_EQ(preview.CmbZoom->currentData().toInt(), -1) << when;
        const int page = preview.CurrentPage();
        const double perMm = preview.Zoom() * preview.logicalDpiX() / 25.4;
        const QSizeF mm = preview.Report().pages.at(page).size;
        const QSize sheet(qRound(mm.width() * perMm), qRound(mm.height() * perMm));
        const QWidget *view = preview.Scroll->widget();
        int top = 12;
        for (int i = 0; i < page; ++i)
            top += qRound(preview.Report().pages.at(i).size.height() * perMm) + 12;
        const QPoint origin = view->mapTo(preview.Scroll->viewport(), QPoint(0, 0));
        const QRect shown(origin + QPoint(std::max(12, (view->width() - sheet.width()) / 2), top), sheet);
        const QRect room = preview.Scroll->viewport()->rect();
        EXPECT_TRUE(room.contains(shown)) << when << ": sheet " << shown.x() << ',' << shown.y() << ' '
                                          << shown.width() << 'x' << shown.height() << " in " << room.width() << 'x'
                                          << room.height();
        // No smaller than it need be: it fills the height or the width.
        EXPECT_TRUE(sheet.height() >= room.height() - 2 * 12 - 2 || sheet.width() >= room.width() - 2 * 12 - 2)
            << when;
    };
    expectFits("opened");
    for (const double before : {1.0, 4.0, 0.25}) {
        preview.SetZoom(before);
        preview.GoToPage(1);
        settle();
        emit preview.CmbZoom->activated(preview.CmbZoom->findData(-1));
        expectFits("chosen");
        EXPECT_EQ(preview.CurrentPage(), 1) << before;
    }
    preview.resize(1200, 600);
    expectFits("wider");
    preview.resize(500, 700);
    expectFits("narrower");
    preview.reject();
}

TEST(ReportPreview, EditingNeedsItsRightAndReachesTheExport)
{
    TFrmData data;
    data.Rights.fill(true);
    data.Rights[Right::ReportsEditBeforePrint] = false;
    {
        TFrmReportPreview preview(data, prepareFixture(), QStringLiteral("Счет"));
        EXPECT_FALSE(preview.AEdit->isVisible());
    }
    data.Rights[Right::ReportsEditBeforePrint] = true;
    TFrmReportPreview preview(data, prepareFixture(), QStringLiteral("Счет"));
    EXPECT_TRUE(preview.AEdit->isVisible());

    // The title "Счет № 2026-17" sits at the top left of the first sheet.
    NextModal<TFrmGetStr> answer([](TFrmGetStr &dialog) {
        EXPECT_EQ(dialog.EStr->text(), QStringLiteral("Счет № 2026-17"));
        dialog.EStr->setText(QStringLiteral("Счет № 2026-17 (копия)"));
        dialog.accept();
    });
    preview.EditTextAt(0, QPointF(15, 13));
    EXPECT_EQ(preview.Report().pages[0].bands[0].objects[0].text, QStringLiteral("Счет № 2026-17 (копия)"));
    // A click where no text is changes nothing and asks nothing.
    preview.EditTextAt(0, QPointF(5, 5));

    QTemporaryDir tmp;
    preview.ExportTo(tmp.filePath(QStringLiteral("order.png")));
    for (int i = 1; i <= 3; ++i) {
        const QImage page(tmp.filePath(QStringLiteral("order_%1.png").arg(i)));
        EXPECT_EQ(page.width(), qRound(210 / 25.4 * 150)) << i;
    }
    preview.ExportTo(tmp.filePath(QStringLiteral("order.pdf")));
    const QString text = pdfText(tmp.filePath(QStringLiteral("order.pdf")));
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    EXPECT_TRUE(text.contains(QStringLiteral("Счет № 2026-17 (копия)"))) << text.toStdString();
}

TEST(ReportPreview, FilesAreProposedInTheDocumentsFolderNotWhereTheProgramRuns)
{
    const QString folder = GetDocumentsFolder();
    ASSERT_NE(QDir(folder).canonicalPath(), QDir::current().canonicalPath()) << "the test would prove nothing";
    const TFrmData data;
    TFrmReportPreview preview(data, prepareFixture(), QStringLiteral("Счет 1/2"));
    QString exportFolder;
    {
        NextModal<QFileDialog> answer([&](QFileDialog &dialog) {
            exportFolder = dialog.directory().absolutePath();
            dialog.reject();
        });
        preview.AExportExecute();
    }
    EXPECT_EQ(exportFolder, QDir(folder).absolutePath());
    QString printFile;
    {
        NextModal<QPrintDialog> answer([&](QPrintDialog &dialog) {
            if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
                printFile = name->text();
            dialog.reject();
        });
        preview.APrintExecute();
    }
    EXPECT_EQ(printFile, QDir(folder).filePath(QStringLiteral("Счет 1_2.pdf")));
}

TEST(ReportPreview, PrintsEveryPageAtItsSizeOnThePrinter)
{
    report::PreparedReport r = prepareFixture();
    r.pages[2].size = QSizeF(148, 210); // the notes on A5
    QTemporaryDir tmp;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tmp.filePath(QStringLiteral("printed.pdf")));
    ASSERT_TRUE(PrintPreparedReport(r, printer));

    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString text = pdfText(tmp.filePath(QStringLiteral("printed.pdf")));
    if (text.isEmpty() || pdfinfo.isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Счет № 2026-17")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Окно 60")));
    EXPECT_TRUE(pages[1].contains(FooterText));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Примечания к счету 2026-17")));
    QProcess info;
    info.start(pdfinfo, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("3"),
                         tmp.filePath(QStringLiteral("printed.pdf"))});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString sizes = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(sizes.contains(QRegularExpression(QStringLiteral("Page +1 size: +595(\\.\\d+)? x 84[12]")))) << sizes.toStdString();
    EXPECT_TRUE(sizes.contains(QRegularExpression(QStringLiteral("Page +3 size: +4(19|20)(\\.\\d+)? x 595")))) << sizes.toStdString();

    // A printer that cannot start says so instead of printing nothing quietly.
    // A file that is not there is not made.
    QPrinter broken(QPrinter::HighResolution);
    broken.setOutputFormat(QPrinter::PdfFormat);
    broken.setOutputFileName(tmp.filePath(QStringLiteral("no/such/folder/x.pdf")));
    EXPECT_FALSE(PrintPreparedReport(r, broken));
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("no/such/folder/x.pdf"))));
}

// Printed to a file on a disk that cannot take it, the print fails and says
// so, and what was under the name stays: the printer's own PDF writer did not
// see the full disk, and a cut file took the old one's place without a word.
TEST(ReportPreview, APrintToAFileTheDiskCannotTakeFailsAndKeepsTheOldFile)
{
    const report::PreparedReport r = prepareFixture();
    QTemporaryDir tmp;
    const QString printed = tmp.filePath(QStringLiteral("printed.pdf"));
    {
        QFile old(printed);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the order printed yesterday");
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    {
        const ScopedFullDisk full(1000);
        ASSERT_TRUE(full.Set());
        EXPECT_FALSE(PrintPreparedReport(r, printer));
    }
    QFile kept(printed);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the order printed yesterday");
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("printed.pdf")});
}

// What the window exports and prints to a file is its owner's alone whatever
// the umask, a file printed over one that was open to others too.
TEST(ReportPreview, ExportedPicturesAndFilesPrintedToAreTheirOwnersAlone)
{
    const ScopedUmask permissive;
    const TFrmData data;
    TFrmReportPreview preview(data, prepareFixture(), QStringLiteral("Счет"));
    QTemporaryDir tmp;
    preview.ExportTo(tmp.filePath(QStringLiteral("order.jpg")));
    preview.ExportTo(tmp.filePath(QStringLiteral("order.pdf")));
    const QString printed = tmp.filePath(QStringLiteral("printed.pdf"));
    {
        QFile old(printed);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(FileMode(printed), 0644u);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    ASSERT_TRUE(PrintPreparedReport(preview.Report(), printer));
    const QStringList files = QDir(tmp.path()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 5) << files.join(u' ').toStdString();
    for (const QString &file : files)
        EXPECT_EQ(FileMode(tmp.filePath(file)), 0600u) << file.toStdString();
    QFile pdf(printed);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

} // namespace

TEST(ReportPreview, PicturesAreDecodedOnceOffTheGuiThreadAndNeverPerPaint)
{
    // A letterhead with a picture on every page: the preview's paints draw
    // the page without it until it is decoded elsewhere, and with it
    // afterwards, from what was decoded once.
    QImage logo(90, 30, QImage::Format_RGB32);
    logo.fill(QColor(0, 150, 70));
    const QByteArray png = costlypictures::encoded(logo, "png");
    report::PreparedReport prepared = prepareFixture();
    for (report::PreparedPage &page : prepared.pages) {
        report::PreparedObject o;
        o.kind = report::ReportObject::Picture;
        o.rect = QRectF(0, 0, 180, 60);
        o.picture = "{\\rtf1\\ansi {\\pict\\pngblip\\picwgoal1350\\pichgoal450 " + png.toHex() + "}}";
        page.bands.first().objects.append(o);
    }
    const TFrmData data;
    EXPECT_FALSE(picture::Stored(png, "png"));
    TFrmReportPreview preview(data, prepared, QStringLiteral("Счет"));
    EXPECT_TRUE(preview.PicturesPreparing());
    preview.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.PicturesPreparing(); }, 60000));
    ASSERT_TRUE(picture::Stored(png, "png"));
    const qint64 decoded = picture::Stored(png, "png")->cacheKey();
    preview.Scroll->widget()->repaint();
    EXPECT_EQ(picture::Stored(png, "png")->cacheKey(), decoded) << "decoded once";

    // A window closed before its pictures are decoded leaves the work to
    // end on its own.
    QImage other(70, 30, QImage::Format_RGB32);
    other.fill(QColor(150, 0, 70));
    const QByteArray second = costlypictures::encoded(other, "png");
    for (report::PreparedPage &page : prepared.pages)
        page.bands.first().objects.last().picture = second;
    {
        TFrmReportPreview closed(data, prepared, QStringLiteral("Счет"));
        closed.show();
        closed.close();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture::Stored(second).has_value(); }, 60000));
}
