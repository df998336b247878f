/*
 * Drives the order actions of the main window against a real database: adding and changing an
 * order in the header editor, copying it, pasting its lines and searching. SetUp puts in one
 * order, number 41 of department 0 with a single line, and logs in, after which the journal is
 * there to work on. Results are checked both in the journal's datasets and by queries of the
 * tables. The header editor is modal, so withHeaderEditor queues the filling before it triggers
 * the action.
 */
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/LoginUser.h"
#include "orders/FrmMainBauart.h"
#include "orders/dialogs/FrmActSearch.h"
#include "orders/AccSide.h"
#include "orders/dialogs/AccSidePages.h"
#include "orders/dialogs/FrmEDocAccZag.h"
#include "platform/grid/GridFooter.h"
#include "platform/grid/GridView.h"
#include "tests/orders/OrderOpsFixture.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The main window after a login, with the order actions of the header
// editor, copies and search on a department-0 order of today.
class MainWindowOrderOps : public OrderOpsTest
{
protected:
    // The rows go in before the login, so the journal has order 41 from the start. The expected
    // numbers rest on them: the next order is 42 and the first line is 1.
    void SetUp() override
    {
        OrderOpsTest::SetUp();
        // Without staff the login needs no choice of a user.
        exec(QStringLiteral("delete from SPR_SOTR"));
        // New orders in roubles, whose rate the reference data has.
        exec(QStringLiteral("update or insert into spr_const (name, i_value) values ('VAL_BASE', 1) matching (name)"));
        exec(QStringLiteral("insert into spr_pred (id_pred, name, adres) values (1, 'ООО Окна', 'ул. Садовая, 5')"));
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, id_pred, kurs, is_fact) "
                            "values (1, 0, 41, :d, 'admin', 1, 1, 0)"),
             {{"d", QDate::currentDate()}});
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, name, kol, zena_exp, kurs) "
                            "values (1, 1, 1, 3, 'Стеклопакет', 2, 100, 1)"));
        m_main = std::make_unique<TFrmMainBauart>(m_mainHooks);
        m_main->AttachData(m_data);
        // The login below runs through these hooks, so they must be installed first.
        m_main->InstallLoginHooks();
        m_main->resize(1200, 700);
        ASSERT_EQ(LoginWithoutWindow(m_data, m_main->Hooks().Login), LoginOk);
        // Every test goes through the journal, so a login that left none stops here.
        ASSERT_TRUE(m_main->Journal);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void TearDown() override
    {
        m_main.reset();
        OrderOpsTest::TearDown();
    }
    // Runs `fill` on the header editor the action opens, then closes the
    // editor with OK; a window that does not turn up in time is cancelled
    // so that the test fails instead of waiting.
    void withHeaderEditor(QAction *action, const std::function<void(TFrmEDocAccZag &)> &fill)
    {
        bool seen = false;
        // The trigger below does not return while the editor is open, so this is queued first and
        // runs inside the editor's own event loop.
        QTimer::singleShot(0, m_main.get(), [&] {
            // Gives null for another kind of window too; seen then stays false and the guard
            // closes whatever is open.
            auto *editor = qobject_cast<TFrmEDocAccZag *>(QApplication::activeModalWidget());
            if (!editor)
                return;
            seen = true;
            fill(*editor);
            // OK is run right after the filling, so fill has to leave values the editor accepts.
            editor->AOkExecute();
        });
        // A local timer: it is destroyed when the function returns and so cannot close a window
        // opened later.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        guard.start(10000);
        // Comes after both timers are set, because it returns only once the editor has closed.
        action->trigger();
        EXPECT_TRUE(seen) << "the header editor did not open";
    }

    // Outlives the window.

    TMainWindowHooks m_mainHooks;

    std::unique_ptr<TFrmMainBauart> m_main;
    // Records the message boxes and answers the questions from the queued answers.
    MsgRecorder boxes;
};

TEST_F(MainWindowOrderOps, ANewOrderThroughTheHeaderEditor)
{
    EXPECT_TRUE(m_main->AAccAdd->isEnabled()) << "the header editor is installed";
    EXPECT_TRUE(m_main->AAccCopy->isEnabled());
    EXPECT_TRUE(m_main->AAccSearch->isEnabled());
    // The number offered is 41 + 1 = 42 and is kept; only the company and the comment are filled
    // in.
    withHeaderEditor(m_main->AAccAdd, [](TFrmEDocAccZag &editor) {
        EXPECT_EQ(editor.cxDBSpinEdit1->text(), QStringLiteral("42")) << "the department's next number";
        editor.cmbPred->setCurrentIndex(0);
        editor.cxDBTextEdit2->setText(QStringLiteral("новый заказ"));
    });
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    Dataset &zag = m_main->Journal->QSpDocAccZag;
    EXPECT_EQ(zag.field(QStringLiteral("DOCNUM")).toInt(), 42);
    EXPECT_EQ(zag.field(QStringLiteral("PRED_NAME")).toString(), QStringLiteral("ООО Окна"));
    // Asks the table itself, so the comment is known to be stored and not just shown in the
    // journal.
    EXPECT_EQ(scalar(QStringLiteral("select komment from doc_acc_zag where docnum = 42")).toString(),
              QStringLiteral("новый заказ"));
    // The lock on the new number must not outlive the editor.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from docnum_lock")).toInt(), 0);
    // The footer counts the new order with the one that was there.
    auto *footer = m_main->findChild<GridFooter *>(QStringLiteral("GrdSpisokFooter"));
    ASSERT_TRUE(footer);
    // The footer may catch up after the editor has closed, so its count of 1 + 1 = 2 is waited
    // for.
    EXPECT_TRUE(QTest::qWaitFor([footer] { return footer->text(QStringLiteral("ColDocNum")) == QLatin1String("2"); }, 5000))
        << footer->text(QStringLiteral("ColDocNum")).toStdString();
    QTemporaryDir temp;
    // With the variable set the picture is kept in that folder; otherwise it goes with the
    // temporary one.
    const QString folder = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : temp.path();
    EXPECT_TRUE(m_main->grab().toImage().save(QDir(folder).filePath(QStringLiteral("journal-new-order.png"))));

    // Changing it: a number in use is refused until it is changed back.
    withHeaderEditor(m_main->AAccMod, [](TFrmEDocAccZag &editor) {
        // 41 belongs to the order from SetUp, so OK is disabled until the free number 43 is
        // entered.
        editor.cxDBSpinEdit1->setText(QStringLiteral("41"));
        EXPECT_FALSE(editor.AOk->isEnabled());
        editor.cxDBSpinEdit1->setText(QStringLiteral("43"));
    });
    EXPECT_EQ(zag.field(QStringLiteral("DOCNUM")).toInt(), 43);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from lock_records")).toInt(), 0) << "unlocked";

    // Without right 17 the discounts stay as they are, except what the
    // editor's own rights open.
    m_data.Rights[Right::EditDiscounts] = false;
    m_data.Rights[Right::ProductDiscountPercent] = false;
    // The rights are changed before the editor opens, and the fields are looked at as it shows
    // them. Nothing is edited, so the OK that follows has no new values to store.
    withHeaderEditor(m_main->AAccMod, [](TFrmEDocAccZag &editor) {
        EXPECT_FALSE(editor.BtnDelSAcc->isEnabled());
        EXPECT_FALSE(editor.cxDBCheckBox1->isEnabled());
        EXPECT_TRUE(editor.ESAcc->isEnabled()) << "right 85";
        EXPECT_FALSE(editor.ESIzd->isEnabled());
        EXPECT_TRUE(editor.ESIzdSyma->isEnabled()) << "right 35";
    });
}

TEST_F(MainWindowOrderOps, CopyPasteAndSearchFromTheJournal)
{
    Dataset &zag = m_main->Journal->QSpDocAccZag;
    ASSERT_TRUE(zag.locate(QStringLiteral("ID_DOC"), 1));
    // Copying an order asks first, and this answer has to be waiting.
    boxes.queueAnswer(MsgAnswer::Yes);
    m_main->AAccCopy->trigger();
    // The journal moves to the copy, so its id is taken here for coming back to it later.
    const int copy = m_main->Journal->CurrentIdDoc();
    EXPECT_NE(copy, 1);
    // The copy does not keep number 41 but gets the next one.
    EXPECT_EQ(zag.field(QStringLiteral("DOCNUM")).toInt(), 42);
    EXPECT_EQ(m_main->GrdCnt->gridModel()->rowCount(), 1) << "the copy's line";

    ASSERT_TRUE(zag.locate(QStringLiteral("ID_DOC"), 1));
    // Takes the line of order 1. What was copied survives the move to another order, which the
    // paste below relies on.
    m_main->AIzdCopy->trigger();
    ASSERT_TRUE(zag.locate(QStringLiteral("ID_DOC"), copy));
    m_main->AIzdPaste2->trigger();
    // The line that came with the copied order and the pasted one: 1 + 1 = 2, and the pasted one
    // takes the next number, 2.
    EXPECT_EQ(m_main->GrdCnt->gridModel()->rowCount(), 2);
    EXPECT_EQ(m_main->Journal->QSpDocAccCnt.field(QStringLiteral("ORDNO")).toInt(), 2);

    m_main->AAccSearch->trigger();
    auto *search = m_main->findChild<TFrmActSearch *>();
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->isVisible());
    // Department and number together name the order from SetUp. The journal stands on the copy at
    // this moment, so only the search can bring it back to order 1.
    search->EDepNo->setValue(0);
    search->EDocnum->setValue(41);
    QTest::mouseClick(search->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(m_main->Journal->CurrentIdDoc(), 1);
    EXPECT_EQ(m_main->GrdSpisok->selectionModel()->selectedRows().size(), 1) << "only the found order selected";
    search->close();
    // Closing only hides the window: the pointer stays usable and the number entered before, 41,
    // is still there.
    m_main->AAccSearch->trigger();
    EXPECT_EQ(m_main->findChildren<TFrmActSearch *>().size(), 1) << "one search window, shown again";
    EXPECT_EQ(search->EDocnum->value(), 41);
    // Over the whole test only the copying of the order asked anything; pasting and searching
    // showed no message.
    EXPECT_TRUE(boxes.texts() == QStringList{msg(MsgId::MainAskCopyAccount)}) << boxes.texts().join(QLatin1Char('|')).toStdString();
}

// A line pasted with its accessories brings them into the order's accessory
// page at once, as the lines page shows the line; without them the page
// stays as it was.
TEST_F(MainWindowOrderOps, APasteWithAccessoriesShowsThemOnTheAccessoryPage)
{
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, kol, is_cad, zena_exp, kurs) "
                        "values (1, 1, 1, 902, 3, 'F', 10, 1)"));
    // An order without lines or accessories, so whatever turns up in it was pasted.
    exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, is_fact) "
                        "values (2, 0, 42, :d, 'admin', 1, 0)"),
         {{"d", QDate::currentDate()}});
    // The rows were added after the login, so the journal has to read them before order 2 can be
    // located.
    m_main->AAccRefresh->trigger();
    Dataset &zag = m_main->Journal->QSpDocAccZag;
    TAccSidePages *pages = AccSidePagesOf(*m_main);
    ASSERT_TRUE(pages);
    ASSERT_TRUE(zag.locate(QStringLiteral("ID_DOC"), 1));
    m_main->AIzdCopy->trigger();
    ASSERT_TRUE(zag.locate(QStringLiteral("ID_DOC"), 2));
    // The starting point: without it an accessory already there could pass for a pasted one.
    ASSERT_EQ(pages->QSpDocAccAks.rowCount(), 0);
    // Both pastes use the same copied line, so only the action decides whether its accessories
    // come along.
    m_main->AIzdPaste->trigger();
    EXPECT_EQ(pages->QSpDocAccAks.rowCount(), 0) << "pasted without accessories";
    m_main->AIzdPaste2->trigger();
    // One line from each paste, yet a single accessory, since only the second paste brought one.
    ASSERT_EQ(m_main->GrdCnt->gridModel()->rowCount(), 2);
    ASSERT_EQ(pages->QSpDocAccAks.rowCount(), 1) << "the accessory pasted with its line";
    EXPECT_DOUBLE_EQ(pages->QSpDocAccAks.field(QStringLiteral("KOL")).toDouble(), 3);
}

} // namespace
