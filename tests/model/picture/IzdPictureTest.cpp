/*
 * Builds small products, saves them as WMF pictures and checks the bytes by reading them back into
 * polygons, lines, texts and comments. A test typically changes a product field or a drawing
 * setting, calls MakeIzdPicture and picks out a part with between() and of(), using the comment
 * markers around contours, fillings and bars. Heights run upwards in a product and downwards in a
 * picture, so expected points are written as maxY − y. The text height handed over sets F =
 * round(7 × height), from which the room for dimensions follows. Number formatting is checked at
 * the end without a product.
 */
#include "PictureFixture.h"
#include "PictureRecords.h"

#include "model/IzdPicture.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "model/RazmerChains.h"
#include "platform/wmf/WmfCanvas.h"
#include "platform/wmf/WmfPlayer.h"

#include <QBuffer>
#include <QPolygon>

#include <cmath>
#include <limits>

using picture::Drawn;

namespace {

using IzdPicture = PictureTest;

TEST_F(IzdPicture, MarkersFrameEveryContourFillingAndBarInOrder)
{
    // Filling and bar numbers restart at 0 in each contour: ZB0 and EB3 occur twice here, so a
    // part is identified only together with the CB and CE markers around it.
    const auto izd = ImpostAndSash();
    QString error;
    const picture::Picture p = picture::read(MakeIzdPicture(*izd, RazmerFull, 10, &error));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Fillings in list order, bars last to first; the frame has five bars
    // (four sides and the impost), the sash four.
    const QStringList expected = {
        "IB",
        "CB0", "ZB0", "ZE0", "ZB1", "ZE1",
        "EB4", "EE4", "EB3", "EE3", "EB2", "EE2", "EB1", "EE1", "EB0", "EE0", "CE0",
        "CB1", "ZB0", "ZE0", "EB3", "EE3", "EB2", "EE2", "EB1", "EE1", "EB0", "EE0", "CE1",
        "IE"};
    EXPECT_EQ(p.comments(), expected);
    EXPECT_EQ(p.drawn.first().kind, Drawn::Comment);
    EXPECT_EQ(p.drawn.first().text, "IB");
}

TEST_F(IzdPicture, SizeIsTheProductWithRoomForChainsAndLevelLines)
{
    struct Case
    {
        int level_line;
        int dim_mode;
        double text_height; // F = round(7 × it)
        QSize size;
    };
    // Without dimensions the margin is 50: 1000 + 50 = 1050. Height 10 gives F 70 and 1120 with
    // one chain row; height 100 / 7.0 gives F 100 and 1050 + 120 + 200 = 1370 with level lines.
    // Level-line modes 1 and 2 need the same room.
    const Case cases[] = {
        {0, RazmerNone, 10, {1050, 1050}},
        // One row of chains each way: F more.
        {0, RazmerOverall, 10, {1050 + 70, 1050 + 70}},
        // Level lines with F 100: (F + 20) + 2F more.
        {1, RazmerNone, 100 / 7.0, {1050 + 120 + 200, 1050 + 120 + 200}},
        {2, RazmerNone, 100 / 7.0, {1370, 1370}},
    };
    for (const Case &c : cases) {
        const auto izd = Rect(1000, 1000);
        SetLevelLine(c.level_line);
        const picture::Picture p = picture::read(MakeIzdPicture(*izd, c.dim_mode, c.text_height));
        EXPECT_TRUE(p.placeable);
        EXPECT_EQ(p.bounds, QRect(QPoint(0, 0), c.size)) << c.level_line << " " << c.dim_mode;
        EXPECT_EQ(p.windowExt, c.size);
        EXPECT_EQ(p.unitsPerInch, 96);
        // Y0 has to match maxY after the save: that is the height which lands on picture y = 0
        // while no level lines shift the drawing.
        EXPECT_EQ(izd->Y0, izd->maxY);
    }
}

TEST_F(IzdPicture, TwoSavesAreByteIdenticalWithTheSameOutlineColours)
{
    const auto izd = ImpostAndSash();
    const QByteArray first = MakeIzdPicture(*izd, RazmerFull, 10);
    // An arbitrary value is left in outline_colors between the saves. The bytes must still match,
    // so a save may not continue from what the product carries over.
    izd->picture.outline_colors = 57;
    const QByteArray second = MakeIzdPicture(*izd, RazmerFull, 10);
    EXPECT_EQ(first, second);

    // Each bar outlines in the next near-black colour: (0, 0, 1), (0, 1, 0),
    // (2, 1, 1), ... from the first bar drawn.
    const picture::Picture p = picture::read(first);
    const picture::Picture frame = p.between("CB0", "CE0");
    const QList<Drawn> bar1 = frame.between("EB4", "EE4").of(Drawn::Polygon);
    const QList<Drawn> bar2 = frame.between("EB3", "EE3").of(Drawn::Polygon);
    ASSERT_EQ(bar1.size(), 1);
    ASSERT_EQ(bar2.size(), 1);
    // Colours are stored as 0x00BBGGRR: (0, 0, 1) reads as 0x010000 and (0, 1, 0) as 0x000100.
    // Bars are drawn last to first, so EB4 takes the first colour and EB3 the second.
    EXPECT_EQ(bar1[0].penColor, 0x010000u);
    EXPECT_EQ(bar2[0].penColor, 0x000100u);
}

TEST_F(IzdPicture, SaveWritesAtTheStreamPositionAndRewinds)
{
    const auto izd = Rect(1000, 1000);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Four bytes already written put the stream at position 4. The picture goes behind them, and
    // the save then leaves the position at 0 rather than at the picture's start, hence the mid(4)
    // below.
    buffer.write("head");
    ASSERT_TRUE(SaveIzdPicture(*izd, RazmerOverall, 10, buffer));
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_EQ(buffer.data().mid(4), MakeIzdPicture(*izd, RazmerOverall, 10));
}

TEST_F(IzdPicture, BarsAreFilledWithTheirInnerColourAndTheHandleMarkFollows)
{
    const auto izd = ImpostAndSash();
    TQXKontur &sash = *izd->konturs[1];
    // The bar's color and color_out stay white from the fixture, so a fill taken from either of
    // them would show up as 0xFFFFFF.
    sash.elems[3]->color.color_in = 0x123456;
    ChangeSettings([](TSettings &s) { s.SHEMA_WIDTH_LINE = 3; });
    const picture::Picture p = picture::read(MakeIzdPicture(*izd, RazmerNone, 10));
    const QList<Drawn> handle = p.between("CB1", "CE1").between("EB3", "EE3").of(Drawn::Polygon);
    // The bar, the square and the lever.
    ASSERT_EQ(handle.size(), 3);
    for (const Drawn &d : handle) {
        EXPECT_EQ(d.brushColor, 0x123456u);
        EXPECT_EQ(d.penWidth, 3);
    }
    QList<QPoint> bar;
    // With no level lines the points are not shifted, just flipped at maxY and rounded. The lists
    // are compared in order, so the polygon must also start at the outline's first point.
    for (const TCadPoint &pt : sash.elems[3]->outline)
        bar.append(QPoint(qRound(pt.x), qRound(izd->maxY - pt.y)));
    EXPECT_EQ(handle[0].points, bar);
    const TQXElem &e = *sash.elems[3];
    // The square is 40 wide about the mark's position.
    const QRect square = QPolygon(handle[1].points).boundingRect();
    EXPECT_EQ(square.center(), QPoint(qRound(e.ruch_pos.x), qRound(izd->maxY - e.ruch_pos.y)));
    // boundingRect() counts the points on both edges, so a 40-unit square measures 41 each way and
    // 82 in sum; the tolerance takes up the rounding of its corners.
    EXPECT_NEAR(square.width() + square.height(), 40 + 40 + 2, 2);
}

TEST_F(IzdPicture, HandleMarkFollowsTheBarAsItStands)
{
    // The fittings calculation marks the handle after the bar's own
    // recalculation: the picture works the mark out itself and keeps the
    // bar's fields as they are.
    const auto izd = Rect(1000, 1000);
    TQXElem &bottom = *izd->konturs[0]->elems[0];
    // Set after Rect() has recalculated the frame, with no Recalc afterwards, so the bar's own
    // handle fields have not been worked out when the picture is made.
    bottom.is_ruch = true;
    const picture::Picture p = picture::read(MakeIzdPicture(*izd, RazmerNone, 10));
    const QList<Drawn> polygons = p.between("EB0", "EE0").of(Drawn::Polygon);
    ASSERT_EQ(polygons.size(), 3);
    // The bottom bar runs from (1000, 0) to (0, 0), 60 wide: the mark sits
    // at (500, 30), the lever points along +x.
    EXPECT_EQ(QPolygon(polygons[1].points).boundingRect(), QRect(QPoint(480, 950), QPoint(520, 990)));
    // The mark's height of 30 becomes 1000 − 30 = 970 in the picture. The square above covers 970
    // ± 20, the lever 970 ± 10 and 100 units along x from the mark.
    EXPECT_EQ(QPolygon(polygons[2].points).boundingRect(), QRect(QPoint(500, 960), QPoint(600, 980)));
    EXPECT_EQ(bottom.ruch_dir, TCadPoint());
}

TEST_F(IzdPicture, BarWithoutMaterialIsNotDrawnAndLevelLinesShiftEveryPoint)
{
    const auto izd = Rect(1000, 1000);
    TQXKontur &k = *izd->konturs[0];
    k.elems[1]->mat.edit().id_mat = 0;
    const picture::Picture plain = picture::read(MakeIzdPicture(*izd, RazmerNone, 80 / 7.0));
    EXPECT_FALSE(plain.comments().contains("EB1"));
    // The first four markers are IB, CB0, ZB0 and ZE0. The remaining bars keep their numbers, so
    // the order goes from EE2 straight to EB0.
    EXPECT_EQ(plain.comments().mid(4), (QStringList{"EB3", "EE3", "EB2", "EE2", "EB0", "EE0", "CE0", "IE"}));

    // Height 80 / 7.0 gives F 80, and level lines move the drawing by 2F = 160 both right and
    // down.
    SetLevelLine(1);
    const picture::Picture shifted = picture::read(MakeIzdPicture(*izd, RazmerNone, 80 / 7.0));
    const QList<Drawn> a = plain.between("CB0", "CE0").of(Drawn::Polygon);
    const QList<Drawn> b = shifted.between("CB0", "CE0").of(Drawn::Polygon);
    // ASSERT, because the loops below index both lists by the same number and would run past the
    // shorter one.
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].points.size(), b[i].points.size());
        for (qsizetype j = 0; j < a[i].points.size(); ++j)
            EXPECT_EQ(b[i].points[j], a[i].points[j] + QPoint(160, 160));
    }
}

TEST_F(IzdPicture, FillingIsFilledWithItsLastGlassFrontColourElseBlack)
{
    const auto izd = Rect(1000, 1000);
    TQXZapoln &z = *izd->konturs[0]->zapolns[0];
    TQXSpr_Zapoln_Cnt glass;
    glass.vid = 1;
    glass.color.vid = 1;
    glass.color.color = 0x0000FF;
    glass.color.color_in = 0x00FF00;
    TQXSpr_Zapoln_Cnt spacer;
    spacer.vid = 2;
    spacer.color.color = 0xFF0000;

    struct Case
    {
        QList<TQXSpr_Zapoln_Cnt> layers;
        quint32 fill;
    };
    // Copied from glass, so its color_in is still 0x00FF00. With color.vid 0 the fill has to come
    // from color, 0x445566, whereas the glass with color.vid 1 gives its color_in.
    TQXSpr_Zapoln_Cnt film = glass;
    film.vid = 3;
    film.color.vid = 0;
    film.color.color = 0x445566;
    // No layers or a lone spacer leave the fill at 0, black. A spacer after the glass is passed
    // over, while a later layer of vid 3 wins over the glass.
    const Case cases[] = {
        {{}, 0},
        {{spacer}, 0},
        {{glass, spacer}, 0x00FF00},
        {{glass, spacer, film}, 0x445566},
    };
    for (const Case &c : cases) {
        z.layers = c.layers;
        const picture::Picture p = picture::read(MakeIzdPicture(*izd, RazmerNone, 10));
        const picture::Picture filling = p.between("ZB0", "ZE0");
        const QList<Drawn> shape = filling.of(Drawn::Polygon);
        ASSERT_EQ(shape.size(), 1);
        EXPECT_EQ(shape[0].brushColor, c.fill);
        EXPECT_EQ(shape[0].penColor, 0u);
        EXPECT_EQ(shape[0].points.size(), z.glass_outline.size());
        // Three spaces in a font of 100 points, 50 up and left of the centre.
        const QList<Drawn> text = filling.of(Drawn::Text);
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].text, "   ");
        // 100 points at 96 units per inch are 100 × 96 / 72 ≈ 133. The minus sign asks for the
        // height of the characters, not of the whole line cell, as Windows fonts define it.
        EXPECT_EQ(text[0].fontHeight, -133);
        EXPECT_EQ(text[0].points[0], QPoint(qRound(z.cx) - 50, qRound(1000 - z.cy) - 50));
    }
}

TEST_F(IzdPicture, SashDrawsItsOpeningMarkAfterItsParts)
{
    const auto izd = ImpostAndSash();
    TQXKontur &sash = *izd->konturs[1];
    const picture::Picture p = picture::read(MakeIzdPicture(*izd, RazmerNone, 10));
    const picture::Picture inSash = p.between("CB1", "CE1");
    const QList<Drawn> lines = inSash.of(Drawn::Line);
    // From the hinge side's ends to the middle of the opposite side.
    const TQXElem &hinge = *sash.elems[1];
    ASSERT_EQ(lines.size(), 2);
    const QPoint s(qRound(hinge.soed1->x), qRound(izd->maxY - hinge.soed1->y));
    const QPoint t(qRound(hinge.soed2->x), qRound(izd->maxY - hinge.soed2->y));
    const TQXElem &opposite = *sash.elems[3];
    // The first line ends at the middle point and the second at t. The opposite side is upright,
    // so either of its ends gives the x; the y is halfway between the hinge side's ends.
    EXPECT_EQ(lines[0].points[0], s);
    EXPECT_EQ(lines[0].points[1].x(), qRound(opposite.soed1->x));
    EXPECT_EQ(lines[0].points[1].y(), (s.y() + t.y()) / 2);
    EXPECT_EQ(lines[1].points[1], t);
    EXPECT_EQ(lines[0].penColor, 0u);
    // The frame draws none.
    EXPECT_TRUE(p.between("CB0", "CE0").of(Drawn::Line).isEmpty());
}

TEST_F(IzdPicture, PictureBeyondTheFormatsRangeIsScaledDownToFit)
{
    // WMF coordinates are signed 16-bit numbers, 32767 at most, so a width of 40000 cannot be
    // written at full size.
    const auto izd = Rect(40000, 1000);
    QString error;
    const QByteArray bytes = MakeIzdPicture(*izd, RazmerOverall, 10, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    const picture::Picture p = picture::read(bytes);
    EXPECT_EQ(p.bounds.width(), MaxPictureExtent);
    // One row of chains each way: F 70 more.
    const double scale = double(MaxPictureExtent) / (40000 + 70 + 50);
    // Unscaled, the picture would be 40120 × 1120. One factor serves both axes and keeps the
    // proportions; rounding may move the height by a unit.
    EXPECT_NEAR(p.bounds.height(), (1000 + 70 + 50) * scale, 1);
    WmfPlayer player;
    EXPECT_TRUE(player.load(bytes)) << player.errorString().toStdString();
}

TEST_F(IzdPicture, FillingPicturesTakeTheTextHeightOfTheirProductsLastPicture)
{
    // Two products drawn one after the other: each filling's dimension rows
    // (u = 7 × text height) follow its own product's picture.
    const auto first = Rect(1000, 1000);
    const auto second = Rect(1200, 900);
    // Both products are drawn before a filling is saved. A text height kept in one shared place
    // would by then be 20 for both, and the first filling would come out with u = 140 instead of
    // 70.
    ASSERT_FALSE(MakeIzdPicture(*first, RazmerFull, 10).isEmpty());
    ASSERT_FALSE(MakeIzdPicture(*second, RazmerFull, 20).isEmpty());
    struct Case
    {
        const TQXIzd *izd;
        int u;
    };
    for (const Case &c : {Case{first.get(), 70}, Case{second.get(), 140}}) {
        const TQXZapoln &z = *c.izd->konturs.front()->zapolns.front();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        ASSERT_TRUE(z.SavePictureToStream(buffer, &error)) << error.toStdString();
        const QRect bounds = picture::read(buffer.data()).bounds;
        EXPECT_EQ(bounds.width(), int(std::nearbyint(z.x_max - z.x_min)) + c.u) << c.u;
        EXPECT_EQ(bounds.height(), int(std::nearbyint(z.y_max - z.y_min)) + c.u) << c.u;
    }
}

TEST_F(IzdPicture, ProductFarOutsideTheRangeIsRefusedWithAMessage)
{
    const auto izd = Rect(1000, 1000);
    // Bounds that no longer hold the parts: the parts land outside 16 bits.
    izd->maxY = 1e6;
    // The extent is still 1000, so the size alone gives no reason to scale. A point at height 500
    // would land at 1000000 − 500 = 999500, far above 32767.
    izd->minY = 1e6 - 1000;
    QString error;
    EXPECT_TRUE(MakeIzdPicture(*izd, RazmerNone, 10, &error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Рисунок изделия не записан: "))) << error.toStdString();
    // NaN compares false with every number, so a plain test for "too large" would let it through.
    izd->maxY = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(MakeIzdPicture(*izd, RazmerNone, 10, &error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Рисунок изделия не записан: "))) << error.toStdString();
}

TEST(PictureNumbers, OneFormatWhateverTheLocale)
{
    struct Case
    {
        double value;
        bool grouped;
        const char *text;
    };
    // At most one decimal, after a comma, and none when it is zero. Rounding comes before grouping
    // and sign: 999.96 turns into 1000 and gains a group break, −0.04 turns into 0 and loses its
    // minus.
    const Case cases[] = {
        {0, true, "0"},           {600, true, "600"},         {1400, true, "1 400"},
        {1234567.25, true, "1 234 567,2"}, {812.34, false, "812,3"}, {1400, false, "1400"},
        {-0.04, true, "0"},       {-1500.5, true, "-1 500,5"}, {999.96, true, "1 000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatPictureNumber(c.value, c.grouped), QString::fromUtf8(c.text)) << c.value;
    EXPECT_EQ(FormatPictureReal(RoundToStep(812.34, 0.1)), "812,3");
    EXPECT_EQ(FormatPictureReal(700), "700");
}

} // namespace
