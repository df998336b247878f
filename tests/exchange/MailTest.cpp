#include "PackFixture.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/MsgBox.h"
#include "exchange/FrmMailObmen.h"
#include "exchange/Inbox.h"
#include "exchange/Mail.h"
#include "exchange/MailSending.h"
#include "exchange/PackArchive.h"
#include "exchange/PackWindows.h"
#include "orders/FrmMainBauart.h"
#include "orders/ProgramWindows.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/registry/Registry.h"
#include "tests/core/forms/NextModal.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempRegistry.h"
#include "orders/EventScripts.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace exchange;
using namespace packtest;

namespace {

// One of the test's loopback servers (tests/exchange/mail_server.py).
class LoopbackServer
{
public:
    explicit LoopbackServer(const QStringList &args)
    {
        m_process.start(QStringLiteral("python3"),
                        QStringList{TempDatabase::sourcePath(QStringLiteral("tests/exchange/mail_server.py"))} + args);
        QDeadlineTimer deadline(30000);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            m_process.waitForReadyRead(int(deadline.remainingTime()));
        port = m_process.readLine().trimmed().toInt();
    }
    ~LoopbackServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    int port = 0;

private:
    QProcess m_process;
};

MailAccount plainAccount(int smtpPort, int popPort)
{
    MailAccount a;
    a.login = QStringLiteral("dealer@example.org");
    a.password = QStringLiteral("s3cret-pass");
    a.smtpHost = a.popHost = QStringLiteral("127.0.0.1");
    a.smtpPort = smtpPort;
    a.popPort = popPort;
    a.allowPlain = true;
    return a;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A run of the test: its deadline short where a server is to misbehave.
struct TestRun : MailRun
{
    explicit TestRun(int deadlineMs = 60000) { deadline = std::chrono::milliseconds(deadlineMs); }
};

// Calls `check` every few milliseconds while the calling thread waits in a
// transfer, until it returns true.
class Poll
{
public:
    explicit Poll(std::function<bool()> check) : m_check(std::move(check))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_check())
                m_timer.stop();
        });
        m_timer.start(5);
    }

private:
    std::function<bool()> m_check;
    QTimer m_timer;
};

// The letter of a mail box folder, written as the server serves it.
void putLetter(const QTemporaryDir &box, const char *name, const QByteArray &letter)
{
    QFile f(QDir(box.path()).filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(letter);
}

QByteArray smallPackage(const QString &password = {}, int docnum = 5)
{
    const QByteArray xml = QStringLiteral("<?xml version=\"1.0\"?><Orvanex-barter_4><paket id_doc=\"9\" docdate=\"01.03.2026\" "
                                          "depno=\"5\" version=\"\"><materials/><zakaz docnum=\"%1\" depno=\"5\" "
                                          "docdate=\"01.03.2026\" kurs=\"1\"><pred name=\"Сидоров\" depno=\"5\"/></zakaz>"
                                          "</paket></Orvanex-barter_4>")
                               .arg(docnum)
                               .toUtf8();
    return PackZip(QStringLiteral("Pack 9 dep 5"), xml, password);
}

TEST(Mail, AccountKeepsItsPasswordSealedAndBadPortsReadAsTheDefaults)
{
    TempRegistry registry;
    ASSERT_TRUE(registry.isValid());
    MailAccount fresh = ReadMailAccount();
    EXPECT_TRUE(fresh.login.isNull());
    EXPECT_EQ(fresh.smtpPort, 25);
    EXPECT_EQ(fresh.popPort, 110);
    EXPECT_FALSE(fresh.canSend());

    MailAccount a = plainAccount(587, 995);
    a.login = QString(QLatin1String(""));
    EXPECT_TRUE(WriteMailAccount(a));
    const reg::Key key = reg::Key::open(QStringLiteral("Mail"));
    EXPECT_NE(key.readString(QStringLiteral("pass")), a.password);
    const MailAccount back = ReadMailAccount();
    EXPECT_EQ(back.password, a.password);
    EXPECT_EQ(back.smtpPort, 587);
    EXPECT_TRUE(back.canSend()) << "an empty login is there";

    reg::Key::create(QStringLiteral("Mail")).writeString(QStringLiteral("smtp_port"), QStringLiteral("abc"));
    EXPECT_EQ(ReadMailAccount().smtpPort, 25);

    // A settings file that may not be written: the account is not stored, and says so.
    const QString file = reg::fileName();
    OtherUser user({QFileInfo(file).path(), file});
    if (!user.ok())
        GTEST_SKIP() << "no switch to a user who is not root here";
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
    a.smtpHost = QStringLiteral("other.example.org");
    EXPECT_FALSE(WriteMailAccount(a));
    EXPECT_EQ(ReadMailAccount().smtpHost, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

TEST(Mail, LetterGoesOutWithItsSenderNameAndAttachment)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("letter"));
    LoopbackServer smtp({QStringLiteral("smtp"), out});
    ASSERT_GT(smtp.port, 0);
    const QByteArray archive = smallPackage();
    const QStringList to = ParseRecipients(QStringLiteral("Завод <factory@example.org>; office@example.org"));
    EXPECT_EQ(to, (QStringList{QStringLiteral("factory@example.org"), QStringLiteral("office@example.org")}));
    const MailAccount account = plainAccount(smtp.port, 0);
    TestRun run;
    QList<qint64> sent;
    run.progress = [&](qint64 done, qint64 total) {
        if (sent.isEmpty() || sent.last() != done)
            sent << done;
        EXPECT_GT(total, archive.size());
    };
    SendLetter(account, to, BuildPackLetter(account.login, to, 5, QStringLiteral("/tmp/x/Pack 9 dep 5.zip"), archive), run);
    EXPECT_FALSE(sent.isEmpty()) << "the bytes sent are reported";

    const ReceivedLetter letter = ParseLetter(readFile(out));
    EXPECT_EQ(letter.senderName, QStringLiteral("Zelko_Obmen Dep N 5"));
    EXPECT_EQ(letter.senderAddress, account.login);
    ASSERT_EQ(letter.attachments.size(), 1u);
    EXPECT_EQ(letter.attachments[0].fileName, QStringLiteral("Pack 9 dep 5.zip"));
    EXPECT_EQ(letter.attachments[0].content, archive);
    EXPECT_TRUE(readFile(out).contains("Subject: Send data from dep N 5"));
    EXPECT_TRUE(readFile(out).contains("multipart/mixed"));
    EXPECT_EQ(readFile(out + QStringLiteral(".helo")), QByteArray("EHLO Zelko"));
    EXPECT_EQ(readFile(out + QStringLiteral(".auth")), QByteArray("AUTH PLAIN ") + QByteArray("\0dealer@example.org\0s3cret-pass", 31).toBase64());
    EXPECT_TRUE(readFile(out + QStringLiteral(".env")).contains("MAIL FROM:<dealer@example.org>"));
}

// The reason of a failed send, as the user reads it.
QString sendFailure(const MailAccount &account, const QByteArray &letter)
{
    TestRun run;
    try {
        SendLetter(account, {QStringLiteral("a@b.c")}, letter, run);
    } catch (const MailError &e) {
        return e.text();
    }
    return QStringLiteral("sent");
}

// Each failure reads in words of the message table, never in libcurl's English.
// A letter of many tiny parts costs the MIME reader kilobytes a part, fifty
// times the letter: such a letter is not taken apart. An exchange letter has
// a part for its one package, and its base64 lines never begin with "--".
TEST(Mail, ALetterOfMorePartsThanAnExchangeLetterCouldHoldIsNotTakenApart)
{
    const QByteArray head = "From: Zelko_Obmen Dep N 5 <dealer@example.org>\r\nMIME-Version: 1.0\r\n";
    const QByteArray part = "Content-Type: application/x-zip-compressed\r\n"
                            "Content-Disposition: attachment; filename=\"a.zip\"\r\n\r\nUEsF\r\n";
    QByteArray flat = head + "Content-Type: multipart/mixed; boundary=\"q\"\r\n\r\n";
    for (int i = 0; i <= MaxLetterParts; ++i)
        flat += "--q\r\n" + part;
    flat += "--q--\r\n";
    // Each level a multipart of its own, the package at the bottom.
    constexpr int levels = 2 * MaxLetterParts;
    QByteArray nested = head;
    for (int i = 0; i < levels; ++i)
        nested += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n--b" +
                  QByteArray::number(i) + "\r\n";
    nested += part;
    for (int i = levels - 1; i >= 0; --i)
        nested += "--b" + QByteArray::number(i) + "--\r\n";
    for (const QByteArray &letter : {flat, nested}) {
        SCOPED_TRACE(letter.left(200).toStdString());
        const ReceivedLetter read = ParseLetter(letter);
        EXPECT_TRUE(read.attachments.empty());
    }
    // The program's own letter with the largest package it sends.
    const QByteArray largest(int(MaxLetterSize / 4 * 3 - (1 << 20)), 'z');
    const ReceivedLetter own = ParseLetter(
        BuildPackLetter(QStringLiteral("dealer@example.org"), {QStringLiteral("office@example.org")}, 5,
                        QStringLiteral("Pack 9 dep 5.zip"), largest));
    ASSERT_EQ(own.attachments.size(), 1u);
    EXPECT_EQ(own.attachments[0].content, largest);
}

TEST(Mail, NoPasswordTravelsInClearUnlessTheAccountAllowsItAndADroppedLetterIsAnError)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("letter"));
    {
        LoopbackServer smtp({QStringLiteral("smtp"), out});
        MailAccount account = plainAccount(smtp.port, 0);
        account.allowPlain = false;
        EXPECT_EQ(sendFailure(account, "Subject: x\r\n\r\nx\r\n"), msg(MsgId::MailNoSecureConnection));
        EXPECT_FALSE(QFile::exists(out + QStringLiteral(".auth"))) << "the server offers no TLS";
    }
    LoopbackServer dropping({QStringLiteral("smtp"), out, QStringLiteral("drop")});
    const MailAccount account = plainAccount(dropping.port, 0);
    QByteArray big = BuildPackLetter(account.login, {QStringLiteral("a@b.c")}, 5, QStringLiteral("p.zip"),
                                     QByteArray(20000, 'x'));
    EXPECT_EQ(sendFailure(account, big), msg(MsgId::MailServerClosed));
    EXPECT_FALSE(QFile::exists(out)) << "nothing was delivered";

    // Nobody listens on port 1 of the loopback.
    EXPECT_EQ(sendFailure(plainAccount(1, 0), "Subject: x\r\n\r\nx\r\n"), msg(MsgId::MailCannotConnect));
}

TEST(Mail, InboxTakesExchangeLettersByTheirPackageAndLeavesTheOthers)
{
    QTemporaryDir box;
    const MailAccount sender = plainAccount(0, 0);
    const QString code = QStringLiteral("KodName1");
    const auto put = [&](const char *name, const QByteArray &letter) { putLetter(box, name, letter); };
    const QStringList to{QStringLiteral("factory@example.org")};
    put("1.eml", BuildPackLetter(sender.login, to, 5, QStringLiteral("../../evil.zip"), smallPackage(code.toLower(), 5)));
    put("2.eml", "From: Someone <x@y.z>\r\nSubject: hello\r\n\r\nJust text.\r\n");
    put("3.eml", BuildPackLetter(sender.login, to, 5, QStringLiteral("p.zip"), smallPackage({}, 6)));
    // The sender's name alone makes no exchange letter.
    put("4.eml", BuildPackLetter(sender.login, to, 5, QStringLiteral("p.zip"), QByteArray("not an archive")));
    // A package sent under a password of the sender's choosing, as the
    // journal's "В файл" window writes it, does not open here either.
    put("5.eml", BuildPackLetter(sender.login, to, 5, QStringLiteral("p.zip"), smallPackage(QStringLiteral("pw123"), 7)));
    LoopbackServer pop({QStringLiteral("pop3"), box.path()});
    MsgRecorder boxes;

    auto db = BooksDatabase();
    {
        fb::Transaction tr(db->connection());
        TestRun run;
        int lastDone = -1;
        const InboxFetch fetched = FetchInboxMail(tr, plainAccount(0, pop.port), code, run, [&](int done, int total) {
            EXPECT_EQ(total, 5);
            lastDone = done;
        });
        EXPECT_EQ(fetched.taken, 2);
        EXPECT_EQ(fetched.unopened, 2) << "the exchange letters left on the server";
        EXPECT_EQ(fetched.unseen, 0);
        EXPECT_EQ(lastDone, 5);
        tr.commit();
    }
    EXPECT_EQ(readFile(QDir(box.path()).filePath(QStringLiteral("deleted"))), QByteArray("1 3"));
    EXPECT_EQ(readFile(QDir(box.path()).filePath(QStringLiteral("auth"))), QByteArray("PASS s3cret-pass"));
    EXPECT_EQ(Scalar(*db, QStringLiteral("select count(*) from MAIL_INBOX where DEPNO = 5 and IS_OK = 'F'")).toInt(), 2);
    EXPECT_EQ(Scalar(*db, QStringLiteral("select FILE_NAME from MAIL_INBOX where ID_MAIL = 1")).toString(),
              QStringLiteral("evil.zip"));

    // The cloud's department number replaces every one of the package.
    Exec(*db, QStringLiteral("update MAIL_INBOX set DEPNO_NEW = 12 where ID_MAIL = 1"));
    fb::Transaction tr(db->connection());
    EXPECT_TRUE(AnalyzeInboxRow(tr, 1, code).contains(QStringLiteral("Заказ № 5/5 от 01.03.2026")));
    QStringList messages;
    ImportInboxRow(tr, TEventScriptHooks{}, 1, code, messages);
    tr.commit();
    EXPECT_EQ(messages.last(), QStringLiteral("Счет № 5 отдел 12 добавлен!"));
    EXPECT_EQ(Scalar(*db, QStringLiteral("select p.DEPNO from DOC_ACC_ZAG z join SPR_PRED p on p.ID_PRED = z.ID_PRED")).toInt(), 12);
    EXPECT_EQ(Scalar(*db, QStringLiteral("select IS_LOAD || IS_OK from MAIL_INBOX where ID_MAIL = 1")).toString(),
              QStringLiteral("TT"));
}

// What the inbox window says after a fetch: an exchange letter left on the
// server because its package does not open here is named, never hidden
// behind "no new messages".
TEST(Mail, TheFetchSummaryNamesTheExchangeLettersLeftUnopened)
{
    const struct
    {
        InboxFetch fetched;
        QString expected;
    } cases[] = {
        {{0, 0, 0}, msg(MsgId::MailNoNewMessages)},
        {{2, 0, 0}, msgFormat(MsgId::MailReceived, 2)},
        {{0, 0, 1}, msgFormat(MsgId::MailLettersNotOpened, 1)},
        {{2, 0, 1}, msgFormat(MsgId::MailReceived, 2) + u'\n' + msgFormat(MsgId::MailLettersNotOpened, 1)},
        {{0, 7, 0}, msg(MsgId::MailNoNewMessages) + u'\n' + msgFormat(MsgId::MailLettersLeft, 7)},
        {{1, 7, 3},
         msgFormat(MsgId::MailReceived, 1) + u'\n' + msgFormat(MsgId::MailLettersNotOpened, 3) + u'\n' +
             msgFormat(MsgId::MailLettersLeft, 7)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InboxFetchSummary(c.fetched).toStdString(), c.expected.toStdString())
            << c.fetched.taken << ' ' << c.fetched.unseen << ' ' << c.fetched.unopened;
}

// A mail box folder with an exchange letter first, then `second` by the name
// that sets how the server sends it.
void twoLetters(const QTemporaryDir &box, const char *second)
{
    const QStringList to{QStringLiteral("factory@example.org")};
    const QString login = QStringLiteral("dealer@example.org");
    putLetter(box, "0.eml", BuildPackLetter(login, to, 5, QStringLiteral("p.zip"), smallPackage({}, 5)));
    putLetter(box, second, BuildPackLetter(login, to, 5, QStringLiteral("q.zip"), smallPackage({}, 6)));
}

QByteArray boxFile(const QTemporaryDir &box, const char *name)
{
    return readFile(QDir(box.path()).filePath(QLatin1String(name)));
}

// Another workstation stores a letter of its own at the same moment and still
// holds the inbox row under the key this one takes: this one goes on under
// the next key, and both letters are in the inbox.
TEST(Mail, TwoWorkstationsFetchingAtOnceBothStoreTheirLetters)
{
    QTemporaryDir box;
    const MailAccount sender = plainAccount(0, 0);
    const QString code = QStringLiteral("KodName1");
    putLetter(box, "1.eml",
              BuildPackLetter(sender.login, {QStringLiteral("factory@example.org")}, 5, QStringLiteral("p.zip"),
                              smallPackage(code.toLower(), 5)));
    LoopbackServer pop({QStringLiteral("pop3"), box.path()});
    auto db = BooksDatabase();
    fb::Connection other(db->params());
    fb::Transaction elsewhere(other);
    fb::Query(elsewhere, QStringLiteral("insert into MAIL_INBOX (ID_MAIL, FDATE, FILE_NAME) values (1, current_date, "
                                        "'elsewhere.zip')"))
        .execute();
    {
        fb::Transaction tr(db->connection());
        TestRun run;
        EXPECT_EQ(FetchInboxMail(tr, plainAccount(0, pop.port), code, run).taken, 1);
        tr.commit();
    }
    elsewhere.commit();
    EXPECT_EQ(Scalar(*db, QStringLiteral("select list(ID_MAIL || ':' || FILE_NAME, ' ') from "
                                         "(select ID_MAIL, FILE_NAME from MAIL_INBOX order by ID_MAIL)"))
                  .toString(),
              QStringLiteral("1:elsewhere.zip 2:p.zip"));
    EXPECT_EQ(readFile(QDir(box.path()).filePath(QStringLiteral("deleted"))), QByteArray("1")) << "taken from the server";
}

// Two workstations fetch one mail box at the same moment, and the other
// stores the letter first: the letter is stored once. When the other has
// published its row, the letter leaves the server here too; while it is still
// storing it, the letter stays there for the other (or the next fetch, should
// the other give up).
TEST(Mail, ALetterAnotherWorkstationFetchesAtTheSameMomentIsStoredOnce)
{
    const QString code = QStringLiteral("KodName1");
    const struct
    {
        const char *what;
        bool otherPublishedFirst;
        QByteArray deletedHere;
    } cases[] = {{"the other has published it", true, "1"}, {"the other is storing it", false, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir box;
        putLetter(box, "1.eml",
                  BuildPackLetter(QStringLiteral("dealer@example.org"), {QStringLiteral("factory@example.org")}, 5,
                                  QStringLiteral("p.zip"), smallPackage(code.toLower(), 5)));
        LoopbackServer pop({QStringLiteral("pop3"), box.path()});
        const MailAccount account = plainAccount(0, pop.port);
        auto db = BooksDatabase();
        fb::Connection other(db->params());
        fb::Transaction elsewhere(other);
        // The other's rows wait, unpublished, unless the case publishes them.
        auto storing = std::make_unique<TUnitOfWork>(elsewhere);
        int otherTook = -1;
        {
            fb::Transaction tr(db->connection());
            TestRun run;
            const InboxFetch fetched = FetchInboxMail(tr, account, code, run, [&](int done, int) {
                if (done != 0 || otherTook >= 0)
                    return;
                // Between this fetch's count and its reading of the letter.
                TestRun otherRun;
                otherTook = FetchInboxMail(elsewhere, account, code, otherRun).taken;
                if (c.otherPublishedFirst)
                    storing->Commit();
            });
            EXPECT_EQ(fetched.taken, 0);
            tr.commit();
        }
        EXPECT_EQ(otherTook, 1);
        EXPECT_EQ(readFile(QDir(box.path()).filePath(QStringLiteral("deleted"))), c.deletedHere);
        if (!c.otherPublishedFirst)
            storing->Commit();
        storing.reset();
        elsewhere.commit();
        EXPECT_EQ(Scalar(*db, QStringLiteral("select count(*) from MAIL_INBOX")).toInt(), 1);
    }
}

TEST(Mail, AHostileServerEndsTheFetchAndTheLetterTakenBeforeStillLeavesIt)
{
    // Every one of them would hold the fetch for minutes or take half a letter.
    const struct
    {
        const char *letter;
        QString expected;
    } cases[] = {
        {"1.trickle.eml", msgFormat(MsgId::MailDeadlinePassed, 2)},
        {"1.silent.eml", msgFormat(MsgId::MailDeadlinePassed, 2)},
        {"1.cut.eml", msgFormat(MsgId::MailLetterCut, 2)},
    };
    auto db = BooksDatabase();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        QTemporaryDir box;
        twoLetters(box, c.letter);
        LoopbackServer pop({QStringLiteral("pop3"), box.path()});
        fb::Transaction tr(db->connection());
        TestRun run(1500);
        QElapsedTimer clock;
        clock.start();
        try {
            FetchInboxMail(tr, plainAccount(0, pop.port), QStringLiteral("code"), run);
            ADD_FAILURE() << "the fetch went through";
        } catch (const MailError &e) {
            EXPECT_EQ(e.text(), c.expected);
        }
        EXPECT_LT(clock.elapsed(), 30000);
        tr.commit();
        EXPECT_EQ(Scalar(*db, QStringLiteral("select count(*) from MAIL_INBOX")).toInt(), 1);
        // The broken-off session forgot its deletion; a new one deleted the
        // stored letter again, by its id, and left the other.
        EXPECT_EQ(boxFile(box, "deleted"), QByteArray("1"));
        EXPECT_TRUE(boxFile(box, "commands").endsWith("UIDL 1\nDELE 1\nQUIT\n")) << boxFile(box, "commands").constData();
        Exec(*db, QStringLiteral("delete from MAIL_INBOX"));
    }
}

TEST(Mail, AFetchLooksAtABoundedNumberOfLettersAndLeavesTheRestForTheNext)
{
    QTemporaryDir box;
    LoopbackServer pop({QStringLiteral("pop3"), box.path(), QStringLiteral("many")});
    auto db = BooksDatabase();
    fb::Transaction tr(db->connection());
    TestRun run;
    const InboxFetch fetched = FetchInboxMail(tr, plainAccount(0, pop.port), QStringLiteral("code"), run);
    EXPECT_EQ(fetched.taken, 0);
    EXPECT_EQ(fetched.unseen, 2000000 - MailLettersPerRun);
    const QList<QByteArray> commands = boxFile(box, "commands").split('\n');
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const QByteArray &c) { return c.startsWith("RETR "); }),
              MailLettersPerRun);
    EXPECT_FALSE(commands.contains("LIST"));
    EXPECT_TRUE(commands.contains("QUIT"));
}

TEST(Mail, ATricklingSmtpServerEndsTheSendAtTheDeadlineOrAtTheCancel)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("letter"));
    const QStringList to{QStringLiteral("a@b.c")};
    QElapsedTimer clock;
    // The deadline counts from the start of the send, however long the
    // server took before it trickles its answer to the letter: a server that
    // spends 2.5 s of a 3-s deadline on MAIL FROM does not get the answer's
    // own 3 s more after the letter.
    // A server that trickles its greeting or its answer a byte every 10 s
    // ends at the deadline too, within a second.
    struct Case
    {
        const char *mode;
        int deadlineMs;
    };
    for (const Case &c : {Case{"trickle", 1500}, Case{"late", 3000}, Case{"slow", 2000}, Case{"greeting", 2000}}) {
        LoopbackServer smtp({QStringLiteral("smtp"), out, QLatin1String(c.mode)});
        const MailAccount account = plainAccount(smtp.port, 0);
        const QByteArray letter = BuildPackLetter(account.login, to, 5, QStringLiteral("p.zip"), smallPackage());
        clock.start();
        try {
            TestRun run(c.deadlineMs);
            SendLetter(account, to, letter, run);
            ADD_FAILURE() << c.mode << ": sent";
        } catch (const MailError &e) {
            EXPECT_EQ(e.text(), msgFormat(MsgId::MailDeadlinePassed, (c.deadlineMs + 999) / 1000)) << c.mode;
        }
        EXPECT_LT(clock.elapsed(), c.deadlineMs + 1000) << c.mode;
    }
    LoopbackServer smtp({QStringLiteral("smtp"), out, QStringLiteral("trickle")});
    const MailAccount account = plainAccount(smtp.port, 0);
    const QByteArray letter = BuildPackLetter(account.login, to, 5, QStringLiteral("p.zip"), smallPackage());

    // The program's own sending: its progress window's cancel ends it, under
    // the full deadline.
    QFile::remove(out);
    bool shown = false;
    Poll cancel([&] {
        if (!QFile::exists(out))
            return false;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<QProgressDialog *>(w); progress && progress->isVisible()) {
                shown = true;
                progress->findChild<QPushButton *>()->click();
            }
        return true;
    });
    clock.restart();
    try {
        SendLetterShowingProgress(nullptr, account, to, letter);
        ADD_FAILURE() << "sent";
    } catch (const MailError &e) {
        EXPECT_EQ(e.text(), msg(MsgId::MailCancelled));
    }
    EXPECT_TRUE(shown);
    EXPECT_LT(clock.elapsed(), 30000);
}

class InboxWindow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_data.Rights.fill(true);
        InstallPackWindows(m_data, mainHooks.Windows, mainHooks.EventScripts, mainHooks.SpecEngine);
    }
    void TearDown() override
    {
        exec(QStringLiteral("delete from MAIL_INBOX"));
        MainWindowTest::TearDown();
    }
    MsgRecorder boxes;
    // The main window's tables with the package windows.
    TMainWindowHooks mainHooks;
};

TEST_F(InboxWindow, StoppingAFetchKeepsTheWindowAndTheMailboxAsTheyWere)
{
    TFrmMainBauart main(mainHooks);
    main.AttachData(m_data);
    main.ApplyUserRights();
    main.show();
    ASSERT_TRUE(main.AMailObmen->isEnabled());
    // By its cancel button, and by closing the window, which stays open.
    for (bool byClosing : {false, true}) {
        SCOPED_TRACE(byClosing);
        QTemporaryDir box;
        twoLetters(box, "1.trickle.eml");
        LoopbackServer pop({QStringLiteral("pop3"), box.path()});
        WriteMailAccount(plainAccount(0, pop.port));
        boxes.clear();
        bool opened = false;
        NextModal<TFrmMailObmen> inInbox([&](TFrmMailObmen &inbox) {
            opened = true;
            bool busy = false;
            Poll stop([&] {
                if (!boxFile(box, "commands").contains("RETR 2"))
                    return false;
                busy = inbox.BtnCancel->isVisible() && inbox.ProgressBar->isVisible() &&
                       !inbox.ACheckMail->isEnabled() && !inbox.ALoad->isEnabled() && !inbox.ADel->isEnabled();
                if (byClosing)
                    inbox.close();
                else
                    inbox.BtnCancel->click();
                return true;
            });
            inbox.ACheckMail->trigger();
            EXPECT_TRUE(busy);
            EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MailCancelled)});
            EXPECT_TRUE(inbox.isVisible());
            EXPECT_FALSE(inbox.BtnCancel->isVisible());
            EXPECT_TRUE(inbox.ACheckMail->isEnabled());
            EXPECT_EQ(inbox.QMail.rowCount(), 1);
            inbox.close();
        });
        main.AMailObmen->trigger();
        EXPECT_TRUE(opened);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from MAIL_INBOX")).toInt(), 1);
        EXPECT_EQ(boxFile(box, "deleted"), QByteArray("1"));
        exec(QStringLiteral("delete from MAIL_INBOX"));
    }
}

} // namespace
