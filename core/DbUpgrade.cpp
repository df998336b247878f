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
        QStringList statements;
        for (const TUpdateStatement &s : plan.statements) {
            const bool accept = callbacks.acceptStatement ? callbacks.acceptStatement(s.text) : AcceptUpdateStatement(s.text);
            if (accept)
                statements << s.text;
        }

        stage(callbacks, MsgId::UpgradeRunningScript);
        if (!statements.isEmpty() && callbacks.beforeExecute && !callbacks.beforeExecute(statements.size())) {
            result.error = msg(MsgId::UpgradeFailed);
            return result;
        }
        for (const QString &statement : statements) {
            if (callbacks.onProgress)
                callbacks.onProgress(result.executed, statements.size());
            try {
                fb::Transaction transaction(connection);
                fb::Query(transaction, statement).execute();
                transaction.commit();
            } catch (const fb::Error &e) {
                result.failedStatement = statement;
                result.error = e.message();
                return result;
            }
            ++result.executed;
        }
        if (callbacks.onProgress)
            callbacks.onProgress(statements.size(), statements.size());
        stage(callbacks, MsgId::UpgradeSucceeded);
        result.ok = true;
    } catch (const fb::Error &e) {
        result.error = QStringLiteral("fb::Error %1 %2").arg(msg(MsgId::UpgradeWithMessage), e.message());
    } catch (const std::exception &e) {
        result.error = QStringLiteral("std::runtime_error %1 %2").arg(msg(MsgId::UpgradeWithMessage), QString::fromStdString(e.what()));
    }
    return result;
}
