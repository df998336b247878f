#pragma once

#include "platform/script/ScriptError.h"
#include "platform/script/ScriptStatements.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ScriptWorker;
class TScriptWorkers;

namespace scriptwire {
class Writer;
}

namespace fb {
class Transaction;
}

// Runs one user script with what the program installs and nothing else:
// named integer variables, named procedures and the database object Basa.
// The script runs in a worker process (ScriptWorker), leased from the
// program's workers (TScriptWorkers), whose engine is bare: no
// files, no processes, no network, no modules; only the language's own
// built-in objects. What it asks of the program (a procedure, a statement on
// the transaction) comes back over the worker's channel and runs here.
// The host takes a worker whose fresh engine waits ready as it is made (and
// gives it back untouched when it sends it nothing); when none is ready, its
// compile leases one.
//
//   ScriptHost host(workers);
//   host.setVariable("id_doc_acc", 12);
//   host.addProcedure("RefreshCurrentDoc", "Accounts", "Refresh current account", refresh);
//   host.setDatabase(transaction);
//   if (auto error = host.compile(text)) ... report error->message(), error->position()
//   host.run(); // throws ScriptError
//
// A script is compiled before it runs: compile() only parses it, nothing of
// it runs yet. Procedures answer to their names under any letter case
// ("refreshcurrentdoc()" calls "RefreshCurrentDoc"). The language tells
// letter cases apart, so compiling installs a global function under each
// spelling of a procedure's name that the script's text holds; the script's
// own names, being nearer, still come first, a name nobody defined is still
// an error, and a lookup costs what any global's does. A name the script
// builds at run time (a global object's property "refresh" + x) finds only
// the spellings installed. Variables and Basa are global names as written.
//
// A script that overflows the engine's stack, crashes it or reaches the
// memory limit ends its worker: the host reports it as the script's error
// (kind Crashed or OutOfMemory) and the next compile gets another worker.
//
// The host must not outlive its workers nor the transaction given to
// setDatabase(). Globals a script sets stay for the next run of the same host
// (while its worker lives); a run that must start clean uses a host of its
// own.
class ScriptHost
{
public:
    using Procedure = std::function<void(const QString &calledName)>;

    // What the host offers a script, for an editor to list.
    struct Entry
    {
        enum Kind { Variable, Procedure, Object, Class, Method, Property };
        Kind kind;
        QString name;
        QString parent;      // the object or class of a method or property
        QString category;    // procedures
        QString description; // procedures
    };

    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};
    // What a script may allocate beyond what its worker holds.
    static constexpr qint64 kDefaultMemoryLimit = qint64(256) << 20;

    explicit ScriptHost(TScriptWorkers &workers);
    ~ScriptHost();
    ScriptHost(const ScriptHost &) = delete;
    ScriptHost &operator=(const ScriptHost &) = delete;

    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }
    void setMemoryLimit(qint64 bytes) { m_memoryLimit = bytes; }
    qint64 memoryLimit() const { return m_memoryLimit; }

    void setVariable(const QString &name, int value);
    void addProcedure(const QString &name, const QString &category, const QString &description,
                      Procedure procedure);
    // The object Basa, whose queries run in the transaction.
    void setDatabase(fb::Transaction &transaction);
    // The messages a script gets when the program refuses a statement or a
    // bound of its run; set before setDatabase().
    void setTexts(ScriptStatements::Texts texts) { m_texts = std::move(texts); }

    // Parses the script; the error (kind Syntax) when it does not compile,
    // or the worker's end (Crashed, OutOfMemory) when compiling ended it.
    std::optional<ScriptError> compile(const QString &text, const QString &name = QString());
    // Runs what compile() accepted. Throws ScriptError: Runtime for an error
    // the script did not catch, Interrupted when it ran past the time limit
    // (a statement running then is cancelled by the database engine),
    // Crashed or OutOfMemory when the worker ended. What the script leaves
    // waiting (a promise job) is dropped, never run later. The script's
    // queries are freed at the end.
    void run();

    QList<Entry> registry() const;

private:
    struct Item
    {
        QString name;
        QString category;
        QString description;
        Procedure procedure;
    };

    bool attach(QString &error);
    // Takes the worker just leased: its requests come here, and it gets
    // what the host installed so far.
    void adopt();
    void configure();
    ScriptError workerEnded();
    // The reply to a frame of the script's; none for one that wants none.
    std::optional<scriptwire::Writer> answer(const QByteArray &frame);
    void serve(const QByteArray &frame);

    TScriptWorkers &m_workers;
    std::unique_ptr<ScriptWorker> m_worker;
    std::unique_ptr<ScriptStatements> m_statements;
    QList<std::pair<QString, int>> m_variables;
    QList<Item> m_procedures;
    bool m_compiled = false;
    std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
    qint64 m_memoryLimit = kDefaultMemoryLimit;
    ScriptStatements::Texts m_texts;
};
