#include "platform/rtf/PictureDecode.h"
#include "platform/rtf/RtfText.h"
#include "tests/platform/rtf/CostlyPictures.h"
#include "tests/platform/rtf/RtfSamples.h"

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

using namespace costlypictures;

TEST(PictureDecode, APictureIsWeighedByItsPassesAsWellAsItsPixels)
{
    QImage white(300, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    struct Case
    {
        const char *name;
        QByteArray data;
        QSize size;
        int passes;
        bool within;
    };
    const Case cases[] = {
        {"baseline JPEG", encoded(white, "jpeg"), {300, 200}, 1, true},
        {"progressive JPEG", encoded(white, "jpeg", true), {300, 200}, 10, true},
        {"PNG", encoded(white, "png"), {300, 200}, 1, true},
        {"interlaced PNG", interlacedPng(300, 200, Qt::white), {300, 200}, 7, true},
        // Cheap by its header, 513 KB that decode for half a minute.
        {"one scan 20,000 times", repeatedScanJpeg(3000, 3000, 20000), {3000, 3000}, 20010, false},
        // Few scans, but each one over the largest picture the memory
        // allows: more passes over the pixels than a picture may take.
        {"40 scans of 4,096 by 4,096", repeatedScanJpeg(4096, 4096, 30), {4096, 4096}, 40, false},
        // Past the memory budget whatever its passes.
        {"interlaced PNG of 8,200 by 2,048", interlacedPng(8200, 2048, Qt::white), {8200, 2048}, 7, false},
    };
    for (const Case &c : cases) {
        const std::optional<picture::Cost> cost = picture::Measure(c.data);
        ASSERT_TRUE(cost) << c.name;
        EXPECT_EQ(cost->size, c.size) << c.name;
        EXPECT_EQ(cost->passes, c.passes) << c.name;
        EXPECT_EQ(picture::Within(*cost, {}), c.within) << c.name;
        // What is past the bounds is not decoded at all.
        if (!c.within) {
            picture::Refusal why = picture::Refusal::None;
            EXPECT_TRUE(picture::Decode(c.data, {}, {}, 0, &why).isNull()) << c.name;
            EXPECT_EQ(why, picture::Refusal::Costly) << c.name;
        }
    }
    EXPECT_FALSE(picture::Measure("no picture at all"));
}

TEST(PictureDecode, WhatTheProgramWritesItselfIsNeverRefused)
{
    // The tallest picture of the page's width in a letterhead, as PNG and
    // JPEG, and a report's page exported as an image, which a user may put
    // into a letterhead too.
    QImage page(1240, 1754, QImage::Format_RGB32);
    page.fill(Qt::white);
    struct Case
    {
        const char *name;
        QByteArray data;
        QSize size;
    };
    const Case cases[] = {
        {"largest PNG", largestOwnPicture("png"), {PageWidth, TallestOnPage}},
        {"largest JPEG", largestOwnPicture("jpeg"), {PageWidth, TallestOnPage}},
        {"page as PNG", encoded(page, "png"), page.size()},
        {"page as JPEG", encoded(page, "jpeg"), page.size()},
        {"interlaced PNG of the page's width", interlacedPng(PageWidth, TallestOnPage, Qt::white),
         {PageWidth, TallestOnPage}},
    };
    for (const Case &c : cases) {
        const QImage image = picture::Decode(c.data);
        EXPECT_EQ(image.size(), c.size) << c.name;
    }
    // Narrowed to the page as the letterhead's dialog does.
    EXPECT_EQ(picture::Decode(encoded(page, "jpeg"), {}, {}, PageWidth).width(), PageWidth);
}

TEST(PictureDecode, APictureNotReadInItsTimeIsNotTaken)
{
    // A picture of some size, so that its half ends inside the pixels, as a
    // file copied halfway does.
    QImage pixels(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            pixels.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
    const QByteArray png = encoded(pixels, "png");
    ASSERT_FALSE(picture::Decode(png).isNull());
    picture::Limits none;
    none.time = std::chrono::milliseconds(0);
    picture::Refusal why = picture::Refusal::None;
    EXPECT_TRUE(picture::Decode(png, {}, none, 0, &why).isNull());
    EXPECT_EQ(why, picture::Refusal::Costly);
    EXPECT_TRUE(picture::Decode(png.left(png.size() / 2), {}, {}, 0, &why).isNull());
    EXPECT_EQ(why, picture::Refusal::Cut);
    EXPECT_TRUE(picture::Decode("\x89PNG\r\n\x1a\n but no picture", {}, {}, 0, &why).isNull());
    EXPECT_EQ(why, picture::Refusal::Unreadable);
}

TEST(PictureDecode, APaletteOrTwoColourPictureKeepsItsColoursWhenNarrowed)
{
    const QColor green(20, 160, 20);
    QImage two(1500, 300, QImage::Format_Mono);
    two.setColorTable({QColor(Qt::white).rgb(), green.rgb()});
    two.fill(1);
    QImage indexed = two.convertToFormat(QImage::Format_Indexed8);
    for (const auto &[name, image] : {std::pair{"two colours", two}, std::pair{"palette", indexed}})
        for (const char *format : {"png", "bmp"}) {
            const QImage narrowed = picture::Decode(encoded(image, format), {}, {}, 750);
            ASSERT_EQ(narrowed.size(), QSize(750, 150)) << name << format;
            EXPECT_EQ(pixelsNear(narrowed, green), 750 * 150) << name << format;
        }
    EXPECT_EQ(pixelsNear(picture::Narrowed(two, 750), green), 750 * 150);
}

TEST(PictureDecode, APictureIsDecodedOncePerProgram)
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    const QByteArray png = encoded(image, "png");
    EXPECT_FALSE(picture::Stored(png));
    const QImage first = picture::Load(png);
    ASSERT_EQ(first.size(), QSize(64, 32));
    ASSERT_TRUE(picture::Stored(png));
    EXPECT_EQ(picture::Stored(png)->cacheKey(), first.cacheKey());
    EXPECT_EQ(picture::Load(png).cacheKey(), first.cacheKey());

    // A refusal is kept too: the costly picture is weighed once.
    const QByteArray costly = repeatedScanJpeg(3000, 3000, 20000);
    EXPECT_TRUE(picture::Load(costly).isNull());
    ASSERT_TRUE(picture::Stored(costly));
    EXPECT_TRUE(picture::Stored(costly)->isNull());
}

// What a letterhead is weighed by where it comes in: each different
// picture's memory and whether its decoding costs more than a reader allows,
// read without decoding; the program's own largest pictures are not costly.
TEST(PictureDecode, ALetterheadIsWeighedByWhatDecodingItsPicturesCosts)
{
    const QByteArray costly = repeatedScanJpeg(3000, 3000, 20000);
    const QByteArray other = repeatedScanJpeg(3000, 3000, 300, QColor(9, 9, 9));
    const auto group = [](const QByteArray &data, const char *blip, int side) {
        return RtfPictureGroup(data, blip, {side, side}, {side, side});
    };
    const QByteArray ownPng = RtfPictureGroup(largestOwnPicture("png"), "png", {PageWidth, TallestOnPage},
                                              {PageWidth, TallestOnPage});
    const QByteArray ownJpeg = RtfPictureGroup(largestOwnPicture("jpeg"), "jpeg", {PageWidth, TallestOnPage},
                                               {PageWidth, TallestOnPage});
    const qint64 own = qint64(PageWidth) * TallestOnPage * 4;
    const qint64 scans = qint64(3000) * 3000 * 4;
    struct Case
    {
        const char *name;
        QByteArray body;
        RtfPictureWeight weight;
    };
    const Case cases[] = {
        {"one scan 20,000 times", group(costly, "jpeg", 3000), {scans, 1}},
        {"the same picture twice", group(costly, "jpeg", 3000).repeated(2), {scans, 1}},
        {"two costly pictures", group(costly, "jpeg", 3000) + group(other, "jpeg", 3000), {2 * scans, 2}},
        {"as an object's shown result",
         "{\\object\\objemb{\\*\\objdata 0105}{\\result " + group(costly, "jpeg", 3000) + "}}", {scans, 1}},
        {"largest own PNG", ownPng, {own, 0}},
        {"largest own JPEG", ownJpeg, {own, 0}},
    };
    for (const Case &c : cases) {
        const RtfPictureWeight weight = RtfPictures("{\\rtf1\\ansi a" + c.body + "b}");
        EXPECT_EQ(weight.bytes, c.weight.bytes) << c.name;
        EXPECT_EQ(weight.costly, c.weight.costly) << c.name;
    }
}

TEST(PictureDecode, ALetterheadShowsACostlyPictureAsABoxAndAPaintDecodesNothing)
{
    const QByteArray costly = "{\\rtf1\\ansi a{\\pict\\jpegblip\\picwgoal3000\\pichgoal3000 " +
                              repeatedScanJpeg(3000, 3000, 20000, QColor(9, 9, 9)).toHex() + "}b}";
    QTextDocument read;
    RtfToDocument(costly, read, QStringLiteral("[объект]"));
    ASSERT_EQ(rtfsamples::imagesOf(read).size(), 1);
    EXPECT_EQ(rtfsamples::drawnImages(read), 0);

    // A paint finds a picture never decoded as an empty place of its size,
    // and decodes nothing; read once, it is drawn.
    QImage blue(80, 40, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 230));
    const QByteArray png = encoded(blue, "png");
    const QByteArray rtf = "{\\rtf1\\ansi {\\pict\\pngblip\\picwgoal1200\\pichgoal600 " + png.toHex() + "}}";
    QTextDocument painted;
    RtfToDocument(rtf, painted, QString(), rtftext::Decoding::StoredOnly);
    QList<QTextImageFormat> images = rtfsamples::imagesOf(painted);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images.at(0).width(), 80);
    EXPECT_EQ(images.at(0).height(), 40);
    EXPECT_FALSE(picture::Stored(png, "png"));
    QTextDocument now;
    RtfToDocument(rtf, now, QString());
    RtfToDocument(rtf, painted, QString(), rtftext::Decoding::StoredOnly);
    images = rtfsamples::imagesOf(painted);
    ASSERT_EQ(images.size(), 1);
    const QImage shown = painted.resource(QTextDocument::ImageResource, QUrl(images.at(0).name())).value<QImage>();
    EXPECT_EQ(shown.size(), QSize(80, 40));
    EXPECT_EQ(DocumentToRtf(painted), DocumentToRtf(now)) << "an empty place keeps its picture's bytes";
}

// A picture file cut short on its way (a copy or a download not finished)
// was taken as far as it went: a JPEG decoded grey below the cut, with the
// decoder's complaint in the program's stderr. It is refused as cut; the
// whole file, and its end alone, still decode.
TEST(PictureDecode, APictureCutShortIsRefusedAsCut)
{
    QImage photo(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const QByteArray jpeg = encoded(photo, "jpeg");
    const QByteArray progressive = encoded(photo, "jpeg", true);
    const QByteArray png = encoded(photo, "png");
    struct Case
    {
        const char *name;
        QByteArray data;
        picture::Refusal refusal;
    };
    const Case cases[] = {
        {"a JPEG", jpeg, picture::Refusal::None},
        {"a JPEG cut in half", jpeg.left(jpeg.size() / 2), picture::Refusal::Cut},
        {"a JPEG without its end marker", jpeg.chopped(2), picture::Refusal::Cut},
        {"a progressive JPEG cut after its first scans", progressive.left(progressive.size() / 3), picture::Refusal::Cut},
        {"a PNG", png, picture::Refusal::None},
        {"a PNG cut in half", png.left(png.size() / 2), picture::Refusal::Cut},
        {"a PNG without its end chunk", png.chopped(12), picture::Refusal::Cut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        picture::Refusal why = picture::Refusal::Unreadable;
        const QImage image = picture::Decode(c.data, {}, {}, 0, &why);
        EXPECT_EQ(why, c.refusal);
        EXPECT_EQ(image.isNull(), c.refusal != picture::Refusal::None);
        EXPECT_EQ(picture::Load(c.data).isNull(), c.refusal != picture::Refusal::None);
    }
}
