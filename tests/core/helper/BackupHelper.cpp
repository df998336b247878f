// Backups, restores and unpacking in a process of their own, for the tests
// that kill it, bound its file sizes or give it a small disk:
//
//   core_backup_helper backup DB ZIP             backs DB up into ZIP
//   core_backup_helper restore DB ZIP            restores DB from ZIP
//   core_backup_helper unpack ZIP FOLDER [MB]    unpacks ZIP's backup into FOLDER;
//                                                with MB no file of the process
//                                                may grow past MB megabytes
//   core_backup_helper server-restore URL PASSWORD ZIP FOLDER
//                                                restores the server's database
//                                                URL (SYSDBA, PASSWORD) from ZIP,
//                                                its journal and kept archive in
//                                                FOLDER
//
// With ZB_ENGINE_WORDS_LOST set, a backup runs as if the engine's failure
// never reached its account: the service ends as if it had succeeded.
//
// With ZB_STOP_AT set, the process stops itself (SIGSTOP) at the first line
// of the engine's account that holds that text (the ZB_STOP_COUNTth with that
// variable set), for the test to kill it there. Exit status 0 when the work is done; 1 when it failed, with the
// user's words on standard output and the log's text on standard error.

#include "core/DbBackup.h"
#include "core/DbError.h"
#include "core/ServerRestore.h"
#include "core/Versions.h"
#include "platform/fb/Error.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

fb::ConnectionParams embedded(const QString &path)
{
    fb::ConnectionParams params;
    params.database = path;
    params.user = QStringLiteral("SYSDBA");
    return params;
}

TBackupProgress stopping()
{
    TBackupProgress progress;
    const QString stopAt = qEnvironmentVariable("ZB_STOP_AT");
    if (!stopAt.isEmpty()) {
        const int count = qMax(1, qEnvironmentVariableIntValue("ZB_STOP_COUNT"));
        progress.onLine = [stopAt, count, seen = 0](const QString &line) mutable {
            if (line.contains(stopAt) && ++seen == count)
                std::raise(SIGSTOP);
        };
    }
    return progress;
}

// The engine's backup; with ZB_ENGINE_WORDS_LOST, one whose failure is not
// told: what it leaves is all the program learns.
TBackupService backupService()
{
    if (!qEnvironmentVariableIsSet("ZB_ENGINE_WORDS_LOST"))
        return fb::backupDatabase;
    return [](const fb::ConnectionParams &database, const QString &backupFile, const fb::LineCallback &onLine) {
        try {
            fb::backupDatabase(database, backupFile, onLine);
        } catch (const fb::Error &) {
        }
    };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 3 && args[0] == QLatin1String("backup")) {
            BackupToZip(embedded(args[1]), args[2], QString(), stopping(), backupService());
            return 0;
        }
        if (args.size() == 3 && args[0] == QLatin1String("restore")) {
            RestoreFromZip(args[2], QString(), embedded(args[1]), ProgramVersionNumber, stopping());
            return 0;
        }
        if (args.size() == 5 && args[0] == QLatin1String("server-restore")) {
            fb::ConnectionParams server;
            server.database = args[1];
            server.user = QStringLiteral("SYSDBA");
            server.password = args[2];
            const TServerRestoreFiles files{args[4] + QStringLiteral("/server-restore.json"), args[4]};
            std::printf("%s\n", qPrintable(RestoreOnServer(args[3], QString(), server, ProgramVersionNumber, files, stopping())));
            return 0;
        }
        if ((args.size() == 3 || args.size() == 4) && args[0] == QLatin1String("unpack")) {
            if (args.size() == 4) {
                // Past the bound a write fails (EFBIG) instead of ending the process.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlim_t bytes = args[3].toULongLong() << 20;
                const rlimit limit{bytes, bytes};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            UnpackBackup(args[1], QString(), args[2]);
            return 0;
        }
    } catch (const std::exception &e) {
        std::printf("%s\n", qPrintable(ErrorTextForUser(e)));
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: core_backup_helper backup DB ZIP | restore DB ZIP | unpack ZIP FOLDER [MB] | server-restore URL PASSWORD ZIP FOLDER\n");
    return 2;
}
