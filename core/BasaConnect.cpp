#include "core/BasaConnect.h"

#include "core/Consts.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/SecretStore.h"

QString BasaPath;
QString BasaUser;
QString BasaPass;
int BasaConnectTimeout = 15;

namespace {

// Values of the program's root key.
const QString kRoot;
const QString kPath = QStringLiteral("Path");
const QString kUser = QStringLiteral("user");
const QString kPass = QStringLiteral("pass");
const QString kConnectTimeout = QStringLiteral("ConnectTimeout");
constexpr int kDefaultConnectTimeout = 15;

} // namespace

QString DefaultBasaPath()
{
    return GetDataFolder() + QStringLiteral("furns.gdb");
}

void LoadBasaConnectParams()
{
    BasaPath = RegReadSubkeyStr(kRoot, kPath, DefaultBasaPath());
    BasaUser = RegReadSubkeyStr(kRoot, kUser, InstallDefaultBasaUser());
    // Absent or unreadable, the installation's password stands.
    BasaPass = InstallDefaultBasaPass();
    if (const std::optional<QString> pass = UnsealSecret(RegReadSubkeyStr(kRoot, kPass, BasaPass)))
        BasaPass = *pass;
    else
        WriteLogCode(QLatin1Char('E'), QStringLiteral("The stored database password cannot be opened with the key in %1")
                                           .arg(SecretKeyPath()));
    BasaConnectTimeout = RegReadSubkeyInt(kRoot, kConnectTimeout, kDefaultConnectTimeout);
    if (BasaConnectTimeout <= 0)
        BasaConnectTimeout = kDefaultConnectTimeout;
}

void SaveBasaConnectParams()
{
    RegWriteSubkeyStr(kRoot, kPath, BasaPath);
    RegWriteSubkeyStr(kRoot, kUser, BasaUser);
    // Never in clear: without a key the stored password stays as it was.
    if (const std::optional<QString> sealed = SealSecret(BasaPass))
        RegWriteSubkeyStr(kRoot, kPass, *sealed);
    else
        WriteLogCode(QLatin1Char('E'), QStringLiteral("The database password is not saved: no key in %1").arg(SecretKeyPath()));
}
