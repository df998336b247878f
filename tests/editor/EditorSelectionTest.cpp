/*
 * Checks how the editor's controller turns what lies under the mouse into a selection, and the
 * selection into enabled commands, armed drags and dialogs. ChooseHit picks one name from the list
 * a hit pass gives; Press changes the selection and arms a drag or a pan, Move carries the pan or
 * the hover on, and Release ends it. Tests that set an object's selected flag themselves call
 * UpdateSelection, which gathers the flags into the ordered list, and then RefreshAfterSelect
 * before they ask Enabled.
 */
#include "EditorFixture.h"

#include "core/Messages.h"
#include "editor/EditorPick.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

using namespace edtest;

namespace {

// A frame split by an impost with a sash in its right opening; the sash's
// filling carries two glazing bars.
void Window(TQXIzd &izd)
{
    // The impost at x = 700 halves the 1400 wide frame. It takes the place of the left bar r.e[1]
    // among the four bars round the right opening, so the sash spans 700 to 1400.
    build::Rect r = build::Rectangle(izd, 1400, 1500);
    build::Split s = build::SplitByImpost(izd, r, 700, 1500);
    TQXElem *const around[4] = {r.e[0], s.impost, r.e[2], r.e[3]};
    build::Sash sash = build::AddSash(izd, *r.kontur, around, 700, 0, 1400, 1500);
    sash.kontur->stv_id_furn_name = QStringLiteral("Поворотно-откидная");
    sash.kontur->stv_id_furn_var_name = QStringLiteral("Левая");
    sash.kontur->stv_params = {QStringLiteral("Ручка=Да")};
    TQXZapoln *z = sash.zapoln;
    z->has_rskl = true;
    // Joints on the middle line of the sash, x = (700 + 1400) / 2 = 1050: kind 0 near the lower
    // and upper edges, kind 1 halfway up at 750. The bars run a to b and b to c, so they share the
    // middle joint.
    auto *a = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 1050, 70, &izd, 0, z));
    auto *b = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(1, 1050, 750, &izd, 0, z));
    auto *c = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 1050, 1430, &izd, 0, z));
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, c}}) {
        auto *bar = z->AddRsklElem(std::make_unique<TQXRsklElem>(&izd, z, 0));
        bar->s1 = from;
        bar->s2 = to;
    }
}

class EditorSelectionTest : public EditorTest
{
protected:
    // Window makes the frame first and the sash second, which the indices below rely on. They read
    // ctl.FIzd, so OpenWindow has to come before them.
    void OpenWindow() { Open(Document(Window)); }
    TQXKontur &Frame() { return *ctl.FIzd->konturs.at(0); }
    TQXKontur &SashK() { return *ctl.FIzd->konturs.at(1); }
    TQXZapoln &SashGlass() { return *SashK().zapolns.at(0); }
};

TEST_F(EditorSelectionTest, ChooseHitFollowsThePriorityOfKinds)
{
    OpenRectangle();
    struct Case
    {
        QList<qint32> names;
        int selected; // id selected beforehand, 0 none
        int pick_mode;
        int tool_mode;
        qint32 chosen;
    };
    // An element beats a filling and a dimension line. A joint beats its bar when that bar is
    // already selected: {Bottom, CornerBL} gives CornerBL with Bottom selected and Bottom without.
    // Of two of one kind the first in the list wins. A bare contour, an unknown id and pick mode 5
    // give 0. While glazing bars are edited, a filling is hit with the star tool and not without a
    // tool.
    const Case cases[] = {
        {{Kontur, Glass, Bottom}, 0, PickConstruction, ToolNone, Bottom},
        {{Kontur, Glass}, 0, PickConstruction, ToolNone, Glass},
        {{Kontur}, 0, PickConstruction, ToolNone, 0},
        {{Bottom, CornerBL}, Bottom, PickConstruction, ToolNone, CornerBL},
        {{Bottom, CornerBL}, 0, PickConstruction, ToolNone, Bottom},
        {{CornerBL}, 0, PickConstruction, ToolNone, CornerBL},
        {{-3, Bottom}, 0, PickConstruction, ToolNone, Bottom},
        {{Kontur, -3, -1}, 0, PickConstruction, ToolNone, -3},
        {{Left, Bottom}, 0, PickConstruction, ToolNone, Left},
        {{999, Kontur}, 0, PickConstruction, ToolNone, 0},
        {{Bottom, Glass}, 0, PickRskl, ToolNone, 0},
        {{Bottom, Glass}, 0, PickRskl, ToolRsklStar, Glass},
        {{Bottom, -2}, 0, PickRskl, ToolNone, -2},
        {{Bottom}, 0, 5, ToolNone, 0},
    };
    for (const Case &c : cases) {
        ctl.FIzd->ClearSelection();
        if (c.selected)
            Obj(c.selected)->selected = true;
        EXPECT_EQ(ChooseHit(*ctl.FIzd, c.pick_mode, c.tool_mode, c.names), c.chosen)
            << c.names.size() << " names, first " << c.names.value(0);
    }
}

TEST_F(EditorSelectionTest, GlazingBarJointBeatsItsBarWhileGlazingBarsAreEdited)
{
    OpenWindow();
    const int joint = SashGlass().rskl_soeds[1]->id;
    const int bar = SashGlass().rskl_elems[0]->id;
    const int glass = SashGlass().id;
    // The names are listed backwards from the priority, so their order in the list can't bring
    // this result about.
    EXPECT_EQ(ChooseHit(*ctl.FIzd, PickRskl, ToolNone, {glass, bar, joint}), joint);
    EXPECT_EQ(ChooseHit(*ctl.FIzd, PickRskl, ToolNone, {glass, bar}), bar);
    EXPECT_EQ(ChooseHit(*ctl.FIzd, PickConstruction, ToolNone, {bar, joint, glass}), glass);
}

TEST_F(EditorSelectionTest, LinePreviewIsCaughtByANodeNearerThan20Units)
{
    OpenWindow();
    const TQXZapoln &glass = SashGlass();
    const TQXRsklSoed *node = glass.rskl_soeds[1].get(); // kind 1 at (1050, 750)
    EXPECT_EQ(LineSnapJoint(glass, 1050 + 19, 750), node);
    EXPECT_EQ(LineSnapJoint(glass, 1050, 750 - 19.9), node);
    // The limit is exclusive: 19 and 19.9 away catch, exactly 20 does not.
    EXPECT_EQ(LineSnapJoint(glass, 1050 + 20, 750), nullptr);
    // Joints on the border (kind 0) never catch it.
    EXPECT_EQ(LineSnapJoint(glass, 1050, 75), nullptr);
    EXPECT_EQ(LineSnapJoint(*Frame().zapolns[0], 1050, 750), nullptr);
}

TEST(EditorHitBufferTest, ReadsNamesAndRefusesOverflow)
{
    // OpenGL selection records: the number of names, the least and the greatest depth, then the
    // names. The three here are {1, 10, 20, 5}, {1, 10, 20, -2} and {2, 0, 0, 0, 9}; of the last
    // one's two names, 0 and 9, the last is taken. A negative name travels as quint32 and must
    // come back as -2.
    const quint32 buffer[] = {1, 10, 20, 5, 1, 10, 20, quint32(-2), 2, 0, 0, 0, 9};
    QList<qint32> names;
    EXPECT_TRUE(ReadHitNames(buffer, 3, names));
    EXPECT_EQ(names, QList<qint32>({5, -2, 9}));
    // names still holds the three from before; a pass without hits succeeds but must clear them.
    EXPECT_TRUE(ReadHitNames(buffer, 0, names));
    EXPECT_TRUE(names.isEmpty());
    // An overflowing pass reports a negative count: nothing is read.
    EXPECT_FALSE(ReadHitNames(buffer, -1, names));
    EXPECT_TRUE(names.isEmpty());
    // A count past the records in the buffer.
    EXPECT_FALSE(ReadHitNames(buffer, 4, names));
    // The second record claims 100 names, yet the array ends after its depths; the claim must be
    // refused, not followed past the end.
    const quint32 lying[] = {1, 0, 0, 5, 100, 0, 0};
    EXPECT_FALSE(ReadHitNames(lying, 2, names));
}

TEST_F(EditorSelectionTest, SelectionKeepsTheOrderOfSelecting)
{
    OpenRectangle();
    // Top, then Left added, Top taken out by the second click on it with Shift, Right added at the
    // end: Left, Right. A plain click starts over.
    Click(Top);
    Click(Left, true);
    Click(Top, true);
    Click(Right, true);
    EXPECT_EQ(ctl.Selection(), QList<int>({Left, Right}));
    Click(Bottom);
    EXPECT_EQ(ctl.Selection(), QList<int>({Bottom}));
}

TEST_F(EditorSelectionTest, CountsByKind)
{
    OpenWindow();
    TQXZapoln &glass = SashGlass();
    const QList<TCadObject *> picked = {
        Frame().elems[0].get(), Frame().elems[1].get(), Frame().soeds[0].get(),
        ctl.FIzd->soeds[0].get(), glass.rskl_soeds[0].get(), glass.rskl_elems[0].get(),
        glass.rskl_elems[1].get(), &glass};
    // The flags are set before one UpdateSelection, so the list comes out in the model's order and
    // not in that of picked.
    for (TCadObject *o : picked)
        o->selected = true;
    TQXAks *aks = ctl.FIzd->AddAks(std::make_unique<TQXAks>(0, nullptr, nullptr, ctl.FIzd.get(), 0, 0, 0, 0,
                                                             ctl.FIzd->color));
    aks->selected = true;
    EXPECT_TRUE(ctl.UpdateSelection());
    TSelCounts expected;
    expected.elem = 2;
    expected.soed = 2;
    expected.zapoln = 1;
    expected.rskl_soed = 1;
    expected.rskl_elem = 2;
    expected.aks = 1;
    EXPECT_EQ(ctl.Counts(), expected);
    EXPECT_EQ(ctl.Selection().last(), aks->id);
    // Model order: the product-level joint first, the glazing bars after their filling.
    EXPECT_EQ(ctl.Selection().first(), ctl.FIzd->soeds[0]->id);
    // Indices 0 to 3 are the product's joint and the frame's one joint and two elements; from 4 on
    // come the filling, its joint, its two bars and aks.
    EXPECT_EQ(ctl.Selection().mid(4), QList<int>({glass.id, glass.rskl_soeds[0]->id,
                                                    glass.rskl_elems[0]->id, glass.rskl_elems[1]->id, aks->id}));
}

TEST_F(EditorSelectionTest, EnablingFollowsTheSelection)
{
    OpenWindow();
    const int sash_glass = SashGlass().id;
    const int frame_glass = Frame().zapolns[0]->id;
    const int bar = SashGlass().rskl_elems[0]->id;

    Click(sash_glass);
    EXPECT_TRUE(ctl.Enabled("ASelectMosk"));
    EXPECT_TRUE(ctl.Enabled("APropFurn"));
    EXPECT_TRUE(ctl.Enabled("ARasklNew"));
    EXPECT_TRUE(ctl.Enabled("AZStvIns"));
    EXPECT_FALSE(ctl.Enabled("ASinhronize"));

    Click(frame_glass);
    EXPECT_FALSE(ctl.Enabled("ASelectMosk"));
    EXPECT_FALSE(ctl.Enabled("APropFurn"));

    // A glazing bar selected before the sash filling: the filling is not first.
    ctl.FIzd->ClearSelection();
    // UpdateSelection is called after each flag to record the order bar, then filling; one call
    // for both would put the filling first, as the model does.
    Obj(bar)->selected = true;
    ctl.UpdateSelection();
    Obj(sash_glass)->selected = true;
    ctl.UpdateSelection();
    ctl.RefreshAfterSelect();
    EXPECT_FALSE(ctl.Enabled("ASelectMosk"));
    EXPECT_FALSE(ctl.Enabled("AUnionRsklElem"));

    // Two fillings, one of them arched.
    ctl.FIzd->ClearSelection();
    Click(sash_glass);
    Click(frame_glass, true);
    EXPECT_TRUE(ctl.Enabled("ASinhronize"));
    EXPECT_TRUE(ctl.Enabled("AAlingRskl"));
    // The selection stays as it is and the shape alone changes, so RefreshAfterSelect is enough to
    // work the commands out anew.
    static_cast<TQXZapoln *>(Obj(frame_glass))->is_rect = 0;
    ctl.RefreshAfterSelect();
    EXPECT_FALSE(ctl.Enabled("ASinhronize"));
    EXPECT_FALSE(ctl.Enabled("ASinhronize2"));

    // Two elements, whatever their shape; the glazing-bar commands stay off
    // until glazing-bar editing is on.
    Click(Frame().elems[0]->id);
    Click(Frame().elems[1]->id, true);
    EXPECT_TRUE(ctl.Enabled("ASinhronize"));
    EXPECT_TRUE(ctl.Enabled("ASplitLevel"));
    EXPECT_TRUE(ctl.Enabled("APropSoed"));
    EXPECT_FALSE(ctl.Enabled("AAddAks"));
    for (const char *action : {"ARasklLine", "ARasklDel", "ARasklElemSplit", "ARsklStar", "ARsklNewElemCoord"})
        EXPECT_FALSE(ctl.Enabled(action)) << action;
    // The same two elements stay selected, so what turns on now depends on these two settings and
    // not on the selection alone.
    ctl.right_aks = true;
    ctl.FPickMode = PickRskl;
    ctl.RefreshAfterSelect();
    EXPECT_TRUE(ctl.Enabled("AAddAks"));
    for (const char *action : {"ARasklLine", "ARasklDel", "ARasklElemSplit", "ARsklStar", "ARsklNewElemCoord"})
        EXPECT_TRUE(ctl.Enabled(action)) << action;

    // Two glazing bars alone.
    ctl.FIzd->ClearSelection();
    for (const auto &b : SashGlass().rskl_elems)
        b->selected = true;
    ctl.UpdateSelection();
    ctl.RefreshAfterSelect();
    EXPECT_TRUE(ctl.Enabled("AUnionRsklElem"));
    EXPECT_FALSE(ctl.Enabled("APropSoed"));

    // Nothing selected: every command that needs a selection is off.
    ctl.FIzd->ClearSelection();
    // Glazing-bar editing is still on from above, so it is the empty selection that turns the
    // glazing-bar commands off here.
    ctl.UpdateSelection();
    ctl.RefreshAfterSelect();
    for (const char *action : {"ADelElem", "ASelectProperty", "APropFurn", "ASplitLevel", "AUnionRsklElem",
                               "ARsklSoedSplit", "AAlingRskl", "AZSplitH", "AInsSoed"})
        EXPECT_FALSE(ctl.Enabled(action)) << action;
}

TEST_F(EditorSelectionTest, SelectPLeavesOutTheBottomBar)
{
    OpenRectangle();
    ctl.ASelectP();
    EXPECT_EQ(ctl.Selection(), QList<int>({Left, Top, Right}));
    // Runs on the selection ASelectP left, so Bottom, the one bar added, comes last.
    ctl.ASelectGabar();
    EXPECT_EQ(ctl.Selection(), QList<int>({Left, Top, Right, Bottom}));
}

TEST_F(EditorSelectionTest, SelectPLeavesOutCoupledBars)
{
    Open(Document([](TQXIzd &izd) {
        build::Rect a = build::Rectangle(izd, 1000, 1500);
        build::Rect b = build::Rectangle(izd, 800, 1500);
        for (const auto &s : b.kontur->soeds)
            if (s->tip_soed == TQXSoed::TipCorner)
                s->x += 1000;
        auto coupling = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, nullptr, 0);
        // Couples the right bar of the first contour with the left bar of the second, which makes
        // both inner bars. Without them and the two bottom bars, the left and top of the first and
        // the top and right of the second remain.
        coupling->elem1 = a.e[3];
        coupling->elem2 = b.e[1];
        izd.AddSoed(std::move(coupling));
    }));
    ctl.ASelectP();
    const TQXKontur &a = *ctl.FIzd->konturs[0];
    const TQXKontur &b = *ctl.FIzd->konturs[1];
    EXPECT_EQ(ctl.Selection(), QList<int>({a.elems[1]->id, a.elems[2]->id, b.elems[2]->id, b.elems[3]->id}));
}

class EditorPressTest : public EditorTest
{
};

TEST_F(EditorPressTest, PressCases)
{
    struct Case
    {
        const char *name;
        QList<int> selected;
        TMouseButton button;
        bool shift;
        QList<qint32> names;
        QList<int> after;
        bool pans;
        bool clears_props;
    };
    // A bare contour clears the selection like empty space but does not pan. A right press on Top
    // keeps Left selected and pans. Shift keeps the selection on empty space and takes a selected
    // element out. A plain press on one of several selected keeps them all, so that they can be
    // handled together.
    const Case cases[] = {
        {"empty space", {Left}, TMouseButton::Left, false, {}, {}, true, true},
        {"empty space with Shift", {Left}, TMouseButton::Left, true, {}, {Left}, true, true},
        {"Shift on the selected element", {Left}, TMouseButton::Left, true, {Left}, {}, false, false},
        {"one of several selected", {Left, Top}, TMouseButton::Left, false, {Top}, {Left, Top}, false, false},
        {"right on an element", {Left}, TMouseButton::Right, false, {Top}, {Left}, true, true},
        {"right on nothing", {Left}, TMouseButton::Right, false, {}, {}, true, true},
        {"bare contour", {Left}, TMouseButton::Left, false, {Kontur}, {}, false, false},
        {"unselected element", {Left}, TMouseButton::Left, false, {Glass, Top}, {Top}, false, false},
    };
    for (const Case &c : cases) {
        OpenRectangle();
        for (int id : c.selected)
            Click(id, true);
        ASSERT_EQ(ctl.Selection(), c.selected) << c.name;
        ctl.Release(50, 50);
        const int cleared = panels.cleared;
        ctl.Press(c.button, c.shift, 300, 200, c.names, {});
        EXPECT_EQ(ctl.Selection(), c.after) << c.name;
        EXPECT_EQ(ctl.FPanning, c.pans) << c.name;
        EXPECT_EQ(panels.cleared > cleared, c.clears_props) << c.name;
        // A right press keeps what the press before armed.
        if (c.after.size() != 1 && c.button != TMouseButton::Right) {
            EXPECT_FALSE(ctl.FDragElem || ctl.FDragSoed) << c.name;
        }
        ctl.Release(300, 200);
    }
}

TEST_F(EditorPressTest, SingleObjectsArmTheirDrags)
{
    OpenRectangle();
    Click(CornerBL);
    EXPECT_TRUE(ctl.FDragSoed);
    EXPECT_EQ(ctl.FDragSoed1, CornerBL);
    // The host line is the joint's first element: the bottom bar ends here.
    EXPECT_EQ(ctl.FHostStart, (TCadPoint{1000, 0, 0}));
    EXPECT_EQ(ctl.FHostEnd, (TCadPoint{0, 0, 0}));
    // While the drag is armed the product must not be moved back to the origin; letting go allows
    // it again.
    EXPECT_FALSE(ctl.FIzd->shift_to_origin);
    ctl.Release(50, 50);
    EXPECT_TRUE(ctl.FIzd->shift_to_origin);

    // An element is armed with its two end joints: the left bar of the 1000 x 1500 rectangle runs
    // from CornerBL to CornerTL, whose place (0, 1500) is the second start point.
    Click(Left);
    EXPECT_TRUE(ctl.FDragElem);
    EXPECT_FALSE(ctl.FDragSoed);
    EXPECT_EQ(ctl.FDragElemObj, Left);
    EXPECT_EQ(ctl.FDragSoed1, CornerBL);
    EXPECT_EQ(ctl.FDragSoed2, CornerTL);
    EXPECT_EQ(ctl.FDragStart2, (TCadPoint{0, 1500, 0}));
    // A lost release (focus gone, Escape) lets the product move back too.
    ctl.CancelMouse();
    EXPECT_TRUE(ctl.FIzd->shift_to_origin);
    EXPECT_FALSE(ctl.FDragElem);
}

TEST_F(EditorPressTest, DimensionLineOpensItsEditingAndDoesNotPan)
{
    OpenRectangle();
    // The name -3 shows up as number 2 in the opened editing, while FPickedId keeps the raw name.
    ctl.Press(TMouseButton::Left, false, 10, 10, {-3}, {});
    EXPECT_EQ(dialogs.opened, QStringList({"razmer 2"}));
    EXPECT_EQ(ctl.FSelTotal, -1);
    EXPECT_FALSE(ctl.FPanning);
    EXPECT_EQ(ctl.FPickedId, -3);
}

class EditorMoveTest : public EditorTest
{
};

TEST_F(EditorMoveTest, RightDragPansAndSuppressesThePopup)
{
    OpenRectangle();
    QString hint;
    ctl.Press(TMouseButton::Right, false, 100, 100, {}, {});
    // A shift of 2 pixels still counts as a click and lets the popup come; 3 pixels, below, make
    // it a drag.
    ctl.Move(true, 102, 100, nullptr, true, hint);
    EXPECT_FALSE(ctl.FSuppressPopup);
    ctl.Release(102, 100);
    EXPECT_TRUE(ctl.PopupAllowed());

    ctl.Press(TMouseButton::Right, false, 100, 100, {}, {});
    ctl.Move(true, 103, 100, nullptr, true, hint);
    EXPECT_TRUE(ctl.FSuppressPopup);
    ctl.Release(103, 100);
    // Asking uses the suppression up: the first call answers false, the next one true again.
    EXPECT_FALSE(ctl.PopupAllowed());
    EXPECT_TRUE(ctl.PopupAllowed());
}

TEST_F(EditorMoveTest, PanIsTwoUnitsPerPixelAtAnyZoom)
{
    OpenRectangle();
    QString hint;
    for (double zoom : {1.0, 3.0}) {
        ctl.view.zoom = zoom;
        ctl.view.pan_x = ctl.view.pan_y = 0;
        ctl.Press(TMouseButton::Left, false, 100, 100, {}, {});
        // The pointer goes 10 right and 5 up: pan_x = 10 * 2 = 20, and pan_y = -(95 - 100) * 2 =
        // 10, the sign turned because window y grows downward. Zoom 3 must give the same numbers.
        ctl.Move(false, 110, 95, nullptr, true, hint);
        EXPECT_EQ(ctl.view.pan_x, 20);
        EXPECT_EQ(ctl.view.pan_y, 10);
        ctl.Release(110, 95);
        EXPECT_FALSE(ctl.FPanning);
    }
}

TEST_F(EditorMoveTest, HoverMarksTheObjectAndBuildsItsHint)
{
    Open(Document(Window));
    TQXZapoln &glass = *ctl.FIzd->konturs.at(1)->zapolns.at(0);
    const int bottom = ctl.FIzd->konturs.at(0)->elems[0]->id;
    int passes = 0;
    QList<qint32> under;
    // Plays the hit pass: reports the names in under and a fixed world point, and counts its runs,
    // so that a skipped pass can be told from one that found nothing.
    const auto hover = [&](QList<qint32> &names, TCadPoint &world) {
        ++passes;
        names = under;
        world = {12, 34, 0};
    };
    QString hint;
    under = {glass.id};
    ctl.Move(false, 10, 10, hover, true, hint);
    EXPECT_TRUE(glass.hover);
    EXPECT_EQ(ctl.FMousePoint, (TCadPoint{12, 34, 0}));
    EXPECT_TRUE(hint.startsWith(msg(MsgId::Filling) + u'\n'));
    for (const QString &part : {msg(MsgId::EditorSashContour), msg(MsgId::FittingsLabel) + "Поворотно-откидная",
                                msg(MsgId::EditorKit) + "Левая", msg(MsgId::Parameters) + "\nРучка=Да"})
        EXPECT_TRUE(hint.contains(part)) << part.toStdString();

    under = {bottom};
    ctl.Move(false, 10, 10, hover, true, hint);
    EXPECT_FALSE(glass.hover);
    // The test materials have no article.
    EXPECT_EQ(hint, msg(MsgId::ElementCaption) + "\n " + msg(MsgId::Color) + " white");

    ctl.Move(false, 10, 10, hover, false, hint);
    EXPECT_TRUE(hint.isEmpty());

    under = {};
    ctl.Move(false, 10, 10, hover, true, hint);
    EXPECT_EQ(ctl.FPickedId, NoHoverHit);
    EXPECT_TRUE(hint.isEmpty());

    // No hover in 3D or at an angle.
    const int before = passes;
    ctl.view.view_3d = true;
    ctl.Move(false, 10, 10, hover, true, hint);
    // Switched back before the angle is set, so that each of the two is shown to stop the pass by
    // itself.
    ctl.view.view_3d = false;
    ctl.view.angle = 10;
    ctl.Move(false, 10, 10, hover, true, hint);
    EXPECT_EQ(passes, before);

    // ClearAnimate needs a hovered object to show its effect, hence the angle back at 0 and one
    // more move.
    under = {bottom};
    ctl.view.angle = 0;
    ctl.Move(false, 10, 10, hover, true, hint);
    ctl.ClearAnimate();
    EXPECT_FALSE(static_cast<TQXElem *>(Obj(bottom))->hover);
    EXPECT_FALSE(ctl.view.mouse_in_view);
}

TEST_F(EditorMoveTest, DoubleClickOpensTheDialogOfOneObjectOnRelease)
{
    OpenRectangle();
    int fits = 0;
    // Called to fit the view: a double click on empty space does it at once and leaves nothing
    // pending for the release.
    ctl.resize = [&] { ++fits; };
    ctl.Press(TMouseButton::Left, false, 5, 5, {}, {});
    ctl.DblClick();
    EXPECT_EQ(fits, 1);
    EXPECT_FALSE(ctl.FDblClickPending);

    ctl.Press(TMouseButton::Left, false, 5, 5, {Glass}, {});
    ctl.DblClick();
    EXPECT_TRUE(dialogs.opened.isEmpty());
    ctl.Release(5, 5);
    EXPECT_EQ(dialogs.opened, QStringList({"zapoln 10"}));
    EXPECT_FALSE(ctl.FDblClickPending);

    dialogs.opened.clear();
    // Glass is still selected from the press before, so Shift makes it two objects with Top, and
    // the double click opens no dialog.
    ctl.Press(TMouseButton::Left, true, 5, 5, {Top}, {});
    ctl.DblClick();
    ctl.Release(5, 5);
    EXPECT_TRUE(dialogs.opened.isEmpty());
}

} // namespace
