// Makes the template of a new database at build time: the creation script run
// once by the embedded engine, so that the program copies the result instead
// of running the script at a user's first start.
//
//   Zelko_Bauart4_basa_template <basa.sql> <basa.fdb>

#include "core/BasaTemplate.h"
#include "platform/fb/Error.h"
#include "platform/fb/LockFolder.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s <basa.sql> <basa.fdb>\n", argv[0]);
        return 2;
    }
    // Before the client library's first call, as in the program.
    fb::usePrivateLockFolder();
    try {
        // The program's default user, so that a database copied for that user
        // is its owner, as it would be of one the script made.
        MakeBasaTemplate(args.at(1), args.at(2), QStringLiteral("SYSDBA"));
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
