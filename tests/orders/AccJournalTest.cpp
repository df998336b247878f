/*
 * Runs the order journal against a live Firebird database, with lambdas standing in for its
 * windows and a recorder for its message boxes. Before each test the fixture inserts a few orders,
 * builds a journal on them and opens it for March 2026; the test then picks a row, sets the window
 * hooks, calls an action and looks at the result. Database results are mostly read through a
 * second connection, so they count only once committed. Several tests also commit a change from
 * another connection between the journal's reading and its action, to show that the action goes by
 * the order as it stands in the database.
 */
#include "core/QXUserLawRights.h"
#include "orders/AccJournal.h"
#include "orders/AccPackActions.h"

#include "model/IzdDocument.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"

#include "core/Consts.h"
#include "core/Messages.h"
#include "platform/fb/Connection.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "tests/orders/MainWindowFixture.h"
#include "orders/EventScripts.h"

#include <QHash>

#include <functional>
#include <optional>

namespace {

// Shared ground for both test suites here. The rows must be in place before the journal opens its
// period, and hooks must be set before the action that calls them. Tests that change rows behind
// the journal's back have to refresh it themselves when it should see them.
class AccJournal : public MainWindowTest
{
protected:
    // Number 57 is the highest of the three, so the next new order gets 58. Order 102 belongs to
    // another user and sits in a package, which the tests of rights and packing rely on. Order 103
    // is dated in April and stays outside the opened period. All rights start granted, and a test
    // takes away the one it is about.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_data.UserName = QStringLiteral("ivanov");
        m_data.Rights.fill(true);
        exec(QStringLiteral("insert into spr_pred (id_pred, name) values (1, 'Заказчик')"));
        order(101, 57, "2026-03-02", QStringLiteral("ivanov"));
        order(102, 3, "2026-03-05", QStringLiteral("petrov"));
        order(103, 4, "2026-04-01", QStringLiteral("ivanov"));
        // One order in two packages is still one journal row.
        exec(QStringLiteral("insert into doc_pack_zag (id_doc) values (1)"));
        exec(QStringLiteral("insert into doc_pack_zag (id_doc) values (2)"));
        // Order 102 goes into both packages, so a plain join of orders with package lines would
        // return it twice.
        exec(QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (1, 1, 102)"));
        exec(QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (2, 1, 102)"));
        m_journal = std::make_unique<TAccJournal>(m_data, noWindow);
        // A fixed today makes the presets of a new order predictable: its date is 10 March 2026
        // whatever day the tests run.
        m_journal->Today = [] { return QDate(2026, 3, 10); };
        // With true the journal shows everyone's orders, with false only those of the named user.
        // The tests call OpenPeriod after each SetUser, and it is then that they check the rows.
        m_journal->SetUser(true, QStringLiteral("ivanov"));
        m_journal->OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    }
    void TearDown() override
    {
        // The journal goes first, while the connection and the data it was built on are still up
        // and before its tables are emptied.
        m_journal.reset();
        for (const char *t : {"doc_acc_zag", "doc_pack_zag", "docnum_lock", "lock_records", "spr_pred", "spr_val_kurs"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Only the two constants that a test adds are removed, so other rows of this table
        // survive.
        exec(QStringLiteral("delete from spr_const where name in ('VAL_BASE', 'PRC_MONT')"));
        MainWindowTest::TearDown();
    }
    // Every order starts with rate 2, customer 1 and not ready. The rate enters the expected
    // prices below: a part priced 10 gives a line price of 20.
    void order(int id, int docnum, const QString &date, const QString &author)
    {
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, id_pred, is_fact) "
                            "values (:id, 0, :n, :d, :a, 2, 1, 0)"),
             {{"id", id}, {"n", docnum}, {"d", QDate::fromString(date, Qt::ISODate)}, {"a", author}});
    }
    // Rows are fetched in full first, since rowCount would otherwise cover just those read so far.
    // The result is sorted, so callers compare which orders are shown and not the order they are
    // shown in.
    QList<int> ids()
    {
        QList<int> out;
        m_journal->QSpDocAccZag.fetchAll();
        for (int r = 0; r < m_journal->QSpDocAccZag.rowCount(); ++r)
            out << m_journal->QSpDocAccZag.value(r, QStringLiteral("ID_DOC")).toInt();
        std::sort(out.begin(), out.end());
        return out;
    }
    // Returns the first column of the first row, or a null value when there is no row. It reads
    // through a connection and transaction of its own, and Firebird shows no uncommitted changes
    // of others, so what it finds has been committed. A null turns into 0 or an empty string in
    // toInt and toString, so checks that must tell the two apart use isNull or a count.
    QVariant published(const QString &sql)
    {
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        fb::Query q(tr, sql);
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }

    const TEventScriptHooks noWindow; // the journal has no main window
    std::unique_ptr<TAccJournal> m_journal;
};

// The user name is given with spaces around it the second time and must still match, and the wider
// period then brings in order 103 while order 102, another user's, drops out.
TEST_F(AccJournal, ThePeriodsOrdersOfTheUserOrOfEveryone)
{
    EXPECT_EQ(ids(), (QList<int>{101, 102}));
    EXPECT_EQ(m_journal->QSpDocAccZag.value(0, QStringLiteral("PRED_NAME")).toString(), QStringLiteral("Заказчик"));
    m_journal->SetUser(false, QStringLiteral(" ivanov "));
    m_journal->OpenPeriod(QDate(2026, 3, 1), QDate(2026, 4, 30));
    EXPECT_EQ(ids(), (QList<int>{101, 103}));

    // A refresh goes to the order a cloud import asked for, else back to
    // the current one, else the first.
    m_journal->SetUser(true, QStringLiteral("ivanov"));
    m_journal->OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 102));
    // The tag goes in and out. Order 103 is not among the rows, so the tag keeps its value and the
    // journal returns to order 102. Order 101 is found, so it becomes current and the tag is set
    // to 0, which tells the caller the request is done.
    int tag = 103; // outside the period
    m_journal->Refresh(tag);
    EXPECT_EQ(tag, 103);
    EXPECT_EQ(m_journal->CurrentIdDoc(), 102);
    tag = 101;
    m_journal->Refresh(tag);
    EXPECT_EQ(tag, 0);
    EXPECT_EQ(m_journal->CurrentIdDoc(), 101);
}

TEST_F(AccJournal, ANewOrderTakesTheNextNumberAndItsPresets)
{
    // VAL_BASE names currency 5, and the rate row for that currency is dated 1 March. The order is
    // dated 10 March, so the preset of 1.5 shows that the rate need not be of the same day.
    exec(QStringLiteral("insert into spr_const (name, i_value) values ('VAL_BASE', 5)"));
    exec(QStringLiteral("insert into spr_const (name, i_value) values ('PRC_MONT', 3)"));
    exec(QStringLiteral("insert into spr_val_kurs (id_val, fdate, kurs) values (5, '2026-03-01', 1.5)"));
    // The setting has to be in force only while the order is being added: 10 March plus 4 days
    // gives the finish date of 14 March. Keeping the scope in an optional lets the test end it
    // with reset() before the checks.
    std::optional<TSettingsScope> days(std::in_place, [](TSettings &s) { s.ACC_DAYS_BETWEEN_GOTOV = 4; });
    QVariantMap seen;
    // Plays the header editor. It notes the presets before changing anything, and returning true
    // means the user accepted. The reserved number is read from a second connection while the
    // editor is still open, so it must be committed before the editor is called and not along with
    // the order.
    m_journal->Windows.EditAccZag = [&](Dataset &z, bool isNew) {
        EXPECT_TRUE(isNew);
        for (const char *f : {"DOCNUM", "DOCDATE", "FINDATE", "ID_VAL", "KURS", "PRC_MONT", "S_ONLY_BAUART"})
            seen.insert(QLatin1String(f), z.field(QLatin1String(f)));
        seen.insert(QStringLiteral("reserved"), published(QStringLiteral("select max(docnum) from docnum_lock")));
        z.setField(QStringLiteral("KOMMENT"), QStringLiteral("новый"));
        return true;
    };
    ASSERT_TRUE(m_journal->AAccAddExecute());
    days.reset();
    EXPECT_EQ(seen.value("DOCNUM").toInt(), 58);
    EXPECT_EQ(seen.value("reserved").toInt(), 58) << "reserved for other workstations while the editor is open";
    EXPECT_EQ(seen.value("DOCDATE").toDate(), QDate(2026, 3, 10));
    EXPECT_EQ(seen.value("FINDATE").toDate(), QDate(2026, 3, 14));
    EXPECT_EQ(seen.value("ID_VAL").toInt(), 5);
    EXPECT_EQ(seen.value("KURS").toDouble(), 1.5);
    EXPECT_EQ(seen.value("PRC_MONT").toInt(), 3);
    EXPECT_EQ(seen.value("S_ONLY_BAUART").toString(), QStringLiteral("F"));

    const int id = m_journal->CurrentIdDoc();
    EXPECT_GT(id, 0);
    // In SQL a null in any part makes the whole joined string null, so this one comparison also
    // proves that the author and both marks were filled in. The final 00 is not ready followed by
    // not packed.
    EXPECT_EQ(published(QStringLiteral("select komment || ' ' || sotr_name || ' ' || is_fact || is_pack "
                                       "from doc_acc_zag where docnum = 58"))
                  .toString(),
              QStringLiteral("новый ivanov 00"))
        << "posted and published";
    EXPECT_EQ(published(QStringLiteral("select syma from doc_acc_zag where docnum = 58")), QVariant(0.0)) << "recomputed";
    EXPECT_TRUE(published(QStringLiteral("select count(*) from docnum_lock")).toInt() == 0);

    // A false from the editor means cancelled. The count stays at 4, the three orders of the
    // fixture and the one just added.
    m_journal->Windows.EditAccZag = [](Dataset &, bool) { return false; };
    EXPECT_FALSE(m_journal->AAccAddExecute());
    EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_zag")).toInt(), 4);
    EXPECT_EQ(published(QStringLiteral("select count(*) from docnum_lock")).toInt(), 0) << "a cancelled order frees its number";
}

TEST_F(AccJournal, AChangedRateIsWrittenThroughTheOrderOnlyWhenAccepted)
{
    // One line of quantity 1 with one part priced 10 makes the sums easy to follow: the line price
    // is 10 times the rate, and the order's sum equals the line price.
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs) values (101, 1, 1, 0, 1, 2)"));
    exec(QStringLiteral("insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, spr_vid, id_detal, zena_exp, "
                        "kol, koeff) values (101, 1, 1, 1, 1, 1, 10, 1, 1)"));
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 101));
    m_journal->Windows.EditAccZag = [](Dataset &z, bool) {
        z.setField(QStringLiteral("KURS"), 3.0);
        return true;
    };
    MsgRecorder boxes;
    // Answers are queued before the action, because the question is asked inside it. Declining the
    // new rate is no failure: the action still returns true, and only the rate stays at 2.
    boxes.queueAnswer(MsgAnswer::No);
    ASSERT_TRUE(m_journal->AAccModExecute());
    EXPECT_EQ(boxes.texts(), QStringList{msgFormat(MsgId::MainAskSaveRate, 2.0, 3.0)});
    EXPECT_EQ(published(QStringLiteral("select kurs from doc_acc_zag where id_doc = 101")).toDouble(), 2);

    boxes.queueAnswer(MsgAnswer::Yes);
    // The rate was left at 2, so the same edit asks again. Accepted, it goes through to the line
    // and the order: 10 * 3 = 30 for the line price, and 30 * 1 = 30 for the sum.
    ASSERT_TRUE(m_journal->AAccModExecute());
    EXPECT_EQ(published(QStringLiteral("select kurs from doc_acc_zag where id_doc = 101")).toDouble(), 3);
    EXPECT_EQ(published(QStringLiteral("select zena_exp from doc_acc_cnt where id_doc = 101")).toDouble(), 30);
    EXPECT_EQ(published(QStringLiteral("select syma from doc_acc_zag where id_doc = 101")).toDouble(), 30);
    EXPECT_EQ(m_journal->QSpDocAccZag.field(QStringLiteral("SYMA")).toDouble(), 30) << "the journal row read again";
    EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 0) << "unlocked";
}

// The journal reads an order's note when the header editor asks for it, and
// writes the note edited there.
TEST_F(AccJournal, TheHeaderEditorGetsAndWritesTheOrdersNote)
{
    exec(QStringLiteral("update doc_acc_zag set prim = 'Позвонить за день' where id_doc = 102"));
    m_journal->SetUser(true, QStringLiteral("ivanov"));
    m_journal->OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 102));
    QString seen;
    // The hook appends to what it was given, so the stored text proves both directions: had the
    // note not been read for the editor, its first line would be missing from the result.
    m_journal->Windows.EditAccZag = [&](Dataset &z, bool) {
        seen = z.field(QStringLiteral("PRIM")).toString();
        z.setField(QStringLiteral("PRIM"), seen + QStringLiteral("\nи привезти образцы"));
        return true;
    };
    ASSERT_TRUE(m_journal->AAccModExecute());
    EXPECT_EQ(seen, QStringLiteral("Позвонить за день"));
    EXPECT_EQ(published(QStringLiteral("select prim from doc_acc_zag where id_doc = 102")).toString(),
              QStringLiteral("Позвонить за день\nи привезти образцы"));
    EXPECT_TRUE(m_journal->QSpDocAccZag.value(0, QStringLiteral("PRIM")).isNull()) << "order 101 has none";
}

TEST_F(AccJournal, AFailedWriteLeavesTheOrderAndTheJournalAsTheyWere)
{
    // The trigger lets a plain header update pass and fails only when the sum changes, which puts
    // the failure between the two steps of the save. "Is distinct from" also counts a change from
    // null, where "<>" would give unknown and the trigger would stay silent. SET TERM changes the
    // statement terminator, so the semicolons inside the body do not cut it into pieces.
    fb::ScriptRunner(m_data.BASA)
        .run(QStringLiteral("CREATE OR ALTER EXCEPTION E_TEST_FAIL 'forced failure';\n"
                            "SET TERM ^ ;\n"
                            "CREATE OR ALTER TRIGGER T_TEST_FAIL FOR DOC_ACC_ZAG BEFORE UPDATE AS\n"
                            "begin\n"
                            "  if (new.syma is distinct from old.syma) then exception e_test_fail;\n"
                            "end ^\n"
                            "SET TERM ; ^\n"));
    // The line has a price of its own, marked as manual, so recomputing the order gives a sum that
    // differs from the stored one and sets off the trigger.
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs, zena_exp, is_manual) "
                        "values (101, 1, 1, 0, 1, 2, 10, 'T')"));
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 101));
    m_journal->Windows.EditAccZag = [](Dataset &z, bool) {
        z.setField(QStringLiteral("KOMMENT"), QStringLiteral("changed"));
        return true;
    };
    MsgRecorder boxes;
    // The header goes in, the totals after it fail.
    EXPECT_FALSE(m_journal->AAccModExecute());
    // The trigger is dropped before the checks, as it would also break every later test that
    // changes an order's sum.
    fb::ScriptRunner(m_data.BASA).run(QStringLiteral("DROP TRIGGER T_TEST_FAIL;\n"));
    EXPECT_EQ(boxes.texts().size(), 1);
    // Commits whatever the failed action may have left in the working transaction. Without this a
    // header that was written but not rolled back would stay invisible to published(), and the
    // next check would pass for the wrong reason.
    m_data.CommitWork();
    EXPECT_TRUE(published(QStringLiteral("select komment from doc_acc_zag where id_doc = 101")).isNull());
    // The journal's own row must match the database again: the edited value is gone and nothing is
    // left waiting that a later save could send along.
    EXPECT_TRUE(m_journal->QSpDocAccZag.field(QStringLiteral("KOMMENT")).isNull());
    EXPECT_FALSE(m_journal->QSpDocAccZag.hasPendingUpdates());
    EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 0) << "unlocked after the failure";
}

TEST_F(AccJournal, ReadyDeleteAndTheirRights)
{
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 102)); // petrov's
    m_data.Rights[Right::EditOthersAccounts] = false;
    MsgRecorder boxes;
    // Both actions are refused with the same message and without a question, so the right is
    // checked before the user is asked to confirm.
    EXPECT_FALSE(m_journal->SetGotov(1));
    EXPECT_FALSE(m_journal->AAccDelExecute());
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::MainOwnAccountsOnly), msg(MsgId::MainOwnAccountsOnly)}));

    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 101));
    ASSERT_TRUE(m_journal->SetGotov(1));
    EXPECT_EQ(published(QStringLiteral("select is_fact from doc_acc_zag where id_doc = 101")).toInt(), 1);
    // Without this right a ready order cannot be deleted, yet its ready mark can still be taken
    // off, as the SetGotov(0) below shows. After that the order is an ordinary one and deleting it
    // needs only the confirmation.
    m_data.Rights[Right::EditReadyAccount] = false;
    boxes.clear();
    EXPECT_FALSE(m_journal->AAccDelExecute());
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainNoRightReady)});
    ASSERT_TRUE(m_journal->SetGotov(0));

    boxes.clear();
    // The first round declines and must leave the order in place, or the second delete would have
    // nothing to remove. Both questions are recorded, one for each call.
    boxes.queueAnswer(MsgAnswer::No);
    EXPECT_FALSE(m_journal->AAccDelExecute());
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(m_journal->AAccDelExecute());
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::AskDelete)}));
    EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_zag where id_doc = 101")).toInt(), 0);
    EXPECT_EQ(ids(), QList<int>{102});
}

// Another workstation deleted the current order after this journal read it:
// changing its header or its ready mark says so and leaves the order that
// moves up into its place untouched.
TEST_F(AccJournal, AnOrderDeletedElsewhereIsNotChangedThroughItsNeighbour)
{
    struct Case
    {
        const char *name;
        std::function<bool(TAccJournal &)> action;
        // Must be the opposite of what the action sets. With SetGotov(0) the other orders start at
        // 1, because a wrong write of 0 to a neighbour that is already 0 would go unnoticed.
        int othersReady; // the mark the other orders have and keep
    };
    const Case cases[] = {
        {"header", [](TAccJournal &j) { return j.AAccModExecute(); }, 0},
        {"ready", [](TAccJournal &j) { return j.SetGotov(1); }, 0},
        {"not ready", [](TAccJournal &j) { return j.SetGotov(0); }, 1},
    };
    for (const Case &c : cases) {
        // Each round needs order 100 anew, since the other connection deletes it below. The delete
        // beforehand keeps the insert from clashing when an earlier round left the order behind.
        exec(QStringLiteral("delete from doc_acc_zag where id_doc = 100"));
        order(100, 56, "2026-03-01", QStringLiteral("ivanov"));
        // Sets the same mark and an empty comment on all orders, so that a single changed row
        // shows up in the counts after the action.
        exec(QStringLiteral("update doc_acc_zag set is_fact = :f, komment = null"), {{"f", c.othersReady}});
        int tag = 0;
        m_journal->Refresh(tag);
        ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 100)) << c.name;
        {
            fb::Connection other(s_db->params());
            fb::Transaction tr(other);
            fb::Query(tr, QStringLiteral("delete from doc_acc_zag where id_doc = 100")).execute();
            tr.commit();
        }
        int edited = 0;
        // Records which order the editor was given, and 0 means it was not opened. It also changes
        // the comment, so a save to the neighbouring row would show in the database as well.
        m_journal->Windows.EditAccZag = [&](Dataset &z, bool) {
            edited = z.field(QStringLiteral("ID_DOC")).toInt();
            z.setField(QStringLiteral("KOMMENT"), QStringLiteral("changed"));
            return true;
        };
        MsgRecorder boxes;
        EXPECT_FALSE(c.action(*m_journal)) << c.name;
        EXPECT_EQ(edited, 0) << c.name << ": no editor for another order";
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::CanEditAccountNotFound)}) << c.name;
        EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_zag where komment is not null")).toInt(), 0)
            << c.name;
        EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_zag where is_fact <> %1").arg(c.othersReady))
                      .toInt(),
                  0)
            << c.name;
        EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 0) << c.name;
        EXPECT_FALSE(ids().contains(100)) << c.name << ": the journal dropped the row";
    }
}

// Another workstation put the current order into a package or marked it ready
// after this journal read it: deleting it or changing its header is judged by
// the order as it is now, not as the journal row remembers it.
TEST_F(AccJournal, AnOrderChangedElsewhereIsJudgedAsItIsNow)
{
    struct Case
    {
        const char *name;
        const char *elsewhere;
        // The right withheld in this case, with 0 for none, so a case cannot be written for a
        // right numbered 0.
        int missingRight;
        std::function<bool(TAccJournal &)> action;
        QStringList messages;
    };
    const QString intoPackage = QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (1, 2, 101)");
    const QString ready = QStringLiteral("update doc_acc_zag set is_fact = 1 where id_doc = 101");
    // A packed order is not deleted even with all rights, and this case expects no message at all,
    // not even the question. In the other three cases a single right is missing and its message
    // must be the only one.
    const Case cases[] = {
        {"delete, packed", "package", 0, [](TAccJournal &j) { return j.AAccDelExecute(); }, {}},
        {"delete, ready", "ready", Right::EditReadyAccount, [](TAccJournal &j) { return j.AAccDelExecute(); },
         {msg(MsgId::MainNoRightReady)}},
        {"header, packed", "package", Right::EditPackedAccountHeader, [](TAccJournal &j) { return j.AAccModExecute(); },
         {msg(MsgId::MainNoRightPackedHeader)}},
        {"header, ready", "ready", Right::EditReadyAccount, [](TAccJournal &j) { return j.AAccModExecute(); },
         {msg(MsgId::MainNoRightReady)}},
    };
    for (const Case &c : cases) {
        // Undoes the previous round, taking the order out of the package and clearing its mark, so
        // that the refresh below reads it as free and not ready. The change from the other
        // connection comes after that, which leaves the journal's row out of date on purpose.
        exec(QStringLiteral("delete from doc_pack_cnt where id_doc_acc = 101"));
        exec(QStringLiteral("update doc_acc_zag set is_fact = 0, komment = null where id_doc = 101"));
        int tag = 0;
        m_journal->Refresh(tag);
        ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 101)) << c.name;
        {
            fb::Connection other(s_db->params());
            fb::Transaction tr(other);
            fb::Query(tr, QLatin1String(c.elsewhere) == QLatin1String("package") ? intoPackage : ready).execute();
            tr.commit();
        }
        // Rights are granted in full again before one is taken away, otherwise the one missing in
        // the last round would still be missing in this one.
        m_data.Rights.fill(true);
        if (c.missingRight != 0)
            m_data.Rights[c.missingRight] = false;
        bool edited = false;
        m_journal->Windows.EditAccZag = [&](Dataset &z, bool) {
            edited = true;
            z.setField(QStringLiteral("KOMMENT"), QStringLiteral("changed"));
            return true;
        };
        MsgRecorder boxes;
        // The waiting Yes makes a wrong outcome visible: if the delete did ask, it would be
        // confirmed and the order would be gone. The question would also appear among the recorded
        // messages.
        boxes.queueAnswer(MsgAnswer::Yes);
        EXPECT_FALSE(c.action(*m_journal)) << c.name;
        EXPECT_FALSE(edited) << c.name;
        EXPECT_EQ(boxes.texts(), c.messages) << c.name;
        // A count of 1 covers two things at once, that the order still exists and that its comment
        // was not written.
        EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_zag where id_doc = 101 and komment is null"))
                      .toInt(),
                  1)
            << c.name << ": the order is there, unchanged";
        if (QLatin1String(c.elsewhere) == QLatin1String("package")) {
            EXPECT_EQ(published(QStringLiteral("select count(*) from doc_pack_cnt where id_doc_acc = 101")).toInt(), 1)
                << c.name << ": the package keeps it";
        }
        EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 0) << c.name;
    }
}

// "В пакет" after another workstation packed or deleted a selected order
// that this journal still shows as free: the orders are judged as they are
// now, so no order goes into a second package and the chooser is offered only
// the products that will really be added.
TEST_F(AccJournal, PackingJudgesTheSelectedOrdersAsTheyAreNow)
{
    struct Case
    {
        const char *name;
        QList<int> selected;
        const char *elsewhere; // on order 101, or the package chosen gone
        bool whileChoosing;    // else before the action
        QStringList messages;
        // Left empty when the chooser must not be opened at all, which is the case when nothing is
        // left to pack before it is asked.
        std::optional<int> offered; // the product count the chooser is shown
        QList<int> inPackage2;
        // A maximum of 0 sets no limit, as the cases without one still take in their 2 products.
        int packMax = 0; // the chosen package's maximum of products
    };
    const QString packed = QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (1, 2, 101)");
    const QString deleted = QStringLiteral("delete from doc_acc_zag where id_doc = 101");
    // Order 101 holds 3 products and order 104 holds 2, hence offers of 3, 2 or 5. In the filled
    // case the package gets 2 products while the chooser is open, and 2 + 2 = 4 exceeds the
    // maximum of 3. In the last case the package is empty of products, so 0 + 2 fits.
    const Case cases[] = {
        {"alone, packed", {101}, "packed", false, {msg(MsgId::MainAllInPackages)}, std::nullopt, {}},
        {"with a free one, packed", {101, 104}, "packed", false, {}, 2, {104}},
        {"with a free one, deleted", {101, 104}, "deleted", false, {}, 2, {104}},
        {"alone, packed while choosing", {101}, "packed", true, {msg(MsgId::MainAllInPackages)}, 3, {}},
        {"with a free one, deleted while choosing", {101, 104}, "deleted", true, {}, 5, {104}},
        {"the package deleted while choosing", {104}, "package gone", true, {msg(MsgId::MainRowNotFound)}, 2, {}},
        {"the package sent while choosing", {104}, "package sent", true, {msg(MsgId::PackageAlreadySent)}, 2, {}},
        {"the package filled while choosing", {104}, "package filled", true,
         {msg(MsgId::SelectPackageTooManyProducts)}, 2, {}, 3},
        {"room left in the package", {104}, "none", true, {}, 2, {104}, 3},
    };
    const QString packageGone = QStringLiteral("delete from doc_pack_zag where id_doc = 2");
    const QString packageSent =
        QStringLiteral("update doc_pack_zag set date_send = '2026-03-10 12:00', vid_send = 2 where id_doc = 2");
    // Two lines more in the package: order 102 gets them.
    const QString packageFilled =
        QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, kol) select 102, id_str, id_str, 1 from "
                       "(select 1 id_str from rdb$database union all select 2 from rdb$database)");
    for (const Case &c : cases) {
        // Brings package 2 back to a known state whether the last round deleted it, sent it or
        // gave it a maximum: an update if the row exists, an insert if not.
        exec(QStringLiteral("update or insert into doc_pack_zag (id_doc, date_send, vid_send, cnt_izd_max) "
                            "values (2, null, 0, :m) matching (id_doc)"),
             {{"m", c.packMax}});
        // Order 102 stays in package 2 throughout but has no lines at the start of a round, so it
        // takes no room there. The "package filled" statement is what gives it two lines.
        exec(QStringLiteral("delete from doc_acc_cnt where id_doc = 102"));
        exec(QStringLiteral("update or insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (2, 1, 102) "
                            "matching (id_doc, id_str)"));
        exec(QStringLiteral("delete from doc_pack_cnt where id_doc_acc <> 102"));
        exec(QStringLiteral("delete from doc_acc_zag where id_doc in (101, 104)"));
        order(101, 57, "2026-03-02", QStringLiteral("ivanov"));
        order(104, 58, "2026-03-07", QStringLiteral("ivanov"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, kol) values (101, 1, 1, 3)"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, kol) values (104, 1, 1, 2)"));
        int tag = 0;
        m_journal->Refresh(tag);
        // The action is given row numbers, not order ids, so they are collected after the refresh,
        // from the rows as the journal holds them now.
        m_journal->QSpDocAccZag.fetchAll();
        QList<int> records;
        for (int id : c.selected) {
            ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), id)) << c.name;
            records << m_journal->QSpDocAccZag.currentRow();
        }
        // Makes sure the journal still shows the order as free. Otherwise the action could refuse
        // on its own stale row and the test would prove nothing about the reading from the
        // database.
        ASSERT_EQ(m_journal->QSpDocAccZag.value(records.first(), QStringLiteral("IS_PACK")).toInt(), 0) << c.name;
        // Commits the change of this case from another connection. A name without a statement,
        // such as "none", does nothing, so the last case runs undisturbed.
        const auto elsewhere = [&] {
            const QHash<QLatin1String, QString> statements = {{QLatin1String("packed"), packed},
                                                              {QLatin1String("deleted"), deleted},
                                                              {QLatin1String("package gone"), packageGone},
                                                              {QLatin1String("package sent"), packageSent},
                                                              {QLatin1String("package filled"), packageFilled}};
            const QLatin1String what(c.elsewhere);
            if (!statements.contains(what))
                return;
            fb::Connection other(s_db->params());
            fb::Transaction tr(other);
            fb::Query(tr, statements.value(what)).execute();
            tr.commit();
        };
        if (!c.whileChoosing)
            elsewhere();
        std::optional<int> offered;
        MsgRecorder boxes;
        // The chooser answers package 2 after noting the offered count. In some cases it makes the
        // other workstation's change first, so the orders and the package have to be judged once
        // more after the answer, as what held for the offer may no longer hold.
        const bool added = ADocAccZagSetStatusExecute(m_data, *m_journal, records, [&](int count) {
            offered = count;
            if (c.whileChoosing)
                elsewhere();
            return std::optional<int>(2);
        });
        EXPECT_EQ(added, !c.inPackage2.isEmpty()) << c.name;
        EXPECT_EQ(boxes.texts(), c.messages) << c.name;
        EXPECT_EQ(offered, c.offered) << c.name;
        EXPECT_EQ(published(QStringLiteral("select count(*) from doc_pack_cnt where id_doc_acc = 101 and id_doc = 2"))
                      .toInt(),
                  0)
            << c.name << ": never in a second package";
        // list() joins the ids with commas and gives null for no rows, which reads as an empty
        // string. Comparing with the first expected id alone also catches an extra order in the
        // package.
        EXPECT_EQ(published(QStringLiteral("select list(id_doc_acc) from doc_pack_cnt where id_doc = 2 and id_doc_acc <> 102"))
                      .toString(),
                  c.inPackage2.isEmpty() ? QString() : QString::number(c.inPackage2.first()))
            << c.name;
    }
}

} // namespace

namespace {

using AccJournalIzd = AccJournal;

// The alias gives the product tests a suite name of their own on the same fixture. The way checked
// here runs from the right, through the lock and the wizard, to the editor, which receives a
// document built from the wizard's answers; the line is written only once the editor accepts.
TEST_F(AccJournalIzd, AddingAProductGoesThroughTheWizardAndTheEditorUnderTheLock)
{
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 101));
    QByteArray handed;
    int wizardCalls = 0;
    m_journal->Windows.CreateIzd = [&](int idDoc) {
        ++wizardCalls;
        EXPECT_EQ(idDoc, 101);
        // Read from another connection while the wizard is open, so the lock on order 101 is
        // already committed and other workstations can see it.
        EXPECT_EQ(published(QStringLiteral("select user_name from lock_records where id_record = 101")).toString(),
                  QStringLiteral("ivanov"));
        TIzdWizardResult w;
        w.line = {QStringLiteral("Окно"), 2, QString()};
        w.id_sys = 3;
        w.w = 1000;
        w.h = 1400;
        w.params = {QStringLiteral("A=1")};
        return std::optional<TIzdWizardResult>(w);
    };
    // Captured by reference, so flipping it later turns the same editor hook from cancelling into
    // accepting.
    bool cancel = true;
    m_journal->Windows.EditIzd = [&](const QByteArray &document, double, double) -> std::optional<TIzdEditResult> {
        handed = document;
        if (cancel)
            return std::nullopt;
        auto izd = std::make_shared<TQXIzd>(nullptr);
        izd->MakeRectangle(1000, 1400);
        izd->maxX = 1000;
        izd->maxY = 1400;
        return TIzdEditResult{izd, "<doc/>", "pic"};
    };

    EXPECT_FALSE(m_journal->AIzdAddExecute());
    EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_cnt")).toInt(), 0) << "a cancelled editor writes nothing";
    EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 0);
    QString message;
    // Reads back the document handed to the cancelled editor, to check that the wizard's
    // parameters and one contour arrived in it.
    const auto requested = LoadIzdDocument(handed, nullptr, message);
    ASSERT_TRUE(requested) << message.toStdString();
    EXPECT_EQ(requested->params, QStringList{QStringLiteral("A=1")});
    EXPECT_EQ(requested->konturs.size(), 1u);

    cancel = false;
    ASSERT_TRUE(m_journal->AIzdAddExecute());
    EXPECT_EQ(m_journal->QSpDocAccCnt.rowCount(), 1);
    EXPECT_EQ(m_journal->QSpDocAccCnt.field(QStringLiteral("NAME")).toString(), QStringLiteral("Окно"));
    // The wizard's line has quantity 2, so the order counts 2 products although only one line was
    // added.
    EXPECT_EQ(m_journal->QSpDocAccZag.field(QStringLiteral("KOL_IZD")).toInt(), 2) << "the journal row read again";
    EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 0);

    // A filling the books cannot build writes nothing.
    m_journal->Windows.CreateIzd = [&](int) {
        ++wizardCalls;
        TIzdWizardResult w;
        w.page = 3;
        // No filling with this id was put into the books. The editor hook would still accept at
        // this point, so the unchanged line count shows that the action stopped on its own.
        w.id_zapoln = 999;
        w.w = 600;
        w.h = 800;
        return std::optional<TIzdWizardResult>(w);
    };
    {
        MsgRecorder boxes;
        EXPECT_FALSE(m_journal->AIzdAddExecute());
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainFillingImpossible)});
        EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_cnt")).toInt(), 1);
    }

    // Another user's order, without right 15: refused before the wizard.
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 102));
    m_data.Rights[Right::EditOthersAccounts] = false;
    MsgRecorder boxes;
    EXPECT_FALSE(m_journal->AIzdAddExecute());
    // The three calls are the cancelled add, the accepted one and the impossible filling. A fourth
    // would mean that the wizard opened before the right was checked.
    EXPECT_EQ(wizardCalls, 3);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::OwnAccountsOnly)});
}

TEST_F(AccJournalIzd, DeletingTheSecondOfThreeLinesKeepsOneAndTwo)
{
    for (int i = 1; i <= 3; ++i)
        AddIzdToAcc(m_data.IBTransaction1, TEventScriptHooks{}, 101, TQXIzd(nullptr), "d", {}, {QStringLiteral("l%1").arg(i), 1, {}});
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 101));
    // The lines were added past the journal, so it has to read them before one can be picked.
    m_journal->RefreshAccCnt();
    ASSERT_EQ(m_journal->QSpDocAccCnt.rowCount(), 3);
    // Rows count from 0, so this is the second line, l2. Once it is deleted, l3 moves from number
    // 3 to 2 and the numbering has no gap.
    m_journal->QSpDocAccCnt.setCurrentRow(1);
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(m_journal->AIzdDelExecute());
    ASSERT_EQ(m_journal->QSpDocAccCnt.rowCount(), 2);
    EXPECT_EQ(m_journal->QSpDocAccCnt.value(0, QStringLiteral("NAME")).toString(), QStringLiteral("l1"));
    EXPECT_EQ(m_journal->QSpDocAccCnt.value(1, QStringLiteral("NAME")).toString(), QStringLiteral("l3"));
    EXPECT_EQ(m_journal->QSpDocAccCnt.value(1, QStringLiteral("ORDNO")).toInt(), 2);
}

TEST_F(AccJournalIzd, TheLineDialogRescalesAccessoriesAndRepricesEvenWhenCancelled)
{
    const int idStr = AddIzdToAcc(m_data.IBTransaction1, TEventScriptHooks{}, 101, TQXIzd(nullptr), "d", {}, {QStringLiteral("l"), 3, {}});
    exec(QStringLiteral("insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, spr_vid, id_detal, zena_exp, "
                        "kol, koeff) values (101, :s, 1, 1, 1, 1, 10, 1, 1)"),
         {{"s", idStr}});
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, kol, cnt) values (101, 1, :s, 3, 2)"),
         {{"s", idStr}});
    // A deliberately wrong price. Repricing replaces it with 10 * 2 = 20, the part's price times
    // the order's rate, so the check below can tell that it ran.
    exec(QStringLiteral("update doc_acc_cnt set zena_exp = 1 where id_str = :s"), {{"s", idStr}});
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 101));
    m_journal->RefreshAccCnt();

    // Cancelled: nothing edited, but the line and the order are repriced.
    m_journal->Windows.EditAccCnt = [](Dataset &) { return std::optional<TAccCntDialogResult>(); };
    // False here reports only that nothing was edited; the new price is committed all the same.
    EXPECT_FALSE(m_journal->AIzdModExecute());
    EXPECT_EQ(published(QStringLiteral("select zena_exp from doc_acc_cnt where id_doc = 101")).toDouble(), 20);

    // The dialog raises the quantity from 3 to 6 and asks for the accessories to follow. Their
    // count goes from 2 to 2 * 6 / 3 = 4, and the order's sum becomes 20 * 6 = 120. The old
    // quantity has to be passed back, because the field already holds the new one.
    m_journal->Windows.EditAccCnt = [](Dataset &cnt) {
        cnt.setField(QStringLiteral("KOL"), 6);
        TAccCntDialogResult r;
        r.changeAksCnt = true;
        r.oldKol = 3;
        return std::optional<TAccCntDialogResult>(r);
    };
    ASSERT_TRUE(m_journal->AIzdModExecute());
    EXPECT_EQ(published(QStringLiteral("select cnt from doc_acc_cnt_aks where id_doc = 101")).toInt(), 4);
    EXPECT_EQ(published(QStringLiteral("select syma from doc_acc_zag where id_doc = 101")).toDouble(), 120);
    EXPECT_EQ(m_journal->QSpDocAccCnt.field(QStringLiteral("KOL")).toInt(), 6);
    EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 0);
}

// Another workstation deleted the current line after this journal read it:
// redrawing or changing it says so before any window opens (the work done
// there would go nowhere), and the lines are read again.
TEST_F(AccJournalIzd, ALineDeletedElsewhereOpensNoWindow)
{
    struct Case
    {
        const char *name;
        std::function<bool(TAccJournal &)> action;
    };
    const Case cases[] = {
        {"redraw", [](TAccJournal &j) { return j.AIzdMakeExecute(); }},
        {"change", [](TAccJournal &j) { return j.AIzdModExecute(); }},
    };
    for (const Case &c : cases) {
        exec(QStringLiteral("delete from doc_acc_cnt"));
        const int gone = AddIzdToAcc(m_data.IBTransaction1, TEventScriptHooks{}, 101, TQXIzd(nullptr), "d", {},
                                     {QStringLiteral("gone"), 1, {}});
        // The neighbour has quantity 2 and the dialog below would set 7, so a change that landed
        // on the wrong line would show in the quantities read at the end.
        AddIzdToAcc(m_data.IBTransaction1, TEventScriptHooks{}, 101, TQXIzd(nullptr), "d", {}, {QStringLiteral("kept"), 2, {}});
        ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 101)) << c.name;
        m_journal->RefreshAccCnt();
        ASSERT_TRUE(m_journal->QSpDocAccCnt.locate(QStringLiteral("ID_STR"), gone)) << c.name;
        {
            fb::Connection other(s_db->params());
            fb::Transaction tr(other);
            fb::Query q(tr, QStringLiteral("delete from doc_acc_cnt where id_doc = 101 and id_str = :s"));
            q.setParam(QStringLiteral("s"), gone);
            q.execute();
            tr.commit();
        }
        // Counts both windows together, as either action opening any of them is a failure.
        int windows = 0;
        m_journal->Windows.EditIzd = [&](const QByteArray &, double, double) {
            ++windows;
            return std::optional<TIzdEditResult>();
        };
        m_journal->Windows.EditAccCnt = [&](Dataset &cnt) {
            ++windows;
            cnt.setField(QStringLiteral("KOL"), 7);
            return std::optional<TAccCntDialogResult>(TAccCntDialogResult{});
        };
        MsgRecorder boxes;
        EXPECT_FALSE(c.action(*m_journal)) << c.name;
        EXPECT_EQ(windows, 0) << c.name;
        // The message names the order and the deleted line, not the line that took its place in
        // the journal.
        EXPECT_EQ(boxes.texts(), QStringList{msgFormat(MsgId::RecalcProductNotFound, 101, gone)}) << c.name;
        EXPECT_EQ(m_journal->QSpDocAccCnt.rowCount(), 1) << c.name << ": the lines read again";
        EXPECT_EQ(published(QStringLiteral("select list(kol) from doc_acc_cnt where id_doc = 101")).toString(),
                  QStringLiteral("2"))
            << c.name;
        EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 0) << c.name;
    }
}

} // namespace
