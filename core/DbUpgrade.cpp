#include "core/DbUpgrade.h"

#include "core/DBComparer.h"
#include "core/DbError.h"
#include "core/IBExtract.h"
#include "core/Messages.h"
#include "core/WorkFiles.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <ibase.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

QString readScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TWordedError(msgFormat(MsgId::UpgradeCannotReadScript, QDir::toNativeSeparators(path)),
                           QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

void stage(const TUpgradeCallbacks &callbacks, MsgId id)
{
    if (callbacks.onStage)
        callbacks.onStage(msg(id));
}

// The live structure as the metadata extractor writes it.
QString liveSchema(fb::Connection &connection)
{
    fb::Transaction transaction(connection);
    TIBExtract extractor(transaction);
    extractor.ExtractSchemaScript();
    return extractor.SchemaLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Whether a step failed because another program changes the structure at
// the same time. Only a change of the structure that the engine refuses can
// be such a failure. It is one when the step's statements collide with what
// another transaction holds, uncommitted, in the engine's own tables; or
// when the structure, compared again, no longer needs the step: what it was
// to make has been made meanwhile (found already there, or already gone).
bool changedMeanwhile(fb::Connection &connection, const TDbStructure &master, const QStringList &step,
                      const fb::Error &error)
{
    if (!error.hasCode(isc_no_meta_update))
        return false;
    if (error.kind() == fb::ErrorKind::UniqueKey || error.kind() == fb::ErrorKind::LockConflict)
        return true;
    try {
        TDbStructure live;
        live.ReadScript(liveSchema(connection));
        for (const TUpdateStep &now : CompareStructures(master, live).steps) {
            for (const QString &statement : now.statements) {
                if (step.contains(statement))
                    return false;
            }
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// The table that takes up a relation id with pages left under it.
const QLatin1String spareTable("UPD$SPARE");

void execute(fb::Connection &connection, const QString &statement)
{
    fb::Transaction transaction(connection);
    fb::Query(transaction, statement).execute();
    transaction.commit();
}

// The id the next relation created takes, and the highest id at or above it
// under which the engine's page list or its record formats hold a row
// though no relation has that id (0 when none does).
std::pair<int, int> idsWithLeftPages(fb::Connection &connection)
{
    fb::Transaction transaction(connection);
    fb::Query query(transaction, QStringLiteral("select d.rdb$relation_id, (select max(l.id) from (select "
                                                "p.rdb$relation_id id from rdb$pages p union all select "
                                                "f.rdb$relation_id from rdb$formats f) l where l.id >= "
                                                "d.rdb$relation_id and not exists (select 1 from rdb$relations r "
                                                "where r.rdb$relation_id = l.id)) from rdb$database d"));
    query.execute();
    query.next();
    return {query.toInt(0), query.isNull(1) ? 0 : query.toInt(1)};
}

// A kill while a step's commit creates a table leaves that table's pages
// in the page list, and its record format, (both written at once, outside
// the transaction) under the relation id the dead transaction took; the
// next table created takes that id again and finds them: its primary key
// cannot be made ("cannot create index"), and a table without one is made
// but gets no record format, so that no index can be made on it and its
// columns are unknown. Hence the check before any step runs, not after a
// failure. A table created and dropped in commits of their own takes the
// id instead, and its drop removes every page and format listed under it.
// The pages themselves stay allocated until the engine's validation frees
// them. A spare that a kill left between its two commits is dropped first;
// the plan lists it as kept, which it no longer is.
void clearLeftPages(fb::Connection &connection, TUpgradeResult &result)
{
    const QString spare = QLatin1Char('"') + spareTable + QLatin1Char('"');
    if (result.kept.removeAll(QStringLiteral("table ") + spareTable) > 0)
        execute(connection, QStringLiteral("DROP TABLE ") + spare);
    for (auto [next, last] = idsWithLeftPages(connection); last > 0 && next <= last;) {
        execute(connection, QStringLiteral("CREATE TABLE %1 (\"X\" INTEGER)").arg(spare));
        execute(connection, QStringLiteral("DROP TABLE ") + spare);
        const int before = next;
        std::tie(next, last) = idsWithLeftPages(connection);
        if (next <= before)
            break;
    }
}

} // namespace

bool AcceptUpdateStatement(const QString &statement)
{
    return !statement.startsWith(QLatin1String("RECONNECT"));
}

TUpgradeResult UpgradeStructure(fb::Connection &connection, const QString &masterScript, const QString &scriptFolder,
                                const TUpgradeCallbacks &callbacks)
{
    TUpgradeResult result;
    try {
        stage(callbacks, MsgId::UpgradeLoadingScriptStructure);
        TDbStructure master;
        master.ReadScript(readScript(masterScript));

        stage(callbacks, MsgId::UpgradeLoadingDatabaseStructure);
        TDbStructure target;
        {
            const QString text = liveSchema(connection);
            result.targetScript = WriteNewFile(scriptFolder, QStringLiteral("upd"), text.toUtf8());
            if (result.targetScript.isEmpty())
                throw TWordedError(msgFormat(MsgId::UpgradeCannotWriteScript, QDir::toNativeSeparators(scriptFolder)),
                                   QStringLiteral("Cannot write the schema into %1: %2")
                                       .arg(scriptFolder, QString::fromLocal8Bit(std::strerror(errno))));
            target.ReadScript(text);
        }

        stage(callbacks, MsgId::UpgradeComparingStructures);
        const TUpdatePlan plan = CompareStructures(master, target);
        result.kept = plan.kept;
        std::vector<QStringList> steps;
        for (const TUpdateStep &step : plan.steps) {
            QStringList accepted;
            for (const QString &statement : step.statements) {
                if (callbacks.acceptStatement ? callbacks.acceptStatement(statement) : AcceptUpdateStatement(statement))
                    accepted << statement;
            }
            if (!accepted.isEmpty())
                steps.push_back(accepted);
        }

        stage(callbacks, MsgId::UpgradeRunningScript);
        const int total = static_cast<int>(steps.size());
        if (total > 0 && callbacks.beforeExecute && !callbacks.beforeExecute(total)) {
            result.error = msg(MsgId::UpgradeFailed);
            return result;
        }
        if (total > 0)
            clearLeftPages(connection, result);
        for (const QStringList &step : steps) {
            if (callbacks.onProgress)
                callbacks.onProgress(result.executed, total);
            // The statements of a step are committed together or not at all.
            fb::Transaction transaction(connection);
            QString failed;
            try {
                for (const QString &statement : step) {
                    failed = statement;
                    fb::Query(transaction, statement).execute();
                }
                failed = step.join(QStringLiteral(";\n"));
                transaction.commit();
            } catch (const fb::Error &e) {
                // A transaction that cannot even be rolled back is ended
                // with its connection; the statement's error is the one told.
                try {
                    transaction.rollback();
                } catch (const fb::Error &) {
                }
                result.failedStatement = failed;
                result.error = e.message();
                // An upgrade that another program runs at the same time is
                // said in words; the engine's error goes to the log.
                result.failure = changedMeanwhile(connection, master, step, e)
                                     ? std::make_exception_ptr(TWordedError(msg(MsgId::UpgradeConcurrent),
                                                                            QString::fromUtf8(e.what())))
                                     : std::current_exception();
                return result;
            }
            ++result.executed;
        }
        if (callbacks.onProgress)
            callbacks.onProgress(total, total);
        stage(callbacks, MsgId::UpgradeSucceeded);
        result.ok = true;
    } catch (const std::exception &e) {
        result.error = ExceptionClassName(e) + QLatin1Char(' ') + msg(MsgId::UpgradeWithMessage) + QLatin1Char(' ') +
                       QString::fromUtf8(e.what());
        result.failure = std::current_exception();
    }
    return result;
}
