// The editor's geometry commands on the default rectangle: impost insertion,
// splitting a frame by a line, sash insertion, editing a dimension and
// dragging, driven through the controller with scripted dialog answers.

#include "EditorFixture.h"
#include "GeomDialogsScript.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdImpost.h"
#include "editor/CmdRazmer.h"
#include "editor/CmdStvIns.h"
#include "editor/EditorPick.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <algorithm>
#include <cmath>

using namespace edtest;

namespace {

// The material id that the scripted impost answers return. The imposts built by OpenFrame carry it
// as well, so Imposts() counts old and new ones together.
constexpr int ImpostMat = 120;

// Sets up the controller with scripted geometry dialogs and records the message boxes for the
// whole test. Tests prepare an answer in geom, run a command, then read from geom.asked which
// dialogs came up and from boxes what was reported.
class GeomCmdTest : public EditorTest
{
protected:
    GeomCmdTest()
    {
        // The whole product's recalculation, so that contour-to-contour
        // joints follow their bars.
        ctl.recalc = [](TQXIzd &izd, bool skip_spec) { izd.Recalc(skip_spec); };
        // The controller gets a bare pointer; the fixture owns the object, so commands may run
        // only while the fixture lives.
        ctl.geom_dialogs = &geom;
    }

    // A frame of w by h, with a vertical impost at x when x > 0.
    void OpenFrame(double w, double h, double x = 0)
    {
        // The sizes are captured by value. With x left at 0 no impost is made and the product is a
        // plain frame with one filling.
        Open(Document([=](TQXIzd &izd) {
            build::Rect r = build::Rectangle(izd, w, h);
            if (x > 0)
                build::SplitByImpost(izd, r, x, h);
        }));
        ASSERT_TRUE(ctl.FIzd->IsGeometryValid());
    }

    // The serialized product, taken before and after a command to prove that nothing in it
    // changed.
    QByteArray Doc() const { return SaveIzdDocument(*ctl.FIzd); }

    // Finds imposts by material, so a new one is counted only if the command really used the
    // material from the dialog's answer. The order is that of storage, which is why tests sort
    // positions before comparing them.
    std::vector<TQXElem *> Imposts() const
    {
        std::vector<TQXElem *> list;
        for (const auto &k : ctl.FIzd->konturs)
            for (const auto &e : k->elems)
                if (e->mat->id_mat == ImpostMat)
                    list.push_back(e.get());
        return list;
    }
    // Gathers the fillings of all contours, frames and sashes alike. The pointers are borrowed, so
    // a test keeps the id when the filling may be removed.
    std::vector<TQXZapoln *> Zapolns() const
    {
        std::vector<TQXZapoln *> list;
        for (const auto &k : ctl.FIzd->konturs)
            for (const auto &z : k->zapolns)
                list.push_back(z.get());
        return list;
    }
    // Counts the joints between bars of different contours, which the product holds. A sash in a
    // frame opening gives four, two frames split by one line give one.
    int KonturSoeds() const
    {
        return int(std::count_if(ctl.FIzd->soeds.begin(), ctl.FIzd->soeds.end(),
                                 [](const auto &s) { return s->tip_soed == TQXSoed::TipKontur; }));
    }
    // The fillings of the frame left and right of its impost.
    TQXZapoln *ZapolnAt(double x) const
    {
        // Only x is compared, with both edges excluded, and the first match wins. Callers use the
        // result unchecked, so x must lie strictly inside a filling; of two stacked ones, the
        // first stored is returned.
        for (TQXZapoln *z : Zapolns())
            if (z->x_min < x && x < z->x_max)
                return z;
        return nullptr;
    }
    // Prepares the impost dialog's answer. A line is given as x1, x2, y1, y2, so {0, 1000, 700,
    // 700} is horizontal at height 700 and {250, 250, 0, 1400} vertical at x 250.
    void Lines(std::initializer_list<TImpostLine> lines)
    {
        geom.impost_result.lines = lines;
        geom.impost_result.id_mat = ImpostMat;
        geom.impost_result.id_color = 1;
    }

    ScriptedGeomDialogs geom;
    MsgRecorder boxes;
};

// ---- Imposts ------------------------------------------------------------

TEST_F(GeomCmdTest, OneHorizontalLineSplitsBothSelectedFillings)
{
    OpenFrame(1000, 1400, 500);
    const int depth = ctl.undo.Count();
    Select({ZapolnAt(250)->id, ZapolnAt(750)->id});
    Lines({{0, 1000, 700, 700}});
    // Clears the remembered material, so the dialog must be offered 0 and the later check for
    // ImpostMat proves that the answer was stored.
    ctl.last_impost.id_mat = 0;
    AZSplitBExecute(ctl);

    EXPECT_EQ(geom.asked, QStringList{"imposts"});
    // The extent runs over both fillings up to the bars' axes.
    const TImpostDlgInput &in = geom.impost_input;
    // This command proposes a horizontal line: it spans the full width, and its height is the
    // middle of the extent, 1400 / 2 = 700.
    EXPECT_FALSE(in.is_vert);
    EXPECT_EQ(in.x_min, 0);
    EXPECT_EQ(in.x_max, 1000);
    EXPECT_EQ(in.y_min, 0);
    EXPECT_EQ(in.y_max, 1400);
    // The light extent lies inside the one measured to the axes, as the bars take up part of the
    // opening.
    EXPECT_GT(in.light_x_min, 0);
    EXPECT_LT(in.light_y_max, 1400);
    EXPECT_EQ(in.x1, "0");
    EXPECT_EQ(in.x2, "1000");
    EXPECT_EQ(in.y1, "700");
    EXPECT_EQ(in.y2, "700");
    EXPECT_EQ(in.default_value, 700);
    EXPECT_EQ(in.id_mat, 0);

    // One line gives a separate impost in each selected filling: two fillings become four, and two
    // new imposts join the existing one to make three. All of it is a single undo step.
    EXPECT_EQ(Zapolns().size(), 4u);
    EXPECT_EQ(Imposts().size(), 3u);
    EXPECT_TRUE(ctl.Selection().isEmpty());
    EXPECT_EQ(ctl.undo.Count(), depth + 1);
    EXPECT_EQ(ctl.last_impost.id_mat, ImpostMat);
    EXPECT_EQ(ctl.last_impost.id_color, 1);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_TRUE(ctl.FIzd->IsGeometryValid());
}

TEST_F(GeomCmdTest, LaterLinesSplitOnlyTheHalfTheyCross)
{
    OpenFrame(1000, 1500);
    Select({Glass});
    // The lines are applied in turn to what the earlier ones left. The cut at 400 leaves an upper
    // part, 800 cuts that part and 1100 the rest above it, so three lines give four fillings and
    // not more.
    Lines({{0, 1000, 400, 400}, {0, 1000, 800, 800}, {0, 1000, 1100, 1100}});
    AZSplitBExecute(ctl);
    EXPECT_EQ(Zapolns().size(), 4u);
    std::vector<double> heights;
    for (TQXElem *e : Imposts())
        heights.push_back(e->soed1->y);
    std::sort(heights.begin(), heights.end());
    EXPECT_EQ(heights, (std::vector<double>{400, 800, 1100}));
    EXPECT_EQ(ctl.undo.Count(), 2);
}

TEST_F(GeomCmdTest, ImpostThatWouldSpoilTheProductIsSkippedForItsFillingOnly)
{
    OpenFrame(1000, 1400, 500);
    const int depth = ctl.undo.Count();
    Select({ZapolnAt(250)->id, ZapolnAt(750)->id});
    // 930 leaves no opening between the new impost and the right bar.
    Lines({{930, 930, 0, 1400}, {250, 250, 0, 1400}});
    AZSplitHExecute(ctl);
    std::vector<double> xs;
    for (TQXElem *e : Imposts())
        xs.push_back(e->soed1->x);
    std::sort(xs.begin(), xs.end());
    // The line at 930 is dropped without a message while the one at 250 is kept, so the positions
    // are 250 and the original 500, with three fillings and one snapshot.
    EXPECT_EQ(xs, (std::vector<double>{250, 500}));
    EXPECT_EQ(Zapolns().size(), 3u);
    EXPECT_EQ(ctl.undo.Count(), depth + 1);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(GeomCmdTest, WrongSelectionOrCancelChangesNothing)
{
    OpenFrame(1000, 1400);
    const QByteArray before = Doc();
    // A corner next to the filling makes the selection unusable. The message comes before a dialog
    // is asked.
    Select({Glass, CornerBL});
    AZSplitBExecute(ctl);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorSelectSplitTarget)});
    EXPECT_TRUE(geom.asked.isEmpty());

    boxes.clear();
    Select({Glass});
    // Recognisable values, different from the scripted material, so a cancelled dialog that still
    // stored its answer would be noticed.
    ctl.last_impost = {777, 5};
    geom.impost_ok = false;
    AZSplitHExecute(ctl);
    EXPECT_EQ(geom.asked, QStringList{"imposts"});
    EXPECT_EQ(ctl.last_impost.id_mat, 777);
    EXPECT_EQ(ctl.last_impost.id_color, 5);
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Nothing selected: the command ends at once.
    ctl.FIzd->ClearSelection();
    AZSplitHExecute(ctl);
    // Still one entry, that of the cancelled dialog above: with nothing selected no dialog opens.
    EXPECT_EQ(geom.asked.size(), 1);
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

// ---- Splitting a frame ----------------------------------------------------

TEST_F(GeomCmdTest, FrameSplitAtMidHeightGivesTwoFramesJoinedByTheirLineBars)
{
    OpenFrame(1000, 1500);
    // Gives one side of the frame its own material, so the two bars made along the cut can be told
    // apart.
    ctl.FIzd->sys.rama3 = build::Mat(103, build::FrameWidth);
    // With a frame bar selected in place of a filling, the same command splits the frame and asks
    // for the line's coordinates.
    Select({Bottom});
    AZSplitBExecute(ctl);
    EXPECT_EQ(geom.asked, QStringList{"koord"});
    // The proposed line crosses the frame's full width at half its height, 1500 / 2 = 750.
    EXPECT_EQ(geom.koord_shown, (QList<double>{0, 750, 1000, 750}));
    EXPECT_TRUE(boxes.texts().isEmpty());

    ASSERT_EQ(ctl.FIzd->konturs.size(), 2u);
    std::vector<TQXElem *> lines;
    for (const auto &k : ctl.FIzd->konturs) {
        EXPECT_FALSE(k->parent_kontur);
        EXPECT_EQ(k->elems.size(), 4u);
        ASSERT_EQ(k->zapolns.size(), 1u);
        EXPECT_EQ(k->zapolns.front()->soeds.size(), 4u);
        // The adjacency keeps the two line bars a little apart about 750.
        for (const auto &e : k->elems)
            if (e->soed1->y == e->soed2->y && std::abs(e->soed1->y - 750) < 50)
                lines.push_back(e.get());
    }
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(KonturSoeds(), 1);
    const TQXSoed *joint = ctl.FIzd->soeds.front().get();
    // Which of the two bars comes first in the joint is not fixed, so both orders are accepted.
    EXPECT_TRUE((joint->elem1 == lines[0] && joint->elem2 == lines[1]) ||
                (joint->elem1 == lines[1] && joint->elem2 == lines[0]));
    // The two line bars run opposite ways and so take different frame materials.
    EXPECT_NE(lines[0]->alp_gor, lines[1]->alp_gor);
    QList<int> mats{lines[0]->mat->id_mat, lines[1]->mat->id_mat};
    std::sort(mats.begin(), mats.end());
    EXPECT_EQ(mats, (QList<int>{101, 103}));
    EXPECT_EQ(ctl.undo.Count(), 2);
    EXPECT_TRUE(ctl.FIzd->IsGeometryValid());
    // The bottom bar keeps its id through the split and is no longer selected.
    EXPECT_FALSE(Obj(Bottom)->selected);
}

TEST_F(GeomCmdTest, LineMissingTheFrameOrAFrameWithASashIsRefused)
{
    OpenFrame(1000, 1500);
    const QByteArray before = Doc();
    Select({Bottom});
    // Height 2000 lies above the 1500 high frame, so the line meets no bar.
    geom.koord_answer = {0, 2000, 1000, 2000};
    AZSplitBExecute(ctl);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorElementSearchError)});
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(ctl.undo.Count(), 1);

    boxes.clear();
    Open(Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        build::AddSash(izd, *r.kontur, r.e, 0, 0, 1000, 1500);
    }));
    const QByteArray with_sash = Doc();
    const int depth = ctl.undo.Count();
    Select({Bottom});
    // The line at 750 would split a plain frame of this size, so it is the sash that stops the
    // command. This refusal is silent, while a line that misses brings a message.
    geom.koord_answer = {0, 750, 1000, 750};
    AZSplitBExecute(ctl);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(Doc(), with_sash);
    EXPECT_EQ(ctl.undo.Count(), depth);
}

TEST_F(GeomCmdTest, CutArcPiecesKeepTheirBulgeAndFollowTheirChords)
{
    Open(Document([](TQXIzd &izd) { build::Rectangle(izd, 1000, 1500, 200); }));
    const double r = static_cast<TQXElem *>(Obj(Top))->r;
    ASSERT_GT(r, 0);
    Select({Bottom});
    // A vertical line through the middle, drawn well past the frame's height so that it also
    // crosses the arc at the top.
    geom.koord_answer = {500, 0, 500, 2000};
    AZSplitHExecute(ctl);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    ASSERT_EQ(ctl.FIzd->konturs.size(), 2u);
    int arcs = 0;
    for (const auto &k : ctl.FIzd->konturs)
        for (const auto &e : k->elems) {
            // Straight bars have a height of 0 and are passed over.
            if (e->h == 0)
                continue;
            ++arcs;
            const double c = std::hypot(e->soed2->x - e->soed1->x, e->soed2->y - e->soed1->y);
            EXPECT_GT(e->h, 0);
            // A chord c on a circle of radius r has the height r - sqrt(r * r - c * c / 4); a
            // chord of 600 on a radius of 500 gives 500 - 400 = 100. The pieces have shorter
            // chords than the whole arc, so their height must be worked out anew while the radius
            // stays.
            EXPECT_NEAR(e->h, r - std::sqrt(r * r - c * c / 4), 0.5);
            EXPECT_NEAR(e->r, r, 0.5);
        }
    // One piece in each of the two frames.
    EXPECT_EQ(arcs, 2);
    EXPECT_EQ(ctl.undo.Count(), 2);
}

// ---- Sashes -----------------------------------------------------------------

TEST_F(GeomCmdTest, SashAlongTheBarsOfAFillingTakesTheSashMaterialOfEachSide)
{
    OpenFrame(1000, 1400, 500);
    TQXSpr_Sys &sys = ctl.FIzd->sys;
    // The ids run from 111 to 114, so the id less 110 is the side. A sash bar on side 3 must carry
    // material 113.
    sys.stv1 = build::Mat(111, build::SashWidth);
    sys.stv2 = build::Mat(112, build::SashWidth);
    sys.stv3 = build::Mat(113, build::SashWidth);
    sys.stv4 = build::Mat(114, build::SashWidth);
    const int depth = ctl.undo.Count();
    TQXZapoln *right = ZapolnAt(750);
    const TQXZapoln *left = ZapolnAt(250);
    // The id is copied because the sash replaces this filling; the pointer must not be used after
    // the command.
    const int left_id = left->id;
    // Both selected: only the first in product order gets the sash.
    Select({right->id, left_id});
    AZStvInsExecute(ctl);

    EXPECT_TRUE(boxes.texts().isEmpty());
    ASSERT_EQ(ctl.FIzd->konturs.size(), 2u);
    // The new contour is appended, so the frame stays in front and the sash is at the back.
    const TQXKontur *frame = ctl.FIzd->konturs.front().get();
    const TQXKontur *sash = ctl.FIzd->konturs.back().get();
    EXPECT_EQ(sash->parent_kontur, frame);
    ASSERT_EQ(sash->elems.size(), 4u);
    // One joint for each sash bar, tying it to the frame bar or impost it lies along.
    EXPECT_EQ(KonturSoeds(), 4);
    for (const auto &e : sash->elems) {
        const int side = AngleToSide(e->alp_gor);
        EXPECT_EQ(e->mat->id_mat, 110 + side) << e->alp_gor;
        // It lies in the left opening, between the left bar and the impost.
        EXPECT_LE(std::max(e->soed1->x, e->soed2->x), 500);
    }
    int corners = 0;
    for (const auto &s : sash->soeds)
        corners += s->tip_soed == TQXSoed::TipCorner;
    EXPECT_EQ(corners, 4);
    ASSERT_EQ(sash->zapolns.size(), 1u);
    // The selection moves to the sash's own filling, as the one selected before no longer exists.
    EXPECT_EQ(ctl.Selection(), QList<int>{sash->zapolns.front()->id});
    EXPECT_EQ(geom.asked, QStringList{"furn"});
    EXPECT_EQ(ctl.undo.Count(), depth + 1);
    EXPECT_FALSE(Obj(left_id));
}

TEST_F(GeomCmdTest, SashThatDoesNotFitIsRefusedWithoutTheFittingsDialog)
{
    // The right opening is 50 wide: two sash bars of 70 cannot stand in it.
    OpenFrame(1000, 1400, 850);
    const QByteArray before = Doc();
    Select({ZapolnAt(900)->id});
    AZStvInsExecute(ctl);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorCannotInsertContour)});
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(ctl.undo.Count(), 1);
    // The fit is checked before the fittings are asked for, so the user never picks them for a
    // sash that cannot be inserted.
    EXPECT_TRUE(geom.asked.isEmpty());

    // The hidden contour insertion does without selection steps and dialog.
    boxes.clear();
    // The left opening, 850 wide, has room for the contour, in contrast to the right one.
    Select({ZapolnAt(400)->id});
    AZKonturInsExecute(ctl);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(ctl.FIzd->konturs.size(), 2u);
    EXPECT_EQ(ctl.undo.Count(), 2);
    EXPECT_TRUE(geom.asked.isEmpty());
}

// ---- Dimensions -------------------------------------------------------------

struct RazmerCase
{
    const char *name;
    // Holds the direction, the length shown and the position where the stretch ends: {1, 800,
    // 1400} is a vertical stretch of 800 that runs from 600 up to 1400.
    TRazmerLine entry;
    const char *typed;
    double impost_y; // expected height of the horizontal impost
    double top;      // expected top edge
};

TEST_F(GeomCmdTest, EditingADimensionMovesTheLineWhereItEnds)
{
    // The line that moves depends on where the stretch ends. Overall 1400 to 1500 lifts the top
    // and leaves the impost at 600. The lower 600 to 700 lifts the impost and leaves the top. The
    // upper 800 to 700 ends at the top, which stays, so its lower line moves to 1400 - 700 = 700.
    const RazmerCase cases[] = {
        {"overall height", {1, 1400, 1400}, "1500", 600, 1500},
        {"lower stretch", {1, 600, 600}, "700", 700, 1400},
        {"upper stretch ending at the top", {1, 800, 1400}, "700", 700, 1400},
    };
    for (const RazmerCase &c : cases) {
        SCOPED_TRACE(c.name);
        OpenFrame(1000, 1400);
        Select({Glass});
        Lines({{0, 1000, 600, 600}});
        AZSplitBExecute(ctl);
        ASSERT_EQ(Imposts().size(), 1u);
        const int depth = ctl.undo.Count();
        // The list is replaced by the one entry under test, so index 0 is certain to address it.
        ctl.FIzd->razmer_lines = {c.entry};
        geom.razmer_answer = QString::fromUtf8(c.typed);
        ARazmerEdit(ctl, 0);
        EXPECT_EQ(geom.razmer_shown, RazmerText(c.entry.razmer));
        // Looked up again after the edit, so the check does not rest on a pointer from before it.
        const TQXElem *impost = Imposts().front();
        EXPECT_EQ(impost->soed1->y, c.impost_y);
        EXPECT_EQ(impost->soed2->y, c.impost_y);
        EXPECT_EQ(ctl.FIzd->maxY, c.top);
        EXPECT_EQ(static_cast<TQXSoed *>(Obj(CornerTL))->y, c.top);
        EXPECT_EQ(ctl.undo.Count(), depth + 1);
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
}

TEST_F(GeomCmdTest, DimensionTypedAsBeforeChangesNothingButWrittenDifferentlyPushesASnapshot)
{
    OpenFrame(1000, 1400);
    const QByteArray before = Doc();
    ctl.FIzd->razmer_lines = {{1, 1400, 1400}};
    // The same text as shown ends the edit without a snapshot. The comparison is on text: 1400.0
    // below is the same number, moves nothing and still adds a snapshot.
    geom.razmer_answer = RazmerText(1400);
    ARazmerEdit(ctl, 0);
    EXPECT_EQ(ctl.undo.Count(), 1);
    geom.razmer_answer = QStringLiteral("1400.0");
    ARazmerEdit(ctl, 0);
    EXPECT_EQ(ctl.undo.Count(), 2);
    EXPECT_EQ(Doc(), before);
    // An entry beyond the list asks nothing.
    ARazmerEdit(ctl, 3);
    // Two dialogs so far, from the two edits above; index 3 in a list of one entry adds none.
    EXPECT_EQ(geom.asked.size(), 2);
    // A cancelled dialog is asked but leaves the stack at 2.
    geom.razmer_ok = false;
    ARazmerEdit(ctl, 0);
    EXPECT_EQ(ctl.undo.Count(), 2);
}

TEST_F(GeomCmdTest, PressOnADimensionLineEditsIt)
{
    OpenFrame(1000, 1400);
    ctl.FIzd->razmer_lines = {{2, 1000, 1000}, {1, 1400, 1400}};
    geom.razmer_answer = QStringLiteral("1450");
    // A negative picked name stands for a dimension line, counted from -1: -2 is the entry at
    // index 1, the height of 1400. The product's top moving to 1450 confirms that this entry was
    // edited.
    ctl.Press(TMouseButton::Left, false, 10, 10, {-2}, {});
    EXPECT_EQ(geom.asked, QStringList{"razmer"});
    EXPECT_EQ(ctl.FIzd->maxY, 1450);
    EXPECT_EQ(ctl.undo.Count(), 2);
    // The press is used up by the dimension and opens no property dialog.
    EXPECT_TRUE(dialogs.opened.isEmpty());
}

TEST_F(GeomCmdTest, HorizontalDimensionSlidesAnImpostAlongItsHostsOrIsRefused)
{
    OpenFrame(1000, 1400, 500);
    // Direction 2 is horizontal. The stretch ends at the impost, so typing 600 moves the impost by
    // 100 while the frame stays 1000 wide.
    ctl.FIzd->razmer_lines = {{2, 500, 500}};
    geom.razmer_answer = QStringLiteral("600");
    ARazmerEdit(ctl, 0);
    const TQXElem *impost = Imposts().front();
    EXPECT_EQ(impost->soed1->x, 600);
    EXPECT_EQ(impost->soed2->x, 600);
    EXPECT_EQ(ctl.FIzd->maxX, 1000);
    EXPECT_EQ(ctl.undo.Count(), 2);

    const QByteArray before = Doc();
    ctl.FIzd->razmer_lines = {{2, 600, 600}};
    // At 1200 the impost would leave the 1000 long bars that carry its ends, so the move is
    // refused and the product put back.
    geom.razmer_answer = QStringLiteral("1200");
    ARazmerEdit(ctl, 0);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorMoveImpossible)});
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(ctl.undo.Count(), 2);
}

// ---- Dragging ---------------------------------------------------------------

class DragTest : public GeomCmdTest
{
protected:
    // The pixel position is fixed, and the picked object and its point in the product are given
    // directly, so no real picking takes place.
    void Press(int id, TCadPoint p) { ctl.Press(TMouseButton::Left, false, 100, 100, {id}, p); }
    // The controller asks a callback for the picks and the product point. It reports nothing under
    // the cursor and the wanted point, so the drag follows c and not the pixels.
    void MoveTo(TCadPoint c)
    {
        QString hint;
        ctl.Move(false, 120, 100, [c](QList<qint32> &names, TCadPoint &world) {
            names.clear();
            world = c;
        }, false, hint);
    }
    void ReleaseAt(TCadPoint r) { ctl.Release(120, 100, r); }
    // Needs a product with at least one impost.
    int ImpostId() const { return Imposts().front()->id; }
};

TEST_F(DragTest, ImpostFollowsOnlyAcrossAndTheDialogConfirmsTheOffset)
{
    OpenFrame(1000, 1400, 500);
    const int id = ImpostId();
    Press(id, {500, 700, 0});
    // The cursor moves by 73 across and 60 along. A vertical impost slides on the bars that carry
    // it, so the 60 is dropped and its lower end stays at 0.
    MoveTo({573, 760, 0});
    const auto *impost = static_cast<TQXElem *>(Obj(id));
    EXPECT_EQ(impost->soed1->x, 573);
    EXPECT_EQ(impost->soed2->x, 573);
    EXPECT_EQ(impost->soed1->y, 0);
    // The product already shows the new position during the drag, but no snapshot is taken before
    // the release is confirmed.
    EXPECT_EQ(ctl.undo.Count(), 1);

    ReleaseAt({573, 760, 0});
    EXPECT_EQ(geom.asked, QStringList{"move"});
    EXPECT_EQ(geom.move_shown.ex, "73");
    // The distances are to the product's left and right edges: 573 and 1000 - 573 = 427.
    EXPECT_EQ(geom.move_shown.egl, "573");
    EXPECT_EQ(geom.move_shown.egr, "427");
    EXPECT_EQ(geom.move_shown.ey, "0");
    EXPECT_EQ(geom.move_shown.egb, "0");
    EXPECT_EQ(ctl.undo.Count(), 2);
    impost = static_cast<TQXElem *>(Obj(id));
    EXPECT_EQ(impost->soed1->x, 573);
    EXPECT_FALSE(ctl.FDragElem);
    EXPECT_TRUE(ctl.FPressPositions.IsEmpty());

    // A corrected offset is applied from the press state.
    Press(id, {573, 700, 0});
    MoveTo({600, 700, 0});
    geom.move_answer = true;
    // The drag had gone 27, to 600, and the dialog corrects it to 7. Counted from the press at 573
    // this gives 580; counted from the dragged position it would give 607.
    geom.move_dx = 7;
    ReleaseAt({600, 700, 0});
    EXPECT_EQ(static_cast<TQXElem *>(Obj(id))->soed1->x, 580);
    EXPECT_EQ(ctl.undo.Count(), 3);
}

TEST_F(DragTest, CancelOrAReleaseWithinTheUnitLeavesTheProductAsAtThePress)
{
    OpenFrame(1000, 1400, 500);
    const QByteArray before = Doc();
    const int id = ImpostId();
    Press(id, {500, 700, 0});
    MoveTo({650, 700, 0});
    // Cancelling has to undo the position already shown, 650, and bring back 500.
    geom.move_ok = false;
    ReleaseAt({650, 700, 0});
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(ctl.undo.Count(), 1);

    geom.asked.clear();
    Press(id, {500, 700, 0});
    // The offset of 0.3 is too small to count as a move: no dialog is asked and even this small
    // shift is taken back, as the documents must match exactly.
    MoveTo({500.3f, 700, 0});
    ReleaseAt({500.3f, 700, 0});
    EXPECT_TRUE(geom.asked.isEmpty());
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

TEST_F(DragTest, AMoveThatSpoilsAFillingKeepsTheLastValidPosition)
{
    OpenFrame(1000, 1400, 500);
    const int id = ImpostId();
    Press(id, {500, 700, 0});
    MoveTo({700, 700, 0});
    // At 935 no opening is left beside the right bar at 1000, so the impost stays at 700. The drag
    // itself goes on, as the next move to 650 is followed again.
    MoveTo({935, 700, 0});
    EXPECT_EQ(static_cast<TQXElem *>(Obj(id))->soed1->x, 700);
    MoveTo({650, 700, 0});
    EXPECT_EQ(static_cast<TQXElem *>(Obj(id))->soed1->x, 650);
    EXPECT_TRUE(ctl.FIzd->IsGeometryValid());
}

TEST_F(DragTest, FrameBarTakesItsCornersAlong)
{
    OpenFrame(1000, 1400);
    Press(Right, {1000, 700, 0});
    // The bar follows the 100 across and ignores the 20 along. Both of its corners go with it to
    // 1100, and the height of the frame stays 1400.
    MoveTo({1100, 720, 0});
    EXPECT_EQ(static_cast<TQXSoed *>(Obj(CornerBR))->x, 1100);
    EXPECT_EQ(static_cast<TQXSoed *>(Obj(CornerTR))->x, 1100);
    EXPECT_EQ(static_cast<TQXSoed *>(Obj(CornerTR))->y, 1400);
    // The dialog takes the focus from the view meanwhile.
    geom.while_moving = [this] { ctl.CancelMouse(); };
    ReleaseAt({1100, 720, 0});
    EXPECT_EQ(geom.move_shown.egr, "0");
    EXPECT_EQ(ctl.FIzd->maxX, 1100);
    EXPECT_EQ(static_cast<TQXSoed *>(Obj(CornerTR))->y, 1400);
    EXPECT_EQ(ctl.undo.Count(), 2);
}

TEST_F(DragTest, TJointPastTheEndOfItsHostIsRefused)
{
    OpenFrame(1000, 1400, 500);
    const QByteArray before = Doc();
    const TQXElem *impost = Imposts().front();
    // The order of the impost's two ends is not assumed; the one at height 0, on the bottom bar,
    // is taken.
    const int joint = impost->soed1->y == 0 ? impost->soed1->id : impost->soed2->id;
    Press(joint, {500, 0, 0});
    // The host bar ends at 1000, so a joint at 1200 would hang past it. The refusal comes with the
    // release, and the product returns to its state at the press.
    MoveTo({1200, 0, 0});
    ReleaseAt({1200, 0, 0});
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorMoveImpossible)});
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

TEST_F(DragTest, GlazingBarJointDroppedOnAnotherIsMergedIntoIt)
{
    Open(Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1400);
        TQXZapoln *z = r.zapoln;
        z->has_rskl = true;
        const auto joint = [&](int kind, double x, double y) {
            return z->AddRsklSoed(std::make_unique<TQXRsklSoed>(kind, x, y, &izd, 0, z));
        };
        const auto bar = [&](TQXRsklSoed *a, TQXRsklSoed *b) {
            TQXRsklElem *e = z->AddRsklElem(std::make_unique<TQXRsklElem>(&izd, z, 0));
            e->s1 = a;
            e->s2 = b;
        };
        // These two are made before the outer ends, which are created inside the bar calls, so
        // they are at indexes 0 and 1 of the filling's list when the test looks them up.
        TQXRsklSoed *n1 = joint(1, 400, 700);
        TQXRsklSoed *n2 = joint(1, 600, 700);
        // The first bar ends at n1 with its s2, the end that must point to n2 after the merge.
        bar(joint(0, 60, 700), n1);
        bar(n1, joint(0, 400, 60));
        bar(joint(0, 600, 1340), n2);
    }));
    const TQXZapoln *z = static_cast<TQXZapoln *>(Obj(Glass));
    const int n1 = z->rskl_soeds[0]->id;
    const int n2 = z->rskl_soeds[1]->id;
    const int first_bar = z->rskl_elems[0]->id;
    // Glazing bars are picked in a mode of their own, which has to be set before the press.
    ctl.FPickMode = PickRskl;
    Press(n1, {400, 700, 0});
    MoveTo({598, 705, 0});
    EXPECT_EQ(static_cast<TQXRsklSoed *>(Obj(n1))->x, 598);
    // The offset of 5 in height is not followed; the joint stays at 700, level with n2.
    EXPECT_EQ(static_cast<TQXRsklSoed *>(Obj(n1))->y, 700);
    geom.move_answer = true;
    // The drag stopped at 598, an offset of 198. The answer of 200 puts the joint at 400 + 200 =
    // 600, exactly on n2, and so brings about the merge.
    geom.move_dx = 200;
    ReleaseAt({598, 705, 0});
    EXPECT_EQ(geom.move_shown.ex, "198");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    // The dragged joint disappears and n2 survives. The bar keeps its id and is hung on n2, so
    // nothing refers to the removed joint, the controller's drag field included.
    EXPECT_FALSE(Obj(n1));
    const auto *bar = static_cast<TQXRsklElem *>(Obj(first_bar));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->s2->id, n2);
    EXPECT_EQ(ctl.undo.Count(), 2);
    EXPECT_EQ(ctl.FDragRsklSoed, 0);
}

} // namespace
