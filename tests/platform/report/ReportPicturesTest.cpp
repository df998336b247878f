/*
 * Paints a one-picture report page into an image and counts the pixels of the picture's colour, to
 * see whether the picture was drawn. The tests depend on the program-wide store of decoded
 * pictures, so order matters: a StoredOnly paint comes before preparePictures, to find nothing,
 * and again after it, to find the picture. The page is 210 by 297 units and so is the image, which
 * makes one unit one pixel.
 */
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRender.h"
#include "platform/report/ReportTemplate.h"
#include "platform/rtf/PictureDecode.h"
#include "tests/platform/rtf/CostlyPictures.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace report;

namespace {

// A page with one picture object of 200 by 100 units at its top left.
PreparedReport pictureReport(const QByteArray &picture)
{
    PreparedObject o;
    o.kind = ReportObject::Picture;
    o.rect = QRectF(0, 0, 200, 100);
    o.picture = picture;
    PreparedBand band;
    band.height = 100;
    band.objects = {o};
    PreparedPage page;
    page.size = QSizeF(210, 297);
    page.bands = {band};
    PreparedReport report;
    report.pages = {page};
    return report;
}

int pixelsOf(const QImage &image, QColor color)
{
    // Only exact matches count, so pixels blended at an edge are left out.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == color;
    return n;
}

QImage painted(const PreparedReport &report, PictureDecoding decoding)
{
    QImage image(210, 297, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, report.pages.at(0), QRectF(0, 0, 210, 297), decoding);
    return image;
}

} // namespace

TEST(ReportPictures, APaintDrawsOnlyPicturesDecodedBeforeAndDecodesNone)
{
    const QColor red(230, 0, 0);
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(red);
    const QByteArray png = costlypictures::encoded(picture, "png");
    QImage other(40, 20, QImage::Format_RGB32);
    other.fill(QColor(0, 0, 230));
    const QByteArray blue = costlypictures::encoded(other, "png");
    const QByteArray rtf = "{\\rtf1\\ansi {\\pict\\pngblip\\picwgoal600\\pichgoal300 " + blue.toHex() + "}}";
    // The two inputs hold different pictures, so preparing the first cannot leave the second one
    // already stored.
    for (const QByteArray &bytes : {png, rtf}) {
        const PreparedReport report = pictureReport(bytes);
        const QColor colour = bytes == png ? red : QColor(0, 0, 230);
        EXPECT_EQ(pixelsOf(painted(report, PictureDecoding::StoredOnly), colour), 0);
        EXPECT_FALSE(picture::Stored(bytes == png ? png : blue, bytes == png ? QByteArray() : "png"))
            << "a paint decodes nothing";
        preparePictures(report);
        // A loose lower bound: it tells drawn from not drawn without fixing the size the picture
        // is shown at.
        EXPECT_GT(pixelsOf(painted(report, PictureDecoding::StoredOnly), colour), 30);
    }
}

TEST(ReportPictures, APictureCostlierThanItsBoundsIsLeftOutOfThePage)
{
    const QByteArray costly = costlypictures::repeatedScanJpeg(3000, 3000, 20000, QColor(0, 0, 0));
    const PreparedReport report = pictureReport(costly);
    preparePictures(report);
    // Decoding is allowed here, so the absence of black comes from the refusal and not from a
    // picture still waiting to be decoded.
    EXPECT_EQ(pixelsOf(painted(report, PictureDecoding::Now), Qt::black), 0);
    // The program's own largest picture is drawn.
    const QByteArray own = costlypictures::largestOwnPicture("png");
    preparePictures(pictureReport(own));
    ASSERT_TRUE(picture::Stored(own));
    EXPECT_EQ(picture::Stored(own)->size(), QSize(costlypictures::PageWidth, costlypictures::TallestOnPage));
}
