#include "core/DbUpgrade.h"

#include "core/DBComparer.h"
#include "core/IBExtract.h"
#include "core/Messages.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace {

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return QString::fromUtf8(file.readAll());
}

void stage(const TUpgradeCallbacks &callbacks, MsgId id)
{
    if (callbacks.onStage)
        callbacks.onStage(msg(id));
}

} // namespace

bool AcceptUpdateStatement(const QString &statement)
{
    return !statement.startsWith(QLatin1String("RECONNECT"));
}

TUpgradeResult UpgradeStructure(fb::Connection &connection, const QString &masterScript, const QString &targetScript,
                                const TUpgradeCallbacks &callbacks)
{
    TUpgradeResult result;
    try {
        stage(callbacks, MsgId::UpgradeLoadingScriptStructure);
        TDbStructure master;
        master.ReadScript(readFile(masterScript));

        stage(callbacks, MsgId::UpgradeLoadingDatabaseStructure);
        TDbStructure target;
        {
            fb::Transaction transaction(connection);
            TIBExtract extractor(transaction);
            extractor.ExtractSchemaScript();
            const QString text = extractor.SchemaLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
            QSaveFile file(targetScript);
            if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
                throw std::runtime_error(QStringLiteral("Cannot create %1").arg(targetScript).toStdString());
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
        for (const QStringList &step : steps) {
            if (callbacks.onProgress)
                callbacks.onProgress(result.executed, total);
            // The statements of a step are committed together or not at all.
            fb::Transaction transaction(connection);
            for (const QString &statement : step) {
                try {
                    fb::Query(transaction, statement).execute();
                } catch (const fb::Error &e) {
                    result.failedStatement = statement;
                    result.error = e.message();
                    result.failure = std::current_exception();
                    return result;
                }
            }
            try {
                transaction.commit();
            } catch (const fb::Error &e) {
                result.failedStatement = step.join(QStringLiteral(";\n"));
                result.error = e.message();
                result.failure = std::current_exception();
                return result;
            }
            ++result.executed;
        }
        if (callbacks.onProgress)
            callbacks.onProgress(total, total);
        stage(callbacks, MsgId::UpgradeSucceeded);
        result.ok = true;
    } catch (const fb::Error &e) {
        result.error = QStringLiteral("fb::Error %1 %2").arg(msg(MsgId::UpgradeWithMessage), e.message());
        result.failure = std::current_exception();
    } catch (const std::exception &e) {
        result.error = QStringLiteral("std::runtime_error %1 %2").arg(msg(MsgId::UpgradeWithMessage), QString::fromStdString(e.what()));
        result.failure = std::current_exception();
    }
    return result;
}
