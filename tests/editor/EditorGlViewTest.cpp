// The editor's view in a window of its own under X: the input that arrives at
// the window reaches the view widget (the native window drawing the frames
// lets it through), requests for frames coalesce, and the screen and a grab
// of the window show the frame.

#include "editor/EditorCtl.h"
#include "editor/EditorGlView.h"
#include "model/IzdPicture.h"
#include "model/QXIzd.h"
#include "tests/support/FixtureWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

class EditorGlViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { books_ = std::make_unique<fixturewindow::Books>(); }
    static void TearDownTestSuite() { books_.reset(); }

    void SetUp() override
    {
        ctl.FIzd = fixturewindow::Build().izd;
        ctl.RshIzd();
        auto *layout = new QVBoxLayout(&host);
        edit = new QLineEdit(&host);
        view = new TEditorGlView(ctl, &host);
        view->drawProduct = EditorDrawProduct(ctl, *view);
        layout->addWidget(edit);
        layout->addWidget(view);
        host.resize(700, 600);
        QSignalSpy frames(view, &TEditorGlView::framePainted);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        ASSERT_TRUE(view->glReady()) << view->glError().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frames.isEmpty(); }, 5000)) << "no frame on show";
        edit->setFocus();
    }

    // Where a point of the view is in the window the host lives in.
    QPoint InWindow(QPoint at) const { return view->mapTo(&host, at); }

    static std::unique_ptr<fixturewindow::Books> books_;
    TEditorCtl ctl{fixturewindow::Engine()};
    QWidget host;
    QLineEdit *edit = nullptr;
    TEditorGlView *view = nullptr;
};

std::unique_ptr<fixturewindow::Books> EditorGlViewTest::books_;

// Mouse events delivered to the host's window (as the window system delivers
// them) reach the view with the view's own coordinates, whichever button,
// and a press gives the view the keyboard focus.
TEST_F(EditorGlViewTest, TheWindowsMouseEventsReachTheView)
{
    int pressed = 0;
    int released = 0;
    int moved = 0;
    QPoint seenAt;
    Qt::MouseButton seenButton = Qt::NoButton;
    QObject::connect(view, &TEditorGlView::pressed, [&](QMouseEvent *e) {
        ++pressed;
        seenAt = e->position().toPoint();
        seenButton = e->button();
    });
    QObject::connect(view, &TEditorGlView::released, [&](QMouseEvent *) { ++released; });
    QObject::connect(view, &TEditorGlView::moved, [&](QMouseEvent *) { ++moved; });
    const QPoint at(200, 150);
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    for (Qt::MouseButton button : buttons) {
        edit->setFocus();
        pressed = released = 0;
        QTest::mousePress(host.windowHandle(), button, Qt::NoModifier, InWindow(at));
        QTest::mouseRelease(host.windowHandle(), button, Qt::NoModifier, InWindow(at));
        EXPECT_EQ(pressed, 1) << button;
        EXPECT_EQ(released, 1) << button;
        EXPECT_EQ(seenAt, at) << button;
        EXPECT_EQ(seenButton, button) << button;
        EXPECT_EQ(QApplication::focusWidget(), view) << button;
    }

    // A move with the button held (a drag) and one without both arrive.
    moved = 0;
    QTest::mouseMove(host.windowHandle(), InWindow({220, 160}));
    QTest::mousePress(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow({220, 160}));
    QTest::mouseMove(host.windowHandle(), InWindow({260, 170}));
    QTest::mouseRelease(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow({260, 170}));
    EXPECT_GE(moved, 2);
}

// The keys go to the view once it has the focus: the arrows shift the
// empty view's origin.
TEST_F(EditorGlViewTest, KeysReachTheFocusedView)
{
    ctl.FIzd.reset();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, 5000));
    const TViewExtent before = view->extent;
    QTest::keyClick(host.windowHandle(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(view->extent.origin_x, before.origin_x + 50);
}

// With level lines on ("Абсолютные" or "Относительные") the product moves
// right and up by two font heights of its own picture, so that the view and
// the picture of the same product keep the same room; off, by nothing.
TEST_F(EditorGlViewTest, LevelLinesTakeTheRoomOfThePicturesFontHeight)
{
    TQXIzd &izd = *ctl.FIzd;
    ASSERT_FALSE(MakeIzdPicture(izd, ctl.DimMode, IzdPictureTextHeight(izd, view->razmerWmf)).isEmpty());
    const int font = izd.picture.font_height;
    ASSERT_GT(font, 0);

    std::map<int, TViewExtent> seen;
    for (int mode : {0, 1, 2}) {
        view->levelLineMode = mode;
        ASSERT_FALSE(view->grabFramebuffer().isNull()) << mode;
        seen[mode] = view->extent;
    }
    for (int mode : {1, 2}) {
        EXPECT_DOUBLE_EQ(seen[mode].origin_x, seen[0].origin_x + 2 * font) << mode;
        EXPECT_DOUBLE_EQ(seen[mode].origin_y, seen[0].origin_y + 2 * font) << mode;
        EXPECT_DOUBLE_EQ(seen[mode].view_w, seen[0].view_w) << mode;
        EXPECT_DOUBLE_EQ(seen[mode].view_h, seen[0].view_h) << mode;
    }

    // The room follows the picture's text size, not the window's.
    view->razmerWmf = 10;
    view->levelLineMode = 1;
    ASSERT_FALSE(MakeIzdPicture(izd, ctl.DimMode, IzdPictureTextHeight(izd, 10)).isEmpty());
    ASSERT_NE(izd.picture.font_height, font);
    ASSERT_FALSE(view->grabFramebuffer().isNull());
    EXPECT_DOUBLE_EQ(view->extent.origin_x, seen[0].origin_x + 2 * izd.picture.font_height);
}

// Many requests before the event loop runs make one frame, whether they come
// through the view or through QWidget's own update().
TEST_F(EditorGlViewTest, RequestsForFramesCoalesce)
{
    const auto requests = {+[](TEditorGlView &v) { v.update(); },
                           +[](TEditorGlView &v) { static_cast<QWidget &>(v).update(); }};
    for (auto request : requests) {
        QSignalSpy frames(view, &TEditorGlView::framePainted);
        for (int i = 0; i < 10; ++i)
            request(*view);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frames.isEmpty(); }, 5000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(frames.count(), 1);
    }
}

// Where the view lies, the screen shows what the view draws (the native
// window's frame), and so does a grab of the host (drawn off screen).
TEST_F(EditorGlViewTest, TheScreenAndAGrabOfTheWindowShowTheView)
{
    const QImage frame = view->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    // Sampled pixels of a picture of the host that differ from the frame.
    const auto differing = [&](const QImage &shot, int *drawn) {
        int differ = 0;
        for (int y = 0; y < view->height(); y += 7) {
            for (int x = 0; x < view->width(); x += 7) {
                const QColor f = frame.pixelColor((QPointF(x, y) * frame.devicePixelRatio()).toPoint());
                const QColor s = shot.pixelColor((QPointF(InWindow({x, y})) * shot.devicePixelRatio()).toPoint());
                if (drawn && f != QColor(Qt::white))
                    ++*drawn;
                if (qAbs(f.red() - s.red()) > 8 || qAbs(f.green() - s.green()) > 8 || qAbs(f.blue() - s.blue()) > 8)
                    ++differ;
            }
        }
        return differ;
    };
    int drawn = 0;
    EXPECT_EQ(differing(host.grab().toImage(), &drawn), 0) << "grab";
    EXPECT_GT(drawn, 100) << "the product is drawn";
    view->repaint();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return differing(host.screen()->grabWindow(host.winId()).toImage(), nullptr) == 0; }, 5000))
        << "screen";
}

} // namespace
