#include "platform/fb/Error.h"

#include "platform/fb/TextCodec.h"

#include <ibase.h>

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <type_traits>

namespace fb {

static_assert(std::is_same_v<ISC_STATUS, std::intptr_t>);

namespace {

// Engine messages quote values in the attachment's character set: UTF-8,
// or WIN1251, the only other set this layer connects with.
QString decodeMessage(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return TextCodec::forName(QStringLiteral("WIN1251")).decode(bytes);
    return text;
}

std::string whatText(const QString &message, const QString &sql)
{
    if (sql.isEmpty())
        return message.toStdString();
    return (message + QStringLiteral("\nSQL: ") + sql).toStdString();
}

} // namespace

Error::Error(const QString &message, const QString &sql)
    : Error(message, 0, 0, sql)
{
}

Error::Error(const QString &message, int sqlCode, long gdsCode, const QString &sql)
    : std::runtime_error(whatText(message, sql)),
      m_message(message),
      m_sql(sql),
      m_sqlCode(sqlCode)
{
    if (gdsCode != 0)
        m_codes.push_back(gdsCode);
}

Error::Error(const QString &message, const Error &cause, const QString &sql)
    : std::runtime_error(whatText(message, sql)),
      m_message(message),
      m_sql(sql),
      m_sqlCode(cause.m_sqlCode),
      m_osError(cause.m_osError),
      m_codes(cause.m_codes)
{
}

bool Error::hasCode(long gdsCode) const
{
    return std::find(m_codes.begin(), m_codes.end(), gdsCode) != m_codes.end();
}

ErrorKind Error::kind() const
{
    const auto any = [this](std::initializer_list<long> codes) {
        return std::any_of(codes.begin(), codes.end(), [this](long code) { return hasCode(code); });
    };
    if (hasCode(isc_cancelled))
        return ErrorKind::Cancelled;
    // The system's own reason says most about a file the engine could not use.
    switch (m_osError) {
    case ENOSPC:
    case EDQUOT:
        return ErrorKind::DiskFull;
    case EACCES:
    case EPERM:
        return ErrorKind::NoPermission;
    case EROFS:
        return ErrorKind::ReadOnly;
    case EEXIST:
        return ErrorKind::FileExists;
    case ENOENT:
    case ENOTDIR:
        if (hasCode(isc_io_create_err))
            return ErrorKind::FolderNotFound;
        if (hasCode(isc_io_error))
            return ErrorKind::DatabaseNotFound;
        break;
    default:
        break;
    }
    // A server passes the system's reason on as text only; a file it cannot
    // open is then most likely not there.
    if (m_osError == 0 && hasCode(isc_io_error) && hasCode(isc_io_open_err))
        return ErrorKind::DatabaseNotFound;
    if (any({isc_login, isc_login_error}))
        return ErrorKind::WrongPassword;
    if (any({isc_no_priv}))
        return ErrorKind::NoPermission;
    if (any({isc_read_only_database}))
        return ErrorKind::ReadOnly;
    if (any({isc_unique_key_violation, isc_no_dup}))
        return ErrorKind::UniqueKey;
    if (any({isc_foreign_key, isc_foreign_key_target_doesnt_exist, isc_foreign_key_references_present}))
        return ErrorKind::ForeignKey;
    if (any({isc_lock_conflict, isc_update_conflict, isc_deadlock, isc_lock_timeout}))
        return ErrorKind::LockConflict;
    // A connection that broke while it was read or written was made before;
    // the bare network error, a refusal or a lookup failure means none was.
    if (any({isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_conn_lost, isc_att_shutdown,
             isc_shutdown}))
        return ErrorKind::ConnectionLost;
    if (any({isc_network_error, isc_net_connect_err, isc_net_lookup_err, isc_connect_reject, isc_unavailable}))
        return ErrorKind::ServerUnreachable;
    if (any({isc_bad_db_format, isc_wrong_ods}))
        return ErrorKind::NotADatabase;
    return ErrorKind::Other;
}

Error Error::fromStatus(const std::intptr_t *status, const QString &sql)
{
    QByteArray text;
    const ISC_STATUS *p = status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
        if (!text.isEmpty())
            text += '\n';
        text += buffer;
    }
    Error error(decodeMessage(text), static_cast<int>(isc_sqlcode(status)), 0, sql);
    // The codes and the system's error number, up to the warnings that may follow.
    for (const ISC_STATUS *q = status; *q != isc_arg_end && *q != isc_arg_warning;) {
        const ISC_STATUS type = *q++;
        if (type == isc_arg_gds)
            error.m_codes.push_back(static_cast<long>(*q));
        else if (type == isc_arg_unix && error.m_osError == 0)
            error.m_osError = static_cast<int>(*q);
        else if (type == isc_arg_cstring)
            ++q;
        ++q;
    }
    return error;
}

void check(const std::intptr_t *status, const QString &sql)
{
    if (status[0] == isc_arg_gds && status[1] != 0)
        throw Error::fromStatus(status, sql);
}

} // namespace fb
