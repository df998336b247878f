/*
 * Checks what a joint draws for its kind, its state and the pick flag, by reading primitives back
 * from a recording GL. Tests start from a fixture with a sash inside a frame, change the joint or
 * its bars, draw, and compare shapes, colours and names. Corners, T-joints and free ends come out
 * as disks and rings, contour joints as lines or bands, division points as a band across their
 * bar, and two other kinds as nothing.
 */
#include "DrawTestKit.h"

#include "model/DrawSoed.h"
#include "model/QxCadGlShared.h"

#include <gtest/gtest.h>

namespace {

using namespace drawkit;

struct Ring
{
    double inner;
    double outer;
    int slices;
    std::array<float, 4> colour;
    bool stipple;

    bool operator==(const Ring &) const = default;
};

// Lists the disks in drawing order, which matters as later rings cover earlier ones. The centre at
// z 200 and the 3 loops are common to all and are checked here, with EXPECT because ASSERT needs a
// function returning void.
std::vector<Ring> Rings(const gl::RecordingGlApi &rec, const TQXSoed &at)
{
    std::vector<Ring> out;
    for (const RecPrimitive *d : Disks(rec)) {
        EXPECT_EQ(d->origin, (RecVertex{at.x, at.y, 200}));
        EXPECT_EQ(d->loops, 3);
        out.push_back({d->inner, d->outer, d->slices, d->state.color, d->state.stipple});
    }
    return out;
}

struct JointFixture
{
    TQXIzd izd{nullptr};
    build::Rect frame;
    build::Rect sash;
    TGlFrame view;

    // The corners get a setting here, since one with id 0 draws an additional red ring; tests that
    // want a bare corner set 0 themselves. The product is set up before the frames, because Frame
    // takes the bars' materials from it.
    JointFixture()
    {
        build::SetUpProduct(izd);
        frame = Frame(izd, nullptr, 0, 0, 1500, 1400);
        sash = Frame(izd, frame.kontur, 60, 60, 1440, 1340);
        for (const build::Rect *r : {&frame, &sash})
            for (TQXSoed *j : r->j)
                j->SprRshSoedZag.id_soed = 9;
    }

    // Uses a new recorder for each call, so counts concern this drawing alone. Primitive pointers
    // and references point into the returned recorder; keep it in a variable while they are used.
    gl::RecordingGlApi Draw(const TQXSoed &s)
    {
        gl::RecordingGlApi rec;
        DrawGl(s, rec, view);
        EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join(u'\n').toStdString();
        EXPECT_EQ(rec.matrixDepth(), 0);
        return rec;
    }
};

const auto Blue = Rgba(0, 0, 1);
const auto Red = Rgba(1, 0, 0);
const auto Grey = Rgba(0.2f, 0.2f, 0.2f);
const auto Black = Rgba(0, 0, 0);

TEST(DrawSoed, PickDisksByKind)
{
    JointFixture f;
    f.view.state.pick = true;
    TQXSoed *free_end = build::Joint(*f.frame.kontur, TQXSoed::TipFree, 300, 300);
    free_end->elem1 = f.frame.e[0];
    TQXSoed *t = build::Joint(*f.frame.kontur, TQXSoed::TipT, 700, 0);
    // Built after the fixture gave out its settings, so it needs its own.
    t->SprRshSoedZag.id_soed = 9;
    const Ring big{0, 55, 20, Blue, true};
    const Ring ring{50, 55, 20, Blue, false};
    const Ring small{1, 20, 10, Blue, false};
    const struct
    {
        const char *name;
        const TQXSoed *joint;
        std::vector<Ring> rings;
    } cases[] = {
        {"a sash corner: only the 55 disk", f.sash.j[1], {big, ring}},
        {"a frame corner: also the small disk", f.frame.j[1], {big, ring, small}},
        {"a T-joint: also the small disk", t, {big, ring, small}},
        {"a free end: no small disk", free_end, {big, ring}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const gl::RecordingGlApi rec = f.Draw(*c.joint);
        EXPECT_EQ(Rings(rec, *c.joint), c.rings);
        // All disks carry the joint's id, so a hit on whichever of them leads to the same joint.
        for (const RecPrimitive &p : rec.primitives())
            EXPECT_EQ(p.state.name, quint32(c.joint->id));
        EXPECT_EQ(rec.stipplePattern(), SelectionStipple);
    }
}

TEST(DrawSoed, LooksOfCornersByState)
{
    // Selection puts down the hatched blue disk and a blue ring, and a missing header adds a red
    // ring on top. A selected bar gives grey, hovering a wider black ring (47 to 55 instead of 50
    // to 55), which selection suppresses.
    const struct
    {
        const char *name;
        bool selected;
        bool header;
        bool elem_selected;
        bool hover;
        std::vector<Ring> rings;
    } cases[] = {
        {"plain corner with a header: nothing", false, true, false, false, {}},
        {"no header: red ring", false, false, false, false, {{50, 55, 20, Red, false}}},
        {"selected without header: hatched disk, red ring over it",
         true, false, false, false,
         {{0, 55, 20, Blue, true}, {50, 55, 20, Blue, false}, {50, 55, 20, Red, false}}},
        {"a bar of it selected: grey ring", false, true, true, false, {{50, 55, 20, Grey, false}}},
        {"hovered: black ring", false, true, false, true, {{47, 55, 20, Black, false}}},
        {"hover does not show on a selected joint", true, true, false, true,
         {{0, 55, 20, Blue, true}, {50, 55, 20, Blue, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        JointFixture f;
        TQXSoed &corner = *f.frame.j[1];
        corner.selected = c.selected;
        corner.hover = c.hover;
        corner.SprRshSoedZag.id_soed = c.header ? 9 : 0;
        // Bar 0 runs from corner 0 to corner 1, so it ends at the joint under test.
        f.frame.e[0]->selected = c.elem_selected;
        const gl::RecordingGlApi rec = f.Draw(corner);
        EXPECT_EQ(Rings(rec, corner), c.rings);
        for (const RecPrimitive &p : rec.primitives())
            EXPECT_FALSE(p.state.named);
        EXPECT_GE(rec.count(gl::RecCall::Flush), 1);
    }
}

TEST(DrawSoed, ContourJointWithoutHeaderIsAThickRedLineThatCannotBePicked)
{
    JointFixture f;
    TQXSoed pril(TQXSoed::TipKontur, 750, 60, 0, &f.izd, nullptr, 0);
    pril.elem1 = f.sash.e[0]; // from (1440, 60) to (60, 60)
    pril.elem2 = f.frame.e[0];
    // The line is the same in both passes and stays unnamed even in the pick pass.
    for (const bool pick : {false, true}) {
        SCOPED_TRACE(pick);
        f.view.state.pick = pick;
        const gl::RecordingGlApi rec = f.Draw(pril);
        ASSERT_EQ(rec.primitives().size(), 1u);
        const RecPrimitive &line = rec.primitives()[0];
        EXPECT_EQ(line.primitive, gl::Primitive::LineLoop);
        EXPECT_EQ(line.state.color, Red);
        EXPECT_EQ(line.state.lineWidth, 10);
        EXPECT_FALSE(line.state.named);
        EXPECT_EQ(line.local, (std::vector<RecVertex>{{1440, 60, 200}, {60, 60, 200}}));
    }
    // Along an arc bar: the first half of its outline at z 0.
    f.sash.e[0]->h = 50;
    // Point i lies at x = i, so a last vertex of x = 49 together with a count of 50 shows that
    // points 0 to 49 of the 102 were taken.
    f.sash.e[0]->outline.clear();
    for (int i = 0; i < 102; ++i)
        f.sash.e[0]->outline.append({float(i), 0, 0});
    f.view.state.pick = false;
    const gl::RecordingGlApi rec = f.Draw(pril);
    ASSERT_EQ(rec.primitives().size(), 1u);
    ASSERT_EQ(rec.primitives()[0].local.size(), 50u);
    EXPECT_EQ(rec.primitives()[0].local.back(), (RecVertex{49, 0, 0}));
}

TEST(DrawSoed, ContourJointBetweenTwoFramesShowsOnlyWhenSelected)
{
    JointFixture f;
    const build::Rect other = Frame(f.izd, nullptr, 1520, 0, 2500, 1400);
    // The joint runs up the middle of the gap between x = 1500 and 1520. Its delta_w of 20 is
    // split into 10 on either side, so the band fills the gap exactly.
    TQXSoed pril(TQXSoed::TipKontur, 1510, 0, 0, &f.izd, nullptr, 0);
    pril.x2 = 1510;
    pril.y2 = 1400;
    pril.elem1 = f.frame.e[3];
    pril.elem2 = other.e[1];
    pril.SprRshPrilZag.id_pril = 3;
    pril.SprRshPrilZag.delta_w = 20;
    f.view.state.pick = true;
    EXPECT_TRUE(f.Draw(pril).primitives().empty());

    pril.selected = true;
    const gl::RecordingGlApi rec = f.Draw(pril);
    ASSERT_EQ(rec.primitives().size(), 2u);
    const RecPrimitive &band = rec.primitives()[0];
    EXPECT_EQ(band.primitive, gl::Primitive::Quads);
    EXPECT_EQ(band.state.name, quint32(pril.id));
    EXPECT_TRUE(band.state.stipple);
    EXPECT_EQ(band.state.color, Blue);
    // P - P2 points down; turned by 90 degrees it points right, 10 long.
    ExpectVertices(band.local, {{1520, 0, 100}, {1520, 1400, 100}, {1500, 1400, 100}, {1500, 0, 100}});
    EXPECT_EQ(rec.primitives()[1].primitive, gl::Primitive::LineLoop);
    EXPECT_EQ(rec.primitives()[1].state.lineWidth, 2);
    EXPECT_EQ(Zs(rec.primitives()[1].local), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_FALSE(rec.state().stipple);

    // A sash against its frame stays hidden, selected or not.
    pril.elem1 = f.sash.e[3];
    EXPECT_TRUE(f.Draw(pril).primitives().empty());
}

TEST(DrawSoed, DivisionPointBand)
{
    // delta_w_default is a half width: 6 gives a band from 494 to 506 about the point at 500. With
    // a header, 0 falls back to 10 a side; without one the band is red and reaches 20 a side.
    const struct
    {
        const char *name;
        int id_soed;
        double delta_w_default;
        std::array<float, 4> colour;
        double half;
    } cases[] = {
        {"no header: red, 40 thick", 0, 0, Red, 20},
        {"header without width: 20 thick", 9, 0, Black, 10},
        {"header width", 9, 6, Black, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        JointFixture f;
        TQXElem *bar = f.frame.e[1]; // left, from (0, 0) up to (0, 1400)
        // These give the band its extent: x from w1 = 0 to w2 = 60, and z = 5 + 70 + 1 = 76 with
        // the depth set below.
        bar->w1 = 0;
        bar->w2 = 60;
        bar->h2 = 70;
        f.frame.kontur->depth = 5;
        TQXSoed *point = build::Joint(*f.frame.kontur, TQXSoed::TipPoint, 0, 500);
        point->elem1 = bar;
        point->SprRshSoedZag.id_soed = c.id_soed;
        point->SprRshSoedZag.delta_w_default = c.delta_w_default;
        const gl::RecordingGlApi rec = f.Draw(*point);
        ASSERT_EQ(rec.primitives().size(), 2u);
        const RecPrimitive &band = rec.primitives()[0];
        EXPECT_EQ(band.primitive, gl::Primitive::Quads);
        EXPECT_EQ(band.state.color, c.colour);
        EXPECT_EQ(band.state.lineWidth, 1);
        // Across the bar from its edge w2 (to the right) to w1, at the
        // contour's depth + h2 + 1.
        ExpectVertices(band.local, {{60, 500 - c.half, 76},
                                    {60, 500 + c.half, 76},
                                    {0, 500 + c.half, 76},
                                    {0, 500 - c.half, 76}});
        EXPECT_EQ(rec.primitives()[1].primitive, gl::Primitive::LineLoop);
        EXPECT_EQ(rec.primitives()[1].local, band.local);
    }
}

TEST(DrawSoed, ElementFillingJointsAndAnchorsDrawNothing)
{
    JointFixture f;
    f.view.state.pick = true;
    for (const int tip : {TQXSoed::TipZapoln, TQXSoed::TipAks}) {
        const TQXSoed s(tip, 10, 10, 0, &f.izd, nullptr, 0);
        // Stricter than having no primitives: not even a state change, a name or a flush may be
        // recorded.
        EXPECT_TRUE(f.Draw(s).calls().empty()) << tip;
    }
}

} // namespace
