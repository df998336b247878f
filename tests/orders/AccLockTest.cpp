/*
 * Checks that an order is held by one session at a time, that edits are refused by right and
 * state, and that order numbers are not given out twice. LockRecord and UnlockRecord, or TAccLock
 * for the length of a scope, claim an order by its id; ReserveAccDocNum and TakeAccDocNum pick
 * numbers past those reserved in docnum_lock. CanEditAcc and CanChangeAccZag decide from the
 * numbered rights and the order's state. The simpler tests open another session on the fixture's
 * database, while the AccLockOnServer ones run two workstations on a private server to cover
 * refreshes, conflicting writes and a killed session.
 */
#include "orders/AccLock.h"

#include "model/QXIzd.h"
#include "orders/AccIzd.h"
#include "orders/AccJournal.h"
#include "orders/AccOperations.h"

#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/Messages.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/support/FbServer.h"
#include "orders/EventScripts.h"

#include <QProcess>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// Adds order rows and full rights to the main window fixture, with ivanov as the user of m_data.
class AccLock : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_data.UserName = QStringLiteral("ivanov");
    }
    void TearDown() override
    {
        // Orders, reservations and locks left behind would change the numbers and refusals the
        // next test expects. The deletes need the connection, so they come before the base
        // teardown.
        exec(QStringLiteral("delete from doc_acc_zag"));
        exec(QStringLiteral("delete from doc_pack_zag"));
        exec(QStringLiteral("delete from docnum_lock"));
        exec(QStringLiteral("delete from lock_records"));
        MainWindowTest::TearDown();
    }
    // The date is given as ISO text. A packed order gets a package with the same id whose one line
    // points back to the order.
    void order(int id, int docnum, const QString &date, const QString &author = QStringLiteral("ivanov"), int isFact = 0,
               int isPack = 0)
    {
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, is_fact) "
                            "values (:id, 0, :n, :d, :a, :f)"),
             {{"id", id}, {"n", docnum}, {"d", QDate::fromString(date, Qt::ISODate)}, {"a", author}, {"f", isFact}});
        if (isPack) {
            exec(QStringLiteral("insert into doc_pack_zag (id_doc) values (:id)"), {{"id", id}});
            exec(QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (:id, 1, :id)"), {{"id", id}});
        }
    }
    static std::array<bool, 101> allRights()
    {
        // The rights are looked up by their number, so 101 entries cover the numbers 0 to 100.
        std::array<bool, 101> r{};
        r.fill(true);
        return r;
    }
};

// Covers both ways of locking: the plain calls, where the caller must unlock, and TAccLock, which
// lets go at the end of its scope.
TEST_F(AccLock, ASecondUserSeesTheHolderAndTimeUntilTheLockIsReleased)
{
    // A separate TFrmData with the same connection settings is a second session, which is what a
    // lock is held against.
    TFrmData second;
    second.Connection = m_data.Connection;
    ASSERT_EQ(second.ConnectBasa(), TFrmData::ConnectOk);
    second.UserName = QStringLiteral("petrov");
    MsgRecorder boxes;

    ASSERT_TRUE(LockRecord(m_data, 5));
    EXPECT_FALSE(m_data.RefreshAllowed) << "no journal refresh while an action holds a lock";
    // Set by hand so that a refused lock that wrongly switched refreshing off would be noticed.
    second.RefreshAllowed = true;
    EXPECT_FALSE(LockRecord(second, 5));
    EXPECT_TRUE(second.RefreshAllowed);
    // The refusal is one box with two lines: the general message, then the holder's name and the
    // time of the lock.
    ASSERT_EQ(boxes.texts().size(), 1);
    const QStringList parts = boxes.texts().first().split(QLatin1Char('\n'));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], msg(MsgId::MainDocumentInUse));
    EXPECT_TRUE(parts[1].startsWith(QStringLiteral("ivanov с "))) << parts[1].toStdString();
    EXPECT_GT(parts[1].size(), QStringLiteral("ivanov с ").size()) << "the time of the lock follows";

    EXPECT_TRUE(UnlockRecord(m_data, 5));
    EXPECT_TRUE(m_data.RefreshAllowed);
    {
        // The roles are swapped here: the second session holds the order and the first is refused.
        TAccLock lock(second, 5);
        EXPECT_TRUE(lock.locked());
        EXPECT_FALSE(TAccLock(m_data, 5).locked());
    }
    // Released when the action's scope ended.
    TAccLock again(m_data, 5);
    EXPECT_TRUE(again.locked());
    second.CloseBasa(false);
}

// Each order differs from a plain, own one in the state under test: 2 belongs to someone else, 3
// is ready, 4 is in a package and 5 is paid. Names are compared without outer blanks and without
// regard to case.
TEST_F(AccLock, CanEditAccRefusesInOrderWithItsMessage)
{
    order(1, 1, "2026-03-01");
    order(2, 2, "2026-03-01", QStringLiteral("  Petrov "));
    order(3, 3, "2026-03-01", QStringLiteral("ivanov"), 1);
    order(4, 4, "2026-03-01", QStringLiteral("ivanov"), 0, 1);
    order(5, 5, "2026-03-01", QStringLiteral(" IVANOV"));
    exec(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat, syma) values (5, 1, 10)"));
    // Returns full rights with the listed numbers switched off, so a case shows just the rights it
    // lacks.
    const auto without = [](std::initializer_list<int> missing) {
        std::array<bool, 101> r = allRights();
        for (int n : missing)
            r[size_t(n)] = false;
        return r;
    };
    struct Case
    {
        int idDoc;
        std::array<bool, 101> rights;
        QString message; // empty: allowed
    };
    // Right 13 is needed for any edit, 15 for other people's orders, 8 for ready ones and 28 for
    // paid ones. Order 1 passes without the last three because none of them applies to it. Order 5
    // without 15 is refused for its payment, not its author, since " IVANOV" counts as Ivanov. A
    // packed order is refused even with every right.
    const Case cases[] = {
        {99, allRights(), msg(MsgId::CanEditAccountNotFound)},
        {1, without({13}), msg(MsgId::CanEditNoRight)},
        {1, without({15, 8, 28}), {}},
        {2, without({15}), msg(MsgId::OwnAccountsOnly)},
        {2, allRights(), {}},
        {3, without({8}), msg(MsgId::CanEditNoRightReady)},
        {4, allRights(), msg(MsgId::CanEditInPackage)},
        {5, without({15, 28}), msg(MsgId::CanEditNoRightPaid)},
        {5, allRights(), {}},
    };
    for (const Case &c : cases) {
        // A new recorder for each case keeps one case's message from being counted in the next.
        MsgRecorder boxes;
        EXPECT_EQ(CanEditAcc(m_data.IBTransaction1, c.idDoc, c.rights, QStringLiteral("Ivanov")), c.message.isEmpty())
            << c.idDoc;
        EXPECT_EQ(boxes.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.idDoc;
    }

    MsgRecorder boxes;
    // The last value marks the order as packed. Right 95 allows a change to a packed order's
    // header, but the final argument, true for a deletion, is refused whatever the rights.
    const TAccZagState packed{4, QStringLiteral("ivanov"), 0, 1};
    EXPECT_FALSE(CanChangeAccZag(m_data.IBTransaction1, packed, without({95}), QStringLiteral("ivanov"), false));
    EXPECT_TRUE(CanChangeAccZag(m_data.IBTransaction1, packed, allRights(), QStringLiteral("ivanov"), false));
    EXPECT_FALSE(CanChangeAccZag(m_data.IBTransaction1, packed, allRights(), QStringLiteral("ivanov"), true));
    // Two calls were refused but only the first, for the missing right, showed a box.
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainNoRightPackedHeader)}) << "a packed order is not deleted, silently";
}

// The next number is one above the highest of the year's orders and the reservations, so 57 in
// 2026 leads to 58 while the 80 of 2025 is ignored.
TEST_F(AccLock, OrderNumbersRunPerYearPastReservationsAndRaces)
{
    order(1, 57, "2026-02-01");
    order(2, 80, "2025-12-31"); // last year's numbers do not count
    fb::Transaction &tr = m_data.IBTransaction1;
    EXPECT_EQ(ReserveAccDocNum(tr, 0, 2026), 58);
    EXPECT_EQ(ReserveAccDocNum(tr, 0, 2026), 59) << "58 is reserved";

    // Another workstation reserves 60 and has not committed yet: this one
    // cannot see it, its own insert collides, and it moves on.
    fb::Connection other(s_db->params());
    // A connection of its own is needed: inside one transaction the uncommitted row would simply
    // be visible and no collision could arise.
    fb::Transaction otherTr(other);
    fb::Query(otherTr, QStringLiteral("insert into docnum_lock (depno, docnum) values (0, 60)")).execute();
    EXPECT_EQ(ReserveAccDocNum(tr, 0, 2026), 61);
    otherTr.rollback();

    // With all three reservations returned, only order 57 counts again and the next number is back
    // at 58.
    ReleaseAccDocNum(tr, 0, 61);
    ReleaseAccDocNum(tr, 0, 59);
    ReleaseAccDocNum(tr, 0, 58);
    EXPECT_EQ(ReserveAccDocNum(tr, 0, 2026), 58) << "a cancelled new order frees its number";
    // A reservation holds a department and a number but no year, so the 58 just taken for 2026 is
    // skipped for 2027 too.
    EXPECT_EQ(ReserveAccDocNum(tr, 0, 2027), 59) << "reservations hold across years";
}

// A workstation reserved a number for its new order and its session ended
// without giving it back (the program was killed with the header editor
// open): the number is free again, for new orders and copies alike. A
// session that is still there keeps its number.
TEST_F(AccLock, ANumberReservedByASessionThatIsGoneIsFreeAgain)
{
    // One run of the scenario: whether the other session ends first, which function takes the
    // number, and the number it must get.
    struct Case
    {
        const char *name;
        bool otherEnds;
        std::function<int(fb::Transaction &)> take;
        int expected;
    };
    // The other session always reserves 58. If it is gone the number is given out again; if it is
    // still connected the next one is 59. Both functions must agree on this.
    const Case cases[] = {
        {"new order, session gone", true, [](fb::Transaction &tr) { return ReserveAccDocNum(tr, 0, 2026); }, 58},
        {"copy, session gone", true, [](fb::Transaction &tr) { return TakeAccDocNum(tr, 0, 2026); }, 58},
        {"new order, session there", false, [](fb::Transaction &tr) { return ReserveAccDocNum(tr, 0, 2026); }, 59},
        {"copy, session there", false, [](fb::Transaction &tr) { return TakeAccDocNum(tr, 0, 2026); }, 59},
    };
    order(1, 57, "2026-02-01");
    for (const Case &c : cases) {
        exec(QStringLiteral("delete from docnum_lock"));
        // The delete has to be committed before the other session reserves, or the previous case's
        // row could still stand in its way.
        m_data.CommitWork();
        TFrmData other;
        other.Connection = m_data.Connection;
        ASSERT_EQ(other.ConnectBasa(), TFrmData::ConnectOk) << c.name;
        ASSERT_EQ(ReserveAccDocNum(other.IBTransaction1, 0, 2026), 58) << c.name;
        // Gone without releasing it, as a killed program's session is.
        if (c.otherEnds)
            other.CloseBasa(true);
        EXPECT_EQ(c.take(m_data.IBTransaction1), c.expected) << c.name;
        m_data.CommitWork();
        // A session that is meant to be alive is closed only after the number has been taken;
        // closing it earlier would turn this into the other case.
        if (!c.otherEnds)
            other.CloseBasa(true);
    }
}

// Two workstations, first and second, on one database of a private server
// that first created.
class AccLockOnServer : public AccLock
{
protected:
    // Tests are skipped where no server can be started. The first workstation needs the script and
    // the queued Yes before it connects, because its connection creates the database; the second
    // then finds it ready.
    void SetUp() override
    {
        AccLock::SetUp();
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        server = std::make_unique<FbServer>();
        ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
        first.Connection = {server->databaseUrl(QStringLiteral("furns.fdb")), server->user(), server->password()};
        second.Connection = first.Connection;
        boxes.queueAnswer(MsgAnswer::Yes); // create the database
        first.ScriptPath = basaScript();
        ASSERT_EQ(first.ConnectBasa(), TFrmData::ConnectOk) << boxes.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(second.ConnectBasa(), TFrmData::ConnectOk);
    }
    void TearDown() override
    {
        // GoogleTest also calls TearDown after a skipped or failed SetUp, so either session may
        // never have been connected here.
        second.CloseBasa(true);
        first.CloseBasa(true);
        AccLock::TearDown();
    }

    MsgRecorder boxes;
    // Declared before the two sessions and therefore destroyed after them, so the server outlives
    // its clients.
    std::unique_ptr<FbServer> server;
    TFrmData first;
    TFrmData second;
};

// Two workstations on one server database: the second sees the first's
// lock with its holder and gets the order once the first lets it go.
TEST_F(AccLockOnServer, TwoWorkstationsOnAServer)
{
    first.UserName = QStringLiteral("ivanov");
    second.UserName = QStringLiteral("petrov");
    // Drops the question about creating the database, so the counts below cover only the lock
    // messages.
    boxes.clear();

    {
        TAccLock held(first, 7);
        ASSERT_TRUE(held.locked());
        EXPECT_FALSE(TAccLock(second, 7).locked());
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].startsWith(msg(MsgId::MainDocumentInUse) + QStringLiteral("\nivanov с ")));
        // A lock is tied to the order's id, so holding 7 does not block 8.
        EXPECT_TRUE(TAccLock(second, 8).locked()) << "another order is free";
    }
    EXPECT_TRUE(TAccLock(second, 7).locked());

    // What one publishes the other reads at its next refresh.
    const TEventScriptHooks noWindow;
    // The journal is opened while the period is still empty, so the order found later can only
    // have come in through Refresh.
    TAccJournal journal(second, noWindow);
    journal.SetUser(true, second.UserName);
    journal.OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_TRUE(journal.QSpDocAccZag.isEmpty());
    fb::Query(first.IBTransaction1, QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs) "
                                                   "values (7, 0, 1, '2026-03-02', 1)"))
        .execute();
    AddIzdToAcc(first.IBTransaction1, TEventScriptHooks{}, 7, TQXIzd(nullptr), "doc", {}, {QStringLiteral("Окно"), 3, {}});
    int tag = 0;
    journal.Refresh(tag);
    ASSERT_EQ(journal.QSpDocAccZag.rowCount(), 1);
    // The journal's product total comes from the added line, which has a count of 3.
    EXPECT_EQ(journal.QSpDocAccZag.field(QStringLiteral("KOL_IZD")).toInt(), 3);
}

// Two sessions edit the same order line: the second one's write, over a
// line the first changed and published since it was read, is refused with
// the lock-conflict message and keeps its edit; the first one's value
// stays. Read again, the line takes the second one's edit.
TEST_F(AccLockOnServer, AnOrderLineChangedInAnotherSessionIsNotWrittenOver)
{
    fb::Query(first.IBTransaction1, QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs) "
                                                   "values (7, 0, 1, '2026-03-02', 1)"))
        .execute();
    const int idStr = AddIzdToAcc(first.IBTransaction1, TEventScriptHooks{}, 7, TQXIzd(nullptr), "doc", {}, {QStringLiteral("Окно"), 3, {}});
    // Published before the journals open, so both sessions read the same stored line.
    first.CommitWork();
    const TEventScriptHooks noWindow;
    TAccJournal one(first, noWindow);
    TAccJournal two(second, noWindow);
    // Both journals must have read the line before either writes. That makes the second one's copy
    // out of date once the first has saved.
    for (TAccJournal *j : {&one, &two}) {
        j->SetUser(true, QString());
        j->OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
        ASSERT_EQ(j->QSpDocAccCnt.rowCount(), 1);
        ASSERT_EQ(j->CurrentIdStr(), idStr);
    }
    // Posting changes only the dataset's own copy; applyUpdates sends it to the database. A
    // conflict throws there, so Commit is not reached.
    const auto write = [](TFrmData &data, Dataset &lines, const QString &komment) {
        lines.edit();
        lines.setField(QStringLiteral("KOMMENT"), komment);
        lines.post();
        TUnitOfWork unit(data.IBTransaction1);
        lines.applyUpdates();
        unit.Commit();
    };
    // A new transaction for each read shows what is committed at that moment, not what either
    // journal's session has in view.
    const auto storedKomment = [this] {
        fb::Transaction tr(first.BASA);
        fb::Query q(tr, QStringLiteral("select komment from doc_acc_cnt where id_doc = 7"));
        q.execute();
        return q.next() ? q.value(0).toString() : QString();
    };

    write(first, one.QSpDocAccCnt, QStringLiteral("первый"));
    try {
        write(second, two.QSpDocAccCnt, QStringLiteral("второй"));
        // Reached only if the write did not throw, which means the first one's comment was lost.
        ADD_FAILURE() << "written over";
    } catch (const fb::Error &e) {
        EXPECT_EQ(DbErrorText(e), msg(MsgId::DbErrorLockConflict));
    }
    // The refused edit stays pending, so the user's text is not lost and the program can decide
    // what to do with it.
    EXPECT_TRUE(two.QSpDocAccCnt.hasPendingUpdates());
    EXPECT_EQ(storedKomment(), QStringLiteral("первый"));

    // Drops the pending edit and brings in the line as now stored. The same write then succeeds
    // because it starts from the current version.
    two.QSpDocAccCnt.cancelUpdates();
    EXPECT_EQ(two.QSpDocAccCnt.field(QStringLiteral("KOMMENT")).toString(), QStringLiteral("первый"));
    write(second, two.QSpDocAccCnt, QStringLiteral("второй"));
    EXPECT_EQ(storedKomment(), QStringLiteral("второй"));
}

// Locks belong to sessions, not user names: two workstations under the same
// (empty, as on a new database) name exclude each other, and the lock of a
// workstation killed while it held it is free once the server saw it go.
TEST_F(AccLockOnServer, SessionsOfOneUserAndAKilledSessionOnAServer)
{
    // With both names empty, a lock that compared users instead of sessions would let the second
    // workstation in.
    first.UserName.clear();
    second.UserName.clear();
    boxes.clear();

    {
        TAccLock held(first, 7);
        ASSERT_TRUE(held.locked());
        EXPECT_FALSE(TAccLock(second, 7).locked());
        // The other session cannot release what it does not hold.
        UnlockRecord(second, 7);
        EXPECT_FALSE(TAccLock(second, 7).locked());
        // One box for each of the two refused locks; the attempt to unlock someone else's order
        // shows nothing.
        EXPECT_EQ(boxes.texts().size(), 2);
    }
    EXPECT_TRUE(TAccLock(second, 7).locked());

    // The holder has to be a separate process, as a session inside this program could not be ended
    // without any cleanup.
    QProcess killed;
    killed.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), server->user(),
                                             QStringLiteral("-password"), server->password(), first.Connection.Path});
    ASSERT_TRUE(killed.waitForStarted());
    // The commit makes the lock visible to other sessions. The marker is put together from two
    // parts, so the word lockheld can appear only in the query's result and not in an echo of the
    // input.
    killed.write("execute procedure sp_lock_set(1, 9, 'petrov', '10:00:00');\ncommit;\n"
                 "select 'lock' || 'held' from rdb$database;\n");
    QByteArray said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Output is collected across reads because the marker may arrive in pieces. The loop also ends
    // at the deadline or when the process stops, and the assertion below then reports what was
    // said.
    while (!said.contains("lockheld") && std::chrono::steady_clock::now() < deadline &&
           killed.state() == QProcess::Running) {
        killed.waitForReadyRead(1000);
        said += killed.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("lockheld")) << said.constData() << killed.readAllStandardError().constData();
    boxes.clear();
    EXPECT_FALSE(TAccLock(first, 9).locked());
    ASSERT_EQ(boxes.texts().size(), 1);
    // The name and time are those passed to sp_lock_set, shown as they were stored.
    EXPECT_EQ(boxes.texts()[0], msg(MsgId::MainDocumentInUse) + QStringLiteral("\npetrov с 10:00:00"));

    killed.kill(); // SIGKILL: no detach, no unlock
    ASSERT_TRUE(killed.waitForFinished());
    // Looks for a live attachment with the id noted in the lock row. Firebird's monitoring tables
    // keep one snapshot for a whole transaction, so each call opens a new one; a reused one would
    // go on listing the killed session.
    const auto holderAlive = [this] {
        fb::Transaction tr(first.BASA);
        fb::Query q(tr, QStringLiteral("select count(*) from lock_records l join mon$attachments a "
                                       "on a.mon$attachment_id = l.att_id where l.id_record = 9"));
        q.execute();
        return q.next() && q.value(0).toInt() > 0;
    };
    // The server notices a lost client only after a while, so the test polls every 20 ms for up to
    // a minute instead of expecting it at once.
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (holderAlive() && std::chrono::steady_clock::now() < gone)
        QThread::msleep(20);
    ASSERT_FALSE(holderAlive()) << "the server still lists the killed session";
    // The killed process never unlocked order 9, so the lock is granted because its holder's
    // session is gone.
    EXPECT_TRUE(TAccLock(first, 9).locked());
}

} // namespace
