/*
 * Checks how one contour is drawn: the order and lift of its parts, the names loaded for picking,
 * and the signs laid over it, namely the mosquito net letter, the opening mark and the sliding
 * arrow. KonturFixture supplies a frame with a sash inside, and a test sets fields on one of the
 * two before calling Draw(). The geometry of the opening mark and the arrow is also tested
 * directly, through the functions that compute it. The arrow depends on the current SprCache,
 * which its test swaps in and puts back.
 */
#include "DrawTestKit.h"

#include "model/DrawKontur.h"
#include "model/SprCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace drawkit;

struct KonturFixture
{
    TQXIzd izd{nullptr};
    build::Rect frame;
    build::Rect sash;
    TGlFrame view;

    KonturFixture()
    {
        build::SetUpProduct(izd);
        frame = Frame(izd, nullptr, 0, 0, 1500, 1400);
        sash = Frame(izd, frame.kontur, 60, 60, 1440, 1340);
        sash.kontur->is_stv = true;
        sash.kontur->elem_chain = {sash.e[0], sash.e[1], sash.e[2], sash.e[3]};
        // Each bar's outline set apart by its place in the list.
        for (const build::Rect *r : {&frame, &sash})
            for (int i = 0; i < 4; ++i) {
                TQXElem *e = r->e[i];
                // Bar i starts at x = 1000 * i, so the first x of a recorded face tells which bar
                // it belongs to. These outlines do not match the contour's real corners.
                const float x = float(1000 * i);
                e->outline = {{x, 0, 0}, {x + 10, 0, 0}, {x + 10, 10, 0}, {x, 10, 0}};
                e->h2 = 70;
            }
    }

    gl::RecordingGlApi Draw(TQXKontur &k)
    {
        gl::RecordingGlApi rec;
        DrawGl(k, rec, view);
        EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join(u'\n').toStdString();
        EXPECT_EQ(rec.matrixDepth(), 0);
        return rec;
    }
};

TEST(DrawKontur, PartsLiftedToThePlaneBarsLastToFirst)
{
    KonturFixture f;
    TQXKontur &k = *f.frame.kontur;
    k.n_pl = 3;
    TQXZapoln *z = build::Filling(k, {f.frame.e[0], f.frame.e[1], f.frame.e[2], f.frame.e[3]});
    z->glass_outline = {{60, 60, 0}, {60, 1340, 0}, {1440, 1340, 0}, {1440, 60, 0}};
    z->layers = {TQXSpr_Zapoln_Cnt{0, 1, {}, {}}};
    const gl::RecordingGlApi rec = f.Draw(k);
    EXPECT_EQ(k.pl_z, 40);
    // Parts are raised by the plane depth, 40 for plane number 3, plus a hundredth of the
    // contour's id, which gives contours in one plane slightly different heights.
    const double lift = k.id / 100.0 + 40;
    // The filling first, then the bars from the last to the first.
    const auto polygons = Shapes(rec, gl::Primitive::Polygon);
    ASSERT_FALSE(polygons.empty());
    EXPECT_DOUBLE_EQ(polygons[0]->origin.z, lift);
    std::vector<double> bar_x;
    for (const RecPrimitive *q : Shapes(rec, gl::Primitive::Quads)) {
        EXPECT_DOUBLE_EQ(q->origin.z, lift);
        // Four corners at z 70 single out a bar's cap at h2: the cap at h1 lies lower, and the
        // side faces carry eight corners. That leaves one x per bar.
        if (q->local.size() == 4 && q->local[0].z == 70)
            bar_x.push_back(q->local[0].x);
    }
    EXPECT_EQ(bar_x, (std::vector<double>{3000, 2000, 1000, 0}));
    // Compares addresses to get the drawing order, so both pointers must lead into the same
    // recording.
    EXPECT_LT(&*polygons[0], &*Shapes(rec, gl::Primitive::Quads).front());

    // A plane number of 0 leaves the depth as it was.
    k.n_pl = 0;
    k.pl_z = 7;
    f.Draw(k);
    EXPECT_EQ(k.pl_z, 7);
}

TEST(DrawKontur, PickNamesTheContourThenItsJointsLastToFirst)
{
    KonturFixture f;
    f.view.state.pick = true;
    TQXKontur &k = *f.frame.kontur;
    // Set so that the letter would appear in a normal pass; its absence below is then due to
    // picking.
    k.id_mosk = 3;
    const gl::RecordingGlApi rec = f.Draw(k);
    ASSERT_FALSE(rec.calls().empty());
    EXPECT_EQ(rec.calls().front().op, gl::RecCall::LoadName);
    EXPECT_EQ(rec.calls().front().args[0], k.id);
    // Joints from the last to the first, each under its own name.
    std::vector<quint32> names;
    // Runs of disks with the same name count as one joint. A joint drawn again later, after
    // another one, would still show up twice and fail the comparison.
    for (const RecPrimitive *d : Disks(rec))
        if (names.empty() || names.back() != d->state.name)
            names.push_back(d->state.name);
    EXPECT_EQ(names, (std::vector<quint32>{quint32(f.frame.j[3]->id), quint32(f.frame.j[2]->id),
                                           quint32(f.frame.j[1]->id), quint32(f.frame.j[0]->id)}));
    // No "M" in a pick.
    EXPECT_EQ(rec.count(gl::RecCall::TextOut), 0);
    EXPECT_EQ(rec.count(gl::RecCall::PointSize), 1);
}

TEST(DrawKontur, MosquitoNetLetterOnTheCornerBoxCentre)
{
    KonturFixture f;
    TQXKontur &k = *f.frame.kontur;
    // A contour with a net id gets the letter. Its centre (750, 700) comes from the corners 0 to
    // 1500 and 0 to 1400; the bars' outlines, spread out to x 3010, would put it elsewhere.
    k.id_mosk = 3;
    const gl::RecordingGlApi rec = f.Draw(k);
    const auto texts = Select(rec, [](const RecPrimitive &p) { return p.kind == RecPrimitive::Text; });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, QStringLiteral("M"));
    // Over the deepest bar (h2 70, so q 71) by 15, scaled 100 in the plane.
    EXPECT_EQ(texts[0]->origin, (RecVertex{750, 700, 15 + 71}));
    // Plane scale and depth scale are checked apart: stretching z by 100 as well would be wrong
    // for the letter.
    EXPECT_EQ(texts[0]->matrix[0], 100);
    EXPECT_EQ(texts[0]->matrix[10], 1);
    EXPECT_EQ(texts[0]->state.color, Rgba(0, 0, 0));
}

TEST(DrawKontur, OpeningMarkOfTheHingedSide)
{
    KonturFixture f;
    TQXKontur &k = *f.sash.kontur;
    f.sash.e[1]->is_rotate = true; // left, from (60, 60) up to (60, 1340)
    const auto marks = KonturOpeningMarks(k);
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0][0], (TCadPoint{60, 60, 0}));
    // The mark starts and ends on the hinged bar, and its tip lies in the middle of the opposite
    // side: x 1440, y (60 + 1340) / 2 = 700. The tip is computed, hence the tolerance.
    EXPECT_NEAR(marks[0][1].x, 1440, 1e-3);
    EXPECT_NEAR(marks[0][1].y, 700, 1e-3);
    EXPECT_EQ(marks[0][2], (TCadPoint{60, 1340, 0}));

    // Both flags change together from one case to the other: thin grey when the hardware flag is
    // set and no sides are marked, thick red in the opposite case.
    const struct
    {
        bool furn_ok;
        bool sides_marked;
        std::array<float, 4> colour;
        float width;
    } cases[] = {{true, false, Rgba(0.2f, 0.2f, 0.2f), 1}, {false, true, Rgba(1, 0, 0), 3}};
    for (const auto &c : cases) {
        k.furn_ok = c.furn_ok;
        k.sides_marked = c.sides_marked;
        const gl::RecordingGlApi rec = f.Draw(k);
        const auto strips = Shapes(rec, gl::Primitive::LineStrip);
        ASSERT_EQ(strips.size(), 1u);
        EXPECT_EQ(strips[0]->state.color, c.colour);
        EXPECT_EQ(strips[0]->state.lineWidth, c.width);
        // The mark lies 12 above the same level 71 that the letter uses, at z 83.
        EXPECT_EQ(Zs(strips[0]->world), (std::vector<double>{12 + 71, 12 + 71, 12 + 71}));
    }
    // Only a sash shows its marks, and not in a pick.
    f.view.state.pick = true;
    EXPECT_TRUE(Shapes(f.Draw(k), gl::Primitive::LineStrip).empty());
    f.view.state.pick = false;
    k.is_stv = false;
    EXPECT_TRUE(Shapes(f.Draw(k), gl::Primitive::LineStrip).empty());
}

TEST(DrawKontur, SlidingArrowPointsToTheSashsSide)
{
    KonturFixture f;
    TQXKontur &k = *f.sash.kontur;
    k.stv_id_furn = 4;
    k.stv_id_furn_var = 2;
    EXPECT_TRUE(KonturSlidingArrow(k).isEmpty()); // no such variant

    SprBooks books;
    TQXRsh_Spr_Tip_Furn_Var var;
    var.id_tip_furn = 4;
    var.id_var = 2;
    var.IS_SLIDING = true;
    var.side_param_name = QStringLiteral("Сторона");
    var.side_left_value = QStringLiteral("Левая");
    books.tipFurnVars = {var};
    // makeCurrent returns the cache that was in force, which is put back at the end so that later
    // tests do not see this book.
    const auto before = SprCache::makeCurrent(std::make_shared<const SprCache>(books));

    QList<TCadPoint> arrow = KonturSlidingArrow(k);
    ASSERT_EQ(arrow.size(), 8);
    // With no side parameter the arrow points right from the sash's centre (750, 700): tip at 790,
    // tail at 710.
    EXPECT_EQ(arrow[0], (TCadPoint{750 + 40, 700, 0}));
    EXPECT_EQ(arrow[3], (TCadPoint{750 - 40, 725, 0}));
    // The parameter is one "name=value" string, and it has to match both the parameter name and
    // the left value of the variant. The arrow is then mirrored about x 750: the tip moves to 710
    // and the head's base to 740.
    k.stv_params = {QStringLiteral("Сторона=Левая")};
    arrow = KonturSlidingArrow(k);
    EXPECT_EQ(arrow[0], (TCadPoint{750 - 40, 700, 0}));
    EXPECT_EQ(arrow[1], (TCadPoint{750 - 10, 750, 0}));
    // Seven corners and a repeat of the first, so the line strip closes.
    EXPECT_EQ(arrow[7], arrow[0]);
    const gl::RecordingGlApi rec = f.Draw(k);
    const auto strips = Shapes(rec, gl::Primitive::LineStrip);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0]->local.size(), 8u);

    SprCache::makeCurrent(before);
}

} // namespace
