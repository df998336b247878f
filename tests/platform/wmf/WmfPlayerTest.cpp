/*
 * Plays metafiles into a small image and checks its pixels. Well-formed pictures come from
 * WmfWriter, with raw records added for functions set by other programs, while the helpers further
 * down assemble files byte by byte, so that sizes, counts and checksums can be wrong on purpose.
 * Such files must either be refused, leaving the player empty, or be drawn with the odd record
 * skipped. Colours are matched exactly, so a check counts pure pixels and not blended ones.
 */
#include "platform/wmf/WmfPlayer.h"
#include "platform/wmf/WmfWriter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <functional>

namespace {

// The colours that the checks look for in the image; the values ending in Ref are what the records
// carry.
const QColor White(Qt::white);
const QColor Black(Qt::black);
const QColor Red(Qt::red);
const QColor Green(Qt::green);
const QColor Blue(Qt::blue);
const QColor Yellow(Qt::yellow);

// Windows colour values, red in the low byte.
constexpr quint32 RedRef = 0x0000FF;
constexpr quint32 GreenRef = 0x00FF00;
constexpr quint32 BlueRef = 0xFF0000;
// Red and green together: 0x0000FF | 0x00FF00.
constexpr quint32 YellowRef = 0x00FFFF;

QByteArray words(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        char b[2];
        // Keeps the low 16 bits, so -1 and 0xFFFF give the same two bytes, and signed coordinates
        // and unsigned counts can share one list.
        qToLittleEndian(quint16(qint16(v)), b);
        out.append(b, 2);
    }
    return out;
}

// The picture is stretched over the whole image, so with the default size and bounds of 100 by 100
// units one unit is one pixel. A failed load is reported here but does not stop the caller.
QImage render(const QByteArray &bytes, QSize size = QSize(100, 100))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    WmfPlayer player;
    EXPECT_TRUE(player.load(bytes)) << player.errorString().toStdString();
    QPainter painter(&image);
    player.play(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// The smallest rectangle holding every pixel of that colour; empty when none.
QRect extentOf(const QImage &image, const QColor &color)
{
    // A null rectangle united with another gives the other, so the first hit needs no special
    // case.
    QRect extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                extent |= QRect(x, y, 1, 1);
    return extent;
}

// Pixels that are neither white nor the given background: the text's ink.
QRect inkOf(const QImage &image, const QColor &background = White)
{
    QRect extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // With the default background both conditions are the same, and whatever is not white
            // counts as ink.
            if (c != White && c != background)
                extent |= QRect(x, y, 1, 1);
        }
    return extent;
}

// Both end columns belong to the range.
bool columnsBlank(const QImage &image, int from, int to)
{
    for (int x = from; x <= to; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) != White)
                return false;
    return true;
}

// A negative height is that of the em, a positive one that of the cell. The escapement is in
// tenths of a degree, and the orientation follows it so that the letters turn with their line.
WmfFont arial(int height, int escapement = 0)
{
    WmfFont font;
    font.height = height;
    font.escapement = escapement;
    font.orientation = escapement;
    font.faceName = "Arial";
    return font;
}

// Starts a picture of 100 × 100 units with a black pen of width 1 selected.
void start(WmfWriter &w, const QRect &bounds = QRect(0, 0, 100, 100))
{
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(w.setPlaceableHeader(bounds, 96));
    // The pen is the first object and takes slot 0, so a test's own objects start at slot 1.
    ASSERT_TRUE(w.selectObject(w.createPen(wmf::PsSolid, 1, 0)));
}

// The previous brush keeps its slot, as it is not deleted.
void selectBrush(WmfWriter &w, quint32 color)
{
    ASSERT_TRUE(w.selectObject(w.createBrush(wmf::BsSolid, color)));
}

} // namespace

TEST(WmfPlayer, DrawsWhatTheWriterWrote)
{
    struct Case
    {
        const char *name;
        // Returns nothing, which the ASSERT macros inside the lambdas require.
        std::function<void(WmfWriter &)> write;
        std::function<void(const QImage &)> check;
    };
    const QList<QPoint> square{QPoint(10, 10), QPoint(90, 10), QPoint(90, 90), QPoint(10, 90)};
    const Case cases[] = {
        {"polygon filled with the brush inside the pen",
         [&](WmfWriter &w) {
             selectBrush(w, RedRef);
             ASSERT_TRUE(w.polygon(square));
         },
         [](const QImage &img) {
             // The outline covers columns and rows 10 and 90, leaving 11 to 89 for the brush: 79
             // pixels each way.
             EXPECT_EQ(extentOf(img, Red), QRect(11, 11, 79, 79));
             EXPECT_EQ(img.pixelColor(10, 50), Black);
             EXPECT_EQ(img.pixelColor(5, 5), White);
         }},
        {"polyline with a wide pen, not filled",
         [](WmfWriter &w) {
             ASSERT_TRUE(w.selectObject(w.createPen(wmf::PsSolid, 7, BlueRef)));
             // Selected so that a polyline wrongly filled would show up in red.
             selectBrush(w, RedRef);
             ASSERT_TRUE(w.polyline({QPoint(10, 50), QPoint(90, 50), QPoint(90, 10)}));
         },
         [](const QImage &img) {
             // Seven pixels centred on row 50 reach from 47 to 53, so both edge rows are tested.
             EXPECT_EQ(img.pixelColor(50, 47), Blue);
             EXPECT_EQ(img.pixelColor(50, 53), Blue);
             EXPECT_EQ(img.pixelColor(50, 40), White);
             EXPECT_FALSE(extentOf(img, Red).isValid());
         }},
        {"dashed pen leaves gaps",
         [](WmfWriter &w) {
             ASSERT_TRUE(w.selectObject(w.createPen(wmf::PsDash, 0, BlueRef)));
             ASSERT_TRUE(w.moveTo(QPoint(0, 50)));
             ASSERT_TRUE(w.lineTo(QPoint(100, 50)));
         },
         [](const QImage &img) {
             const QImage row = img.copy(0, 50, 100, 1);
             // The first and last pixels of the row are blue, so the line runs its full length;
             // the white ones are then gaps within it.
             EXPECT_EQ(extentOf(row, Blue).width(), 100);
             EXPECT_TRUE(extentOf(row, White).isValid());
         }},
        {"move to and line to",
         [](WmfWriter &w) {
             ASSERT_TRUE(w.selectObject(w.createPen(wmf::PsSolid, 3, GreenRef)));
             ASSERT_TRUE(w.moveTo(QPoint(20, 20)));
             ASSERT_TRUE(w.lineTo(QPoint(80, 80)));
             // Starts where the previous line ended, at (80, 80), which is why column 80 is green
             // below.
             ASSERT_TRUE(w.lineTo(QPoint(80, 20)));
         },
         [](const QImage &img) {
             EXPECT_EQ(img.pixelColor(50, 50), Green);
             EXPECT_EQ(img.pixelColor(80, 50), Green);
             EXPECT_EQ(img.pixelColor(20, 80), White);
         }},
        {"rectangle and a null brush",
         [](WmfWriter &w) {
             selectBrush(w, GreenRef);
             ASSERT_TRUE(w.rectangle(QRect(10, 10, 30, 30)));
             // The red colour in the record must be ignored, since this style does not fill.
             ASSERT_TRUE(w.selectObject(w.createBrush(wmf::BsNull, RedRef)));
             ASSERT_TRUE(w.rectangle(QRect(50, 50, 30, 30)));
         },
         [](const QImage &img) {
             EXPECT_EQ(img.pixelColor(25, 25), Green);
             EXPECT_EQ(img.pixelColor(65, 65), White);
             // The outline is still drawn with the pen when the brush is null.
             EXPECT_EQ(img.pixelColor(50, 65), Black);
         }},
        {"hatched brush leaves gaps",
         [](WmfWriter &w) {
             ASSERT_TRUE(w.selectObject(w.createBrush(wmf::BsHatched, BlueRef, wmf::HsCross)));
             ASSERT_TRUE(w.rectangle(QRect(10, 10, 80, 80)));
         },
         [](const QImage &img) {
             // Cut well inside the outline, so that what is found there comes from the hatch
             // alone.
             const QImage inside = img.copy(20, 20, 60, 60);
             EXPECT_TRUE(extentOf(inside, Blue).isValid());
             EXPECT_TRUE(extentOf(inside, White).isValid());
         }},
        {"text on an opaque background",
         [](WmfWriter &w) {
             ASSERT_TRUE(w.selectObject(w.createFont(arial(-30))));
             ASSERT_TRUE(w.setBkColor(YellowRef));
             ASSERT_TRUE(w.setBkMode(wmf::Opaque));
             ASSERT_TRUE(w.textOut(QPoint(10, 20), "W"));
         },
         [](const QImage &img) {
             const QRect box = extentOf(img, Yellow);
             ASSERT_TRUE(box.isValid());
             EXPECT_NEAR(box.left(), 10, 1);
             EXPECT_NEAR(box.top(), 20, 1);
             // An em of 30 gives a cell of about 30 * 2288 / 2048 = 33.5, so the box must be at
             // least as high as the em.
             EXPECT_GE(box.height(), 30);
             // A glyph may overhang its advance by an edge pixel.
             EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(inkOf(img, Yellow)));
             EXPECT_TRUE(inkOf(img, Yellow).isValid());
         }},
        {"a positive font height is the text cell's",
         [](WmfWriter &w) {
             ASSERT_TRUE(w.selectObject(w.createFont(arial(40))));
             // No background mode is set here: opaque is the default, and the yellow box shows the
             // height of the cell.
             ASSERT_TRUE(w.setBkColor(YellowRef));
             ASSERT_TRUE(w.textOut(QPoint(10, 20), "x"));
         },
         [](const QImage &img) { EXPECT_NEAR(extentOf(img, Yellow).height(), 40, 1); }},
        {"a negative font height is the characters', the cell is taller",
         [](WmfWriter &w) {
             ASSERT_TRUE(w.selectObject(w.createFont(arial(-40))));
             ASSERT_TRUE(w.setBkColor(YellowRef));
             ASSERT_TRUE(w.textOut(QPoint(10, 20), "x"));
         },
         [](const QImage &img) { EXPECT_GE(extentOf(img, Yellow).height(), 44); }},
        {"text on a transparent background",
         [](WmfWriter &w) {
             ASSERT_TRUE(w.selectObject(w.createFont(arial(-30))));
             // The colour is set although the mode is transparent, so that a box painted in spite
             // of the mode would be seen.
             ASSERT_TRUE(w.setBkColor(YellowRef));
             ASSERT_TRUE(w.setBkMode(wmf::Transparent));
             ASSERT_TRUE(w.extTextOut(QPoint(10, 20), "W"));
         },
         [](const QImage &img) {
             EXPECT_FALSE(extentOf(img, Yellow).isValid());
             const QRect ink = inkOf(img);
             ASSERT_TRUE(ink.isValid());
             // By default the point is the top left corner of the text cell, so the ink lies below
             // and to the right of it.
             EXPECT_GE(ink.top(), 20);
             EXPECT_GE(ink.left(), 10);
         }},
        {"escapement 900 runs the text upwards from its point",
         [](WmfWriter &w) {
             // 900 tenths of a degree are a quarter turn counterclockwise.
             ASSERT_TRUE(w.selectObject(w.createFont(arial(-20, 900))));
             ASSERT_TRUE(w.setBkMode(wmf::Transparent));
             ASSERT_TRUE(w.textOut(QPoint(50, 90), "WWW"));
         },
         [](const QImage &img) {
             const QRect ink = inkOf(img);
             ASSERT_TRUE(ink.isValid());
             // Three letters in a row are much longer than high, so a tall narrow extent shows
             // that the line was turned.
             EXPECT_GT(ink.height(), 2 * ink.width());
             // One pixel of tolerance for the edge of a glyph.
             EXPECT_GE(ink.left(), 49);
             EXPECT_LE(ink.bottom(), 90);
         }},
        {"ExtTextOut's opaque rectangle",
         [](WmfWriter &w) {
             ASSERT_TRUE(w.setBkColor(YellowRef));
             ASSERT_TRUE(w.setBkMode(wmf::Transparent));
             // The flag fills the rectangle with the background colour by itself, even without
             // text and with a transparent mode.
             ASSERT_TRUE(w.extTextOut(QPoint(60, 60), "", wmf::EtoOpaque, QRect(60, 60, 30, 20)));
         },
         [](const QImage &img) { EXPECT_EQ(extentOf(img, Yellow), QRect(60, 60, 30, 20)); }},
        {"ExtTextOut clipped to its rectangle",
         [](WmfWriter &w) {
             // Letters this large go beyond the 30-pixel rectangle, so unclipped ink would fall
             // outside it.
             ASSERT_TRUE(w.selectObject(w.createFont(arial(-60))));
             ASSERT_TRUE(w.setBkMode(wmf::Transparent));
             ASSERT_TRUE(w.extTextOut(QPoint(10, 10), "WW", wmf::EtoClipped, QRect(20, 20, 30, 30)));
         },
         [](const QImage &img) {
             const QRect ink = inkOf(img);
             ASSERT_TRUE(ink.isValid());
             EXPECT_TRUE(QRect(20, 20, 30, 30).contains(ink));
         }},
        {"advances place each byte",
         [](WmfWriter &w) {
             ASSERT_TRUE(w.selectObject(w.createFont(arial(-30))));
             ASSERT_TRUE(w.setBkMode(wmf::Transparent));
             // The second letter starts at 10 + 50 = 60, far beyond the natural width of the
             // first, hence the blank columns between them.
             ASSERT_TRUE(w.extTextOut(QPoint(10, 10), "II", 0, {}, {50, 50}));
         },
         [](const QImage &img) {
             ASSERT_TRUE(inkOf(img).isValid());
             EXPECT_FALSE(columnsBlank(img, 10, 25));
             EXPECT_TRUE(columnsBlank(img, 26, 59));
             EXPECT_FALSE(columnsBlank(img, 60, 75));
         }},
        {"window origin and extent map logical units",
         [](WmfWriter &w) {
             // The window of 2000 by 4000 units fills 100 by 100 pixels, so a pixel is 20 units
             // wide and 40 high, and the rectangle of 1000 by 2000 becomes 50 by 50. Its corner is
             // the window's origin and lands at (0, 0).
             ASSERT_TRUE(w.setMapMode(wmf::MmAnisotropic));
             ASSERT_TRUE(w.setWindowOrg(QPoint(1000, -2000)));
             ASSERT_TRUE(w.setWindowExt(QSize(2000, 4000)));
             selectBrush(w, RedRef);
             // Without a pen the red reaches the rectangle's edges and its extent can be compared
             // exactly.
             ASSERT_TRUE(w.selectObject(w.createPen(wmf::PsNull, 0, 0)));
             ASSERT_TRUE(w.rectangle(QRect(1000, -2000, 1000, 2000)));
         },
         [](const QImage &img) { EXPECT_EQ(extentOf(img, Red), QRect(0, 0, 50, 50)); }},
        {"objects take the slots the writer gave them",
         [](WmfWriter &w) {
             const int red = w.createBrush(wmf::BsSolid, RedRef);
             // The pen of start() holds slot 0 and the red brush slot 1.
             ASSERT_EQ(w.createBrush(wmf::BsSolid, BlueRef), 2);
             ASSERT_TRUE(w.deleteObject(red));
             // The freed slot is given out again. The file does not name a slot when it creates an
             // object, so the player must choose the same free one, or the select would find
             // another brush.
             ASSERT_EQ(w.createBrush(wmf::BsSolid, GreenRef), red);
             ASSERT_TRUE(w.selectObject(red));
             ASSERT_TRUE(w.rectangle(QRect(10, 10, 80, 80)));
         },
         [](const QImage &img) {
             EXPECT_EQ(img.pixelColor(50, 50), Green);
             EXPECT_FALSE(extentOf(img, Red).isValid());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WmfWriter w;
        // A fresh writer and a fresh start keep the selected objects of one case out of the next.
        start(w);
        c.write(w);
        c.check(render(w.data()));
    }
}

TEST(WmfPlayer, ThinPenStaysVisibleWhenThePictureIsScaledDown)
{
    WmfWriter w;
    // Ten units fall on one pixel, so a pen of width 1 would be a tenth of a pixel wide; the line
    // must still cover the full width.
    start(w, QRect(0, 0, 1000, 1000));
    ASSERT_TRUE(w.moveTo(QPoint(0, 500)));
    ASSERT_TRUE(w.lineTo(QPoint(1000, 500)));
    const QImage img = render(w.data());
    EXPECT_EQ(extentOf(img, Black).width(), 100);
}

TEST(WmfPlayer, RecordsOfOtherWriters)
{
    // Colours, alignment and fill modes that other programs' metafiles set;
    // each case then draws "W" at (50, 50) or, with a poly-polygon, that.
    struct Record
    {
        quint16 function;
        QByteArray params;
    };
    struct Case
    {
        const char *name;
        QList<Record> records;
        std::function<void(const QImage &)> check;
    };
    // Set with the text cases so that no background box is painted behind the letters.
    const Record transparent{wmf::MetaSetBkMode, words({wmf::Transparent})};
    // Two squares in the same direction, the inner inside the outer.
    const Record nested{wmf::MetaPolyPolygon,
                        words({2, 4, 4, 10, 10, 90, 10, 90, 90, 10, 90, 30, 30, 70, 30, 70, 70, 30, 70})};
    const Case cases[] = {
        {"text colour", {{wmf::MetaSetTextColor, words({0x00FF, 0})}, transparent},
         [](const QImage &img) { EXPECT_TRUE(extentOf(img, Red).isValid()); }},
        {"right and bottom aligned text lies left of and above its point",
         {{wmf::MetaSetTextAlign, words({wmf::TaRight | wmf::TaBottom})}, transparent},
         [](const QImage &img) {
             const QRect ink = inkOf(img);
             ASSERT_TRUE(ink.isValid());
             // The point is the bottom right corner of the cell here, so the ink may reach 50 but
             // not pass it.
             EXPECT_LE(ink.right(), 50);
             EXPECT_LE(ink.bottom(), 50);
         }},
        {"poly-polygon alternate leaves the hole", {nested},
         [](const QImage &img) {
             EXPECT_EQ(img.pixelColor(20, 20), Red);
             // The centre lies within both squares, and an even number of crossings counts as
             // outside.
             EXPECT_EQ(img.pixelColor(50, 50), White);
         }},
        {"poly-polygon winding fills it", {{wmf::MetaSetPolyFillMode, words({wmf::Winding})}, nested},
         [](const QImage &img) {
             EXPECT_EQ(img.pixelColor(20, 20), Red);
             // Both squares run the same way, so the winding number at the centre is 2, not zero,
             // and it is filled.
             EXPECT_EQ(img.pixelColor(50, 50), Red);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WmfWriter w;
        start(w);
        selectBrush(w, RedRef);
        ASSERT_TRUE(w.selectObject(w.createFont(arial(-20))));
        // Set once a poly-polygon is among the records; the letter would otherwise be drawn over
        // the centre that the fill cases check.
        bool shape = false;
        for (const Record &r : c.records) {
            // Takes the function and its parameters as they are, for records that the tests have
            // no drawing call for.
            ASSERT_TRUE(w.addRecord(r.function, r.params));
            shape = shape || r.function == wmf::MetaPolyPolygon;
        }
        if (!shape) {
            ASSERT_TRUE(w.textOut(QPoint(50, 50), "W"));
        }
        c.check(render(w.data()));
    }
}

TEST(WmfPlayer, PictureWithoutPlaceableHeaderIsSizedByItsWindow)
{
    WmfWriter w;
    ASSERT_TRUE(w.setWindowOrg(QPoint(-100, -100)));
    ASSERT_TRUE(w.setWindowExt(QSize(200, 400)));
    selectBrush(w, BlueRef);
    ASSERT_TRUE(w.selectObject(w.createPen(wmf::PsNull, 0, 0)));
    ASSERT_TRUE(w.rectangle(QRect(0, 0, 100, 300)));
    WmfPlayer player;
    ASSERT_TRUE(player.load(w.data())) << player.errorString().toStdString();
    EXPECT_EQ(player.bounds(), QRect(-100, -100, 200, 400));
    // Zero tells the caller that the file states no resolution.
    EXPECT_EQ(player.unitsPerInch(), 0);
    // The window of 200 by 400 units is stretched to 100 by 100 pixels without keeping its
    // proportions: 2 units a pixel across and 4 down. The point (0, 0) lies 100 units inside the
    // origin both ways and lands at (50, 25), and 100 by 300 units become 50 by 75 pixels.
    EXPECT_EQ(extentOf(render(w.data(), QSize(100, 100)), Blue), QRect(50, 25, 50, 75));
}

namespace {

QByteArray dwordBytes(quint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    return QByteArray(b, 4);
}

// A record whose size field says what it is told, whatever follows.
QByteArray rawRecord(quint32 sizeWords, quint16 function, const QByteArray &params)
{
    return dwordBytes(sizeWords) + words({function}) + params;
}

// The record with its true size: two words for the size field, one for the function, then the
// parameters, which must be an even number of bytes.
QByteArray rec(quint16 function, const QByteArray &params)
{
    return rawRecord(3 + quint32(params.size() / 2), function, params);
}

// Nine words: type, header length, version, file size as two words, object count, largest record
// as two words, and a last unused one. The largest record is left at zero, and the player must
// accept that.
QByteArray header(quint32 sizeWords, int objects, int type = 1, int headerWords = 9)
{
    return words({type, headerWords, 0x0300}) + dwordBytes(sizeWords) + words({objects}) + dwordBytes(0)
        + words({0});
}

// The header, the records and the end record, the size field true.
QByteArray metafile(const QByteArray &records, int objects = 4)
{
    // The end record has no parameters and so takes 3 words, or 6 bytes.
    const QByteArray body = records + rec(wmf::MetaEof, {});
    return header(quint32(9 + body.size() / 2), objects) + body;
}

// Puts the 22-byte placeable header before a metafile. The right and bottom edges are written as
// left plus width and top plus height, because QRect::right() and bottom() are one less.
QByteArray placeable(const QByteArray &meta, const QRect &bounds = QRect(0, 0, 100, 100), int unitsPerInch = 96,
                     bool checksumRight = true)
{
    QByteArray head = dwordBytes(wmf::PlaceableKey)
        + words({0, bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height(),
                 unitsPerInch})
        + dwordBytes(0);
    quint16 checksum = 0;
    // The checksum is the exclusive or of the ten words before it, which are the 20 bytes built so
    // far.
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(head.constData() + 2 * i);
    // Flipping the lowest bit is enough to make the checksum wrong.
    return head + words({checksumRight ? checksum : checksum ^ 1}) + meta;
}

QByteArray redBrush()
{
    // The colour takes two words, the low one first, so 0x00FF followed by 0 is red.
    return rec(wmf::MetaCreateBrushIndirect, words({wmf::BsSolid, 0x00FF, 0, 0}));
}

// Slots count from zero in the order of creation, as long as none is freed.
QByteArray select(int slot)
{
    return rec(wmf::MetaSelectObject, words({slot}));
}

// A rectangle from (10, 10) to (90, 90).
QByteArray square()
{
    // The record stores its edges in reverse: bottom, right, top, left.
    return rec(wmf::MetaRectangle, words({90, 90, 10, 10}));
}

QByteArray redSquare()
{
    // Selects slot 0, so the brush must be the first object of the file or find that slot free. No
    // pen is created, so the outline comes from the default black one.
    return redBrush() + select(0) + square();
}

} // namespace

TEST(WmfPlayer, RefusesBrokenFilesWithAMessage)
{
    const QByteArray good = placeable(metafile(redSquare()));
    QByteArray sizeTooLarge = metafile(redSquare());
    // The size field is at byte 6 of the header and counts words; here it claims one more than
    // there are.
    sizeTooLarge.replace(6, 4, dwordBytes(quint32(sizeTooLarge.size() / 2 + 1)));
    // Without its end record, the size field true to what is left.
    QByteArray noEnd = metafile(redSquare());
    // Cuts the 6 bytes of the end record. The size is then corrected, so that the missing record
    // is the reason for the refusal and not the size.
    noEnd.chop(6);
    noEnd.replace(6, 4, dwordBytes(quint32(noEnd.size() / 2)));

    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The cuts of the good file fall inside the 22-byte placeable header, right behind it, and 8
    // bytes into the 18-byte header that follows. The two headers with a wrong type or length
    // still state the true 12 words. Records with too large a count hold valid data up to their
    // end: the first polygon claims 100 points and brings two.
    const Case cases[] = {
        {"nothing", QByteArray()},
        {"some text", QByteArray("This is no picture; it only has some words.")},
        {"placeable header cut short", good.left(12)},
        {"placeable header alone", good.left(22)},
        {"header cut short", good.left(30)},
        {"placeable checksum wrong", placeable(metafile(redSquare()), QRect(0, 0, 100, 100), 96, false)},
        {"placeable bounds empty", placeable(metafile(redSquare()), QRect(0, 0, 0, 100))},
        {"placeable bounds upside down", placeable(metafile(redSquare()), QRect(0, 100, 100, -50))},
        {"no units per inch", placeable(metafile(redSquare()), QRect(0, 0, 100, 100), 0)},
        {"header of another type", placeable(header(12, 0, 3) + rec(wmf::MetaEof, {}))},
        {"header of another size", placeable(header(12, 0, 1, 10) + rec(wmf::MetaEof, {}))},
        {"header counts more than the file holds", placeable(sizeTooLarge)},
        {"file cut inside a record", good.left(good.size() - 4)},
        {"no end record", placeable(noEnd)},
        {"record of size 0", placeable(metafile(rawRecord(0, wmf::MetaSetBkMode, words({1})) + redSquare()))},
        {"record of size 2", placeable(metafile(rawRecord(2, wmf::MetaSetBkMode, words({1})) + redSquare()))},
        {"record running past the end", placeable(metafile(rawRecord(400, wmf::MetaSetBkMode, words({1}))))},
        {"record of the largest size", placeable(metafile(rawRecord(0xFFFFFFFF, 0x1234, words({1}))))},
        {"polygon with more points than its record",
         placeable(metafile(rec(wmf::MetaPolygon, words({100, 0, 0, 10, 10}))))},
        {"polygon with a negative count", placeable(metafile(rec(wmf::MetaPolygon, words({-1, 0, 0}))))},
        {"polyline with more points than its record",
         placeable(metafile(rec(wmf::MetaPolyline, words({3, 0, 0, 10, 10}))))},
        {"poly-polygon with more points than its record",
         placeable(metafile(rec(wmf::MetaPolyPolygon, words({2, 0xFFFF, 0xFFFF, 0, 0}))))},
        {"poly-polygon with more polygons than its record",
         placeable(metafile(rec(wmf::MetaPolyPolygon, words({0xFFFF, 1}))))},
        {"text longer than its record", placeable(metafile(rec(wmf::MetaTextOut, words({100, 0x4141, 0, 0}))))},
        {"text of negative length", placeable(metafile(rec(wmf::MetaTextOut, words({-2, 0x4141, 0, 0}))))},
        {"ExtTextOut without its rectangle",
         placeable(metafile(rec(wmf::MetaExtTextOut, words({0, 0, 0, wmf::EtoClipped}))))},
        {"ExtTextOut text longer than its record",
         placeable(metafile(rec(wmf::MetaExtTextOut, words({0, 0, 9, 0, 0x4141}))))},
        {"font record cut short", placeable(metafile(rec(wmf::MetaCreateFontIndirect, words({-20, 0, 900}))))},
        {"pen record cut short", placeable(metafile(rec(wmf::MetaCreatePenIndirect, words({0, 1}))))},
        {"comment longer than its record",
         placeable(metafile(rec(wmf::MetaEscape, words({wmf::MfComment, 50, 0x4249}))))},
        {"select without a slot", placeable(metafile(rec(wmf::MetaSelectObject, {})))},
        {"no placeable header and no window", metafile(redSquare())},
    };
    // One player serves the whole table, as the test is also about what a refused load does to a
    // picture already loaded.
    WmfPlayer player;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded anew for each case, because the refusal before it emptied the player.
        ASSERT_TRUE(player.load(good)) << player.errorString().toStdString();
        EXPECT_FALSE(player.load(c.bytes));
        EXPECT_FALSE(player.errorString().isEmpty());
        // A refused file leaves nothing of the one before.
        EXPECT_TRUE(player.isNull());
        EXPECT_TRUE(player.bounds().isNull());
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        player.play(painter, QRectF(0, 0, 10, 10));
        // The painter has to let go of the image before its pixels are read.
        painter.end();
        EXPECT_EQ(extentOf(image, White), QRect(0, 0, 10, 10));
    }
}

TEST(WmfPlayer, SkipsWhatItDoesNotDrawAndBoundsTheObjectTable)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QColor centre;  // the square's colour
    };
    // The blue brush in these cases is 0, 0, 0x00FF, 0: the colour's high word is the second of
    // its two, giving 0xFF0000. If a brush that should be dropped or ignored were used, the centre
    // would be blue. Without an object table the red brush finds no slot either, and the default
    // white one fills the square. The font case deletes its font again so that the red brush gets
    // slot 0, which redSquare() selects.
    const Case cases[] = {
        {"unknown record", placeable(metafile(rec(0x7777, words({1, 2, 3, 4})) + redSquare())), Red},
        {"record of a function not drawn", placeable(metafile(rec(0x020D, words({5, 5})) + redSquare())), Red},
        {"bytes after the stated size", placeable(metafile(redSquare())) + QByteArray(7, '\x55'), Red},
        {"records after the end record",
         placeable(metafile(redSquare() + rec(wmf::MetaEof, {})
                            + rec(wmf::MetaCreateBrushIndirect, words({0, 0, 0x00FF, 0})) + select(1) + square())),
         Red},
        {"object count of 65535", placeable(metafile(redSquare(), 65535)), Red},
        // The table has one slot: the blue brush finds none and is dropped.
        {"object past the table",
         placeable(metafile(redBrush() + rec(wmf::MetaCreateBrushIndirect, words({0, 0, 0x00FF, 0})) + select(1)
                                + select(0) + square(),
                            1)),
         Red},
        {"no object table at all", placeable(metafile(redSquare(), 0)), White},
        {"select and delete far outside the table",
         placeable(metafile(redBrush() + select(0) + select(60000)
                            + rec(wmf::MetaDeleteObject, words({60000})) + square())),
         Red},
        {"deleted brush stays selected", placeable(metafile(redSquare().chopped(square().size())
                                                            + rec(wmf::MetaDeleteObject, words({0})) + square())),
         Red},
        {"empty window extent", placeable(metafile(rec(wmf::MetaSetWindowExt, words({0, 0})) + redSquare())), Red},
        {"font name filling its record without a zero",
         placeable(metafile(rec(wmf::MetaCreateFontIndirect, words({-20, 0, 0, 0, 400, 0, 0, 0, 0}) + "ArialArial")
                            + rec(wmf::MetaTextOut, words({1, 0x0041, 20, 20})) + rec(wmf::MetaDeleteObject, words({0}))
                            + redSquare())),
         Red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = render(c.bytes);
        EXPECT_EQ(image.pixelColor(50, 50), c.centre);
        // The outline at the left edge proves that the square was drawn, which a white centre
        // alone would not.
        EXPECT_EQ(image.pixelColor(10, 50), Black);
    }
}
