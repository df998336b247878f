/*
 * Calls the editor as its callers do, through RunEditor and a TEditorRun that carries the document
 * in and the results out. RunEditor blocks while the window is open, so a NextModal handler is set
 * up first; it drives the window from inside and ends it with OK or Cancel. Values read in the
 * handler are copied to locals, because they are checked after the window has closed. One test
 * covers the data handed back by OK, the other a scaled opening that is cancelled.
 */
#include "EditorFixture.h"

#include "core/MsgBox.h"
#include "editor/EditorCall.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/inspector/InspCalc.h"
#include "engine/QXSpecEngine.h"
#include "model/QXSoed.h"
#include "tests/core/forms/NextModal.h"
#include "tests/support/FixtureWindow.h"

#include <QLabel>

using namespace edtest;

namespace {

class EditorCallTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { books_ = std::make_unique<fixturewindow::Books>(); }
    static void TearDownTestSuite() { books_.reset(); }
    static std::unique_ptr<fixturewindow::Books> books_;
};

std::unique_ptr<fixturewindow::Books> EditorCallTest::books_;

TEST_F(EditorCallTest, OkHandsBackTheSavedDocumentAndTheProduct)
{
    fixturewindow::Window window = fixturewindow::Build();
    // The price is taken before the run as the reference for both the editor's own figure and the
    // product handed back.
    const double total = window.izd->SpecDetalsTotal();
    ASSERT_GT(total, 0);
    TEditorRun run;
    run.document = SaveIzdDocument(*window.izd);
    run.val_name = QStringLiteral("руб.");
    double shown = 0;
    QString label;
    // The engine the caller hands is the one the editor's products take.
    TQXSpecEngine engine;
    const TSpecEngine *editing = nullptr;
    NextModal<TFrmEDocAccCnt> answer([&](TFrmEDocAccCnt &w) {
        // The window's reference data leaves a few rows without a colour,
        // which the editor's checks would refuse; this is about handing back.
        w.ctl.recalc = [](TQXIzd &izd, bool skip_spec) { izd.Recalc(skip_spec); };
        // Activating the form opens the product, so it has to come before anything that reads
        // w.Izd() or the price.
        w.FormActivate();
        editing = w.Izd()->engine;
        shown = w.ctl.Price();
        label = w.Label4->text();
        w.AOkExecute();
    });
    ASSERT_EQ(RunEditor(nullptr, &engine, run), ResultOk);
    EXPECT_EQ(editing, &engine);
    // The editor recalculates the window to the price it was built with.
    EXPECT_DOUBLE_EQ(shown, total);
    EXPECT_EQ(label, PriceText(total, QStringLiteral("руб.")));
    ASSERT_TRUE(run.izd);
    // The product handed back still points to the caller's engine, so that engine must outlive any
    // later calculation with it.
    EXPECT_EQ(run.izd->engine, &engine);
    EXPECT_DOUBLE_EQ(run.izd->SpecDetalsTotal(), total);
    // Document and product must describe the same state, since a caller may keep either one.
    EXPECT_EQ(run.document, SaveIzdDocument(*run.izd));
    // The picture: a placeable metafile.
    ASSERT_GT(run.picture.size(), 22);
    EXPECT_EQ(run.picture.left(4), QByteArray::fromHex("d7cdc69a"));
}

TEST_F(EditorCallTest, TypicalConstructionIsScaledAndCancelSavesNothing)
{
    fixturewindow::Window window = fixturewindow::Build();
    const QByteArray given = SaveIzdDocument(*window.izd);
    TEditorRun run;
    run.document = given;
    // 1950 / 1300 gives 1.5 across and 1400 / 1400 gives 1 in height. Neither factor is zero, so
    // scaling takes place and the width grows from 1300 to 1950.
    run.scale_x = EditorScale(1950, 1300);
    run.scale_y = EditorScale(1400, 1400);
    double width = 0;
    NextModal<TFrmEDocAccCnt> answer([&](TFrmEDocAccCnt &w) {
        w.FormActivate();
        width = w.Izd()->maxX - w.Izd()->minX;
        w.ACancelExecute();
    });
    MsgRecorder boxes;
    // The answer is queued only in case a question comes up; the check at the end requires that
    // none does, as scaling alone is not an unsaved change.
    boxes.queueAnswer(MsgAnswer::No);
    EXPECT_EQ(RunEditor(nullptr, fixturewindow::Engine(), run), ResultCancel);
    EXPECT_NEAR(width, 1950, 0.5);
    EXPECT_EQ(run.document, given);
    EXPECT_FALSE(run.izd);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
