/*
 * Draws accessories into a recording GL interface and checks the primitives, colours, clip planes
 * and calls it collected, with no real graphics context. Piece() lays a recalculated accessory
 * between two anchors of its own, DrawGl() draws it, and the helpers turn the recorded vertices
 * and matrices into world coordinates to compare. The recorder keeps adding to what it holds, so a
 * test that draws several times clears it before a new check. Straight and bent pieces, picking,
 * selection, deleted pieces and drawing through the whole product are covered.
 */
#include "DrawTestKit.h"

#include "model/DrawAks.h"
#include "model/DrawIzd.h"
#include "model/QXAks.h"
#include "model/QxCadGlShared.h"
#include "model/SprCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace drawkit;

namespace {

constexpr int SillSet = 40;

// A set whose material is 50 wide and 30 deep: a recalculated piece on a
// corner anchor spans w 0..30 and, in front, h 0..50.
SprBooks SillBooks()
{
    SprBooks books;
    TQXAks_Nabor_Zag sill;
    sill.id_nabor = SillSet;
    sill.mat.h_prof = 50;
    sill.mat.l = 30;
    books.aksNabors = {sill};
    return books;
}

struct Bounds
{
    // The limits start inside out so that the first vertex replaces them all. With no vertices
    // they stay that way and match no expected box. The member order is also the order of the
    // numbers in the test cases.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300, z0 = 1e300, z1 = -1e300;
};

Bounds BoundsOf(const std::vector<const RecPrimitive *> &ps)
{
    Bounds b;
    for (const RecPrimitive *p : ps)
        for (const RecVertex &v : p->world) {
            b.x0 = std::min(b.x0, v.x);
            b.x1 = std::max(b.x1, v.x);
            b.y0 = std::min(b.y0, v.y);
            b.y1 = std::max(b.y1, v.y);
            b.z0 = std::min(b.z0, v.z);
            b.z1 = std::max(b.z1, v.z);
        }
    return b;
}

// Where a point given in a recorded matrix's frame lands in the world.
RecVertex World(const std::array<double, 16> &m, double x, double y, double z)
{
    // The matrix is stored by columns, as OpenGL does, with the translation in elements 12 to 14.
    // The bottom row is left out, which holds for matrices without perspective.
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

class QXAksDrawTest : public ::testing::Test
{
protected:
    // books_ is declared before izd and so is filled first. An accessory takes its section from
    // the books when it is created, so they must be in place before Piece() is called.
    QXAksDrawTest() : books_(SillBooks()) { build::SetUpProduct(izd); }

    // Both anchors are product-level ones, not T-joints, so the width runs from 0 to 30 instead of
    // being centred on the line. Pieces pile up in the product over a test, but DrawGl() is given
    // just the one returned here.
    TQXAks *Piece(double x1, double y1, double x2, double y2, double l1, double l2, double r = 0)
    {
        TQXSoed *a = izd.AddSoed(std::make_unique<TQXSoed>(TQXSoed::TipAks, x1, y1, 0, &izd, nullptr, 0));
        TQXSoed *b = izd.AddSoed(std::make_unique<TQXSoed>(TQXSoed::TipAks, x2, y2, 0, &izd, nullptr, 0));
        TQXSpr_Color orange;
        orange.id_color = 5;
        orange.color = 0x0080ff; // red 255, green 128, blue 0
        TQXAks *aks = izd.AddAks(std::make_unique<TQXAks>(SillSet, a, b, &izd, 0, l1, l2, r, orange));
        // Without this the piece would have no length or angle from its anchors, and its width and
        // depth would still be those set at creation.
        aks->Recalc();
        return aks;
    }

    static TGlFrame Frame(bool pick = false)
    {
        TGlFrame f;
        f.state.fill_alpha = 0.8;
        f.state.pick = pick;
        return f;
    }

    SprCacheScope books_;
    TQXIzd izd{nullptr};
    gl::RecordingGlApi rec;
};

} // namespace

TEST_F(QXAksDrawTest, StraightPieceIsABoxAlongItsAnchorsFromTheSecondToTheFirst)
{
    struct Case
    {
        const char *what;
        double x1, y1, x2, y2;
        // In the first case the second anchor is at x = 0 and the first at x = 1000, so with l1 =
        // 10 and l2 = 20 the box spans -10 to 1020. The width of 0 to 30 appears as y 1 to 31, one
        // unit off the line. Turning the direction round moves the box to the other side, y -31 to
        // -1.
        Bounds want; // of the faces: along the line -l1 past the second anchor, +l2 past the first
    };
    const Case cases[] = {
        {"left to right", 1000, 0, 0, 0, {-10, 1020, 1, 31, 0, 50}},
        {"right to left", 0, 0, 1000, 0, {-20, 1010, -31, -1, 0, 50}},
        {"upwards", 0, 1000, 0, 0, {-31, -1, -10, 1020, 0, 50}},
        {"downwards", 0, 0, 0, 1000, {1, 31, -20, 1010, 0, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous case's primitives, or the counts below would add up over the cases.
        rec.clear();
        TQXAks *aks = Piece(c.x1, c.y1, c.x2, c.y2, 10, 20);
        DrawGl(*aks, rec, Frame());
        EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join(u'\n').toStdString();
        EXPECT_EQ(rec.matrixDepth(), 0);
        // Clip planes are a bit mask: 3 while the faces are drawn means planes 0 and 1 are on, and
        // 0 here means both are off again afterwards.
        EXPECT_EQ(rec.state().clipPlanes, 0u);

        const auto quads = Shapes(rec, gl::Primitive::Quads);
        ASSERT_EQ(quads.size(), 1u);
        // Four long faces of four corners each. The two ends have no filled face and show up just
        // as outlines.
        EXPECT_EQ(quads[0]->world.size(), 16u);
        EXPECT_EQ(quads[0]->state.color, Rgba(1, 128 / 255.0f, 0, 0.8f));
        EXPECT_EQ(quads[0]->state.clipPlanes, 3u);
        EXPECT_FALSE(quads[0]->state.stipple);
        const Bounds b = BoundsOf(quads);
        EXPECT_NEAR(b.x0, c.want.x0, 1e-3);
        EXPECT_NEAR(b.x1, c.want.x1, 1e-3);
        EXPECT_NEAR(b.y0, c.want.y0, 1e-3);
        EXPECT_NEAR(b.y1, c.want.y1, 1e-3);
        EXPECT_NEAR(b.z0, c.want.z0, 1e-3);
        EXPECT_NEAR(b.z1, c.want.z1, 1e-3);

        // Four face outlines and the two ends, black and 2 wide.
        const auto loops = Shapes(rec, gl::Primitive::LineLoop);
        ASSERT_EQ(loops.size(), 6u);
        for (const RecPrimitive *loop : loops) {
            EXPECT_EQ(loop->state.color, Rgba(0, 0, 0));
            EXPECT_EQ(loop->state.lineWidth, 2);
        }

        // The clip planes cut where the box ends.
        ASSERT_EQ(rec.clipPlanes().size(), 2u);
        for (const gl::RecClipPlane &p : rec.clipPlanes()) {
            // The plane cuts across the piece's own x axis, so its place is where a * x + d = 0,
            // that is x = -d / a. The point is then carried to the world with the matrix recorded
            // for that plane.
            const double x = -p.equation[3] / p.equation[0];
            const RecVertex end = World(p.matrix, x, 0, 0);
            const RecVertex first{c.x1, c.y1, 0};
            const RecVertex second{c.x2, c.y2, 0};
            // Plane 0 ends the piece l2 = 20 past the first anchor, plane 1 l1 = 10 past the
            // second.
            const double beyond = p.plane == 0 ? 20 : 10;
            const RecVertex &near = p.plane == 0 ? first : second;
            EXPECT_NEAR(std::hypot(end.x - near.x, end.y - near.y), beyond, 1e-3) << "plane " << p.plane;
        }
    }
}

TEST_F(QXAksDrawTest, PickingSelectionAndDeletedPieces)
{
    TQXAks *aks = Piece(1000, 0, 0, 0, 0, 0);
    DrawGl(*aks, rec, Frame(true));
    ASSERT_FALSE(rec.primitives().empty());
    // The name has to be loaded before anything is drawn, since a primitive is picked under the
    // name in force at that moment.
    EXPECT_EQ(rec.calls().front().op, gl::RecCall::LoadName);
    for (const RecPrimitive &p : rec.primitives()) {
        EXPECT_TRUE(p.state.named);
        EXPECT_EQ(p.state.name, quint32(aks->id));
    }

    rec.clear();
    aks->selected = true;
    DrawGl(*aks, rec, Frame());
    const auto quads = Shapes(rec, gl::Primitive::Quads);
    ASSERT_EQ(quads.size(), 1u);
    // Selection replaces the piece's own colour and the frame's transparency with solid blue under
    // a stipple, and the stipple must be off again afterwards.
    EXPECT_EQ(quads[0]->state.color, Rgba(0, 0, 1));
    EXPECT_TRUE(quads[0]->state.stipple);
    EXPECT_EQ(rec.stipplePattern(), SelectionStipple);
    EXPECT_FALSE(rec.state().stipple);
    EXPECT_EQ(rec.count(gl::RecCall::LoadName), 0);

    rec.clear();
    aks->selected = false;
    // A piece marked as deleted is still drawn in its own colour, but with an opacity of 0.5 in
    // place of the frame's 0.8.
    aks->is_del = true;
    DrawGl(*aks, rec, Frame());
    EXPECT_EQ(Shapes(rec, gl::Primitive::Quads).at(0)->state.color, Rgba(1, 128 / 255.0f, 0, 0.5f));
}

TEST_F(QXAksDrawTest, BentPieceIsARingSegmentWithEndLines)
{
    // Chord 1000 under a radius of 1300: rise 1300 - 1200 = 100.
    TQXAks *aks = Piece(1000, 0, 0, 0, 10, 20, 1300);
    DrawGl(*aks, rec, Frame());
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join(u'\n').toStdString();
    EXPECT_EQ(rec.matrixDepth(), 0);
    EXPECT_EQ(rec.state().clipPlanes, 0u);

    std::vector<const RecPrimitive *> disks, cylinders;
    for (const RecPrimitive &p : rec.primitives()) {
        if (p.kind == RecPrimitive::PartialDisk)
            disks.push_back(&p);
        if (p.kind == RecPrimitive::Cylinder)
            cylinders.push_back(&p);
    }
    ASSERT_EQ(disks.size(), 2u);
    for (const RecPrimitive *d : disks) {
        // The ring is 50 wide, measured inwards from the radius: 1300 - 50 = 1250. The chord takes
        // up about 45 degrees of it, far less than the 270 drawn, so both clip planes must be on
        // while it is drawn.
        EXPECT_EQ(d->inner, 1250);
        EXPECT_EQ(d->outer, 1300);
        EXPECT_EQ(d->slices, 50);
        EXPECT_EQ(d->loops, 50);
        EXPECT_EQ(d->start, 90);
        EXPECT_EQ(d->sweep, 270);
        EXPECT_EQ(d->state.color, Rgba(0.6f, 0.8f, 0.8f));
        EXPECT_EQ(d->state.clipPlanes, 3u);
    }
    // The first ring at the top face, the second one h2 lower; centred
    // across the piece by the arc's rise.
    const double across = 15 + 1300 - 100 - 25;
    EXPECT_NEAR(disks[0]->origin.x, 500, 1e-3);
    EXPECT_NEAR(disks[0]->origin.y, across, 1e-3);
    EXPECT_NEAR(disks[0]->origin.z, 25 + 50 - 15, 1e-3);
    EXPECT_NEAR(disks[1]->origin.z, 25 - 15, 1e-3);
    ASSERT_EQ(cylinders.size(), 2u);
    EXPECT_EQ(cylinders[0]->inner, 1300);
    EXPECT_EQ(cylinders[1]->inner, 1250);
    for (const RecPrimitive *c : cylinders) {
        EXPECT_EQ(c->outer, c->inner);
        EXPECT_EQ(c->height, 50);
        EXPECT_EQ(c->slices, 50);
        EXPECT_EQ(c->loops, 90);
    }

    // The end lines across the width, above the top face, black.
    const auto lines = Shapes(rec, gl::Primitive::Lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->state.color, Rgba(0, 0, 0));
    // Four vertices make two separate lines, one for each end. They run over the width from 0 to
    // 30 at z = 51, one unit above the top at 50.
    ExpectVertices(lines[0]->world, {{-20, 0, 51}, {-20, 30, 51}, {1010, 0, 51}, {1010, 30, 51}});
}

TEST_F(QXAksDrawTest, NothingIsDrawnWithoutALineToLieAlong)
{
    // Recalculated with both anchors before one is taken away, so it still has a length of 1000.
    // The missing anchor itself must stop the drawing.
    TQXAks *loose = Piece(1000, 0, 0, 0, 0, 0);
    loose->soed2 = nullptr;
    // The extensions alone give this piece a length of 20, so a test for zero length would not
    // catch it. The anchors' distance counts.
    TQXAks *point = Piece(300, 300, 300, 300, 10, 10);
    // A radius of 499 cannot span a chord of 1000, as half the chord is 500.
    TQXAks *tight = Piece(1000, 0, 0, 0, 0, 0, 499);
    for (TQXAks *aks : {loose, point, tight}) {
        // Picking is on so that a name loaded for a piece that is then not drawn would show up
        // among the calls.
        DrawGl(*aks, rec, Frame(true));
        EXPECT_TRUE(rec.calls().empty()) << aks->id;
    }
}

TEST_F(QXAksDrawTest, ProductDrawsItsAccessories)
{
    build::StandInEngine engine;
    izd.engine = &engine;
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    TQXAks *aks = izd.AddAks(std::make_unique<TQXAks>(SillSet, r.j[0], r.j[1], &izd, 0, 0, 0, 0, TQXSpr_Color{}));
    // The accessory is not recalculated by the test itself. The length of 1000 checked at the end
    // comes from this call.
    izd.Recalc(true);
    DrawGl(izd, rec, TGlDrawState{});
    // The frame is recorded as well, so the accessory's faces are picked out as quads drawn with
    // both clip planes on. There must be exactly one such batch.
    const auto named = Select(rec, [&](const RecPrimitive &p) {
        return p.kind == RecPrimitive::Shape && p.primitive == gl::Primitive::Quads &&
            p.state.clipPlanes == 3u;
    });
    EXPECT_EQ(named.size(), 1u);
    EXPECT_TRUE(rec.errors().isEmpty());
    EXPECT_EQ(aks->length, 1000);
}
