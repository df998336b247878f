#include "PackFixture.h"

#include "core/MsgBox.h"
#include "exchange/Inbox.h"
#include "exchange/Mail.h"
#include "exchange/PackArchive.h"
#include "platform/fb/Transaction.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempRegistry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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
        QDeadlineTimer deadline(10000);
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
    WriteMailAccount(a);
    const reg::Key key = reg::Key::open(QStringLiteral("Mail"));
    EXPECT_NE(key.readString(QStringLiteral("pass")), a.password);
    const MailAccount back = ReadMailAccount();
    EXPECT_EQ(back.password, a.password);
    EXPECT_EQ(back.smtpPort, 587);
    EXPECT_TRUE(back.canSend()) << "an empty login is there";

    reg::Key::create(QStringLiteral("Mail")).writeString(QStringLiteral("smtp_port"), QStringLiteral("abc"));
    EXPECT_EQ(ReadMailAccount().smtpPort, 25);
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
    SendLetter(account, to, BuildPackLetter(account.login, to, 5, QStringLiteral("/tmp/x/Pack 9 dep 5.zip"), archive));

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

TEST(Mail, NoPasswordTravelsInClearUnlessTheAccountAllowsItAndADroppedLetterIsAnError)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("letter"));
    {
        LoopbackServer smtp({QStringLiteral("smtp"), out});
        MailAccount account = plainAccount(smtp.port, 0);
        account.allowPlain = false;
        EXPECT_THROW(SendLetter(account, {QStringLiteral("a@b.c")}, "Subject: x\r\n\r\nx\r\n"), MailError);
        EXPECT_FALSE(QFile::exists(out + QStringLiteral(".auth"))) << "the server offers no TLS";
    }
    LoopbackServer dropping({QStringLiteral("smtp"), out, QStringLiteral("drop")});
    const MailAccount account = plainAccount(dropping.port, 0);
    QByteArray big = BuildPackLetter(account.login, {QStringLiteral("a@b.c")}, 5, QStringLiteral("p.zip"),
                                     QByteArray(20000, 'x'));
    EXPECT_THROW(SendLetter(account, {QStringLiteral("a@b.c")}, big), MailError);
    EXPECT_FALSE(QFile::exists(out)) << "nothing was delivered";
}

TEST(Mail, InboxTakesExchangeLettersByTheirPackageAndLeavesTheOthers)
{
    QTemporaryDir box;
    const MailAccount sender = plainAccount(0, 0);
    const QString code = QStringLiteral("KodName1");
    const auto put = [&](const char *name, const QByteArray &letter) {
        QFile f(QDir(box.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(letter);
    };
    const QStringList to{QStringLiteral("factory@example.org")};
    put("1.eml", BuildPackLetter(sender.login, to, 5, QStringLiteral("../../evil.zip"), smallPackage(code.toLower(), 5)));
    put("2.eml", "From: Someone <x@y.z>\r\nSubject: hello\r\n\r\nJust text.\r\n");
    put("3.eml", BuildPackLetter(sender.login, to, 5, QStringLiteral("p.zip"), smallPackage({}, 6)));
    // The sender's name alone makes no exchange letter.
    put("4.eml", BuildPackLetter(sender.login, to, 5, QStringLiteral("p.zip"), QByteArray("not an archive")));
    LoopbackServer pop({QStringLiteral("pop3"), box.path()});
    MsgRecorder boxes;

    auto db = BooksDatabase();
    {
        fb::Transaction tr(db->connection());
        EXPECT_EQ(FetchInboxMail(tr, plainAccount(0, pop.port), code), 2);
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
    ImportInboxRow(tr, 1, code, messages);
    tr.commit();
    EXPECT_EQ(messages.last(), QStringLiteral("Счет № 5 отдел 12 добавлен!"));
    EXPECT_EQ(Scalar(*db, QStringLiteral("select p.DEPNO from DOC_ACC_ZAG z join SPR_PRED p on p.ID_PRED = z.ID_PRED")).toInt(), 12);
    EXPECT_EQ(Scalar(*db, QStringLiteral("select IS_LOAD || IS_OK from MAIL_INBOX where ID_MAIL = 1")).toString(),
              QStringLiteral("TT"));
}

} // namespace
