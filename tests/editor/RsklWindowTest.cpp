// The glazing-bar actions of the editor window on the fixture window under
// X: a 3 x 2 layout laid through the window's action and its dialog seam,
// glazing-bar editing switched on and off, a bar picked with the mouse and
// split; a screenshot of the window with its layout.

#include "core/Consts.h"
#include "editor/EditorGlView.h"
#include "editor/EditorPick.h"
#include "editor/FrmEDocAccCnt.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "engine/QXSpecEngine.h"
#include "model/SprCache.h"
#include "platform/fb/Transaction.h"
#include "tests/editor/EditorWindowFixture.h"
#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <QTest>


#include <gtest/gtest.h>

#include <memory>

namespace {

// The fixture window's books with the glazing-bar system made usable.
struct RsklBooks
{
    TempDatabase db{TempDatabase::basaScript(), fixturewindow::Scripts() + QStringList{QStringLiteral("rskl.sql")}};

    RsklBooks()
    {
        fb::Transaction tr(db.connection());
        LoadAllSpr(tr, fixturewindow::RateDate());
    }
};

class RsklWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { books_ = std::make_unique<RsklBooks>(); }
    static void TearDownTestSuite() { books_.reset(); }

    void SetUp() override
    {
        fixturewindow::Window window = fixturewindow::Build();
        glass_id = window.fixed_glass->id;
        edtest::OpenEditorWindow(w, *window.izd);
    }

    void TearDown() override
    {
        edtest::CloseEditorWindow(*w);
    }

    QAction *Action(const char *name) const { return w->findChild<QAction *>(QLatin1String(name)); }
    TQXZapoln &Glass() const { return *static_cast<TQXZapoln *>(w->Izd()->FindObjectById(glass_id)); }

    QPoint Pixel(double x, double y) { return edtest::ViewPixel(*w, x, y); }

    static std::unique_ptr<RsklBooks> books_;
    const TSettingsScope razmer_{[](TSettings &s) { s.CAD_RAZMER = 2; }};
    std::unique_ptr<TFrmEDocAccCnt> w;
    int glass_id = 0;
};

std::unique_ptr<RsklBooks> RsklWindowTest::books_;

} // namespace

TEST_F(RsklWindowTest, LayoutEditingAndAScreenshot)
{
    // The layout dialog answered: "Раскладка 18", 3 cells across, 2 up.
    w->ctl.rskl.ask_layout = [](const TRsklLayoutAsk &, TRsklLayoutParams &p) {
        p.id_sys = 2;
        p.id_mat_vert = p.id_mat_hor = 101;
        p.id_color_vert = p.id_color_hor = 1;
        p.cnt_hor = 3;
        p.cnt_vert = 2;
        return true;
    };
    Glass().selected = true;
    w->ctl.UpdateSelection();
    w->ctl.RefreshAfterSelect();
    w->ApplyStates();
    ASSERT_TRUE(Action("ARasklNew")->isEnabled());
    const int snapshots = w->ctl.undo.Count();
    Action("ARasklNew")->trigger();
    ASSERT_EQ(Glass().rskl_elems.size(), 7u);
    EXPECT_EQ(w->ctl.undo.Count(), snapshots + 1);
    // The window's own data leaves a few rows without a colour; nothing is
    // said about the glazing bars.
    EXPECT_TRUE(w->ctl.Messages().filter(QStringLiteral("раскладки")).isEmpty())
        << w->ctl.Messages().join(u'\n').toStdString();
    // Every bar has its profile, every joint its setting.
    for (const auto &e : Glass().rskl_elems)
        EXPECT_EQ(e->sys_profil->ID_SYS_STR, 1);
    for (const auto &j : Glass().rskl_soeds)
        EXPECT_NE(j->SprRshSoedZag.id_soed, 0);

    const QImage view = w->View()->grabFramebuffer();
    QImage shot = w->grab().toImage();
    {
        QPainter painter(&shot);
        painter.drawImage(w->View()->mapTo(w.get(), QPoint(0, 0)), view.scaled(w->View()->size()));
    }
    ASSERT_TRUE(shot.save(QDir(qEnvironmentVariable("ZB_BINARY_DIR")).filePath(QStringLiteral("editor-rskl.png"))));

    // Glazing-bar editing: half transparent, the glazing-bar dimensions.
    Action("ARasklEdit")->trigger();
    EXPECT_TRUE(Action("ARasklEdit")->isChecked());
    EXPECT_EQ(w->ctl.FPickMode, PickRskl);
    EXPECT_EQ(w->bAlfa->value(), 50);
    EXPECT_EQ(w->CmbRazmer->currentIndex(), 4);
    EXPECT_TRUE(Action("ARasklElemSplit")->isEnabled());

    // A press on a bar picks it rather than its filling; "Разделить" halves it.
    const TQXRsklElem *bar = Glass().rskl_elems.front().get();
    const int bar_id = bar->id;
    w->View()->grabFramebuffer();
    const QPoint p = Pixel((double(bar->s1->x) + bar->s2->x) / 2, (double(bar->s1->y) + bar->s2->y) / 2);
    QTest::mousePress(w->View(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(w->View(), Qt::LeftButton, Qt::NoModifier, p);
    ASSERT_EQ(w->ctl.Selection(), QList<int>{bar_id});
    Action("ARasklElemSplit")->trigger();
    EXPECT_EQ(Glass().rskl_elems.size(), 8u);

    Action("ARasklEdit")->trigger();
    EXPECT_FALSE(Action("ARasklEdit")->isChecked());
    EXPECT_EQ(w->ctl.FPickMode, PickConstruction);
    EXPECT_EQ(w->CmbRazmer->currentIndex(), 2);
    EXPECT_EQ(w->bAlfa->value(), 0);
}
