// Attaches the database named on the command line, writes a row in an open
// transaction and runs an event loop under fb::ShutdownGuard. The loop ends on
// SIGINT or SIGTERM, or when standard input closes; then the helper writes a
// second row, commits, detaches and says so. The shutdown test reads its
// output and the rows it left.

#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Shutdown.h"
#include "platform/fb/Transaction.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void insert(fb::Transaction &tr, int id)
{
    fb::Query q(tr, QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    try {
        fb::ShutdownGuard guard([] {
            say("termination requested");
            QCoreApplication::quit();
        });

        fb::ConnectionParams params;
        params.database = QString::fromLocal8Bit(argv[1]);
        params.user = QStringLiteral("SYSDBA");
        fb::Connection connection(params);
        fb::Transaction tr(connection);
        insert(tr, 1);

        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, [&input] {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0) {
                input.setEnabled(false);
                QCoreApplication::quit();
            }
        });
        say("ready");
        const int result = app.exec();

        insert(tr, 2);
        tr.commit();
        connection.detach();
        say("closed");
        return result;
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
