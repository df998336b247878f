#include "core/Consts.h"
#include "editor/EditorCtl.h"
#include "editor/EditorGlView.h"
#include "editor/EditorPick.h"
#include "editor/FrmEDocAccCnt.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "platform/gl/RecordingGlApi.h"
#include "tests/editor/EditorWindowFixture.h"
#include "tests/support/FixtureWindow.h"

#include <QDir>
#include <QImage>
#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>


#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The fixture window in the editor under X, with real drawing and picking.
class EditorGlPickTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { books_ = std::make_unique<fixturewindow::Books>(); }
    static void TearDownTestSuite() { books_.reset(); }

    void SetUp() override
    {
        fixturewindow::Window window = fixturewindow::Build();
        edtest::OpenEditorWindow(w, *window.izd);
    }

    void TearDown() override
    {
        edtest::CloseEditorWindow(*w);
    }

    // Where the selection pass draws something under this name: the middle
    // of its first area, else of its first line, in model units.
    std::optional<QPointF> SpotOf(qint32 name)
    {
        gl::RecordingGlApi rec;
        w->View()->drawProduct(rec, true);
        const gl::RecPrimitive *line = nullptr;
        for (const gl::RecPrimitive &p : rec.primitives()) {
            if (p.kind != gl::RecPrimitive::Shape || !p.state.named || qint32(p.state.name) != name ||
                p.world.size() < 2)
                continue;
            if (p.primitive == gl::Primitive::Lines || p.primitive == gl::Primitive::LineStrip ||
                p.primitive == gl::Primitive::LineLoop) {
                if (!line)
                    line = &p;
                continue;
            }
            if (p.world.size() < 3)
                continue;
            double x = 0, y = 0;
            for (const gl::RecVertex &v : p.world) {
                x += v.x;
                y += v.y;
            }
            return QPointF(x / p.world.size(), y / p.world.size());
        }
        if (line)
            return QPointF((line->world[0].x + line->world[1].x) / 2, (line->world[0].y + line->world[1].y) / 2);
        return std::nullopt;
    }

    QPoint Pixel(const QPointF &model) { return edtest::ViewPixel(*w, model.x(), model.y()); }

    qint32 ChooseAt(const QPointF &model)
    {
        const QPoint p = Pixel(model);
        QList<qint32> names;
        TCadPoint world;
        w->View()->Pick(p.x(), p.y(), names, world);
        return w->ctl.ChooseHit(w->ctl.FPickMode, names);
    }

    static std::unique_ptr<fixturewindow::Books> books_;
    // The login's dimension mode: "Сокращённые".
    const TSettingsScope razmer_{[](TSettings &s) { s.CAD_RAZMER = 2; }};
    std::unique_ptr<TFrmEDocAccCnt> w;
};

std::unique_ptr<fixturewindow::Books> EditorGlPickTest::books_;

TEST_F(EditorGlPickTest, ElementCornerAndDimensionLineAtTheirPixels)
{
    const TQXKontur &frame = *w->Izd()->konturs.at(0);
    const TQXElem &right = *frame.elems.at(3);
    const auto bar = SpotOf(right.id);
    ASSERT_TRUE(bar);
    EXPECT_EQ(ChooseAt(*bar), right.id);

    const TQXZapoln *glass = nullptr;
    for (const auto &k : w->Izd()->konturs)
        for (const auto &z : k->zapolns)
            if (!k->parent_kontur)
                glass = z.get();
    ASSERT_TRUE(glass);
    const auto middle = SpotOf(glass->id);
    ASSERT_TRUE(middle);
    EXPECT_EQ(ChooseAt(*middle), glass->id);

    // The corner at the right bar's end wins once the bar is selected.
    const TQXSoed &corner = *right.soed2;
    const QPointF end(corner.x, corner.y);
    const qint32 before = ChooseAt(end);
    EXPECT_NE(before, corner.id);
    w->ctl.FIzd->FindObjectById(right.id)->selected = true;
    EXPECT_EQ(ChooseAt(end), corner.id);
    w->ctl.FIzd->ClearSelection();

    // A dimension line of the list, named by its negative index.
    const auto dimension = SpotOf(-1);
    ASSERT_TRUE(dimension) << "no dimension line drawn";
    EXPECT_LT(ChooseAt(*dimension), 0);

    // A real press on the bar selects it and arms its drag.
    const QPoint p = Pixel(*bar);
    QTest::mousePress(w->View(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(w->View(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(w->ctl.Selection(), QList<int>{right.id});
    EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("ASelectProperty"))->isEnabled());
}

TEST_F(EditorGlPickTest, ScreenshotShowsTheProduct)
{
    w->cxPageControl3->setCurrentIndex(0);
    const QImage view = w->View()->grabFramebuffer();
    // The product covers part of the view in colours other than the background.
    int drawn = 0;
    const QRgb background = view.pixel(2, 2);
    for (int y = 0; y < view.height(); y += 4)
        for (int x = 0; x < view.width(); x += 4)
            if (view.pixel(x, y) != background)
                ++drawn;
    EXPECT_GT(drawn, 300);
    const QString dir = qEnvironmentVariable("ZB_BINARY_DIR");
    QImage shot = w->grab().toImage();
    // The GL view is grabbed on its own: the window grab leaves it blank on some platforms.
    {
        QPainter painter(&shot);
        painter.drawImage(w->View()->mapTo(w.get(), QPoint(0, 0)), view.scaled(w->View()->size()));
    }
    ASSERT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("editor-screenshot.png"))));
    w->cxPageControl3->setCurrentIndex(1);
    QImage messages = w->grab().toImage();
    {
        QPainter painter(&messages);
        painter.drawImage(w->View()->mapTo(w.get(), QPoint(0, 0)), view.scaled(w->View()->size()));
    }
    ASSERT_TRUE(messages.save(QDir(dir).filePath(QStringLiteral("editor-screenshot-messages.png"))));
}

TEST_F(EditorGlPickTest, ArrowKeysShiftTheOriginThatAProductFrameSetsAgain)
{
    TEditorGlView *view = w->View();
    const TViewExtent before = view->extent;
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(view->extent.origin_x, before.origin_x - 50);
    EXPECT_DOUBLE_EQ(view->extent.origin_y, before.origin_y + 50);
    view->grabFramebuffer();
    EXPECT_DOUBLE_EQ(view->extent.origin_x, before.origin_x);
    EXPECT_DOUBLE_EQ(view->extent.origin_y, before.origin_y);
}

// Without a product the arrows move the empty view's origin; other keys pass.
TEST(EditorGlViewKeysTest, ArrowsMoveTheEmptyViewOrigin)
{
    TEditorCtl ctl{fixturewindow::Engine()};
    TEditorGlView view(ctl);
    const struct
    {
        int key;
        double dx, dy;
    } cases[] = {{Qt::Key_Left, -50, 0}, {Qt::Key_Right, 50, 0}, {Qt::Key_Up, 0, 50}, {Qt::Key_Down, 0, -50}};
    for (const auto &c : cases) {
        const TViewExtent before = view.extent;
        EXPECT_TRUE(view.FormKeyDown(c.key));
        EXPECT_DOUBLE_EQ(view.extent.origin_x - before.origin_x, c.dx) << c.key;
        EXPECT_DOUBLE_EQ(view.extent.origin_y - before.origin_y, c.dy) << c.key;
    }
    const TViewExtent before = view.extent;
    EXPECT_FALSE(view.FormKeyDown(Qt::Key_A));
    EXPECT_DOUBLE_EQ(view.extent.origin_x, before.origin_x);
    EXPECT_DOUBLE_EQ(view.extent.origin_y, before.origin_y);
}

} // namespace
