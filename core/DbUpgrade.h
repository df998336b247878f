#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace fb {
class Connection;
}

struct TUpgradeCallbacks
{
    std::function<void(const QString &stage)> onStage;
    std::function<void(int value, int maximum)> onProgress;
    // Offered each statement before it runs; false leaves it out.
    std::function<bool(const QString &statement)> acceptStatement;
    // Before the first statement runs, with their number: false stops the
    // upgrade with nothing changed (the caller takes its backup here).
    std::function<bool(int statements)> beforeExecute;
};

struct TUpgradeResult
{
    bool ok = false;
    int executed = 0;
    QString failedStatement; // the statement that failed, empty otherwise
    QString error;           // why the upgrade failed
    QStringList kept;        // what the database has beyond the master, kept
};

// Brings the structure of the attached database to the one the master script
// describes: the master is read, the live schema extracted into
// `targetScript` (kept for reference) and read back by the same reader, the
// two compared, and the update statements run one by one, each committed on
// its own. The first failing statement stops the upgrade: it and the
// engine's message are in the result, and no later statement runs.
TUpgradeResult UpgradeStructure(fb::Connection &connection, const QString &masterScript, const QString &targetScript,
                                const TUpgradeCallbacks &callbacks = {});

// Statements that begin with "RECONNECT" (in capitals, at the first
// character) never run.
bool AcceptUpdateStatement(const QString &statement);
