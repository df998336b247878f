// Every editing command ends through one edit scope: a change kept leaves
// exactly one undo snapshot, equal to the product, which was recalculated
// after its last change; a change refused leaves the product and the stack
// as they were.

#include "CmdTestSupport.h"
#include "GeomDialogsScript.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdDelete.h"
#include "editor/CmdImpost.h"
#include "editor/CmdLevel.h"
#include "editor/CmdRazmer.h"
#include "editor/CmdSplitElem.h"
#include "editor/CmdStvIns.h"
#include "editor/EditScope.h"
#include "model/QXSoed.h"

#include <functional>
#include <stdexcept>

using namespace edtest;

namespace {

// Holds the scripted dialogs and a recalculation that remembers its result, so a test can compare
// three documents: the product, the top snapshot and the product as last calculated.
class EditScopeTest : public EditorTest
{
protected:
    EditScopeTest()
    {
        // A calculation that skips the specification does not update calculated. A command that
        // ends with only such a partial run therefore leaves an older document here, and the
        // comparison after a change fails.
        ctl.recalc = [this](TQXIzd &izd, bool skip_spec) {
            izd.Recalc(skip_spec);
            if (!skip_spec)
                calculated = SaveIzdDocument(izd);
        };
        ctl.geom_dialogs = &geom;
    }

    // The document of the product at its last full calculation.
    QByteArray calculated;
    ScriptedDialogs object_dialogs;
    ScriptedGeomDialogs geom;
};

TEST_F(EditScopeTest, EachCommandLeavesOneSnapshotOfARecalculatedProductOrNothing)
{
    // One row per command: what to run, whether the change is kept, and the message expected,
    // where an empty one means that no box may appear.
    struct Case
    {
        const char *what;
        std::function<void()> command;
        bool kept;
        QString message;
    } cases[] = {
        {"mirror", [&] { AMirrorExecute(ctl); }, true, {}},
        {"split a bar",
         [&] {
             // The selection belongs inside the command, because the product is opened anew for
             // each row after this table is built and earlier selections would be lost.
             Select({Bottom});
             AInsSoedExecute(ctl);
         },
         true, {}},
        {"delete a corner",
         [&] {
             Click(CornerTR);
             ADelElemExecute(ctl);
         },
         true, {}},
        {"level split",
         [&] {
             Select({Left});
             // The dividing line runs from (0, 700) to (1000, 700), level across the whole width
             // of the frame.
             object_dialogs.koord = {0, 700, 1000, 700};
             ASplitLevelExecute(ctl, object_dialogs);
         },
         true, {}},
        {"imposts",
         [&] {
             Select({Glass});
             geom.impost_result.lines = {{0, 1000, 700, 700}};
             geom.impost_result.id_mat = 120;
             geom.impost_result.id_color = 1;
             AZSplitBExecute(ctl);
         },
         true, {}},
        {"a contour in a filling",
         [&] {
             Select({Glass});
             AZKonturInsExecute(ctl);
         },
         true, {}},
        {"a dimension",
         [&] {
             ctl.FIzd->razmer_lines = {{1, 1500, 1500}};
             // The dimension dialog's answer is text, as a user would type it.
             geom.razmer_answer = QStringLiteral("1600");
             ARazmerEdit(ctl, 0);
         },
         true, {}},
        {"equalising one filling",
         [&] {
             Select({Glass});
             ASinhronizeExecute(ctl);
         },
         false, msg(MsgId::EditorEqualizeLightFailed)},
        {"a filling cannot be deleted, the press counts",
         [&] {
             Select({Glass});
             ADelElemExecute(ctl);
         },
         true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a fresh rectangle, so no row depends on the changes or the stack
        // left by the one before.
        OpenRectangle();
        const QByteArray before = SaveIzdDocument(*ctl.FIzd);
        const int depth = ctl.undo.Count();
        // Created after the opening, so it records only the boxes of the command itself.
        MsgRecorder boxes;
        c.command();
        const QByteArray after = SaveIzdDocument(*ctl.FIzd);
        EXPECT_EQ(boxes.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (c.kept) {
            // Exactly one more snapshot: a command that committed twice would need two undos, and
            // one that did not commit could not be undone.
            EXPECT_EQ(ctl.undo.Count(), depth + 1);
            EXPECT_TRUE(ctl.undo.At(ctl.undo.Top()) == after);
            EXPECT_TRUE(calculated == after) << "not recalculated after the change";
        } else {
            // For a refusal both halves matter: the stack keeps its depth and the document is the
            // same as before the command.
            EXPECT_EQ(ctl.undo.Count(), depth);
            EXPECT_TRUE(after == before);
        }
    }
}

TEST_F(EditScopeTest, AScopeLeftWithoutCommitPutsTheProductBack)
{
    OpenRectangle();
    const QByteArray before = SaveIzdDocument(*ctl.FIzd);
    // The corner is looked up on every call, because putting the product back builds new objects
    // and a pointer kept from before would dangle.
    const auto move = [&] { static_cast<TQXSoed *>(Obj(CornerTR))->x += 100; };

    // An exception out of a command.
    try {
        TEditScope scope(ctl);
        move();
        // Unwinding destroys the scope before the handler is entered, so the product is already
        // back when the checks below run.
        throw std::runtime_error("command failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(SaveIzdDocument(*ctl.FIzd) == before);
    EXPECT_EQ(ctl.undo.Count(), 1);

    // A discard with its message.
    MsgRecorder boxes;
    {
        TEditScope scope(ctl);
        move();
        // Discard shows its message and restores the product in one step; the destructor that
        // follows must not do either a second time.
        scope.Discard(QStringLiteral("no"));
    }
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("no")});
    EXPECT_TRUE(SaveIzdDocument(*ctl.FIzd) == before);
    EXPECT_EQ(ctl.undo.Count(), 1);

    // A command that returns before changing anything keeps the very objects,
    // and with them the selection.
    Select({Left});
    // The address is kept on purpose. If the empty scope rebuilt the product, the object would be
    // another one and its selected flag would be gone.
    TCadObject *left = Obj(Left);
    {
        TEditScope scope(ctl);
    }
    EXPECT_EQ(Obj(Left), left);
    EXPECT_TRUE(left->selected);

    // A change begun in an earlier call ends against the top snapshot.
    move();
    // The corner was moved before this scope existed, so the scope must compare with the stack and
    // not with the product as it finds it.
    EXPECT_TRUE(TEditScope::SinceLastSnapshot(ctl).Commit());
    EXPECT_EQ(ctl.undo.Count(), 2);
    EXPECT_TRUE(ctl.undo.At(1) == SaveIzdDocument(*ctl.FIzd));
    move();
    // The corner goes from 1000 to 1100 with the commit, then to 1200 with the second move.
    // Discarding returns it to 1100, the top snapshot, and not to the opened 1000.
    TEditScope::SinceLastSnapshot(ctl).Discard();
    EXPECT_TRUE(SaveIzdDocument(*ctl.FIzd) == ctl.undo.At(1));
    EXPECT_EQ(ctl.undo.Count(), 2);
}

} // namespace
