/*
 * Tests finding an order by department, number and year, both through the search function and
 * through its window. A search looks the order up in the database, then tries to place the open
 * journal on it, and depending on the result reports a message, asks to move the period or
 * succeeds silently. The fixture holds the journal and its current period, and hands both to the
 * search with a callback that reopens the journal.
 */
#include "core/QXUserLawRights.h"
#include "orders/AccSearch.h"

#include "core/Messages.h"
#include "orders/AccJournal.h"
#include "orders/dialogs/FrmActSearch.h"
#include "tests/orders/OrderOpsFixture.h"
#include "orders/EventScripts.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Department 1: number 5 of 2026 and 6 of 2025 by ivanov, 7 of 2026 by
// petrov, 8 of 2026 by " IVANOV " (his own, written otherwise). The journal
// shows ivanov's orders of February 2026 as the journal query matches them.
class AccSearch : public OrderOpsTest
{
protected:
    // Orders are written first and the user is set before the period is opened, so that the
    // journal's rows reflect both. Only order 1 ends up in the journal.
    void SetUp() override
    {
        OrderOpsTest::SetUp();
        order(1, 1, 5, QStringLiteral("2026-02-01"));
        order(2, 1, 6, QStringLiteral("2025-06-01"));
        order(3, 1, 7, QStringLiteral("2026-02-10"), QStringLiteral("petrov"));
        order(4, 1, 8, QStringLiteral("2026-02-11"), QStringLiteral(" IVANOV "));
        m_journal = std::make_unique<TAccJournal>(m_data, noWindow);
        m_journal->SetUser(false, m_data.UserName);
        openPeriod(QDate(2026, 2, 1), QDate(2026, 2, 28));
    }
    // The journal was built on m_data, so it goes before the base fixture cleans up.
    void TearDown() override
    {
        m_journal.reset();
        OrderOpsTest::TearDown();
    }
    // Keeps the remembered dates in step with the journal; the search compares the order's date
    // with them.
    void openPeriod(const QDate &beg, const QDate &end)
    {
        m_beg = beg;
        m_end = end;
        m_journal->OpenPeriod(beg, end);
    }
    // The dates are copied, so a fresh value is needed for each search, or it would work with the
    // period from before a change. The callback narrows the period to the single day of the order
    // found.
    TAccSearchJournal journal()
    {
        return {m_journal.get(), m_beg, m_end, [this](const QDate &date) {
                    ++m_periodChanges;
                    openPeriod(date, date);
                }};
    }
    bool find(int depno, int docnum, int year) { return AccSearchFind(m_data, journal(), depno, docnum, year); }

    const TEventScriptHooks noWindow; // the journal has no main window
    std::unique_ptr<TAccJournal> m_journal;
    QDate m_beg, m_end;
    int m_periodChanges = 0;
    MsgRecorder boxes;
};

// The date argument matters only without orders: 2030 is absent from the first list and is the
// sole entry of the second.
TEST_F(AccSearch, YearsRunFromTheEarliestToTheLatestOrder)
{
    EXPECT_EQ(AccSearchYears(m_data.IBTransaction1, QDate(2030, 1, 1)), (QList<int>{2025, 2026}));
    exec(QStringLiteral("delete from doc_acc_zag"));
    EXPECT_EQ(AccSearchYears(m_data.IBTransaction1, QDate(2030, 1, 1)), QList<int>{2030}) << "an empty database";
}

// An unknown number, a wrong department and an order the user may not see share one message, so
// the answer does not reveal that the order exists. Number 8 lies in the period but its user name
// is written differently, so the advice is to lift the filter.
TEST_F(AccSearch, OutcomesWithTheirMessages)
{
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1));
    EXPECT_FALSE(find(1, 99, 2026));
    EXPECT_FALSE(find(2, 5, 2026));
    EXPECT_EQ(boxes.texts(), QStringList({msg(MsgId::SearchAccountNotFound), msg(MsgId::SearchAccountNotFound)}));

    boxes.clear();
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1));
    EXPECT_FALSE(find(1, 8, 2026)) << "in the period, not in the journal";
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::SearchDisableFilter)});
    EXPECT_EQ(m_periodChanges, 0);

    // Another user's order is not disclosed to a user who sees only his own.
    boxes.clear();
    m_data.Rights[Right::SeeAllAccounts] = false;
    EXPECT_FALSE(find(1, 7, 2026));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::SearchAccountNotFound)});
    m_data.Rights[Right::SeeAllAccounts] = true;

    boxes.clear();
    EXPECT_TRUE(find(1, 5, 2026));
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(m_journal->CurrentIdDoc(), 1);
}

// Answers are queued before the search because the box is answered while it runs. After No, period
// and current row stay as they were; after Yes, the journal shows just 1 June 2025 and stands on
// order 2.
TEST_F(AccSearch, AnOrderOutsideThePeriodMovesThePeriodOnYes)
{
    const QString question = msg(MsgId::SearchAccountIssued) + QLatin1Char(' ')
                             + QLocale().toString(QDate(2025, 6, 1), QLocale::ShortFormat) + QStringLiteral("\n\r")
                             + msg(MsgId::SearchPeriodNeeded) + QStringLiteral("\n\r") + msg(MsgId::SearchAskChangePeriod);
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1));
    const int current = m_journal->CurrentIdDoc();
    boxes.queueAnswer(MsgAnswer::No);
    EXPECT_FALSE(find(1, 6, 2025));
    EXPECT_EQ(boxes.texts(), QStringList{question});
    EXPECT_EQ(boxes.shown().value(0).buttons, MsgButtons::YesNo);
    EXPECT_EQ(m_periodChanges, 0);
    EXPECT_EQ(m_journal->CurrentIdDoc(), current);

    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(find(1, 6, 2025));
    EXPECT_EQ(m_periodChanges, 1);
    EXPECT_EQ(m_beg, QDate(2025, 6, 1));
    EXPECT_EQ(m_end, QDate(2025, 6, 1));
    EXPECT_EQ(m_journal->CurrentIdDoc(), 2);
}

TEST_F(AccSearch, TheWindowKeepsItsInputAndFindsThroughTheJournal)
{
    TFrmActSearch window(m_data);
    // Passed as a function so that the window fetches the current period with each search.
    window.Journal = [this] { return journal(); };
    int located = 0;
    window.Located = [&located] { ++located; };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.cmbYear->count(), 2);
    EXPECT_EQ(window.cmbYear->currentText(), QStringLiteral("2026")) << "the last year is chosen";
    window.EDepNo->setValue(1);
    window.EDocnum->setValue(5);
    QTemporaryDir temp;
    // The variable selects a folder where the picture is kept; otherwise it goes to a temporary
    // folder that is deleted at the end of the test.
    const QString folder = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : temp.path();
    EXPECT_TRUE(window.grab().toImage().save(QDir(folder).filePath(QStringLiteral("order_search.png"))));

    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(located, 1);
    EXPECT_EQ(m_journal->CurrentIdDoc(), 1);
    QTest::mouseClick(window.BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.EDocnum->value(), 5) << "hidden, not cleared";
}

} // namespace
