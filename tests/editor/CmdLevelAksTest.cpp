/*
 * Runs the level, equalising, mirror, accessory and net commands on small products built in code,
 * with no window. A test turns a product into a document, opens it in the shared controller,
 * selects objects by id, calls the command and reads the result from ctl.FIzd. ScriptedDialogs
 * supplies the answers and records what was offered, while MsgRecorder collects the messages.
 * Opening a document leaves the undo count at 1, so the counts checked later show how many steps
 * were recorded since then, and an unchanged count means that a command recorded nothing.
 */
#include "CmdTestSupport.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdAks.h"
#include "editor/CmdLevel.h"
#include "editor/CmdSplitElem.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

using namespace edtest;

namespace {

class CmdLevelAksTest : public EditorTest
{
protected:
    // Collects the loose points that level splitting leaves on the contours. They come out contour
    // by contour, not in the order in which they were made, and the expected lists below rely on
    // that.
    QList<TCadPoint> Points() const
    {
        QList<TCadPoint> out;
        for (const auto &k : ctl.FIzd->konturs)
            for (const auto &s : k->soeds)
                if (s->tip_soed == TQXSoed::TipPoint)
                    out.append(s->Point());
        return out;
    }
    // Recognises an impost by its first end, which meets another bar in a T joint; frame bars meet
    // in corners. Returns 0 when the first contour has none.
    int ImpostId() const
    {
        for (const auto &e : ctl.FIzd->konturs[0]->elems)
            if (e->soed1->tip_soed == TQXSoed::TipT)
                return e->id;
        return 0;
    }
    ScriptedDialogs dialogs;
};

// The second frame's right bar.
constexpr int RightOfSecond = 23;

TEST_F(CmdLevelAksTest, LevelSplitOffersTheCommonBandAndMarksEachBar)
{
    // The second frame's bar spans heights 200 to 1200 and the first frame's 0 to 1500. They share
    // 200 to 1200, whose middle, 700, is the height the dialog must offer.
    Open(Document([](TQXIzd &izd) { TwoFrames(izd, 200, 1200, false); }));
    Select({Left, RightOfSecond});
    dialogs.koord = {0, 700, 2000, 700};
    ASplitLevelExecute(ctl, dialogs);
    EXPECT_EQ(dialogs.offered_koord, (std::array<double, 4>{0, 700, 2000, 700}));
    EXPECT_EQ(Points(), (QList<TCadPoint>{{0, 700, 0}, {2000, 700, 0}}));
    // The first contour's point must hang on the selected left bar, not merely lie at the same
    // coordinates.
    for (const auto &j : ctl.FIzd->konturs[0]->soeds) {
        if (j->tip_soed == TQXSoed::TipPoint) {
            EXPECT_EQ(j->elem1, Obj(Left));
        }
    }
    EXPECT_EQ(ctl.undo.Count(), 2);

    // A level the second bar does not reach marks only the first.
    dialogs.koord = {0, 1400, 2000, 1400};
    // 1400 is above the second bar's top at 1200 but below the first one's at 1500, so a single
    // point is added. It is listed before the second frame's older point because it belongs to the
    // first contour.
    ASplitLevelExecute(ctl, dialogs);
    EXPECT_EQ(Points(), (QList<TCadPoint>{{0, 700, 0}, {0, 1400, 0}, {2000, 700, 0}}));

    // One vertical bar: the whole width of the product is offered; Cancel.
    Select({Left});
    // An empty answer stands for Cancel. The offer is recorded all the same: 750 is the middle of
    // the single 1500 high bar, and 2000 the width of both frames together.
    dialogs.koord.reset();
    const QByteArray before = Doc(*ctl.FIzd);
    ASplitLevelExecute(ctl, dialogs);
    EXPECT_EQ(dialogs.offered_koord, (std::array<double, 4>{0, 750, 2000, 750}));
    EXPECT_EQ(Doc(*ctl.FIzd), before);
    EXPECT_EQ(ctl.undo.Count(), 3);

    // Two horizontal bars at different heights.
    Select({Bottom, Top});
    MsgRecorder boxes;
    // The counter runs on from the calls above, so only its difference shows that the message came
    // instead of the dialog.
    const int asked = dialogs.asked;
    ASplitLevelExecute(ctl, dialogs);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorNoCommonLevel)});
    EXPECT_EQ(dialogs.asked, asked);
}

TEST_F(CmdLevelAksTest, EqualisingMirrorAndViewTurn)
{
    Open(Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        build::SplitByImpost(izd, r, 300, 1500);
    }));
    const int impost = ImpostId();
    // Finds the impost by id at each call, so the value is read from the product as it stands
    // after the latest command.
    auto impostX = [&] { return static_cast<TQXElem *>(Obj(impost))->soed1->x; };
    MsgRecorder boxes;
    // One filling cannot be equalised: nothing is pushed.
    Select({18});
    ASinhronizeExecute(ctl);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorEqualizeLightFailed)});
    EXPECT_EQ(ctl.undo.Count(), 1);
    EXPECT_EQ(impostX(), 300);

    AMirrorExecute(ctl);
    // Mirroring may shift the product as a whole, so positions are measured from its leftmost
    // corner. An impost at 300 in a width of 1000 has to end up 700 from the left.
    float min_x = 1e9f;
    for (const auto &j : ctl.FIzd->konturs[0]->soeds)
        if (j->tip_soed == TQXSoed::TipCorner)
            min_x = std::min(min_x, j->x);
    EXPECT_NEAR(impostX() - min_x, 700, 0.5);
    EXPECT_EQ(ctl.undo.Count(), 2);

    Select({18, 23});
    ASinhronize2Execute(ctl);
    EXPECT_NEAR(impostX() - min_x, 500, 0.5);
    EXPECT_EQ(ctl.undo.Count(), 3);
    // Puts the impost off centre again for the second equalising command. Both ends are moved so
    // that it stays upright. This edit by hand adds no undo entry, hence the count goes from 3 to
    // 4 with the command alone.
    static_cast<TQXElem *>(Obj(impost))->soed1->x = min_x + 300;
    static_cast<TQXElem *>(Obj(impost))->soed2->x = min_x + 300;
    ctl.RshIzd();
    ASinhronizeExecute(ctl);
    EXPECT_NEAR(impostX() - min_x, 500, 0.5);
    EXPECT_EQ(ctl.undo.Count(), 4);
    // The one message is still that of the failed attempt with a single filling.
    EXPECT_EQ(boxes.shown().size(), 1);

    // Turning the view takes the given pan and turning it back resets the pan to 0. The product is
    // not touched, so the undo count stays at 4.
    ARotate180Execute(ctl, 1234);
    EXPECT_EQ(ctl.view.angle, 180);
    EXPECT_EQ(ctl.view.pan_x, 1234);
    ARotate180Execute(ctl, 1234);
    EXPECT_EQ(ctl.view.angle, 0);
    EXPECT_EQ(ctl.view.pan_x, 0);
    EXPECT_EQ(ctl.undo.Count(), 4);
}

TEST_F(CmdLevelAksTest, AccessoriesAreLaidOnTheSelectedBarsWithTheRight)
{
    OpenRectangle();
    Select({Bottom, Top});
    dialogs.aks = TSelectAksAnswer{1, 1, 250, {"Крепление=Саморез"}, true, 20, 30};
    // Without right_aks the command stops before it asks, even though bars are selected and an
    // answer is ready.
    AAddAksExecute(ctl, dialogs);
    EXPECT_EQ(dialogs.asked, 0);
    EXPECT_TRUE(ctl.FIzd->akss.empty());

    // With the right granted, an empty selection is the next thing to stop the command, this time
    // with a message.
    ctl.right_aks = true;
    ctl.FIzd->ClearSelection();
    MsgRecorder boxes;
    AAddAksExecute(ctl, dialogs);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorNothingSelected)});

    Select({Bottom, Top});
    AAddAksExecute(ctl, dialogs);
    ASSERT_EQ(ctl.FIzd->akss.size(), 2u);
    const TQXAks &a = *ctl.FIzd->akss[0];
    // An accessory runs against the direction of its bar: the bottom bar goes from right to left
    // and its accessory from the left corner to the right one. The top bar goes from left to
    // right, so its accessory starts at the top right corner.
    EXPECT_EQ(a.soed1->id, CornerBL);
    EXPECT_EQ(a.soed2->id, CornerBR);
    EXPECT_EQ(ctl.FIzd->akss[1]->soed1->id, CornerTR);
    EXPECT_EQ(a.aks_nabor.id_nabor, 1);
    EXPECT_EQ(a.color.id_color, 1);
    EXPECT_EQ(a.l1, 20);
    EXPECT_EQ(a.l2, 30);
    EXPECT_EQ(a.r, 0);
    EXPECT_EQ(a.w_mat_x, 250);
    EXPECT_FALSE(a.is_front);
    EXPECT_EQ(a.params, QStringList{"Крепление=Саморез"});
    EXPECT_EQ(ctl.Counts().Total(), 0);
    EXPECT_EQ(ctl.undo.Count(), 2);
}

// A narrow frame standing on the top bar of a wide one, from x0 to x1, with
// a sill along the wide frame's top.
void NarrowOnWide(TQXIzd &izd, double x0, double x1)
{
    build::Rect wide = build::Rectangle(izd, 2000, 1000);
    build::Rect narrow = build::Rectangle(izd, x1 - x0, 1000);
    // The narrow frame is built at the origin and then lifted onto the wide one by moving its
    // corners. With x0 500 and x1 1500 it is 1000 wide and stands from 500 to 1500 at height 1000.
    for (TQXSoed *j : narrow.j) {
        j->x += float(x0);
        j->y += 1000;
    }
    // The joint that couples the frames runs from x1 back to x0, the way the narrow frame's bottom
    // bar runs. Its ends mark where the accessory command has to cut.
    auto s = std::make_unique<TQXSoed>(TQXSoed::TipKontur, x1, 1000, 0, &izd, nullptr, 0);
    s->x2 = float(x0);
    s->y2 = 1000;
    s->elem1 = narrow.e[0];
    s->elem2 = wide.e[2];
    izd.AddSoed(std::move(s));
    izd.AddAks(std::make_unique<TQXAks>(1, wide.j[3], wide.j[2], &izd, 0, 10, 20, 0, izd.color));
}

TEST_F(CmdLevelAksTest, AccessoryIsCutWhereTheFrameAboveBeginsAndEnds)
{
    Open(Document([](TQXIzd &izd) { NarrowOnWide(izd, 500, 1500); }));
    const int sill = ctl.FIzd->akss[0]->id;
    Select({sill});
    AInsSoedExecute(ctl);
    ASSERT_EQ(ctl.FIzd->akss.size(), 2u);
    // The pieces are listed along the old sill, which ran from the top right corner to the top
    // left one, so the right piece comes first. The stretch under the narrow frame, 500 to 1500,
    // gets no accessory.
    const TQXAks &right = *ctl.FIzd->akss[0];
    const TQXAks &left = *ctl.FIzd->akss[1];
    EXPECT_EQ(right.soed1->id, CornerTR);
    EXPECT_EQ(right.soed2->tip_soed, TQXSoed::TipAks);
    EXPECT_EQ(right.soed2->Point(), (TCadPoint{1500, 1000, 0}));
    // The sill had l1 10 and l2 20. The right piece keeps the 20 and the left piece the 10, and
    // their other values become 0.
    EXPECT_EQ(right.l1, 0);
    EXPECT_EQ(right.l2, 20);
    EXPECT_EQ(left.soed1->Point(), (TCadPoint{500, 1000, 0}));
    EXPECT_EQ(left.soed2->id, CornerTL);
    EXPECT_EQ(left.l1, 10);
    EXPECT_EQ(left.l2, 0);
    EXPECT_EQ(right.soed2->elem2, Obj(Top));
    EXPECT_FALSE(Obj(sill));
    EXPECT_EQ(ctl.undo.Count(), 2);

    // 50 from the right end: only the left piece is made.
    Open(Document([](TQXIzd &izd) { NarrowOnWide(izd, 500, 1950); }));
    // The narrow frame now ends at 1950 on a bar 2000 long, so the right remainder would measure
    // just 50.
    Select({ctl.FIzd->akss[0]->id});
    AInsSoedExecute(ctl);
    ASSERT_EQ(ctl.FIzd->akss.size(), 1u);
    EXPECT_EQ(ctl.FIzd->akss[0]->soed2->id, CornerTL);

    // A sill along a bar no other frame adjoins.
    Open(Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        izd.AddAks(std::make_unique<TQXAks>(1, r.j[1], r.j[0], &izd, 0, 0, 0, 0, izd.color));
    }));
    Select({ctl.FIzd->akss[0]->id});
    const QByteArray before = Doc(*ctl.FIzd);
    MsgRecorder boxes;
    AInsSoedExecute(ctl);
    // With no frame adjoining the bar there is no place to cut, and the command reports it without
    // changing the document or the undo count.
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorAccessoryOneElement)});
    EXPECT_EQ(Doc(*ctl.FIzd), before);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

// Two sills end to end along the bottom of a 2000 wide frame, meeting at an
// anchor at the foot of an impost.
void TwoSills(TQXIzd &izd)
{
    build::Rect r = build::Rectangle(izd, 2000, 1500);
    build::Split s = build::SplitByImpost(izd, r, 1000, 1500);
    auto anchor = std::make_unique<TQXSoed>(TQXSoed::TipAks, 1000, 0, 0, &izd, nullptr, 0);
    anchor->elem1 = s.impost;
    anchor->elem2 = r.e[0];
    // The product takes ownership of the anchor and hands back a plain pointer, which both sills
    // then use as their common end.
    TQXSoed *a = izd.AddSoed(std::move(anchor));
    izd.AddAks(std::make_unique<TQXAks>(1, r.j[0], a, &izd, 0, 5, 0, 0, izd.color));
    izd.AddAks(std::make_unique<TQXAks>(1, a, r.j[1], &izd, 0, 0, 7, 0, izd.color));
}

TEST_F(CmdLevelAksTest, TwoSillsJoinIntoTheFirstSpanningTheOuterAnchors)
{
    Open(Document(TwoSills));
    const int q = ctl.FIzd->akss[0]->id;
    const int p = ctl.FIzd->akss[1]->id;
    Select({q});
    MsgRecorder boxes;
    ALinkElemExecute(ctl);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorSelectTwoAccessories)});
    EXPECT_EQ(ctl.undo.Count(), 1);

    Select({q, p});
    ALinkElemExecute(ctl);
    ASSERT_EQ(ctl.FIzd->akss.size(), 1u);
    const TQXAks &joined = *ctl.FIzd->akss[0];
    // The first sill is the one that survives, with its id, and is stretched to the far end of the
    // second.
    EXPECT_EQ(joined.id, q);
    EXPECT_EQ(joined.soed1->id, CornerBR);
    EXPECT_EQ(joined.soed2->id, CornerBL);
    // Both values come from the first sill, 5 and 0; the second sill's l2 of 7 is not carried
    // over.
    EXPECT_EQ(joined.l1, 5);
    EXPECT_EQ(joined.l2, 0);
    // The anchor where the sills met stays in the product after the join.
    EXPECT_EQ(ctl.FIzd->soeds.size(), 1u);
    EXPECT_EQ(ctl.undo.Count(), 2);
}

TEST_F(CmdLevelAksTest, AccessoryListBindsUnbindsAndDeletes)
{
    Open(Document(TwoSills));
    const int first = ctl.FIzd->akss[0]->id;
    // The flags go by position in the accessory list. With none set nothing changes, so no undo
    // step is recorded.
    AksListBind(ctl, {false, false}, false);
    EXPECT_EQ(ctl.undo.Count(), 1);
    AksListBind(ctl, {false, true}, false);
    EXPECT_FALSE(ctl.FIzd->akss[0]->is_del);
    EXPECT_TRUE(ctl.FIzd->akss[1]->is_del);
    // Binding clears is_del on the marked rows, and it does no harm to the first one, which was
    // already bound. The call counts as one step however many rows are marked.
    AksListBind(ctl, {true, true}, true);
    EXPECT_FALSE(ctl.FIzd->akss[1]->is_del);
    EXPECT_EQ(ctl.undo.Count(), 3);

    AksListDelete(ctl, {false, true});
    ASSERT_EQ(ctl.FIzd->akss.size(), 1u);
    EXPECT_EQ(ctl.FIzd->akss[0]->id, first);
    // The buttons leave the anchors.
    EXPECT_EQ(ctl.FIzd->soeds.size(), 1u);
    AksListDeleteAll(ctl, 1);
    EXPECT_TRUE(ctl.FIzd->akss.empty());
    EXPECT_EQ(ctl.undo.Count(), 5);
}

TEST_F(CmdLevelAksTest, NetIsSetOnASashOnly)
{
    OpenRectangle();
    Select({Glass});
    // The glass sits directly in the frame, so the command ends without asking.
    ASelectMoskExecute(ctl, dialogs);
    EXPECT_EQ(dialogs.asked, 0);

    Open(Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        // Walks over a copy of the filling's joint list, because removing a joint may change the
        // list itself. The joints go before the filling, which they belong to, and the sash then
        // takes the empty opening.
        for (TQXSoed *j : std::vector<TQXSoed *>(r.zapoln->soeds))
            r.kontur->RemoveSoed(j);
        r.kontur->RemoveZapoln(r.zapoln);
        build::Sash s = build::AddSash(izd, *r.kontur, r.e, 0, 0, 1000, 1500);
        s.kontur->id_mosk = 2;
        s.kontur->mosk_params = {"Москитная сетка=Да"};
    }));
    const TQXKontur &sash = *ctl.FIzd->konturs[1];
    // The filling is selected, not the sash. The command has to find the contour that owns it and
    // offer that contour's net and parameters.
    Select({sash.zapolns[0]->id});
    const QByteArray before = Doc(*ctl.FIzd);
    ASelectMoskExecute(ctl, dialogs);
    EXPECT_EQ(dialogs.offered_mosk, 2);
    EXPECT_EQ(dialogs.offered_params, QStringList{"Москитная сетка=Да"});
    EXPECT_EQ(Doc(*ctl.FIzd), before);
    EXPECT_EQ(ctl.undo.Count(), 1);

    // Until now there was no scripted answer, which counted as Cancel. An answer of 0 is a real
    // choice: it takes the net off, clears its parameters and is recorded as a step.
    dialogs.mosk_id = 0;
    dialogs.mosk_params = {};
    ASelectMoskExecute(ctl, dialogs);
    EXPECT_EQ(ctl.FIzd->konturs[1]->id_mosk, 0);
    EXPECT_TRUE(ctl.FIzd->konturs[1]->mosk_params.isEmpty());
    EXPECT_EQ(ctl.undo.Count(), 2);
}

} // namespace
