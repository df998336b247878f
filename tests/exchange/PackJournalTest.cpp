/*
 * Tests the rules for packages of orders and the journal and choice windows built on them, against
 * a real database. Tests set up orders and packages, then either call the package functions
 * directly or trigger the windows' actions, while `boxes` records the messages and supplies the
 * answers. Another workstation is played by a second connection to the same database; where
 * locking matters, its transaction stays open across the call being tested. Results are read back
 * with plain SQL, so a window that merely looks right does not pass.
 */
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "exchange/FrmPackJournal.h"
#include "exchange/PackJournal.h"
#include "orders/AccJournalTotals.h"
#include "orders/AccPackActions.h"
#include "platform/grid/GridView.h"
#include "tests/orders/MainWindowFixture.h"
#include "orders/EventScripts.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"
#include "platform/fb/Transaction.h"
#include "platform/text/NumberFormat.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace exchange;

namespace {

// The tests use fixed order ids such as 1 and 2 and often count whole tables without a filter, so
// they depend on TearDown leaving no orders or packages behind. Tests that loop over cases clear
// the tables themselves, since TearDown runs once per test and not per case.
class PackJournal : public MainWindowTest
{
protected:
    void TearDown() override
    {
        // Packages go before orders, because package lines point at orders. Only the header tables
        // are named; the tests count on the line rows going with them.
        for (const char *table : {"doc_pack_zag", "doc_acc_zag"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        MainWindowTest::TearDown();
    }
    // An order of `lines` lines of one product each.
    void order(int id, int depno, int lines)
    {
        // The id serves as the order number as well.
        exec(QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DEPNO, DOCNUM, DOCDATE, KURS) values (:id, :d, :id, "
                            "'2026-03-01', 1)"),
             {{"id", id}, {"d", depno}});
        // Each line has a quantity of 1, so `lines` is also the number of products the size limit
        // counts.
        for (int s = 1; s <= lines; ++s)
            exec(QStringLiteral("insert into DOC_ACC_CNT (ID_DOC, ID_STR, ORDNO, KOL) values (:id, :s, :s, 1)"),
                 {{"id", id}, {"s", s}});
    }
    // Grants everything; a test that needs a right to be missing switches that one off afterwards.
    void allRights()
    {
        m_data.Rights.fill(true);
    }
    // An answer must be queued before the action that asks is triggered, because the action runs
    // through to its end inside trigger().
    MsgRecorder boxes;
};

// Follows two packages through adding, sending, unsending, removal and deletion. The steps build
// on one another: the refusals need the package sent, and the final count needs order 1 still
// inside when the package is deleted.
TEST_F(PackJournal, PackagesAreNumberedByTheGeneratorAndASentOneIsLocked)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    const int first = InsertPackage(tr, {5, QDate(2026, 3, 1), QStringLiteral("дилер"), 10});
    const int second = CreatePackageForChoice(tr, QDate(2026, 3, 2));
    EXPECT_GT(second, first);
    // This package was given only a date; its number is expected to be its id plus one, so id 8
    // would have number 9.
    EXPECT_EQ(scalar(QStringLiteral("select DOCNUM from DOC_PACK_ZAG where ID_DOC = :id"), {{"id", second}}).toInt(), second + 1);
    order(1, 3, 1);
    order(2, 4, 1);
    EXPECT_EQ(AddAccsToPack(tr, first, {1, 2}).added, 2);
    // An order can be in one package at a time. Adding it to another is not an error; it just adds
    // nothing, and the count of packed orders below stays at 2.
    EXPECT_EQ(AddAccsToPack(tr, second, {1}).added, 0) << "already in a package";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DOC_ACC_ZAG where IS_PACK = 1")).toInt(), 2);
    // 0 means the package has no single department: order 1 is of department 3, order 2 of
    // department 4.
    EXPECT_EQ(PackageDepno(tr, first), 0) << "two departments";

    MarkPackageSent(tr, first, PackSentMail, QDateTime(QDate(2026, 3, 3), QTime(10, 0)));
    EXPECT_EQ(DeletePackage(tr, first), PackChange::Sent);
    EXPECT_EQ(RemoveFromPackage(tr, first, 1), PackChange::Sent);
    MarkPackageUnsent(tr, first);
    EXPECT_EQ(RemoveFromPackage(tr, first, 2), PackChange::Done);
    // With order 2 taken out only department 3 is left, so the package has a department again.
    EXPECT_EQ(PackageDepno(tr, first), 3);
    EXPECT_EQ(DeletePackage(tr, first), PackChange::Done);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DOC_ACC_ZAG where IS_PACK = 1")).toInt(), 0)
        << "the orders leave the deleted package";
}

TEST_F(PackJournal, SizeLimitAndFileName)
{
    // The arguments are the maximum, the products already inside and those to be added. A maximum
    // of 0 sets no limit, so 500 + 10 fits; with a maximum of 10, 8 + 3 = 11 is too many and 8 + 2
    // = 10 just fits.
    EXPECT_TRUE(PackageHasRoom(0, 500, 10));
    EXPECT_FALSE(PackageHasRoom(10, 8, 3));
    EXPECT_TRUE(PackageHasRoom(10, 8, 2));
    QTemporaryDir dir;
    EXPECT_EQ(PackFileName(dir.path(), QStringLiteral("/opt/zb"), 7, 3), QDir(dir.path()).filePath(QStringLiteral("Pack № 7 dep 3.zip")));
    // The subfolder "gone" is never created, so the name falls back to the second folder.
    EXPECT_EQ(PackFileName(dir.filePath(QStringLiteral("gone")), QStringLiteral("/opt/zb"), 7, 3),
              QStringLiteral("/opt/zb/Pack № 7 dep 3.zip"));
    // "В файл" and "По почте" name the file as their window names the package.
    EXPECT_EQ(PackInfoText(7, 3), QStringLiteral("Пакет № 7 Отдел 3"));
    EXPECT_EQ(PackFileFileName(QStringLiteral("/opt/zb"), 7, 3), QStringLiteral("/opt/zb/Пакет № 7 Отдел 3.zip"));
}

// The package takes 10 products and holds 8. Asking for 3 more must be refused with the window
// left open, and asking for 2 must be accepted, since reaching the maximum exactly is allowed.
TEST_F(PackJournal, ChoiceRefusesAPackageWithoutRoom)
{
    allRights();
    const int id = InsertPackage(m_data.IBTransaction1, {1, QDate::currentDate(), {}, 10});
    order(1, 3, 8);
    AddAccsToPack(m_data.IBTransaction1, id, {1});
    {
        // The second argument is the number of products to be placed, which the label repeats. The
        // block closes this window before the next one is opened.
        TFrmSelectPack choice(m_data, 3, nullptr);
        choice.show();
        EXPECT_EQ(choice.LInfo->text(), QStringLiteral("Выбрано 3 изделий для отправки в пакет"));
        choice.AAddInPack->trigger();
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Превышено максимальное количество изделий в пакете. "
                                                            "Отправка в этот пакет невозможна")});
        EXPECT_TRUE(choice.isVisible());
    }
    TFrmSelectPack choice(m_data, 2, nullptr);
    choice.show();
    choice.AAddInPack->trigger();
    EXPECT_EQ(choice.result(), QDialog::Accepted);
    // The caller learns the chosen package from ChosenId after the dialog was accepted.
    EXPECT_EQ(choice.ChosenId(), id);
}

TEST_F(PackJournal, JournalLocksASentPackageAndTakesTheSendingBackOnlyWithTheRights)
{
    allRights();
    const int id = InsertPackage(m_data.IBTransaction1, {1, QDate(2026, 3, 1), QStringLiteral("в цех"), 0});
    order(1, 3, 2);
    AddAccsToPack(m_data.IBTransaction1, id, {1});
    MarkPackageSent(m_data.IBTransaction1, id, PackSentMail, QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    // Set directly in the table and before the journal is created, so that the journal reads this
    // sum. Four decimals make the rounding visible.
    exec(QStringLiteral("update DOC_ACC_ZAG set SYMA = 35669.5644 where ID_DOC = 1"));
    const TEventScriptHooks noWindow;
    TFrmJurnPackAccZag journal(m_data, noWindow, nullptr, QDate(2026, 3, 1), QDate(2026, 3, 31), nullptr);
    journal.resize(1000, 600);
    journal.show();
    ASSERT_EQ(journal.CurrentId(), id);
    EXPECT_EQ(journal.QSpDocPackCnt.rowCount(), 1);
    // Sums in the money format of the order journal.
    for (GridView *grid : {journal.GrdZag, journal.GrdCnt}) {
        // The two grids show the same sum under different column names; the package holds one
        // order, so its total equals the order's sum.
        const int column = grid->columnByName(grid == journal.GrdZag ? QStringLiteral("ColSYMA_ACC")
                                                                     : QStringLiteral("ColSYMA"));
        EXPECT_EQ(grid->gridModel()->data(grid->gridModel()->index(0, column)).toString(), AccMoneyText(35669.5644));
    }
    // The loop compares the grids with the formatter's own output, which would also agree if the
    // formatter were wrong. This checks the rounding to two decimals by itself; only the end is
    // compared, which leaves the thousands separator out.
    EXPECT_TRUE(AccMoneyText(35669.5644).endsWith(QLatin1String("669.56")));
    EXPECT_FALSE(journal.AZagDel->isEnabled());
    EXPECT_FALSE(journal.ACntDel->isEnabled());
    EXPECT_TRUE(journal.AUnSend->isEnabled());

    QTemporaryDir temp;
    // With ZB_SHOTS_DIR set the picture is kept there; otherwise it goes to the temporary folder
    // and disappears with it.
    const QString shots = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : temp.path();
    journal.grab().save(QDir(shots).filePath(QStringLiteral("pack_journal.png")));

    // Right 91 without right 37 enables the action, which then refuses.
    m_data.Rights[Right::ManagePackages] = false;
    journal.AUnSend->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("У Вас нет прав изменять отправленные пакеты")});
    // Still the kind stored for sending by mail, so the refusal changed nothing.
    EXPECT_EQ(scalar(QStringLiteral("select VID_SEND from DOC_PACK_ZAG")).toInt(), 2);
    m_data.Rights[Right::ManagePackages] = true;
    // With the right restored, the action asks first, and the queued Yes lets it clear the
    // sending.
    boxes.queueAnswer(MsgAnswer::Yes);
    journal.AUnSend->trigger();
    EXPECT_TRUE(scalar(QStringLiteral("select DATE_SEND from DOC_PACK_ZAG")).isNull());
    // The same journal has to unlock without being reopened; the next step triggers this very
    // action.
    EXPECT_TRUE(journal.ACntDel->isEnabled());
    boxes.queueAnswer(MsgAnswer::Yes);
    journal.ACntDel->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DOC_PACK_CNT")).toInt(), 0);
}

// A package is open only while both its sending columns say so (no time of
// a sending, kind 0 or none); either one set makes it sent for every rule
// alike: the adding, the journal's delete and take-out, the journal's
// actions and the choice window.
TEST_F(PackJournal, EveryRuleJudgesASentPackageByBothColumns)
{
    struct Case
    {
        const char *dateSend; // null: none
        // Empty stands for NULL in the column, which is to be told apart from a stored 0.
        std::optional<int> vidSend;
        bool sent;
    };
    const Case cases[] = {
        {nullptr, std::nullopt, false},        {nullptr, 0, false},
        {"2026-03-02 09:30", 0, true},         {"2026-03-02 09:30", std::nullopt, true},
        {nullptr, PackSentFile, true},         {nullptr, PackSentCloud, true},
        {"2026-03-02 09:30", PackSentMail, true},
    };
    allRights();
    order(1, 3, 1);
    order(2, 3, 1);
    const TEventScriptHooks noWindow;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("%1/%2").arg(c.dateSend ? c.dateSend : "null",
                                                         c.vidSend ? QString::number(*c.vidSend) : QStringLiteral("null"));
        // A package judged as sent survives the DeletePackage at the end of its case, so it is
        // removed here by SQL. Order 1 has to be free again after that, as the assertion on the
        // adding checks.
        exec(QStringLiteral("delete from DOC_PACK_ZAG"));
        const int id = InsertPackage(m_data.IBTransaction1, {1, QDate(2026, 3, 1), {}, 0});
        ASSERT_EQ(AddAccsToPack(m_data.IBTransaction1, id, {1}).added, 1);
        // Plain SQL can set one column without the other, which the half-filled cases need. The
        // cast gives the bound text, or NULL, the type of a timestamp.
        exec(QStringLiteral("update DOC_PACK_ZAG set DATE_SEND = cast(:d as timestamp), VID_SEND = :v"),
             {{"d", c.dateSend ? QVariant(QString::fromLatin1(c.dateSend)) : QVariant()},
              {"v", c.vidSend ? QVariant(*c.vidSend) : QVariant()}});
        {
            TFrmSelectPack choice(m_data, 1, nullptr);
            EXPECT_EQ(choice.QSpPack.rowCount(), c.sent ? 0 : 1) << qPrintable(name) << ": offered by the choice window";
        }
        {
            TFrmJurnPackAccZag journal(m_data, noWindow, nullptr, QDate(2026, 3, 1), QDate(2026, 3, 31), nullptr);
            // The window is not shown in this test, so the state of the actions is brought up to
            // date by an explicit call.
            journal.EnableActions();
            ASSERT_EQ(journal.CurrentId(), id) << qPrintable(name);
            EXPECT_EQ(journal.AZagDel->isEnabled(), !c.sent) << qPrintable(name);
            EXPECT_EQ(journal.ACntDel->isEnabled(), !c.sent) << qPrintable(name);
            EXPECT_EQ(journal.AUnSend->isEnabled(), c.sent) << qPrintable(name);
        }
        const PackChange change = c.sent ? PackChange::Sent : PackChange::Done;
        // The order of the calls matters for an open package: order 2 goes in, order 1 comes out,
        // then the package is deleted, leaving a count of 0. For a sent one all three are refused
        // and the count stays 1.
        EXPECT_EQ(AddAccsToPack(m_data.IBTransaction1, id, {2}).outcome,
                  c.sent ? PackAddition::Sent : PackAddition::Added)
            << qPrintable(name);
        EXPECT_EQ(RemoveFromPackage(m_data.IBTransaction1, id, 1), change) << qPrintable(name);
        EXPECT_EQ(DeletePackage(m_data.IBTransaction1, id), change) << qPrintable(name);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from DOC_PACK_ZAG")).toInt(), c.sent ? 1 : 0)
            << qPrintable(name);
    }
}

// The program shows its dates, month names and sums in Russian also where
// the system's locale is another: under LANG=C.UTF-8 Qt takes the C locale,
// and the start of the program makes the Russian one its own.
TEST_F(PackJournal, PeriodAndSumsAreRussianWhateverTheSystemsLocale)
{
    allRights();
    const int id = InsertPackage(m_data.IBTransaction1, {1, QDate(2026, 3, 1), QString(), 0});
    order(1, 3, 1);
    AddAccsToPack(m_data.IBTransaction1, id, {1});
    exec(QStringLiteral("update DOC_ACC_ZAG set SYMA = 1235669.5644 where ID_DOC = 1"));

    const QLocale before;
    // Runs on leaving the test, also after a failed assertion, so later tests in the same process
    // keep the default locale they expect.
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    // Starting from the C locale makes sure that the Russian texts come from UseRussianLocale and
    // not from the machine's settings. The journal is created only afterwards, because a Qt widget
    // without a parent takes the default locale when it is created.
    QLocale::setDefault(QLocale::c());
    UseRussianLocale();
    const TEventScriptHooks noWindow;
    TFrmJurnPackAccZag journal(m_data, noWindow, nullptr, QDate(2026, 3, 1), QDate(2026, 3, 31), nullptr);
    journal.show();
    EXPECT_EQ(journal.CalBeg->text(), QStringLiteral("01 марта 2026"));
    EXPECT_EQ(journal.CalEnd->text(), QStringLiteral("31 марта 2026"));
    // In a date the month stands in the genitive, "марта"; the calendar's heading needs the
    // standalone form, "март".
    EXPECT_EQ(journal.CalBeg->calendarWidget()->locale().standaloneMonthName(3), QStringLiteral("март"));
    const int column = journal.GrdZag->columnByName(QStringLiteral("ColSYMA_ACC"));
    // Thousands are separated by no-break spaces and decimals by a comma, so 1235669.5644 is
    // rounded and shown as 1 235 669,56.
    EXPECT_EQ(journal.GrdZag->gridModel()->data(journal.GrdZag->gridModel()->index(0, column)).toString(),
              QStringLiteral("1\u00A0235\u00A0669,56"));
}


// Another workstation deleted the package (or took the order out of it)
// after this journal read it: each action says the row is gone instead of
// quietly writing nothing, and the journal lets it go.
// Two workstations add orders to one package at the same moment: the second
// is refused while the first is at it, and afterwards judged by the count the
// first left, so both cannot pass the package's maximum.
TEST_F(PackJournal, TwoWorkstationsAddingAtOnceCannotBothPassTheMaximum)
{
    order(1, 3, 2);
    order(2, 3, 2);
    // The maximum is 3 and both orders have 2 products: either fits alone, but together they make
    // 4.
    const int id = InsertPackage(m_data.IBTransaction1, {1, QDate(2026, 3, 1), {}, 3});
    fb::Connection other(s_db->params());
    // Declared after its connection, so it is destroyed first.
    fb::Transaction elsewhere(other);
    {
        fb::Savepoint adding(elsewhere); // the other's unit, not yet committed
        EXPECT_EQ(AddAccsToPack(elsewhere, id, {1}).added, 1);
        // Passing without an exception is the failure here: it would mean that the second adding
        // had not noticed the first.
        try {
            AddAccsToPack(m_data.IBTransaction1, id, {2});
            ADD_FAILURE() << "added beside the other's adding";
        } catch (const fb::Error &e) {
            EXPECT_EQ(e.kind(), fb::ErrorKind::LockConflict) << e.what();
        }
        // Releasing the savepoint keeps its work as part of the transaction; the change becomes
        // visible to others only with the commit below.
        adding.release();
    }
    elsewhere.commit();
    // Now the count includes the first order, and 2 + 2 exceeds 3. The refusal is an ordinary
    // result this time, not an exception.
    const PackAddition second = AddAccsToPack(m_data.IBTransaction1, id, {2});
    EXPECT_EQ(second.outcome, PackAddition::Full);
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(scalar(QStringLiteral("select list(ID_DOC_ACC) from DOC_PACK_CNT")).toString(), QStringLiteral("1"));
}

// Another workstation is marking the package sent (its contents already
// written out): taking an order out or deleting the package waits for it
// instead of changing what was sent, and afterwards finds it sent.
TEST_F(PackJournal, ChangingAPackageWhileAnotherMarksItSentIsRefused)
{
    struct Case
    {
        const char *name;
        // Takes the transaction and the package id, so the same operation can be run during the
        // other's sending and again after it.
        std::function<PackChange(fb::Transaction &, int)> change;
    };
    const Case cases[] = {
        {"take an order out", [](fb::Transaction &tr, int id) { return RemoveFromPackage(tr, id, 1); }},
        {"delete the package", [](fb::Transaction &tr, int id) { return DeletePackage(tr, id); }},
    };
    for (const Case &c : cases) {
        order(1, 3, 1);
        const int id = InsertPackage(m_data.IBTransaction1, {1, QDate(2026, 3, 1), {}, 0});
        ASSERT_EQ(AddAccsToPack(m_data.IBTransaction1, id, {1}).added, 1) << c.name;
        fb::Connection other(s_db->params());
        fb::Transaction elsewhere(other);
        {
            fb::Savepoint sending(elsewhere); // the other's unit, not yet committed
            // Asserted, because without this uncommitted change there would be no lock for the
            // operation to meet.
            ASSERT_TRUE(MarkPackageSent(elsewhere, id, PackSentFile, QDateTime(QDate(2026, 3, 2), QTime(9, 30))));
            try {
                c.change(m_data.IBTransaction1, id);
                ADD_FAILURE() << c.name << ": changed beside the other's sending";
            } catch (const fb::Error &e) {
                // The kind is checked too, so that an unrelated database error does not count as
                // the expected refusal.
                EXPECT_EQ(e.kind(), fb::ErrorKind::LockConflict) << c.name << ": " << e.what();
            }
            sending.release();
        }
        elsewhere.commit();
        // The same call repeated after the commit must see the other's sending and return Sent,
        // with order 1 still in the package.
        EXPECT_EQ(c.change(m_data.IBTransaction1, id), PackChange::Sent) << c.name;
        EXPECT_EQ(scalar(QStringLiteral("select list(ID_DOC_ACC) from DOC_PACK_CNT where ID_DOC = :p"), {{"p", id}})
                      .toString(),
                  QStringLiteral("1"))
            << c.name;
        // The next case creates order 1 anew, so both tables have to be empty by then.
        exec(QStringLiteral("delete from doc_pack_zag"));
        exec(QStringLiteral("delete from doc_acc_zag"));
    }
}

// Another workstation adds an order to the package while its contents are
// being written out: the adding is refused until the package is marked sent
// (or the sending given up), so a sent package holds what was sent.
TEST_F(PackJournal, AddingToAPackageBeingSentIsRefused)
{
    struct Case
    {
        const char *name;
        // Also what the replaced SendPackage returns to the journal.
        std::optional<PackSendKind> sent; // none: the window is cancelled
        int vidSend;
        QString contents;
    };
    const Case cases[] = {
        {"sent to a file", PackSentFile, 1, QStringLiteral("1")},
        {"cancelled", std::nullopt, 0, QStringLiteral("1,2")},
    };
    allRights();
    const TEventScriptHooks noWindow;
    for (const Case &c : cases) {
        order(1, 3, 1);
        order(2, 3, 1);
        const int id = InsertPackage(m_data.IBTransaction1, {1, QDate(2026, 3, 1), {}, 0});
        ASSERT_EQ(AddAccsToPack(m_data.IBTransaction1, id, {1}).added, 1) << c.name;
        TFrmJurnPackAccZag journal(m_data, noWindow, nullptr, QDate(2026, 3, 1), QDate(2026, 3, 31), nullptr);
        fb::Connection other(s_db->params());
        fb::Transaction elsewhere(other);
        // Stays empty if the adding raises no error, so the comparison after the trigger fails in
        // that case as well.
        std::optional<fb::ErrorKind> refused;
        // Replaces the sending window. The journal calls it in the middle of ASavePack, which
        // places the other workstation's adding exactly between the start of the sending and its
        // end, without threads or waiting.
        journal.SendPackage = [&](QWidget *, int, bool, bool) {
            try {
                AddAccsToPack(elsewhere, id, {2});
            } catch (const fb::Error &e) {
                refused = e.kind();
            }
            return c.sent;
        };
        journal.EnableActions();
        ASSERT_EQ(journal.CurrentId(), id) << c.name;
        journal.ASavePack->trigger();
        EXPECT_EQ(refused, fb::ErrorKind::LockConflict) << c.name;
        // After a cancelled sending the adding that was refused is tried again in the same
        // transaction. Its success shows that the lock ended with the sending, and it is why this
        // case expects the contents "1,2".
        if (!c.sent) {
            EXPECT_EQ(AddAccsToPack(elsewhere, id, {2}).added, 1) << c.name << ": the lock outlived the sending";
        }
        // The checks below read through another transaction and see order 2 only once this one is
        // committed.
        elsewhere.commit();
        EXPECT_EQ(scalar(QStringLiteral("select coalesce(VID_SEND, 0) from DOC_PACK_ZAG where ID_DOC = :p"), {{"p", id}})
                      .toInt(),
                  c.vidSend)
            << c.name;
        // The inner query sorts by line so that the list has a predictable order to compare with.
        EXPECT_EQ(scalar(QStringLiteral("select list(ID_DOC_ACC) from (select ID_DOC_ACC from DOC_PACK_CNT where "
                                        "ID_DOC = :p order by ID_STR)"),
                         {{"p", id}})
                      .toString(),
                  c.contents)
            << c.name;
        // A conflict on the other workstation must not raise a message on this one.
        EXPECT_EQ(boxes.texts(), QStringList()) << c.name;
        exec(QStringLiteral("delete from doc_pack_zag"));
        exec(QStringLiteral("delete from doc_acc_zag"));
    }
}

TEST_F(PackJournal, APackageDeletedElsewhereSaysItIsGone)
{
    struct Case
    {
        const char *name;
        const char *action;
        bool sent;
        bool whileEditing; // the header window is open when the other deletes
        // The SQL the other workstation runs: it deletes either the package or just its line.
        const char *elsewhere;
        QStringList messages;
    };
    const QString gone = msg(MsgId::MainRowNotFound);
    const char *deletePack = "delete from DOC_PACK_ZAG";
    // Actions that ask first are expected to show their question and then the message that the row
    // is gone. Changing and sending to a file ask nothing, so there only the message appears.
    const Case cases[] = {
        {"change", "AZagMod", false, false, deletePack, {gone}},
        {"change, while editing", "AZagMod", false, true, deletePack, {gone}},
        {"delete", "AZagDel", false, false, deletePack, {msg(MsgId::PackageAskDelete), gone}},
        {"take the order out", "ACntDel", false, false, deletePack, {msg(MsgId::PackageAskRemoveOrder), gone}},
        {"take out an order taken out", "ACntDel", false, false, "delete from DOC_PACK_CNT",
         {msg(MsgId::PackageAskRemoveOrder), gone}},
        {"mark not sent", "AUnSend", true, false, deletePack, {msg(MsgId::PackageAskMarkUnsent), gone}},
        {"send to a file", "ASavePack", false, false, deletePack, {gone}},
    };
    allRights();
    // One order serves all the cases, as only packages are deleted between them.
    order(1, 3, 2);
    const TEventScriptHooks noWindow;
    for (const Case &c : cases) {
        exec(QStringLiteral("delete from DOC_PACK_ZAG"));
        const int id = InsertPackage(m_data.IBTransaction1, {1, QDate(2026, 3, 1), QStringLiteral("в цех"), 0});
        AddAccsToPack(m_data.IBTransaction1, id, {1});
        if (c.sent)
            MarkPackageSent(m_data.IBTransaction1, id, PackSentMail, QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
        TFrmJurnPackAccZag journal(m_data, noWindow, nullptr, QDate(2026, 3, 1), QDate(2026, 3, 31), nullptr);
        bool sending = false;
        // Should stay uncalled. It reports success if it is called, so a journal that went on
        // regardless would be caught by the flag.
        journal.SendPackage = [&sending](QWidget *, int, bool, bool) {
            sending = true;
            return std::optional<PackSendKind>(PackSentFile);
        };
        journal.EnableActions();
        journal.show();
        ASSERT_EQ(journal.CurrentId(), id) << c.name;
        // Commits and closes the connection before it returns, so the journal meets a finished
        // deletion and not a lock.
        const auto elsewhere = [&c] {
            fb::Connection other(s_db->params());
            fb::Transaction tr(other);
            fb::Query(tr, QLatin1String(c.elsewhere)).execute();
            tr.commit();
        };
        // The header window, when it opens: while editing, the other deletes
        // and OK is pressed; else it is closed, so that the test fails
        // instead of waiting. The timer ends with the case.
        bool edited = false;
        QTimer header;
        header.setSingleShot(true);
        QObject::connect(&header, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            auto *window = qobject_cast<TFrmEDocPackAccZag *>(w);
            // No header window opened, as in the cases for deleting or removing; `edited` then
            // stays false.
            if (!w)
                return;
            edited = true;
            if (c.whileEditing && window) {
                // Gives the window a changed value to save, so that accepting it has to touch the
                // deleted row.
                window->EKomment->setText(QStringLiteral("изменён"));
                elsewhere();
                window->accept();
            } else {
                w->close();
            }
        });
        // The timer can fire only when events are processed. If the action opens the header
        // window, that happens inside the window's own event loop, while trigger() is still
        // waiting.
        header.start(0);
        // The journal has already read the package, so from here on it shows a row that no longer
        // exists.
        if (!c.whileEditing)
            elsewhere();
        boxes.clear();
        boxes.queueAnswer(MsgAnswer::Yes);
        journal.findChild<QAction *>(QLatin1String(c.action))->trigger();
        EXPECT_EQ(boxes.texts(), c.messages) << c.name;
        EXPECT_EQ(edited, c.whileEditing) << c.name;
        EXPECT_FALSE(sending) << c.name << ": nothing is sent for a package that is not there";
        // The table must be empty exactly when the other deleted the package. This catches an
        // action that inserts it again, and in the case where only the line was deleted it checks
        // that the package is still there.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from DOC_PACK_ZAG")).toInt() == 0,
                  QLatin1String(c.elsewhere) == QLatin1String(deletePack))
            << c.name << ": nothing written back";
        if (QLatin1String(c.elsewhere) == QLatin1String(deletePack)) {
            // 0 is the id when the journal has no current package.
            EXPECT_EQ(journal.CurrentId(), 0) << c.name << ": the journal let it go";
        }
    }
}

// Another workstation sent the package while this journal showed it open:
// deleting it or taking its order out changes nothing and says it is sent.
TEST_F(PackJournal, APackageSentElsewhereStaysAndSaysItIsSent)
{
    struct Case
    {
        const char *action;
        QString question;
    };
    const Case cases[] = {{"AZagDel", msg(MsgId::PackageAskDelete)}, {"ACntDel", msg(MsgId::PackageAskRemoveOrder)}};
    allRights();
    order(1, 3, 2);
    const TEventScriptHooks noWindow;
    for (const Case &c : cases) {
        exec(QStringLiteral("delete from DOC_PACK_ZAG"));
        const int id = InsertPackage(m_data.IBTransaction1, {1, QDate(2026, 3, 1), QStringLiteral("в цех"), 0});
        AddAccsToPack(m_data.IBTransaction1, id, {1});
        TFrmJurnPackAccZag journal(m_data, noWindow, nullptr, QDate(2026, 3, 1), QDate(2026, 3, 31), nullptr);
        journal.EnableActions();
        journal.show();
        QAction *action = journal.findChild<QAction *>(QLatin1String(c.action));
        // Makes sure that the journal still takes the package for open; a disabled action would do
        // nothing when triggered, and the test would not reach the check it is meant for.
        ASSERT_TRUE(action->isEnabled()) << c.action;
        {
            fb::Connection other(s_db->params());
            fb::Transaction tr(other);
            // No condition is needed, as the package table was emptied at the start of the case
            // and holds one row.
            fb::Query(tr, QStringLiteral("update DOC_PACK_ZAG set DATE_SEND = '2026-03-02 09:30', VID_SEND = 2")).execute();
            tr.commit();
        }
        boxes.clear();
        boxes.queueAnswer(MsgAnswer::Yes);
        action->trigger();
        // The question still appears, because the journal learns of the sending only when it tries
        // to carry out the change.
        EXPECT_EQ(boxes.texts(), (QStringList{c.question, msg(MsgId::PackageAlreadySent)})) << c.action;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from DOC_PACK_CNT where ID_DOC = :id"), {{"id", id}}).toInt(), 1)
            << c.action << ": the package and its order stay";
        // AZagDel is checked in both cases, since the refusal has to refresh the state of the
        // whole package and not just of the action that was used.
        EXPECT_FALSE(journal.findChild<QAction *>(QStringLiteral("AZagDel"))->isEnabled())
            << c.action << ": the journal shows it sent";
    }
}

} // namespace
