// The editor's geometry commands on the fixture window (its reference data
// in a real database): headless through the controller, and a drag of the
// impost and of a corner with synthetic mouse events in the editor window
// under X.

#include "EditorFixture.h"
#include "GeomDialogsScript.h"

#include "core/MsgBox.h"
#include "editor/CmdImpost.h"
#include "editor/CmdRazmer.h"
#include "editor/CmdStvIns.h"
#include "editor/EditorGlView.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/dialogs/FrmEMove.h"
#include "editor/dialogs/FrmGetRshUser.h"
#include "editor/dialogs/FrmKoordImpostStep.h"
#include "model/IzdDocument.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "tests/core/forms/NextModal.h"
#include "tests/editor/EditorWindowFixture.h"
#include "tests/support/FixtureWindow.h"

#include <QAction>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>


using namespace edtest;

namespace {

// Runs the commands on a bare controller, with no window. SetUp saves the built product and lets
// the controller open that document, so ctl.FIzd holds different objects from window.izd. For that
// reason the ids are kept here, and each check looks its object up again by id instead of
// following the pointers in window.
class WindowCmdTest : public ::testing::Test
{
protected:
    // The reference books are shared by the whole suite; gtest calls this once before the first
    // test and the matching tear-down once after the last.
    static void SetUpTestSuite() { books_ = std::make_unique<fixturewindow::Books>(); }
    static void TearDownTestSuite() { books_.reset(); }

    void SetUp() override
    {
        window = fixturewindow::Build();
        impost_id = window.impost->id;
        fixed_id = window.fixed_glass->id;
        sash_right_id = window.sash_bars[3]->id;
        ctl.geom_dialogs = &geom;
        // The controller reads its product from the saved document, so FDoc has to be filled
        // before Open is called.
        ctl.FDoc = SaveIzdDocument(*window.izd);
        QString message;
        ASSERT_TRUE(ctl.Open(message)) << message.toStdString();
        ASSERT_TRUE(ctl.FIzd->IsGeometryValid());
    }

    TCadObject *Obj(int id) const { return ctl.FIzd->FindObjectById(id); }
    TQXElem *Elem(int id) const { return static_cast<TQXElem *>(Obj(id)); }
    // Replaces the selection with one object. Setting the flag alone is not enough:
    // UpdateSelection has to follow so that the controller takes the new selection into account.
    // The id must exist, because the result of Obj is used without a check.
    void Select(int id)
    {
        ctl.FIzd->ClearSelection();
        Obj(id)->selected = true;
        ctl.UpdateSelection();
    }

    static std::unique_ptr<fixturewindow::Books> books_;
    fixturewindow::Window window;
    int impost_id = 0;
    int fixed_id = 0;
    int sash_right_id = 0;
    TEditorCtl ctl{fixturewindow::Engine()};
    ScriptedGeomDialogs geom;
    MsgRecorder boxes;
};

std::unique_ptr<fixturewindow::Books> WindowCmdTest::books_;

TEST_F(WindowCmdTest, ImpostAndSashGoIntoTheFixedOpening)
{
    Select(fixed_id);
    // The scripted impost runs from x 650 to x 1300 at height 700, which is the full width the
    // command is expected to offer in the two checks after it.
    geom.impost_result = {{{650, 1300, 700, 700}}, window.impost->mat->id_mat, window.impost->color.id_color};
    AZSplitBExecute(ctl);
    EXPECT_EQ(geom.impost_input.x_min, 650);
    EXPECT_EQ(geom.impost_input.x_max, 1300);
    EXPECT_FALSE(Obj(fixed_id));
    EXPECT_EQ(ctl.FIzd->konturs.front()->zapolns.size(), 2u);
    // One entry is already there after opening, so 2 means that the whole split was recorded as a
    // single step.
    EXPECT_EQ(ctl.undo.Count(), 2);
    EXPECT_TRUE(boxes.texts().isEmpty());

    // The upper half of the fixed opening becomes a sash.
    const TQXZapoln *upper = nullptr;
    // The split leaves two fillings in the frame's own contour, both to the right of the impost at
    // 650. Since y grows upwards, the one whose y_min lies above the new bar at 700 is the upper
    // one.
    for (const auto &z : ctl.FIzd->konturs.front()->zapolns)
        if (z->x_min > 650 && z->y_min > 700)
            upper = z.get();
    ASSERT_TRUE(upper);
    Select(upper->id);
    // Taken before the sash goes in, because the later check counts the joints that were added:
    // one for each of the sash's four bars.
    const std::size_t joints = ctl.FIzd->soeds.size();
    AZStvInsExecute(ctl);
    EXPECT_TRUE(boxes.texts().isEmpty());
    ASSERT_EQ(ctl.FIzd->konturs.size(), 3u);
    const TQXKontur *sash = ctl.FIzd->konturs.back().get();
    EXPECT_EQ(sash->parent_kontur, ctl.FIzd->konturs.front().get());
    EXPECT_EQ(sash->elems.size(), 4u);
    for (const auto &e : sash->elems)
        EXPECT_EQ(e->mat->id_mat, ctl.FIzd->sys.stv1.id_mat);
    EXPECT_EQ(ctl.FIzd->soeds.size(), joints + 4);
    // The order matters as well as the content: the impost dialog belongs to the split and the
    // fittings dialog to the sash.
    EXPECT_EQ(geom.asked, (QStringList{"imposts", "furn"}));
    EXPECT_EQ(ctl.undo.Count(), 3);
    EXPECT_TRUE(ctl.FIzd->IsGeometryValid());
}

TEST_F(WindowCmdTest, FrameWithASashIsNotSplit)
{
    const QByteArray before = SaveIzdDocument(*ctl.FIzd);
    Select(window.frame_bars[0]->id);
    geom.koord_answer = {0, 700, 1300, 700};
    AZSplitBExecute(ctl);
    // The refusal is silent. No message appears, the document stays the same byte for byte and the
    // undo count keeps its value of 1 from opening.
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(SaveIzdDocument(*ctl.FIzd), before);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

TEST_F(WindowCmdTest, MovingTheImpostTakesTheSashAlong)
{
    const double sash_x = Elem(sash_right_id)->soed1->x;
    // The dimension line is put in by hand and edited through its index 0. Answering 700 to a
    // dimension of 650 has to shift the impost by 50, and the right bar of the sash beside it by
    // the same 50.
    ctl.FIzd->razmer_lines = {{2, 650, 650}};
    geom.razmer_answer = QStringLiteral("700");
    ARazmerEdit(ctl, 0);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(Elem(impost_id)->soed1->x, 700);
    EXPECT_EQ(Elem(impost_id)->soed2->x, 700);
    EXPECT_NEAR(Elem(sash_right_id)->soed1->x, sash_x + 50, 0.01);
    EXPECT_EQ(ctl.undo.Count(), 2);

    // And by dragging it back.
    ctl.Press(TMouseButton::Left, false, 10, 10, {impost_id}, {700, 500, 0});
    QString hint;
    // The callback stands in for picking and supplies the point under the cursor. From 700 to 640
    // is a shift of -60, so the sash bar, which stood at sash_x + 50, must now be at sash_x - 10.
    // These checks come before Release because the model already follows the mouse during the
    // drag.
    ctl.Move(false, 20, 10, [](QList<qint32> &, TCadPoint &c) { c = {640, 510, 0}; }, false, hint);
    EXPECT_EQ(Elem(impost_id)->soed1->x, 640);
    EXPECT_NEAR(Elem(sash_right_id)->soed1->x, sash_x - 10, 0.01);
    ctl.Release(20, 10, {640, 510, 0});
    // Release offers the accumulated shift in the move dialog. Accepting it must not apply the
    // shift a second time, so the impost stays at 640 and the whole drag adds one undo step.
    EXPECT_EQ(geom.move_shown.ex, "-60");
    EXPECT_EQ(Elem(impost_id)->soed1->x, 640);
    EXPECT_NEAR(Elem(sash_right_id)->soed1->x, sash_x - 10, 0.01);
    EXPECT_EQ(ctl.undo.Count(), 3);
}

// The editor window under X: real picking, mouse events and the move dialog.
class WindowDragTest : public WindowCmdTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because it builds window.izd, which is then opened in the
        // editor window. From here on w->ctl and w->Izd() are what the tests work with; the
        // inherited ctl keeps its own copy of the product and does not see the changes made in the
        // window.
        WindowCmdTest::SetUp();
        edtest::OpenEditorWindow(w, *window.izd);
    }
    void TearDown() override
    {
        edtest::CloseEditorWindow(*w);
    }

    QPoint Pixel(double x, double y) { return edtest::ViewPixel(*w, x, y); }

    void Drag(const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(w->View(), Qt::LeftButton, Qt::NoModifier, from);
        // A move event has no button of its own, so the held left button is passed separately in
        // the buttons argument; without it the view would see a plain hover. sendEvent delivers
        // the event at once, so the move is handled before the release.
        QMouseEvent move(QEvent::MouseMove, to, w->View()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(w->View(), &move);
        QTest::mouseRelease(w->View(), Qt::LeftButton, Qt::NoModifier, to);
    }

    // Saves a picture of the window into ZB_BINARY_DIR, or into the temporary directory when that
    // variable is unset or empty. It has to return void, because ASSERT_TRUE returns from the
    // function in which it stands.
    void Screenshot(const QString &name)
    {
        const QImage shot = w->grab().toImage();
        const QString dir = qEnvironmentVariable("ZB_BINARY_DIR");
        ASSERT_TRUE(shot.save(QDir(dir.isEmpty() ? QDir::tempPath() : dir).filePath(name)));
    }

    // Selects the object in the window and enables its commands.
    void Select(int id)
    {
        // This hides the base class's Select and works on the window's product and controller
        // instead of the headless ones.
        w->Izd()->ClearSelection();
        w->Izd()->FindObjectById(id)->selected = true;
        w->ctl.UpdateSelection();
        w->ctl.RefreshAfterSelect();
        w->ApplyStates();
    }

    // The string must equal the action's object name, since findChild returns null for a name it
    // does not find and the result is used directly.
    void Trigger(const char *action) { w->findChild<QAction *>(QLatin1String(action))->trigger(); }

    std::unique_ptr<TFrmEDocAccCnt> w;
};

TEST_F(WindowDragTest, ImpostAndSashThroughTheWindowsActionsAndDialogs)
{
    Select(fixed_id);
    // The handler has to be in place before the action is triggered, because the modal dialog
    // opens inside that call and the next lines already check the result.
    NextModal<TFrmKoordImpostStep> imposts([](TFrmKoordImpostStep &dlg) {
        dlg.cxCalcDefaultEdit->setValue(800);
        dlg.accept();
    });
    Trigger("AZSplitB");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    const TQXKontur &frame = *w->Izd()->konturs.front();
    ASSERT_EQ(frame.zapolns.size(), 2u);
    EXPECT_EQ(w->ctl.undo.Count(), 2);
    Screenshot(QStringLiteral("editor-after-impost.png"));

    // The order of the two halves in the list is not relied on; the one that starts higher is the
    // upper one.
    const TQXZapoln *upper = frame.zapolns.front()->y_min > frame.zapolns.back()->y_min
        ? frame.zapolns.front().get()
        : frame.zapolns.back().get();
    Select(upper->id);
    // Shows that the fittings dialog really came up. Rejecting it leaves the sash in place: the
    // contour count still rises to 3 and the undo count to 3.
    bool fittings = false;
    NextModal<TFrmGetRshUser> furn([&](TFrmGetRshUser &dlg) {
        fittings = true;
        dlg.reject();
    });
    Trigger("AZStvIns");
    EXPECT_TRUE(fittings);
    ASSERT_EQ(w->Izd()->konturs.size(), 3u);
    EXPECT_EQ(w->Izd()->konturs.back()->parent_kontur, w->Izd()->konturs.front().get());
    EXPECT_EQ(w->ctl.undo.Count(), 3);
    Screenshot(QStringLiteral("editor-after-sash.png"));
}

TEST_F(WindowDragTest, ImpostAndCornerFollowTheMouse)
{
    const TQXElem *impost = static_cast<TQXElem *>(w->Izd()->FindObjectById(impost_id));
    // The grab point lies on the impost's axis at x 650. The target is 100 to the right and 20
    // lower, so the drag also has a vertical part that must not tilt the bar.
    const QPoint from = Pixel(650, 900);
    const QPoint to = Pixel(750, 880);
    QString shown;
    NextModal<TFrmEMove> answer([&](TFrmEMove &dlg) {
        shown = dlg.Ex->text();
        dlg.accept();
    });
    Drag(from, to);
    // Looked up again by id, so that the checks do not depend on the earlier pointer outliving the
    // drag.
    impost = static_cast<TQXElem *>(w->Izd()->FindObjectById(impost_id));
    ASSERT_TRUE(impost);
    // Whole pixels: the offset is near 100 and the impost stands upright.
    EXPECT_NEAR(impost->soed1->x, 750, 5);
    EXPECT_EQ(impost->soed1->x, impost->soed2->x);
    // The dialog must show the shift that was really applied. If the pixels put the impost at 752,
    // the text has to read 102, so this comparison needs no tolerance.
    EXPECT_EQ(shown.toDouble(), impost->soed1->x - 650);
    EXPECT_EQ(w->ctl.undo.Count(), 2);

    // The top right corner, once its bar is selected, slides along the top
    // bar (inwards, so that the view keeps its scale).
    const TQXElem *top = static_cast<TQXElem *>(w->Izd()->FindObjectById(window.frame_bars[2]->id));
    // The corner's id and height are kept from before the drag, because the corner is fetched anew
    // afterwards.
    const int corner = top->soed2->id;
    const float corner_y = top->soed2->y;
    w->Izd()->FindObjectById(window.frame_bars[3]->id)->selected = true;
    NextModal<TFrmEMove> again([](TFrmEMove &dlg) { dlg.accept(); });
    // A frame first, so that the projection follows the changed product.
    w->View()->grabFramebuffer();
    Drag(Pixel(1300, 1400), Pixel(1200, 1400));
    const auto *moved = static_cast<TQXSoed *>(w->Izd()->FindObjectById(corner));
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->x, 1200, 5);
    // The height is compared exactly while x gets a tolerance of 5: sliding along the top bar must
    // drop any vertical error that comes from rounding to pixels.
    EXPECT_EQ(moved->y, corner_y);
    EXPECT_EQ(w->ctl.undo.Count(), 3);

    const QImage shot = w->grab().toImage();
    const QString dir = qEnvironmentVariable("ZB_BINARY_DIR");
    ASSERT_TRUE(shot.save(QDir(dir.isEmpty() ? QDir::tempPath() : dir).filePath(QStringLiteral("editor-after-drag.png"))));
}

// A grab of the window (screenshots, the picture of the window) shows the
// translucent glass as the view draws it, not darkened by the frame's alpha.
TEST_F(WindowDragTest, AGrabOfTheWindowShowsTheGlassAsTheViewDrawsIt)
{
    // A point in the glazing left of the impost, halfway between the frame's side at 0 and the
    // impost at 650.
    const QPoint at = Pixel(325, 700);
    const double dpr = w->View()->devicePixelRatioF();
    // Mouse positions are in logical pixels and the image is in device pixels. At a ratio of 2,
    // the point 100, 50 is read from pixel 200, 100.
    const QColor drawn = w->View()->grabFramebuffer().pixelColor((QPointF(at) * dpr).toPoint());
    const QImage shot = w->grab().toImage();
    // The same spot in the picture of the whole window: first moved from view to window
    // coordinates, then scaled by the picture's own ratio.
    const QColor grabbed = shot.pixelColor((QPointF(w->View()->mapTo(w.get(), at)) * shot.devicePixelRatio()).toPoint());
    // Without this check, two pictures darkened in the same way would agree with each other and
    // pass.
    EXPECT_GT(drawn.lightness(), 200) << "white glass over a white background";
    EXPECT_NEAR(grabbed.red(), drawn.red(), 8);
    EXPECT_NEAR(grabbed.green(), drawn.green(), 8);
    EXPECT_NEAR(grabbed.blue(), drawn.blue(), 8);
}

} // namespace
