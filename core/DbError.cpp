#include "core/DbError.h"

#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/fb/Error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

QString DbErrorText(const fb::Error &error)
{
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
    const char *mangled = typeid(error).name();
    int status = 0;
    char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : mangled);
    std::free(name);
    return result;
}

QString ErrorTextForUser(const std::exception &error)
{
    if (const auto *dbError = dynamic_cast<const fb::Error *>(&error))
        return DbErrorText(*dbError);
    return QString::fromUtf8(error.what());
}

void ReportError(const std::exception &error)
{
    WriteLogCode(QLatin1Char('E'),
                 ExceptionClassName(error) + msg(MsgId::ErrorWithMessage) + QString::fromUtf8(error.what()));
    ShowError(ErrorTextForUser(error));
}

bool RunReported(const std::function<bool()> &body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        ReportError(e);
        return false;
    }
}
