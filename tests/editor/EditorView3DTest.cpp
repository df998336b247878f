// The editor's 3D view: the product in perspective lies inside the view, at
// angle 0 and turned, whatever the depth of its bars.

#include "editor/EditorGlView.h"
#include "editor/FrmEDocAccCnt.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "tests/editor/EditorWindowFixture.h"
#include "tests/support/FixtureWindow.h"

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

} // namespace
