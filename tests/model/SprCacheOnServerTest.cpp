/*
 * Checks that reference books read over a database server equal those read from the same data
 * embedded. The suite fills a local database, copies its file to the server and keeps the embedded
 * result as the expected one. The test then loads through the program's hooks twice, first on the
 * program's connection and then in the background, and compares book by book. Where no server is
 * available, nothing is prepared and the tests are skipped.
 */
#include "model/SprCache.h"
#include "model/SprCacheBeside.h"

#include "bench/RefCacheBooks.h"
#include "core/FrmData.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/CyrillicText.h"
#include "tests/support/FbServer.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Both sides load for this one date, so the result does not depend on the day of the run.
const QDate kRateDate(2023, 6, 15);

void expectSameBooks(const SprBooks &a, const SprBooks &b)
{
    EXPECT_EQ(a.vals, b.vals);
    EXPECT_EQ(a.colors, b.colors);
    EXPECT_EQ(a.tipGroupMats, b.tipGroupMats);
    EXPECT_EQ(a.mats, b.mats);
    EXPECT_EQ(a.zapolnZags, b.zapolnZags);
    EXPECT_EQ(a.paramNames, b.paramNames);
    EXPECT_EQ(a.zapolnElems, b.zapolnElems);
    EXPECT_EQ(a.moskZags, b.moskZags);
    EXPECT_EQ(a.kompls, b.kompls);
    EXPECT_EQ(a.aksNabors, b.aksNabors);
    EXPECT_EQ(a.tipFurnVars, b.tipFurnVars);
    EXPECT_EQ(a.sysGroups, b.sysGroups);
    EXPECT_EQ(a.systems, b.systems);
}

// The reference books of a workshop with a large range (20,000 materials,
// 3,000 colours, 50 systems; names and comments at their columns' limits),
// loaded over a server by the program as they load embedded.
class SprCacheOnServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The static pointers stay null in this case; deleting them at the end is harmless, and
        // SetUp skips before using any.
        if (!FbServer::unavailableReason().isEmpty())
            return;
        s_server = new FbServer;
        s_local = new TempDatabase(TempDatabase::basaScript());
        refcachebooks::fill(s_local->connection());
        fb::Transaction tr(s_local->connection());
        // Every seventh id gets the long texts, for example 14 but not 15, so long and ordinary
        // rows are mixed.
        fb::Query names(tr, QStringLiteral("update spr_mat set name = :n, komment = :k where mod(id_mat, 7) = 0"));
        names.setParam(QStringLiteral("n"), cyrillic(100));
        names.setParam(QStringLiteral("k"), cyrillic(250));
        names.execute();
        fb::Query colors(tr, QStringLiteral("update spr_color set name = :n where mod(id_color, 3) = 0"));
        colors.setParam(QStringLiteral("n"), cyrillic(100).right(100));
        colors.execute();
        tr.commit();
        // The changes are committed and the database detached before its file is copied, so the
        // copy is not taken from a file in use. It is attached again afterwards for the embedded
        // load.
        s_local->connection().detach();
        s_copied = QFile::copy(s_local->path(), s_server->serverPath(QStringLiteral("books.fdb")));
        s_local->connection().attach(s_local->params());
        fb::Transaction read(s_local->connection());
        // The books are copied into an object of their own, which does not depend on the cache
        // returned by the load.
        s_embedded = new SprBooks(SprCache::load(read, kRateDate)->books());
    }
    static void TearDownTestSuite()
    {
        delete s_embedded;
        s_embedded = nullptr;
        delete s_local;
        s_local = nullptr;
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        // This has to come first, as without a server the pointers used below are null.
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(s_server->isRunning()) << s_server->errorString().toStdString();
        ASSERT_TRUE(s_copied);
        // Guards against an empty reference, since two empty sets of books would compare equal.
        ASSERT_EQ(s_embedded->mats.size(), refcachebooks::kMaterials);
    }
    void TearDown() override { SprCache::makeCurrent(nullptr); }

    static fb::ConnectionParams serverParams()
    {
        return FbServer::asProgram(s_server->params(QStringLiteral("books.fdb")));
    }

    static FbServer *s_server;
    static TempDatabase *s_local;
    static SprBooks *s_embedded;
    static bool s_copied;
};

FbServer *SprCacheOnServer::s_server = nullptr;
TempDatabase *SprCacheOnServer::s_local = nullptr;
SprBooks *SprCacheOnServer::s_embedded = nullptr;
bool SprCacheOnServer::s_copied = false;

TEST_F(SprCacheOnServer, TheProgramsLoadsOverAServerGiveTheBooksEmbeddedGives)
{
    TFrmData data;
    data.BASA.attach(serverParams());
    SprCacheBeside beside;
    InstallSprCacheHook(data, beside, [] { return kRateDate; });

    // On the program's own connection.
    data.Hooks.LoadAllSpr();
    EXPECT_EQ(SprCache::current().rateDate(), kRateDate);
    expectSameBooks(SprCache::current().books(), *s_embedded);

    // Beside, on a reader of its own.
    SprCache::makeCurrent(nullptr);
    data.Hooks.LoadAllSprBeside();
    QDeadlineTimer deadline(30000);
    // Events are processed while waiting, in slices of at most 50 ms, and the wait ends after 30
    // seconds even if the load does not.
    while (beside.loading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(beside.loading());
    expectSameBooks(SprCache::current().books(), *s_embedded);
    // The hook was installed with references to both local objects, so it is removed while they
    // still exist and before the connection closes.
    RemoveSprCacheHook(data, beside);
    data.CloseBasa(false);
}

} // namespace
