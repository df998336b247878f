/*
 * Draws single bars and joints of a filling into a recording GL and compares the recorded
 * primitives with worked-out geometry, colours, line state and selection names. The fixture's
 * helpers hand new bars and joints to the filling, which owns them, so tests keep plain pointers.
 * Recorder and view are shared by the draws of one test, so loops clear the recorder before each
 * draw.
 */
#include "DrawTestKit.h"

#include "model/DrawRskl.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QXZapoln.h"

#include <gtest/gtest.h>

namespace {

using namespace drawkit;

class RsklDraw : public ::testing::Test
{
protected:
    // The product stands before the filling, which takes its address: members are built in this
    // order and destroyed in reverse.
    TQXIzd izd{nullptr};
    TQXZapoln zapoln{TQXSpr_Zapoln_Zag{}, &izd, nullptr, 0};
    gl::RecordingGlApi rec;
    TGlFrame view;

    TQXRsklSoed *Soed(double x, double y, int id_soed = 0)
    {
        TQXRsklSoed *s = zapoln.AddRsklSoed(std::make_unique<TQXRsklSoed>(1, x, y, &izd, 0, &zapoln));
        s->SprRshSoedZag.id_soed = id_soed;
        return s;
    }

    // A bar of 20 mm with a profile, reaching 3 and 4 mm beyond its joints.
    TQXRsklElem *Bar(TQXRsklSoed *s1, TQXRsklSoed *s2, double h = 0)
    {
        auto bar = std::make_unique<TQXRsklElem>(&izd, &zapoln, 0);
        bar->s1 = s1;
        bar->s2 = s2;
        bar->Rskl_h = h;
        bar->mat.edit().h_prof = 20;
        bar->color.color = 0x00ff00;
        bar->sys_profil.edit().ID_SYS_STR = 1;
        bar->delta_w_default1 = 3;
        bar->delta_w_default2 = 4;
        return zapoln.AddRsklElem(std::move(bar));
    }
};

} // namespace

TEST_F(RsklDraw, StraightBarIsABandReachingBeyondItsJoints)
{
    TQXRsklElem *bar = Bar(Soed(0, 0), Soed(1000, 0));
    DrawGl(*bar, rec, view);
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join(u'\n').toStdString();
    // Half the profile height of 20 gives y = ±10; the ends move out from 0 by 3 and from 1000 by
    // 4, hence -3 and 1004.
    const std::vector<std::pair<double, double>> band{{-3, 10}, {1004, 10}, {1004, -10}, {-3, -10}};
    const auto loops = Shapes(rec, gl::Primitive::LineLoop);
    const auto quads = Shapes(rec, gl::Primitive::Quads);
    ASSERT_EQ(loops.size(), 1u);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Xy(loops[0]->local), band);
    EXPECT_EQ(Xy(quads[0]->local), band);
    EXPECT_EQ(loops[0]->state.color, Rgba(0, 0, 0));
    EXPECT_EQ(loops[0]->state.lineWidth, 1);
    EXPECT_EQ(quads[0]->state.color, Rgba(0, 1, 0));
    EXPECT_TRUE(quads[0]->state.blend);
    // Blending serves the fill and must be off again afterwards, or later drawings would inherit
    // it.
    EXPECT_FALSE(rec.state().blend);
    EXPECT_FALSE(quads[0]->state.named);
}

TEST_F(RsklDraw, OutlineByProfileAndSelection)
{
    // Without a profile the outline is red and 2 wide, and red also wins over the blue of a
    // selected fill; the hatch follows the selection alone.
    const struct
    {
        bool profile, selected;
        std::array<float, 4> pen, fill;
        float width;
        bool stipple;
    } cases[] = {
        {true, true, Rgba(0, 0, 1), Rgba(0, 0, 1), 1, true},
        {false, false, Rgba(1, 0, 0), Rgba(0, 1, 0), 2, false},
        {false, true, Rgba(1, 0, 0), Rgba(1, 0, 0), 2, true},
    };
    for (const auto &c : cases) {
        TQXRsklElem *bar = Bar(Soed(0, 0), Soed(0, 500));
        bar->sys_profil.edit().ID_SYS_STR = c.profile ? 1 : 0;
        bar->selected = c.selected;
        rec.clear();
        DrawGl(*bar, rec, view);
        const auto loops = Shapes(rec, gl::Primitive::LineLoop);
        const auto quads = Shapes(rec, gl::Primitive::Quads);
        ASSERT_EQ(loops.size(), 1u);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(loops[0]->state.color, c.pen) << c.profile << c.selected;
        EXPECT_EQ(loops[0]->state.lineWidth, c.width);
        EXPECT_EQ(quads[0]->state.color, c.fill);
        EXPECT_EQ(quads[0]->state.stipple, c.stipple);
        EXPECT_FALSE(rec.state().stipple);
    }
}

TEST_F(RsklDraw, ArcBarFollowsItsOutlineSegmentBySegment)
{
    TQXRsklElem *bar = Bar(Soed(0, 0), Soed(100, 0), 50);
    // With no overhang the outline starts at the joint itself. A rise of 50 on a chord of 100 is a
    // half circle of radius 50, so it leaves (0, 0) straight up and its width lies along x.
    bar->delta_w_default1 = bar->delta_w_default2 = 0;
    bar->Recalc();
    bar->sys_profil.edit().ID_SYS_STR = 1;
    DrawGl(*bar, rec, view);
    EXPECT_TRUE(rec.errors().isEmpty());
    const auto lines = Shapes(rec, gl::Primitive::Lines);
    const auto quads = Shapes(rec, gl::Primitive::Quads);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(quads.size(), 1u);
    // Four vertices a quad: quads 0 to 49 cover the first half, 50 the turning point and 51 to 100
    // the second half.
    ASSERT_EQ(quads[0]->local.size(), 101u * 4);
    // The first segment runs up from (0, 0); its band lies 10 either side.
    for (const RecVertex *v : {&quads[0]->local[0], &quads[0]->local[3]})
        EXPECT_NEAR(std::abs(v->x), 10, 0.5);
    // The turning point between the halves has no width.
    const std::size_t turn = 50 * 4;
    EXPECT_EQ(quads[0]->local[turn], quads[0]->local[turn + 3]);
}

TEST_F(RsklDraw, JointRingsBySettingSelectionAndPick)
{
    // An id of 0 gives a red ring, blue when selected; selection adds a black ring after it. A
    // joint with a setting that is not selected shows nothing, except in the pick pass, which
    // needs a shape to hit.
    const struct
    {
        int id_soed;
        bool selected, pick;
        std::vector<std::array<float, 4>> rings;
    } cases[] = {
        {0, false, false, {Rgba(1, 0, 0)}},
        {4, false, false, {}},
        {4, true, false, {Rgba(0, 0, 0)}},
        {0, true, false, {Rgba(0, 0, 1), Rgba(0, 0, 0)}},
        {4, false, true, {Rgba(0.7f, 0.7f, 0)}},
    };
    for (const auto &c : cases) {
        TQXRsklSoed *s = Soed(300, 200, c.id_soed);
        s->z = 30;
        s->selected = c.selected;
        view.state.pick = c.pick;
        rec.clear();
        DrawGl(*s, rec, view);
        const auto disks = Disks(rec);
        ASSERT_EQ(disks.size(), c.rings.size()) << c.id_soed << c.selected << c.pick;
        for (std::size_t i = 0; i < disks.size(); ++i) {
            EXPECT_EQ(disks[i]->state.color, c.rings[i]);
            // The ring is raised 100 above the joint's own z: 30 + 100 = 130.
            EXPECT_EQ(disks[i]->origin, (RecVertex{300, 200, 130}));
            EXPECT_EQ(disks[i]->inner, 5);
            EXPECT_EQ(disks[i]->outer, 20);
            EXPECT_EQ(disks[i]->state.named, c.pick);
            if (c.pick) {
                EXPECT_EQ(disks[i]->state.name, quint32(s->id));
            }
        }
        EXPECT_EQ(rec.matrixDepth(), 0);
    }
}
