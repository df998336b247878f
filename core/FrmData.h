#pragma once

#include "core/BasaConnect.h"
#include "core/HookTable.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Transaction.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace fb {
class AttachAttempt;
class Error;
}

class TFrmData;

// A table that the data module keeps for its windows: the rows of its select
// held in memory, every change written at once through fixed insert, update
// and delete statements as a unit of work (TUnitOfWork): published with a
// retaining commit on its own, part of the caller's unit inside one. A new
// row takes the next free key of its table.
class TDataModuleQuery
{
public:
    enum class Table { SPR_SOTR, SPR_REP_FORMS };

    TDataModuleQuery(TFrmData &data, Table table);

    // Runs the select and holds its rows; closes first when open.
    void Open();
    void Close();
    bool Active() const { return m_active; }

    int RecordCount() const { return static_cast<int>(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    // The column of a row by name (without regard to case); null for a
    // column the select does not have.
    QVariant FieldByName(int row, const QString &name) const;
    int Key(int row) const;
    // The row holding the key; -1 when there is none.
    int Locate(int key) const;

    // Inserts a row from the given columns (the others NULL) under the next
    // free key, publishes it and reopens; returns the new key.
    int Insert(const QVariantMap &values);
    // Writes the given columns of the row (the key too, if given), publishes
    // them and reopens. Only those columns are written: another workstation
    // may have changed the others since the row was read. Returns false when
    // the row is no longer in the database (nothing written). Modify, Delete
    // and RefreshRow throw fb::Error for a row number out of range.
    [[nodiscard]] bool Modify(int row, const QVariantMap &values);
    void Delete(int row);
    // Reads the row again from the database; false when it is gone (it is
    // then dropped from the rows).
    bool RefreshRow(int row);

private:
    void checkRow(int row) const;
    // Runs the statement with the given columns as parameters; returns the
    // number of rows it changed.
    qint64 write(const QString &sql, const QVariantMap &values, std::optional<int> oldKey);

    TFrmData &m_data;
    Table m_table;
    bool m_active = false;
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
};

// The outcome of SpLockSet: id_status -1 when someone else holds the lock,
// with who holds it and since when.
struct TLockStatus
{
    int id_status = 0;
    QString user_name_;
    QString time_lock_;
};

// What the data module needs of higher layers: its member Hooks, which the
// program fills at start-up.
struct TDataModuleHooks
{
    // Loads the reference cache on the module's connection, in one view of
    // what is committed.
    std::function<void()> LoadAllSpr;
    // Starts loading the reference cache beside the program's thread after
    // each connection to a database of the program's version; whoever reads
    // the cache first waits for it. While it is empty LoadAllSpr loads it.
    std::function<void()> LoadAllSprBeside;
    // Waits for a load of the cache running beside: the module calls it
    // before its connection goes, before it counts the attached users and
    // before it is destroyed, the load counting among its own readers.
    std::function<void()> SettleSprBeside;
    // Runs the structure upgrade window; false when the upgrade failed. While
    // it is empty no structure upgrade is offered.
    std::function<bool()> UpdateStructure;
    // Waits for a connection attempt while the program's windows stay
    // alive, and lets the user give it up. While it is empty the attempt is
    // waited for without a window.
    std::function<void(fb::AttachAttempt &)> WaitForConnection;
    // Hears the code (GUID_DATABASE) of each database the module has attached
    // to, once the attach is complete: the cloud's calls name the database by it.
    std::function<void(const QString &databaseGuid)> DatabaseAttached;

    // Every member above, once; see core/HookTable.h.
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TDataModuleHooks, LoadAllSpr),
                          ZB_HOOK(TDataModuleHooks, LoadAllSprBeside),
                          ZB_HOOK(TDataModuleHooks, SettleSprBeside),
                          ZB_HOOK(TDataModuleHooks, UpdateStructure),
                          ZB_HOOK(TDataModuleHooks, WaitForConnection),
                          ZB_HOOK(TDataModuleHooks, DatabaseAttached)};
    }
};

// True when a failed attach says there is no database file at the path: the
// one failure after which creating the database can help.
bool DatabaseFileMissing(const fb::Error &error);

// The data module: the one connection of the program and its one
// transaction, the logged-in user, the staff and report-form tables and the
// record locks. Created once by the start-up, alive until the program ends.
class TFrmData
{
public:
    // Results of ConnectBasa.
    enum ConnectResult {
        ConnectOk = 0,       // open, version equal
        ConnectFailed = 2,   // not opened and not created
        ConnectOlder = 3,    // database older than the program
        ConnectNewer = 4,    // database newer than the program
        ConnectOtherGen = 5, // database of another program generation, or not one of ours
    };
    // Results of CheckBasaVersion.
    enum VersionResult { VersionEqual = 0, VersionOlder = 1, VersionNewer = -1, VersionOtherGen = -2 };

    TFrmData();
    ~TFrmData();
    TFrmData(const TFrmData &) = delete;
    TFrmData &operator=(const TFrmData &) = delete;

    // The cache load, the structure upgrade and the connection wait of the
    // layers above; each empty until they fill it.
    TDataModuleHooks Hooks;

    // Opens Connection's database as its user, offers to create a missing
    // database from basa.sql, compares versions; on result 0 the reference
    // cache is loaded, the colour names are set and DatabaseGuid is known. The offer
    // comes only when the engine found no database file at the path
    // (DatabaseFileMissing); a refused login never gets it.
    int ConnectBasa();
    // Starts attaching with the connection values as they are now, beside
    // whatever the caller does next; the next connection with the same
    // values takes that attachment instead of starting its own. The program
    // calls it as soon as it has read the values.
    void StartAttach();
    int CheckBasaVersion();
    // Brings the structure up to the program's version when this workstation
    // is alone on the database; false when it is not done.
    bool UpdateBasaStructure();
    // Whether a structure upgrade can be offered at all.
    bool CanUpdateBasaStructure() const;
    // Opens the database again for the logged-in user after its connection
    // broke: the user, the rights and the session's context variables stay,
    // the reference cache is loaded anew. False when it could not be opened
    // or is no longer of the program's version; `warn` shows why in a box,
    // else only the log has it.
    bool Reconnect(bool warn);
    // Commits (true) or rolls back the transaction when active, then detaches.
    void CloseBasa(bool commit);
    // Publishes the work so far; every write of the program is followed by it.
    // Refused with fb::Error inside a unit of work (TUnitOfWork), which would
    // publish half of it: a writer that may run inside one uses a unit itself.
    void CommitWork();
    bool Connected() const { return BASA.isAttached(); }

    // Sets the context variable QX_COLOR<id> of the connection.
    void SetContextColorName(int colorId, const QString &name);
    // Sets a variable of the connection's USER_SESSION context.
    void SetContextVariable(const QString &name, const QString &value);

    // Attached users of the database, one entry per attachment; the
    // program's own readers (below) are not among them.
    QStringList AttachedUsers() const;
    // A reader of the program that attaches on its own beside the data
    // module's connection (the journal's totals, the reference books)
    // attaches and lets go through these, from any thread: no other
    // workstation is attached for it. The attachment and its count change
    // together, so a count of attachments never meets one half made.
    void AttachOwnReader(fb::Connection &connection, const fb::ConnectionParams &params);
    // Lets go as quietly as a broken connection allows.
    void DetachOwnReader(fb::Connection &connection);
    // While held, no own reader attaches or lets go and OwnReaders() is
    // exact: for counting the database's attachments.
    std::unique_lock<std::mutex> HoldOwnReaders() const { return std::unique_lock(m_ownReadersMutex); }
    int OwnReaders() const { return m_ownReaders; }
    // A reader that keeps its attachment between readings says here how it
    // lets it go, and returns once it has; closing the database (before a
    // restore, a change of database, the end) and the structure upgrade let
    // every such reader go first: they need the database without them. On
    // the window's thread.
    int AddOwnReaderKeeper(std::function<void()> letGo);
    void RemoveOwnReaderKeeper(int id);
    void LetOwnReadersGo();
    // The database name of the open connection, as it was given; after an
    // attempt that failed, still the one the program last opened.
    QString DatabaseName() const;
    // The values the open connection was made with, the password included:
    // for a reader that attaches on its own to read beside the program (the
    // journal's totals). No database while none is open.
    fb::ConnectionParams OpenConnectionParams() const;

    // Record locks (tip_record 1: an order). Each call runs and commits in a
    // short transaction of its own on BASA: other workstations see the lock
    // at once, and the commit publishes nothing that IBTransaction1 holds.
    TLockStatus SpLockSet(int tipRecord, int idRecord, const QString &userName, const QString &timeLock);
    void SpLockUnset(int tipRecord, int idRecord);

    // Back to the state before any login: no user, every right granted.
    void ResetSession();

    // Where the creation script is read from; beside the program by default.
    QString ScriptPath;

    // The database to connect to and how: the start-up reads it from the
    // registry, the connection dialog changes it. The password lives here
    // and in the registry (sealed), nowhere else.
    TBasaConnectParams Connection;
    // GUID_DATABASE of the database last attached to; empty before the first.
    QString DatabaseGuid;

    fb::Connection BASA;
    fb::Transaction IBTransaction1;

    // The logged-in user. Rights[n] is right n, 1 to 100 (index 0 unused).
    QString UserName;
    QString UserFullName;
    QString UserLaw;
    int UserLevel = 0;
    int UserId = -1;
    std::array<bool, 101> Rights{};

    // Filled and read by the order-package import.
    QStringList ImportMessages;

    // Discount limits of the logged-in user, in percent.
    double MaxSale = 0;
    double MaxSaleIzd = 0;
    double MaxSaleAks = 0;
    double MaxSaleJob = 0;
    double MinSale = 0;
    double MinSaleIzd = 0;
    double MinSaleAks = 0;
    double MinSaleJob = 0;

    // Set while the main window's periodic journal refresh may run.
    bool RefreshAllowed = false;

    // The program's version number used by the last comparison, and the
    // database's (0 when it could not be read).
    qint64 ExpectedVersion = 0;
    qint64 BasaVersion = 0;

    TDataModuleQuery QSprSotr;
    TDataModuleQuery QSprReports;

private:
    fb::ConnectionParams connectionParams() const;
    // Opens BASA and starts the transaction; on failure gives the connection
    // up and returns the error.
    std::optional<fb::Error> open(const fb::ConnectionParams &params);
    // Waits for the attempt (through the hook's window when there is one)
    // and takes its attachment, or throws its error.
    void takeAttachment(std::unique_ptr<fb::AttachAttempt> attempt);
    void dropConnection();
    // The full text of a connection error, with the log's code letter.
    void logConnectionError(QChar code, const fb::Error &error);
    bool CreateBasa();
    void AfterConnect();

    QString m_databaseName;
    fb::ConnectionParams m_openParams;
    mutable std::mutex m_ownReadersMutex;
    std::atomic<int> m_ownReaders{0};
    std::map<int, std::function<void()>> m_ownReaderKeepers;
    int m_lastOwnReaderKeeper = 0;
    // The attachment StartAttach began, until a connection takes it or
    // gives it up.
    std::unique_ptr<fb::AttachAttempt> m_early;
};

