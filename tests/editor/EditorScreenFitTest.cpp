// The editor on a laptop's screen: every command of the top bar on a button
// that shows, however narrow the window, and the inspector's names readable.
// Pictures go to ZB_SHOTS_DIR when it is set, for a person to look at.

#include "InspFixture.h"

#include "editor/EditorGlView.h"
#include "editor/FrmEDocAccCnt.h"
#include "editor/ToolFlow.h"
#include "editor/inspector/PropGrid.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace insptest;

namespace {

// The suite shares one Books, made before its first test and dropped after its last. The helpers
// act on the window passed in; an ASSERT that fails inside one leaves just that helper, and the
// calling test runs on.
class EditorScreenFitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { books_ = std::make_unique<Books>(); }
    static void TearDownTestSuite() { books_.reset(); }
    static std::unique_ptr<Books> books_;

    // The window resized and laid out again.
    static void Resize(TFrmEDocAccCnt &w, int width, int height)
    {
        // A window system may answer a resize later, so the size is waited for. Layout requests
        // are posted events and are delivered here, so that the buttons measured next stand in
        // their new places.
        w.resize(width, height);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == QSize(width, height); }, 5000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // Does nothing unless the variable is set, so an ordinary run writes no files. The view's
    // frame is fetched on its own and painted over its place in the window's grab, scaled because
    // a framebuffer may count device pixels while the place is in widget units.
    static void Shot(TFrmEDocAccCnt &w, const QString &name)
    {
        if (!qEnvironmentVariableIsSet("ZB_SHOTS_DIR"))
            return;
        const QImage view = w.View()->grabFramebuffer();
        QImage shot = w.grab().toImage();
        {
            // The braces end the painter before the image is saved.
            QPainter painter(&shot);
            painter.drawImage(w.View()->mapTo(&w, QPoint(0, 0)), view.scaled(w.View()->size()));
        }
        EXPECT_TRUE(shot.save(QDir(qEnvironmentVariable("ZB_SHOTS_DIR")).filePath(name)));
    }

    // Each command of the top bar on its own button inside the window,
    // showing its action, row by row in the actions' order.
    static void ExpectEveryCommandShows(TFrmEDocAccCnt &w, int width)
    {
        const QRect inside = w.rect();
        QRect previous;
        int commands = 0;
        for (QAction *a : w.ToolBar1->actions()) {
            // Hidden actions are passed over, so the helper also serves after a command is hidden;
            // the count of 23 below must hold then too.
            if (a->isSeparator() || !a->isVisible())
                continue;
            ++commands;
            const QToolButton *button = w.ToolBar1->ButtonFor(a);
            ASSERT_TRUE(button) << width << " " << a->objectName().toStdString();
            EXPECT_TRUE(button->isVisible()) << width << " " << a->objectName().toStdString();
            const QRect place(button->mapTo(&w, QPoint(0, 0)), button->size());
            EXPECT_TRUE(inside.contains(place)) << width << " " << a->objectName().toStdString();
            EXPECT_GE(place.width(), button->sizeHint().width()) << width << " " << a->objectName().toStdString();
            EXPECT_EQ(button->text(), a->text());
            EXPECT_EQ(button->isEnabled(), a->isEnabled()) << a->objectName().toStdString();
            if (previous.isValid()) {
                // Buttons with equal tops share a row. QRect::right() is the last column inside: a
                // button at 0, 30 wide, has right() 29, so a neighbour starting at 30 passes. On a
                // new row the whole button must lie under the previous one.
                const bool same_row = place.top() == previous.top();
                EXPECT_TRUE(same_row ? place.left() > previous.right() : place.top() > previous.bottom())
                    << width << " " << a->objectName().toStdString() << " out of order";
            }
            previous = place;
        }
        EXPECT_GE(commands, 23) << "the 8 general commands and the 15 of the construction";
        // The glazing-bar commands down the left side fit its height.
        for (QAction *a : w.ToolBar2->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            // A QToolBar hides the buttons that don't fit its length and offers them behind an
            // extension button, so a visible button here is one that fits.
            const QWidget *button = w.ToolBar2->widgetForAction(a);
            ASSERT_TRUE(button) << a->objectName().toStdString();
            EXPECT_TRUE(button->isVisible()) << width << " " << a->objectName().toStdString();
        }
    }
};

std::unique_ptr<Books> EditorScreenFitTest::books_;

TEST_F(EditorScreenFitTest, EveryTopCommandShowsAndTheInspectorsNamesReadOnALaptopScreen)
{
    fixturewindow::Window window = fixturewindow::Build();
    auto w = std::make_unique<TFrmEDocAccCnt>(&books_->engine);
    w->Inspector()->product_colors = [](int group) { return LoadProductColors(books_->tr, group); };
    w->SetDocument(SaveIzdDocument(*window.izd));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Izd() != nullptr; }, 5000));
    ASSERT_TRUE(w->View()->glReady()) << w->View()->glError().toStdString();
    // Qt holds a window at its minimum size, so with a greater minimum height the resizing to 700
    // below would wait in vain.
    EXPECT_LE(w->minimumSize().height(), 700) << "taller than a 768 screen";

    // 1366 x 768 less a title bar and a task bar, the test screen, a narrow window.
    for (const int width : {1366, 1280, 1024, 800}) {
        Resize(*w, width, 700);
        ExpectEveryCommandShows(*w, width);
        EXPECT_GT(w->View()->height(), 450) << width << ": the drawing squeezed by the bar";
    }
    EXPECT_TRUE(w->findChildren<QToolBar *>().size() == 1) << "only the upright glazing-bar bar is a tool bar";

    // A command hidden or added later takes its place in the flow.
    QAction *del = w->findChild<QAction *>(QStringLiteral("ADelElem"));
    // Hiding leaves the action its button, which ButtonFor still returns, merely not visible;
    // after a removal it returns null, as ToolFlowTest shows.
    del->setVisible(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_FALSE(w->ToolBar1->ButtonFor(del)->isVisible());
    ExpectEveryCommandShows(*w, 800);
    del->setVisible(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ExpectEveryCommandShows(*w, 800);

    // The bottom frame bar: the longest names of the inspector.
    Resize(*w, 1366, 700);
    w->cxPageControl3->setCurrentIndex(0);
    w->Izd()->ClearSelection();
    // The editor loaded its own product from the saved document, so the bar built by the fixture
    // is found there by id, not by pointer. UpdateSelection then gathers the flag and RefreshOIZag
    // refills the inspector, in that order.
    w->Izd()->FindObjectById(window.frame_bars[0]->id)->selected = true;
    w->ctl.UpdateSelection();
    w->Inspector()->RefreshOIZag();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    TPropGrid &grid = *w->GrdProp;
    TPropGridModel &model = *grid.Model();
    ASSERT_GT(model.rowCount(), 0);
    const auto names = [&] {
        QList<QModelIndex> out;
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.rowCount(model.index(r, 0)); ++c)
                out.append(model.index(c, 0, model.index(r, 0)));
        return out;
    };
    ASSERT_FALSE(names().isEmpty());
    const QFontMetrics metrics(grid.font());
    int longest = 0;
    for (const QModelIndex &name : names()) {
        const QString caption = name.data().toString();
        longest = std::max(longest, metrics.horizontalAdvance(caption));
        EXPECT_GE(grid.visualRect(name).width(), metrics.horizontalAdvance(caption)) << caption.toStdString();
    }
    EXPECT_GT(longest, 105) << "names longer than the old fixed column";
    EXPECT_GE(grid.viewport()->width() - grid.columnWidth(0), grid.viewport()->width() / 2)
        << "the values keep at least half";
    Shot(*w, QStringLiteral("editor-1366x700-frame-bar.png"));

    MsgRecorder boxes;
    // Queued before reject, so that a question raised by closing is answered No and doesn't wait
    // for a person.
    boxes.queueAnswer(MsgAnswer::No);
    w->reject();
}

TEST(ToolFlowTest, ButtonsFollowTheActionsAddedInsertedHiddenAndRemoved)
{
    TToolFlow flow;
    QList<QAction *> actions;
    for (const char *text : {"Первая", "Вторая", "Третья"})
        actions.append(flow.addAction(QString::fromUtf8(text)));
    QAction *separator = flow.addSeparator();
    actions.append(flow.addAction(QStringLiteral("Пятая")));
    auto *inserted = new QAction(QStringLiteral("Вставленная"), &flow);
    // Goes before the second action. Neither it nor the separator is in the list, so actions[3] is
    // the action after the separator.
    flow.insertAction(actions[1], inserted);
    flow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&flow));
    const auto order = [&] {
        QList<QToolButton *> buttons = flow.findChildren<QToolButton *>();
        // Sorted by row, then by place in the row: the texts come in the order they are read on
        // screen, whatever order the children were made in.
        std::sort(buttons.begin(), buttons.end(), [](QToolButton *a, QToolButton *b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        QStringList texts;
        for (QToolButton *b : buttons)
            if (b->isVisible())
                texts << b->text();
        return texts.join(QLatin1Char(' '));
    };
    EXPECT_EQ(order(), u"Первая Вставленная Вторая Третья Пятая");
    EXPECT_EQ(flow.ButtonFor(separator), nullptr);

    // One button a row: every row as tall as one button, none opened by the
    // separator.
    const int row = flow.ButtonFor(actions[0])->height();
    flow.resize(flow.minimumSizeHint().width(), flow.heightForWidth(flow.minimumSizeHint().width()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(order(), u"Первая Вставленная Вторая Третья Пятая");
    // Five buttons 24 high with gaps of 1 take 5 * 24 + 4 = 124, under the 6 * 24 = 144 allowed; a
    // sixth row for the separator would make it 149.
    EXPECT_LT(flow.height(), 6 * row);
    EXPECT_EQ(flow.ButtonFor(actions[3])->y(), flow.ButtonFor(actions[2])->y() + row + 1);

    // Three ways out of the flow at once: hidden, removed and deleted. Deleting a QAction takes it
    // off the widgets it was added to.
    actions[2]->setVisible(false);
    flow.removeAction(actions[0]);
    delete inserted;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(order(), u"Вторая Пятая");
    EXPECT_EQ(flow.ButtonFor(actions[0]), nullptr);
    // Five buttons less the removed and the deleted one; the hidden action keeps its own and comes
    // back to its old place when shown.
    EXPECT_EQ(flow.findChildren<QToolButton *>().size(), 3);
    actions[2]->setVisible(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(order(), u"Вторая Третья Пятая");
}

TEST(PropGridNamesTest, TheNameColumnTakesTheLongestNameUpToHalfTheGrid)
{
    TInspRows rows;
    TInspRow category;
    category.category = true;
    category.caption = QStringLiteral("Основные");
    rows.rows.append(category);
    for (const char *caption : {"Цвет", "Армирование профиля рамы с обеих сторон", "Вставка"}) {
        TInspRow row;
        // The parent is an index into rows.rows: 0 is the category appended first, and the three
        // properties become rows 1 to 3.
        row.parent = 0;
        row.caption = QString::fromUtf8(caption);
        row.value = QStringLiteral("белый");
        rows.rows.append(row);
    }
    TPropGrid grid;
    // The model gets a pointer to rows, which is changed in place later. It is declared before the
    // grid and so outlives it.
    grid.Model()->SetRows(&rows);
    grid.resize(800, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    TPropGridModel &model = *grid.Model();
    const QModelIndex longest = model.IndexOf(2, 0);
    const int text = grid.fontMetrics().horizontalAdvance(longest.data().toString());
    // The long name must fit half the grid here, or the cap at half would decide the width and the
    // checks below would say nothing about the name's own.
    ASSERT_LT(2 * text, grid.viewport()->width());
    EXPECT_GE(grid.visualRect(longest).width(), text) << "whole on a wide grid";
    EXPECT_LT(grid.columnWidth(0), grid.viewport()->width() / 2) << "no wider than the name needs";

    // Narrow: half the grid for the names, the long one cut short and whole
    // in its tip; wide again, whole again.
    grid.resize(240, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.viewport()->width() < 240; }, 5000));
    EXPECT_EQ(grid.columnWidth(0), grid.viewport()->width() / 2);
    EXPECT_LT(grid.visualRect(longest).width(), text);
    EXPECT_EQ(longest.data(Qt::ToolTipRole), longest.data(Qt::DisplayRole));
    grid.resize(800, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.viewport()->width() > 240; }, 5000));
    EXPECT_GE(grid.visualRect(longest).width(), text);

    // New rows bring their own width.
    rows.rows[2].caption = QStringLiteral("Цвет");
    // The model is told of the changed row by RowsReset. With the long name gone the column
    // shrinks to the short ones left, under half the old text's width.
    model.RowsReset();
    EXPECT_LT(grid.columnWidth(0), text / 2);
}

} // namespace
