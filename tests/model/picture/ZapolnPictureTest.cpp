/*
 * Saves a filling's own picture to memory and checks the records read back: its size, shape,
 * dimensions, radius labels and the refusal of a filling that cannot be drawn. The tests shape z_
 * directly, mostly through Rectangle, add layers, joints or edges, and then call Save. Expected
 * sizes are worked out from the unit u, which SetUp's text height makes 70.
 */
#include "PictureFixture.h"
#include "PictureRecords.h"

#include "model/QXIzd.h"
#include "model/QXZapoln.h"
#include "platform/wmf/WmfText.h"
#include "platform/wmf/WmfWriter.h"

#include <QBuffer>

#include <algorithm>
#include <limits>

using picture::Drawn;

namespace {

class ZapolnPicture : public PictureTest
{
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        izd_ = std::make_unique<TQXIzd>(nullptr);
        izd_->picture.text_height = 10; // u = 70
        z_ = std::make_unique<TQXZapoln>(TQXSpr_Zapoln_Zag(), izd_.get(), nullptr, 0);
    }

    // A rectangle from (100, 200), w × h, its dimensions at its two sides.
    void Rectangle(double w, double h)
    {
        // The offset (100, 200) must vanish in the picture: x becomes x - 100 and y becomes 200 +
        // h - y.
        z_->x_min = 100;
        z_->y_min = 200;
        z_->x_max = 100 + w;
        z_->y_max = 200 + h;
        z_->glass_outline = {{float(100 + w), 200, 0}, {100, 200, 0}, {100, float(200 + h), 0},
                             {float(100 + w), float(200 + h), 0}};
        z_->pos_x = {100, 100 + w};
        z_->pos_y = {200, 200 + h};
    }

    picture::Picture Save()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        // A failed save is reported here and the test carries on with whatever was written.
        EXPECT_TRUE(z_->SavePictureToStream(buffer, &error)) << error.toStdString();
        return picture::read(buffer.data());
    }

    // Escapement is in tenths of a degree: 0 picks the level texts of the rows, 900 the upright
    // ones of the columns.
    static QStringList Texts(const picture::Picture &p, int escapement)
    {
        QStringList out;
        for (const Drawn &d : p.of(Drawn::Text))
            if (d.escapement == escapement)
                out.append(d.text);
        return out;
    }

    std::unique_ptr<TQXIzd> izd_;
    std::unique_ptr<TQXZapoln> z_;
};

TEST_F(ZapolnPicture, RectangleHasOneRowAndOneColumn)
{
    Rectangle(1000, 1500);
    TQXSpr_Zapoln_Cnt layer;
    layer.vid = 2; // whatever its kind, the last layer fills
    layer.color.color = 0x336699;
    z_->layers = {layer};
    const picture::Picture p = Save();
    // One row below and one column at the side, each one u of 70 deep.
    EXPECT_EQ(p.bounds, QRect(0, 0, 1000 + 70, 1500 + 70));
    const QList<Drawn> polygons = p.of(Drawn::Polygon);
    ASSERT_FALSE(polygons.isEmpty());
    // The shape comes first among the polygons, before the arrowheads; its first point (1100, 200)
    // becomes (1000, 1500).
    EXPECT_EQ(polygons[0].points, (QList<QPoint>{{1000, 1500}, {0, 1500}, {0, 0}, {1000, 0}}));
    EXPECT_EQ(polygons[0].brushColor, 0x336699u);
    EXPECT_EQ(Texts(p, 0), (QStringList{"1 000"}));
    EXPECT_EQ(Texts(p, 900), (QStringList{"1 500"}));
    const QList<Drawn> texts = p.of(Drawn::Text);
    for (const Drawn &t : texts) {
        // 0.85 × 70 = 59.5, which rounds to 60.
        EXPECT_EQ(t.fontHeight, 60); // round(0.85 u)
        EXPECT_EQ(t.bkColor, 0xFFFFFFu);
    }
    // The width centred at 500, its bottom at 1500 + 0.9 u.
    const Drawn &row = texts[0];
    // Measured in the font the picture uses, so that half the width added to the text's left edge
    // gives its centre.
    const QSize extent(wmf::measureText(WmfFont{60, 0, 0, 0, 400, false, false, false, 1, "Arial"}, row.text).width,
                       60);
    EXPECT_NEAR(row.points[0].x() + extent.width() / 2.0, 500, 1);
    const QList<Drawn> lines = p.of(Drawn::Line);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const Drawn &d) {
        return d.points == QList<QPoint>{{0, 1566}, {1000, 1566}};
    }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const Drawn &d) {
        return d.points == QList<QPoint>{{1066, 0}, {1066, 1500}};
    }));
    // The lines at 1500 + 0.95 u and 1000 + 0.95 u (1566.5 and 1066.5, halves
    // to even). Arrowheads: tips at both ends of each dimension line, u/2
    // long and 0.05 u to either side.
    EXPECT_TRUE(std::any_of(polygons.begin(), polygons.end(), [](const Drawn &d) {
        // The barbs fit offsets from the rounded line: 1566 + 3.5 = 1569.5 goes to 1570 and 1566 -
        // 3.5 = 1562.5 to 1562, halves to even. The length is 70 / 2 = 35.
        return d.points == QList<QPoint>{{0, 1566}, {35, 1570}, {35, 1562}} && d.brushColor == 0;
    }));
    EXPECT_TRUE(std::any_of(polygons.begin(), polygons.end(), [](const Drawn &d) {
        return d.points == QList<QPoint>{{1066, 0}, {1070, 35}, {1062, 35}};
    }));
}

TEST_F(ZapolnPicture, GlazingBarJointsAddDimensions)
{
    Rectangle(1000, 1500);
    izd_->last_id = 10;
    z_->has_rskl = true;
    // The joint lies 400.4 from the left and 700 from the bottom, which splits the width into 400
    // and 600 and the height into 700 and 800.
    z_->AddRsklSoed(std::make_unique<TQXRsklSoed>(1, 500.4, 900, izd_.get(), 0, z_.get()));
    // Within 1 of a position the filling has: no new dimension.
    z_->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 100.6, 200.5, izd_.get(), 0, z_.get()));
    const picture::Picture p = Save();
    // xs 0, 400, 1000 and ys 0, 700, 1500: two rows, two columns.
    EXPECT_EQ(p.bounds, QRect(0, 0, 1000 + 2 * 70, 1500 + 2 * 70));
    // The parts come first, from left to right, then the overall size in the second row.
    EXPECT_EQ(Texts(p, 0), (QStringList{"400", "600", "1 000"}));
    EXPECT_EQ(Texts(p, 900), (QStringList{"700", "800", "1 500"}));
}

TEST_F(ZapolnPicture, ArcEdgesAreLabelledWithTheirRadius)
{
    Rectangle(1000, 1000);
    // Eight outline points; an arc edge from point 5 over the end to 1.
    z_->glass_outline = {{1100, 200, 0}, {600, 150, 0}, {100, 200, 0}, {100, 700, 0},
                         {100, 1200, 0}, {600, 1200, 0}, {1100, 1200, 0}, {1100, 700, 0}};
    TQXZapolnEdge arc;
    arc.elem_r = 900;
    arc.glass_r = 812.34;
    arc.first_pt = 0;
    arc.last_pt = 2;
    TQXZapolnEdge wrap = arc;
    wrap.glass_r = 1500;
    // first_pt above last_pt means the edge runs past the end of the outline: 6, 7, then 0.
    wrap.first_pt = 6;
    wrap.last_pt = 0;
    TQXZapolnEdge straight;
    straight.first_pt = 2;
    straight.last_pt = 4;
    z_->edges = {arc, straight, wrap};
    const picture::Picture p = Save();
    QStringList labels;
    QList<QPoint> ends;
    for (const Drawn &t : p.of(Drawn::Text))
        if (t.text.startsWith(u'R'))
            labels.append(t.text);
    // The label shows glass_r, not elem_r, with one decimal after a comma and none for a whole
    // number; the straight edge gets no label.
    EXPECT_EQ(labels, (QStringList{"R812,3", "R1500"}));
    // Leaders start at the middle points: 1 for the first edge, 7 for the
    // one that wraps round (6, 7, 0).
    for (const Drawn &l : p.of(Drawn::Line))
        ends.append(l.points[0]);
    // Point 1 is (600, 150), so the leader starts at (600 - 100, 1200 - 150) = (500, 1050). Point
    // 7, (1100, 700), gives (1000, 500).
    EXPECT_TRUE(ends.contains(QPoint(500, 1050)));
    EXPECT_TRUE(ends.contains(QPoint(1000, 500)));
}

TEST_F(ZapolnPicture, ShapelessFillingIsRefusedWithAMessage)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    // Rectangle is not called here; the infinite right side leaves the picture without a usable
    // width.
    z_->x_max = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(z_->SavePictureToStream(buffer, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Рисунок заполнения не записан: "))) << error.toStdString();
    // A refusal must leave the stream empty, with no half-written metafile.
    EXPECT_TRUE(buffer.data().isEmpty());
}

} // namespace
