#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace fb {
class Transaction;
}

// The package journal's operations on DOC_PACK_ZAG and DOC_PACK_CNT, each
// one unit of work. Package numbers come from GEN_ID_DOC everywhere, so the
// journal and the choice window never make the same number. A sent package
// is locked: its orders and the package itself stay until it is marked as
// not sent.
namespace exchange {

struct PackValues
{
    int docnum = 0;
    QDate docdate;
    QString komment;
    int cntIzdMax = 0; // 0: no limit
};

// Kinds of the last sending (VID_SEND).
enum PackSendKind { PackNotSent = 0, PackSentFile = 1, PackSentMail = 2, PackSentCloud = 3 };

// What became of a change to a package: done, refused because the package is
// sent, or nothing there to change (another workstation deleted it).
enum class PackChange { Done, Sent, Gone };

int InsertPackage(fb::Transaction &transaction, const PackValues &values);
// The choice window's new package: dated today, its incoming number one above its id.
int CreatePackageForChoice(fb::Transaction &transaction, const QDate &today);
// These four answer false when the package is not there.
bool UpdatePackage(fb::Transaction &transaction, int idPack, const PackValues &values);
// The sending's kind and time; a cloud sending also its GUID.
bool MarkPackageSent(fb::Transaction &transaction, int idPack, PackSendKind kind, const QDateTime &when,
                     const std::optional<QString> &guid = std::nullopt);
bool MarkPackageUnsent(fb::Transaction &transaction, int idPack);
bool PackageExists(fb::Transaction &transaction, int idPack);
// Whether the package was sent, read with its row locked until the caller's
// unit of work ends: another workstation's sending, adding or change waits
// for that unit. Nothing when the package is gone.
std::optional<bool> LockPackageSent(fb::Transaction &transaction, int idPack);
// Nothing is done for a sent package.
PackChange DeletePackage(fb::Transaction &transaction, int idPack);
PackChange RemoveFromPackage(fb::Transaction &transaction, int idPack, int idStr);

// The proposed file of a package: the folder (when given and there) or the
// default folder, and "Pack № <id> dep <depno>.zip".
QString PackFileName(const QString &lastPath, const QString &defaultFolder, int idPack, int depno);
// How "В файл" and "По почте" name a package, and the file they propose in
// the folder: that name with ".zip".
QString PackInfoText(int idPack, int depno);
QString PackFileFileName(const QString &folder, int idPack, int depno);

// The department of the package's orders when all of them have one, else 0.
int PackageDepno(fb::Transaction &transaction, int idPack);

} // namespace exchange
