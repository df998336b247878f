/*
 * Drives the main window through its actions and checks what the user would see: menus, enabled
 * states, grids, cards, totals, layouts and stored settings. The fixture logs in on two orders of
 * today, of which order 1 has a line and order 2 has none, and many tests rest on that difference.
 * Message boxes go to a recorder that takes queued answers and keeps the texts, while modal forms
 * are handled by a NextModal set up before the action that opens them. Rows changed directly in
 * the database need a refresh before the window shows them. The later tests cover journal
 * filtering and how tool bars, tabs and the splitter share a window 1024 pixels wide.
 */
#include "core/Consts.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/Versions.h"
#include "core/forms/FrmAboutBauart.h"
#include "core/forms/FrmNstrGrid.h"
#include "core/forms/LoginUser.h"
#include "core/forms/MsgBoxWindow.h"
#include "core/forms/MyForm.h"
#include "orders/FrmMainBauart.h"
#include "orders/dialogs/FrmCreateIzd.h"
#include "orders/dialogs/FrmEDocAccZag.h"
#include "platform/grid/GridFilterRow.h"
#include "platform/grid/GridView.h"
#include "platform/registry/Registry.h"
#include "platform/wmf/WmfWriter.h"
#include "tests/core/forms/NextModal.h"
#include "tests/orders/OrderOpsFixture.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

namespace {

// The main window after a login on two orders of today, the first with a
// filling line; screenshots go to ZB_SHOTS_DIR when it is set.
class MainWindowActions : public OrderOpsTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the rows, then the window, so that the login already
        // finds the orders in place.
        OrderOpsTest::SetUp();
        exec(QStringLiteral("delete from SPR_SOTR"));
        for (int id : {1, 2})
            exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, is_fact) "
                                "values (:id, 0, :id, :d, 'admin', 1, 0)"),
                 {{"id", id}, {"d", QDate::currentDate()}});
        // Only order 1 gets a line: type 3, two pieces at 100. The quantity of 2 matters later,
        // where the journal's area and perimeter are sums over pieces.
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, name, kol, zena_exp, kurs) "
                            "values (1, 1, 1, 3, 'Стеклопакет', 2, 100, 1)"));
        m_main = std::make_unique<TFrmMainBauart>(m_mainHooks);
        m_main->AttachData(m_data);
        m_main->InstallLoginHooks();
        m_main->resize(1300, 700);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may
        // use m_main and its Journal without checking them again.
        ASSERT_EQ(LoginWithoutWindow(m_data, m_main->Hooks().Login), LoginOk);
        ASSERT_TRUE(m_main->Journal);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        // Without the variable the pictures land in the fixture's temporary folder.
        m_shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : m_temp.path();
    }
    void TearDown() override
    {
        // The flag is set while the window still exists, and the window is destroyed before the
        // base fixture, whose m_data it was attached to.
        m_main->Ending = true;
        m_main.reset();
        OrderOpsTest::TearDown();
    }
    void shot(QWidget &w, const char *name)
    {
        // A picture that cannot be saved is reported as a failure, but the test carries on.
        EXPECT_TRUE(w.grab().toImage().save(QDir(m_shots).filePath(QLatin1String(name))));
    }
    // Lists a menu's entries by object name, with "-" for a separator, so that one comparison
    // checks the entries, their order and their grouping.
    static QStringList names(const QMenu &menu)
    {
        QStringList list;
        for (const QAction *a : menu.actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return list;
    }

    // Outlives the window.

    TMainWindowHooks m_mainHooks;

    // Declared after the hooks, so it is destroyed before them even where TearDown has not reset
    // it.
    std::unique_ptr<TFrmMainBauart> m_main;
    // Stands in for message boxes: an answer is queued before the action, and the texts are read
    // after it. Texts add up, so a test clears them before a step whose messages it wants to see
    // alone.
    MsgRecorder m_boxes;
    QTemporaryDir m_temp;
    QString m_shots;
};

TEST_F(MainWindowActions, ClosingAsksFirstAndTheCaptionNamesVersionAndDatabase)
{
    // The answer has to be queued before close(), which asks its question before it returns.
    m_boxes.queueAnswer(MsgAnswer::No);
    // A refused close returns false and leaves the window on the screen; the accepted one further
    // down does the opposite.
    EXPECT_FALSE(m_main->close());
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Вы хотите выйти из программы?")});
    m_boxes.clear();
    m_boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(m_main->close());
    EXPECT_FALSE(m_main->isVisible());

    // The closed window is hidden but still owned by the fixture, so its activation handler can be
    // called directly to set the caption.
    m_main->FormActivate();
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("Zelko Bauart 4. [%1] %2").arg(ProgramVersion, m_data.DatabaseName()));
}

// The about boxes the window opens one after another send feedback a minute
// apart: the time of the last one is kept by the window's hooks, not by a box.
TEST_F(MainWindowActions, AboutBoxesOpenedOneAfterAnotherSendFeedbackAMinuteApart)
{
    int sent = 0;
    // Takes the place of sending: it counts the call and reports success at once. The hook refers
    // to local variables of this test, so it may run only while the test body does.
    m_mainHooks.About.Feedback = [&](const QString &, const QString &, const QString &, const QString &, QObject *,
                                     const std::function<void(bool)> &done) {
        ++sent;
        done(true);
    };
    QDateTime now(QDate(2026, 1, 1), QTime(12, 0));
    // The clock is captured by reference, so moving the variable forward moves the time the window
    // sees, without waiting.
    m_mainHooks.AboutFeedback.Now = [&] { return now; };
    ASSERT_TRUE(m_main->AAbout->isEnabled());
    // Opens the about box, sends one feedback from it and closes both forms. The handlers are
    // nested in the order the forms open: the one for the feedback form must exist before
    // btnFeedbackClick, and the one for the about box before the action is triggered.
    const auto openAndSend = [&] {
        bool opened = false;
        NextModal<TFrmAboutBauart> about([&](TFrmAboutBauart &box) {
            opened = true;
            NextModal<TFrmFeedback> typed([](TFrmFeedback &w) {
                w.mmoFeedback->setPlainText(QStringLiteral("отзыв"));
                w.accept();
            });
            box.btnFeedbackClick();
            box.accept();
        });
        m_main->AAbout->trigger();
        // Without this check a box that did not open would look the same as a feedback that was
        // refused.
        EXPECT_TRUE(opened);
    };
    const QString wait = QStringLiteral("Пожалуйста, подождите немного. Очередь сообщений переполнена.");

    openAndSend();
    EXPECT_EQ(sent, 1);
    // 59 seconds after the first sending the second box must refuse: the count stays at 1 and the
    // user is asked to wait.
    now = now.addSecs(59);
    m_boxes.clear();
    openAndSend();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(m_boxes.texts(), QStringList{wait});
    // One more second makes 60 since the first sending. That this is enough also shows that the
    // refused attempt did not start the minute anew.
    now = now.addSecs(1);
    openAndSend();
    EXPECT_EQ(sent, 2);
}

TEST_F(MainWindowActions, RightClickMenusOfTheJournalAndTheLines)
{
    // An entry added to either menu, removed or moved across a separator breaks these lists, which
    // have to be changed along with the menus.
    EXPECT_EQ(names(*m_main->PMAcc),
              (QStringList{"AAccAdd", "AAccDel", "AAccMod", "AAccCopy", "-", "NJurnPackAcc", "ADocAccZagSetStatus"}));
    EXPECT_EQ(names(*m_main->PMCnt), (QStringList{"AIzdMake", "-", "AIzdAdd", "AIzdDel", "AIzdMod", "-", "AIzdCopy",
                                                  "AIzdPaste", "AIzdPaste2", "-", "ASaveAsTipBauart", "AIzdModSpec",
                                                  "-", "ACntRecalc"}));
    // Both views of the lines, the table and the cards, are checked beside the journal.
    for (QAbstractItemView *view : std::initializer_list<QAbstractItemView *>{m_main->GrdSpisok, m_main->GrdCnt, m_main->CardIzd})
        EXPECT_EQ(view->contextMenuPolicy(), Qt::CustomContextMenu) << view->objectName().toStdString();
}

// The lines' menu offers a copy only on an order that has lines, and the two
// pastes only once a line was copied.
TEST_F(MainWindowActions, TheLinesMenuOffersCopyOnALineAndPasteOnceALineWasCopied)
{
    // The cards must be on the visible page, as the menu is opened over them.
    m_main->PCBottom->setCurrentIndex(1);
    struct Case
    {
        int idDoc;
        bool copy, paste;
    };
    // Makes the given order current, opens the menu over the cards and reads the three actions
    // while it is open. An ASSERT in here leaves only the lambda, so the remaining cases still
    // run.
    const auto offered = [this](const Case &c, const char *when) {
        SCOPED_TRACE(when);
        SCOPED_TRACE(c.idDoc);
        ASSERT_TRUE(m_main->Journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), c.idDoc));
        m_main->PMCnt->popup(m_main->CardIzd->viewport()->mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(m_main->PMCnt->isVisible());
        // Copy depends on the current order, paste on what was copied before; the two pastes go
        // together.
        EXPECT_EQ(m_main->AIzdCopy->isEnabled(), c.copy);
        EXPECT_EQ(m_main->AIzdPaste->isEnabled(), c.paste);
        EXPECT_EQ(m_main->AIzdPaste2->isEnabled(), c.paste);
        m_main->PMCnt->hide();
    };
    // Before any copy, order 1 offers copy because it has a line, and order 2 offers nothing.
    for (const Case &c : {Case{1, true, false}, Case{2, false, false}})
        offered(c, "nothing copied");

    // Copied through the menu, as the user does.
    ASSERT_TRUE(m_main->Journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1));
    m_main->PMCnt->popup(m_main->CardIzd->viewport()->mapToGlobal(QPoint(20, 20)));
    QTRY_VERIFY(m_main->PMCnt->isVisible());
    m_main->AIzdCopy->trigger();
    m_main->PMCnt->hide();
    // The window remembers the line by its id_str, which is 1 for the only line of the fixture.
    ASSERT_EQ(m_main->CopiedIdStr, 1);
    // Order 2 still has nothing to copy but now accepts a paste, so a line can be taken from one
    // order to another.
    for (const Case &c : {Case{1, true, true}, Case{2, false, true}})
        offered(c, "a line copied");

    // A new login forgets the copied line.
    ASSERT_EQ(LoginWithoutWindow(m_data, m_main->Hooks().Login), LoginOk);
    // The order still has its line, so copy stays enabled, while both pastes are off again.
    offered({1, true, false}, "after a login");
}

TEST_F(MainWindowActions, TheProductCardsFollowTheWidthOfTheirPageAtOnce)
{
    // Five more lines make six cards, enough for the number of columns to change the height of the
    // list.
    for (int line = 2; line <= 6; ++line)
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, name, kol, zena_exp, kurs) "
                            "values (1, :id, :id, 3, 'Стеклопакет', 1, 100, 1)"),
             {{"id", line}});
    // The lines were inserted behind the window's back, so they show up only after a refresh.
    m_main->AAccRefresh->trigger();
    ASSERT_TRUE(m_main->Journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1));
    m_main->PCBottom->setCurrentIndex(1);
    QListView *cards = m_main->CardIzd;
    ASSERT_EQ(cards->model()->rowCount(), 6);
    // Once the events so far are handled, the cards stand in the columns the
    // new width takes: the scroll bar is the one a layout made now gives.
    // Laid out later, the page would be painted twice.
    QList<int> heights;
    // Wide, smallest, wide again: the cards have to follow both a shrinking and a growing page.
    for (const QSize &window : {QSize(1600, 900), m_main->minimumSize(), QSize(1600, 900)}) {
        m_main->resize(window);
        // A window's new size may arrive only after events have been handled, so it is waited for
        // and not assumed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_main->size() == window; }));
        QCoreApplication::processEvents();
        // The scroll range is read before doItemsLayout() forces a fresh layout. If the forced
        // layout changes it, the cards were still standing in their old columns.
        const int shown = cards->verticalScrollBar()->maximum();
        cards->doItemsLayout();
        EXPECT_EQ(shown, cards->verticalScrollBar()->maximum()) << window.width();
        heights << shown;
    }
    EXPECT_GT(heights[1], heights[0]) << "one column is higher than three";
}

TEST_F(MainWindowActions, RecalculationNeedsAnOpenOrderAndAProductItCanRebuild)
{
    ASSERT_EQ(m_main->Journal->CurrentIdDoc(), 1);
    ASSERT_EQ(m_main->Journal->CurrentIdStr(), 1);
    // Without the construction editor the product actions stay disabled, and so does this one.
    EXPECT_FALSE(m_main->ACntRecalc->isEnabled());
    // The hook returns no result, as if the editor had been cancelled. Its presence is what
    // matters here: the actions are enabled by whether it is set.
    m_main->AccWindows.EditIzd = [](const QByteArray &, double, double) { return std::optional<TIzdEditResult>(); };
    // Enabled states are not worked out when a hook is assigned; they have to be asked for.
    m_main->ApplyUserRights();
    ASSERT_TRUE(m_main->ACntRecalc->isEnabled());

    // A filling line has no product document to rebuild.
    m_main->ACntRecalc->trigger();
    // The action is enabled and runs, but ends in this message because the line is of type 3, a
    // filling.
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Ошибка пересчета. Пересчет возможен только в CAD системе!")});
    EXPECT_EQ(m_main->Journal->CurrentIdStr(), 1) << "the line stays current";

    // A ready order is left alone.
    m_boxes.clear();
    // With all rights given, a missing right cannot be the reason for the silence checked below.
    m_data.Rights.fill(true);
    exec(QStringLiteral("update doc_acc_zag set is_fact = 1 where id_doc = 1"));
    // The update went straight to the database, so the journal's row is read again before the
    // action looks at is_fact.
    m_main->Journal->RefreshZagRow();
    m_main->ACntRecalc->trigger();
    // Not even the message of the previous step appears: the ready order is turned away earlier.
    EXPECT_TRUE(m_boxes.texts().isEmpty());

    // Without right 13 the action is off.
    exec(QStringLiteral("update spr_sotr set id_sotr = id_sotr"));
    m_main->AccWindows.EditIzd = nullptr;
    m_main->ApplyUserRights();
    EXPECT_FALSE(m_main->ACntRecalc->isEnabled());
}

// The product table: its columns, the line's picture, its parameters and a
// mark for a specification changed by hand.
TEST_F(MainWindowActions, TheProductTableShowsTheLinesPictureParametersAndHandMadeSpecification)
{
    // A minimal picture, one rectangle, is enough to tell a line with a scheme from one without.
    WmfWriter wmf;
    wmf.setPlaceableHeader(QRect(0, 0, 1000, 1000), 96);
    wmf.setWindowOrg(QPoint(0, 0));
    wmf.setWindowExt(QSize(1000, 1000));
    wmf.selectObject(wmf.createPen(0, 4, 0x000000));
    wmf.rectangle(QRect(0, 0, 1000, 1000));
    exec(QStringLiteral("update doc_acc_cnt set scheme = :p, params = :a, spec_is_manual = 'T' where id_str = 1"),
         {{"p", wmf.data()}, {"a", QStringLiteral("Цвет уплотнителя=Черный")}});
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, name, kol, zena_seb, zena_exp, "
                        "kurs, spec_is_manual) values (1, 2, 2, 3, 'Стекло', 1, 30, 50, 1, 'F')"));
    // Only the lines changed, so reloading them is enough and the journal is left as it is.
    m_main->RefreshAccCnt();
    m_main->PCBottom->setCurrentIndex(1);
    // Checking the action switches the page from cards to the table.
    m_main->findChild<QAction *>(QStringLiteral("AIzdTable"))->setChecked(true);
    QAbstractItemModel *table = m_main->GrdCnt->gridModel();
    ASSERT_EQ(table->rowCount(), 2);

    // All columns of the model are collected, hidden ones included, in model order. Joined into
    // one string, a difference shows the whole heading at once.
    QStringList captions;
    for (int column = 0; column < table->columnCount(); ++column)
        captions << table->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(captions.join(QLatin1Char('|')).toStdString(),
              "№|Рисунок|Система|Цвет|Периметр|Площадь|Параметры|Сложность|Цена, себ|Цена|Кол|Себестоимость|"
              "Стоимость|Спец|Комментарий|Ширина|Высота");
    // Finds the column by name, so the checks of single cells do not depend on the order of
    // columns tested above.
    const auto cell = [&](int row, const char *name, int role) {
        return table->index(row, m_main->GrdCnt->columnByName(QLatin1String(name))).data(role);
    };
    EXPECT_FALSE(cell(0, "ColScheme", Qt::DecorationRole).value<QPixmap>().isNull()) << "the line's picture";
    EXPECT_TRUE(cell(1, "ColScheme", Qt::DecorationRole).value<QPixmap>().isNull()) << "a line without one";
    // The scheme field holds binary data, which must appear as a decoration and not as text in the
    // cell.
    EXPECT_TRUE(cell(0, "ColScheme", Qt::DisplayRole).toString().isEmpty()) << "no text of the picture's bytes";
    EXPECT_EQ(cell(0, "ColParams", Qt::DisplayRole).toString(), QStringLiteral("Цвет уплотнителя=Черный"));
    EXPECT_FALSE(cell(0, "ColSpec", Qt::DecorationRole).value<QPixmap>().isNull()) << "changed by hand";
    EXPECT_TRUE(cell(1, "ColSpec", Qt::DecorationRole).value<QPixmap>().isNull()) << "as calculated";
    // Cost price times quantity: 30 * 1, written with two decimals.
    EXPECT_EQ(cell(1, "ColSymaSeb", Qt::DisplayRole).toString(), QStringLiteral("30.00")) << "one piece at its cost price";
    shot(*m_main, "product-table.png");
}

TEST_F(MainWindowActions, TheProductCardsGrowAndShrinkTheirPicture)
{
    m_main->PCBottom->setCurrentIndex(1);
    ASSERT_TRUE(m_main->CardIzd->isVisible());
    EXPECT_EQ(m_main->CardIzd->model()->rowCount(), 1);
    // The starting zoom is read and not fixed here, so the test holds for another default.
    const int start = m_main->IzdPictureLines;
    // The size hint gives the height the card asks for, which can be compared without waiting for
    // a repaint.
    const int height = m_main->CardIzd->sizeHintForIndex(m_main->CardIzd->model()->index(0, 0)).height();
    m_main->AIzdZoomInc->trigger();
    EXPECT_EQ(m_main->IzdPictureLines, start + 1);
    EXPECT_GT(m_main->CardIzd->sizeHintForIndex(m_main->CardIzd->model()->index(0, 0)).height(), height);
    // Twenty steps down go past the smallest picture, so the lower bound decides the result and
    // not the number of steps.
    for (int i = 0; i < 20; ++i)
        m_main->AIzdZoomDec->trigger();
    EXPECT_EQ(m_main->IzdPictureLines, 2) << "never fewer than two lines";
    shot(*m_main, "main-cards.png");

    // The table shows the same lines.
    auto *table = m_main->findChild<QAction *>(QStringLiteral("AIzdTable"));
    ASSERT_TRUE(table);
    // Triggering toggles the checkable action, so this leaves the cards for the table. The table's
    // column choice appears along with it.
    table->trigger();
    EXPECT_TRUE(m_main->GrdCnt->isVisible());
    EXPECT_TRUE(m_main->ACntNstr->isVisible());
}

TEST_F(MainWindowActions, InterfaceModesAreRememberedAndTheCompactOneSavesARow)
{
    QWidget *period = m_main->findChild<QWidget *>(QStringLiteral("PnlAccTop"));
    auto *tools = m_main->findChild<QToolBar *>(QStringLiteral("ToolBarAcc"));
    ASSERT_TRUE(period && tools);
    EXPECT_TRUE(m_main->AInterFull->isChecked());
    shot(*m_main, "main-full.png");
    // The top of the journal in window coordinates, measured in full mode. The compact mode has to
    // bring it higher up.
    const int rowsTop = m_main->GrdSpisok->mapTo(m_main.get(), QPoint(0, 0)).y();

    m_main->AInterCompact->trigger();
    EXPECT_FALSE(m_main->InterfaceFull);
    // The default of -1 tells a value that was not written from the stored 0 of the compact mode.
    EXPECT_EQ(RegReadSubkeyInt(QString(), QStringLiteral("Interface"), -1), 0);
    // In compact mode the period panel moves into the tool bar, and that is where the row is
    // saved.
    EXPECT_TRUE(tools->isAncestorOf(period));
    // The layout takes its new shape while events are handled; measured earlier, the journal would
    // still stand at its old height.
    QApplication::processEvents();
    EXPECT_LT(m_main->GrdSpisok->mapTo(m_main.get(), QPoint(0, 0)).y(), rowsTop);
    shot(*m_main, "main-compact.png");

    // The next showing takes the stored mode.
    m_main->hide();
    // The member is set against the stored value on purpose: that it is false after show() proves
    // that the mode was read from the registry.
    m_main->InterfaceFull = true;
    m_main->show();
    EXPECT_FALSE(m_main->InterfaceFull);
    m_main->AInterFull->trigger();
    EXPECT_EQ(RegReadSubkeyInt(QString(), QStringLiteral("Interface"), -1), 1);
    // Back in full mode the panel has left the tool bar again.
    EXPECT_FALSE(tools->isAncestorOf(period));
}

// A question from the main window that has no caption of its own bears the
// program's name.
TEST_F(MainWindowActions, AnUncaptionedBoxBearsTheProgramsName)
{
    // For this test real message boxes are used instead of the recorder, because the caption can
    // be read only from an actual window.
    const MsgBoxWindowScope realBoxes;
    QString text;
    QString caption;
    {
        // The handler has to be in place before the deletion is triggered, as the box holds the
        // program until it is answered. Text and caption are copied first, since the click closes
        // the box.
        NextModal<QMessageBox> answer([&](QMessageBox &box) {
            text = box.text();
            caption = box.windowTitle();
            box.button(QMessageBox::No)->click();
        });
        m_main->AAccDel->trigger();
    }
    EXPECT_EQ(text, QStringLiteral("Удалить?"));
    EXPECT_EQ(caption, QStringLiteral("Zelko. Bauart 4"));
    // The answer was No, so both orders of the fixture are still there.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_zag")).toInt(), 2);
}

// The journal's mass, area and perimeter read as the product cards and the
// journal's footer write them, not as the sums of doubles come out.
TEST_F(MainWindowActions, TheJournalShowsMassAreaAndPerimeterAsTheCardsDo)
{
    // The line has two pieces, so the journal sums 2 * 1.1728394 = 2.3456788, shown as 2.346, and
    // 2 * 3.2 = 6.4.
    exec(QStringLiteral("update doc_acc_cnt set f_sqrt = 1.1728394, perimetr = 3.2 where id_doc = 1"));
    exec(QStringLiteral("update doc_acc_zag set massa = 1118.146848 where id_doc = 1"));
    exec(QStringLiteral("update doc_acc_zag set massa = 42.608 where id_doc = 2"));
    m_main->AAccRefresh->trigger();
    struct Case
    {
        int idDoc;
        const char *column;
        const char *shown;
    };
    // Up to three decimals, no trailing zeros and a comma between thousands: 1118.146848 reads
    // 1,118.147 and 6.4 stays 6.4. Order 2 has no lines and shows a plain 0, not an empty cell.
    const Case cases[] = {
        {1, "ColMassa", "1,118.147"}, {2, "ColMassa", "42.608"}, {1, "ColSquare", "2.346"},
        {1, "ColPerim", "6.4"},       {2, "ColSquare", "0"},
    };
    QAbstractItemModel *rows = m_main->GrdSpisok->gridModel();
    for (const Case &c : cases) {
        ASSERT_TRUE(m_main->Journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), c.idDoc));
        // The dataset's row serves directly as the grid's row here, which holds as long as no
        // filter hides rows.
        const int row = m_main->Journal->QSpDocAccZag.currentRow();
        const int column = m_main->GrdSpisok->columnByName(QLatin1String(c.column));
        // A misspelt column name stops the test here instead of comparing the text of an invalid
        // index.
        ASSERT_GE(column, 0) << c.column;
        EXPECT_EQ(rows->index(row, column).data().toString().toStdString(), c.shown) << c.column << " of " << c.idDoc;
    }
}

// The product table writes a line's area and perimeter as its card does.
TEST_F(MainWindowActions, TheProductTableShowsAreaAndPerimeterAsTheCardsDo)
{
    // The quantity stays at 2, yet the table is expected to show 1.173 and not 2.346: its area and
    // perimeter are those of one piece, unlike the journal's.
    exec(QStringLiteral("update doc_acc_cnt set f_sqrt = 1.1728394, perimetr = 4.36666667, w = 1400, h = 1250.5 "
                        "where id_str = 1"));
    m_main->RefreshAccCnt();
    m_main->PCBottom->setCurrentIndex(1);
    m_main->findChild<QAction *>(QStringLiteral("AIzdTable"))->setChecked(true);
    QAbstractItemModel *table = m_main->GrdCnt->gridModel();
    ASSERT_EQ(table->rowCount(), 1);
    // The sizes follow the same rule: 1400 becomes 1,400, and 1250.5 keeps its one decimal.
    const std::pair<const char *, const char *> cases[] = {
        {"ColFSqrt", "1.173"}, {"ColPerimetr", "4.367"}, {"ColW", "1,400"}, {"ColH", "1,250.5"}};
    for (const auto &[column, shown] : cases)
        EXPECT_EQ(table->index(0, m_main->GrdCnt->columnByName(QLatin1String(column))).data().toString().toStdString(),
                  shown)
            << column;
}

// The order's totals under its products keep their whole text in view, also
// with large figures in the window at its smallest.
TEST_F(MainWindowActions, TheTotalsShowTheirWholeText)
{
    // Large figures on purpose: 12345 pieces make an area of 101846.25 and a perimeter of
    // 129622.5, beside a sum of nine digits before the point.
    exec(QStringLiteral("update doc_acc_cnt set kol = 12345, f_sqrt = 8.25, perimetr = 10.5 where id_doc = 1"));
    exec(QStringLiteral("update doc_acc_zag set syma = 123456789.01 where id_doc = 1"));
    m_main->AAccRefresh->trigger();
    ASSERT_TRUE(m_main->Journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1));
    m_main->PCBottom->setCurrentIndex(1);
    // The smallest window leaves the totals the least room.
    m_main->resize(m_main->minimumSize());
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_main->size() == m_main->minimumSize(); }));
    // The layouts settle: the totals take the rows the new width leaves them.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    shot(*m_main, "main-smallest.png");
    for (QLineEdit *edit : {m_main->EKolIzd, m_main->EPerim, m_main->ESquare, m_main->ESyma}) {
        ASSERT_FALSE(edit->text().isEmpty()) << edit->objectName().toStdString();
        // The cursor at the end stands the text's width right of the cursor at
        // its start unless the edit scrolled its text to show the end.
        edit->setCursorPosition(0);
        // A line edit works out its horizontal scrolling while painting, so it is painted after
        // each move of the cursor and before the position is read.
        edit->grab();
        const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        edit->setCursorPosition(int(edit->text().size()));
        edit->grab();
        const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        // If the text did not fit, the edit would scroll to show its end, and the distance between
        // the two cursor positions would be smaller than the text's width.
        EXPECT_EQ(end - start, edit->fontMetrics().horizontalAdvance(edit->text()))
            << edit->objectName().toStdString() << " \"" << edit->text().toStdString() << "\" in " << edit->width();
    }
    // Totals and their captions lie whole inside the window.
    for (QWidget *w : m_main->findChild<QWidget *>(QStringLiteral("Panel2"))->findChildren<QWidget *>()) {
        // The position is mapped to the window because the widgets may lie in nested parents,
        // where their own coordinates say nothing about the window's edge.
        EXPECT_TRUE(m_main->rect().contains(QRect(w->mapTo(m_main.get(), QPoint(0, 0)), w->size())))
            << w->objectName().toStdString();
        // A label narrower than its size hint would cut its caption, even if it lies inside the
        // window.
        if (auto *label = qobject_cast<QLabel *>(w)) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
}

// The sizes a widget is given, in turn.
class SizeLog : public QObject
{
public:
    // In the order of arrival, one entry for each resize event, so the count tells how often the
    // widget was laid out to a size.
    QList<QSize> sizes;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            sizes << static_cast<QResizeEvent *>(event)->size();
        // Returning false lets the event go on to the widget, so watching does not change how it
        // behaves.
        return false;
    }
};

TEST_F(MainWindowActions, TheTotalsTakeTheHeightOfTheirRowsWithTheirWidth)
{
    m_main->PCBottom->setCurrentIndex(1);
    auto *panel = m_main->findChild<QWidget *>(QStringLiteral("Panel2"));
    ASSERT_TRUE(panel);
    SizeLog log;
    // The panel is watched and not the window, as it is the panel whose height depends on its
    // width.
    panel->installEventFilter(&log);
    // Narrow, the totals take two rows; wide, one.
    for (const auto &[window, rows] : {std::pair{m_main->minimumSize(), 2}, std::pair{QSize(1300, 700), 1}}) {
        log.sizes.clear();
        m_main->resize(window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_main->size() == window; }));
        // Handling a layout request may post another one for a parent or child, so the queue is
        // emptied several times.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_FALSE(log.sizes.isEmpty());
        // Given with its width: a second layout for the new rows would move
        // and repaint the products above.
        EXPECT_EQ(log.sizes.size(), 1) << window.width();
        // Distinct vertical positions count the rows: four edits on one row give one value, on two
        // rows two.
        QSet<int> tops;
        for (QLineEdit *edit : {m_main->EKolIzd, m_main->EPerim, m_main->ESquare, m_main->ESyma})
            tops << edit->y();
        EXPECT_EQ(tops.size(), rows) << window.width();
    }
}

TEST_F(MainWindowActions, EveryMenuDropsDownOnTheScreenWithItsItems)
{
    // The full screen is used so that menus opened at the window's edges have to find room on the
    // screen itself.
    m_main->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    QScreen *screen = m_main->screen();
    // The screen with the menu open, the menus being windows of their own.
    const auto open = [&](QMenu *menu, const QPoint &at, const QString &what) {
        EXPECT_FALSE(menu->actions().isEmpty()) << what.toStdString();
        menu->popup(at);
        // Shown, not exposed: the tests share one X server, and another
        // test's window may lie over the menu for a moment.
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->windowHandle() && menu->windowHandle()->isVisible(); }))
            << what.toStdString();
        EXPECT_TRUE(screen->availableGeometry().contains(menu->geometry())) << what.toStdString();
        // The whole screen is grabbed, because a grab of the main window would not contain the
        // menu.
        EXPECT_TRUE(screen->grabWindow(0).save(QDir(m_shots).filePath(QStringLiteral("main-menu-%1.png").arg(what))));
        menu->hide();
    };
    QStringList shown;
    for (QToolButton *button : m_main->findChildren<QToolButton *>()) {
        // Buttons without a menu are passed over, and so are hidden ones, which have no place on
        // the screen to drop from.
        if (!button->menu() || !button->isVisible())
            continue;
        shown << button->text();
        // The menu is asked to open at the button's lower left corner, as it does when clicked.
        open(button->menu(), button->mapToGlobal(QPoint(0, button->height())), button->text());
    }
    // The loop would also pass if it found no buttons, so the two menus that must exist are asked
    // for by name.
    EXPECT_TRUE(shown.contains(QStringLiteral("Справочники"))) << shown.join(' ').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Сервис"))) << shown.join(' ').toStdString();
    open(m_main->PMAcc, m_main->GrdSpisok->mapToGlobal(m_main->GrdSpisok->rect().center()), QStringLiteral("PMAcc"));
    // The cards have to be on the visible page before their centre is a sensible place for a menu.
    m_main->PCBottom->setCurrentIndex(1);
    open(m_main->PMCnt, m_main->CardIzd->mapToGlobal(m_main->CardIzd->rect().center()), QStringLiteral("PMCnt"));
}

TEST_F(MainWindowActions, StylesPutTheJournalOnThePageOfOrdersAndColourTheGrids)
{
    EXPECT_FALSE(m_main->PCBottom->isTabVisible(0)) << "the journal beside the order's pages";
    // The styles are written to the registry first and take effect with AStyleRefresh, not at the
    // moment of writing.
    RegWriteSubkeyInt(QStringLiteral("Forms\\default"), QStringLiteral("form_vid"), 1);
    RegWriteSubkeyInt(QStringLiteral("Forms\\default"), QStringLiteral("table_color_odd"), 0x00FFEE);
    RegWriteSubkeyInt(QStringLiteral("Forms\\default"), QStringLiteral("izd_vid"), 1);
    m_main->AStyleRefresh->trigger();
    EXPECT_TRUE(m_main->PCBottom->isTabVisible(0));
    // With form_vid 1 the journal becomes a child of the first page, so making the tab visible
    // alone would not be enough.
    EXPECT_TRUE(m_main->PCBottom->widget(0)->isAncestorOf(m_main->GrdSpisok));
    // The stored number has red in its lowest byte: 0x00FFEE is red EE, green FF, blue 00.
    EXPECT_EQ(m_main->GrdSpisok->palette().color(QPalette::AlternateBase), QColor(0xEE, 0xFF, 0x00));
    EXPECT_TRUE(m_main->GrdSpisok->alternatingRowColors());
    // izd_vid 1 lets the cards run from top to bottom.
    EXPECT_EQ(m_main->CardIzd->flow(), QListView::TopToBottom);
    shot(*m_main, "main-formvid1.png");

    // The way back is tested too: the journal returns to the splitter and its page disappears from
    // the tabs.
    RegWriteSubkeyInt(QStringLiteral("Forms\\default"), QStringLiteral("form_vid"), 0);
    m_main->AStyleRefresh->trigger();
    auto *splitter = m_main->findChild<QSplitter *>(QStringLiteral("cxSplitter2"));
    ASSERT_TRUE(splitter);
    EXPECT_TRUE(splitter->isAncestorOf(m_main->GrdSpisok));
    EXPECT_TRUE(splitter->isVisible());
    EXPECT_FALSE(m_main->PCBottom->isTabVisible(0));
}

// The stored row colours go to the rows of every list; the lists' own
// background (below their last row) stays what it was.
TEST_F(MainWindowActions, StoredRowColoursLeaveTheListsBackground)
{
    // Taken before any colour is stored, to compare with after the refresh.
    const QColor journalBase = m_main->GrdSpisok->palette().color(QPalette::Base);
    const QColor productsBase = m_main->GrdCnt->palette().color(QPalette::Base);
    // The two settings are different colours, so mixing up the two kinds of rows would be noticed.
    // With red in the lowest byte, 0xFFEEDD is read as DD, EE, FF.
    RegWriteSubkeyInt(QStringLiteral("Forms\\default"), QStringLiteral("table_color_event"), 0xFFEEDD);
    RegWriteSubkeyInt(QStringLiteral("Forms\\default"), QStringLiteral("table_color_odd"), 0x00FFEE);
    m_main->AStyleRefresh->trigger();
    for (GridView *grid : {m_main->GrdSpisok, m_main->GrdCnt}) {
        // One colour is held by the grid as its row colour and the other by the palette as
        // AlternateBase. Base is left out of it, since it also paints the area below the last row.
        EXPECT_EQ(grid->rowColor(), QColor(0xDD, 0xEE, 0xFF)) << qPrintable(grid->objectName());
        EXPECT_EQ(grid->palette().color(QPalette::AlternateBase), QColor(0xEE, 0xFF, 0x00)) << qPrintable(grid->objectName());
    }
    EXPECT_EQ(m_main->GrdSpisok->palette().color(QPalette::Base), journalBase);
    EXPECT_EQ(m_main->GrdCnt->palette().color(QPalette::Base), productsBase);
}

TEST_F(MainWindowActions, ColumnChoiceAndTheJournalsFilterRow)
{
    const int author = m_main->GrdSpisok->columnByName(QStringLiteral("ColSotrName"));
    // The column has to be visible first, or hiding it would prove nothing.
    ASSERT_FALSE(m_main->GrdSpisok->isColumnHidden(author));
    {
        // Runs inside the column dialog: it checks that the key column is missing, unticks the
        // author and accepts. Items are found by caption, so their order does not matter.
        NextModal<TFrmNstrGrid> answer([&](TFrmNstrGrid &nstr) {
            for (int i = 0; i < nstr.CLB->count(); ++i) {
                EXPECT_NE(nstr.CLB->item(i)->text(), QStringLiteral("Код")) << "the key is not offered";
                if (nstr.CLB->item(i)->text() == QStringLiteral("Автор"))
                    nstr.CLB->item(i)->setCheckState(Qt::Unchecked);
            }
            nstr.accept();
        });
        m_main->ANstrVid->trigger();
    }
    EXPECT_TRUE(m_main->GrdSpisok->isColumnHidden(author));

    GridFilterRow *filter = m_main->GrdSpisok->filterRow();
    ASSERT_TRUE(filter);
    EXPECT_EQ(m_main->GrdSpisok->gridModel()->rowCount(), 2);
    // Only the number of order 2 matches, so one of the two rows remains. Setting the text is
    // enough; no key has to be pressed.
    filter->edit(m_main->GrdSpisok->columnByName(QStringLiteral("ColDocNum")))->setText(QStringLiteral("2"));
    EXPECT_EQ(m_main->GrdSpisok->gridModel()->rowCount(), 1);
    shot(*m_main, "main-filter.png");
}

// Cost prices stay out of sight without their right: the product table's
// column choice does not offer them either.
TEST_F(MainWindowActions, WithoutTheRightToSeeCostPricesTheColumnChoiceDoesNotOfferThem)
{
    // A right is one character of the string, numbered from 1, so right n stands at index n - 1.
    // All are granted except the one for purchase prices.
    QString law(100, QLatin1Char('1'));
    law[Right::ViewPurchasePrices - 1] = QLatin1Char('0');
    exec(QStringLiteral("insert into SPR_SOTR (ID_SOTR, NAME, LAW) values (77, 'u', :law)"), {{"law", law}});
    // Runs also when an ASSERT leaves the test early, so the added user and the changed UserId do
    // not reach TearDown.
    const auto cleanUp = qScopeGuard([this] {
        exec(QStringLiteral("delete from SPR_SOTR where ID_SOTR = 77"));
        m_data.UserId = 0;
    });
    const QStringList cost{QStringLiteral("Цена, себ"), QStringLiteral("Себестоимость")};
    GridView *table = m_main->GrdCnt;
    // Every column the choice offers, ticked.
    const auto chooseAll = [this] {
        QStringList offered;
        NextModal<TFrmNstrGrid> answer([&](TFrmNstrGrid &nstr) {
            for (int i = 0; i < nstr.CLB->count(); ++i) {
                offered << nstr.CLB->item(i)->text();
                nstr.CLB->item(i)->setCheckState(Qt::Checked);
            }
            nstr.accept();
        });
        m_main->ACntNstr->trigger();
        return offered;
    };
    // Captions of the columns that are visible now, in contrast to those the dialog offers.
    const auto shown = [&] {
        QStringList list;
        for (int c = 0; c < table->columnCount(); ++c)
            if (!table->isColumnHidden(c))
                list << table->columnCaption(c);
        return list;
    };

    // The window's layout was kept while a user who sees them worked.
    ASSERT_TRUE(shown().contains(cost.first()));
    // Stored while the cost columns are visible, so the kept layout would bring them back if the
    // right were not applied after it.
    SaveFormLayout(m_main.get());
    m_data.UserId = 77;
    // Changing the user id has no effect on the columns until the rights are applied.
    m_main->ApplyUserRights();
    for (const QString &caption : cost)
        EXPECT_FALSE(shown().contains(caption)) << caption.toStdString();
    // Shown again, the window takes its kept layout.
    m_main->hide();
    m_main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    for (const QString &caption : cost)
        EXPECT_FALSE(shown().contains(caption)) << "after the kept layout: " << caption.toStdString();
    // The accessories have a cost column of their own, which must obey the same right.
    GridView *accessories = m_main->findChild<GridView *>(QStringLiteral("TVAks"));
    ASSERT_TRUE(accessories);
    EXPECT_TRUE(accessories->isColumnHidden(accessories->columnByName(QStringLiteral("ColSymaSeb"))))
        << "the accessories' cost after the kept layout";
    // Everything on offer was ticked, and the cost columns still have to be neither offered nor
    // shown.
    const QStringList offered = chooseAll();
    for (const QString &caption : cost) {
        EXPECT_FALSE(offered.contains(caption)) << caption.toStdString();
        EXPECT_FALSE(shown().contains(caption)) << caption.toStdString();
    }
    // The selling total is not a cost price and stays visible, so the test would notice if too
    // much were hidden.
    EXPECT_TRUE(shown().contains(QStringLiteral("Стоимость")));

    // With the first user again, the columns are back on offer, and ticking them makes them
    // visible.
    m_data.UserId = 0;
    m_main->ApplyUserRights();
    for (const QString &caption : cost) {
        EXPECT_TRUE(chooseAll().contains(caption)) << caption.toStdString();
        EXPECT_TRUE(shown().contains(caption)) << caption.toStdString();
    }
}

TEST_F(MainWindowActions, InsAddsInTheGridThatHasTheFocus)
{
    // Both hooks answer with no result, as if their windows had been cancelled: they enable the
    // product actions without creating anything.
    m_main->AccWindows.CreateIzd = [](int) { return std::optional<TIzdWizardResult>(); };
    m_main->AccWindows.EditIzd = [](const QByteArray &, double, double) { return std::optional<TIzdEditResult>(); };
    m_main->ApplyUserRights();
    bool header = false;
    {
        // Rejecting the header editor leaves no new order behind; that it opened at all is what is
        // checked.
        NextModal<TFrmEDocAccZag> cancel([&](TFrmEDocAccZag &editor) {
            header = true;
            editor.reject();
        });
        m_main->GrdSpisok->setFocus();
        m_main->AButtonIns->trigger();
    }
    EXPECT_TRUE(header) << "the journal adds an order";

    int wizards = 0;
    // The same empty answer as before, but counted, to see whether the wizard was asked for.
    m_main->AccWindows.CreateIzd = [&](int) {
        ++wizards;
        return std::optional<TIzdWizardResult>();
    };
    // The journal has its own Windows member, so the counting hook is handed over to it as well.
    m_main->Journal->Windows = m_main->AccWindows;
    // The page is switched before the focus is set, as a widget on a hidden page cannot take it.
    m_main->PCBottom->setCurrentIndex(1);
    m_main->CardIzd->setFocus();
    QApplication::processEvents();
    m_main->AButtonIns->trigger();
    EXPECT_EQ(wizards, 1) << "the product cards add a product";

    // An action that may not run is not run.
    m_main->AIzdAdd->setEnabled(false);
    m_main->AButtonIns->trigger();
    EXPECT_EQ(wizards, 1);
}

} // namespace

namespace {

// A filter that hides the journal's current order (leaving no order, or only
// others) leaves no order's products or sums beside it, and nothing that acts
// on the order it hides; cleared, the journal's current order shows again.
TEST_F(MainWindowActions, AJournalFilterThatHidesTheCurrentOrderShowsNoOrdersProducts)
{
    // A sum and a payment give the total and the payment list something to lose when the order is
    // hidden.
    exec(QStringLiteral("update doc_acc_zag set syma = 200 where id_doc = 1"));
    exec(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat, syma) values (1, 1, 50)"));
    m_main->AAccRefresh->trigger();
    struct Case
    {
        const char *typed; // under "№": order 1 is hidden either way
        int shown;
    };
    // "9" matches no order and empties the journal; "2" leaves order 2, which must not lend its
    // data to the panels either.
    for (const Case c : {Case{"9", 0}, Case{"2", 1}}) {
        SCOPED_TRACE(c.typed);
        // Each pass starts again from order 1 with its line, card and payment in view, so the
        // emptiness below is the filter's doing.
        ASSERT_TRUE(m_main->Journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1));
        GridView *lines = m_main->GrdCnt;
        ASSERT_EQ(lines->gridModel()->rowCount(), 1);
        ASSERT_EQ(m_main->CardIzd->model()->rowCount(), 1);
        GridView *payments = m_main->findChild<GridView *>(QStringLiteral("TVPlat"));
        ASSERT_TRUE(payments);
        ASSERT_EQ(payments->gridModel()->rowCount(), 1);
        // Kept as text, to be compared once the filter has been cleared.
        const QString count = m_main->EKolIzd->text();
        ASSERT_FALSE(count.isEmpty());
        // Actions that need an order. They are asserted to be enabled first, so that the later
        // check shows a change.
        const QList<QAction *> onOrder = {m_main->AAccDel, m_main->AAccMod, m_main->AAccCopy, m_main->AIzdDel,
                                          m_main->ASetStatusGotov, m_main->findChild<QAction *>(QStringLiteral("APlatAdd"))};
        for (QAction *action : onOrder)
            ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();

        QLineEdit *number =
            m_main->GrdSpisok->filterRow()->edit(m_main->GrdSpisok->columnByName(QStringLiteral("ColDocNum")));
        // This hides the current order without moving the dataset by hand; the panels have to
        // react to the filter itself.
        number->setText(QLatin1String(c.typed));
        ASSERT_EQ(m_main->GrdSpisok->gridModel()->rowCount(), c.shown);
        EXPECT_EQ(lines->gridModel()->rowCount(), 0);
        EXPECT_EQ(m_main->CardIzd->model()->rowCount(), 0);
        EXPECT_EQ(m_main->CardSchemes->model()->rowCount(), 0);
        EXPECT_EQ(payments->gridModel()->rowCount(), 0);
        // The totals go blank and do not show zeros.
        for (QLineEdit *total : {m_main->EKolIzd, m_main->EPerim, m_main->ESquare, m_main->ESyma})
            EXPECT_TRUE(total->text().isEmpty()) << total->objectName().toStdString();
        for (QAction *action : onOrder)
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        // Adding, refreshing and searching need no current order and remain available.
        for (QAction *action : {m_main->AAccAdd, m_main->AAccRefresh, m_main->AAccSearch})
            EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        // A Yes is waiting in case the deletion should ask after all. Triggering a disabled
        // QAction does nothing, so both orders must remain.
        m_boxes.queueAnswer(MsgAnswer::Yes);
        m_main->AAccDel->trigger();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_zag")).toInt(), 2) << "the hidden order stays";
        m_boxes.clear();
        shot(*m_main, "main-filter-nothing.png");

        // Clearing the field is enough to bring the order back; the test does not locate it again.
        number->clear();
        ASSERT_EQ(m_main->GrdSpisok->gridModel()->rowCount(), 2);
        // The grid and the dataset have to agree on the current record again, or actions would
        // work on another order than the one highlighted.
        EXPECT_EQ(m_main->GrdSpisok->currentRecord(), m_main->Journal->QSpDocAccZag.currentRow());
        EXPECT_EQ(m_main->Journal->CurrentIdDoc(), 1);
        EXPECT_EQ(lines->gridModel()->rowCount(), 1);
        EXPECT_EQ(m_main->CardIzd->model()->rowCount(), 1);
        EXPECT_EQ(payments->gridModel()->rowCount(), 1);
        EXPECT_EQ(m_main->EKolIzd->text(), count);
        EXPECT_EQ(m_main->ESyma->text(), QLocale().toString(200.0, 'f', 2));
        for (QAction *action : onOrder)
            EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    }
}

} // namespace

TEST_F(MainWindowActions, TheTablesColumnChoiceStandsRightAfterChangeAndFitsTheProgramsOwnWidth)
{
    // The width the main window opens with.
    m_main->resize(1024, 768);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main->width() == 1024; }, 5000));
    m_main->PCBottom->setCurrentIndex(1);
    m_main->findChild<QAction *>(QStringLiteral("AIzdTable"))->setChecked(true);
    auto *tools = m_main->findChild<QToolBar *>(QStringLiteral("ToolBar2"));
    ASSERT_TRUE(tools);
    const QList<QAction *> order = tools->actions();
    // Neighbours in the list of actions, not merely in the right order: nothing may be put between
    // the two.
    EXPECT_EQ(order.indexOf(m_main->ACntNstr), order.indexOf(m_main->AIzdMod) + 1);
    // A tool bar hides the buttons it has no room for, so a visible button is one the user can
    // reach without opening the overflow.
    QWidget *button = tools->widgetForAction(m_main->ACntNstr);
    ASSERT_TRUE(button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 5000)) << "not behind the tool bar's overflow";
    EXPECT_TRUE(tools->rect().contains(button->geometry()));
    shot(*m_main, "product-table-tools.png");
}

TEST_F(MainWindowActions, TheViewSwitchStandsRightAfterTheColumnChoiceAndFitsTheProgramsOwnWidth)
{
    m_main->resize(1024, 768);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main->width() == 1024; }, 5000));
    m_main->PCBottom->setCurrentIndex(1);
    auto *tools = m_main->findChild<QToolBar *>(QStringLiteral("ToolBar2"));
    ASSERT_TRUE(tools);
    auto *table = m_main->findChild<QAction *>(QStringLiteral("AIzdTable"));
    ASSERT_TRUE(table);
    const QList<QAction *> order = tools->actions();
    // Together with the test before, this fixes three neighbours: change, column choice, view
    // switch.
    EXPECT_EQ(order.indexOf(table), order.indexOf(m_main->ACntNstr) + 1);
    // The tool bar's own buttons keep their order.
    const QList<QAction *> own{m_main->AIzdAdd, m_main->AIzdDel, m_main->AIzdMod, m_main->ACntNstr,
                               m_main->AIzdMake, m_main->AIzdModSpec, m_main->ASaveAsTipBauart,
                               m_main->AIzdZoomInc, m_main->AIzdZoomDec};
    // Compares neighbours of the list, so other actions may stand between them as long as the
    // order is kept.
    for (qsizetype i = 1; i < own.size(); ++i)
        EXPECT_LT(order.indexOf(own[i - 1]), order.indexOf(own[i])) << own[i]->objectName().toStdString();
    // Reached from the cards and back from the table.
    for (bool on : {false, true}) {
        table->setChecked(on);
        QWidget *button = tools->widgetForAction(table);
        ASSERT_TRUE(button);
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 5000))
            << "table " << on << ": not behind the tool bar's overflow";
        EXPECT_TRUE(tools->rect().contains(button->geometry())) << "table " << on;
    }
}

// On a screen 1024 pixels wide the order's pages stand beside the journal in
// half the window: every page's tab is in reach without the tab bar's arrows,
// the longest captions shortened first where they must be and whole in their
// tool tips, also with the pages at the narrowest the splitter lets them be.
TEST_F(MainWindowActions, EveryPageTabOfTheOrderIsInReachWithoutArrowsAt1024)
{
    m_main->resize(1024, 768);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main->width() == 1024; }, 5000));
    auto *splitter = m_main->findChild<QSplitter *>(QStringLiteral("cxSplitter2"));
    ASSERT_TRUE(splitter);
    QTabWidget *pages = m_main->PCBottom;
    QTabBar *bar = pages->tabBar();
    const QStringList captions{QStringLiteral("Счета"),     QStringLiteral("Изделия"),
                               QStringLiteral("Аксессуары"), QStringLiteral("Работы"),
                               QStringLiteral("Оплаты"),     QStringLiteral("Движения по счету"),
                               QStringLiteral("Файлы сопровождения")};
    // The captions below are looked up by page index, so a page more or less stops the test here.
    ASSERT_EQ(pages->count(), captions.size());
    // The two sides together, without the splitter's handle. Setting sizes that add up to it keeps
    // the splitter from scaling them.
    const int pair = splitter->sizes().at(0) + splitter->sizes().at(1);
    // As the window opens, with more room for the pages, with the least.
    for (const int width : {0, 600, -1}) {
        const bool narrowest = width < 0;
        if (width != 0) {
            const int wanted = narrowest ? pages->minimumSizeHint().width() : width;
            splitter->setSizes({pair - wanted, wanted});
            // One pixel of difference is allowed for rounding in the splitter.
            ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(pages->width() - wanted) <= 1; }, 5000));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        shot(*m_main, QStringLiteral("main-1024-tabs-%1.png").arg(width).toLatin1().constData());
        EXPECT_GE(pages->width(), pages->minimumSizeHint().width()) << narrowest;
        // The tool buttons inside a tab bar are its scroll arrows; they appear when the tabs do
        // not fit.
        for (QToolButton *arrow : bar->findChildren<QToolButton *>())
            EXPECT_FALSE(arrow->isVisible()) << narrowest;
        // The widest visible tab is the measure for the others: a shortened one may be narrower
        // than it by about a letter.
        int widest = 0;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->isTabVisible(i))
                widest = std::max(widest, bar->tabRect(i).width());
        for (int i = 0; i < pages->count(); ++i) {
            EXPECT_EQ(pages->tabText(i), captions.at(i));
            if (!pages->isTabVisible(i))
                continue;
            const QRect tab = bar->tabRect(i);
            EXPECT_TRUE(bar->rect().contains(tab)) << captions.at(i).toStdString() << ' ' << narrowest;
            // The bar itself could reach beyond the tab widget, so the tab is also checked in the
            // widget's coordinates.
            EXPECT_TRUE(pages->rect().contains(QRect(bar->mapTo(pages, tab.topLeft()), tab.size())))
                << captions.at(i).toStdString() << ' ' << narrowest;
            // The longest captions are shortened first, to about one width
            // (their shortest forms differ by a letter's width); the short
            // ones stay whole while there is room.
            if (!narrowest && tab.width() < bar->fontMetrics().horizontalAdvance(captions.at(i))) {
                EXPECT_GE(tab.width(), widest - bar->fontMetrics().averageCharWidth())
                    << captions.at(i).toStdString() << " shortened before longer ones";
            }
            // Room for at least the caption's first letters.
            EXPECT_GE(tab.width(), bar->fontMetrics().horizontalAdvance(captions.at(i).left(3))) << captions.at(i).toStdString();
            // Hovering a shortened tab shows its whole caption.
            QHelpEvent hover(QEvent::ToolTip, tab.center(), bar->mapToGlobal(tab.center()));
            // sendEvent delivers the event before it returns, so the tool tip's text can be read
            // on the next line.
            QCoreApplication::sendEvent(bar, &hover);
            EXPECT_EQ(QToolTip::text(), captions.at(i)) << narrowest;
        }
    }
    // The last page is a click away.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pages->count() - 1).center());
    // Clicking where the tab is drawn has to select its page, which shows that the tab really is
    // within reach.
    EXPECT_EQ(pages->currentIndex(), pages->count() - 1);
}

// The journal's width stored when the window filled a screen 1920 pixels
// wide: when the program next opens on a screen 1024 pixels wide the products
// keep the share of the window they had, not what the journal leaves of it.
TEST_F(MainWindowActions, AJournalWidthStoredOnAWideScreenLeavesTheProductsTheirShareAt1024)
{
    m_main->resize(1920, 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main->width() == 1920; }, 5000));
    auto *splitter = m_main->findChild<QSplitter *>(QStringLiteral("cxSplitter2"));
    ASSERT_TRUE(splitter);
    const int wide = splitter->sizes().at(0) + splitter->sizes().at(1);
    // Gives the journal 1400 pixels. If both sides had 1900 together, the products would have 500,
    // a share of about 0.26.
    splitter->setSizes({1400, wide - 1400});
    ASSERT_EQ(splitter->sizes().at(0), 1400);
    // Calculated from the sizes the splitter really took, not from those asked for.
    const double share = double(splitter->sizes().at(1)) / wide;
    SaveFormLayout(m_main.get());
    {
        // The next start on the smaller screen.
        reg::Key window = reg::Key::create(FormLayoutKey(m_main.get()));
        // Without the stored geometry, loading has to go by the width and height written below.
        window.deleteValue(QStringLiteral("geometry"));
        window.writeInteger(QStringLiteral("width"), 1024);
        window.writeInteger(QStringLiteral("height"), 768);
    }
    LoadFormLayout(m_main.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main->width() == 1024; }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QList<int> sizes = splitter->sizes();
    // The pages have a smallest width, which wins where their share of the narrow window would
    // fall below it.
    const int least = m_main->PCBottom->minimumSizeHint().width();
    // The expected width is the larger of share and minimum, with three pixels left for rounding.
    EXPECT_NEAR(sizes.at(1), std::max(share * (sizes.at(0) + sizes.at(1)), double(least)), 3)
        << sizes.at(0) << ' ' << sizes.at(1) << ' ' << least;
    shot(*m_main, "main-1024-from-1920.png");
}

// Opened on a screen 1024 pixels wide with no split stored, the window shares
// its width so that both sides can be read: every page caption of the order
// shows whole or at least its first ten letters, and the journal shows its
// columns up to the order's number whole. A split stored by the user wins.
TEST_F(MainWindowActions, OpenedAt1024TheOrdersPagesAndTheJournalsLeadingColumnsCanBeRead)
{
    auto *splitter = m_main->findChild<QSplitter *>(QStringLiteral("cxSplitter2"));
    ASSERT_TRUE(splitter);
    // Hides the window, sets the size and shows it again, as showing is when the stored layout is
    // taken. Its ASSERTs leave only the lambda, so callers check HasFatalFailure() afterwards.
    const auto reopen = [this] {
        m_main->hide();
        m_main->resize(1024, 768);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_main->width() == 1024; }, 5000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    // Removes the stored layout, split included, so that the window has to choose the division
    // itself.
    reg::deleteKey(FormLayoutKey(m_main.get()));
    reopen();
    if (HasFatalFailure())
        return;
    shot(*m_main, "main-1024-opened.png");

    QTabWidget *pages = m_main->PCBottom;
    QTabBar *bar = pages->tabBar();
    const QFontMetrics metrics = bar->fontMetrics();
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i))
            continue;
        const QString caption = pages->tabText(i);
        // A separate bar with a single tab gives the width the caption needs when nothing squeezes
        // it.
        QTabBar whole;
        whole.setFont(bar->font());
        whole.addTab(caption);
        const int wholeWidth = whole.sizeHint().width();
        // What the style adds around the text; it is needed again around the shortened caption.
        const int padding = wholeWidth - metrics.horizontalAdvance(caption);
        const int readable = padding + metrics.horizontalAdvance(caption.left(10) + QChar(0x2026));
        // The smaller of the two widths decides. "Счета" has five letters, so it must show whole,
        // while a long caption may end in an ellipsis after ten.
        EXPECT_GE(bar->tabRect(i).width(), std::min(wholeWidth, readable)) << caption.toStdString();
    }

    GridView *journal = m_main->GrdSpisok;
    QHeaderView *header = journal->header();
    const int number = journal->columnByName(QStringLiteral("ColDocNum"));
    ASSERT_GE(number, 0);
    // Positions in the viewport depend on scrolling, so the journal must stand at its left end for
    // the check below.
    EXPECT_EQ(journal->horizontalScrollBar()->value(), 0);
    // Goes by the order on the screen, not by the model's, because the columns can be arranged
    // differently. Hidden ones take no room and are skipped.
    for (int visual = 0; visual <= header->visualIndex(number); ++visual) {
        const int column = header->logicalIndex(visual);
        if (journal->isColumnHidden(column))
            continue;
        // Position plus width is the column's right edge, which has to lie within the visible
        // part.
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), journal->viewport()->width())
            << journal->columnCaption(column).toStdString();
    }

    // The user's split comes back as it was left.
    const int pair = splitter->sizes().at(0) + splitter->sizes().at(1);
    // A split the user might choose; it is asserted before saving, so that a splitter refusing 700
    // is not taken for a layout that was lost.
    splitter->setSizes({700, pair - 700});
    ASSERT_EQ(splitter->sizes().at(0), 700);
    SaveFormLayout(m_main.get());
    reopen();
    if (HasFatalFailure())
        return;
    // Exactly 700, with no tolerance: at an unchanged window width the stored split is not to be
    // recalculated.
    EXPECT_EQ(splitter->sizes().at(0), 700);
}
