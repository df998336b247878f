// The structure upgrade in a process of its own, for the kill test beside
// the suite (tests/core/upgrade_kill.sh), which ends it with SIGKILL at
// random moments and reruns it:
//
//   core_upgrade_helper prepare DB SCRIPT LINES   a database of the script with
//                                                 LINES order lines and scripts
//   core_upgrade_helper upgrade DB MASTER [MS]    the upgrade; with MS the process
//                                                 kills itself after MS ms
//   core_upgrade_helper digest DB                 every table's rows and checksum
//
// Exit status 0 when the work is done, 1 when it failed (the reason on
// standard error).

#include "core/DbUpgrade.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"

#include "../TableDigest.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

fb::ConnectionParams embedded(const QString &path)
{
    fb::ConnectionParams params;
    params.database = path;
    params.user = QStringLiteral("SYSDBA");
    return params;
}

// Order lines with the flags the upgrade rebuilds (NULL, 'T', 'F'), systems
// with the hidden flag, event scripts and report templates with text bodies,
// inbox rows of repeated packages that the upgrade keeps one of, and orders
// sharing a cloud request's code.
void prepare(const QString &path, const QString &script, int lines)
{
    fb::Connection connection;
    connection.create(embedded(path));
    fb::ScriptRunner(connection).runFile(script);
    fb::Transaction tr(connection);
    fb::Query order(tr, QStringLiteral("insert into doc_acc_zag (id_doc, docnum, komment, cloud_id_doc) "
                                       "values (:id, :id, :k, :cloud)"));
    fb::Query line(tr, QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, name, kol, is_manual, w, h) "
                                      "values (:doc, :str, :name, 1, :manual, :w, 1400)"));
    const int perOrder = 100;
    for (int i = 0; i < lines; ++i) {
        const int doc = i / perOrder + 1;
        if (i % perOrder == 0) {
            order.setParam(QStringLiteral("id"), doc);
            order.setParam(QStringLiteral("k"), QStringLiteral("Заказ %1").arg(doc));
            // Codes of 0 and orders of one cloud request, which the upgrade fits to the index.
            order.setParam(QStringLiteral("cloud"), doc % 7);
            order.execute();
        }
        line.setParam(QStringLiteral("doc"), doc);
        line.setParam(QStringLiteral("str"), i % perOrder + 1);
        line.setParam(QStringLiteral("name"), QStringLiteral("Окно %1").arg(i));
        line.setParam(QStringLiteral("manual"), i % 3 == 0 ? QVariant() : QVariant(i % 3 == 1 ? "T" : "F"));
        line.setParam(QStringLiteral("w"), 600 + i % 900);
        line.execute();
    }
    fb::Query system(tr, QStringLiteral("insert into spr_pr_sys (id_sys, name, is_hide) values (:id, :name, :hide)"));
    fb::Query event(tr, QStringLiteral("insert into spr_events (id_event, name, body) values (:id, :name, :body)"));
    fb::Query form(tr, QStringLiteral("insert into spr_rep_forms (id_form, form_name, form_body) values (:id, :name, :body)"));
    for (int i = 1; i <= 50; ++i) {
        system.setParam(QStringLiteral("id"), i);
        system.setParam(QStringLiteral("name"), QStringLiteral("Система %1").arg(i));
        system.setParam(QStringLiteral("hide"), i % 2 ? QVariant() : QVariant("T"));
        system.execute();
        event.setParam(QStringLiteral("id"), i);
        event.setParam(QStringLiteral("name"), QStringLiteral("Событие %1").arg(i));
        event.setParam(QStringLiteral("body"), QStringLiteral("// скрипт события %1\nbegin end.").arg(i));
        event.execute();
        form.setParam(QStringLiteral("id"), i);
        form.setParam(QStringLiteral("name"), QStringLiteral("Бланк %1").arg(i));
        form.setParam(QStringLiteral("body"), QStringLiteral("<report name=\"Бланк %1\"/>").arg(i).repeated(20));
        form.execute();
    }
    // Packages stored twice by two fetches at once, one of each pair imported.
    fb::Query inbox(tr, QStringLiteral("insert into mail_inbox (id_mail, pack_guid, is_load) values (:id, :guid, :load)"));
    for (int i = 1; i <= std::max(lines / 50, 2); ++i) {
        inbox.setParam(QStringLiteral("id"), i);
        inbox.setParam(QStringLiteral("guid"), QStringLiteral("{P%1}").arg((i + 1) / 2));
        inbox.setParam(QStringLiteral("load"), i % 4 == 0 ? QVariant("T") : QVariant());
        inbox.execute();
    }
    tr.commit();
}

bool upgrade(const QString &path, const QString &master)
{
    fb::Connection connection(embedded(path));
    QTemporaryDir dir;
    const TUpgradeResult result = UpgradeStructure(connection, master, dir.path());
    if (!result.ok)
        std::fprintf(stderr, "%s\n%s\n", qPrintable(result.error), qPrintable(result.failedStatement));
    return result.ok;
}

void digest(const QString &path)
{
    fb::Connection connection(embedded(path));
    for (const auto &[table, digest] : DigestTables(connection))
        std::printf("%s %lld %s\n", qPrintable(table), digest.rows, digest.hash.toHex().constData());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 4 && args[0] == QLatin1String("prepare")) {
            prepare(args[1], args[2], args[3].toInt());
            return 0;
        }
        if ((args.size() == 3 || args.size() == 4) && args[0] == QLatin1String("upgrade")) {
            if (args.size() == 4) {
                const auto after = std::chrono::milliseconds(args[3].toLongLong());
                std::thread([after] {
                    std::this_thread::sleep_for(after);
                    std::raise(SIGKILL);
                }).detach();
            }
            return upgrade(args[1], args[2]) ? 0 : 1;
        }
        if (args.size() == 2 && args[0] == QLatin1String("digest")) {
            digest(args[1]);
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: core_upgrade_helper prepare DB SCRIPT LINES | upgrade DB MASTER [MS] | digest DB\n");
    return 2;
}
