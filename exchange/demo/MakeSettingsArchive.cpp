// Makes a settings exchange archive from readable sources: a database is
// created from the creation script in a temporary folder, the reference
// data scripts run in it, report templates are stored from their files, and
// the program's own export writes the archive.
//
//   zb_settings_archive OUT.zip basa.sql data.sql... [--report NAME FILE]...

#include "exchange/SettingsExport.h"
#include "platform/fb/Connection.h"
#include "platform/fb/LockFolder.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The file is read before the transaction starts, so an unreadable file throws with nothing begun
// in the database. Each report is committed in a transaction of its own, so reports stored earlier
// stay when a later one fails.
void storeReport(fb::Connection &connection, int id, const QString &name, const QString &file)
{
    QFile template_(file);
    if (!template_.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + file).toStdString());
    fb::Transaction transaction(connection);
    fb::Query insert(transaction, QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, IDX, FORM_NAME, FORM_TIP, "
                                                 "USER_LEVEL, FORM_BODY, VER, IS_MOD) values (:id, :id, :name, 1, 0, "
                                                 ":body, 1, 0)"));
    // The name :id stands twice in the statement and is set once, for both ID_FORM and IDX.
    insert.setParam(QStringLiteral("id"), id);
    insert.setParam(QStringLiteral("name"), name);
    insert.setParam(QStringLiteral("body"), template_.readAll());
    insert.execute();
    transaction.commit();
}

} // namespace

// Exit codes: 0 when the archive is written, 1 when a step throws, 2 for too few arguments.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: zb_settings_archive OUT.zip basa.sql data.sql... [--report NAME FILE]...\n");
        return 2;
    }
    fb::usePrivateLockFolder();
    // Declared before the connection, so it is destroyed after it: the folder holding the database
    // file must outlive the connection.
    QTemporaryDir folder;
    fb::Connection connection;
    try {
        fb::ConnectionParams params;
        params.database = folder.filePath(QStringLiteral("settings.fdb"));
        params.user = QStringLiteral("SYSDBA");
        connection.create(params);
        int report = 0;
        // Index 0 is the output file. The rest runs in command-line order, so the script creating
        // SPR_REP_FORMS must come before any report.
        for (int i = 1; i < args.size(); ++i) {
            // The bound keeps both operands inside the list: of five arguments, a --report at
            // index 2 takes 3 and 4.
            if (args[i] == QLatin1String("--report") && i + 2 < args.size()) {
                storeReport(connection, ++report, args[i + 1], args[i + 2]);
                i += 2;
            } else {
                fb::ScriptRunner(connection).runFile(args[i]);
            }
        }
        exchange::ExportOptions options;
        options.version = QStringLiteral(ZB_PROGRAM_VERSION);
        QByteArray zip;
        {
            // The block destroys the transaction before the database is dropped below.
            fb::Transaction transaction(connection);
            zip = exchange::PackArchive(exchange::WriteDocument(exchange::ExportSettings(transaction, options)));
        }
        QDir().mkpath(QFileInfo(args[0]).absolutePath());
        exchange::SaveArchive(args[0], zip);
        connection.drop();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zb_settings_archive: %s\n", e.what());
        // The failure may have come before the database was created, when there is nothing to
        // drop.
        if (connection.isAttached())
            connection.drop();
        return 1;
    }
    return 0;
}
