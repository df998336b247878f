#include "core/BasaConnect.h"

#include "core/Consts.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/SecretStore.h"

namespace {

// Values of the program's root key.
const QString kRoot;
const QString kPath = QStringLiteral("Path");
const QString kUser = QStringLiteral("user");
const QString kPass = QStringLiteral("pass");
const QString kConnectTimeout = QStringLiteral("ConnectTimeout");

} // namespace

QString DefaultBasaPath()
{
    return GetDataFolder() + QStringLiteral("furns.gdb");
}

TBasaConnectParams LoadBasaConnectParams()
{
    TBasaConnectParams params;
    params.Path = RegReadSubkeyStr(kRoot, kPath, DefaultBasaPath());
    params.User = RegReadSubkeyStr(kRoot, kUser, InstallDefaultBasaUser());
    // Absent or unreadable, the installation's password stands.
    params.Pass = InstallDefaultBasaPass();
    if (const std::optional<QString> pass = UnsealSecret(RegReadSubkeyStr(kRoot, kPass, params.Pass)))
        params.Pass = *pass;
    else
        WriteLogCode(QLatin1Char('E'), QStringLiteral("The stored database password cannot be opened with the key in %1")
                                           .arg(SecretKeyPath()));
    params.ConnectTimeout =
        RegReadSubkeyInt(kRoot, kConnectTimeout, TBasaConnectParams::kDefaultConnectTimeout);
    if (params.ConnectTimeout <= 0)
        params.ConnectTimeout = TBasaConnectParams::kDefaultConnectTimeout;
    return params;
}

bool SaveBasaConnectParams(const TBasaConnectParams &params)
{
    if (!RegWriteSubkeyStr(kRoot, kPath, params.Path) || !RegWriteSubkeyStr(kRoot, kUser, params.User))
        return false;
    // A password already stored sealed stays as it is: sealing it again
    // would only rewrite the settings file at every login.
    const QString stored = RegReadSubkeyStr(kRoot, kPass, QString());
    if (IsSealedSecret(stored) && UnsealSecret(stored) == params.Pass)
        return true;
    // Never in clear: without a key the stored password stays as it was.
    if (const std::optional<QString> sealed = SealSecret(params.Pass))
        return RegWriteSubkeyStr(kRoot, kPass, *sealed);
    WriteLogCode(QLatin1Char('E'), QStringLiteral("The database password is not saved: no key in %1").arg(SecretKeyPath()));
    return true;
}
