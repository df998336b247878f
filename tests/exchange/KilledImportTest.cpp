#include "ExchangeFixture.h"

#include "platform/fb/Connection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using namespace exchange;
using namespace exchangetest;

namespace {

// The program ends (killed, switched off) half-way through an import: the
// tables it had emptied and filled are not committed, and the database keeps
// its old settings. The import runs in a child process of this test program,
// which stops when it has replaced half of the tables and waits to be killed.
TEST(KilledImport, LeavesTheOldSettings)
{
    const QByteArray childDatabase = qgetenv("ZB_KILLED_IMPORT_DATABASE");
    if (!childDatabase.isEmpty()) {
        fb::ConnectionParams params;
        params.database = QString::fromLocal8Bit(childDatabase);
        params.user = QStringLiteral("SYSDBA");
        fb::Connection connection(params);
        QFile file(QString::fromLocal8Bit(qgetenv("ZB_KILLED_IMPORT_ARCHIVE")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const SettingsDocument document = ReadArchive(file.readAll());
        ImportSettings(connection, document, {}, [](int position, const QString &) {
            if (position < ProgressSteps / 2)
                return;
            std::printf("HALF-WAY\n");
            std::fflush(stdout);
            for (;;)
                pause();
        });
        FAIL() << "the import did not stop half-way";
    }

    auto target = SourceDatabase();
    Exec(*target, QStringLiteral("update SPR_MAT set NAME = 'Своя рама' where ID_MAT = 101"));
    const QStringList before = Comparable(ExportAll(*target));
    // An archive of other settings: the source's with other names.
    SettingsDocument other = ExportAll(*SourceDatabase());
    ArchiveElement *materials = other.find(*FindArchiveTable(u"spr_mat"));
    for (int row = 0; row < materials->rowCount(); ++row)
        materials->set(row, 2, QStringLiteral("Чужой материал %1").arg(row));
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("obmen.zip"));
    SaveArchive(archive, PackArchive(WriteDocument(other)));

    // The embedded engine lets one process at a time open the file.
    target->connection().detach();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZB_KILLED_IMPORT_DATABASE"), target->path());
    environment.insert(QStringLiteral("ZB_KILLED_IMPORT_ARCHIVE"), archive);
    // The child cannot remove its temporary folders once killed: they lie in
    // this test's folder.
    environment.insert(QStringLiteral("TMPDIR"), folder.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KilledImport.LeavesTheOldSettings")});
    QByteArray output;
    QDeadlineTimer deadline(60000);
    while (!output.contains("HALF-WAY") && !deadline.hasExpired() && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        output += child.readAllStandardOutput();
    }
    child.kill();
    child.waitForFinished(10000);
    ASSERT_TRUE(output.contains("HALF-WAY")) << output.toStdString() << child.readAllStandardError().toStdString();

    target->connection().attach(target->params());
    EXPECT_EQ(Comparable(ExportAll(*target)), before);
}

} // namespace
