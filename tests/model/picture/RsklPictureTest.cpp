// Glazing bars on the product picture and on a filling's own picture: each
// bar a filled band of its material's width in its colour, read back by our
// player and by wmf2svg.

#include "tests/support/FixtureWindow.h"
#include "PictureFixture.h"
#include "PictureRecords.h"
#include "Wmf2Svg.h"

#include "model/IzdPicture.h"
#include "model/QXIzd.h"
#include "model/QXRsklLayout.h"
#include "model/QXZapoln.h"
#include "model/RazmerChains.h"
#include "platform/wmf/WmfCanvas.h"
#include "platform/wmf/WmfPlayer.h"
#include "platform/wmf/WmfWriter.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>

using picture::Drawn;

namespace {

constexpr quint32 Red = 0x0000FF; // a Windows colour: red in the low byte

// Holds a filling of 1000 by 1500 whose lower left corner is at (100, 200), so a missing shift to
// picture coordinates shows in the expected points. z_ is built with a raw pointer to izd_;
// declared after it, z_ is destroyed first.
class RsklPicture : public PictureTest
{
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        izd_ = std::make_unique<TQXIzd>(nullptr);
        z_ = std::make_unique<TQXZapoln>(TQXSpr_Zapoln_Zag(), izd_.get(), nullptr, 0);
        z_->x_min = 100;
        z_->y_min = 200;
        z_->x_max = 1100;
        z_->y_max = 1700;
        z_->glass_outline = {{1100, 200, 0}, {100, 200, 0}, {100, 1700, 0}, {1100, 1700, 0}};
        z_->pos_x = {100, 1100};
        z_->pos_y = {200, 1700};
    }

    // Adds a bar between two new joints. The filling takes over the joints and the bar, so the
    // returned pointer must not outlive z_. A zero h leaves the bar straight; the arc test passes
    // 200.
    TQXRsklElem *Bar(double x1, double y1, double x2, double y2, double h = 0)
    {
        auto *a = z_->AddRsklSoed(std::make_unique<TQXRsklSoed>(1, x1, y1, izd_.get(), 0, z_.get()));
        auto *b = z_->AddRsklSoed(std::make_unique<TQXRsklSoed>(1, x2, y2, izd_.get(), 0, z_.get()));
        auto bar = std::make_unique<TQXRsklElem>(izd_.get(), z_.get(), 0);
        bar->s1 = a;
        bar->s2 = b;
        // A width of 20 puts the band's edges 10 to either side of the line between the joints.
        bar->mat.edit().h_prof = 20;
        bar->color.color = int(Red);
        bar->Rskl_h = h;
        return z_->AddRsklElem(std::move(bar));
    }

    // Selects by brush colour, because the filling's shape and the arrowheads of its dimensions
    // are polygons too.
    QList<Drawn> BarPolygons(const picture::Picture &p) const
    {
        QList<Drawn> out;
        for (const Drawn &d : p.of(Drawn::Polygon))
            if (d.brushColor == Red)
                out.append(d);
        return out;
    }

    std::unique_ptr<TQXIzd> izd_;
    std::unique_ptr<TQXZapoln> z_;
};

} // namespace

TEST_F(RsklPicture, FillingPictureDrawsEachBarFromItsTopLeftCorner)
{
    izd_->picture.text_height = 10;
    z_->has_rskl = true;
    // The vertical at x 300 lands at 300 - 100 = 200, so its band runs from 190 to 210; y 200
    // becomes 1700 - 200 = 1500 and y 1700 becomes 0.
    Bar(300, 200, 300, 1700);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    ASSERT_TRUE(z_->SavePictureToStream(buffer, &error)) << error.toStdString();
    const picture::Picture p = picture::read(buffer.data());
    const QList<Drawn> bars = BarPolygons(p);
    ASSERT_EQ(bars.size(), 1);
    // The chord's normal points left; x less x_min, y_max less y.
    EXPECT_EQ(bars[0].points, (QList<QPoint>{{190, 1500}, {190, 0}, {210, 0}, {210, 1500}}));
    EXPECT_EQ(bars[0].penColor, 0u);
}

TEST_F(RsklPicture, ArcBarOnTheFillingPictureKeepsItsTwoHalvesApart)
{
    TQXRsklElem *arc = Bar(300, 900, 700, 900, 200);
    // The outline is checked after Recalc and before drawing, since the polygon must have the same
    // number of points.
    arc->Recalc();
    ASSERT_EQ(arc->outline.size(), TQXRsklElem::OutlinePoints);
    WmfWriter writer;
    ASSERT_TRUE(writer.setPlaceableHeader(QRect(0, 0, 1000, 1500), 96));
    WmfCanvas canvas(writer, 1);
    // The two numbers are the filling's x_min and y_max: the joint (300, 900) goes to (300 - 100,
    // 1700 - 900) = (200, 800), and the edges there lie at 810 and 790.
    arc->DrawWmfAt(canvas, 100, 1700);
    ASSERT_TRUE(canvas.ok());
    const QList<Drawn> bars = BarPolygons(picture::read(writer.data()));
    ASSERT_EQ(bars.size(), 1);
    ASSERT_EQ(bars[0].points.size(), TQXRsklElem::OutlinePoints);
    // Chord normal (0, 10): the way out 10 lower, the way back 10 higher.
    EXPECT_EQ(bars[0].points.first(), QPoint(200, 810));
    // Point 50 is already on the way back, at the chord's far end: 700 - 100 = 600.
    EXPECT_EQ(bars[0].points[50], QPoint(600, 790));
    EXPECT_EQ(bars[0].points.last(), QPoint(200, 790));
}

TEST_F(RsklPicture, ProductPictureShiftsBarsForLevelLines)
{
    // On the product picture y is measured down from Y0: the bar at y 0 is centred on 2000, its
    // edges at 1990 and 2010.
    izd_->Y0 = 2000;
    Bar(0, 0, 1000, 0);
    izd_->picture.font_height = 80;
    // Makes a fresh metafile per call, so the two drawings can be compared. The check is an EXPECT
    // because gtest's ASSERT macros return without a value and do not compile in a lambda that
    // returns one.
    const auto draw = [&] {
        WmfWriter writer;
        EXPECT_TRUE(writer.setPlaceableHeader(QRect(0, 0, 3000, 3000), 96));
        WmfCanvas canvas(writer, 1);
        z_->rskl_elems.front()->DrawWmf(canvas);
        return BarPolygons(picture::read(writer.data()));
    };
    const QList<Drawn> plain = draw();
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0].points, (QList<QPoint>{{0, 1990}, {1000, 1990}, {1000, 2010}, {0, 2010}}));
    // One level line moves the bar by 160 both right and down, twice the font_height of 80; its
    // shape must not change.
    SetLevelLine(1);
    const QList<Drawn> shifted = draw();
    ASSERT_EQ(shifted.size(), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shifted[0].points[i], plain[0].points[i] + QPoint(160, 160));
}

namespace {

// The books are static, so they are built once for the suite and released when its last test is
// done.
class RsklWindowPicture : public PictureGlobals
{
protected:
    static void SetUpTestSuite() { books_ = std::make_unique<fixturewindow::Books>(); }
    static void TearDownTestSuite() { books_.reset(); }
    static std::unique_ptr<fixturewindow::Books> books_;
};

std::unique_ptr<fixturewindow::Books> RsklWindowPicture::books_;

} // namespace

TEST_F(RsklWindowPicture, LayoutOfTheFixedGlassOnTheProductPicture)
{
    fixturewindow::Window w = fixturewindow::Build();
    TRsklLayoutParams params;
    params.id_sys = 2;
    params.id_mat_vert = params.id_mat_hor = 101;
    params.id_color_vert = params.id_color_hor = 1;
    // Three fields across and two down: the two verticals, each cut by the horizontal, give 4
    // pieces, and the horizontal cut at two nodes gives 3, hence 7 bars.
    params.cnt_hor = 3;
    params.cnt_vert = 2;
    QString message;
    ASSERT_TRUE(RsklLayoutNew(*w.izd, {w.fixed_glass}, params, message)) << message.toStdString();
    const qsizetype bars = qsizetype(w.fixed_glass->rskl_elems.size());
    ASSERT_EQ(bars, 7); // two verticals and a horizontal, crossing at two nodes

    QString error;
    const QByteArray bytes = MakeIzdPicture(*w.izd, RazmerFull, 10, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    const picture::Picture p = picture::read(bytes);
    // The filling's shape, then its bars, between its markers.
    const QList<Drawn> inside =
        p.between(QStringLiteral("CB0"), QStringLiteral("CE0")).between(QStringLiteral("ZB0"), QStringLiteral("ZE0")).of(Drawn::Polygon);
    // Index 0 is the filling's shape, so the loop below starts at 1.
    ASSERT_EQ(inside.size(), 1 + bars);
    const TQXSpr_Color &color = w.fixed_glass->rskl_elems.front()->color;
    for (qsizetype i = 1; i < inside.size(); ++i) {
        EXPECT_EQ(inside[i].points.size(), 4);
        // The mask drops the top byte and leaves the three colour channels to compare.
        EXPECT_EQ(inside[i].brushColor, quint32(color.color) & 0xFFFFFF);
    }

    WmfPlayer player;
    ASSERT_TRUE(player.load(bytes)) << player.errorString().toStdString();
    // A third of the metafile's size; play fits the picture to the rectangle it is given. No check
    // reads the image, it is left on disk to be looked at.
    QImage image(player.bounds().size() / 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    player.play(painter, QRectF(QPointF(0, 0), image.size()));
    // The painter has to let go of the image before it is saved.
    painter.end();
    image.save(QDir(qEnvironmentVariable("ZB_BINARY_DIR")).filePath(QStringLiteral("rskl_window_picture.png")));

    picture::Svg svg;
    QString why;
    // Skips just for a missing tool; another failure leaves its text in why and fails the next
    // check. A skip also ends the test before the filling's own picture is tried.
    if (!picture::ToSvg(bytes, svg, why) && why == u"skip")
        GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    // Two independent readers must find the same number of polygons.
    EXPECT_EQ(svg.polygons, p.of(Drawn::Polygon).size());

    // The filling's own picture carries the same bars.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(w.fixed_glass->SavePictureToStream(buffer, &error)) << error.toStdString();
    picture::Svg own;
    ASSERT_TRUE(picture::ToSvg(buffer.data(), own, why)) << why.toStdString();
    // At least the shape and 7 bars; arrowheads of the dimension lines may add more.
    EXPECT_GE(own.polygons, bars + 1);
}
