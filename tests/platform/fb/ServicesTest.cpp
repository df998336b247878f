#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Services.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QStringList threadIds()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

TEST(Services, BackupThenRestoreToANewFileKeepsTheData)
{
    TempDatabase db;
    fb::ScriptRunner(db.connection())
        .run(QStringLiteral("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20));"
                            "INSERT INTO T VALUES (1, 'Подоконник');"));

    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("copy.fbk"));
    QStringList backupLines;
    fb::backupDatabase(db.params(), backup, [&](const QString &line) { backupLines << line; });
    EXPECT_GT(QFileInfo(backup).size(), 0);
    EXPECT_GT(backupLines.size(), 10);
    EXPECT_TRUE(backupLines.join(QLatin1Char('\n')).contains(QStringLiteral("writing data for table T")))
        << backupLines.join(QLatin1Char('\n')).toStdString();

    fb::ConnectionParams target = db.params();
    target.database = dir.filePath(QStringLiteral("restored.fdb"));
    QStringList restoreLines;
    fb::restoreDatabase(backup, target, [&](const QString &line) { restoreLines << line; });
    EXPECT_TRUE(restoreLines.join(QLatin1Char('\n')).contains(QStringLiteral("restoring data for table T")));

    fb::Connection restored(target);
    fb::Transaction tr(restored);
    fb::Query q(tr, QStringLiteral("SELECT NAME FROM T WHERE ID = 1"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0), QStringLiteral("Подоконник"));
    tr.commit();

    // Restoring over an existing file fails and leaves the file alone.
    restored.detach();
    const qint64 size = QFileInfo(target.database).size();
    EXPECT_THROW(fb::restoreDatabase(backup, target), fb::Error);
    EXPECT_EQ(QFileInfo(target.database).size(), size);
    fb::Connection again(target);
    EXPECT_TRUE(again.isAttached());
}

TEST(Services, ReportFailures)
{
    QTemporaryDir dir;
    fb::ConnectionParams missing;
    missing.database = dir.filePath(QStringLiteral("missing.fdb"));
    missing.user = QStringLiteral("SYSDBA");
    EXPECT_THROW(fb::backupDatabase(missing, dir.filePath(QStringLiteral("x.fbk"))), fb::Error);
    // The engine's thread for a failed service is gone when the call returns
    // (the process may end right after it); the first call started the client
    // library's own threads.
    const QStringList threads = threadIds();
    EXPECT_THROW(fb::restoreDatabase(dir.filePath(QStringLiteral("missing.fbk")), missing), fb::Error);
    EXPECT_EQ(threadIds(), threads);
    EXPECT_FALSE(QFile::exists(missing.database));
}

} // namespace
