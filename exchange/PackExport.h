#pragma once

#include "exchange/PackWriter.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace fb {
class Transaction;
}

// Export of a package to an archive and on to a file, a letter or the cloud.
// The archive is made in memory: no unencrypted copy is left in a working
// folder, and a file is replaced only by a whole new one.
namespace exchange {

// The packet information that travels with a package into the cloud.
struct PackCloudInfo
{
    int nstrVer = 0;
    int depno = 0; // the orders' department when they have one, else 0
    QString guid;  // braced, new for each sending
};

// A package that waits in the cloud.
struct PackCloudPacket
{
    QString guid;
    QByteArray body; // the archive
    int depno = 0;
    int depnoNew = 0; // the department the receiver is to use, 0 to keep
};

// The cloud's side of the package exchange; the cloud client provides it.
// Without one the cloud counts as not connected. The calls that ask the
// cloud return at once; their `done` comes later on the caller's thread,
// unless `context` is gone by then.
class PackCloud
{
public:
    virtual ~PackCloud() = default;
    virtual void Connected(QObject *context, std::function<void(bool connected)> done) = 0;
    // The count of packages waiting for this database.
    virtual int Waiting() const = 0;
    // 0 when the cloud took the package.
    virtual void Send(const QByteArray &archive, const PackCloudInfo &info, QObject *context,
                      std::function<void(int code)> done) = 0;
    // The waiting packages' ids; nothing on a failure.
    virtual void List(QObject *context, std::function<void(const std::optional<QStringList> &ids)> done) = 0;
    // The package, nothing when it does not come.
    virtual void Load(const QString &id, QObject *context,
                      std::function<void(const std::optional<PackCloudPacket> &packet)> done) = 0;
    // 0 when the package is marked as taken.
    virtual void MarkTaken(const QString &guid, QObject *context, std::function<void(int code)> done) = 0;
    // A fetch of the waiting packages has ended, `errors` of them not taken
    // in: none wait any more when all came.
    virtual void Received(int errors) = 0;
};

struct PackExportRequest
{
    PackHeader header;
    PackContent content;
    QString targetPath; // its name before the first "." names the entry
    QString password;   // empty: none
};

QByteArray MakePackArchive(fb::Transaction &transaction, const PackExportRequest &request,
                           const PackProgress &progress = {});

// Writes the bytes to the path as privatefile::Write does. Throws PackError
// with the reason.
void SaveWhole(const QString &path, const QByteArray &bytes);

// The remembered recipients (export_mail_0..10) after a sending to `typed`:
// the typed address first, then the others in order, at most eleven.
QStringList RotateRecipients(const QString &typed, const QStringList &remembered);

} // namespace exchange
