/*
 * Checks the geometry and the XML form of a product's bars. The base fixture holds one engine, one
 * product and one frame contour; its helpers add joints first and then bars that point at them,
 * and the contour owns both. A typical test sets cut angles, widths or arc height by hand, calls
 * Recalc and compares length, offsets and outline points with values worked out from the
 * coordinates. The XML fixture adds price books, a system profile and a colour rule, then writes a
 * bar, reads it back and compares the two.
 */
#include "TestEngine.h"

#include "model/QXElem.h"

#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/SprCache.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// The profile width across the bar is the value that tests vary. The fixed l of 70 turns up again
// as h2 and h_mat of a new bar.
TQXSpr_Mat Mat(int id, double h_prof)
{
    TQXSpr_Mat mat;
    mat.id_mat = id;
    mat.h_prof = h_prof;
    mat.l = 70;
    return mat;
}

void ExpectPoint(const TCadPoint &p, double x, double y, double tol = 1e-3)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

// Scans the outline as well as the scalar fields, since one NaN or infinite corner would spoil a
// drawing even when the length is finite.
bool AllFinite(const TQXElem &e)
{
    for (const double v : {e.w1, e.w2, e.l1, e.l2, e.alp1, e.alp2, e.r, e.h, e.length, e.axis_length})
        if (!std::isfinite(v))
            return false;
    for (const TCadPoint &p : e.outline)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return true;
}

// A product with one frame contour; joints and bars are added by the tests.
class ElemTest : public ::testing::Test
{
protected:
    ElemTest()
    {
        // A null parent makes this a frame contour. The product takes ownership, and the raw
        // pointer kept here stays usable because the product lives as long as the fixture.
        kontur = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    }
    TQXSoed *Joint(int tip, double x, double y)
    {
        auto soed = std::make_unique<TQXSoed>(tip, x, y, 0, &izd, kontur, 0);
        // Taken before the move, because the unique_ptr is empty once the contour owns the joint.
        TQXSoed *raw = soed.get();
        kontur->AddSoed(std::move(soed));
        return raw;
    }

    TQXElem *Bar(const TQXSpr_Mat &mat, TQXSoed *from, TQXSoed *to, TQXKontur *in = nullptr)
    {
        // A null contour means the fixture's frame; the sash and coupling tests pass their own.
        // Either joint may be null, which gives a bar with a loose end.
        TQXKontur *k = in ? in : kontur;
        return k->AddElem(std::make_unique<TQXElem>(mat, TQXSpr_Color{}, from, to, &izd, k, 0, 0));
    }

    // The default rectangle: corners (w, 0), (0, 0), (0, h), (w, h); bars
    // bottom, left, top, right.
    void Rectangle(double w, double h, double width)
    {
        const double xy[4][2] = {{w, 0}, {0, 0}, {0, h}, {w, h}};
        // The four corners must exist before the bars, since each bar is handed pointers to both
        // of its joints.
        for (int i = 0; i < 4; ++i)
            corner[i] = Joint(TQXSoed::TipCorner, xy[i][0], xy[i][1]);
        // The index wraps, so bar 3 runs from corner 3 back to corner 0 and closes the frame. The
        // material ids come out as 100 to 103.
        for (int i = 0; i < 4; ++i)
            frame[i] = Bar(Mat(100 + i, width), corner[i], corner[(i + 1) % 4]);
    }

    // Answers nothing until a test says otherwise: no header or profile fits.
    TestEngine engine;
    // Declared after the engine, so the product is built with a live engine and destroyed before
    // it.
    TQXIzd izd{&engine};
    TQXKontur *kontur = nullptr;
    TQXSoed *corner[4] = {};
    TQXElem *frame[4] = {};
};

TEST_F(ElemTest, CreateTakesOffsetsLinksAndIdFromItsJoints)
{
    izd.last_id = 57;
    TQXSoed *c = Joint(TQXSoed::TipCorner, 0, 0);
    TQXSoed *t = Joint(TQXSoed::TipT, 0, 100);
    TQXSoed *f = Joint(TQXSoed::TipFree, 0, 200);
    // Read after the joints are made, so that any numbers they took are already counted.
    const int next = izd.last_id + 1;
    TQXElem *fromCorner = Bar(Mat(1, 60), c, t);
    EXPECT_EQ(fromCorner->id, next);
    EXPECT_EQ(izd.last_id, next);
    EXPECT_EQ(fromCorner->vid, TCadObject::VidElem);
    EXPECT_EQ(fromCorner->w1, 0);
    // Starting at a corner, the bar has its axis on one edge: offsets 0 and the full width of 60.
    // Starting at a T-joint it is centred instead, so a width of 64 gives -32 and 32 below.
    EXPECT_EQ(fromCorner->w2, 60);
    EXPECT_EQ(fromCorner->alp1, 45);
    EXPECT_EQ(fromCorner->alp2, 45);
    EXPECT_EQ(fromCorner->l1, 0);
    EXPECT_EQ(fromCorner->l2, 0);
    EXPECT_EQ(fromCorner->h, 0);
    EXPECT_EQ(fromCorner->length, 0);
    EXPECT_EQ(fromCorner->h2, 70);
    EXPECT_EQ(fromCorner->h_mat, 70);
    EXPECT_EQ(c->elem2, fromCorner);
    EXPECT_EQ(t->elem1, fromCorner);

    TQXElem *fromT = Bar(Mat(2, 64), t, f);
    EXPECT_EQ(fromT->w1, -32);
    EXPECT_EQ(fromT->w2, 32);
    // The T-joint's elem1 passes from the bar that ended there to the bar that starts there. Its
    // elem2 is for the host bar, which the impost tests fill in by hand.
    EXPECT_EQ(t->elem1, fromT);
    EXPECT_EQ(f->elem1, fromT) << "a free end belongs to the bar that ends there";

    TQXElem *loose = Bar(Mat(3, 50), nullptr, nullptr);
    EXPECT_EQ(loose->w1, 0);
    EXPECT_EQ(loose->w2, 0);

    // An id of 0 asks for the next number, while a given id is kept and pulls last_id up to it, so
    // later bars cannot be numbered 120 again.
    TQXElem *given = kontur->AddElem(
        std::make_unique<TQXElem>(Mat(4, 50), TQXSpr_Color{}, nullptr, nullptr, &izd, kontur, 120, 0));
    EXPECT_EQ(given->id, 120);
    EXPECT_EQ(izd.last_id, 120);
}

TEST_F(ElemTest, CreateTakesTheColourTheEngineChooses)
{
    // Ignores both arguments and answers 9, so a bar that was asked for colour 3 can have got 9
    // from nowhere but the engine.
    engine.mat_color = [](const TQXSpr_Mat &, const TQXSpr_Color &) {
        TQXSpr_Color c;
        c.id_color = 9;
        return c;
    };
    TQXSpr_Color asked;
    asked.id_color = 3;
    TQXElem e(Mat(1, 60), asked, nullptr, nullptr, &izd, kontur, 0, 0);
    EXPECT_EQ(e.color.id_color, 9);
}

TEST_F(ElemTest, DirectionAngles)
{
    struct Case
    {
        int start_tip;
        double x1, y1, x2, y2;
        // Whole degrees, counter-clockwise from the rightward axis with y upwards. From (0, 0) to
        // (10, -0.01) the angle is about 359.94, which rounds to 360 and is stored as 0. From a
        // T-joint the angle is folded to at most 90: the step (-50, 86.6) points at 120 and gives
        // 60. Coincident joints give 0.
        int alp_gor;
    } cases[] = {
        {TQXSoed::TipCorner, 1000, 0, 0, 0, 180},
        {TQXSoed::TipCorner, 0, 0, 0, 1500, 90},
        {TQXSoed::TipCorner, 0, 1500, 1000, 1500, 0},
        {TQXSoed::TipCorner, 1000, 1500, 1000, 0, 270},
        {TQXSoed::TipCorner, 0, 0, 100, 100, 45},
        // Just below the rightward axis rounds to a full turn, which is 0.
        {TQXSoed::TipCorner, 0, 0, 10, -0.01f, 0},
        {TQXSoed::TipCorner, 0, 0, 10, -10, 315},
        // From a T-joint: the acute angle to the horizontal.
        {TQXSoed::TipT, 500, 0, 500 + 100 * std::cos(std::numbers::pi / 3), 100 * std::sin(std::numbers::pi / 3), 60},
        {TQXSoed::TipT, 500, 0, 500 - 50, 86.6025f, 60},
        {TQXSoed::TipT, 500, 0, 500, 1500, 90},
        {TQXSoed::TipT, 0, 700, 1000, 700, 0},
        {TQXSoed::TipT, 0, 700, 0, 700, 0},
    };
    for (const Case &c : cases) {
        TQXElem *e = Bar(Mat(1, 60), Joint(c.start_tip, c.x1, c.y1), Joint(TQXSoed::TipFree, c.x2, c.y2));
        e->CalcAngle();
        EXPECT_EQ(e->alp_gor, c.alp_gor) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

TEST_F(ElemTest, ImpostBetweenFrameBarsIsShortenedByTheirWidthLessTheJointAllowance)
{
    Rectangle(1000, 1500, 78);
    // The hosts are calculated before the impost, which is cut back by their widths.
    for (TQXElem *e : frame)
        e->Recalc(true);
    TQXSoed *bottom = Joint(TQXSoed::TipT, 500, 0);
    // Bar does not set the host of a T-joint, so the test links it; without elem2 the joint would
    // not say which bar the impost is cut against.
    bottom->elem2 = frame[0];
    TQXSoed *top = Joint(TQXSoed::TipT, 500, 1500);
    top->elem2 = frame[2];
    TQXElem *impost = Bar(Mat(200, 64), bottom, top);

    impost->Recalc(true);
    EXPECT_EQ(impost->w1, -32);
    EXPECT_EQ(impost->w2, 32);
    EXPECT_DOUBLE_EQ(impost->alp1, 90);
    EXPECT_DOUBLE_EQ(impost->alp2, 90);
    // A negative l shortens the end. The axis runs 1500 between the outer edges, and 78 comes off
    // at each end, leaving 1344.
    EXPECT_NEAR(impost->l1, -78, 1e-9);
    EXPECT_NEAR(impost->l2, -78, 1e-9);
    EXPECT_DOUBLE_EQ(impost->length, 1500 - 156);
    EXPECT_TRUE(impost->IsGeometryValid());

    // An allowance of 3 lets the impost reach into the host: each end now loses 78 - 3 = 75, and
    // the length becomes 1500 - 150 = 1350.
    for (TQXSoed *t : {bottom, top}) {
        t->SprRshSoedZag.id_soed = 1;
        t->SprRshSoedZag.delta_w_default = 3;
    }
    impost->Recalc(true);
    EXPECT_NEAR(impost->l1, -75, 1e-9);
    EXPECT_NEAR(impost->l2, -75, 1e-9);
    EXPECT_DOUBLE_EQ(impost->length, 1350);
}

TEST_F(ElemTest, CutAnglesSetTheLength)
{
    // A frame bar mitred at both ends keeps the length of its outer edge.
    Rectangle(1000, 1500, 60);
    frame[0]->alp1 = frame[0]->alp2 = 45;
    frame[0]->Recalc(true);
    // With offsets 0 and 60 the mitre takes 60 off each end of the inner edge, leaving 880 there.
    // The length is that of the longer outer edge, still 1000.
    EXPECT_DOUBLE_EQ(frame[0]->length, 1000);

    // A bar centred on its axis grows by half its width at an acute cut.
    TQXElem *centred = Bar(Mat(5, 64), Joint(TQXSoed::TipFree, 0, 300), Joint(TQXSoed::TipFree, 400, 300));
    centred->alp1 = 90;
    centred->alp2 = 45;
    centred->Recalc(true);
    // The square end adds nothing. The 45 degree end pushes one edge out by 32 / tan 45 = 32
    // beyond the axis, so 400 becomes 432.
    EXPECT_DOUBLE_EQ(centred->length, 432);

    // Lengths are whole tenths.
    TQXElem *odd = Bar(Mat(6, 60), Joint(TQXSoed::TipCorner, 0, 0), Joint(TQXSoed::TipFree, 333.333f, 111.111f));
    odd->alp1 = odd->alp2 = 90;
    odd->Recalc(true);
    // Compared with its own rounding to tenths, because the axis here is about 351.364 long. The
    // axis_length below keeps that unrounded value.
    EXPECT_NEAR(odd->length * 10, std::nearbyint(odd->length * 10), 1e-9);
    EXPECT_NEAR(odd->axis_length, std::hypot(333.333, 111.111), 1e-3);
}

TEST_F(ElemTest, ArcFromChordAndHeight)
{
    TQXElem *arc = Bar(Mat(7, 60), Joint(TQXSoed::TipCorner, 0, 0), Joint(TQXSoed::TipCorner, 1000, 0));
    arc->h = 250;
    arc->Recalc(true);
    // The radius comes from half the chord and the height: (500 * 500 + 250 * 250) / (2 * 250) =
    // 625. The centre lies 625 below the crown at y = 250, hence -375, and the span is 2 *
    // asin(500 / 625) = 1.8546 radians.
    EXPECT_NEAR(arc->r, 625, 1e-6);
    ExpectPoint(arc->arc_centre, 500, -375);
    EXPECT_NEAR(arc->GetArcSpan(), 1.8546, 1e-4);
    EXPECT_NEAR(arc->GetArcSpan() * 180 / std::numbers::pi, 106.26, 0.01);
    EXPECT_NEAR(arc->axis_length, 625 * arc->GetArcSpan(), 1e-6);
    EXPECT_NEAR(arc->length * 10, std::nearbyint(arc->length * 10), 1e-9);
    EXPECT_TRUE(arc->IsGeometryValid());

    // Setting the height back to 0 must clear the radius and span left by the arc, or the bar
    // would still be taken as curved.
    arc->h = 0;
    arc->Recalc(true);
    EXPECT_EQ(arc->r, 0);
    EXPECT_EQ(arc->GetArcSpan(), 0);
}

TEST_F(ElemTest, HandleMarkOnTheMiddleOfTheBar)
{
    Rectangle(1000, 1500, 60);
    struct Case
    {
        int bar;
        // The mark sits at mid-length and mid-width, so 60 / 2 = 30 in from the outer edge. Its
        // direction is 100 long; it points against the bar's run on the first three bars and along
        // it on the right one, so that both uprights point down.
        double x, y, dx, dy;
    } cases[] = {
        {0, 500, 30, 100, 0},
        {1, 30, 750, 0, -100},
        {2, 500, 1470, -100, 0},
        {3, 970, 750, 0, -100},
    };
    for (const Case &c : cases) {
        // Set before Recalc, which is where the position and direction of the mark are worked out.
        frame[c.bar]->is_ruch = true;
        frame[c.bar]->Recalc(true);
        ExpectPoint(frame[c.bar]->ruch_pos, c.x, c.y);
        ExpectPoint(frame[c.bar]->ruch_dir, c.dx, c.dy);
    }
}

TEST_F(ElemTest, HandleMarkOfAnArcLiesOnItsMiddle)
{
    TQXElem *arc = Bar(Mat(7, 60), Joint(TQXSoed::TipCorner, 0, 0), Joint(TQXSoed::TipCorner, 1000, 0));
    arc->h = 250;
    arc->is_ruch = true;
    arc->Recalc(true);
    // The crown of the outer edge is at y = 250, and half the width of 60 below it gives 220. With
    // the height reversed the crown is at -250 and the profile still lies below it, so the mark
    // moves to -280.
    ExpectPoint(arc->ruch_pos, 500, 220, 0.01);
    EXPECT_NEAR(VectorLength(arc->ruch_dir), 100, 1e-3);
    arc->h = -250;
    arc->Recalc(true);
    ExpectPoint(arc->ruch_pos, 500, -280, 1);
}

TEST_F(ElemTest, SegmentsAdjoinedBySashesAndCoupledFrames)
{
    // Bottom bar of a frame from (1500, 0) to (0, 0); a sash bar over its
    // middle third.
    TQXElem *bar = Bar(Mat(1, 60), Joint(TQXSoed::TipCorner, 1500, 0), Joint(TQXSoed::TipCorner, 0, 0));
    // Given the frame as its parent, which marks it as a sash contour inside that frame.
    TQXKontur *sash = izd.AddKontur(std::make_unique<TQXKontur>(kontur, &izd, 0, 0, 0, 1, 0));
    auto sj1 = std::make_unique<TQXSoed>(TQXSoed::TipCorner, 1000, 60, 0, &izd, sash, 0);
    auto sj2 = std::make_unique<TQXSoed>(TQXSoed::TipCorner, 500, 60, 0, &izd, sash, 0);
    TQXSoed *s1 = sj1.get();
    TQXSoed *s2 = sj2.get();
    sash->AddSoed(std::move(sj1));
    sash->AddSoed(std::move(sj2));
    TQXElem *sashBar = Bar(Mat(2, 70), s1, s2, sash);

    EXPECT_DOUBLE_EQ(bar->GetSegmentsLength(0), 1500);
    // A joint between contours belongs to the product and has no contour of its own. The sash bar
    // goes in elem1 and the frame bar in elem2.
    auto pril = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, nullptr, 0);
    pril->elem1 = sashBar;
    pril->elem2 = bar;
    izd.AddSoed(std::move(pril));
    // The argument picks the stretches: 0 gives the whole visible length, 2 the part next to a
    // sash, 1 the rest. The sash covers x from 500 to 1000, so 1500 splits into 500 and 1000.
    EXPECT_NEAR(bar->GetSegmentsLength(0), 1500, 1e-3);
    EXPECT_NEAR(bar->GetSegmentsLength(2), 500, 1e-3);
    EXPECT_NEAR(bar->GetSegmentsLength(1), 1000, 1e-3);

    // The facing bar of a coupled frame hides the stretch it covers.
    TQXKontur *other = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    auto oj1 = std::make_unique<TQXSoed>(TQXSoed::TipCorner, 1200, -10, 0, &izd, other, 0);
    auto oj2 = std::make_unique<TQXSoed>(TQXSoed::TipCorner, 1700, -10, 0, &izd, other, 0);
    TQXSoed *o1 = oj1.get();
    TQXSoed *o2 = oj2.get();
    other->AddSoed(std::move(oj1));
    other->AddSoed(std::move(oj2));
    TQXElem *facing = Bar(Mat(1, 60), o1, o2, other);
    auto coupling = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, nullptr, 0);
    coupling->elem1 = bar;
    coupling->elem2 = facing;
    izd.AddSoed(std::move(coupling));
    // The facing bar spans 1200 to 1700, but this bar ends at 1500, so 300 is hidden: 1500 - 300 =
    // 1200 in all and 1000 - 300 = 700 of the free part. The sash stretch from 500 to 1000 is
    // untouched.
    EXPECT_NEAR(bar->GetSegmentsLength(0), 1200, 1e-3);
    EXPECT_NEAR(bar->GetSegmentsLength(1), 700, 1e-3);
}

TEST_F(ElemTest, StraightOutlines)
{
    struct Case
    {
        // Points 0 and 1 follow the w1 edge from start to end, points 2 and 3 come back along the
        // w2 edge. Positive offsets lie to the right of the run. In the second case the 45 degree
        // cuts draw the far edge in by 60 at each end, to 940 and 60; in the third an l of -60
        // pulls both ends in.
        double x1, y1, x2, y2, w1, w2, alp, l;
        TCadPoint expected[4];
    } cases[] = {
        {0, 0, 1000, 0, 0, 60, 90, 0, {{0, 0}, {1000, 0}, {1000, -60}, {0, -60}}},
        {0, 0, 1000, 0, 0, 60, 45, 0, {{0, 0}, {1000, 0}, {940, -60}, {60, -60}}},
        {500, 0, 500, 1000, -32, 32, 90, -60, {{468, 60}, {468, 940}, {532, 940}, {532, 60}}},
    };
    for (const Case &c : cases) {
        TQXElem *e = Bar(Mat(1, 60), Joint(TQXSoed::TipFree, c.x1, c.y1), Joint(TQXSoed::TipFree, c.x2, c.y2));
        // The fields are set by hand and BuildOutline is called directly, so that the outline is
        // tested on exactly these offsets and cuts.
        e->w1 = c.w1;
        e->w2 = c.w2;
        e->alp1 = e->alp2 = c.alp;
        e->l1 = e->l2 = c.l;
        e->BuildOutline();
        // An assertion, not an expectation, because the loop below indexes four points and must
        // not run on a shorter list.
        ASSERT_EQ(e->outline.size(), 4);
        for (int i = 0; i < 4; ++i)
            ExpectPoint(e->outline[i], c.expected[i].x, c.expected[i].y);
    }
}

TEST_F(ElemTest, OutlineBuiltAgainLeavesACopyTakenBeforeAsItWas)
{
    Rectangle(1000, 1500, 60);
    TQXElem *top = frame[2]; // from corner 2 at (0, 1500)
    const struct Step
    {
        double h;
        qsizetype points;
    } steps[] = {{0, 4}, {0, 4}, {250, 102}, {0, 4}, {0, 4}};
    // The steps keep the size at 4, grow it to 102 and shrink it again, so that both rewriting in
    // place and resizing are tried against an older copy.
    for (const Step &step : steps) {
        // Copying a QList shares its storage until one side changes it, so a rebuild that wrote
        // through a raw pointer would alter this copy too. The vector below holds real copies of
        // the points to compare with.
        const QList<TCadPoint> before = top->outline;
        const std::vector<TCadPoint> held(before.begin(), before.end());
        top->h = step.h;
        // Moving the corner makes each new outline differ from the last. With equal values, an
        // overwritten shared copy would go unnoticed.
        corner[2]->x += 10;
        for (TQXElem *e : frame)
            e->Recalc(true);
        ASSERT_EQ(top->outline.size(), step.points);
        EXPECT_NEAR(top->outline[0].x, corner[2]->x, 1e-3);
        ASSERT_EQ(before.size(), qsizetype(held.size()));
        for (qsizetype i = 0; i < before.size(); ++i) {
            EXPECT_EQ(before[i].x, held[std::size_t(i)].x) << i;
            EXPECT_EQ(before[i].y, held[std::size_t(i)].y) << i;
        }
    }
}

TEST_F(ElemTest, ArcOutlineHas102PointsFromEndToEnd)
{
    Rectangle(1000, 1500, 60);
    TQXElem *top = frame[2]; // (0, 1500) -> (1000, 1500), bulging up
    top->h = 250;
    for (TQXElem *e : frame)
        e->Recalc(true);
    // There are 51 points per edge: 0 to 50 run along the outer edge from start to end, 51 to 101
    // return along the inner edge.
    ASSERT_EQ(top->outline.size(), 102);
    ExpectPoint(top->outline[0], 0, 1500);
    ExpectPoint(top->outline[50], 1000, 1500);
    // Without corner headers the inner edge ends square on the inner circle.
    const double inner = top->r - 60;
    // A chord of 1000 with height 250 gives a radius of 625, so the inner circle has 565. Both
    // ends and a point between them are tried.
    for (int i : {51, 75, 101})
        EXPECT_NEAR(Distance(top->outline[i], top->arc_centre), inner, 0.01) << i;
    // Proves that the inner edge runs backwards: its last point lies nearer the start corner than
    // its first. Otherwise the outline would cross itself.
    EXPECT_LT(Distance(top->outline[101], corner[2]->Point()), Distance(top->outline[51], corner[2]->Point()));
    // Point 25 is halfway through 0 to 50, so it is the crown: 1500 + 250.
    EXPECT_NEAR(top->outline[25].y, 1750, 0.01);
    EXPECT_TRUE(top->IsGeometryValid());

    // Corners that computed their inner points give the inner edge's ends.
    for (TQXSoed *c : {corner[2], corner[3]}) {
        c->SprRshSoedZag.id_soed = 1;
        c->SprRshSoedZag.tip = 11;
    }
    // The inner points are set by hand, 60 in from each corner both ways, where the edges of
    // straight bars of that width would meet.
    corner[2]->x2 = 60;
    corner[2]->y2 = 1440;
    corner[3]->x2 = 940;
    corner[3]->y2 = 1440;
    // A stale cut angle, put in so that the check for 90 shows that the recalculation replaced it.
    top->alp1 = 180;
    top->Recalc(true);
    ExpectPoint(top->outline[101], 60, 1440);
    EXPECT_EQ(top->alp1, 90);

    // A negative height bends the arc below the chord, so the middle point drops to 1500 - 200 =
    // 1300 while the ends stay on the corners.
    top->h = -200;
    top->Recalc(true);
    ASSERT_EQ(top->outline.size(), 102);
    ExpectPoint(top->outline[0], 0, 1500);
    ExpectPoint(top->outline[50], 1000, 1500);
    EXPECT_NEAR(top->outline[25].y, 1300, 0.01);
}

TEST_F(ElemTest, ArchedImpostKeepsItsCornersOnItsEdgeCircles)
{
    Rectangle(1000, 1500, 60);
    for (TQXElem *e : frame)
        e->Recalc(true);
    TQXSoed *left = Joint(TQXSoed::TipT, 0, 700);
    left->elem2 = frame[1];
    TQXSoed *right = Joint(TQXSoed::TipT, 1000, 700);
    right->elem2 = frame[3];
    TQXElem *impost = Bar(Mat(200, 64), left, right);
    impost->h = 150;
    impost->Recalc(true);
    ASSERT_EQ(impost->outline.size(), 102);
    // The radius is (500 * 500 + 150 * 150) / 300, about 908.33, so the edges lie on about 876.33
    // and 940.33. Here points 0 to 50 are on the smaller circle, while on the arched frame bar
    // they are on the larger one.
    const double radii[2] = {impost->r - 32, impost->r + 32};
    for (int i : {0, 50})
        EXPECT_NEAR(Distance(impost->outline[i], impost->arc_centre), radii[0], 0.05) << i;
    for (int i : {51, 101})
        EXPECT_NEAR(Distance(impost->outline[i], impost->arc_centre), radii[1], 0.05) << i;
    // Both edges end on the frame bars' inner edges.
    EXPECT_NEAR(impost->outline[0].x, 60, 0.05);
    EXPECT_NEAR(impost->outline[101].x, 60, 0.05);
    EXPECT_NEAR(impost->outline[50].x, 940, 0.05);
    EXPECT_TRUE(AllFinite(*impost));

    // With a corner at one end the corner end is cut square on the circles.
    TQXSoed *c = Joint(TQXSoed::TipCorner, 1000, 800);
    // Swaps the end joint directly on the bar, so the next Recalc sees a T-joint at one end and a
    // corner 100 higher at the other.
    impost->soed2 = c;
    impost->Recalc(true);
    ASSERT_EQ(impost->outline.size(), 102);
    EXPECT_NEAR(Distance(impost->outline[50], impost->arc_centre), impost->r - 32, 0.05);
    EXPECT_NEAR(Distance(impost->outline[51], impost->arc_centre), impost->r + 32, 0.05);
    EXPECT_TRUE(AllFinite(*impost));
}

TEST_F(ElemTest, DegenerateBarsStayFiniteAndFailTheGeometryTest)
{
    Rectangle(1000, 1500, 60);
    for (TQXElem *e : frame)
        e->Recalc(true);

    // Both joints on one point.
    TQXElem *zero = Bar(Mat(1, 60), Joint(TQXSoed::TipCorner, 300, 300), Joint(TQXSoed::TipCorner, 300, 300));
    zero->Recalc(true);
    EXPECT_FALSE(zero->IsGeometryValid());
    EXPECT_TRUE(AllFinite(*zero));

    // An arc between coincident joints is taken as straight.
    zero->h = 100;
    zero->Recalc(true);
    EXPECT_FALSE(zero->IsGeometryValid());
    EXPECT_TRUE(AllFinite(*zero));
    // With a chord of 0 the arc formula would still give 100 * 100 / 200 = 50, so a radius of 0
    // shows that the arc was not taken.
    EXPECT_EQ(zero->r, 0);

    // A bar from a T-joint that runs along its host.
    TQXSoed *t = Joint(TQXSoed::TipT, 500, 0);
    t->elem2 = frame[0];
    // The bar lies on the host's own line y = 0, so it never crosses the host's inner edge and
    // there is no point to cut it at. Its l1 must stay 0 and the joint must not move.
    TQXElem *along = Bar(Mat(2, 64), t, Joint(TQXSoed::TipFree, 800, 0));
    along->Recalc(true);
    EXPECT_FALSE(along->IsGeometryValid());
    EXPECT_TRUE(AllFinite(*along));
    EXPECT_EQ(along->l1, 0);
    ExpectPoint(t->Point(), 500, 0);

    // A cut along the bar.
    TQXElem *flat = Bar(Mat(3, 60), Joint(TQXSoed::TipCorner, 0, 200), Joint(TQXSoed::TipCorner, 400, 200));
    // At an angle of 0 the cut is parallel to the edges and meets neither, so the extension 1 /
    // tan of the angle has no finite value.
    flat->alp2 = 0;
    flat->Recalc(true);
    EXPECT_FALSE(flat->IsGeometryValid());
    EXPECT_TRUE(AllFinite(*flat));

    // A sound bar is valid again after the next recalculation.
    flat->alp2 = 90;
    flat->Recalc(true);
    EXPECT_TRUE(flat->IsGeometryValid());
}

TEST_F(ElemTest, ClearCalcAndDeletePointSoeds)
{
    Rectangle(1000, 1500, 60);
    TQXElem *bar = frame[1];
    // Gives the bar a length first, so that the 0 expected after ClearCalc means something.
    bar->Recalc(true);
    bar->selected = true;
    bar->hover = true;
    bar->mark = true;
    // The profile is changed through edit() and read through the arrow. ClearCalc must drop its id
    // but leave the name.
    bar->sys_profil.edit().ID_SYS_STR = 7;
    bar->sys_profil.edit().name = QStringLiteral("kept");
    bar->ClearCalc();
    EXPECT_FALSE(bar->selected);
    EXPECT_FALSE(bar->hover);
    EXPECT_FALSE(bar->mark);
    EXPECT_EQ(bar->length, 0);
    EXPECT_EQ(bar->sys_profil->ID_SYS_STR, 0);
    EXPECT_EQ(bar->sys_profil->name, QStringLiteral("kept"));

    const std::size_t before = kontur->soeds.size();
    // The bar has no point joints yet, so nothing may go, the corners it hangs on included.
    bar->DeletePointSoeds();
    EXPECT_EQ(kontur->soeds.size(), before);

    TQXSoed *p1 = Joint(TQXSoed::TipPoint, 0, 500);
    p1->elem1 = bar;
    // Placed between the two joints of this bar and tied to another one, so that the deletion has
    // to step over it and still find the second.
    TQXSoed *other = Joint(TQXSoed::TipPoint, 1000, 500);
    other->elem1 = frame[3];
    TQXSoed *p2 = Joint(TQXSoed::TipPoint, 0, 900);
    p2->elem1 = bar;
    bar->DeletePointSoeds();
    EXPECT_EQ(kontur->soeds.size(), before + 1);
    EXPECT_EQ(kontur->soeds.back().get(), other);
}

// The "elem" node: every written attribute in its order, read back the same.
class ElemXmlTest : public ElemTest
{
protected:
    ElemXmlTest()
    {
        // Priced in brown alone, which lets the tests tell a colour that was stored from one
        // chosen by price.
        TQXSpr_Mat mat = Mat(77, 62.5);
        TQXSpr_Mat_Zena price;
        price.color.edit().id_color = 2;
        price.color.edit().name = QStringLiteral("brown");
        mat.prices = {price};
        // Starts from a copy of the current books and replaces the materials and colours, leaving
        // the rest as it was.
        SprBooks books = SprCache::current().books();
        books.mats = {mat};
        TQXSpr_Color brown;
        brown.id_color = 2;
        brown.name = QStringLiteral("brown");
        TQXSpr_Color white;
        white.id_color = 3;
        white.name = QStringLiteral("white");
        white.color = 0xffffff;
        books.colors = {brown, white};
        // Kept as a member so that the scope, and with it these books, lasts through the test
        // body.
        books_ = std::make_unique<SprCacheScope>(books);
        TQXSpr_Pr_Sys_Profils profil;
        profil.ID_SYS_STR = 5;
        profil.name = QStringLiteral("frame profile");
        profil.w_min = 100;
        profil.w_max = 3000;
        profil.r_max = 9000;
        profil.alp_max = 359;
        profil.id_color = 3;
        izd.sys.profils = {profil};
        // The colour choice of the engine: the material's first priced colour.
        engine.mat_color = [](const TQXSpr_Mat &m, const TQXSpr_Color &c) {
            // Keeps the colour asked for when there are no prices or the first price is in it;
            // otherwise it gives the first price's colour. White asked for on material 77 comes
            // back as brown. The empty test comes first because first() needs an element.
            return m.prices.isEmpty() || m.prices.first().color->id_color == c.id_color ? c
                                                                                         : *m.prices.first().color;
        };
    }

    static QXmlStreamAttributes Attributes(const QString &xml)
    {
        QXmlStreamReader reader(xml);
        // Skips the root wrapper and returns the attributes of the first element inside it, or an
        // empty list if there is none.
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() != u"root")
                return reader.attributes();
        return {};
    }

    static QString Write(const TQXElem &e, bool *written = nullptr)
    {
        QString xml;
        QXmlStreamWriter writer(&xml);
        // The wrapper keeps the text a whole document even when SaveToXml writes nothing.
        writer.writeStartElement(QStringLiteral("root"));
        const bool ok = e.SaveToXml(writer);
        writer.writeEndElement();
        if (written)
            *written = ok;
        return xml;
    }

private:
    std::unique_ptr<SprCacheScope> books_;
};

TEST_F(ElemXmlTest, RoundTripKeepsEveryAttribute)
{
    // German writes decimals with a comma, so a writer that followed the default locale would give
    // 62,5 where 62.5 is expected below.
    QLocale::setDefault(QLocale(QLocale::German));
    TQXSoed *s1 = Joint(TQXSoed::TipCorner, 0, 0);
    TQXSoed *s2 = Joint(TQXSoed::TipCorner, 0, 1500);
    TQXElem *e = Bar(SprCache::current().books().mats.first(), s1, s2);
    e->color = SprCache::current().books().colors[1]; // white: the material has no price in it
    e->w1 = 0;
    e->w2 = 62.5;
    e->w_mat = 62.5;
    e->h2 = e->h_mat = 70;
    e->l1 = -0.1;
    e->l2 = 3;
    e->alp1 = 45;
    // Like -0.1 above, 33.3 has no exact binary form, so the exact comparison after loading fails
    // if the writer drops digits.
    e->alp2 = 33.3;
    e->h = -12.25;
    e->sys_profil = izd.sys.profils.first();

    bool written = false;
    const QString xml = Write(*e, &written);
    // Put back before the first assertion, which would leave the function on failure and let the
    // German locale reach later tests.
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(written);
    const QXmlStreamAttributes attrs = Attributes(xml);
    QStringList names;
    for (const QXmlStreamAttribute &a : attrs)
        names << a.name().toString();
    // Joining the names checks order, gaps and extras in one comparison.
    EXPECT_EQ(names.join(u','), QStringLiteral("id,vid,w1,w2,w_mat,h1,h2,h_mat,l1,l2,alp1,alp2,h,soed1,"
                                               "soed2,id_mat,id_color,id_sys_profil,w_min,w_max,r_min,"
                                               "r_max,alp_min,alp_max,id_sys_color"));
    EXPECT_EQ(attrs.value(QLatin1String("w2")), u"62.5");
    EXPECT_EQ(attrs.value(QLatin1String("l1")), u"-0.1");
    EXPECT_EQ(attrs.value(QLatin1String("soed2")), QString::number(s2->id));
    EXPECT_EQ(attrs.value(QLatin1String("id_sys_color")), u"3");

    TQXIzd other{&engine};
    // The file holds the profile's id, so the receiving product needs the same system to find the
    // record again.
    other.sys = izd.sys;
    int soed1 = 0;
    int soed2 = 0;
    TQXElem::Records records;
    // Loading hands back the joint numbers and leaves the bar's joint pointers null; the caller
    // links them once the joints are known.
    const std::unique_ptr<TQXElem> back = TQXElem::LoadFromXml(attrs, &other, nullptr, soed1, soed2, records);
    ASSERT_TRUE(back);
    EXPECT_EQ(soed1, s1->id);
    EXPECT_EQ(soed2, s2->id);
    EXPECT_EQ(back->soed1, nullptr);
    EXPECT_EQ(back->id, e->id);
    EXPECT_EQ(other.last_id, e->id);
    EXPECT_EQ(back->h, -12.25);
    EXPECT_EQ(back->alp2, 33.3);
    EXPECT_EQ(back->l1, -0.1);
    // The stored colour comes back whole, though the material is not priced in it.
    EXPECT_EQ(back->color, SprCache::current().books().colors[1]);
    EXPECT_EQ(back->sys_profil, izd.sys.profils.first());
    // Linked by hand, because a bar without both joints is not written and the second text could
    // not be compared.
    back->soed1 = s1;
    back->soed2 = s2;
    EXPECT_EQ(Write(*back), xml);
}

TEST_F(ElemXmlTest, BarWithoutBothJointsIsNotWritten)
{
    TQXElem *e = Bar(SprCache::current().books().mats.first(), Joint(TQXSoed::TipCorner, 0, 0), nullptr);
    // Starts as true, so the false below must have come from SaveToXml.
    bool written = true;
    const QString xml = Write(*e, &written);
    EXPECT_FALSE(written);
    EXPECT_FALSE(xml.contains(u"elem"));
}

TEST_F(ElemXmlTest, ReaderTakesCommaDecimalsAndAnUnknownProfileAsNone)
{
    QXmlStreamAttributes attrs;
    attrs.append(QStringLiteral("id"), QStringLiteral("9"));
    attrs.append(QStringLiteral("vid"), QStringLiteral("2"));
    attrs.append(QStringLiteral("w2"), QStringLiteral("62,5"));
    attrs.append(QStringLiteral("id_mat"), QStringLiteral("77"));
    attrs.append(QStringLiteral("id_color"), QStringLiteral("2"));
    attrs.append(QStringLiteral("id_sys_profil"), QStringLiteral("99"));
    // Starts at -1 to show that the reader sets both numbers to 0 when the joint attributes are
    // absent.
    int s1 = -1;
    int s2 = -1;
    TQXElem::Records records;
    const auto e = TQXElem::LoadFromXml(attrs, &izd, kontur, s1, s2, records);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->w2, 62.5);
    EXPECT_EQ(e->sys_profil->ID_SYS_STR, 0);
    EXPECT_EQ(e->color.name, QStringLiteral("brown"));
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(s2, 0);

    // The id was appended first, so it is at index 0. One above the largest allowed number must
    // give no bar at all.
    attrs[0] = QXmlStreamAttribute(QStringLiteral("id"), QString::number(TQXIzd::MaxId + 1));
    EXPECT_FALSE(TQXElem::LoadFromXml(attrs, &izd, kontur, s1, s2, records));
}

} // namespace
