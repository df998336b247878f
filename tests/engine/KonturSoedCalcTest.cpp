// Contour-to-contour joints: a sash laid in its frame, coupled frames held
// at the adjacency header's gap.

#include "tests/engine/EngineFixture.h"

#include <cmath>

namespace {

using namespace fixture;

constexpr int FrameMat = 101;
constexpr int SashMat = 111;

TQXSpr_Rsh_Pril_Zag Adjacency(int id, int vid, double delta_w, double delta_h, int mat1, int mat2)
{
    TQXSpr_Rsh_Pril_Zag zag;
    zag.id_pril = id;
    zag.vid = vid;
    zag.delta_w = delta_w;
    zag.delta_h = delta_h;
    for (const auto &[v, m] : {std::pair{1, mat1}, std::pair{2, mat2}}) {
        TQXSpr_Rsh_Pril_Mat line;
        line.vid = v;
        line.mat.id_mat = m;
        zag.mats << line;
    }
    return zag;
}

void ExpectPoint(const TQXSoed *s, double x, double y)
{
    EXPECT_NEAR(s->x, x, 1e-3);
    EXPECT_NEAR(s->y, y, 1e-3);
}

using SashTest = ProductTest;

TEST_F(SashTest, DepthOfTheSashAndItsLineInsideTheFrame)
{
    izd.sys.rsh_pril = {Adjacency(1, 1, 8, 5, SashMat, FrameMat)};
    Frame frame = Rectangle(0, 0, 1000, 1500, Mat(FrameMat, 70));
    Frame sash = Rectangle(100, 100, 900, 1400, Mat(SashMat, 60), frame.kontur);
    sash.kontur->n_pl = 2;
    TQXSoed *joints[4];
    for (int i = 0; i < 4; ++i)
        joints[i] = Pril(sash.bar[i], frame.bar[i]);
    for (TQXSoed *j : joints) {
        j->Recalc(true);
        EXPECT_EQ(j->SprRshPrilZag.id_pril, 1);
        EXPECT_EQ(j->x, 0.0f); // the joint's own point stays
        EXPECT_TRUE(j->IsGeometryValid());
    }
    EXPECT_DOUBLE_EQ(sash.kontur->depth, 55);
    // Each sash bar lies 70 - 8 inside its frame bar's axis; the corners slid
    // along the neighbouring sash bars.
    ExpectPoint(sash.corner[0], 938, 62);
    ExpectPoint(sash.corner[1], 62, 62);
    ExpectPoint(sash.corner[2], 62, 1438);
    ExpectPoint(sash.corner[3], 938, 1438);
    // The shorter of the two bars.
    EXPECT_NEAR(joints[3]->len, 1376, 1e-3);

    // A header of another kind leaves the depth alone.
    izd.sys.rsh_pril = {Adjacency(2, 0, 8, 5, SashMat, FrameMat)};
    joints[0]->SprRshPrilZag = {};
    sash.kontur->depth = 0;
    joints[0]->Recalc(true);
    EXPECT_EQ(joints[0]->SprRshPrilZag.id_pril, 2);
    EXPECT_EQ(sash.kontur->depth, 0);
}

class CoupledTest : public ProductTest
{
protected:
    // Left frame 0..1000 x 0..1500, right frame 1010..2010 x 0..1200,
    // coupled by the left frame's right bar and the right frame's left bar.
    CoupledTest()
    {
        left = Rectangle(0, 0, 1000, 1500, Mat(FrameMat, 60));
        right = Rectangle(1010, 0, 2010, 1200, Mat(FrameMat, 60));
        joint = Pril(left.bar[3], right.bar[1]);
    }

    void Gap(double delta_w) { izd.sys.rsh_pril = {Adjacency(1, 1, delta_w, 0, FrameMat, FrameMat)}; }

    Frame left;
    Frame right;
    TQXSoed *joint = nullptr;
};

TEST_F(CoupledTest, NeitherSelectedMeetInTheMiddleOverTheirCommonStretch)
{
    Gap(0);
    joint->Recalc(true);
    ASSERT_TRUE(joint->IsGeometryValid());
    for (const TQXElem *e : {left.bar[3], right.bar[1]}) {
        EXPECT_NEAR(e->soed1->x, 1005, 1e-3);
        EXPECT_NEAR(e->soed2->x, 1005, 1e-3);
    }
    // The neighbours' ends came along.
    EXPECT_NEAR(left.bar[0]->soed1->x, 1005, 1e-3);
    EXPECT_NEAR(right.bar[2]->soed1->x, 1005, 1e-3);
    EXPECT_NEAR(joint->x, 1005, 1e-3);
    EXPECT_NEAR(joint->x2, 1005, 1e-3);
    EXPECT_NEAR(std::min(joint->y, joint->y2), 0, 1e-3);
    EXPECT_NEAR(std::max(joint->y, joint->y2), 1200, 1e-3);
    EXPECT_NEAR(joint->len, 1200, 1e-3);
    EXPECT_TRUE(joint->IsKonturSoedValid());
}

TEST_F(CoupledTest, TheSelectedBarLeadsAndTheOtherKeepsTheGap)
{
    Gap(4);
    joint->Recalc(true);
    EXPECT_NEAR(left.bar[3]->soed1->x, 1003, 1e-3);
    EXPECT_NEAR(right.bar[1]->soed1->x, 1007, 1e-3);

    // The left frame's bar dragged 50 to the right.
    left.bar[3]->selected = true;
    for (TQXSoed *s : {left.bar[3]->soed1, left.bar[3]->soed2})
        s->x += 50;
    joint->Recalc(true);
    EXPECT_NEAR(left.bar[3]->soed1->x, 1053, 1e-3);
    for (TQXSoed *s : {right.bar[1]->soed1, right.bar[1]->soed2})
        EXPECT_NEAR(s->x, 1057, 1e-3);
    EXPECT_NEAR(joint->x, 1055, 1e-3);
    // The right frame's bottom and top bars now end at the moved bar.
    EXPECT_NEAR(right.bar[0]->soed2->x, 1057, 1e-3);
    EXPECT_NEAR(right.bar[2]->soed1->x, 1057, 1e-3);
}

TEST_F(CoupledTest, ArcNeighboursKeepTheirRadius)
{
    Gap(0);
    TQXElem *top = right.bar[2]; // (1010, 1200) -> (2010, 1200)
    top->h = 100;
    top->Recalc(true);
    const double r = top->r;
    joint->Recalc(true);
    // Its start slid along the circle; the height follows the new chord.
    EXPECT_NEAR(Distance(top->soed1->Point(), top->arc_centre), r, 1e-2);
    top->CalcArc();
    EXPECT_NEAR(top->r, r, 1e-2);
    EXPECT_GT(top->h, 100);
    EXPECT_TRUE(joint->IsGeometryValid());

    // A radius that cannot span the chord any more fails the joint, and the
    // arc keeps its height.
    const double h = top->h;
    top->r = 510;
    joint->Recalc(true);
    EXPECT_FALSE(joint->IsGeometryValid());
    EXPECT_EQ(top->h, h);
}

TEST_F(CoupledTest, FramesThatNoLongerFaceKeepTheHalfwayPoints)
{
    Gap(0);
    for (TQXSoed *s : right.corner)
        s->y += 3000;
    joint->Recalc(true);
    EXPECT_NEAR(joint->x, 1005, 1e-3);
    EXPECT_NEAR(joint->y, 1500, 1e-3);
    EXPECT_NEAR(joint->x2, 1005, 1e-3);
    EXPECT_NEAR(joint->y2, 0, 1e-3);
    EXPECT_FALSE(joint->IsKonturSoedValid());
}

} // namespace
