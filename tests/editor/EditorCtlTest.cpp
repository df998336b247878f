/*
 * Tests the editor controller without a window: opening, undo, and the decisions on OK, Cancel and
 * closing. The fixture supplies the price, the calculation messages and the panels as plain
 * values, so a test sets them and then sees how the controller reacts. The undo stack is the
 * shared state behind most checks. Opening fills it, a commit adds to it, Undo steps back, and OK
 * hands out its top snapshot as the document.
 */
#include "EditorFixture.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditScope.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <cmath>
#include <limits>

using namespace edtest;

namespace {

class EditorOpenTest : public EditorTest
{
};

TEST_F(EditorOpenTest, WholeProductTakesOneSnapshotAndCannotBeUndone)
{
    OpenRectangle();
    ASSERT_TRUE(ctl.FIzd);
    EXPECT_EQ(ctl.undo.Count(), 1);
    EXPECT_EQ(ctl.undo.Top(), 0);
    EXPECT_FALSE(ctl.Enabled("AUndo"));
    EXPECT_EQ(ctl.last_impost.id_mat, 120);
    EXPECT_EQ(ctl.last_impost.id_color, 1);
    EXPECT_EQ(panels.price, 1000);
    EXPECT_EQ(panels.header, 1);
    const QByteArray opened = ctl.undo.At(0);
    // With a single snapshot there is nothing to go back to, so Undo must leave both stack and
    // product alone.
    ctl.Undo();
    EXPECT_EQ(ctl.undo.Count(), 1);
    EXPECT_EQ(SaveIzdDocument(*ctl.FIzd), opened);
}

TEST_F(EditorOpenTest, NewProductTakesTwoEqualSnapshots)
{
    Open(NewRequest(1200, 1400));
    ASSERT_EQ(ctl.undo.Count(), 2);
    // The second, equal snapshot is what makes Undo available right after a new product is opened,
    // although stepping back changes nothing visible.
    EXPECT_EQ(ctl.undo.At(0), ctl.undo.At(1));
    EXPECT_TRUE(ctl.Enabled("AUndo"));
    const auto *k = ctl.FIzd->konturs.at(0).get();
    EXPECT_EQ(k->soeds[0]->x, 1200);
    EXPECT_EQ(k->soeds[2]->y, 1400);
    ctl.Undo();
    EXPECT_EQ(ctl.undo.Top(), 0);
    EXPECT_EQ(ctl.FIzd->konturs.at(0)->soeds[0]->x, 1200);
    MsgRecorder boxes;
    int result = ResultCancel;
    // Back on the first snapshot the product counts as unchanged, so closing asks nothing and the
    // result keeps the value it came in with.
    EXPECT_TRUE(ctl.CloseQuery(result));
    EXPECT_EQ(result, ResultCancel);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(EditorOpenTest, DocumentWithoutAProductIsRefused)
{
    // Four ways to fail: no product inside the right root, a product under a wrong root, a product
    // of an unaccepted kind, and text that does not parse. Each must give a message and leave no
    // product or snapshot.
    for (const QByteArray &doc : {QByteArray("<Orvanex_4/>"), QByteArray("<other><izd vid=\"1\"/></other>"),
                                  QByteArray("<Orvanex_4><izd vid=\"7\"/></Orvanex_4>"), QByteArray("not xml")}) {
        TEditorCtl fresh{&engine_};
        fresh.FDoc = doc;
        QString message;
        EXPECT_FALSE(fresh.Open(message)) << doc.constData();
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(fresh.FIzd);
        EXPECT_EQ(fresh.undo.Count(), 0);
    }
}

TEST_F(EditorOpenTest, TypicalConstructionScalesOnlyWithBothFactors)
{
    // A 1000 x 1000 frame with one upright glazing bar at x = 500, its ends at y = 60 and y = 940.
    const QByteArray doc = Document([](TQXIzd &izd) {
        build::Rect r = build::Rectangle(izd, 1000, 1000);
        TQXZapoln *z = r.zapoln;
        z->has_rskl = true;
        auto *a = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 500, 60, &izd, 0, z));
        auto *b = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 500, 940, &izd, 0, z));
        auto *bar = z->AddRsklElem(std::make_unique<TQXRsklElem>(&izd, z, 0));
        bar->s1 = a;
        bar->s2 = b;
    });
    struct Case
    {
        double sx, sy;
        float corner_x, corner_y, bar_x, bar_y;
    };
    // The recalculation after opening puts the bar's edge ends on the glass
    // edge, 40 mm inside the frame's outer edge.
    for (const Case &c : {Case{2, 0, 1000, 1000, 500, 960}, Case{0, 0.5, 1000, 1000, 500, 960},
                          Case{2, 0.5, 2000, 500, 1000, 460}}) {
        TEditorCtl fresh{&engine_};
        fresh.FDoc = doc;
        fresh.FScaleX = c.sx;
        fresh.FScaleY = c.sy;
        QString message;
        ASSERT_TRUE(fresh.Open(message));
        const TQXKontur &k = *fresh.FIzd->konturs.at(0);
        EXPECT_EQ(k.soeds[3]->x, c.corner_x) << c.sx << " " << c.sy;
        EXPECT_EQ(k.soeds[3]->y, c.corner_y);
        const TQXZapoln &z = *k.zapolns.at(0);
        EXPECT_EQ(z.rskl_soeds[1]->x, c.bar_x);
        EXPECT_EQ(z.rskl_soeds[1]->y, c.bar_y);
        // Both ends on the filling edge get the bar as their first element.
        EXPECT_EQ(z.rskl_soeds[0]->elem1, z.rskl_elems[0].get());
        EXPECT_EQ(z.rskl_soeds[1]->elem1, z.rskl_elems[0].get());
    }
}

TEST_F(EditorOpenTest, EditorScaleIsZeroForAnEmptyStoredSize)
{
    EXPECT_EQ(EditorScale(1500, 1000), 1.5);
    // Zero avoids a division by an empty size and at the same time tells Open not to scale.
    EXPECT_EQ(EditorScale(1500, 0), 0);
}

class EditorUndoTest : public EditorTest
{
};

TEST_F(EditorUndoTest, TwoChangesAndTwoUndosGiveTheOpenedState)
{
    OpenRectangle();
    const QByteArray opened = ctl.undo.At(0);
    MoveCorner(CornerTR, 100);
    MoveCorner(CornerBR, 100);
    EXPECT_EQ(ctl.undo.Count(), 3);
    EXPECT_TRUE(ctl.Enabled("AUndo"));
    ctl.Undo();
    // The first undo takes back only the later move: the top corner keeps its 1100 while the
    // bottom one returns to 1000.
    EXPECT_EQ(static_cast<TQXSoed *>(Obj(CornerTR))->x, 1100);
    EXPECT_EQ(static_cast<TQXSoed *>(Obj(CornerBR))->x, 1000);
    ctl.Undo();
    EXPECT_EQ(ctl.undo.Count(), 1);
    EXPECT_EQ(ctl.undo.Top(), ctl.undo.Count() - 1);
    EXPECT_EQ(SaveIzdDocument(*ctl.FIzd), opened);
    EXPECT_FALSE(ctl.Enabled("AUndo"));
    // One undo more than there were changes must do nothing.
    ctl.Undo();
    EXPECT_EQ(ctl.undo.Count(), 1);
}

// Every product the controller builds from a document (opened, undone, put
// back by an edit that ends without committing) calculates with its engine.
TEST_F(EditorUndoTest, EveryProductTheEditorBuildsTakesItsEngine)
{
    OpenRectangle();
    ASSERT_EQ(ctl.engine, &engine_);
    EXPECT_EQ(ctl.FIzd->engine, &engine_);
    MoveCorner(CornerTR, 100);
    ctl.Undo();
    EXPECT_EQ(ctl.undo.Count(), 1);
    EXPECT_EQ(ctl.FIzd->engine, &engine_);
    const TQXIzd *before = ctl.FIzd.get();
    {
        TEditScope scope(ctl);
        // The corner is changed without a commit, so leaving the scope replaces the product with
        // one loaded from the saved copy. That is the third way a product is built, after opening
        // and undo.
        static_cast<TQXSoed *>(Obj(CornerTR))->x = 1300;
    }
    ASSERT_NE(ctl.FIzd.get(), before) << "the copy came back";
    EXPECT_EQ(ctl.FIzd->engine, &engine_);
}

TEST_F(EditorUndoTest, UndoClearsTheSelectionAndTheCommandsThatNeedIt)
{
    OpenRectangle();
    MoveCorner(CornerTR, 100);
    ctl.Press(TMouseButton::Left, false, 10, 10, {Left}, {});
    // The second argument of Press adds to the selection, so the bar picked before stays selected
    // along with the glass.
    ctl.Press(TMouseButton::Left, true, 20, 10, {Glass}, {});
    ASSERT_EQ(ctl.Selection(), QList<int>({Left, Glass}));
    ASSERT_TRUE(ctl.Enabled("ADelElem"));
    // The count is noted just before the undo, since earlier steps may have cleared the panels as
    // well.
    const int cleared = panels.cleared;
    ctl.Undo();
    EXPECT_TRUE(ctl.Selection().isEmpty());
    EXPECT_EQ(ctl.Counts().Total(), 0);
    EXPECT_FALSE(Obj(Left)->selected);
    for (const char *action : {"ADelElem", "ASelectProperty", "AZSplitH", "AZStvIns", "ASplitLevel"})
        EXPECT_FALSE(ctl.Enabled(action)) << action;
    EXPECT_GT(panels.cleared, cleared);
    // The press armed an element drag; the undo leaves nothing armed.
    EXPECT_EQ(ctl.FDragElemObj, 0);
}

TEST_F(EditorUndoTest, PushFitsTheViewOnlyIn2DWithAutoZoom)
{
    OpenRectangle();
    int fits = 0;
    // Installed after the opening, so the counter starts with the commits below.
    ctl.resize = [&] { ++fits; };
    ctl.view.zoom = 2;
    // A commit fits the view even when the product has not changed, and resets the zoom from 2 to
    // 1.
    TEditScope(ctl).Commit();
    EXPECT_EQ(fits, 1);
    EXPECT_EQ(ctl.view.zoom, 1);
    ctl.view.view_3d = true;
    TEditScope(ctl).Commit();
    // The 3D view is switched off again so that the last commit is held back by the auto zoom
    // setting alone.
    ctl.view.view_3d = false;
    ctl.settings.auto_zoom = false;
    TEditScope(ctl).Commit();
    EXPECT_EQ(fits, 1);
}

class EditorOkCancelTest : public EditorTest
{
};

TEST_F(EditorOkCancelTest, PriceLimitAndMessagesBlockOk)
{
    OpenRectangle();
    struct Case
    {
        double price;
        QStringList messages;
        int result;
        const char *shown;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString priceError = msg(MsgId::EditorProductCalcError);
    const QString calcError = msg(MsgId::InspCalcErrorsFound);
    // The limit of ten million is itself allowed and one hundredth more is refused. NaN needs its
    // own row because it compares false with every number, so a plain test for exceeding the limit
    // would let it pass. The last row has a good price but a calculation message, which blocks OK
    // with a different text.
    const Case cases[] = {
        {10000000.0, {}, ResultOk, ""},
        {10000000.01, {}, ResultNone, "price"},
        {nan, {}, ResultNone, "price"},
        {inf, {}, ResultNone, "price"},
        {500, {QStringLiteral("no fitting")}, ResultNone, "calc"},
    };
    for (const Case &c : cases) {
        // Price and messages change after the opening, so Ok has to work from current values and
        // not from those of the first calculation.
        price = c.price;
        calc_messages = c.messages;
        MsgRecorder boxes;
        EXPECT_EQ(ctl.Ok(), c.result) << c.price;
        const QString expected = QString::fromLatin1(c.shown) == u"price" ? priceError
            : QString::fromLatin1(c.shown) == u"calc"                     ? calcError
                                                                          : QString();
        EXPECT_EQ(boxes.texts(), expected.isEmpty() ? QStringList() : QStringList{expected}) << c.price;
    }
}

TEST_F(EditorOkCancelTest, CalculationMessagesAreShownOnce)
{
    // Set before the opening, because the calculation done there collects them. The repeated "a"
    // is dropped and the order of first appearance is kept.
    calc_messages = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    OpenRectangle();
    EXPECT_EQ(panels.messages, QStringList({"a", "b"}));
}

TEST_F(EditorOkCancelTest, UnchangedProductClosesSilently)
{
    OpenRectangle();
    MsgRecorder boxes;
    int result = ResultCancel;
    EXPECT_TRUE(ctl.CloseQuery(result));
    EXPECT_EQ(result, ResultCancel);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(EditorOkCancelTest, ChangedProductAsksWhetherToSave)
{
    struct Case
    {
        MsgAnswer answer;
        double price;
        bool closes;
        int result;
    };
    // Yes goes through the same checks as OK, so a price above the limit keeps the window open. No
    // closes with ResultAbort, which differs from the ResultCancel of an unchanged product. Cancel
    // keeps the window open.
    const Case cases[] = {
        {MsgAnswer::Yes, 100, true, ResultOk},
        {MsgAnswer::Yes, 10000000.01, false, ResultNone},
        {MsgAnswer::No, 100, true, ResultAbort},
        {MsgAnswer::Cancel, 100, false, ResultNone},
    };
    for (const Case &c : cases) {
        TEditorCtl &e = ctl;
        OpenRectangle();
        MoveCorner(CornerTR, 50);
        price = c.price;
        MsgRecorder boxes;
        boxes.queueAnswer(c.answer);
        // Starts with a value that no row expects, so each check proves that CloseQuery has
        // written the result.
        int result = ResultCancel;
        EXPECT_EQ(e.CloseQuery(result), c.closes);
        EXPECT_EQ(result, c.result);
        ASSERT_FALSE(boxes.shown().isEmpty());
        // Only the first box is compared, as the row with the excessive price may show its refusal
        // after the question.
        EXPECT_EQ(boxes.shown().first().text, msg(MsgId::EditorAskSaveProduct));
        EXPECT_EQ(boxes.shown().first().buttons, MsgButtons::YesNoCancel);
    }
}

TEST_F(EditorOkCancelTest, OkHandsBackTheTopSnapshotAlsoAfterAnUndo)
{
    OpenRectangle();
    MoveCorner(CornerTR, 100);
    MoveCorner(CornerTR, 100);
    // The corner went 1000, 1100, 1200 and is now back at 1100, the value the document handed out
    // must contain.
    ctl.Undo();
    ASSERT_EQ(ctl.Ok(), ResultOk);
    const QByteArray top = ctl.undo.At(ctl.undo.Top());
    // Closed is the step that replaces the caller's document, and it does so only for ResultOk;
    // the next test covers ResultAbort.
    ctl.Closed(ResultOk);
    EXPECT_EQ(ctl.FDoc, top);
    QString message;
    // No engine is needed here, since the loaded product is only read for a position and not
    // calculated.
    auto back = LoadIzdDocument(ctl.FDoc, nullptr, message);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<TQXSoed *>(back->FindObjectById(CornerTR))->x, 1100);
}

TEST_F(EditorOkCancelTest, CancelLeavesTheCallersDocument)
{
    OpenRectangle();
    const QByteArray given = ctl.FDoc;
    MoveCorner(CornerTR, 100);
    ctl.Closed(ResultAbort);
    EXPECT_EQ(ctl.FDoc, given);
}

TEST_F(EditorOkCancelTest, PictureThatCannotBeDrawnKeepsTheWindowOpen)
{
    OpenRectangle();
    // The picture is part of what OK hands back, so a failure to save it must stop the closing.
    // The second attempt shows that the refusal is not remembered.
    ctl.save_picture = [] { return false; };
    EXPECT_EQ(ctl.Ok(), ResultNone);
    ctl.save_picture = [] { return true; };
    EXPECT_EQ(ctl.Ok(), ResultOk);
}

} // namespace
