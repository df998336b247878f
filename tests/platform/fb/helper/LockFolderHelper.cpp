// Run by the lock-folder test, as a user who is not root where one can be
// had: takes the program's lock folder, says which, creates the database named
// on the command line, writes a row, and opens it again to read the row back.

#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/LockFolder.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    std::printf("lock folder: %s\n", qPrintable(fb::usePrivateLockFolder()));
    try {
        fb::ConnectionParams params;
        params.database = QString::fromLocal8Bit(argv[1]);
        params.user = QStringLiteral("SYSDBA");
        {
            fb::Connection connection;
            connection.create(params);
            fb::ScriptRunner(connection).run(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);\n"
                                                            "INSERT INTO T (ID) VALUES (7);"));
        }
        fb::Connection connection(params);
        fb::Transaction tr(connection);
        fb::Query q(tr, QStringLiteral("SELECT ID FROM T"));
        q.execute();
        if (!q.next() || q.value(0).toInt() != 7)
            return 3;
        std::printf("opened\n");
        return 0;
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
