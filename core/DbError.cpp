/*
 * Turns exceptions into two accounts: a short text for the user and a full one for the log.
 * ReportError gives both, logging first and then showing a box whose words come from
 * ErrorTextForUser, which hands database errors on to DbErrorText. RunReported wraps a whole
 * action so that a std::exception escaping it ends in ReportError. ExecuteClaim works earlier,
 * rewording a collision over a row before it reaches them.
 */
#include "core/DbError.h"

#include "core/DbBackup.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <ibase.h>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace {

// The backup and restore program's errors about its backup file (facility
// 12 of the engine's codes): a file cut short or damaged.
bool isBackupFileError(const fb::Error &error)
{
    static const long codes[] = {isc_gbak_read_error,    isc_gbak_unexp_eof,      isc_gbak_missing_bkup_desc,
                                 isc_gbak_bkup_corrupt,  isc_gbak_inv_bkup_ver,   isc_gbak_inv_bkup_ver2,
                                 isc_gbak_unk_rec_type,  isc_gbak_inv_rec_len,    isc_gbak_invalid_data,
                                 isc_gbak_invalid_metadata};
    for (const long code : codes) {
        if (error.hasCode(code))
            return true;
    }
    return false;
}

} // namespace

QString DbErrorText(const fb::Error &error)
{
    // Checked before the kinds: the engine reports them under its general
    // "arithmetic exception" code, which names no cause.
    if (error.hasCode(isc_string_truncation))
        return msg(MsgId::DbErrorStringTruncation);
    // Must stay below the truncation test: a truncation also carries isc_arith_except and would
    // otherwise be told as an overflow.
    if (error.hasCode(isc_numeric_out_of_range) || error.hasCode(isc_exception_integer_overflow) ||
        error.hasCode(isc_arith_except))
        return msg(MsgId::DbErrorNumericOverflow);
    if (isBackupFileError(error))
        return msg(MsgId::DbErrorBackupDamaged);
    // The engine's backup says so in its own code, without the system's.
    if (error.hasCode(isc_gbak_disk_space_ex))
        return msg(MsgId::DbErrorDiskFull);
    // There is no default case, so a kind added to the enum without a case here ends in the
    // general text below.
    switch (error.kind()) {
    case fb::ErrorKind::Cancelled:
        return msg(MsgId::DbErrorCancelled);
    case fb::ErrorKind::LockConflict:
        return msg(MsgId::DbErrorLockConflict);
    case fb::ErrorKind::UniqueKey:
        return msg(MsgId::DbErrorUniqueKey);
    case fb::ErrorKind::ForeignKey:
        return msg(MsgId::DbErrorForeignKey);
    case fb::ErrorKind::ServerUnreachable:
        return msg(MsgId::DbErrorServerUnreachable);
    case fb::ErrorKind::ConnectionLost:
        return msg(MsgId::DbErrorConnectionLost);
    case fb::ErrorKind::DatabaseNotFound:
        return msg(MsgId::DbErrorDatabaseNotFound);
    case fb::ErrorKind::FolderNotFound:
        return msg(MsgId::DbErrorFolderNotFound);
    case fb::ErrorKind::FileExists:
        return msg(MsgId::DbErrorFileExists);
    case fb::ErrorKind::WrongPassword:
        return msg(MsgId::WrongUserNameOrPassword);
    case fb::ErrorKind::NoPermission:
        return msg(MsgId::DbErrorNoPermission);
    case fb::ErrorKind::ReadOnly:
        return msg(MsgId::DbErrorReadOnly);
    case fb::ErrorKind::DiskFull:
        return msg(MsgId::DbErrorDiskFull);
    case fb::ErrorKind::NotADatabase:
        return msg(MsgId::DbErrorNotADatabase);
    case fb::ErrorKind::Other:
        break;
    }
    return msg(MsgId::DbErrorOther);
}

QString DbErrorLogText(const fb::Error &error)
{
    return QString::fromStdString(error.what());
}

QString ExceptionClassName(const std::exception &error)
{
    // The reference is to a polymorphic type, so typeid gives the class actually thrown: a
    // TWordedError caught as std::exception is still named TWordedError.
    const char *mangled = typeid(error).name();
    int status = 0;
    // Given no buffer, __cxa_demangle allocates the name with malloc; the caller has to free it,
    // and only after the text is copied into the QString.
    char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : mangled);
    std::free(name);
    return result;
}

QString ErrorTextForUser(const std::exception &error)
{
    // A dynamic_cast of a pointer yields null for another class instead of throwing, so the tests
    // simply run on to the next.
    if (const auto *dbError = dynamic_cast<const fb::Error *>(&error))
        return DbErrorText(*dbError);
    if (const auto *worded = dynamic_cast<const TWordedError *>(&error))
        return worded->words();
    // A mismatch without a table name is told as a difference of versions.
    if (const auto *mismatch = dynamic_cast<const TRestoreMismatch *>(&error))
        return mismatch->table().isEmpty() ? msg(MsgId::BackupRestoreVersionDiffers)
                                           : msgFormat(MsgId::BackupRestoreTableDiffers, mismatch->table());
    return QString::fromUtf8(error.what());
}

void LogError(const std::exception &error, const QString &action)
{
    // With the action "Save", a fb::Error is logged as "Save fb::Error" and then the message;
    // without an action no leading space is left.
    const QString prefix = action.isEmpty() ? QString() : action + QLatin1Char(' ');
    WriteLogCode(QLatin1Char('E'),
                 prefix + ExceptionClassName(error) + msg(MsgId::ErrorWithMessage) + QString::fromUtf8(error.what()));
}

void ReportError(const std::exception &error, const QString &action, const QString &caption,
                 const QString &separator)
{
    LogError(error, action);
    ShowError(action.isEmpty() ? ErrorTextForUser(error) : action + separator + ErrorTextForUser(error), caption);
}

void ExecuteClaim(fb::Query &claim)
{
    try {
        claim.execute();
    } catch (const fb::Error &e) {
        // The bare throw passes on the original exception object, class and codes intact.
        if (e.kind() != fb::ErrorKind::UniqueKey && e.kind() != fb::ErrorKind::LockConflict)
            throw;
        // What leaves here is no longer a fb::Error, so a caller's handler for that class does not
        // catch it.
        throw TWordedError(msg(MsgId::DbErrorLockConflict), QString::fromUtf8(e.what()));
    }
}

bool RunReported(const std::function<bool()> &body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        // The caller gets false both for a reported error and for a body that returned false
        // itself.
        ReportError(e);
        return false;
    }
}
