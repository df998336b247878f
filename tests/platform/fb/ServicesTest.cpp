#include "platform/fb/Error.h"
#include "platform/fb/ParamBuffer.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Services.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unistd.h>

namespace {

// What the process writes to its standard output meanwhile (where the
// engine would ask for a backup's next volume).
class CapturedStdout
{
public:
    CapturedStdout()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDOUT_FILENO);
    }
    ~CapturedStdout()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        std::fclose(m_file);
    }
    QByteArray text()
    {
        std::fflush(stdout);
        QFile file;
        file.open(::fileno(m_file), QIODevice::ReadOnly);
        file.seek(0);
        return file.readAll();
    }

private:
    int m_saved = -1;
    std::FILE *m_file = nullptr;
};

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

// The lines of the engine's account, each without the blanks that end it.
QStringList trimmedLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    return lines;
}

// gbak's own account of the same work, run on its own.
QStringList gbakLines(const QStringList &arguments, const QString &user)
{
    QProcess gbak;
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.start(QStringLiteral("gbak"), arguments + QStringList{QStringLiteral("-v"), QStringLiteral("-user"), user});
    if (!gbak.waitForFinished(120000) || gbak.exitStatus() != QProcess::NormalExit || gbak.exitCode() != 0)
        return {QStringLiteral("gbak failed: ") + QString::fromUtf8(gbak.readAll())};
    return trimmedLines(QString::fromUtf8(gbak.readAll()));
}

// Every line of the engine's account reaches the caller, whole and in
// order: the same lines as gbak prints for the same backup or restore of
// the same database, one whose account runs to thousands of lines. (The
// restore reads its backup from the program, and its account names no
// file.)
TEST(Services, BackupAndRestoreTellEveryLineOfTheEnginesAccount)
{
    TempDatabase db{TempDatabase::basaScript()};
    db.connection().detach();
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("copy.fbk"));
    const QStringList gbakBackup = gbakLines({QStringLiteral("-b"), QStringLiteral("-nt"), QStringLiteral("-l"),
                                              db.path(), backup}, db.params().user);
    ASSERT_TRUE(QFile::remove(backup)) << gbakBackup.join(QLatin1Char('\n')).toStdString();
    QStringList lines;
    fb::backupDatabase(db.params(), backup, [&](const QString &line) { lines << line; });
    EXPECT_GT(gbakBackup.size(), 1000);
    EXPECT_EQ(trimmedLines(lines.join(QLatin1Char('\n'))), gbakBackup);

    fb::ConnectionParams target = db.params();
    target.database = dir.filePath(QStringLiteral("restored.fdb"));
    QStringList gbakRestore = gbakLines({QStringLiteral("-c"), backup, target.database}, db.params().user);
    ASSERT_TRUE(QFile::remove(target.database)) << gbakRestore.join(QLatin1Char('\n')).toStdString();
    lines.clear();
    fb::restoreDatabase(backup, target, [&](const QString &line) { lines << line; });
    const auto namesNoFile = [](const QString &line) { return !line.startsWith(QLatin1String("gbak:opened file")); };
    QStringList expected;
    std::copy_if(gbakRestore.begin(), gbakRestore.end(), std::back_inserter(expected), namesNoFile);
    EXPECT_GT(expected.size(), 1000);
    EXPECT_EQ(trimmedLines(lines.join(QLatin1Char('\n'))), expected);
}

// A backup file that ends early fails the restore at once: the service is
// never left asking for a next volume on the terminal.
TEST(Services, BackupThatEndsEarlyFailsTheRestore)
{
    TempDatabase db;
    fb::ScriptRunner(db.connection()).run(QStringLiteral("CREATE TABLE T (ID INTEGER, NAME VARCHAR(200));"));
    {
        fb::Transaction tr(db.connection());
        fb::Query insert(tr, QStringLiteral("INSERT INTO T VALUES (:ID, :NAME)"));
        for (int i = 0; i < 2000; ++i) {
            insert.setParam(QStringLiteral("ID"), i);
            insert.setParam(QStringLiteral("NAME"), QStringLiteral("строка %1").arg(i));
            insert.execute();
        }
        tr.commit();
    }
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("copy.fbk"));
    fb::backupDatabase(db.params(), backup);
    QFile whole(backup);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString half = dir.filePath(QStringLiteral("half.fbk"));
    QFile cut(half);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();

    fb::ConnectionParams target = db.params();
    target.database = dir.filePath(QStringLiteral("restored.fdb"));
    CapturedStdout out;
    QStringList lines;
    EXPECT_THROW(fb::restoreDatabase(half, target, [&](const QString &line) { lines << line; }), fb::Error);
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("restoring data for table T")));
    EXPECT_EQ(out.text(), QByteArray());
}

// The service manager gives the length of a piece of its output in two
// bytes. A server's pieces reach past 32 KB, where a signed reading came back
// negative and failed every backup of a server's database. How large a
// server's pieces come depends on how far it is ahead of the reader, so the
// lengths are read here, without one.
TEST(Services, AnswerLengthsPast32KbReadUnsigned)
{
    const struct
    {
        char bytes[4];
        int length;
        quint32 value;
    } cases[] = {
        {{'\xff', '\x7f'}, 2, 32767},
        {{'\x00', '\x80'}, 2, 32768},
        {{'\x40', '\x9c'}, 2, 40000},
        {{'\xfc', '\xff'}, 2, 65532},
        {{'\x00', '\x00', '\x00', '\x80'}, 4, 0x80000000u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fb::infoNumber(c.bytes, c.length), c.value);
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
