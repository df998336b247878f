/*
 * Carries a package between two databases through a Firebird server and checks what arrives. The
 * source is filled in a local temporary database, its file is copied to the server, and the
 * archive made from it there is held in memory until it is received. The same bytes then go into
 * two inboxes, one on the server and one local, so that the results can be compared with each
 * other as well as with the source.
 */
#include "PackFixture.h"

#include "core/Versions.h"
#include "exchange/Inbox.h"
#include "exchange/PackArchive.h"
#include "exchange/PackWriter.h"
#include "model/IzdDocument.h"
#include "orders/EventScripts.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/model/LargestProductDocument.h"
#include "tests/support/CyrillicText.h"
#include "tests/support/FbServer.h"
#include "tests/support/FixtureWindow.h"
#include "tests/support/OwnTransaction.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

using namespace exchange;
using namespace packtest;

namespace {

using owntransaction::scalar;

// A package of 100 orders, one of them carrying the largest product
// document, a picture of 300 KB and texts at their columns' limits, made from
// a server's database and received into another's inbox, analysed and
// imported there over the program's connection: the orders arrive as they
// arrive in a database here, and their large values byte for byte.
TEST(PackOnServer, APackageOfLargeOrdersGoesFromOneServerDatabaseToAnothersInbox)
{
    // An empty reason lets the test go on; a machine without a usable server skips it instead of
    // failing.
    if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Declared before the connections to it, so it is destroyed after them.
    FbServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    fixturewindow::Books books;

    const std::unique_ptr<TempDatabase> source = SourceDatabase();
    AddCopies(*source, 100);
    QByteArray picture(300 * 1024, Qt::Uninitialized);
    // 300 * 1024 bytes make 76800 four-byte values, so no byte stays uninitialised; the fixed seed
    // repeats the same picture on each run.
    QRandomGenerator(9).fillRange(reinterpret_cast<quint32 *>(picture.data()), picture.size() / 4);
    Exec(*source, QStringLiteral("update DOC_ACC_CNT set SCHEME2 = :d, SCHEME = :s, KOMMENT = :k where ID_DOC = 1"),
         {LargestProductDocument(), picture, cyrillic(250)});
    // The name :k stands twice and takes one value, hence two values for three places.
    Exec(*source, QStringLiteral("update DOC_ACC_ZAG set KOMMENT = :k, PRIM = :p, ADRES_DEST = :k where ID_DOC = 1"),
         {cyrillic(250), cyrillic(70000)});
    const QStringList sent = CarriedRows(*source);
    // The file may be copied only once no attachment holds it, or pages still in memory could be
    // missing from the copy.
    source->connection().detach();
    ASSERT_TRUE(QFile::copy(source->path(), server.serverPath(QStringLiteral("source.fdb"))));
    const std::unique_ptr<TempDatabase> target = BooksDatabase();
    target->connection().detach();
    ASSERT_TRUE(QFile::copy(target->path(), server.serverPath(QStringLiteral("target.fdb"))));

    QByteArray archive;
    {
        fb::Connection from(FbServer::asProgram(server.params(QStringLiteral("source.fdb"))));
        fb::Transaction tr(from);
        archive = PackZip(QStringLiteral("Pack 1 dep 3"),
                          WritePackXml(MakePackDocument(tr, {1, QDate(2026, 3, 10), 3, ProgramVersion}, {})));
    }
    // Received by a database on the server and by one here alike.
    const std::unique_ptr<TempDatabase> here = BooksDatabase();
    fb::Connection to(FbServer::asProgram(server.params(QStringLiteral("target.fdb"))));
    QStringList received[2];
    int index = 0;
    for (fb::Connection *receiver : {&to, &here->connection()}) {
        {
            // The row is stored and committed in a transaction of its own, so the analysis and the
            // import start from a letter already in the inbox.
            fb::Transaction tr(*receiver);
            fb::Query store(tr, QStringLiteral("insert into MAIL_INBOX (ID_MAIL, FDATE, DEPNO, BODY, FILE_NAME, IS_OK) "
                                               "values (1, '2026-03-10', 3, :body, 'pack.zip', 'F')"));
            store.setParam(QStringLiteral("body"), archive);
            store.execute();
            tr.commit();
        }
        fb::Transaction tr(*receiver);
        EXPECT_FALSE(AnalyzeInboxRow(tr, 1, QString()).isEmpty());
        QStringList messages;
        ImportInboxRow(tr, TEventScriptHooks{}, 1, QString(), messages);
        // Committed before CarriedRows, which is handed the connection and not this transaction.
        tr.commit();
        EXPECT_EQ(messages.filter(QStringLiteral("добавлен")).size(), 102) << messages.join(QLatin1Char('\n')).toStdString();
        received[index++] = CarriedRows(*receiver);
    }
    ASSERT_EQ(received[0].size(), sent.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole lists on a failure.
    EXPECT_TRUE(received[0] == received[1]);

    // The large values themselves, as they left.
    const char *const large[] = {
        "select SCHEME2 from DOC_ACC_CNT c join DOC_ACC_ZAG z on z.ID_DOC = c.ID_DOC where z.DOCNUM = 15",
        "select SCHEME from DOC_ACC_CNT c join DOC_ACC_ZAG z on z.ID_DOC = c.ID_DOC where z.DOCNUM = 15",
        "select c.KOMMENT from DOC_ACC_CNT c join DOC_ACC_ZAG z on z.ID_DOC = c.ID_DOC where z.DOCNUM = 15",
        "select PRIM from DOC_ACC_ZAG where DOCNUM = 15",
        "select KOMMENT from DOC_ACC_ZAG where DOCNUM = 15",
        "select ADRES_DEST from DOC_ACC_ZAG where DOCNUM = 15",
    };
    fb::Connection from(server.params(QStringLiteral("source.fdb")));
    for (const char *sql : large) {
        const QVariant left = scalar(from, QString::fromLatin1(sql));
        // Two nulls would compare equal below, so a value missing on both sides has to fail here.
        ASSERT_FALSE(left.isNull()) << sql;
        EXPECT_TRUE(scalar(to, QString::fromLatin1(sql)) == left) << sql;
    }
}

} // namespace
