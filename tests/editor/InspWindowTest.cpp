/*
 * Drives the real editor window over a fixture product that is saved to a document and loaded back
 * by the window, then reads what the widgets show. The first test follows the selection both ways:
 * a click in the tree must reach the model, and a flag set in the model must reach the property
 * grid. The second measures how a long message is laid out. Both wait for the window to be exposed
 * and then for the product to appear before they read a widget, and both end by rejecting the
 * window with an answer already queued.
 */
#include "InspFixture.h"

#include "editor/EditorGlView.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/inspector/PropGrid.h"

#include <QDir>
#include <QPainter>
#include <QTest>

using namespace insptest;

namespace {

// The editor window over the fixture window: its right-hand panel filled by
// the inspector, a click in the tree, and a picture of it for the eye.
class InspWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { books_ = std::make_unique<Books>(); }
    // Each window was given the address of the books' engine, so the books may go only here, after
    // the test bodies have destroyed their windows.
    static void TearDownTestSuite() { books_.reset(); }
    static std::unique_ptr<Books> books_;
};

std::unique_ptr<Books> InspWindowTest::books_;

TEST_F(InspWindowTest, EditorShowsTheInspectorOfTheFixtureWindow)
{
    fixturewindow::Window window = fixturewindow::Build();
    // The window works on the product it reads from the document, not on this one, so objects are
    // carried across by id; a pointer into the fixture would select nothing there.
    const int fixed_glass = window.fixed_glass->id;
    const int sill = window.sill->id;
    const TSettingsScope razmer([](TSettings &s) { s.CAD_RAZMER = 2; });
    auto w = std::make_unique<TFrmEDocAccCnt>(&books_->engine);
    w->resize(1280, 900);
    w->Inspector()->product_colors = [](int group) { return LoadProductColors(books_->tr, group); };
    w->SetValName(QStringLiteral("руб."));
    w->SetDocument(SaveIzdDocument(*window.izd));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Izd() != nullptr; }, 5000));
    ASSERT_TRUE(w->View()->glReady()) << w->View()->glError().toStdString();

    // Opened: the tree of the product, the product's rows, the price in the
    // order's currency, the messages of the fixture's data in front.
    EXPECT_EQ(w->TVH->topLevelItemCount(), 1);
    EXPECT_EQ(w->TVH->topLevelItem(0)->text(0), u"Система 60");
    EXPECT_EQ(w->TVH->topLevelItem(0)->childCount(), 4); // two contours, two accessories
    TPropGridModel &grid = *w->GrdProp->Model();
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.data(grid.index(0, 0), Qt::DisplayRole).toString(), u"Основные");
    EXPECT_EQ(grid.data(grid.index(1, 1, grid.index(0, 0)), Qt::DisplayRole).toString(), u"белый");
    EXPECT_EQ(grid.data(grid.index(1, 0, grid.index(0, 0)), Qt::ToolTipRole).toString(),
              grid.data(grid.index(1, 0, grid.index(0, 0)), Qt::DisplayRole).toString())
        << "a name cut short by the column shows whole as its tip";
    EXPECT_TRUE(w->Label4->text().startsWith(u"Цена: "));
    EXPECT_TRUE(w->Label4->text().endsWith(u" руб."));
    EXPECT_EQ(w->windowTitle(), u"Система 60");
    EXPECT_EQ(w->cxPageControl3->currentIndex(), 1);
    EXPECT_EQ(w->LBMessage->topLevelItemCount(), 3);
    EXPECT_EQ(w->LBAks->count(), 2);

    // A click on the sill's node selects it in the product.
    w->cxPageControl3->setCurrentIndex(0);
    // Children 0 and 1 are the contours, so 2 is the first accessory, the sill. The tree's page
    // must be in front and the item scrolled into view, because the click goes to viewport
    // coordinates.
    QTreeWidgetItem *sill_item = w->TVH->topLevelItem(0)->child(2);
    w->TVH->scrollToItem(sill_item);
    const QRect rect = w->TVH->visualItemRect(sill_item);
    QTest::mouseClick(w->TVH->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_EQ(w->ctl.Selection(), QList<int>{sill});
    EXPECT_EQ(grid.data(grid.index(0, 0), Qt::DisplayRole).toString(), u"Аксессуар");

    // The glass unit as the drawing selects it, for the picture.
    w->Izd()->ClearSelection();
    // Setting the flag bypasses the mouse handling, so the controller has to update its selection
    // before the inspector is refreshed from it.
    w->Izd()->FindObjectById(fixed_glass)->selected = true;
    w->ctl.UpdateSelection();
    w->Inspector()->RefreshOIZag();
    EXPECT_EQ(grid.data(grid.index(0, 0), Qt::DisplayRole).toString(), u"Заполнение");
    EXPECT_GT(w->grd2Model->rowCount(), 0);
    QTest::qWait(0);
    const QImage view = w->View()->grabFramebuffer();
    QImage shot = w->grab().toImage();
    {
        QPainter painter(&shot);
        // The framebuffer is measured in device pixels, so on a high-density screen it is larger
        // than the view; it is scaled to the view's size and painted at the view's place in the
        // window.
        painter.drawImage(w->View()->mapTo(w.get(), QPoint(0, 0)), view.scaled(w->View()->size()));
    }
    const QString dir = qEnvironmentVariable("ZB_BINARY_DIR");
    ASSERT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("inspector-screenshot.png"))));

    MsgRecorder boxes;
    // Queued before reject(), so that a question asked on closing finds its answer and no box
    // waits for a user.
    boxes.queueAnswer(MsgAnswer::No);
    w->reject();
}

// A calculation message longer than the list is wide is shown whole, its
// line wrapped, not cut short.
TEST_F(InspWindowTest, ALongMessageIsWrappedNotCut)
{
    fixturewindow::Window window = fixturewindow::Build();
    auto w = std::make_unique<TFrmEDocAccCnt>(&books_->engine);
    w->resize(1000, 700);
    w->SetDocument(SaveIzdDocument(*window.izd));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Izd() != nullptr; }, 5000));
    const QString message = QStringLiteral("Неправильно настроено соединение элементов (I60) Импост 60 и "
                                           "(I60) Импост 60 Угол 90 и ещё немного слов до конца строки");
    w->Inspector()->ShowCalc(100, {message, QStringLiteral("Вторая")});
    ASSERT_EQ(w->cxPageControl3->currentIndex(), 1);
    // Pending layout events must run first, or the rectangles below could be measured before the
    // rows have their wrapped height.
    QTest::qWait(0);
    const QFontMetrics metrics(w->LBMessage->font());
    // A precondition, not the result: in a wider list the message would fit on one line and the
    // height check below would fail for the wrong reason.
    ASSERT_GT(metrics.horizontalAdvance(message), w->LBMessage->viewport()->width()) << "the message is the longer";
    QTreeWidgetItem *first = w->LBMessage->topLevelItem(0);
    QTreeWidgetItem *second = w->LBMessage->topLevelItem(1);
    const QRect rect = w->LBMessage->visualItemRect(first);
    EXPECT_LE(rect.right(), w->LBMessage->viewport()->width()) << "no sideways scrolling to read it";
    EXPECT_GE(rect.height(), 2 * metrics.lineSpacing()) << "its words go on in the next line";
    EXPECT_GE(w->LBMessage->visualItemRect(second).top(), rect.bottom()) << "the next message below it";

    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::No);
    w->reject();
}

} // namespace
