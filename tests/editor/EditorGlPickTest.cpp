#include "core/Consts.h"
#include "editor/EditorCtl.h"
#include "editor/EditorGlView.h"
#include "editor/EditorPick.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/dialogs/FrmEPropAks.h"
#include "editor/dialogs/FrmEPropZapoln.h"
#include "editor/dialogs/FrmGetKoord.h"
#include "editor/inspector/Inspector.h"
#include "editor/inspector/PropGrid.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "platform/gl/RecordingGlApi.h"
#include "tests/editor/EditorWindowFixture.h"
#include "tests/core/forms/NextModal.h"
#include "tests/model/QXIzdBuild.h"
#include "tests/support/FixtureWindow.h"

#include <QDir>
#include <QImage>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSet>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>


#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
        Extend(window);
        edtest::OpenEditorWindow(w, *window.izd);
    }

    // What a suite adds to the fixture window before it is opened.
    virtual void Extend(fixturewindow::Window &) {}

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

// The commands that depend on the chosen object are enabled the same way
// whether the object was chosen in the inspector's tree or in the drawing.
// The fixture window gets a second frame coupled to its right.
class ChosenObjectTest : public EditorGlPickTest
{
protected:
    void Extend(fixturewindow::Window &window) override
    {
        TQXIzd &izd = *window.izd;
        build::Rect second = build::Rectangle(izd, 1000, 1400);
        for (TQXSoed *j : second.j)
            j->x += 1300;
        auto coupling = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 1300, 0, 0, &izd, nullptr, 0);
        coupling->x2 = 1300;
        coupling->y2 = 1400;
        coupling->elem1 = window.frame_bars[3];
        coupling->elem2 = second.e[1];
        coupling_id = izd.AddSoed(std::move(coupling))->id;
        izd.Recalc(false);
        fixed_glass = window.fixed_glass->id;
        sash_glass = window.sash_glass->id;
        bottom_bar = window.frame_bars[0]->id;
        impost = window.impost->id;
        sill = window.sill->id;
        coupled_bars = {window.frame_bars[3]->id, second.e[1]->id};
        second_bottom = second.e[0]->id;
    }

    // Clicks the objects' nodes in the tree, the first alone, the others
    // added with Ctrl.
    void ChooseInTree(const QList<int> &ids)
    {
        w->cxPageControl3->setCurrentIndex(0);
        TInspector &insp = *w->Inspector();
        for (int i = 0; i < ids.size(); ++i) {
            QTreeWidgetItem *item = nullptr;
            for (int n = 0; n < insp.Nodes().size(); ++n)
                if (insp.Nodes()[n].obj == ids[i] && insp.Nodes()[n].vid != TCadObject::VidIzd)
                    item = insp.Item(n);
            ASSERT_TRUE(item) << "no node for " << ids[i];
            w->TVH->scrollToItem(item);
            QTest::mouseClick(w->TVH->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              w->TVH->visualItemRect(item).center());
        }
    }

    // A point of the object's drawn areas where a press chooses it.
    std::optional<QPointF> SpotChoosing(qint32 name)
    {
        gl::RecordingGlApi rec;
        w->View()->drawProduct(rec, true);
        for (const gl::RecPrimitive &p : rec.primitives()) {
            if (p.kind != gl::RecPrimitive::Shape || !p.state.named || qint32(p.state.name) != name ||
                p.world.size() < 3)
                continue;
            double left = p.world[0].x, right = left, bottom = p.world[0].y, top = bottom;
            for (const gl::RecVertex &v : p.world) {
                left = std::min<double>(left, v.x);
                right = std::max<double>(right, v.x);
                bottom = std::min<double>(bottom, v.y);
                top = std::max<double>(top, v.y);
            }
            const QRectF box(left, bottom, right - left, top - bottom);
            for (int i = 1; i < 10; ++i)
                for (int j = 1; j < 10; ++j) {
                    const QPointF spot(box.left() + box.width() * i / 10, box.top() + box.height() * j / 10);
                    if (ChooseAt(spot) == name)
                        return spot;
                }
        }
        return std::nullopt;
    }

    // Presses the objects in the drawing after a press on empty space, the
    // first alone, the others added with Shift.
    void ChooseInDrawing(const QList<int> &ids)
    {
        const QPoint empty(3, 3);
        QList<qint32> names;
        TCadPoint world;
        w->View()->Pick(empty.x(), empty.y(), names, world);
        ASSERT_TRUE(names.isEmpty());
        QTest::mouseClick(w->View(), Qt::LeftButton, Qt::NoModifier, empty);
        ASSERT_TRUE(w->ctl.Selection().isEmpty());
        for (int i = 0; i < ids.size(); ++i) {
            const std::optional<QPointF> spot = SpotChoosing(ids[i]);
            ASSERT_TRUE(spot) << "nowhere chosen: " << ids[i];
            const Qt::KeyboardModifiers modifiers = i == 0 ? Qt::NoModifier : Qt::ShiftModifier;
            QTest::mouseClick(w->View(), Qt::LeftButton, modifiers, Pixel(*spot));
        }
    }

    // The enabled ones of the commands that depend on the chosen object, in
    // alphabetical order.
    std::string Enabled()
    {
        QSet<QString> on;
        for (const char *name : {"AZSplitH", "AZSplitB", "ASinhronize", "ASinhronize2", "AZStvIns", "AInsRazdv",
                                 "AAddAks", "APropSoed", "ALinkElem", "AInsSoed", "ASelectMosk", "APropFurn",
                                 "ASelectProperty", "ADelElem", "ASplitLevel", "ARasklNew", "ARsklDelAll"})
            if (w->findChild<QAction *>(QLatin1String(name))->isEnabled())
                on.insert(QLatin1String(name));
        return Text(on);
    }

    // The grid's rows as "caption=value", nested rows after their category.
    QString GridText()
    {
        const TPropGridModel &grid = *w->GrdProp->Model();
        QStringList rows;
        const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < grid.rowCount(parent); ++r) {
                rows << grid.data(grid.index(r, 0, parent), Qt::DisplayRole).toString() + u'=' +
                            grid.data(grid.index(r, 1, parent), Qt::DisplayRole).toString();
                walk(grid.index(r, 0, parent));
            }
        };
        walk(QModelIndex());
        return rows.join(u'|');
    }

    static std::string Text(const QSet<QString> &names)
    {
        QStringList list(names.begin(), names.end());
        list.sort();
        return list.join(u' ').toStdString();
    }

    int coupling_id = 0, fixed_glass = 0, sash_glass = 0, bottom_bar = 0, impost = 0, sill = 0, second_bottom = 0;
    QList<int> coupled_bars;
};

TEST_F(ChosenObjectTest, CommandsFollowTheObjectChosenInTheTreeOrInTheDrawing)
{
    w->ctl.right_aks = true;
    const QSet<QString> glass{"AZSplitH", "AZSplitB", "AZStvIns", "AInsRazdv",
                              "ASelectProperty", "ADelElem", "ARasklNew", "ARsklDelAll"};
    const QSet<QString> bar{"AZSplitH", "AZSplitB", "AAddAks", "AInsSoed", "ASelectProperty", "ADelElem",
                            "ASplitLevel"};
    struct Case
    {
        const char *what;
        QList<int> ids;
        bool in_drawing; // a joint under its bars is never chosen there
        QSet<QString> enabled;
    } cases[] = {
        {"the fixed glass", {fixed_glass}, true, glass},
        {"the sash's glass", {sash_glass}, true, glass + QSet<QString>{"ASelectMosk", "APropFurn"}},
        {"the frame's bottom bar", {bottom_bar}, true, bar},
        {"the impost", {impost}, true, bar},
        {"the sill", {sill}, true, {"AInsSoed", "ASelectProperty", "ADelElem"}},
        {"the two coupled bars", coupled_bars, true,
         bar + QSet<QString>{"ASinhronize", "ASinhronize2", "APropSoed"}},
        // It is split into a connector between the frames.
        {"the coupling", {coupling_id}, false, {"AInsSoed", "ASelectProperty", "ADelElem"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChooseInTree(c.ids);
        EXPECT_EQ(w->ctl.Selection(), c.ids) << "chosen in the tree";
        EXPECT_EQ(Enabled(), Text(c.enabled)) << "chosen in the tree";
        if (!c.in_drawing)
            continue;
        ChooseInDrawing(c.ids);
        EXPECT_EQ(w->ctl.Selection(), c.ids) << "chosen in the drawing";
        EXPECT_EQ(Enabled(), Text(c.enabled)) << "chosen in the drawing";
    }
}

TEST_F(ChosenObjectTest, TheCouplingChosenInTheTreeIsSplitByAConnector)
{
    ChooseInTree({coupling_id});
    QAction *split = w->findChild<QAction *>(QStringLiteral("AInsSoed"));
    ASSERT_TRUE(split->isEnabled());
    split->trigger();
    int frames = 0;
    const TQXKontur *connector = nullptr;
    for (const auto &k : w->Izd()->konturs)
        if (!k->parent_kontur) {
            ++frames;
            if (k->elems.size() == 1)
                connector = k.get();
        }
    EXPECT_EQ(frames, 3);
    ASSERT_TRUE(connector);
    EXPECT_FALSE(w->Izd()->FindObjectById(coupling_id));
    EXPECT_EQ(w->ctl.undo.Count(), 2);
}

// A command that leaves nothing selected leaves the tree on the product and
// the grid showing the product, as the drawing and the commands have it.
TEST_F(ChosenObjectTest, NothingLeftSelectedShowsTheProductInTheTree)
{
    const auto expect_product = [&](const char *after) {
        EXPECT_TRUE(w->ctl.Selection().isEmpty()) << after;
        const QList<QTreeWidgetItem *> chosen = w->TVH->selectedItems();
        ASSERT_EQ(chosen.size(), 1) << after;
        EXPECT_EQ(chosen.front(), w->TVH->topLevelItem(0)) << after;
        EXPECT_EQ(Enabled(), "") << after;
        const TPropGridModel &grid = *w->GrdProp->Model();
        ASSERT_GT(grid.rowCount(), 0) << after;
        EXPECT_EQ(grid.data(grid.index(0, 0), Qt::DisplayRole).toString().toStdString(), "Основные") << after;
    };
    ChooseInTree({second_bottom});
    NextModal<TFrmGetKoord> line([](TFrmGetKoord &dlg) { dlg.accept(); });
    w->findChild<QAction *>(QStringLiteral("AZSplitH"))->trigger();
    ASSERT_EQ(w->ctl.undo.Count(), 2) << "the frame was cut in two";
    expect_product("cutting the frame");

    w->findChild<QAction *>(QStringLiteral("AUndo"))->trigger();
    ASSERT_EQ(w->ctl.undo.Count(), 1);
    expect_product("undoing it");
}

// A filling given other layers in its "Свойства" dialog shows them at once:
// its node names the new layers and the grid lists them, not the layers it
// had, which an edit in the grid would otherwise go to.
TEST_F(ChosenObjectTest, TheInspectorShowsTheLayersAFillingGotInItsDialog)
{
    const auto node = [&]() -> QTreeWidgetItem * {
        TInspector &insp = *w->Inspector();
        for (int n = 0; n < insp.Nodes().size(); ++n)
            if (insp.Nodes()[n].obj == fixed_glass)
                return insp.Item(n);
        return nullptr;
    };
    const auto gridText = [&] { return GridText(); };
    ChooseInTree({fixed_glass});
    ASSERT_TRUE(node());
    const QString before = node()->text(0);
    ASSERT_TRUE(gridText().contains(QStringLiteral("Стекло 4М1 белое"))) << gridText().toStdString();
    NextModal<TFrmEPropZapoln> dialog([](TFrmEPropZapoln &dlg) {
        // The plain "4-16-4": its panes are not the white ones.
        dlg.CmbZapoln->setCurrentIndex(dlg.CmbZapoln->findText(QStringLiteral("4-16-4")));
        dlg.accept();
    });
    w->findChild<QAction *>(QStringLiteral("ASelectProperty"))->trigger();
    const TQXZapoln *glass = static_cast<const TQXZapoln *>(w->Izd()->FindObjectById(fixed_glass));
    ASSERT_TRUE(glass && !glass->layers.isEmpty());
    ASSERT_EQ(glass->layers.front().mat.art.trimmed(), QStringLiteral("G4")) << "the dialog gave the layers";
    EXPECT_EQ(w->ctl.Selection(), QList<int>{fixed_glass});
    ASSERT_TRUE(node());
    EXPECT_NE(node()->text(0).toStdString(), before.toStdString());
    EXPECT_TRUE(node()->isSelected());
    EXPECT_FALSE(gridText().contains(QStringLiteral("Стекло 4М1 белое"))) << gridText().toStdString();
    EXPECT_TRUE(gridText().contains(QStringLiteral("Стекло 4М1"))) << gridText().toStdString();
}

// An accessory given other sizes in its "Свойства" dialog shows them in the
// grid at once, not the sizes it had.
TEST_F(ChosenObjectTest, TheGridShowsTheSizesAnAccessoryGotInItsDialog)
{
    ChooseInTree({sill});
    const TQXAks *aks = static_cast<const TQXAks *>(w->Izd()->FindObjectById(sill));
    ASSERT_TRUE(aks);
    const int l1 = int(aks->l1) + 37;
    ASSERT_FALSE(GridText().contains(u'=' + QString::number(l1))) << GridText().toStdString();
    NextModal<TFrmEPropAks> dialog([l1](TFrmEPropAks &dlg) {
        dlg.EL1->setValue(l1);
        dlg.accept();
    });
    w->findChild<QAction *>(QStringLiteral("ASelectProperty"))->trigger();
    aks = static_cast<const TQXAks *>(w->Izd()->FindObjectById(sill));
    ASSERT_TRUE(aks);
    ASSERT_EQ(int(aks->l1), l1) << "the dialog gave the size";
    EXPECT_EQ(w->ctl.Selection(), QList<int>{sill});
    EXPECT_TRUE(GridText().contains(u'=' + QString::number(l1))) << GridText().toStdString();
}

// A node reached with the keyboard is chosen as a clicked one is, and the
// grid shows its rows, not those of the node left.
TEST_F(ChosenObjectTest, TheGridShowsTheNodeReachedByTheKeyboard)
{
    const TPropGridModel &grid = *w->GrdProp->Model();
    const auto category = [&] {
        return grid.rowCount() > 0 ? grid.data(grid.index(0, 0), Qt::DisplayRole).toString().toStdString()
                                   : std::string();
    };
    ChooseInTree({fixed_glass});
    ASSERT_EQ(category(), "Заполнение");
    // The coupling is the tree's last node.
    QTest::keyClick(w->TVH, Qt::Key_End);
    EXPECT_EQ(w->ctl.Selection(), QList<int>{coupling_id});
    EXPECT_EQ(category(), "Соединение");
    QTest::keyClick(w->TVH, Qt::Key_Up);
    const TCadObject *above = w->Izd()->FindObjectById(w->ctl.Selection().value(0));
    ASSERT_TRUE(above);
    EXPECT_EQ(above->vid, TCadObject::VidAks) << "the accessories come before the coupling";
    EXPECT_EQ(category(), "Аксессуар");
}

// The dimension mode chosen in a window lasts as long as the window: the
// next one starts from the login's setting again, which stays as it was.
TEST_F(EditorGlPickTest, TheNextWindowStartsWithTheLoginsDimensionMode)
{
    w->CmbRazmer->setCurrentIndex(3);
    EXPECT_EQ(w->ctl.DimMode, 3);
    edtest::CloseEditorWindow(*w);

    fixturewindow::Window window = fixturewindow::Build();
    edtest::OpenEditorWindow(w, *window.izd);
    EXPECT_EQ(w->CmbRazmer->currentIndex(), 2);
    EXPECT_EQ(w->ctl.DimMode, 2);
    EXPECT_EQ(Settings().CAD_RAZMER, 2);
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
