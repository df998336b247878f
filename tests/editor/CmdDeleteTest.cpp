/*
 * Runs the delete command, ADelElemExecute, on small products and checks which contours, bars,
 * joints, fillings and accessories survive. A test opens a product, marks its targets by selection
 * or by a click, runs the command and reads the product back from the controller. The depth of the
 * undo stack is checked alongside: opening leaves one snapshot and a deletion that goes through
 * adds one, so a count of 2 means one finished deletion. A refused or abandoned deletion must
 * leave both the serialized product and that depth unchanged. Pointers and ids needed for the
 * later checks are taken before the command runs, since list positions shift when objects go.
 */
#include "CmdTestSupport.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdDelete.h"
#include "editor/CmdRazdv.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

using namespace edtest;

namespace {

class CmdDeleteTest : public EditorTest
{
protected:
    // The product and the stack stay as they were, after the message.
    void ExpectRefused(const QString &message)
    {
        // The whole product is compared in serialized form, so a change in an object the test
        // never names would show up too.
        const QByteArray before = Doc(*ctl.FIzd);
        const int depth = ctl.undo.Count();
        // The recorder has to exist before the command runs. Comparing the full list of texts also
        // fails on a second message, not just on a wrong one.
        MsgRecorder boxes;
        ADelElemExecute(ctl);
        EXPECT_EQ(boxes.texts(), QStringList{message});
        EXPECT_EQ(Doc(*ctl.FIzd), before);
        EXPECT_EQ(ctl.undo.Count(), depth);
    }
    // Takes the joints held by the contour itself; those between contours sit in the product's own
    // list and are not counted. The pointers are borrowed and end with the joint.
    std::vector<TQXSoed *> Joints(const TQXKontur &k, int tip)
    {
        std::vector<TQXSoed *> out;
        for (const auto &s : k.soeds)
            if (s->tip_soed == tip)
                out.push_back(s.get());
        return out;
    }
};

TEST_F(CmdDeleteTest, OnlyFrameParentFrameAndSlidingSashAreRefused)
{
    // Selecting all four bars stands for selecting the contour. It is the product's only one,
    // which is the first reason to refuse.
    OpenRectangle();
    Select({Bottom, Left, Top, Right});
    ExpectRefused(msg(MsgId::EditorLastContourDelete));

    // A frame holding a sash.
    Open(Document([](TQXIzd &izd) {
        // The sash brings the product to two contours, so the rule about the last contour no
        // longer applies and the refusal must come from the frame being a parent.
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        build::AddSash(izd, *r.kontur, r.e, 0, 0, 1000, 1500);
    }));
    Select({Bottom, Left, Top, Right});
    ExpectRefused(msg(MsgId::EditorParentContourDelete));

    // One of two sliding sashes: joined to its neighbour.
    OpenRectangle();
    Obj(Glass)->selected = true;
    ScriptedDialogs dialogs;
    dialogs.razdv = TRazdvAnswer{7, 1, 2, {{"№", "1", "2"}, {"№ плоскости", "1", "2"}}};
    AInsRazdvExecute(ctl, dialogs);
    // The frame and two sashes: index 0 is the frame, index 1 one of the sashes.
    ASSERT_EQ(ctl.FIzd->konturs.size(), 3u);
    const TQXKontur *sash = ctl.FIzd->konturs[1].get();
    ctl.FIzd->ClearSelection();
    for (const auto &e : sash->elems)
        e->selected = true;
    // The flags were set directly on the bars, past the controller, so it has to be brought in
    // line before the command reads the selection.
    ctl.UpdateSelection();
    // The checks of ExpectRefused are written out here because the icon of the box is verified as
    // well.
    const QByteArray before = Doc(*ctl.FIzd);
    const int depth = ctl.undo.Count();
    MsgRecorder boxes;
    ADelElemExecute(ctl);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, msg(MsgId::EditorSlidingSashDelete));
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(Doc(*ctl.FIzd), before);
    EXPECT_EQ(ctl.undo.Count(), depth);
}

TEST_F(CmdDeleteTest, SashGivesItsFrameOneFillingBoundByItsFormerJoints)
{
    Open(Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        r.zapoln->selected = false;
        // The loop runs over a copy of the filling's joint list, so removing joints cannot disturb
        // the iteration. The filling goes after its joints, so none is left pointing at it.
        for (TQXSoed *j : std::vector<TQXSoed *>(r.zapoln->soeds))
            r.kontur->RemoveSoed(j);
        r.kontur->RemoveZapoln(r.zapoln);
        build::AddSash(izd, *r.kontur, r.e, 0, 0, 1000, 1500);
        // A type number set on the product alone: finding 5 on the new filling later proves that
        // it was created from the product's type.
        izd.zapoln.id_zapoln = 5;
    }));
    const TQXKontur *sash = ctl.FIzd->konturs[1].get();
    // The ids of the four sash-to-frame joints, read before the deletion. The new filling must
    // carry the same ids in the same order, which shows that the joints are converted and not
    // replaced by new ones.
    QList<int> pril;
    for (const auto &s : ctl.FIzd->soeds)
        pril.append(s->id);
    ASSERT_EQ(pril.size(), 4);
    ctl.FIzd->ClearSelection();
    for (const auto &e : sash->elems)
        e->selected = true;
    ctl.UpdateSelection();
    ADelElemExecute(ctl);

    ASSERT_EQ(ctl.FIzd->konturs.size(), 1u);
    EXPECT_TRUE(ctl.FIzd->soeds.empty());
    const TQXKontur &frame = *ctl.FIzd->konturs[0];
    ASSERT_EQ(frame.zapolns.size(), 1u);
    const TQXZapoln &z = *frame.zapolns[0];
    EXPECT_EQ(z.zapoln_zag.id_zapoln, 5);
    QList<int> ids;
    QList<int> bars;
    // A converted joint changes its kind, its first end becomes the filling, its second end is the
    // frame bar, and its owner is now the frame, as the product's list is empty.
    for (const TQXSoed *s : z.soeds) {
        ids.append(s->id);
        bars.append(s->elem2->id);
        EXPECT_EQ(s->tip_soed, TQXSoed::TipZapoln);
        EXPECT_EQ(s->elem1, &z);
        EXPECT_EQ(s->kontur, &frame);
    }
    EXPECT_EQ(ids, pril);
    EXPECT_EQ(bars, (QList<int>{Bottom, Left, Top, Right}));
    EXPECT_EQ(ctl.undo.Count(), 2);
}

TEST_F(CmdDeleteTest, FrameTakesItsJointsAndTheAccessoryOnItsCornerAlong)
{
    Open(Document([](TQXIzd &izd) {
        TwoFrames(izd);
        TQXKontur &second = *izd.konturs[1];
        // A sill on the second frame's bottom, another on the first's.
        izd.AddAks(std::make_unique<TQXAks>(1, second.soeds[0].get(), second.soeds[1].get(), &izd, 0, 0, 0, 0,
                                            izd.color));
        TQXKontur &first = *izd.konturs[0];
        izd.AddAks(std::make_unique<TQXAks>(1, first.soeds[0].get(), first.soeds[1].get(), &izd, 0, 0, 0, 0,
                                            izd.color));
    }));
    ASSERT_EQ(ctl.FIzd->akss.size(), 2u);
    // The sill on the first frame was added second, so it sits at index 1 now and moves to index 0
    // once the other is gone. Its id tells the two apart.
    const int kept = ctl.FIzd->akss[1]->id;
    ctl.FIzd->ClearSelection();
    for (const auto &e : ctl.FIzd->konturs[1]->elems)
        e->selected = true;
    ctl.UpdateSelection();
    ADelElemExecute(ctl);
    ASSERT_EQ(ctl.FIzd->konturs.size(), 1u);
    // No joint at product level may outlive the frame that it tied to its neighbour.
    EXPECT_TRUE(ctl.FIzd->soeds.empty());
    ASSERT_EQ(ctl.FIzd->akss.size(), 1u);
    EXPECT_EQ(ctl.FIzd->akss[0]->id, kept);
    EXPECT_EQ(ctl.undo.Count(), 2);
}

TEST_F(CmdDeleteTest, ImpostMergesItsFillingsIntoOneOfTheProductType)
{
    Open(Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        build::Split s = build::SplitByImpost(izd, r, 400, 1500);
        // One half gets a different type, so the merged filling shows where its type comes from:
        // the product's name must win over that of the left half.
        s.left->zapoln_zag.name = QStringLiteral("other type");
    }));
    const TQXKontur &k = *ctl.FIzd->konturs[0];
    int impost = 0;
    // The impost is the bar whose first joint is a T joint; the frame's bars start at corners.
    // With a single impost, the last match is the only one.
    for (const auto &e : k.elems)
        if (e->soed1->tip_soed == TQXSoed::TipT)
            impost = e->id;
    Select({impost});
    ADelElemExecute(ctl);

    ASSERT_EQ(k.zapolns.size(), 1u);
    EXPECT_EQ(k.elems.size(), 4u);
    EXPECT_TRUE(Joints(k, TQXSoed::TipT).empty());
    const TQXZapoln &z = *k.zapolns[0];
    EXPECT_EQ(z.zapoln_zag.name, QStringLiteral("4-16-4"));
    QList<int> bars;
    for (const TQXSoed *s : z.soeds)
        bars.append(s->elem2->id);
    EXPECT_EQ(bars, (QList<int>{Bottom, Left, Top, Right}));
    EXPECT_EQ(Joints(k, TQXSoed::TipZapoln).size(), 4u);
    EXPECT_EQ(ctl.undo.Count(), 2);
    // The controller must not go on holding the id of a bar that no longer exists.
    EXPECT_EQ(ctl.FDragElemObj, 0);
}

TEST_F(CmdDeleteTest, ImpostCarryingAnotherImpostStays)
{
    Open(Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        build::Split s = build::SplitByImpost(izd, r, 400, 1500);
        // A horizontal impost from the left bar to the vertical one.
        TQXKontur &k = *r.kontur;
        // For a T joint, elem2 is the host bar it ends on. The end at x 0 is hosted by the left
        // bar and the end at x 400 by the vertical impost, which makes that impost a host itself.
        TQXSoed *a = build::Joint(k, TQXSoed::TipT, 0, 700);
        a->elem2 = r.e[1];
        TQXSoed *b = build::Joint(k, TQXSoed::TipT, 400, 700);
        b->elem2 = s.impost;
        build::Bar(k, izd.mat_imp, a, b);
    }));
    int vertical = 0;
    // Both imposts have T joints, so equal x at the two ends picks the vertical one: 400 and 400,
    // against 0 and 400 for the horizontal.
    for (const auto &e : ctl.FIzd->konturs[0]->elems)
        if (e->soed1->tip_soed == TQXSoed::TipT && e->soed1->x == e->soed2->x)
            vertical = e->id;
    Select({vertical});
    const QByteArray before = Doc(*ctl.FIzd);
    MsgRecorder boxes;
    ADelElemExecute(ctl);
    // This refusal is silent: no box, no change and no snapshot, unlike the refusals for whole
    // contours.
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(Doc(*ctl.FIzd), before);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

TEST_F(CmdDeleteTest, CornerMergesItsBarsOrIsThrownAwayWhenTheProductTurnsInvalid)
{
    OpenRectangle();
    Click(CornerTR);
    // The click leaves the corner as the pressed joint. That is the target here, with no bar
    // selected.
    ASSERT_EQ(ctl.FDragSoed1, CornerTR);
    ADelElemExecute(ctl);
    const TQXKontur &k = *ctl.FIzd->konturs[0];
    EXPECT_EQ(k.elems.size(), 3u);
    EXPECT_EQ(Joints(k, TQXSoed::TipCorner).size(), 3u);
    EXPECT_EQ(Joints(k, TQXSoed::TipZapoln).size(), 3u);
    const auto *top = static_cast<TQXElem *>(Obj(Top));
    // The right bar is dropped and the top bar takes over its far corner, giving a triangle with
    // three bars, three corners and three filling joints. The corner's elem1 must point back at
    // the top bar, or the joint would refer to a deleted one.
    EXPECT_EQ(top->soed2->id, CornerBR);
    EXPECT_EQ(top->soed2->elem1, top);
    EXPECT_FALSE(Obj(Right));
    EXPECT_EQ(ctl.FDragSoed1, 0);
    EXPECT_EQ(ctl.undo.Count(), 2);

    // A horizontal impost that ends on the right bar loses its host: the
    // deletion is thrown away.
    Open(Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        TQXKontur &k = *r.kontur;
        TQXSoed *a = build::Joint(k, TQXSoed::TipT, 0, 1400);
        a->elem2 = r.e[1];
        TQXSoed *b = build::Joint(k, TQXSoed::TipT, 1000, 1400);
        b->elem2 = r.e[3];
        TQXElem *impost = build::Bar(k, izd.mat_imp, a, b);
        for (TQXSoed *j : std::vector<TQXSoed *>(r.zapoln->soeds))
            k.RemoveSoed(j);
        k.RemoveZapoln(r.zapoln);
        // The single filling is replaced by one below and one above the impost at height 1400. The
        // right bar borders both and carries the impost's end, so merging it away leaves that end
        // without a host.
        build::Filling(k, {r.e[0], r.e[1], impost, r.e[3]});
        build::Filling(k, {r.e[1], r.e[2], r.e[3], impost});
    }));
    Click(CornerTR);
    const QByteArray before = Doc(*ctl.FIzd);
    MsgRecorder boxes;
    ADelElemExecute(ctl);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorActionImpossible)});
    EXPECT_EQ(Doc(*ctl.FIzd), before);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

TEST_F(CmdDeleteTest, DivisionPointGoesAndFillingsOnlyPushASnapshot)
{
    Open(Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        // A division point lies on one bar, named by elem1, and does not cut it; here it is on the
        // left bar at height 700.
        TQXSoed *p = build::Joint(*r.kontur, TQXSoed::TipPoint, 0, 700);
        p->elem1 = r.e[1];
    }));
    int point = 0;
    for (const auto &s : ctl.FIzd->konturs[0]->soeds)
        if (s->tip_soed == TQXSoed::TipPoint)
            point = s->id;
    Click(point);
    ADelElemExecute(ctl);
    EXPECT_FALSE(Obj(point));
    EXPECT_EQ(ctl.undo.Count(), 2);

    Select({Glass});
    const QByteArray before = Doc(*ctl.FIzd);
    ADelElemExecute(ctl);
    // Deleting a filling changes nothing in the product, yet the stack grows from 2 to 3.
    EXPECT_EQ(Doc(*ctl.FIzd), before);
    EXPECT_EQ(ctl.undo.Count(), 3);
}

TEST_F(CmdDeleteTest, AccessoriesGoWithTheirOwnAnchors)
{
    Open(Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        build::Split s = build::SplitByImpost(izd, r, 400, 1500);
        // One anchor shared by two accessories: it ends the first and starts the second, whose
        // other ends are frame corners. It is owned by the product, so the product's joint list
        // holds just this one.
        auto anchor = std::make_unique<TQXSoed>(TQXSoed::TipAks, 400, 0, 0, &izd, nullptr, 0);
        anchor->elem1 = s.impost;
        anchor->elem2 = r.e[0];
        TQXSoed *a = izd.AddSoed(std::move(anchor));
        izd.AddAks(std::make_unique<TQXAks>(1, r.j[0], a, &izd, 0, 0, 0, 0, izd.color));
        izd.AddAks(std::make_unique<TQXAks>(1, a, r.j[1], &izd, 0, 0, 0, 0, izd.color));
    }));
    ASSERT_EQ(ctl.FIzd->akss.size(), 2u);
    // Read before the first deletion, after which the second accessory moves to index 0.
    const int second = ctl.FIzd->akss[1]->id;
    Select({ctl.FIzd->akss[0]->id});
    ADelElemExecute(ctl);
    // The anchor stays while the other accessory lies on it.
    ASSERT_EQ(ctl.FIzd->akss.size(), 1u);
    EXPECT_EQ(ctl.FIzd->soeds.size(), 1u);
    Select({second});
    ADelElemExecute(ctl);
    EXPECT_TRUE(ctl.FIzd->akss.empty());
    // With the last accessory on it gone, the anchor goes too.
    EXPECT_TRUE(ctl.FIzd->soeds.empty());
    EXPECT_EQ(ctl.undo.Count(), 3);
}

} // namespace
