/*
 * Checks the commands that cut a bar, put a connector between two frames and fill an opening with
 * sliding sashes. The products are built in code, opened through the shared controller and
 * selected by id, and AInsSoedExecute picks its action from what is selected. The tests then
 * follow the links between bars, joints and fillings, since a cut that places the points correctly
 * can still leave a link to the wrong bar. Refused or cancelled commands must leave both the
 * document and the undo count as they were.
 */
#include "CmdTestSupport.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdRazdv.h"
#include "editor/CmdSplitElem.h"
#include "editor/CmdSplitKontur.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <cmath>

using namespace edtest;

namespace {

class CmdSplitTest : public EditorTest
{
protected:
    // Counts the joints of one kind in a contour; each comparison adds 1 or 0 to the sum.
    static int Count(const TQXKontur &k, int tip)
    {
        int n = 0;
        for (const auto &s : k.soeds)
            n += s->tip_soed == tip;
        return n;
    }
};

TEST_F(CmdSplitTest, BottomBarIsCutAtItsMiddle)
{
    OpenRectangle();
    Select({Bottom});
    AInsSoedExecute(ctl);
    const TQXKontur &k = *ctl.FIzd->konturs[0];
    // One more bar brings one more corner, so the closed outline goes from four of each to five.
    ASSERT_EQ(k.elems.size(), 5u);
    EXPECT_EQ(Count(k, TQXSoed::TipCorner), 5);
    const auto *bottom = static_cast<TQXElem *>(Obj(Bottom));
    const TQXElem *half = k.elems.back().get();
    // The bar runs from x 1000 to 0, so its middle is 500. The old bar keeps its id and the first
    // half, from the right corner to the cut; the new one is appended and runs on to the left
    // corner.
    EXPECT_EQ(bottom->soed2->x, 500);
    EXPECT_EQ(bottom->soed2->y, 0);
    EXPECT_EQ(bottom->soed2, half->soed1);
    EXPECT_EQ(half->soed2->id, CornerBL);
    // The far corner belonged to the old bar and must now name the new one.
    EXPECT_EQ(half->soed2->elem1, half);
    EXPECT_EQ(half->mat->id_mat, bottom->mat->id_mat);
    const TQXZapoln &z = *k.zapolns[0];
    // The filling rests on each bar through a joint of its own, so it needs a fifth one, placed
    // right after that of the shortened bar to keep the outline in order.
    ASSERT_EQ(z.soeds.size(), 5u);
    EXPECT_EQ(z.soeds[0]->elem2, bottom);
    EXPECT_EQ(z.soeds[1]->elem2, half);
    EXPECT_EQ(ctl.undo.Count(), 2);
}

TEST_F(CmdSplitTest, ArcIsCutAtHalfItsAngleAndBothHalvesBulgeTheSameWay)
{
    Open(Document([](TQXIzd &izd) { build::Rectangle(izd, 1000, 1500, 200); }));
    const auto *top = static_cast<TQXElem *>(Obj(Top));
    ASSERT_GT(top->h, 0);
    // The old radius and centre are copied before the cut because the command changes the bar. For
    // a width of 1000 and a rise of 200 the radius is (500 * 500 + 200 * 200) / 400 = 725.
    const double r = top->r;
    const TCadPoint c = top->arc_centre;
    Select({Top});
    AInsSoedExecute(ctl);
    top = static_cast<TQXElem *>(Obj(Top));
    const TQXElem *half = ctl.FIzd->konturs[0]->elems.back().get();
    // The crown of the arc, and two equal flatter arcs on the same side.
    EXPECT_NEAR(top->soed2->x, 500, 0.01);
    // The sides are 1500 high and the arc rises 200 above them, so its crown is at 1700.
    EXPECT_NEAR(top->soed2->y, 1700, 0.01);
    EXPECT_NEAR(std::hypot(top->soed2->x - c.x, top->soed2->y - c.y), r, 0.01);
    EXPECT_GT(top->h, 0);
    EXPECT_NEAR(half->h, top->h, 1e-9);
    // Each half keeps the radius of 725 over a shorter chord of about 538.5, which gives a rise of
    // about 51.9. The sign of h tells the side to which the arc bulges, so it must stay positive.
    EXPECT_LT(top->h, 200);
    EXPECT_NEAR(half->r, r, 0.01);
}

TEST_F(CmdSplitTest, TouchingBarsOfTwoFramesGetAConnector)
{
    Open(Document([](TQXIzd &izd) { TwoFrames(izd); }));
    // Kept as an id because the command removes this joint, after which a pointer to it could not
    // be used.
    const int old_joint = ctl.FIzd->soeds[0]->id;
    Select({Right, 21});
    AInsSoedExecute(ctl);
    ASSERT_EQ(ctl.FIzd->konturs.size(), 3u);
    const TQXKontur &c = *ctl.FIzd->konturs[2];
    // The connector is a contour of its own at the top level: a single bar with two free ends
    // instead of corners.
    EXPECT_FALSE(c.parent_kontur);
    ASSERT_EQ(c.elems.size(), 1u);
    EXPECT_EQ(Count(c, TQXSoed::TipFree), 2);
    const TQXElem *l = c.elems[0].get();
    // Laid along the former joint; the adjacency then places it beside the
    // first frame's bar.
    EXPECT_EQ(l->soed1->x, l->soed2->x);
    EXPECT_NEAR(l->soed1->x, 1000, 60);
    EXPECT_EQ(l->soed1->y, 0);
    EXPECT_EQ(l->soed2->y, 1500);
    EXPECT_FALSE(Obj(old_joint));
    ASSERT_EQ(ctl.FIzd->soeds.size(), 2u);
    // The one coupling gives way to two, and the connector is the second bar of the first and the
    // first bar of the second. This keeps the chain from the left frame to the right one in order.
    EXPECT_EQ(ctl.FIzd->soeds[0]->elem1, Obj(Right));
    EXPECT_EQ(ctl.FIzd->soeds[0]->elem2, l);
    EXPECT_EQ(ctl.FIzd->soeds[1]->elem1, l);
    EXPECT_EQ(ctl.FIzd->soeds[1]->elem2, Obj(21));
    for (const auto &k : ctl.FIzd->konturs)
        for (const auto &e : k->elems)
            EXPECT_FALSE(e->selected);
    EXPECT_EQ(ctl.undo.Count(), 2);
}

TEST_F(CmdSplitTest, NothingHappensWithoutSelectionOrSharedJointOrForImposts)
{
    Open(Document([](TQXIzd &izd) {
        TwoFrames(izd);
        // The builder that splits by an impost wants the description of a rectangle, so one is put
        // together from the first frame's contour, its four bars and its filling.
        build::Rect r{izd.konturs[0].get()};
        for (int i = 0; i < 4; ++i)
            r.e[i] = izd.konturs[0]->elems[std::size_t(i)].get();
        r.zapoln = izd.konturs[0]->zapolns[0].get();
        build::SplitByImpost(izd, r, 400, 1500);
    }));
    const QByteArray before = Doc(*ctl.FIzd);
    MsgRecorder boxes;
    ctl.FIzd->ClearSelection();
    ctl.UpdateSelection();
    AInsSoedExecute(ctl);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorSelectSplitObject)});
    int impost = 0;
    for (const auto &e : ctl.FIzd->konturs[0]->elems)
        if (e->soed1->tip_soed == TQXSoed::TipT)
            impost = e->id;
    // Two cases that are refused without a message: bars of different frames that do not touch,
    // and an impost. The message count therefore stays at the 1 from the empty selection.
    for (std::initializer_list<int> ids : {std::initializer_list<int>{Left, 21},
                                           std::initializer_list<int>{impost}}) {
        Select(ids);
        AInsSoedExecute(ctl);
    }
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(Doc(*ctl.FIzd), before);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

TEST_F(CmdSplitTest, SlidingUnitReplacesTheFillingByEqualSashes)
{
    OpenRectangle();
    const auto *glass = static_cast<TQXZapoln *>(Obj(Glass));
    // The opening's limits are copied now because the filling is removed once the sashes go in.
    const double x0 = glass->x_min, x1 = glass->x_max, y0 = glass->y_min, y1 = glass->y_max;
    Select({Glass});
    ScriptedDialogs dialogs;
    // Cancel first: nothing changes.
    const QByteArray before = Doc(*ctl.FIzd);
    AInsRazdvExecute(ctl, dialogs);
    EXPECT_EQ(dialogs.offered_sys, 1);
    EXPECT_EQ(Doc(*ctl.FIzd), before);
    EXPECT_EQ(ctl.undo.Count(), 1);

    // Asks for three sashes with fittings 7 and variant 2. In each row the first cell is the name
    // and the others hold one value per sash. The plane row ends up in n_pl, and the last two rows
    // become the name=value parameters of the sashes.
    dialogs.razdv = TRazdvAnswer{7, 2, 3,
                                 {{"№ створки", "1", "2", "3"},
                                  {"№ плоскости", "1", "2", "1"},
                                  {"Цвет уплотнителя", "Черный", "Серый", "Черный"},
                                  {"Ручка", "Да", "Нет", ""}}};
    AInsRazdvExecute(ctl, dialogs);
    const TQXIzd &izd = *ctl.FIzd;
    ASSERT_EQ(izd.konturs.size(), 4u);
    const TQXKontur &frame = *izd.konturs[0];
    EXPECT_TRUE(frame.zapolns.empty());
    // Just the four corners remain; the joints that held the filling have gone with it.
    EXPECT_EQ(frame.soeds.size(), 4u);
    // Per sash its bottom, left and top bar, and the last one's right bar.
    EXPECT_EQ(izd.soeds.size(), 10u);
    double width = -1;
    for (int i = 1; i <= 3; ++i) {
        const TQXKontur &s = *izd.konturs[std::size_t(i)];
        EXPECT_EQ(s.parent_kontur, &frame);
        EXPECT_TRUE(s.is_stv);
        EXPECT_EQ(s.stv_tip, 4);
        EXPECT_EQ(s.stv_id_furn, 7);
        EXPECT_EQ(s.stv_id_furn_var, 2);
        EXPECT_EQ(s.stv_id_furn_name, QStringLiteral("Раздвижка"));
        EXPECT_EQ(s.stv_id_furn_var_name, QStringLiteral("test system"));
        EXPECT_EQ(s.elems.size(), 4u);
        ASSERT_EQ(s.zapolns.size(), 1u);
        EXPECT_EQ(s.zapolns[0]->soeds.size(), 4u);
        EXPECT_EQ(s.n_pl, i == 2 ? 2 : 1);
        // Equal widths as laid; placed in the opening, an inner sash differs
        // only by the overlaps at its sides.
        const double sw = s.soeds[0]->x - s.soeds[1]->x;
        // The first sash sets the width that the other two are compared with.
        if (width < 0)
            width = sw;
        EXPECT_NEAR(sw, width, 2 * build::SashOverlap);
        // Each sash has to stay within its own third of the opening, give or take 1. The second
        // one, for example, lies between one third and two thirds of the way from x0 to x1.
        EXPECT_GT(s.soeds[1]->x, x0 + (i - 1) * (x1 - x0) / 3 - 1);
        EXPECT_LT(s.soeds[0]->x, x0 + i * (x1 - x0) / 3 + 1);
        EXPECT_GT(s.soeds[2]->y, y1 - 20);
        EXPECT_LT(s.soeds[1]->y, y0 + 20);
    }
    EXPECT_EQ(izd.konturs[1]->stv_params,
              (QStringList{"Цвет уплотнителя=Черный", "Ручка=Да"}));
    EXPECT_EQ(izd.konturs[2]->stv_params,
              (QStringList{"Цвет уплотнителя=Серый", "Ручка=Нет"}));
    // An empty cell still gives a parameter, with nothing after the equals sign.
    EXPECT_EQ(izd.konturs[3]->stv_params, (QStringList{"Цвет уплотнителя=Черный", "Ручка="}));
    // Neighbours joined: sash 2's left bar to sash 1's right, its right bar
    // to sash 3's left; the outer ones to the frame's sides.
    auto joined = [&](const TCadObject *a, const TCadObject *b) {
        // The order counts: a joint holds the sash's own bar first and the neighbour's or the
        // frame's bar second.
        for (const auto &s : izd.soeds)
            if (s->elem1 == a && s->elem2 == b)
                return true;
        return false;
    };
    EXPECT_TRUE(joined(izd.konturs[1]->elems[1].get(), Obj(Left)));
    EXPECT_TRUE(joined(izd.konturs[2]->elems[1].get(), izd.konturs[1]->elems[3].get()));
    EXPECT_TRUE(joined(izd.konturs[3]->elems[1].get(), izd.konturs[2]->elems[3].get()));
    EXPECT_TRUE(joined(izd.konturs[3]->elems[3].get(), Obj(Right)));
    EXPECT_TRUE(joined(izd.konturs[2]->elems[0].get(), Obj(Bottom)));
    EXPECT_TRUE(joined(izd.konturs[2]->elems[2].get(), Obj(Top)));
    EXPECT_FALSE(izd.konturs[1]->elems[0]->selected);
    EXPECT_EQ(ctl.undo.Count(), 2);
}

TEST_F(CmdSplitTest, SlidingUnitNeedsFourStraightSides)
{
    Open(Document([](TQXIzd &izd) { build::Rectangle(izd, 1000, 1500, 200); }));
    Select({Glass});
    ScriptedDialogs dialogs;
    dialogs.razdv = TRazdvAnswer{7, 2, 2, {}};
    AInsRazdvExecute(ctl, dialogs);
    // The arched top rules the opening out before the dialog is shown, so the ready answer is
    // never asked for.
    EXPECT_EQ(dialogs.asked, 0);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

// The connector is laid along the coupling from its first point, which lies
// at the start of the coupling's first bar: up beside the right frame after
// a cut, down beside the left frame of two frames built side by side.
TEST_F(CmdSplitTest, ConnectorLiesBetweenTheTwoFramesWhicheverWayItRuns)
{
    const struct
    {
        const char *name;
        bool cut;
        double width, height;
    } cases[] = {{"window cut in two", true, 2400, 1400}, {"frames built side by side", false, 2000, 1500}};
    // Makes the controller recalculate through the product itself, so that the positions measured
    // below are the ones Recalc gives.
    ctl.recalc = [](TQXIzd &izd, bool skip_spec) { izd.Recalc(skip_spec); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cut) {
            Open(Document([&](TQXIzd &izd) { build::Rectangle(izd, c.width, c.height); }));
            // The cutting line at x 1200 reaches 100 past the frame at both ends, from -100 to
            // 1500 for a height of 1400, so it crosses the bottom and the top bar completely.
            SplitKonturByLine(ctl, ctl.FIzd->konturs[0].get(), 1200, -100, 1200, 1500);
        } else {
            Open(Document([](TQXIzd &izd) { TwoFrames(izd); }));
        }
        ASSERT_EQ(ctl.FIzd->konturs.size(), 2u);
        ASSERT_EQ(ctl.FIzd->soeds.size(), 1u);
        const TQXSoed *coupling = ctl.FIzd->soeds[0].get();
        // Read before the command runs, because inserting the connector replaces this coupling.
        const double gap = coupling->SprRshPrilZag.delta_w;
        Select({coupling->id});
        AInsSoedExecute(ctl);

        // The bars the frames were coupled by, left and right of the connector.
        ASSERT_EQ(ctl.FIzd->konturs.size(), 3u);
        const TQXElem *l = ctl.FIzd->konturs[2]->elems[0].get();
        const TQXElem *left = nullptr;
        const TQXElem *right = nullptr;
        // Looks for the upright bars at least 100 away from the outer sides, which leaves the two
        // that face the connector. The left frame's right bar runs downwards, at 270 degrees, and
        // the right frame's left bar runs upwards, so the angle tells them apart.
        for (int i = 0; i < 2; ++i)
            for (const auto &e : ctl.FIzd->konturs[std::size_t(i)]->elems)
                if (e->soed1->x == e->soed2->x && e->soed1->x > 100 && e->soed1->x < c.width - 100)
                    (e->alp_gor == 270 ? left : right) = e.get();
        ASSERT_TRUE(left && right);
        const double half = l->w_mat / 2;
        ASSERT_GT(half, 0);
        EXPECT_EQ(l->soed1->x, l->soed2->x);
        // From left to right there are the left bar, a gap, the connector, a gap and the right
        // bar. The connector's points lie on its axis, hence half its width is taken off on either
        // side.
        EXPECT_NEAR(l->soed1->x - half - left->soed1->x, gap, 0.01);
        EXPECT_NEAR(right->soed1->x - (l->soed1->x + half), gap, 0.01);
        // The connector may run up or down, so its lower and upper ends are compared without
        // regard to which point comes first.
        EXPECT_NEAR(std::min(l->soed1->y, l->soed2->y), 0, 0.01);
        EXPECT_NEAR(std::max(l->soed1->y, l->soed2->y), c.height, 0.01);
        // The outer bars stay where the window was.
        EXPECT_EQ(ctl.FIzd->minX, 0);
        // Room for the connector has to come from the inner bars; the overall width must stay
        // exactly what it was, 2400 or 2000.
        EXPECT_EQ(ctl.FIzd->maxX, c.width);
        for (const auto &s : ctl.FIzd->soeds)
            EXPECT_TRUE(s->IsKonturSoedValid());
        // Recalculating again leaves everything where it is.
        const QByteArray placed = Doc(*ctl.FIzd);
        // Recalculation must have settled: if a second pass still moved something, the product
        // would creep a little with each later command.
        ctl.FIzd->Recalc(true);
        EXPECT_TRUE(Doc(*ctl.FIzd) == placed);
    }
}

} // namespace
