#include "DrawTestKit.h"

#include "model/DrawRazmers.h"
#include "model/QXZapoln.h"
#include "model/StrokeDigits.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace drawkit;
using Seg = TRazmerSegment;

// Frame 0…1500 × 0…1400 with a vertical impost at x = 700 and a sash in the
// right opening (corners at x = 700 and 1500).
struct ImpostAndSash
{
    TQXIzd izd{nullptr};
    build::Rect frame;
    build::Rect sash;
    TQXElem *impost = nullptr;

    // The impost ends in two T-joints on the frame, and the sash's corners lie on the impost's
    // axis at x 700. The chains therefore meet 700 both as a joint of the frame and as a corner of
    // the sash.
    ImpostAndSash()
    {
        build::SetUpProduct(izd);
        frame = Frame(izd, nullptr, 0, 0, 1500, 1400);
        TQXSoed *bottom = build::Joint(*frame.kontur, TQXSoed::TipT, 700, 0);
        TQXSoed *top = build::Joint(*frame.kontur, TQXSoed::TipT, 700, 1400);
        impost = build::Bar(*frame.kontur, izd.mat_imp, bottom, top);
        sash = Frame(izd, frame.kontur, 700, 0, 1500, 1400);
        BoundAll(izd);
    }
};

// Defaults describe a flat, normal pass without level marks. Changing the text size here would
// shift nearly all the coordinates expected below.
TGlDrawState State(int mode, int level_line = 0, bool pick = false, bool view_3d = false)
{
    TGlDrawState state;
    state.razmer_mode = mode;
    state.level_line = level_line;
    state.text_size = 10;
    state.pick = pick;
    state.view_3d = view_3d;
    return state;
}

// Compares with a tolerance because the arrowhead points are computed. If the sizes differ, the
// assertion leaves this helper alone and the calling test goes on.
void ExpectNear(const std::vector<std::pair<double, double>> &got,
                const std::vector<std::pair<double, double>> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << "vertex " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << "vertex " << i;
    }
}

// The GL_LINES primitives of the dimension lines (drawn in the base
// transform; the labels' own lines are drawn translated).
std::vector<const RecPrimitive *> DimensionLines(const gl::RecordingGlApi &rec)
{
    return Select(rec, [](const RecPrimitive &p) {
        return p.kind == RecPrimitive::Shape && p.primitive == gl::Primitive::Lines &&
            p.origin == RecVertex{0, 0, 0};
    });
}

// Lists both ends of each segment in drawing order, so a layout can be compared with a plain list
// of points.
std::vector<std::pair<double, double>> Flat(const QList<Seg> &segments)
{
    std::vector<std::pair<double, double>> out;
    for (const Seg &s : segments) {
        out.emplace_back(s.x1, s.y1);
        out.emplace_back(s.x2, s.y2);
    }
    return out;
}

// Whether a label was drawn with its origin at (x, y), turned or not.
bool LabelAt(const gl::RecordingGlApi &rec, double x, double y, bool rotated)
{
    // A label's origin is where its transform puts (0, 0). Element 1 of the column-major matrix is
    // the y part of the x axis, which is 1 after a quarter turn and 0 without one.
    for (const RecPrimitive &p : rec.primitives())
        if (p.kind == RecPrimitive::Shape && std::abs(p.origin.x - x) < 1e-9 &&
            std::abs(p.origin.y - y) < 1e-9 && (p.matrix[1] == 1) == rotated)
            return true;
    return false;
}

TEST(DrawRazmers, FullChainsOfTheWorkedExample)
{
    ImpostAndSash p;
    gl::RecordingGlApi rec;
    DrawRazmersGl(p.izd, rec, State(RazmerFull), {});
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join(u'\n').toStdString();
    EXPECT_EQ(rec.matrixDepth(), 0);

    const auto lines = DimensionLines(rec);
    ASSERT_EQ(lines.size(), 5u); // 0-700, 700-1500, sash 700-1500, overall, height
    for (const RecPrimitive *line : lines) {
        EXPECT_EQ(line->state.color, Rgba(0, 0, 0));
        EXPECT_EQ(line->state.lineWidth, 1);
        EXPECT_EQ(Zs(line->world), std::vector<double>(line->world.size(), 0));
    }
    // Fourteen vertices make seven segments: the dimension line, two strokes for the arrowhead at
    // each end, and two extension lines up to the product at y 0.
    ExpectNear(Xy(lines[0]->world), {{0, -70}, {700, -70}, {665, -77}, {700, -70}, {665, -63},
                                     {700, -70}, {35, -77}, {0, -70}, {35, -63}, {0, -70},
                                     {0, -70}, {0, 0}, {700, -70}, {700, 0}});
    // The middle of 0 to 700 is 350, less 45 for half the number's width; the height is the line's
    // -70 plus 30.
    EXPECT_TRUE(LabelAt(rec, 305, -40, false));
    // The sash's chain on level 1 reaches one row up; the overall one on
    // level 2 reaches the product.
    EXPECT_EQ(Xy(lines[2]->world).front(), std::make_pair(700.0, -140.0));
    // Vertex 11 is the far end of the first extension line: vertices 0 and 1 are the line, 2 to 9
    // the arrowheads, and 10 the start of the extension. The lines at -70, -140 and -210 are
    // levels 0, 1 and 2.
    EXPECT_EQ(Xy(lines[2]->world)[11], std::make_pair(700.0, -70.0));
    EXPECT_EQ(Xy(lines[3]->world).front(), std::make_pair(0.0, -210.0));
    EXPECT_EQ(Xy(lines[3]->world)[11], std::make_pair(0.0, 0.0));
    EXPECT_EQ(Xy(lines[4]->world).front(), std::make_pair(1570.0, 0.0));
    EXPECT_EQ(Xy(lines[4]->world)[1], std::make_pair(1570.0, 1400.0));
    // Turned along the height line at x 1570: 30 towards the product gives 1540, and 1400 / 2 - 75
    // gives 625.
    EXPECT_TRUE(LabelAt(rec, 1540, 625, true));
    // A normal pass leaves the list of dimension lines alone.
    p.izd.razmer_lines = {{1, 5, 5}};
    rec.clear();
    DrawRazmersGl(p.izd, rec, State(RazmerFull), {});
    EXPECT_EQ(p.izd.razmer_lines.size(), 1);
}

// In 3D the bars stand out of the drawing plane by their depth: the
// dimensions lie in front of the deepest bar, so that no bar's edge crosses a
// figure when the view turns.
TEST(DrawRazmers, DimensionsLieInFrontOfTheDeepestBar)
{
    ImpostAndSash p;
    for (const auto &k : p.izd.konturs)
        for (const auto &el : k->elems)
            el->h2 = 60;
    // The sash's bars now reach 12 + 60 = 72, while the frame's stop at 60. The dimensions have to
    // clear the sum of plane and bar depth, not just the largest h2.
    p.sash.kontur->pl_z = 12;
    gl::RecordingGlApi rec;
    DrawRazmersGl(p.izd, rec, State(RazmerFull, 1, false, true), {});
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join(u'\n').toStdString();
    int shapes = 0;
    for (const RecPrimitive &prim : rec.primitives()) {
        if (prim.kind != RecPrimitive::Shape)
            continue;
        ++shapes;
        // At least 72 rather than exactly 72, since this pass also draws labels and level marks;
        // the picking pass below is held to the exact value.
        for (const RecVertex &v : prim.world)
            EXPECT_GE(v.z, 72) << "primitive " << shapes;
    }
    // Guards the loop above: with few or no shapes recorded it would pass without having tested
    // much.
    EXPECT_GT(shapes, 5);
    // The selection pass finds them where they are drawn.
    rec.clear();
    DrawRazmersGl(p.izd, rec, State(RazmerFull, 0, true, true), {});
    for (const RecPrimitive &prim : rec.primitives())
        for (const RecVertex &v : prim.world)
            EXPECT_EQ(v.z, 72);
    // Seen flat, the drawing plane is the front: they stay on it.
    rec.clear();
    DrawRazmersGl(p.izd, rec, State(RazmerFull, 0, true), {});
    for (const RecPrimitive &prim : rec.primitives())
        for (const RecVertex &v : prim.world)
            EXPECT_EQ(v.z, 0);
}

TEST(DrawRazmers, SelectionPassRegistersEveryDimensionUnderItsNegativeName)
{
    ImpostAndSash p;
    // A stale record. Picking has to replace the list, so this entry must be gone and not followed
    // by the new ones.
    p.izd.razmer_lines = {{1, 5, 5}};
    gl::RecordingGlApi rec;
    DrawRazmersGl(p.izd, rec, State(RazmerFull, 0, true), {});
    EXPECT_TRUE(rec.errors().isEmpty());

    // A record holds the direction (2 for widths, 1 for heights), the length, and the coordinate
    // where the dimension ends. The part from 700 to 1500 is {2, 800, 1500}, and it comes twice:
    // once from the frame's chain and once from the sash's.
    const QList<TRazmerLine> expected = {
        {2, 700, 700}, {2, 800, 1500}, {2, 800, 1500}, {2, 1500, 1500}, {1, 1400, 1400}};
    ASSERT_EQ(p.izd.razmer_lines.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.izd.razmer_lines[i].vid, expected[i].vid);
        EXPECT_EQ(p.izd.razmer_lines[i].razmer, expected[i].razmer);
        EXPECT_EQ(p.izd.razmer_lines[i].pos, expected[i].pos);
    }
    // Outside picking, RazmerLines works out as many records without a drawing, so a caller can
    // rely on the two agreeing in number.
    EXPECT_EQ(RazmerLines(p.izd, State(RazmerFull), {}).size(), expected.size());

    // Only the areas are drawn, each under the name of its record.
    ASSERT_EQ(rec.primitives().size(), size_t(expected.size()));
    // Names count from 1 while the records count from 0, hence k + 1.
    for (size_t k = 0; k < rec.primitives().size(); ++k) {
        const RecPrimitive &area = rec.primitives()[k];
        EXPECT_EQ(area.primitive, gl::Primitive::Quads);
        EXPECT_TRUE(area.state.named);
        EXPECT_EQ(area.state.name, DimName(int(k) + 1));
    }
    // The area spans the strip between the dimension line at -70 and the product's edge, so a
    // click beside the line still finds it.
    EXPECT_EQ(Xy(rec.primitives()[0].world),
              (std::vector<std::pair<double, double>>{{0, -70}, {700, -70}, {700, 0}, {0, 0}}));
    EXPECT_EQ(Xy(rec.primitives()[4].world),
              (std::vector<std::pair<double, double>>{
                  {1570, 0}, {1570, 1400}, {1500, 1400}, {1500, 0}}));
    // Name 0 first, so nothing before the first area answers for a part.
    EXPECT_EQ(rec.calls().front().op, gl::RecCall::LoadName);
    EXPECT_EQ(rec.calls().front().args[0], 0);
}

TEST(DrawRazmers, AccessoryMarginsPushTheDimensioningOut)
{
    ImpostAndSash p;
    // Loose joints that serve as anchor points; they are not added to a contour, and the margins
    // need only their positions.
    const TQXSoed left(TQXSoed::TipAks, 0, 0, 0, &p.izd, nullptr, 0);
    const TQXSoed right(TQXSoed::TipAks, 1500, 0, 0, &p.izd, nullptr, 0);
    const TQXSoed top_right(TQXSoed::TipAks, 1500, 1400, 0, &p.izd, nullptr, 0);
    const TQXSoed top_left(TQXSoed::TipAks, 0, 1400, 0, &p.izd, nullptr, 0);
    const struct
    {
        const char *name;
        // The direction from the first anchor to the second decides the side. Going round the
        // product anticlockwise (bottom to the right, right side up, top to the left, left side
        // down) the accessory stands outside and needs room; the reverse direction gives 0.
        std::vector<TAksAnchors> aks;
        double mB, mR, mL, mT;
    } cases[] = {
        {"sill left to right along the bottom", {{&left, &right, 55}}, 55, 0, 0, 0},
        {"laid right to left it points into the product", {{&right, &left, 55}}, 0, 0, 0, 0},
        {"along the right side upwards", {{&right, &top_right, 30}}, 0, 30, 0, 0},
        {"along the top right to left", {{&top_right, &top_left, 20}}, 0, 0, 0, 20},
        {"along the left side downwards", {{&top_left, &left, 25}}, 0, 0, 25, 0},
        {"the wider of two on one side", {{&left, &right, 55}, {&left, &right, 70}}, 70, 0, 0, 0},
        {"the scan stops at one without both anchors",
         {{&left, &right, 55}, {&left, nullptr, 99}, {&right, &top_right, 30}}, 55, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // In the last case the entry with a null anchor ends the scan, so neither its 99 nor the
        // valid 30 after it counts. The order of the list therefore affects the result.
        const TRazmerMargins m = AksMargins(p.izd, c.aks);
        EXPECT_EQ(m.mB, c.mB);
        EXPECT_EQ(m.mR, c.mR);
        EXPECT_EQ(m.mL, c.mL);
        EXPECT_EQ(m.mT, c.mT);
    }

    gl::RecordingGlApi rec;
    const TAksAnchors sill[] = {{&left, &right, 55}};
    DrawRazmersGl(p.izd, rec, State(RazmerFull), AksMargins(p.izd, sill));
    const auto lines = DimensionLines(rec);
    ASSERT_EQ(lines.size(), 5u);
    // The margin is added to the first row: -70 - 55 = -125.
    EXPECT_EQ(Xy(lines[0]->world).front(), std::make_pair(0.0, -125.0));
    // The first and the overall chain still reach the product.
    EXPECT_EQ(Xy(lines[0]->world)[11], std::make_pair(0.0, 0.0));
    EXPECT_EQ(Xy(lines[3]->world)[11], std::make_pair(0.0, 0.0));
    // The sash's extension line stops at the row above it, the first chain's line at -125, and so
    // moves out with the margin instead of reaching the product.
    EXPECT_EQ(Xy(lines[2]->world)[11], std::make_pair(700.0, -125.0));
}

TEST(DrawRazmers, OverallDimensionsLabelTheExtentsWithoutExtensionLines)
{
    TQXIzd izd{nullptr};
    build::SetUpProduct(izd);
    Frame(izd, nullptr, 100, 200, 1600, 1600);
    BoundAll(izd);
    // The margins are bottom 5 and right 7. They appear below as y 200 - 70 - 5 = 125 for the
    // width line and x 1600 + 70 + 7 = 1677 for the height line.
    const TRazmerLayout layout = RazmerLayout(izd, State(RazmerOverall), {5, 7, 0, 0});
    ASSERT_EQ(layout.items.size(), 2);
    const TRazmerItem &w = layout.items[0];
    EXPECT_EQ(w.line.vid, 2);
    EXPECT_EQ(w.line.razmer, 1500);
    EXPECT_EQ(w.line.pos, 1600);
    // The line, two arrowheads, no extension lines.
    EXPECT_EQ(w.segments.size(), 5);
    EXPECT_EQ(w.segments[0], (Seg{100, 125, 1600, 125}));
    EXPECT_EQ(w.label.text, QStringLiteral("1500"));
    EXPECT_EQ(w.label.x, 750 - 75);
    EXPECT_EQ(w.label.y, 200 - 30 - 5);
    EXPECT_FALSE(w.label.rotated);
    EXPECT_EQ(w.area[0], QPointF(100, 125));
    // The area is one row of 70 deep, from 125 to 195. It ends short of the product's edge at 200
    // by the margin of 5.
    EXPECT_EQ(w.area[2], QPointF(1600, 195));

    const TRazmerItem &h = layout.items[1];
    EXPECT_EQ(h.line.vid, 1);
    EXPECT_EQ(h.line.razmer, 1400);
    EXPECT_EQ(h.line.pos, 1600);
    EXPECT_EQ(h.segments[0], (Seg{1677, 200, 1677, 1600}));
    EXPECT_EQ(h.label.x, 1600 + 30 + 7);
    EXPECT_EQ(h.label.y, 700 - 75);
    EXPECT_TRUE(h.label.rotated);
    EXPECT_EQ(h.area[0], QPointF(1677, 200));
    EXPECT_EQ(h.area[2], QPointF(1607, 1600));
}

// Every number of the chains and the overall dimensions stands beside its
// own dimension line, on the product's side and inside its row: its strokes
// neither touch the line nor reach the next row towards the product.
TEST(DrawRazmers, NumbersStandBesideTheirLines)
{
    ImpostAndSash p;
    const double s = State(RazmerFull).text_size;
    const double row = 7 * s; // rows of dimension lines lie 7 s apart
    for (int mode : {RazmerOverall, RazmerShort, RazmerFull}) {
        const TRazmerLayout layout = RazmerLayout(p.izd, State(mode), {});
        ASSERT_FALSE(layout.items.isEmpty()) << mode;
        for (const TRazmerItem &item : layout.items) {
            // The box the number's strokes cover, turned as it is drawn.
            double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
            // Rebuilds the number's strokes from the same text and size. A turned label maps (x,
            // y) to (-y, x) before the label's origin is added.
            for (const TStrokePrimitive &prim : GlStrokeText(item.label.text, s).primitives)
                for (const TCadPoint &v : prim.vertices) {
                    const double x = item.label.x + (item.label.rotated ? -v.y : v.x);
                    const double y = item.label.y + (item.label.rotated ? v.x : v.y);
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            // The first segment of an item is the dimension line itself; arrowheads and extension
            // lines follow. Its direction decides which way the number has to stand.
            const Seg &line = item.segments[0];
            const std::string what = item.label.text.toStdString() + " in mode " + std::to_string(mode);
            if (line.y1 == line.y2) {
                EXPECT_FALSE(item.label.rotated) << what;
                // Widths are dimensioned below the product, so its side is up, towards larger y.
                // Heights are dimensioned to the right, so in the other branch its side is towards
                // smaller x.
                EXPECT_GT(y0, line.y1) << what;
                EXPECT_LE(y1, line.y1 + row) << what;
                EXPECT_GE(x0, std::min(line.x1, line.x2)) << what;
                EXPECT_LE(x1, std::max(line.x1, line.x2)) << what;
            } else {
                EXPECT_TRUE(item.label.rotated) << what;
                EXPECT_LT(x1, line.x1) << what;
                EXPECT_GE(x0, line.x1 - row) << what;
                EXPECT_GE(y0, std::min(line.y1, line.y2)) << what;
                EXPECT_LE(y1, std::max(line.y1, line.y2)) << what;
            }
        }
    }
}

TEST(DrawRazmers, EqualNeighboursOfAChainDrawNothing)
{
    // A sash's T-joint measured across its frame at the frame's own left
    // bound gives the chain 0, 0, 1500.
    ImpostAndSash p;
    build::Joint(*p.sash.kontur, TQXSoed::TipT, 0, 0);
    const TRazmerLayout layout = RazmerLayout(p.izd, State(RazmerShort), {});
    // Makes sure there are horizontal chains at all; otherwise a layout without items would
    // satisfy the loop.
    ASSERT_FALSE(p.izd.razmers_h.isEmpty());
    // The step from 0 to 0 would be a dimension of length 0, and such a step must be left out
    // rather than drawn as a number 0.
    for (const TRazmerItem &item : layout.items)
        EXPECT_NE(item.line.razmer, 0);
}

TEST(DrawRazmers, LevelMarksAbsoluteAndRelative)
{
    ImpostAndSash p;
    // Absolute: the frame's heights 0 and 1400, the widths 0, 700 (the
    // impost, not horizontal, with T-joint ends) and 1500.
    TRazmerLayout layout = RazmerLayout(p.izd, State(RazmerNone, 1), {});
    // The zero level itself gets no mark, which leaves one height (1400) and two widths (700 and
    // 1500).
    ASSERT_EQ(layout.items.size(), 3);
    const TRazmerItem &left = layout.items[0];
    EXPECT_EQ(left.line.vid, 1);
    EXPECT_EQ(left.line.razmer, 1400);
    EXPECT_EQ(left.line.pos, 1400);
    // Four segments: the line from 0, two strokes of a single arrowhead at the top, and a tick
    // across the line at the marked height. An absolute mark points one way, away from zero.
    EXPECT_EQ(Flat(left.segments), (std::vector<std::pair<double, double>>{
                                       {-60, 0}, {-60, 1400}, {-67, 1365}, {-60, 1400},
                                       {-53, 1365}, {-60, 1400}, {-80, 1400}, {-20, 1400}}));
    EXPECT_EQ(left.label.x, -110);
    EXPECT_EQ(left.label.y, 1325);
    EXPECT_TRUE(left.label.rotated);
    EXPECT_EQ(left.area[0], QPointF(-260, 1400));
    // The area holds the number and not the line: it ends at the tick's outer end, x -80, is 180
    // wide, and rises one row of 70 above the level.
    EXPECT_EQ(left.area[2], QPointF(-80, 1470));
    const TRazmerItem &top = layout.items[1];
    EXPECT_EQ(top.line.vid, 2);
    EXPECT_EQ(top.line.razmer, 700);
    EXPECT_EQ(top.label.text, QStringLiteral("700"));
    EXPECT_EQ(top.label.x, 645);
    EXPECT_EQ(top.label.y, 1520);
    EXPECT_EQ(top.segments.back(), (Seg{700, 1420, 700, 1480}));
    EXPECT_EQ(top.area[0], QPointF(645, 1520));
    // The number starts at 700 - 55 = 645, and the area runs one and a half times its width of 110
    // to the right: 645 + 165 = 810.
    EXPECT_EQ(top.area[2], QPointF(810, 1590));
    EXPECT_EQ(layout.items[2].label.text, QStringLiteral("1500"));

    // Relative: distances, arrowheads at both ends.
    layout = RazmerLayout(p.izd, State(RazmerNone, 2), {});
    ASSERT_EQ(layout.items.size(), 3);
    // Line, four arrowhead strokes and the tick: two strokes more than an absolute mark.
    EXPECT_EQ(layout.items[0].segments.size(), 6);
    EXPECT_EQ(layout.items[0].label.y, 700 - 75);
    // Now the distance from the previous level, 1500 - 700 = 800, while the position remains the
    // level itself. The number is centred between the two, at (700 + 1500) / 2 = 1100.
    EXPECT_EQ(layout.items[2].line.razmer, 800);
    EXPECT_EQ(layout.items[2].line.pos, 1500);
    EXPECT_EQ(layout.items[2].label.x, 1100 - 55);
    EXPECT_EQ(layout.items[2].area[0], QPointF(1045, 1520));
    EXPECT_EQ(layout.items[2].area[1], QPointF(1210, 1520));

    // Full chains come before the level marks, and no level lines: none.
    layout = RazmerLayout(p.izd, State(RazmerFull, 1), {});
    // Five chain dimensions and three marks, so item 5 is the first mark, the height. Names in a
    // picking pass follow the same numbering.
    EXPECT_EQ(layout.items.size(), 8);
    EXPECT_EQ(layout.items[5].line.vid, 1);
    EXPECT_EQ(RazmerLayout(p.izd, State(RazmerNone, 0), {}).items.size(), 0);
    // Abbreviated chains come after them.
    layout = RazmerLayout(p.izd, State(RazmerShort, 1), {});
    // Four segments identify an absolute level mark, which shows that here the marks come first.
    EXPECT_EQ(layout.items.first().segments.size(), 4);
}

TEST(DrawRazmers, CoupledFramesShareOneLevelMark)
{
    TQXIzd izd{nullptr};
    build::SetUpProduct(izd);
    const build::Rect a = Frame(izd, nullptr, 0, 0, 1500, 1400);
    const build::Rect b = Frame(izd, nullptr, 1520, 0, 2500, 1400);
    // The contour joint sits at x 1510, midway between the right bar of one frame at 1500 and the
    // left bar of the other at 1520.
    auto joint = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 1510, 700, 0, &izd, nullptr, 0);
    joint->elem1 = a.e[3]; // right bar, from (1500, 1400) down
    joint->elem2 = b.e[1]; // left bar, from (1520, 0) up
    // The product takes ownership here, so elem1 and elem2 are filled in first; afterwards the
    // local pointer is empty.
    izd.AddSoed(std::move(joint));
    BoundAll(izd);

    const TRazmerLayout layout = RazmerLayout(izd, State(RazmerNone, 2), {});
    ASSERT_EQ(layout.items.size(), 4);
    EXPECT_EQ(layout.items[0].line.vid, 1);
    // Pairs of length and position. Both facing bars are measured at the joint, so the levels are
    // 0, 1510, 1510 and 2500. Unlike a chain, the level marks keep the equal pair as a distance of
    // 0.
    const double widths[3][2] = {{1510, 1510}, {0, 1510}, {990, 2500}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.items[i + 1].line.razmer, widths[i][0]);
        EXPECT_EQ(layout.items[i + 1].line.pos, widths[i][1]);
    }
    EXPECT_EQ(layout.items[2].label.text, QStringLiteral("0"));
}

struct LayoutProduct
{
    TQXIzd izd{nullptr};
    TQXZapoln *zapoln = nullptr;

    // One filling 60…1440 × 60…1340 with a cross of glazing bars meeting at
    // (750, 700).
    LayoutProduct()
    {
        build::SetUpProduct(izd);
        build::Rect r = Frame(izd, nullptr, 0, 0, 1500, 1400);
        zapoln = build::Filling(*r.kontur, {r.e[0], r.e[1], r.e[2], r.e[3]});
        zapoln->has_rskl = true;
        zapoln->glass_outline = {{60, 60, 0}, {60, 1340, 0}, {1440, 1340, 0}, {1440, 60, 0}};
        // Kind 1 marks a crossing, kind 0 below an end on the filling's border. The crossing is
        // created first and so stands at the front of rskl_soeds, which the end of the next test
        // relies on.
        TQXRsklSoed *centre = zapoln->GetRsklSoedAt(1, 750, 700);
        const double ends[4][2] = {{750, 60}, {750, 1340}, {1440, 700}, {60, 700}};
        for (const auto &e : ends) {
            TQXRsklElem *bar = zapoln->AddRsklElem(std::make_unique<TQXRsklElem>(&izd, zapoln, 0));
            bar->s1 = zapoln->GetRsklSoedAt(0, e[0], e[1]);
            bar->s2 = centre;
        }
        BoundAll(izd);
    }
};

TEST(DrawRazmers, GlazingBarLayoutDimensionsAndLevelMarks)
{
    LayoutProduct p;
    TRazmerLayout layout = RazmerLayout(p.izd, State(RazmerRskl), {});
    // Horizontal 60, 750, 1440 then vertical 60, 700, 1340.
    ASSERT_EQ(layout.items.size(), 4);
    const TRazmerItem &first = layout.items[0];
    EXPECT_EQ(first.line.razmer, 690);
    EXPECT_EQ(first.line.pos, 750);
    // Every extension line reaches one row up, the first chain's too.
    EXPECT_EQ(first.segments[5], (Seg{60, -70, 60, 0}));
    // The middle of 60 to 750 is 405, less half the number's width of 55. The number stands 40
    // above the line at -70, against 30 in the frame chains.
    EXPECT_EQ(first.label.x, 0 + 405 - 55);
    EXPECT_EQ(first.label.y, -30);
    const TRazmerItem &up = layout.items[2];
    EXPECT_EQ(up.line.vid, 1);
    EXPECT_EQ(up.segments[5], (Seg{1570, 60, 1500, 60}));
    EXPECT_EQ(up.label.x, 1570 - 40);
    EXPECT_EQ(up.label.y, 380 - 55);

    // Level marks first: heights 0, 700, 1400 and widths 0, 750, 1500 from
    // the crossing, not from the joints on the filling's border.
    layout = RazmerLayout(p.izd, State(RazmerRskl, 1), {});
    // Four level marks followed by the four layout dimensions from before.
    ASSERT_EQ(layout.items.size(), 8);
    const TRazmerItem &mark = layout.items[0];
    EXPECT_EQ(mark.line.razmer, 700);
    // The number lies level here, to the left of the tick's end at -80 by 1.2 times its width of
    // 110, which gives -212. In the frame's absolute marks it was turned along the line instead.
    EXPECT_EQ(mark.label.x, -80 - 1.2 * 110);
    EXPECT_EQ(mark.label.y, 700);
    EXPECT_EQ(mark.label.z, 63);
    EXPECT_FALSE(mark.label.rotated);
    EXPECT_EQ(layout.items[2].line.pos, 750);

    layout = RazmerLayout(p.izd, State(RazmerRskl, 2), {});
    ASSERT_EQ(layout.items.size(), 8);
    EXPECT_EQ(layout.items[1].line.razmer, 700);
    EXPECT_EQ(layout.items[1].label.x, -60 - 55);
    // Relative marks turn the number again and centre it on the distance: the middle of 700 to
    // 1400 is 1050, less 70.
    EXPECT_EQ(layout.items[1].label.y, 1050 - 70);
    EXPECT_TRUE(layout.items[1].label.rotated);
    EXPECT_EQ(layout.items[1].area[0], QPointF(-80 - 132, 700));
    // The area covers the whole distance plus a row of 70 above the upper level, from 700 to 1470,
    // where an absolute mark covers just the row.
    EXPECT_EQ(layout.items[1].area[2], QPointF(-80, 1470));
    EXPECT_EQ(layout.items[3].area[0], QPointF(750, 1520));
    EXPECT_EQ(layout.items[3].area[2], QPointF(1500, 1590));

    // Without a crossing only the far bound is left: no marks.
    p.zapoln->rskl_soeds.front()->tip_soed = 0;
    // The four items left are the layout's own dimensions, which do not depend on the joint's
    // kind.
    EXPECT_EQ(RazmerLayout(p.izd, State(RazmerRskl, 1), {}).items.size(), 4);
}

TEST(DrawRazmers, NumbersHaveOneDecimalAtMost)
{
    const std::pair<double, const char *> cases[] = {
        {700, "700"}, {1400.0, "1400"}, {812.34, "812.3"},
        {12345.67, "12345.7"}, {-3, "-3"}, {-0.01, "0"}, {0, "0"},
    };
    // The last digit is rounded, not cut off: 12345.67 gives 12345.7. Whole numbers lose the
    // decimal point, and a small negative value that rounds to zero must not keep its minus sign.
    for (const auto &[value, text] : cases)
        EXPECT_EQ(FormatRazmer(value), QString::fromLatin1(text)) << value;
}

} // namespace
