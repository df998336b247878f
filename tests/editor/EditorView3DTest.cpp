// The editor's 3D view: the product in perspective lies inside the view, at
// angle 0 and turned, whatever the depth of its bars; the "3D" tick turns a
// front view, and "Развернуть" shows the product from behind in its place.

#include "editor/EditorGlView.h"
#include "editor/FrmEDocAccCnt.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "tests/editor/EditorWindowFixture.h"
#include "tests/support/FixtureWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QSlider>

using namespace edtest;

namespace {

// The box of the pixels that differ from the view's corner (the background).
QRect drawnBox(const QImage &image)
{
    const QRgb background = image.pixel(0, 0);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST(EditorView3D, TheProductLiesInsideTheViewAtEveryAngleWhateverItsDepth)
{
    fixturewindow::Books books;
    const fixturewindow::Window window = fixturewindow::Build();
    // The fixture's profiles are 6000 deep (their thickness holds the bar
    // length), as in data entered wrong; 70 is a real profile's.
    for (const double depth : {0.0, 70.0}) {
        std::unique_ptr<TFrmEDocAccCnt> w;
        OpenEditorWindow(w, *window.izd);
        if (depth > 0)
            for (const auto &k : w->Izd()->konturs)
                for (const auto &e : k->elems)
                    e->h2 = e->h_mat = depth;
        // A background unlike the white profiles, so that a view filled by
        // them shows.
        w->View()->backColor[0] = 0.5f;
        w->View()->backColor[1] = 0.6f;
        w->View()->backColor[2] = 0.8f;
        const QRect flatBox = drawnBox(w->View()->grabFramebuffer());
        ASSERT_TRUE(flatBox.isValid());
        w->Chk3D->setChecked(true);
        for (int angle : {0, 40, -70}) {
            w->TBAngle->setValue(angle);
            const QImage image = w->View()->grabFramebuffer();
            if (qEnvironmentVariableIsSet("ZB_SHOTS_DIR"))
                image.save(QStringLiteral("%1/editor-3d-%2-%3.png")
                               .arg(qEnvironmentVariable("ZB_SHOTS_DIR"))
                               .arg(depth)
                               .arg(angle));
            const QRect box = drawnBox(image);
            ASSERT_TRUE(box.isValid()) << depth << " " << angle;
            EXPECT_TRUE(image.rect().adjusted(1, 1, -1, -1).contains(box))
                << depth << " " << angle << ": drawn over the edge of the view";
            // A real profile's product about as large as the flat drawing, give
            // or take the perspective; a 6 m deep one smaller, but whole.
            const int shrink = depth > 0 ? 2 : 5;
            EXPECT_GT(box.height(), flatBox.height() / shrink) << depth << " " << angle;
            EXPECT_GT(box.width(), flatBox.width() / 4) << depth << " " << angle;
        }
        CloseEditorWindow(*w);
    }
}


TEST(EditorView3D, TheTickTurnsAFrontViewAndTheTurnShowsTheProductFromBehind)
{
    fixturewindow::Books books;
    const fixturewindow::Window window = fixturewindow::Build();
    std::unique_ptr<TFrmEDocAccCnt> w;
    OpenEditorWindow(w, *window.izd);
    for (const auto &k : w->Izd()->konturs)
        for (const auto &e : k->elems)
            e->h2 = e->h_mat = 70;
    const QImage flat = w->View()->grabFramebuffer();
    const QRect flatBox = drawnBox(flat);
    ASSERT_TRUE(flatBox.isValid());

    // The user's tick: a perspective turned so that the depth shows.
    w->Chk3D->click();
    EXPECT_TRUE(w->ctl.view.view_3d);
    EXPECT_EQ(w->ctl.view.angle, View3DAngle);
    EXPECT_EQ(w->TBAngle->value(), int(View3DAngle));
    const QImage turned3d = w->View()->grabFramebuffer();
    EXPECT_NE(turned3d, flat);
    EXPECT_TRUE(turned3d.rect().adjusted(1, 1, -1, -1).contains(drawnBox(turned3d)));
    // Taken off, the front view again.
    w->Chk3D->click();
    EXPECT_FALSE(w->ctl.view.view_3d);
    EXPECT_EQ(w->ctl.view.angle, 0);
    EXPECT_EQ(w->View()->grabFramebuffer(), flat);

    // "Развернуть": the product seen from behind stands mirrored in the
    // middle of the view, not beside it; again, the front view.
    QAction *turn = w->findChild<QAction *>(QStringLiteral("ARotate180"));
    turn->trigger();
    EXPECT_EQ(w->ctl.view.angle, 180);
    const QImage behind = w->View()->grabFramebuffer();
    const QRect box = drawnBox(behind);
    ASSERT_TRUE(box.isValid()) << "the turned view is empty";
    const int width = behind.width();
    EXPECT_NEAR(box.left(), width - 1 - flatBox.right(), 2);
    EXPECT_NEAR(box.right(), width - 1 - flatBox.left(), 2);
    EXPECT_NEAR(box.top(), flatBox.top(), 2);
    EXPECT_NEAR(box.bottom(), flatBox.bottom(), 2);
    turn->trigger();
    EXPECT_EQ(w->ctl.view.angle, 0);
    EXPECT_EQ(w->View()->grabFramebuffer(), flat);

    // Turned in 3D, the camera goes round the product, which stays in view.
    w->Chk3D->setChecked(true);
    turn->trigger();
    const QImage behind3d = w->View()->grabFramebuffer();
    const QRect box3d = drawnBox(behind3d);
    ASSERT_TRUE(box3d.isValid());
    EXPECT_TRUE(behind3d.rect().adjusted(1, 1, -1, -1).contains(box3d));
    CloseEditorWindow(*w);
}
} // namespace
