/*
 * Manages the program's database session and keeps two of its tables, SPR_SOTR and SPR_REP_FORMS,
 * as rows in memory. ConnectBasa closes the old session, attaches through open(), offers to create
 * a missing database, checks its version and lets AfterConnect prepare the session; Reconnect does
 * a shorter round of this after a connection is dropped. Both table caches and the session steps
 * share the connection BASA and the transaction IBTransaction1, while record locks run in
 * transactions of their own. Extra connections for reading are counted, so that a structure
 * upgrade can tell them from other users. CheckBasaVersion must run before UpdateBasaStructure,
 * because it sets the version that the upgrade writes.
 */
#include "core/FrmData.h"

#include "core/BasaConnect.h"
#include "core/BasaTemplate.h"
#include "core/Consts.h"
#include "core/DbError.h"
#include "core/DbUtils.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/Versions.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <ibase.h>

#include <algorithm>
#include <span>
#include <utility>


namespace {

// Decides whether an attempt begun by StartAttach still fits the current settings. The timeout
// counts too: an early attempt with another timeout is not reused, even for the same database and
// user.
bool sameConnection(const fb::ConnectionParams &a, const fb::ConnectionParams &b)
{
    return a.database == b.database && a.user == b.user && a.password == b.password && a.role == b.role &&
           a.charset == b.charset && a.connectTimeout == b.connectTimeout;
}

// A process forked beside the engine (by a library, or the program's own
// script worker being started) holds a copy of the file the engine opens
// until it starts its own program, and the engine takes that copy for
// another engine's. On a busy machine the child may wait a long while for
// its turn, so an attachment refused so is made again for some seconds,
// with short pauses that leave the child the processor.
constexpr int kRefusedAttachRetryMs = 3000;
constexpr int kRefusedAttachPauseMs = 20;

// Runs a local event loop instead of sleeping, so windows still repaint and timers still fire.
// User input is held back, not lost: it is delivered after the pause, so a click cannot start
// another action while open() is halfway through. Code run by timers can still be entered here.
void pauseWithoutUserInput(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Tables of the data module: select, key and the columns its statements write.
struct TableInfo
{
    // Holds no copies: the strings are literals and the span points at a constant array, so each
    // column list must live as long as the program does.
    const char *select;
    const char *table;
    const char *key;
    IdTable idTable;
    IdColumn idColumn;
    std::span<const char *const> columns;
};

// The names must be in upper case, since upperKeys and write compare them exactly with upper-cased
// names. A column added to the table is read at once through "select *", but is refused on writing
// until it is listed here.
constexpr const char *kSotrColumns[] = {"DOLJ",     "FULL_NAME",    "ID_SOTR",      "LAW",          "MAX_SALE",
                                        "MAX_SALE_AKS", "MAX_SALE_IZD", "MAX_SALE_JOB", "NAME",         "PASS",
                                        "USER_LEVEL",   "MIN_SALE",     "MIN_SALE_AKS", "MIN_SALE_IZD", "MIN_SALE_JOB"};
constexpr const char *kReportColumns[] = {"FORM_BODY", "FORM_NAME", "FORM_TIP", "GUID",       "ID_FORM", "IDX",
                                          "IS_MOD",    "KOMMENT",   "RATING",   "USER_LEVEL", "VER",     "IMG"};

// Returns a reference to a static object, so callers may keep it. A value other than SPR_SOTR gets
// the reports table, so a third table needs a branch of its own here.
const TableInfo &tableInfo(TDataModuleQuery::Table table)
{
    static const TableInfo sotr{"select * from SPR_SOTR order by name", "SPR_SOTR", "ID_SOTR",
                                IdTable::SPR_SOTR, IdColumn::ID_SOTR, kSotrColumns};
    static const TableInfo reports{"select * from SPR_REP_FORMS order by IDX", "SPR_REP_FORMS", "ID_FORM",
                                   IdTable::SPR_REP_FORMS, IdColumn::ID_FORM, kReportColumns};
    return table == TDataModuleQuery::Table::SPR_SOTR ? sotr : reports;
}

// The special colour ids and their names, in the order they are set.
struct SpecialColor
{
    int id;
    MsgId name;
};
// The ids become parts of variable names through colorVariable, and AfterConnect writes the whole
// list on each connection.
constexpr SpecialColor kSpecialColors[] = {
    {0, MsgId::AnyColor},
    {-1, MsgId::ColorLikeArticle1},
    {-2, MsgId::ColorLikeArticle2},
    {-11, MsgId::ColorLikeArticle1Outside},
    {-12, MsgId::ColorLikeArticle2Outside},
    {-21, MsgId::ColorLikeArticle1Inside},
    {-22, MsgId::ColorLikeArticle2Inside},
    {-30, MsgId::ColorLikeMainArticle},
    {-31, MsgId::ColorLikeMainArticleInside},
    {-32, MsgId::ColorLikeMainArticleOutside},
    {-41, MsgId::ColorLikeProduct},
    {-42, MsgId::ColorLikeProductOutside},
    {-43, MsgId::ColorLikeProductInside},
};

// rdb$database has exactly one row, so the function in the select is called once per run.
// USER_SESSION variables belong to the attachment and vanish with it, which is why each new
// connection has to set them again.
const QString kSetContext = QStringLiteral("select rdb$set_context('USER_SESSION', :name, :value) from rdb$database");

// The server calls the function while it produces the row, so the row has to be fetched although
// its value is not used. Closing the cursor afterwards lets the same query run again with other
// values.
void setContext(fb::Query &query, const QString &name, const QString &value)
{
    query.setParam(QStringLiteral("name"), name);
    query.setParam(QStringLiteral("value"), value);
    query.execute();
    query.next();
    query.close();
}

// The sign stays in the name: id 0 gives "QX_COLOR0" and id -11 gives "QX_COLOR-11". SQL that
// reads these variables depends on this exact form.
QString colorVariable(int colorId)
{
    return QStringLiteral("QX_COLOR%1").arg(colorId);
}

} // namespace

// ---- TDataModuleQuery ----

TDataModuleQuery::TDataModuleQuery(TFrmData &data, Table table)
    : m_data(data), m_table(table)
{
}

// Reads the whole table into memory, with field names in upper case for FieldByName. Row numbers
// from before the call no longer hold, because the rows are fetched anew in the order of the
// select. The active mark is set last, so a query that throws leaves the cache inactive.
void TDataModuleQuery::Open()
{
    Close();
    fb::Query query(m_data.IBTransaction1, QString::fromLatin1(tableInfo(m_table).select));
    query.execute();
    for (int i = 0; i < query.fieldCount(); ++i)
        m_fields << query.fieldName(i).toUpper();
    while (query.next()) {
        QVariantList row;
        row.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            row << query.value(i);
        m_rows.push_back(std::move(row));
    }
    m_active = true;
}

void TDataModuleQuery::Close()
{
    m_active = false;
    m_fields.clear();
    m_rows.clear();
}

// The name may be in any case. An unknown field or a row out of range gives an invalid QVariant,
// not an error, so a misspelt name looks like an empty value to the caller.
QVariant TDataModuleQuery::FieldByName(int row, const QString &name) const
{
    const int column = m_fields.indexOf(name.toUpper());
    if (row < 0 || row >= RecordCount() || column < 0)
        return QVariant();
    return m_rows[static_cast<size_t>(row)][column];
}

// A row out of range yields 0, as the invalid QVariant converts to 0. The methods that write
// therefore call checkRow first, or they would address the record with key 0.
int TDataModuleQuery::Key(int row) const
{
    return FieldByName(row, QString::fromLatin1(tableInfo(m_table).key)).toInt();
}

// Finds a record again after a reload, when its row number may have changed; -1 when the key is
// not among the loaded rows.
int TDataModuleQuery::Locate(int key) const
{
    for (int row = 0; row < RecordCount(); ++row)
        if (Key(row) == key)
            return row;
    return -1;
}

void TDataModuleQuery::checkRow(int row) const
{
    if (row < 0 || row >= RecordCount())
        throw fb::Error(QStringLiteral("%1 has no row %2").arg(QLatin1String(tableInfo(m_table).table)).arg(row));
}

// Binds just the listed columns that the statement names as parameters, so one routine serves
// insert, update and delete. A column named in the statement but absent from the values is bound
// to an invalid QVariant. Returns the number of rows affected, from which Modify learns whether
// the record still exists.
qint64 TDataModuleQuery::write(const QString &sql, const QVariantMap &values, std::optional<int> oldKey)
{
    const TableInfo &info = tableInfo(m_table);
    fb::Query query(m_data.IBTransaction1, sql);
    for (const char *column : info.columns) {
        const QString name = QString::fromLatin1(column);
        if (query.paramNames().contains(name))
            query.setParam(name, values.value(name));
    }
    // The old key has a parameter name of its own because the key column is writable too: an
    // update may hold both "ID_SOTR = :ID_SOTR" and "where ID_SOTR = :OLD_KEY", with different
    // values.
    if (oldKey)
        query.setParam(QStringLiteral("OLD_KEY"), *oldKey);
    query.execute();
    return query.rowsAffected();
}

// Checks the names before they become part of the SQL text, so a statement is built from listed
// columns alone. Of two keys that differ only in case, the later in map order wins: "NAME" sorts
// before "Name", so the value given under "Name" stays.
static QVariantMap upperKeys(const QVariantMap &values, const TableInfo &info)
{
    QVariantMap result;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString name = it.key().toUpper();
        const bool known = std::any_of(info.columns.begin(), info.columns.end(),
                                       [&](const char *column) { return name == QLatin1String(column); });
        if (!known)
            throw fb::Error(QStringLiteral("%1 has no column %2 to write").arg(QLatin1String(info.table), it.key()));
        result.insert(name, it.value());
    }
    return result;
}

// Writes every listed column, not just the given ones, then reloads the table. The result is the
// new key and not a row number; Locate turns it into one.
int TDataModuleQuery::Insert(const QVariantMap &values)
{
    const TableInfo &info = tableInfo(m_table);
    QVariantMap row = upperKeys(values, info);
    TUnitOfWork unit(m_data.IBTransaction1);
    // The key is taken within the same unit of work as the insert. It replaces any key the caller
    // put into the values.
    const int key = NextMaxId(m_data.IBTransaction1, info.idTable, info.idColumn);
    row.insert(QString::fromLatin1(info.key), key);
    QStringList columns;
    QStringList params;
    for (const char *column : info.columns) {
        columns << QString::fromLatin1(column);
        params << QLatin1Char(':') + QString::fromLatin1(column);
    }
    write(QStringLiteral("insert into %1 (%2) values (%3)")
              .arg(QLatin1String(info.table), columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
          row, std::nullopt);
    unit.Commit();
    Open();
    return key;
}

// False means that no record with this key was left to change, for instance because another user
// deleted it. The table is reloaded in either case, so the row number may stand for another record
// afterwards: a changed "name" moves an SPR_SOTR record within its sort order.
bool TDataModuleQuery::Modify(int row, const QVariantMap &values)
{
    checkRow(row);
    const TableInfo &info = tableInfo(m_table);
    const QVariantMap changes = upperKeys(values, info);
    // With nothing to assign, the update would have an empty "set" list and be invalid SQL.
    // Rereading the row still tells the caller whether the record exists.
    if (changes.isEmpty())
        return RefreshRow(row);
    QStringList assignments;
    for (const char *column : info.columns) {
        if (changes.contains(QLatin1String(column)))
            assignments << QStringLiteral("%1 = :%1").arg(QLatin1String(column));
    }
    TUnitOfWork unit(m_data.IBTransaction1);
    const bool there = write(QStringLiteral("update %1 set %2 where %3 = :OLD_KEY")
                                 .arg(QLatin1String(info.table), assignments.join(QStringLiteral(", ")),
                                      QLatin1String(info.key)),
                             changes, Key(row))
                       > 0;
    unit.Commit();
    Open();
    return there;
}

// The number of deleted rows is not looked at: a record that another user has already removed
// counts as deleted, and the reload takes it out of the cache.
void TDataModuleQuery::Delete(int row)
{
    checkRow(row);
    const TableInfo &info = tableInfo(m_table);
    TUnitOfWork unit(m_data.IBTransaction1);
    write(QStringLiteral("delete from %1 where %2 = :OLD_KEY").arg(QLatin1String(info.table), QLatin1String(info.key)), {},
          Key(row));
    unit.Commit();
    Open();
}

// Rereads one record in place, without the cost of a reload. The row keeps its position even if
// its sort column changed.
bool TDataModuleQuery::RefreshRow(int row)
{
    checkRow(row);
    const TableInfo &info = tableInfo(m_table);
    fb::Query query(m_data.IBTransaction1, QStringLiteral("select * from %1 where %2 = :OLD_KEY")
                                               .arg(QLatin1String(info.table), QLatin1String(info.key)));
    query.setParam(QStringLiteral("OLD_KEY"), Key(row));
    query.execute();
    // The record is gone from the database, so it leaves the cache too. Rows after it move up by
    // one: with rows 0 to 4 and row 2 erased, the former row 3 is now row 2.
    if (!query.next()) {
        m_rows.erase(m_rows.begin() + row);
        return false;
    }
    QVariantList &values = m_rows[static_cast<size_t>(row)];
    for (int i = 0; i < query.fieldCount(); ++i) {
        const int column = m_fields.indexOf(query.fieldName(i).toUpper());
        if (column >= 0)
            values[column] = query.value(i);
    }
    return true;
}

// ---- TFrmData ----

TFrmData::TFrmData()
    : ScriptPath(QCoreApplication::applicationDirPath() + QStringLiteral("/basa.sql")),
      IBTransaction1(BASA, fb::TransactionOptions{fb::TransactionOptions::ReadCommitted, false}),
      QSprSotr(*this, TDataModuleQuery::Table::SPR_SOTR),
      QSprReports(*this, TDataModuleQuery::Table::SPR_REP_FORMS)
{
    RefreshAllowed = false;
    ResetSession();
}

TFrmData::~TFrmData() = default;

// Puts the session values back to their state before a login. Until UserName and UserId are set
// again, Reconnect would write an empty name and "-1" to the session variables.
void TFrmData::ResetSession()
{
    UserName.clear();
    UserFullName.clear();
    UserLevel = 0;
    UserId = -1;
    UserLaw = QString(100, QLatin1Char('1'));
    Rights.fill(true);
    MaxSale = MaxSaleIzd = MaxSaleAks = MaxSaleJob = 0;
    MinSale = MinSaleIzd = MinSaleAks = MinSaleJob = 0;
}

// Built afresh from the Connection settings on each call, so a change to them takes effect at the
// next attempt and makes an early one with the old values unfit.
fb::ConnectionParams TFrmData::connectionParams() const
{
    fb::ConnectionParams params;
    params.database = Connection.Path;
    params.user = Connection.User;
    params.password = Connection.Pass;
    params.charset = QStringLiteral("WIN1251");
    params.connectTimeout = Connection.ConnectTimeout;
    return params;
}

// Begins attaching before ConnectBasa is called, so the waiting overlaps with other work. The
// attempt is kept in m_early until open() takes it over; a second call replaces the first attempt.
void TFrmData::StartAttach()
{
    m_early = std::make_unique<fb::AttachAttempt>(connectionParams());
}

// The old session is committed and closed first, so a failed attempt leaves the program without a
// connection, not with the previous one. Creation is offered only for a missing database, and the
// attachment is tried once more after it.
int TFrmData::ConnectBasa()
{
    CloseBasa(true);
    const fb::ConnectionParams params = connectionParams();
    WriteLogCode(QLatin1Char('I'), msg(MsgId::ConnectingToDatabase) + params.database);
    if (const std::optional<fb::Error> error = open(params)) {
        const fb::ErrorKind kind = error->kind();
        // The default database is missing at the first start: nothing went
        // wrong, it only has to be created. Neither is an attempt the user
        // gave up an error.
        const bool firstStart = kind == fb::ErrorKind::DatabaseNotFound && params.database == DefaultBasaPath();
        const bool cancelled = kind == fb::ErrorKind::Cancelled;
        logConnectionError(firstStart || cancelled ? QLatin1Char('I') : QLatin1Char('E'), *error);
        if (cancelled)
            return ConnectFailed;
        if (!firstStart)
            ShowWarning(DbErrorText(*error), msg(MsgId::DatabaseConnectionError));
        // Creating helps only where there is no database: a refused login, a
        // server not reached or a file that is no database stay as they are.
        if (!DatabaseFileMissing(*error))
            return ConnectFailed;
        if (AskQuestion(params.database + QStringLiteral("\n\r") + msg(MsgId::AskCreateDatabaseAtPath), MsgButtons::YesNo,
                        msg(MsgId::ConfirmationRequired)) != MsgAnswer::Yes)
            return ConnectFailed;
        if (!CreateBasa())
            return ConnectFailed;
        if (const std::optional<fb::Error> again = open(params)) {
            logConnectionError(QLatin1Char('E'), *again);
            ShowWarning(DbErrorText(*again), msg(MsgId::DatabaseConnectionError));
            return ConnectFailed;
        }
    }

    // For these three results the database stays attached, though AfterConnect has not run: the
    // caller may still go on to UpdateBasaStructure, which needs the open connection. A failure in
    // AfterConnect, by contrast, drops the connection.
    switch (CheckBasaVersion()) {
    case VersionOtherGen: {
        const QString address = InstallMakerAddress();
        WriteLog(QStringLiteral("База создана в другой версии программы. Для обновления обратитесь в компанию Orvanex") +
                 (address.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(address)));
        return ConnectOtherGen;
    }
    case VersionNewer:
        WriteLog(msg(MsgId::DatabaseVersionHigher));
        return ConnectNewer;
    case VersionOlder:
        WriteLog(msg(MsgId::DatabaseVersionLower));
        return ConnectOlder;
    default:
        break;
    }

    try {
        AfterConnect();
    } catch (const fb::Error &e) {
        dropConnection();
        logConnectionError(QLatin1Char('E'), e);
        ShowWarning(DbErrorText(e), msg(MsgId::DatabaseConnectionError));
        return ConnectFailed;
    }
    return ConnectOk;
}

// Returns the error instead of throwing it, and nothing on success. On failure the connection has
// already been dropped. The early attempt is moved out of m_early at once, so it serves one call
// at most, whatever its outcome.
std::optional<fb::Error> TFrmData::open(const fb::ConnectionParams &params)
{
    // An attachment started early with these very values is the one to
    // wait for; one with other values is given up.
    std::unique_ptr<fb::AttachAttempt> attempt = std::move(m_early);
    if (attempt && !sameConnection(attempt->params(), params))
        attempt.reset();
    try {
        // The limit runs from before the first attempt and includes the time spent attaching. An
        // attempt refused after 4 seconds is thus not repeated, while quick refusals can be
        // repeated many times, about 20 ms apart.
        const QDeadlineTimer retryUntil(kRefusedAttachRetryMs);
        for (bool logged = false;;) {
            if (!attempt)
                attempt = std::make_unique<fb::AttachAttempt>(params);
            try {
                takeAttachment(std::move(attempt));
                break;
            } catch (const fb::Error &e) {
                // Only this refusal is worth repeating. Other errors, and this one once the time
                // is up, go to the outer handler. The attempt was moved away above, so the next
                // round finds a null pointer and makes a new one.
                if (!e.hasCode(isc_already_opened) || retryUntil.hasExpired())
                    throw;
                // Logged for the first refusal only; otherwise a busy start could add a line for
                // every 20 ms pause.
                if (!std::exchange(logged, true))
                    logConnectionError(QLatin1Char('I'), e);
                pauseWithoutUserInput(kRefusedAttachPauseMs);
            }
        }
        IBTransaction1.start();
        // Named only once it is open: a failed attempt leaves the name of
        // the database the program last worked with.
        m_databaseName = params.database;
        // Kept for OpenConnectionParams, which takes the password from here.
        m_openParams = params;
        return std::nullopt;
    } catch (const fb::Error &e) {
        dropConnection();
        return e;
    }
}

void TFrmData::takeAttachment(std::unique_ptr<fb::AttachAttempt> attempt)
{
    // A server may be slow to answer, or not answer at all: the attempt
    // runs beside the windows, which stay alive and can give it up.
    if (Hooks.WaitForConnection)
        Hooks.WaitForConnection(*attempt);
    else
        attempt->wait();
    // A refused attachment has to surface here as an fb::Error, since the retry loop in open()
    // decides by its code.
    attempt->take(BASA);
}

void TFrmData::dropConnection()
{
    // Given up anyway: a broken connection lets go without a clean detach.
    BASA.abandon();
}

// Restores the session without asking to create or upgrade anything. The login is not repeated:
// UserName and UserId are kept and only written to the new attachment. Each failure drops the
// connection again and is logged; the message box appears only when warn is set.
bool TFrmData::Reconnect(bool warn)
{
    dropConnection();
    WriteLogCode(QLatin1Char('I'), msg(MsgId::ConnectingToDatabase) + m_databaseName);
    const auto fail = [&](const QString &text, const QString &logText) {
        dropConnection();
        WriteLogCode(QLatin1Char('E'), msg(MsgId::DatabaseConnectionErrorFullText) + logText);
        if (warn)
            ShowWarning(text, msg(MsgId::DatabaseConnectionError));
        return false;
    };
    const auto failWith = [&](const fb::Error &error) { return fail(DbErrorText(error), DbErrorLogText(error)); };
    if (const std::optional<fb::Error> error = open(connectionParams()))
        return failWith(*error);
    try {
        // Replaced or upgraded meanwhile: only the connection dialog may take it.
        if (const int version = CheckBasaVersion(); version != VersionEqual) {
            const QString text = msg(version == VersionOlder ? MsgId::DatabaseVersionLower : MsgId::DatabaseVersionHigher);
            return fail(text, text);
        }
        AfterConnect();
        // These variables were lost with the old attachment. The ones for the colours are set by
        // AfterConnect, those for the user only here.
        SetContextVariable(QStringLiteral("QX_USER_NAME"), UserName);
        SetContextVariable(QStringLiteral("QX_USER_ID"), QString::number(UserId));
        CommitWork();
    } catch (const fb::Error &e) {
        return failWith(e);
    }
    return true;
}

void TFrmData::logConnectionError(QChar code, const fb::Error &error)
{
    WriteLogCode(code, msg(MsgId::DatabaseConnectionErrorFullText) + DbErrorLogText(error));
}

// Prepares a freshly attached database: loads the SPR data through whichever hook is set,
// preferring the one that works beside the program, then names the special colours and makes sure
// the database has a GUID. It throws on a database error, and both callers then drop the
// connection.
void TFrmData::AfterConnect()
{
    if (Hooks.LoadAllSprBeside)
        Hooks.LoadAllSprBeside();
    else if (Hooks.LoadAllSpr)
        Hooks.LoadAllSpr();

    fb::Query context(IBTransaction1, kSetContext);
    for (const SpecialColor &color : kSpecialColors)
        setContext(context, colorVariable(color.id), msg(color.name));
    CommitWork();

    DatabaseGuid = GetSprConstStr(IBTransaction1, QStringLiteral("GUID_DATABASE"));
    // A database that has no GUID yet gets one at its first connection; later connections read the
    // same value back, so it can identify the database.
    if (DatabaseGuid.isEmpty()) {
        DatabaseGuid = NewGuidStr();
        SetSprConst(IBTransaction1, QStringLiteral("GUID_DATABASE"), QLatin1Char('S'), DatabaseGuid, 0, 0, QDateTime());
    }
    if (Hooks.DatabaseAttached)
        Hooks.DatabaseAttached(DatabaseGuid);
}

// Tries the template first and falls back to running the script, so an unusable template costs
// only a log line. BASA is not used: the caller attaches it once this has returned true.
bool TFrmData::CreateBasa()
{
    WriteLogCode(QLatin1Char('I'), msg(MsgId::CreateDatabaseAtPath));
    // The build leaves a database made from the script beside it: a copy is
    // ready at once, where running the script takes many seconds.
    const QString templatePath = BasaTemplatePathFor(ScriptPath);
    QString why;
    switch (CopyBasaTemplate(templatePath, connectionParams(), ProgramVersionNumber, &why)) {
    case TBasaTemplateCopy::Copied:
        WriteLogCode(QLatin1Char('I'), msg(MsgId::DatabaseCreatedFromTemplate) + templatePath);
        return true;
    case TBasaTemplateCopy::Unsuitable:
    case TBasaTemplateCopy::Failed:
        WriteLogCode(QLatin1Char('I'), msg(MsgId::DatabaseTemplateNotUsed) + why);
        break;
    case TBasaTemplateCopy::NotLocal:
    case TBasaTemplateCopy::NoTemplate:
        break;
    }

    fb::Connection creator;
    bool created = false;
    try {
        creator.create(connectionParams());
        // Set only after create() has succeeded. If create() itself throws, for example because a
        // file already stands there, nothing is dropped, so a database not made by this call is
        // left alone.
        created = true;
        // It will hold the staff's password hashes.
        MakeLocalFilePrivate(Connection.Path);
        fb::ScriptRunner(creator).runFile(ScriptPath);
        // The creating connection is let go before returning, since ConnectBasa attaches to the
        // same file right afterwards.
        creator.detach();
        return true;
    } catch (const fb::Error &e) {
        // A database begun here and not finished is removed, so that the
        // next attempt offers the creation again.
        if (created) {
            try {
                creator.drop();
            } catch (const fb::Error &) {
                // The error below is what the user needs to know.
            }
        }
        WriteLogCode(QLatin1Char('E'), msg(MsgId::DatabaseCreationError) + Connection.Path);
        WriteLogCode(QLatin1Char('E'), DbErrorLogText(e));
        ShowMessage(msg(MsgId::DatabaseCreationErrorExcl) + QLatin1Char('\n') + DbErrorText(e));
        return false;
    }
}

// Compares the number held in the generator gen_ver with the program's own and stores both in
// BasaVersion and ExpectedVersion. A query that fails, as when the generator does not exist, is
// answered as VersionOtherGen.
int TFrmData::CheckBasaVersion()
{
    ExpectedVersion = ProgramVersionNumber;
    bool known = true;
    try {
        // A step of 0 reads the generator without moving it, so checking the version does not
        // change it.
        fb::Query query(IBTransaction1, QStringLiteral("select gen_id(gen_ver,0) x_ver from rdb$database"));
        query.execute();
        BasaVersion = query.next() ? query.value(QStringLiteral("X_VER")).toLongLong() : 0;
    } catch (const fb::Error &) {
        BasaVersion = 0;
        known = false;
    }
    CommitWork();
    // A database without a version is not one of this program's: it must
    // never be taken for an old one and upgraded over.
    if (!known)
        return VersionOtherGen;
    int result = VersionEqual;
    if (BasaVersion < ExpectedVersion)
        result = VersionOlder;
    else if (BasaVersion > ExpectedVersion)
        result = VersionNewer;
    // Tested last, so it overrides VersionOlder. The integer division keeps the leading part of
    // the number: 3999999 gives 3 and counts as another generation, while 4000000 gives 4 and
    // keeps the result of the comparison.
    if (BasaVersion > 0 && BasaVersion / 1000000 < 4)
        result = VersionOtherGen;
    return result;
}

bool TFrmData::CanUpdateBasaStructure() const
{
    return static_cast<bool>(Hooks.UpdateStructure);
}

// Needs an attached database and an earlier CheckBasaVersion. If the user gives up waiting for
// others, the connection stays open; if the upgrade itself fails, the work is rolled back and the
// connection closed.
bool TFrmData::UpdateBasaStructure()
{
    if (!CanUpdateBasaStructure())
        return false;
    for (;;) {
        // The one entry left is this program's main connection, as AttachedUsers has already taken
        // out its own readers. Those readers are still attached, so they must be let go before the
        // structure changes.
        if (AttachedUsers().size() == 1) {
            LetOwnReadersGo();
            WriteLog(msg(MsgId::UpgradingDatabaseToVersion) + ProgramVersion + QLatin1Char('\n'));
            if (!Hooks.UpdateStructure()) {
                CloseBasa(false);
                return false;
            }
            // The new number is written only after the upgrade has succeeded. A failed one leaves
            // the old number, and the next check still finds the database older.
            fb::Query query(IBTransaction1, QStringLiteral("SET GENERATOR gen_ver TO %1").arg(ExpectedVersion));
            query.execute();
            CommitWork();
            return true;
        }
        if (AskQuestion(msg(MsgId::UpgradeNeedsExclusiveAccess) + msg(MsgId::OtherUsersMustQuit), MsgButtons::RetryCancel,
                        msg(MsgId::ConfirmationRequired)) != MsgAnswer::Retry)
            return false;
    }
}

// The order matters: readers and loading beside the program end first, then the cached tables are
// emptied, the transaction ends, and the detach comes last. Database errors in the last two steps
// are logged and not passed on, so a failed commit does not prevent the detach.
void TFrmData::CloseBasa(bool commit)
{
    LetOwnReadersGo();
    if (Hooks.SettleSprBeside)
        Hooks.SettleSprBeside();
    QSprSotr.Close();
    QSprReports.Close();
    try {
        if (IBTransaction1.isActive()) {
            if (commit)
                IBTransaction1.commit();
            else
                IBTransaction1.rollback();
        }
    } catch (const fb::Error &e) {
        WriteLogCode(QLatin1Char('E'), e.message());
    }
    try {
        if (BASA.isAttached())
            BASA.detach();
    } catch (const fb::Error &e) {
        WriteLogCode(QLatin1Char('E'), e.message());
    }
}

// Commits but keeps the transaction active, so work on IBTransaction1 can go on without a new
// start. Does nothing when no transaction is active.
void TFrmData::CommitWork()
{
    if (IBTransaction1.isActive())
        IBTransaction1.commitRetaining();
}

void TFrmData::SetContextColorName(int colorId, const QString &name)
{
    SetContextVariable(colorVariable(colorId), name);
}

void TFrmData::SetContextVariable(const QString &name, const QString &value)
{
    fb::Query query(IBTransaction1, kSetContext);
    setContext(query, name, value);
}

// Lists the attached users without this program's extra readers. With two readers and the list
// OPER, GUEST, oper, OPER, the last two entries go and OPER, GUEST remain. Going backwards keeps
// the indexes still to be visited valid after a removal.
QStringList TFrmData::AttachedUsers() const
{
    const auto held = HoldOwnReaders();
    QStringList users = BASA.attachedUsers();
    int own = m_ownReaders;
    const QString user = BASA.params().user;
    for (qsizetype i = users.size() - 1; i >= 0 && own > 0; --i) {
        if (users.at(i).compare(user, Qt::CaseInsensitive) == 0) {
            users.removeAt(i);
            --own;
        }
    }
    return users;
}

// Counted only after attach() has succeeded, so a reader that failed to attach does not hide
// another user's entry. Attaching and counting happen under the same hold that AttachedUsers
// takes, so the list and the count agree.
void TFrmData::AttachOwnReader(fb::Connection &connection, const fb::ConnectionParams &params)
{
    const auto held = HoldOwnReaders();
    connection.attach(params);
    ++m_ownReaders;
}

// May be called again for a reader already detached; the count then stays as it is. Otherwise it
// drops by one even if the detach fails, since the connection is abandoned in that case.
void TFrmData::DetachOwnReader(fb::Connection &connection)
{
    if (!connection.isAttached())
        return;
    const auto held = HoldOwnReaders();
    --m_ownReaders;
    try {
        connection.detach();
    } catch (const fb::Error &) {
        // A connection that broke cannot be let go cleanly.
        connection.abandon();
    }
}

// Registers a function that makes its owner give up its readers; the returned number is needed to
// remove it again. Numbers count upwards and are not reused. The owner must remove the entry
// before whatever the function refers to is destroyed.
int TFrmData::AddOwnReaderKeeper(std::function<void()> letGo)
{
    m_ownReaderKeepers.emplace(++m_lastOwnReaderKeeper, std::move(letGo));
    return m_lastOwnReaderKeeper;
}

void TFrmData::RemoveOwnReaderKeeper(int id)
{
    m_ownReaderKeepers.erase(id);
}

// The functions run one after another in the calling thread. None may call RemoveOwnReaderKeeper
// for its own entry, as that would erase the element the loop stands on.
void TFrmData::LetOwnReadersGo()
{
    for (const auto &[id, letGo] : m_ownReaderKeepers)
        letGo();
}

bool DatabaseFileMissing(const fb::Error &error)
{
    return error.kind() == fb::ErrorKind::DatabaseNotFound;
}

QString TFrmData::DatabaseName() const
{
    return m_databaseName;
}

// Gives what a further connection to the same database needs; empty parameters when nothing is
// attached. The password is filled in only if database and user match those of the last successful
// open(), so it is not paired with another login.
fb::ConnectionParams TFrmData::OpenConnectionParams() const
{
    if (!BASA.isAttached())
        return {};
    // The connection keeps every value but the password.
    fb::ConnectionParams params = BASA.params();
    if (params.database == m_openParams.database && params.user == m_openParams.user)
        params.password = m_openParams.password;
    return params;
}

// Runs in a transaction of its own, with the options of the main one. The commit makes the lock
// visible to other users at once and leaves unfinished work in IBTransaction1 uncommitted. The
// procedure's output is read right after execute and copied before the query closes.
TLockStatus TFrmData::SpLockSet(int tipRecord, int idRecord, const QString &userName, const QString &timeLock)
{
    fb::Transaction lock(BASA, IBTransaction1.options());
    fb::Query query(lock, QStringLiteral("execute procedure SP_LOCK_SET(:tip_record, :id_record, :user_name, :time_lock)"));
    query.setParam(QStringLiteral("tip_record"), tipRecord);
    query.setParam(QStringLiteral("id_record"), idRecord);
    query.setParam(QStringLiteral("user_name"), userName);
    query.setParam(QStringLiteral("time_lock"), timeLock);
    query.execute();
    TLockStatus status;
    status.id_status = query.value(QStringLiteral("ID_STATUS")).toInt();
    status.user_name_ = query.value(QStringLiteral("USER_NAME_")).toString();
    status.time_lock_ = query.value(QStringLiteral("TIME_LOCK_")).toString();
    query.close();
    lock.commit();
    return status;
}

// Also commits separately, so a lock is released at once, whatever later becomes of the work in
// IBTransaction1.
void TFrmData::SpLockUnset(int tipRecord, int idRecord)
{
    fb::Transaction lock(BASA, IBTransaction1.options());
    fb::Query query(lock, QStringLiteral("execute procedure SP_LOCK_UNSET(:tip_record, :id_record)"));
    query.setParam(QStringLiteral("tip_record"), tipRecord);
    query.setParam(QStringLiteral("id_record"), idRecord);
    query.execute();
    query.close();
    lock.commit();
}
