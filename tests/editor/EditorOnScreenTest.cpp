// The editor window as the program opens it: a modal window over the shown
// main window. What the X server holds for the window's widgets must be what
// they paint, not black.

#include "EditorFixture.h"

#include "core/MsgBox.h"
#include "editor/EditorCall.h"
#include "editor/EditorGlView.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/inspector/PropGrid.h"
#include "tests/core/forms/NextModal.h"
#include "tests/support/FixtureWindow.h"

#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace edtest;

namespace {

class EditorOnScreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { books_ = std::make_unique<fixturewindow::Books>(); }
    static void TearDownTestSuite() { books_.reset(); }
    static std::unique_ptr<fixturewindow::Books> books_;
};

std::unique_ptr<fixturewindow::Books> EditorOnScreenTest::books_;

// How many pixels of a rectangle of the image are black.
int BlackPixels(const QImage &image, const QRect &rect)
{
    int black = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == 0)
                ++black;
    return black;
}

// The widget's area in the window's image.
QRect AreaIn(const QWidget &widget, const QWidget &window)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

TEST_F(EditorOnScreenTest, WidgetsOfTheWindowOverTheMainWindowReachTheScreen)
{
    QMainWindow main;
    // Black, so that only the editor's own pixels pass for its widgets (on
    // the label alone: a style sheet of the main window would reach the
    // editor, its child).
    auto *label = new QLabel(QStringLiteral("main"));
    label->setStyleSheet(QStringLiteral("background: black"));
    main.setCentralWidget(label);
    // Under the editor's window, as the program's main window is.
    main.resize(1280, 1024);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    TEditorRun run;
    run.document = SaveIzdDocument(*fixturewindow::Build().izd);
    std::map<QString, int> black;
    std::map<QString, int> total;
    bool shown = false;
    NextModal<TFrmEDocAccCnt> answer([&](TFrmEDocAccCnt &w) {
        w.ctl.recalc = [](TQXIzd &izd, bool skip_spec) { izd.Recalc(skip_spec); };
        shown = QTest::qWaitForWindowExposed(&w) && w.View()->glReady();
        if (shown) {
            // Once the frame is on screen and the widgets have painted.
            QSignalSpy frames(w.View(), &TEditorGlView::framePainted);
            w.View()->repaint();
            QCoreApplication::processEvents();
            const std::pair<QString, QWidget *> areas[] = {
                {QStringLiteral("tool bar"), w.ToolBar1},
                {QStringLiteral("properties"), w.GrdProp},
            };
            QImage screen;
            auto notBlack = [&] {
                // The root window's pixels where the window lies: what the
                // server shows, whoever's window holds them.
                const QPoint at = w.mapToGlobal(QPoint(0, 0));
                screen = w.screen()->grabWindow(0, at.x(), at.y(), w.width(), w.height()).toImage();
                for (auto [name, widget] : areas) {
                    const QRect rect = AreaIn(*widget, w);
                    black[name] = BlackPixels(screen, rect);
                    total[name] = rect.width() * rect.height();
                    if (black[name] * 2 > total[name])
                        return false;
                }
                return true;
            };
            QTest::qWaitFor(notBlack, 5000);
        }
        MsgRecorder boxes;
        boxes.queueAnswer(MsgAnswer::No);
        w.ACancelExecute();
    });
    RunEditor(&main, fixturewindow::Engine(), run);
    ASSERT_TRUE(shown);
    for (auto [name, count] : total) {
        EXPECT_GT(count, 0) << name.toStdString();
        EXPECT_LT(black[name] * 2, count) << name.toStdString() << " is black on the screen";
    }
}

} // namespace
