/*
 * Runs the delete, split and net commands on a window whose prices and parts come from real
 * reference books. SetUp saves the built window to a document and opens that in the controller, so
 * the product under edit is a separate copy of window.izd. The tests therefore carry ids, not
 * pointers, from the window to the controller. Each test selects by id, runs a command and then
 * checks the product, the messages and the number of undo snapshots.
 */
#include "CmdTestSupport.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdAks.h"
#include "editor/CmdDelete.h"
#include "editor/CmdSplitElem.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "tests/support/FixtureWindow.h"

using namespace edtest;

namespace {

// The object commands on the fixture window, calculated by the program's
// engine from its reference books.
class CmdWindowTest : public ::testing::Test
{
protected:
    // The books are shared by the suite and must exist before a fixture is constructed, since the
    // ctl member takes the engine and SetUp builds the window from them.
    static void SetUpTestSuite() { books_ = std::make_unique<fixturewindow::Books>(); }
    static void TearDownTestSuite() { books_.reset(); }

    void SetUp() override
    {
        window = fixturewindow::Build();
        ctl.FDoc = SaveIzdDocument(*window.izd);
        QString message;
        ASSERT_TRUE(ctl.Open(message)) << message.toStdString();
        ASSERT_TRUE(ctl.FIzd->IsGeometryValid());
    }
    void Select(const QList<int> &ids)
    {
        // Flags are set directly on the objects, so the controller has to be told through
        // UpdateSelection afterwards. An id that is not in the product would be dereferenced as
        // null, so pass only ids that exist.
        ctl.FIzd->ClearSelection();
        for (int id : ids)
            ctl.FIzd->FindObjectById(id)->selected = true;
        ctl.UpdateSelection();
    }
    QList<int> Ids(const TQXElem *const (&bars)[4]) const
    {
        return {bars[0]->id, bars[1]->id, bars[2]->id, bars[3]->id};
    }

    static std::unique_ptr<fixturewindow::Books> books_;
    fixturewindow::Window window;
    TEditorCtl ctl{fixturewindow::Engine()};
};

std::unique_ptr<fixturewindow::Books> CmdWindowTest::books_;

TEST_F(CmdWindowTest, SashGoesBackToAGlassOfTheProductType)
{
    // The ids of the contour joints are noted before the deletion, in the product's order. The new
    // filling must use these same four joints as its corners, in that order.
    QList<int> pril;
    for (const auto &s : ctl.FIzd->soeds)
        if (s->tip_soed == TQXSoed::TipKontur)
            pril.append(s->id);
    ASSERT_EQ(pril.size(), 4);
    Select(Ids(window.sash_bars));
    ADelElemExecute(ctl);
    ASSERT_EQ(ctl.FIzd->konturs.size(), 1u);
    const TQXKontur &frame = *ctl.FIzd->konturs[0];
    ASSERT_EQ(frame.zapolns.size(), 2u);
    const TQXZapoln &z = *frame.zapolns[1];
    // The expected filling comes from the product's own setting in window.izd, which the command
    // never touches.
    EXPECT_EQ(z.zapoln_zag.id_zapoln, window.izd->zapoln.id_zapoln);
    QList<int> ids;
    for (const TQXSoed *s : z.soeds)
        ids.append(s->id);
    EXPECT_EQ(ids, pril);
    // The sills stay on the frame.
    EXPECT_EQ(ctl.FIzd->akss.size(), 2u);
    EXPECT_TRUE(ctl.FIzd->IsGeometryValid());
    EXPECT_GT(ctl.Price(), 0);
    // Opening took the first snapshot and the deletion added the second.
    EXPECT_EQ(ctl.undo.Count(), 2);
    // And the impost between two glasses can now go.
    Select({window.impost->id});
    ADelElemExecute(ctl);
    EXPECT_EQ(ctl.FIzd->konturs[0]->zapolns.size(), 1u);
    EXPECT_EQ(ctl.FIzd->konturs[0]->elems.size(), 4u);
    EXPECT_EQ(ctl.undo.Count(), 3);
}

TEST_F(CmdWindowTest, RefusalsLeaveTheWindowAsItWas)
{
    const QByteArray before = Doc(*ctl.FIzd);
    // One recorder covers all three refusals, so the texts are compared as a list in the order the
    // commands ran.
    MsgRecorder boxes;
    // The impost borders the sash, not a second glass.
    Select({window.impost->id});
    ADelElemExecute(ctl);
    // The frame holds the sash.
    Select(Ids(window.frame_bars) << window.impost->id);
    ADelElemExecute(ctl);
    // The sill lies along a bar no other frame adjoins.
    Select({window.sill->id});
    AInsSoedExecute(ctl);
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::EditorFillingSearchError), msg(MsgId::EditorParentContourDelete),
                                          msg(MsgId::EditorAccessoryOneElement)}));
    EXPECT_EQ(Doc(*ctl.FIzd), before);
    // Only the snapshot from opening is left on the stack, so none of the refusals counted as a
    // change.
    EXPECT_EQ(ctl.undo.Count(), 1);
}

TEST_F(CmdWindowTest, SashNetIsReplacedThroughItsDialog)
{
    ScriptedDialogs dialogs;
    // The scripted answer differs from the net the sash starts with (1 against 3), so the checks
    // can tell the offer from the result.
    dialogs.mosk_id = 1;
    dialogs.mosk_params = {"Москитная сетка=Нет"};
    Select({window.sash_glass->id});
    ASelectMoskExecute(ctl, dialogs);
    EXPECT_EQ(dialogs.offered_mosk, 3);
    EXPECT_EQ(dialogs.offered_params, QStringList{"Москитная сетка=Да"});
    // Selecting the sash's glass is enough to reach its contour, which is the second one after the
    // frame.
    const TQXKontur &sash = *ctl.FIzd->konturs[1];
    EXPECT_EQ(sash.id_mosk, 1);
    EXPECT_EQ(sash.mosk_params, QStringList{"Москитная сетка=Нет"});
    EXPECT_EQ(ctl.undo.Count(), 2);
}

} // namespace
