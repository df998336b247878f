/*
 * Checks how a filling is drawn from its layers, glass outline and edges, against primitives read
 * back from a recording GL. The layers are walked in order with a running depth: glass and film
 * give two filled sheets each, while a spacer moves the depth. Edges whose joint has no setting
 * get a red mark. Edges and joints are paired by index, and an edge names its outline points by
 * number, so these lists must be changed together.
 */
#include "DrawTestKit.h"

#include "model/DrawZapoln.h"
#include "model/QxCadGlShared.h"

#include <gtest/gtest.h>

namespace {

using namespace drawkit;

// A colour_vid of 1 uses the pair color_in and color_out, 0 the single colour fixed here. Red is
// the low byte: 0x0000ff is drawn as (1, 0, 0) and 0xff0000 as (0, 0, 1).
TQXSpr_Zapoln_Cnt Layer(int vid, int l, int color_in, int color_out, int colour_vid)
{
    TQXSpr_Zapoln_Cnt layer;
    layer.vid = vid;
    layer.mat.l = l;
    layer.color.vid = colour_vid;
    layer.color.color = 0x0000ff;
    layer.color.color_in = color_in;
    layer.color.color_out = color_out;
    return layer;
}

// A glass unit 4-16-4 in a frame, its glass outline 60…1440 × 60…1340
// clockwise, every edge with its filling setting but the bottom one.
struct FillingFixture
{
    TQXIzd izd{nullptr};
    build::Rect frame;
    TQXZapoln *zapoln = nullptr;
    TGlFrame view;

    FillingFixture()
    {
        build::SetUpProduct(izd);
        frame = Frame(izd, nullptr, 0, 0, 1500, 1400);
        zapoln = build::Filling(*frame.kontur, {frame.e[0], frame.e[1], frame.e[2], frame.e[3]});
        zapoln->layers = {Layer(1, 4, 0x00ff00, 0xff0000, 1), Layer(2, 16, 0, 0, 0),
                          Layer(1, 4, 0x00ff00, 0xff0000, 0)};
        // The direction matters: a clockwise outline is filled by cutting ears down to a convex
        // rest, a counter-clockwise one by a fan about cx, cy.
        zapoln->glass_outline = {{60, 60, 0}, {60, 1340, 0}, {1440, 1340, 0}, {1440, 60, 0}};
        zapoln->cx = 750;
        zapoln->cy = 700;
        // The bottom edge runs from the last point over the end to the first, 3 to 0, and stands
        // first to match soeds[0] on the bottom bar.
        const int points[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
        for (const auto &p : points) {
            TQXZapolnEdge edge;
            edge.first_pt = p[0];
            edge.last_pt = p[1];
            zapoln->edges.append(edge);
        }
        for (TQXSoed *s : zapoln->soeds)
            s->SprRshZapolnZag.id_soed_zapoln = 7;
        zapoln->soeds[0]->SprRshZapolnZag.id_soed_zapoln = 0;
        zapoln->rsh_ok = true;
    }

    gl::RecordingGlApi Draw()
    {
        gl::RecordingGlApi rec;
        DrawGl(*zapoln, rec, view);
        EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join(u'\n').toStdString();
        EXPECT_EQ(rec.matrixDepth(), 0);
        return rec;
    }
};

struct Sheet
{
    gl::Primitive primitive;
    double z;
    std::array<float, 4> colour;

    bool operator==(const Sheet &) const = default;
};

// Sheets and their outlines are drawn with blending, the red edge marks without, so the blend flag
// tells them apart. One vertex gives the depth, as a sheet is flat. The result holds copies and
// outlives the recorder.
std::vector<Sheet> Sheets(const gl::RecordingGlApi &rec)
{
    std::vector<Sheet> out;
    for (const RecPrimitive &p : rec.primitives())
        if (p.state.blend)
            out.push_back({p.primitive, p.local.front().z, p.state.color});
    return out;
}

TEST(DrawZapoln, LayersStandAtTheirDepthsInTheirColours)
{
    FillingFixture f;
    const gl::RecordingGlApi rec = f.Draw();
    // Glass thickness does not enter: the first pair lies at 10 and 11, the spacer adds 16 to 11,
    // and the second pair lies at 27 and 28. The back sheet takes color_out and the front one
    // color_in.
    const auto black = Rgba(0, 0, 0);
    const auto out = Rgba(0, 0, 1, 0.8f);
    const auto in = Rgba(0, 1, 0, 0.8f);
    const auto plain = Rgba(1, 0, 0, 0.8f);
    using P = gl::Primitive;
    // Outline, back sheet, front sheet one higher, the outline again over
    // it; the spacer frame moves the second glass 16 deeper.
    EXPECT_EQ(Sheets(rec), (std::vector<Sheet>{{P::LineLoop, 10, black},
                                               {P::Polygon, 10, out},
                                               {P::Polygon, 11, in},
                                               {P::LineLoop, 11, black},
                                               {P::LineLoop, 27, black},
                                               {P::Polygon, 27, plain},
                                               {P::Polygon, 28, plain},
                                               {P::LineLoop, 28, black}}));
    for (const RecPrimitive *loop : Shapes(rec, P::LineLoop))
        EXPECT_EQ(loop->state.lineWidth, 2);
    EXPECT_EQ(rec.count(gl::RecCall::Normal), 4);

    // The edge without a filling setting: red, 3 wide, far in front.
    const auto marks = Shapes(rec, P::LineStrip);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_FALSE(marks[0]->state.blend);
    EXPECT_EQ(marks[0]->state.color, Rgba(1, 0, 0));
    EXPECT_EQ(marks[0]->state.lineWidth, 3);
    EXPECT_EQ(marks[0]->local, (std::vector<RecVertex>{{1440, 60, 128}, {60, 60, 128}}));
    EXPECT_EQ(rec.count(gl::RecCall::Flush), 2);
}

TEST(DrawZapoln, FilmHasOneOutlineAndGasNothing)
{
    FillingFixture f;
    // The 10 of the first layer does not move the depth. The film lies at 10 and 11, the spacer of
    // 0 counts as 1, and the glass follows at 12 and 13. The film lacks the closing outline at 11
    // that glass would have.
    f.zapoln->layers = {Layer(0, 10, 0, 0, 0), Layer(3, 0, 0x00ff00, 0xff0000, 1),
                        Layer(2, 0, 0, 0, 0), Layer(1, 4, 0, 0, 0)};
    const auto sheets = Sheets(f.Draw());
    std::vector<std::pair<gl::Primitive, double>> got;
    for (const Sheet &s : sheets)
        got.emplace_back(s.primitive, s.z);
    using P = gl::Primitive;
    // A spacer frame without thickness still parts the sheets by 1.
    EXPECT_EQ(got, (std::vector<std::pair<P, double>>{{P::LineLoop, 10},
                                                      {P::Polygon, 10},
                                                      {P::Polygon, 11},
                                                      {P::LineLoop, 12},
                                                      {P::Polygon, 12},
                                                      {P::Polygon, 13},
                                                      {P::LineLoop, 13}}));
}

TEST(DrawZapoln, SelectedIsHatchedBlueIncompleteIsOutlinedRed)
{
    FillingFixture f;
    // Both states are set at once to show that they affect different parts: selection turns the
    // polygons opaque blue instead of 0.8 alpha, while rsh_ok being false turns the lines red.
    f.zapoln->selected = true;
    f.zapoln->rsh_ok = false;
    f.view.state.pick = true;
    const gl::RecordingGlApi rec = f.Draw();
    for (const RecPrimitive &p : rec.primitives()) {
        EXPECT_EQ(p.state.name, quint32(f.zapoln->id));
        if (p.primitive == gl::Primitive::Polygon) {
            EXPECT_EQ(p.state.color, Rgba(0, 0, 1));
            EXPECT_TRUE(p.state.stipple);
        } else {
            EXPECT_EQ(p.state.color, Rgba(1, 0, 0));
            EXPECT_FALSE(p.state.stipple);
        }
    }
    EXPECT_EQ(rec.stipplePattern(), SelectionStipple);
}

TEST(DrawZapoln, GlazingBarJointsAreLaidAboveTheLastSheet)
{
    FillingFixture f;
    TQXRsklSoed *joint = f.zapoln->GetRsklSoedAt(1, 750, 700);
    // Drawing writes into the model: the joint's z becomes 28 + 1. A joint therefore has to be
    // drawn after its filling to appear at the right height.
    f.Draw();
    EXPECT_EQ(joint->z, 29);
}

TEST(DrawZapoln, FillByEarsByConvexRestOrByFan)
{
    FillingFixture f;
    f.zapoln->layers = {Layer(1, 4, 0, 0, 0)};
    // An outline that needs one ear cut off.
    f.zapoln->glass_outline = {{0, 0, 0}, {1, 3, 0}, {2, 0, 0}, {1, 1, 0}};
    // Point (1, 1) is the inward corner. Cutting off (0, 0) with its neighbours (1, 1) and (1, 3)
    // leaves three points, which are convex and go out as one polygon.
    gl::RecordingGlApi rec = f.Draw();
    auto triangles = Shapes(rec, gl::Primitive::Triangles);
    ASSERT_EQ(triangles.size(), 2u); // at z and z + 1
    EXPECT_EQ(triangles[0]->local,
              (std::vector<RecVertex>{{0, 0, 10}, {1, 3, 10}, {1, 1, 10}}));
    auto rest = Shapes(rec, gl::Primitive::Polygon);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0]->local, (std::vector<RecVertex>{{1, 3, 10}, {2, 0, 10}, {1, 1, 10}}));

    // Counter-clockwise: no ear is found, so a fan about the centre.
    f.zapoln->glass_outline = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    f.zapoln->cx = 5;
    f.zapoln->cy = 5;
    // This replaces the old recording, so the earlier pointers are no longer usable and the
    // triangles are selected again. Four edges give four triangles of three vertices, with the
    // centre last in each.
    rec = f.Draw();
    triangles = Shapes(rec, gl::Primitive::Triangles);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(Xy(triangles[0]->local),
              (std::vector<std::pair<double, double>>{{10, 0}, {0, 0}, {5, 5},
                                                      {10, 10}, {10, 0}, {5, 5},
                                                      {0, 10}, {10, 10}, {5, 5},
                                                      {0, 10}, {0, 0}, {5, 5}}));
    EXPECT_TRUE(Shapes(rec, gl::Primitive::Polygon).empty());
}

TEST(DrawZapoln, EdgesWithoutSettingFollowTheOutlineAcrossItsEnd)
{
    FillingFixture f;
    // An outline of 6 points whose first edge runs from point 4 over the
    // end to point 1.
    f.zapoln->glass_outline = {{0, 0, 0},    {0, 100, 0},  {50, 150, 0},
                               {100, 100, 0}, {100, 0, 0}, {50, -20, 0}};
    // The path is 4, 5, 0, 1: past the last point it goes on at 0.
    f.zapoln->edges[0].first_pt = 4;
    f.zapoln->edges[0].last_pt = 1;
    f.zapoln->edges[1].first_pt = 1;
    f.zapoln->edges[1].last_pt = 3;
    f.zapoln->soeds[1]->SprRshZapolnZag.id_soed_zapoln = 0;
    // An edge whose points lie outside the outline draws nothing.
    f.zapoln->edges[2].first_pt = 3;
    f.zapoln->edges[2].last_pt = 9;
    f.zapoln->soeds[2]->SprRshZapolnZag.id_soed_zapoln = 0;
    const gl::RecordingGlApi rec = f.Draw();
    const auto marks = Shapes(rec, gl::Primitive::LineStrip);
    // The edge ending at point 9 of an outline of 6 still records a strip, so it counts here but
    // holds no vertices. Edge 3 keeps its setting and gives no strip.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(Xy(marks[0]->local), (std::vector<std::pair<double, double>>{
                                       {100, 0}, {50, -20}, {0, 0}, {0, 100}}));
    EXPECT_EQ(Xy(marks[1]->local),
              (std::vector<std::pair<double, double>>{{0, 100}, {50, 150}, {100, 100}}));
    EXPECT_TRUE(marks[2]->local.empty());
}

TEST(DrawZapoln, WithoutOutlineNothingAtAll)
{
    FillingFixture f;
    f.zapoln->glass_outline.clear();
    f.view.state.pick = true;
    // An empty outline ends the drawing before any GL call, the selection name included.
    EXPECT_TRUE(f.Draw().calls().empty());
}

} // namespace
