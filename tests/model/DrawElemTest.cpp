/*
 * Checks what DrawGl emits for a single bar: its filled faces, its edges, the names it loads for
 * picking and the handle mark. BarFixture builds a small product and hands out one bar of it; a
 * test changes that bar or the view, calls Draw() and reads the shapes back from a recorder, so no
 * screen is needed. Shapes are compared by index, which makes the drawing order part of what these
 * tests hold fixed. A change that only reorders the drawing will therefore fail here.
 */
#include "DrawTestKit.h"

#include "model/DrawElem.h"
#include "model/DrawIzd.h"
#include "model/QxCadGlShared.h"

#include <gtest/gtest.h>

namespace {

using namespace drawkit;

// A bottom bar 1500 long and 60 wide, 70 deep, coloured red, with green
// inside and blue outside faces.
struct BarFixture
{
    TQXIzd izd{nullptr};
    build::Rect frame;
    TQXElem *bar = nullptr;
    TGlFrame view;

    BarFixture()
    {
        build::SetUpProduct(izd);
        frame = Frame(izd, nullptr, 0, 0, 1500, 1400);
        bar = frame.e[0];
        // The two long sides are points 0-1 and 3-2. The side faces are expected to pair the
        // corners that way, so the order of the points matters as much as their positions.
        bar->outline = {{0, 0, 0}, {1500, 0, 0}, {1500, 60, 0}, {0, 60, 0}};
        bar->h1 = 0;
        bar->h2 = 70;
        bar->color.vid = 1;
        // Red sits in the low byte of these colours and blue in the high one: 0x0000ff is red, and
        // 0xff0000 below comes out as Rgba(0, 0, 1).
        bar->color.color = 0x0000ff;
        bar->color.color_in = 0x00ff00;
        bar->color.color_out = 0xff0000;
        bar->sys_profil.edit().ID_SYS_STR = 5;
        view.state.fill_alpha = 0.5;
    }

    // Records one drawing of the bar with the current view. Recorder errors and a matrix push
    // without its pop fail whichever test is running, so the callers need not look at them again.
    gl::RecordingGlApi Draw()
    {
        gl::RecordingGlApi rec;
        DrawGl(*bar, rec, view);
        EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join(u'\n').toStdString();
        EXPECT_EQ(rec.matrixDepth(), 0);
        return rec;
    }
};

TEST(DrawElem, StraightBarInnerFacesAboveOuterFacesBelow)
{
    BarFixture f;
    const gl::RecordingGlApi rec = f.Draw();
    const auto faces = Shapes(rec, gl::Primitive::Quads);
    ASSERT_EQ(faces.size(), 4u);
    const auto green = Rgba(0, 1, 0, 0.5f);
    const auto blue = Rgba(0, 0, 1, 0.5f);
    // Cap at h2, then the upper halves of both long sides; cap at h1, lower halves.
    EXPECT_EQ(faces[0]->state.color, green);
    EXPECT_EQ(Zs(faces[0]->local), (std::vector<double>{70, 70, 70, 70}));
    EXPECT_EQ(faces[1]->state.color, green);
    EXPECT_EQ(Xy(faces[1]->local),
              (std::vector<std::pair<double, double>>{
                  {0, 0}, {1500, 0}, {1500, 0}, {0, 0}, {0, 60}, {1500, 60}, {1500, 60}, {0, 60}}));
    // The long sides are split halfway between h1 and h2, here (0 + 70) / 2 = 35. Both sides share
    // one primitive, four corners per side, hence eight heights.
    EXPECT_EQ(Zs(faces[1]->local), (std::vector<double>{70, 70, 35, 35, 70, 70, 35, 35}));
    EXPECT_EQ(faces[2]->state.color, blue);
    EXPECT_EQ(Zs(faces[2]->local), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(faces[3]->state.color, blue);
    EXPECT_EQ(Zs(faces[3]->local), (std::vector<double>{35, 35, 0, 0, 35, 35, 0, 0}));
    for (const RecPrimitive *face : faces) {
        EXPECT_TRUE(face->state.blend);
        EXPECT_FALSE(face->state.stipple);
        EXPECT_FALSE(face->state.named);
    }
    // The cap at h2, the cap at h1 and the two long sides; the ends stay open.
    const auto edges = Shapes(rec, gl::Primitive::LineLoop);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(Zs(edges[0]->local), (std::vector<double>{70, 70, 70, 70}));
    EXPECT_EQ(Zs(edges[1]->local), (std::vector<double>{0, 0, 0, 0}));
    // Edges ignore the split at 35: a side's loop runs the full height from 70 down to 0.
    EXPECT_EQ(Zs(edges[2]->local), (std::vector<double>{70, 70, 0, 0}));
    EXPECT_EQ(rec.count(gl::RecCall::Flush), 0);
}

TEST(DrawElem, EdgeColourAndWidth)
{
    // The third case sets both a missing profile and the outer flag, and red wins over the outer
    // bar's blue. The last two show that hovering widens the cap edge from 2 to 6, but not while
    // picking.
    const struct
    {
        const char *name;
        int profile;
        bool outer;
        bool hover;
        bool pick;
        std::array<float, 4> colour;
        float cap_width;
    } cases[] = {
        {"profile chosen", 5, false, false, false, Rgba(0, 0, 0), 2},
        {"outer frame bar", 5, true, false, false, Rgba(0, 0, 1), 2},
        {"no profile", 0, true, false, false, Rgba(1, 0, 0), 2},
        {"hovered", 5, false, true, false, Rgba(0, 0, 0), 6},
        {"hover does not thicken a pick", 5, false, true, true, Rgba(0, 0, 0), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps the flags of one row from leaking into the next.
        BarFixture f;
        f.bar->sys_profil.edit().ID_SYS_STR = c.profile;
        f.bar->is_outer = c.outer;
        f.bar->hover = c.hover;
        f.view.state.pick = c.pick;
        const gl::RecordingGlApi rec = f.Draw();
        const auto edges = Shapes(rec, gl::Primitive::LineLoop);
        ASSERT_EQ(edges.size(), 4u);
        EXPECT_EQ(edges[0]->state.color, c.colour);
        EXPECT_EQ(edges[0]->state.lineWidth, c.cap_width);
        // Hovering thickens the cap at h2 and nothing else; the remaining three loops keep width 2
        // in all cases.
        for (size_t i = 1; i < edges.size(); ++i)
            EXPECT_EQ(edges[i]->state.lineWidth, 2);
        // A pick names every primitive with the bar's id.
        for (const RecPrimitive &p : rec.primitives())
            EXPECT_EQ(p.state.named && p.state.name == quint32(f.bar->id), c.pick);
    }
}

TEST(DrawElem, SelectedBarIsBlueAndHatched)
{
    BarFixture f;
    f.bar->selected = true;
    const gl::RecordingGlApi rec = f.Draw();
    const auto faces = Shapes(rec, gl::Primitive::Quads);
    ASSERT_EQ(faces.size(), 4u);
    for (const RecPrimitive *face : faces) {
        // Selection replaces both the inside green and the outside blue, so the faces can no
        // longer be told apart by colour.
        EXPECT_EQ(face->state.color, Rgba(0, 0, 1));
        EXPECT_TRUE(face->state.stipple);
    }
    EXPECT_EQ(rec.stipplePattern(), SelectionStipple);
    for (const RecPrimitive *edge : Shapes(rec, gl::Primitive::LineLoop))
        EXPECT_FALSE(edge->state.stipple);
}

TEST(DrawElem, ArcBarFacesAndEdges)
{
    BarFixture f;
    // A nonzero h makes the bar an arc, which takes a different drawing path from the straight bar
    // above.
    f.bar->h = 100;
    f.bar->outline.clear();
    // Builds the 102 points of an arc outline: 0 to 50 along one edge, then 51 to 101 back along
    // the other, 60 further in y. Point i therefore faces point 101 - i, and the first piece is
    // made of points 0, 1, 100 and 101.
    for (int i = 0; i <= 50; ++i)
        f.bar->outline.append({float(30 * i), float(i * (50 - i)), 0});
    for (int i = 50; i >= 0; --i)
        f.bar->outline.append({float(30 * i), float(i * (50 - i) + 60), 0});
    ASSERT_EQ(f.bar->outline.size(), 102);
    const gl::RecordingGlApi rec = f.Draw();
    const auto faces = Shapes(rec, gl::Primitive::Quads);
    ASSERT_EQ(faces.size(), 1u);
    // Per piece: the caps at h2 and h1 and the two sides, four corners each.
    ASSERT_EQ(faces[0]->local.size(), 50u * 4 * 4);
    EXPECT_EQ(faces[0]->state.color, Rgba(0, 1, 0, 0.5f));
    EXPECT_EQ(faces[0]->local[0], (RecVertex{0, 0, 70}));
    EXPECT_EQ(faces[0]->local[2], (RecVertex{30, 109, 70})); // point 100
    EXPECT_EQ(faces[0]->local[3], (RecVertex{0, 60, 70}));   // point 101
    const auto strips = Shapes(rec, gl::Primitive::LineStrip);
    ASSERT_EQ(strips.size(), 2u);
    // The 102 outline points plus a repeat of the first one, which closes the strip.
    EXPECT_EQ(strips[0]->local.size(), 103u);
    EXPECT_EQ(strips[0]->local.back(), strips[0]->local.front());
    EXPECT_EQ(strips[0]->local.front().z, 70);
    EXPECT_EQ(strips[1]->local.front().z, 0);
    EXPECT_EQ(rec.count(gl::RecCall::Flush), 1);

    // An arc bar without its outline yet draws nothing, and does not fail.
    f.bar->outline = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}};
    // Five points stand here where the arc above had 102. Draw() itself checks that the recorder
    // saw no errors.
    EXPECT_TRUE(f.Draw().primitives().empty());
}

TEST(DrawElem, HandleMarkStandsAboveTheProductsDeepestBar)
{
    BarFixture f;
    f.frame.e[2]->h2 = 90; // another bar of the product
    f.bar->is_ruch = true;
    f.bar->ruch_pos = {750, 30, 0};
    f.bar->ruch_dir = {100, 0, 0};
    for (const int n_pl : {0, 1, 2}) {
        SCOPED_TRACE(n_pl);
        f.frame.kontur->n_pl = n_pl;
        // The view has to be rebuilt after the change to h2, because max_h2 is worked out when the
        // frame is made. Passing the old state keeps the fill alpha.
        f.view = MakeGlFrame(f.izd, f.view.state);
        EXPECT_EQ(f.view.max_h2, 90);
        const gl::RecordingGlApi rec = f.Draw();
        // The bar's own edge loops have their origin at z 0, so a lifted origin picks out the
        // handle mark.
        const auto loops = Select(rec, [](const RecPrimitive &p) {
            return p.primitive == gl::Primitive::LineLoop && p.origin.z != 0;
        });
        ASSERT_EQ(loops.size(), 2u);
        const double z = 90 + 1 + 12 + (n_pl == 2 ? 20 : 0);
        for (const RecPrimitive *loop : loops) {
            EXPECT_EQ(loop->origin.z, z);
            EXPECT_EQ(loop->state.color, Rgba(0, 0, 1));
        }
        // A square reaching 20 to each side of ruch_pos (750, 30), then a lever 20 wide that
        // starts at ruch_pos and runs 100 along ruch_dir, from x 750 to 850.
        ExpectVertices(loops[0]->world, {{730, 10, z}, {770, 10, z}, {770, 50, z}, {730, 50, z}});
        ExpectVertices(loops[1]->world, {{750, 40, z}, {750, 20, z}, {850, 20, z}, {850, 40, z}});
        EXPECT_EQ(rec.count(gl::RecCall::Flush), 1);
    }
}

} // namespace
