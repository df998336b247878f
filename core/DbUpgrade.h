#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace fb {
class Connection;
}

struct TUpgradeCallbacks
{
    std::function<void(const QString &stage)> onStage;
    // Before each step with the steps done and their number, and once at the end.
    std::function<void(int value, int maximum)> onProgress;
    // Offered each statement of the plan before the first runs; false leaves
    // it out.
    std::function<bool(const QString &statement)> acceptStatement;
    // Before the first step runs, with their number: false stops the upgrade
    // with nothing changed (the caller takes its backup here).
    std::function<bool(int steps)> beforeExecute;
};

struct TUpgradeResult
{
    bool ok = false;
    int executed = 0;        // steps committed
    QString targetScript;    // the extracted live schema, empty when none was written
    QString failedStatement; // the statement that failed, empty otherwise
    QString error;           // why the upgrade failed, for the log
    std::exception_ptr failure; // the error that stopped it, for the caller's report
    QStringList kept;        // what the database has beyond the master, kept
};

// Brings the structure of the attached database to the one the master script
// describes: the master is read, the live schema extracted into a new file
// "upd<8 hexadecimal digits>.tmp" of `scriptFolder` (kept for reference; it
// appears only whole) and read back by the same reader, the two compared,
// and the update steps run one by one, each committed on its own
// (TUpdateStep). The first failing statement stops the upgrade: it and the
// engine's message are in the result, its step is rolled back and no later
// step runs. An upgrade stopped anywhere, by a failure or a kill, is
// finished by the next run, which compares the structure as it then is.
//
// The failures that stop it before a statement runs are TWordedError: a
// master script that cannot be read, a schema that cannot be written. A
// statement that fails because another program changes the structure at the
// same time (it finds what it creates already there, or locked) is reported
// as a TWordedError that says so, the engine's error kept for the log.
TUpgradeResult UpgradeStructure(fb::Connection &connection, const QString &masterScript, const QString &scriptFolder,
                                const TUpgradeCallbacks &callbacks = {});

// Statements that begin with "RECONNECT" (in capitals, at the first
// character) never run.
bool AcceptUpdateStatement(const QString &statement);
