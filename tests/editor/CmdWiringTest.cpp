/*
 * Checks that the editor window's actions and buttons reach the object commands, and that its
 * accessory page is laid out usably. Each test opens a real window with its own controller, which
 * borrows the recalculation and price functions of the fixture's controller. Widgets are found by
 * object name, so renaming one in the window breaks these tests. Commands are started by
 * triggering the action or clicking the button, and the results are read from the window's product
 * and undo stack.
 */
#include "CmdTestSupport.h"

#include "editor/FrmEDocAccCnt.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace edtest;

namespace {

class CmdWiringTest : public EditorTest
{
protected:
    // The editor window on a frame of 1000 x 1500 with one accessory, shown.
    void open(TFrmEDocAccCnt &w)
    {
        // These must be set before the window is shown, because the product is opened and
        // calculated after that.
        w.ctl.recalc = ctl.recalc;
        w.ctl.price = ctl.price;
        w.SetDocument(Document([](TQXIzd &izd) {
            build::Rect r = build::Rectangle(izd, 1000, 1500);
            izd.AddAks(std::make_unique<TQXAks>(1, r.j[1], r.j[0], &izd, 0, 0, 0, 0, izd.color));
        }));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The product appears only once the event loop has run, so the test waits up to five
        // seconds for it and does not read it straight after show().
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Izd() != nullptr; }, 5000));
    }
};

TEST_F(CmdWiringTest, WindowActionsAndListButtonsReachTheCommands)
{
    TFrmEDocAccCnt w{ctl.engine};
    ASSERT_NO_FATAL_FAILURE(open(w));

    // Delete on the selected corner merges its bars.
    w.Izd()->FindObjectById(CornerTR)->selected = true;
    // The selection is made by hand here, so the pressed corner is set too, and the states are
    // applied last so that the action is enabled when it is triggered.
    w.ctl.FDragSoed1 = CornerTR;
    w.ctl.UpdateSelection();
    w.ctl.RefreshAfterSelect();
    w.ApplyStates();
    QAction *del = w.findChild<QAction *>(QStringLiteral("ADelElem"));
    ASSERT_TRUE(del);
    EXPECT_EQ(del->shortcut(), QKeySequence(Qt::Key_Delete));
    del->trigger();
    // A rectangle has four bars; merging the two that meet at the corner leaves three.
    EXPECT_EQ(w.Izd()->konturs[0]->elems.size(), 3u);
    EXPECT_EQ(w.ctl.undo.Count(), 2);

    // The view turn and the mirror are actions of the window.
    QAction *turn = w.findChild<QAction *>(QStringLiteral("ARotate180"));
    ASSERT_TRUE(turn);
    turn->trigger();
    // Turning the view changes no product data, so it adds no snapshot to the count checked at the
    // end.
    EXPECT_EQ(w.ctl.view.angle, 180);
    ASSERT_TRUE(w.findChild<QAction *>(QStringLiteral("AMirror")));

    // "Отвязать" on the list's entry: the list shows one entry per accessory.
    QListWidget *list = w.LBAks;
    EXPECT_EQ(w.cxPageControl3->tabText(w.cxPageControl3->indexOf(list->parentWidget())),
              QStringLiteral("Аксессуары"));
    // The list is refilled with a single selected entry, so that row 0 stands for the product's
    // only accessory.
    list->clear();
    list->addItem(QStringLiteral("sill"));
    list->item(0)->setSelected(true);
    w.findChild<QPushButton *>(QStringLiteral("btnBtnAksUnCad"))->click();
    // Unbinding only marks the accessory and keeps it in the product; the next button is the one
    // that removes it.
    EXPECT_TRUE(w.Izd()->akss[0]->is_del);
    w.findChild<QPushButton *>(QStringLiteral("btnBtnDelAksAll"))->click();
    EXPECT_TRUE(w.Izd()->akss.empty());
    // Four snapshots: the opening, the merged corner, the unbinding and the removal.
    EXPECT_EQ(w.ctl.undo.Count(), 4);
}

TEST_F(CmdWiringTest, TheAccessoryPageShowsItsListAboveTheButtons)
{
    TFrmEDocAccCnt w{ctl.engine};
    ASSERT_NO_FATAL_FAILURE(open(w));

    // The page as the user opens it from the window's other pages.
    QListWidget *list = w.LBAks;
    // Going to page 0 first makes the next call a real change of page.
    w.cxPageControl3->setCurrentIndex(0);
    w.cxPageControl3->setCurrentWidget(list->parentWidget());
    EXPECT_TRUE(list->isVisible());
    const QPushButton *button = w.findChild<QPushButton *>(QStringLiteral("btnBtnAksSetCad"));
    ASSERT_TRUE(button && button->isVisible());
    // Both positions are mapped to the window, since widget coordinates are relative to the parent
    // and could not be compared otherwise.
    const QRect listArea(list->mapTo(&w, QPoint()), list->size());
    const QPoint buttonAt = button->mapTo(&w, QPoint());
    EXPECT_LE(listArea.bottom(), buttonAt.y());
    EXPECT_GT(listArea.height(), button->height()) << "the list takes the page's height";
}

} // namespace
