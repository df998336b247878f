#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace fb {

// What went wrong, as far as a user can act on it. Read from the engine's
// codes in the status vector (and the system's error number it carries),
// never from its English text.
enum class ErrorKind {
    Other,
    Cancelled,         // the caller gave the operation up
    LockConflict,      // another attachment holds the record
    UniqueKey,         // a primary or unique key would repeat
    ForeignKey,        // a reference to a missing row, or a row still referenced
    ServerUnreachable, // no connection to the server, or no answer in time
    ConnectionLost,    // the connection broke after it was made
    DatabaseNotFound,  // no file at the path
    FolderNotFound,    // the folder of a database to create does not exist
    FileExists,        // a database to create would replace a file
    WrongPassword,     // user name or password not accepted
    NoPermission,      // no right to the object, the file or the engine's folders
    ReadOnly,          // the database or its file system is read-only
    DiskFull,
    NotADatabase,      // the file is no database, or one of another format
};

// The one exception of the Firebird layer. Engine errors carry the status
// text, SQLCODE, the GDS codes of the status vector and the system's error
// number when the vector has one; errors raised by a statement also carry its
// SQL text. Errors found on our side of the API (bad parameter name,
// unsupported value) have gdsCode() == 0.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message, const QString &sql = {});
    Error(const QString &message, int sqlCode, long gdsCode, const QString &sql = {});
    // The cause's codes under a message and statement of the caller's.
    Error(const QString &message, const Error &cause, const QString &sql);

    // Builds the error from a failed call's status vector (an ISC_STATUS array).
    static Error fromStatus(const std::intptr_t *status, const QString &sql = {});

    const QString &message() const { return m_message; }
    int sqlCode() const { return m_sqlCode; }
    // The first GDS code of the status vector.
    long gdsCode() const { return m_codes.empty() ? 0 : m_codes.front(); }
    // Every GDS code of the status vector, in order.
    const std::vector<long> &gdsCodes() const { return m_codes; }
    bool hasCode(long gdsCode) const;
    // The system's error number (errno) the engine reported; 0 when none.
    int osError() const { return m_osError; }
    const QString &sql() const { return m_sql; }
    ErrorKind kind() const;

private:
    QString m_message;
    QString m_sql;
    int m_sqlCode = 0;
    int m_osError = 0;
    std::vector<long> m_codes;
};

// Throws fb::Error when the status vector reports a failure.
void check(const std::intptr_t *status, const QString &sql = {});

} // namespace fb
