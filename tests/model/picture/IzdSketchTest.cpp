#include "PictureFixture.h"
#include "PictureRecords.h"

#include "model/IzdPicture.h"
#include "model/IzdSketch.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/RazmerChains.h"
#include "platform/wmf/WmfCanvas.h"
#include "platform/wmf/WmfText.h"
#include "platform/wmf/WmfWriter.h"

#include <algorithm>

using picture::Drawn;

namespace {

class IzdSketch : public PictureTest
{
protected:
    // The sketch alone, drawn as the picture draws it after the contours.
    picture::Picture Sketch(const TQXIzd &izd, double text_height = 10)
    {
        WmfWriter writer;
        WmfCanvas canvas(writer);
        DrawIzdSketch(&izd, canvas, text_height);
        EXPECT_TRUE(canvas.ok()) << canvas.errorString().toStdString();
        return picture::read(writer.data());
    }

    // A frame of four corners and bars with the bounds its recalculation
    // would leave, and nothing else.
    TQXKontur *Frame(TQXIzd &izd, double x0, double y0, double x1, double y1, TQXElem *bars[4] = nullptr)
    {
        TQXKontur *k = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
        const double xy[4][2] = {{x1, y0}, {x0, y0}, {x0, y1}, {x1, y1}};
        TQXSoed *j[4];
        for (int i = 0; i < 4; ++i)
            j[i] = build::Joint(*k, TQXSoed::TipCorner, xy[i][0], xy[i][1]);
        for (int i = 0; i < 4; ++i) {
            TQXElem *e = build::Bar(*k, izd.mat_rama[i], j[i], j[(i + 1) % 4]);
            if (bars)
                bars[i] = e;
        }
        k->x_min = x0;
        k->x_max = x1;
        k->y_min = y0;
        k->y_max = y1;
        izd.minX = std::min(izd.minX, x0);
        izd.maxX = std::max(izd.maxX, x1);
        izd.minY = std::min(izd.minY, y0);
        izd.maxY = std::max(izd.maxY, y1);
        izd.Y0 = izd.maxY;
        return k;
    }

    static QStringList Texts(const picture::Picture &p, int escapement)
    {
        QStringList out;
        for (const Drawn &d : p.of(Drawn::Text))
            if (d.escapement == escapement)
                out.append(d.text);
        return out;
    }

    TQXIzd izd_{nullptr};
};

TEST_F(IzdSketch, LevelLinesMakeRoomAndTheFirstRowSitsBelowIt)
{
    build::SetUpProduct(izd_);
    Frame(izd_, 0, 0, 1000, 1000);
    izd_.BuildRazmers(RazmerOverall);
    SetLevelLine(1);
    const picture::Picture p = Sketch(izd_, 10);
    // F 70, b 120, S 140.
    for (const Drawn &t : p.of(Drawn::Text)) {
        EXPECT_EQ(t.fontHeight, 70);
        EXPECT_EQ(t.face, "Arial");
        EXPECT_TRUE(t.opaque);
        EXPECT_EQ(t.bkColor, 0xFFFFFFu);
    }
    // The level-0 width line at 1000 + 140 + 80 + 30, across the product
    // shifted by S.
    const QList<Drawn> lines = p.of(Drawn::Line);
    const auto width = std::find_if(lines.begin(), lines.end(), [](const Drawn &d) {
        return d.points[0].y() == 1250 && d.points[1].y() == 1250;
    });
    ASSERT_NE(width, lines.end());
    EXPECT_EQ(width->points[0].x(), 140);
    EXPECT_EQ(width->points[1].x(), 1140);
    // Its text on the row above the line, centred on the dimension.
    const QList<Drawn> texts = p.of(Drawn::Text);
    const auto label = std::find_if(texts.begin(), texts.end(), [](const Drawn &d) {
        return d.escapement == 0 && d.points[0].y() == 1000 + 140 + 40;
    });
    ASSERT_NE(label, texts.end());
    EXPECT_EQ(label->text, "1 000");
    // Arrows at both ends of the line, pointing outwards, F / 2 long.
    const QList<Drawn> arrows = p.of(Drawn::Polygon);
    const bool left = std::any_of(arrows.begin(), arrows.end(), [](const Drawn &d) {
        return d.points == QList<QPoint>{{140, 1250}, {175, 1243}, {175, 1257}};
    });
    const bool right = std::any_of(arrows.begin(), arrows.end(), [](const Drawn &d) {
        return d.points == QList<QPoint>{{1140, 1250}, {1105, 1243}, {1105, 1257}};
    });
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    for (const Drawn &a : arrows)
        EXPECT_EQ(a.brushColor, 0u);

    SetLevelLine(0);
    const picture::Picture plain = Sketch(izd_, 10);
    // Without level lines the row starts right at the product.
    const QList<Drawn> plainLines = plain.of(Drawn::Line);
    EXPECT_TRUE(std::any_of(plainLines.begin(), plainLines.end(), [](const Drawn &d) {
        return d.points == QList<QPoint>{{0, 1110}, {1000, 1110}};
    }));
    EXPECT_EQ(Texts(plain, 900), (QStringList{"1 000"}));
}

TEST_F(IzdSketch, ChainTextsAreTheDistancesOfNeighbours)
{
    build::SetUpProduct(izd_);
    Frame(izd_, 0, 0, 1400, 1000);
    izd_.razmers_h = {TConsRazmer{0, 0, {0, 600, 1400}}, TConsRazmer{0, 1, {0}}, TConsRazmer{0, 1, {}}};
    izd_.razmers_v = {TConsRazmer{0, 0, {0, 250.25, 1000}}};
    const picture::Picture p = Sketch(izd_, 10);
    EXPECT_EQ(Texts(p, 0), (QStringList{"600", "800"}));
    EXPECT_EQ(Texts(p, 900), (QStringList{"250,2", "749,8"}));
    // Vertical texts are centred on their dimension, right of the product.
    const QList<Drawn> texts = p.of(Drawn::Text);
    const Drawn &first = texts[2];
    EXPECT_LT(first.points[0].x(), 1400 + 80 + 10);
    EXPECT_GT(first.points[0].x(), 1400);
}

// In the product's picture every chain text stands beside its own dimension
// line, on the product's side: a horizontal text right above its line, a
// vertical one 10 units left of it, both over the line's stretch; no line of
// the sketch runs through a text.
TEST_F(IzdSketch, ChainTextsStandBesideTheirLines)
{
    const auto izd = ImpostAndSash();
    const picture::Picture p = picture::read(MakeIzdPicture(*izd, RazmerFull, 10));
    QList<Drawn> lines;
    QList<Drawn> texts;
    bool inSketch = false;
    for (const Drawn &d : p.drawn) {
        if (inSketch && d.kind == Drawn::Line)
            lines.append(d);
        if (inSketch && d.kind == Drawn::Text)
            texts.append(d);
        if (d.kind == Drawn::Comment && d.text == "IE")
            inSketch = true;
    }
    EXPECT_EQ(texts.size(), 6);
    for (const Drawn &t : texts) {
        WmfFont font;
        font.height = t.fontHeight;
        font.faceName = t.face.toLatin1();
        const int w = qRound(wmf::measureText(font, t.text).width);
        const int f = t.fontHeight;
        const QPoint at = t.points[0];
        const bool vertical = t.escapement == 900;
        // The text's box: from its top left corner, turned upwards when vertical.
        const QRect box = vertical ? QRect(at.x(), at.y() - w, f, w) : QRect(at.x(), at.y(), w, f);
        const auto own = [&](const Drawn &l) {
            const QPoint a = l.points[0];
            const QPoint b = l.points[1];
            if (vertical)
                return a.x() == b.x() && a.x() == box.x() + f + 10 && std::min(a.y(), b.y()) <= box.top()
                    && std::max(a.y(), b.y()) >= box.y() + w;
            return a.y() == b.y() && a.y() == box.y() + f && std::min(a.x(), b.x()) <= box.left()
                && std::max(a.x(), b.x()) >= box.x() + w;
        };
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), own)) << t.text.toStdString();
        // Lines of the sketch run across or along its axes: their spans as
        // rectangles one unit thick.
        const QRect inside = box.adjusted(1, 1, -1, -1);
        for (const Drawn &l : lines)
            EXPECT_FALSE(QRect(l.points[0], l.points[1]).normalized().intersects(inside))
                << t.text.toStdString() << " crossed by the line from " << l.points[0].x() << ", " << l.points[0].y();
    }
}

TEST_F(IzdSketch, LevelMarksAbsoluteAndRelative)
{
    build::SetUpProduct(izd_);
    TQXElem *bars[4];
    TQXKontur *k = Frame(izd_, 0, 0, 1000, 1500, bars);
    // A horizontal impost at 700 from the left bar to the right one.
    TQXSoed *a = build::Joint(*k, TQXSoed::TipT, 0, 700);
    a->elem2 = bars[1];
    TQXSoed *b = build::Joint(*k, TQXSoed::TipT, 1000, 700);
    b->elem2 = bars[3];
    build::Bar(*k, izd_.mat_imp, a, b);
    izd_.BuildRazmers(RazmerNone);

    SetLevelLine(2);
    const picture::Picture relative = Sketch(izd_);
    EXPECT_EQ(Texts(relative, 900), (QStringList{"700", "800"}));
    EXPECT_EQ(Texts(relative, 0), (QStringList{"1000"}));
    SetLevelLine(1);
    const picture::Picture absolute = Sketch(izd_);
    EXPECT_EQ(Texts(absolute, 900), (QStringList{"700", "1500"}));
    EXPECT_EQ(Texts(absolute, 0), (QStringList{"1000"}));
    // The absolute mark of 700 points up at its height: Ytop − 700 + S.
    const int s = 2 * 70;
    const QList<Drawn> arrows = absolute.of(Drawn::Polygon);
    const int x0 = qRound(0.6 * 120);
    EXPECT_TRUE(std::any_of(arrows.begin(), arrows.end(), [&](const Drawn &d) {
        return d.points[0] == QPoint(x0, 1500 - 700 + s) && d.points[1].y() == 1500 - 700 + s + 35;
    }));
}

TEST_F(IzdSketch, CoupledFramesShareOneWidthLevel)
{
    build::SetUpProduct(izd_);
    TQXElem *left[4];
    TQXElem *right[4];
    Frame(izd_, 0, 0, 1200, 1000, left);
    Frame(izd_, 1210, 0, 2400, 1000, right);
    // The left frame's right bar runs down from (1200, 1000); the right
    // frame's left bar up from (1210, 0).
    auto joint = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd_, nullptr, 0);
    joint->elem1 = left[3];
    joint->elem2 = right[1];
    izd_.AddSoed(std::move(joint));
    izd_.BuildRazmers(RazmerNone);

    SetLevelLine(1);
    EXPECT_EQ(Texts(Sketch(izd_), 0), (QStringList{"1205", "2400"}));
    SetLevelLine(2);
    EXPECT_EQ(Texts(Sketch(izd_), 0), (QStringList{"1205", "1195"}));
}

TEST_F(IzdSketch, NullProductDrawsNothing)
{
    WmfWriter writer;
    WmfCanvas canvas(writer);
    const QByteArray empty = writer.data();
    DrawIzdSketch(nullptr, canvas, 10);
    EXPECT_EQ(writer.data(), empty);
}

} // namespace
