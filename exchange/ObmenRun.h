#pragma once

#include "exchange/Transfer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace fb {
class Connection;
class Transaction;
}

// The runs of the settings exchange window, apart from its widgets: the
// export of the settings into the exchange folder and on to an FTP server or
// the cloud, and the import from the folder, an FTP server, an HTTP address
// or the cloud. Every message goes through the message-box service.
namespace exchange {

// What the window's fields hold.
struct ObmenFields
{
    QString localPath;     // the exchange folder
    int vidObmen = 0;      // 0 file, 1 Internet, 2 cloud
    int outVid = 0;        // download way of kind 1: 0 HTTP, 1 FTP
    QString httpAddress;   // an address, or a file's path
    FtpPlace upload;       // the export's FTP server
    FtpPlace download;     // the import's FTP server
    bool movePred = true;
    bool moveRep = true;
    bool moveBlank = true;
    QString cloudPassword; // the archive password of cloud downloads
    bool allowPlainHttp = false;
    // The archive an import of kind 0 reads in place of the folder's
    // "obmen.zip": a settings repository that is a file.
    QString archiveFile;
};

// Where the settings repository is: a file on this machine (a path or a
// file:// address), an FTP server (an ftp:// or ftps:// address) or the web
// (any other address).
enum class RepositoryPlace { File, Ftp, Web };
RepositoryPlace PlaceOf(const QString &address);
// The file a repository or download address names on this machine.
std::optional<QString> LocalFileOf(const QString &address);
// An FTP repository's server (with its port), the folder of the archive and
// the user and password the address names; the archive there is "obmen.zip".
FtpPlace FtpPlaceOf(const QString &address);

// The cloud's side of the exchange; the cloud client provides it. Without
// one the cloud counts as not connected. The calls that ask the cloud
// return at once; their `done` comes later on the caller's thread, unless
// `context` is gone by then.
class SettingsCloud
{
public:
    virtual ~SettingsCloud() = default;
    virtual void Connected(QObject *context, std::function<void(bool connected)> done) = 0;
    // The new settings version, below 1 when refused.
    virtual void Publish(const QByteArray &archive, QObject *context, std::function<void(int version)> done) = 0;
    // Empty when the cloud has nothing.
    virtual void Fetch(QObject *context, std::function<void(const QByteArray &archive)> done) = 0;
    virtual int Version() const = 0;
    virtual double PriceCoefficient() const = 0;
};

// The database side and the window's status line and progress bar.
struct ObmenContext
{
    fb::Transaction *transaction = nullptr; // the session's transaction
    // The program's own readers attached beside the session (the journal's
    // totals): no other workstation, so they do not stop an import.
    std::function<int()> ownAttachments;
    // Keeps them from attaching or letting go while the attachments are counted.
    std::function<std::unique_lock<std::mutex>()> holdOwnAttachments;
    std::function<void()> commitWork;       // publishes it
    // Reloads what the program keeps of the settings and reopens the main
    // window's journal and report menus.
    std::function<void()> afterImport;
    // The new settings version after a cloud publication or import.
    std::function<void(int version)> settingsVersionChanged;
    SettingsCloud *cloud = nullptr;
    // The window the run belongs to: a cloud answer that comes after it is
    // gone is dropped.
    QObject *window = nullptr;
    QString programVersion;
    // The archive installed with the program: its event scripts keep their state.
    QString trustedArchive;

    std::function<void(const QString &)> status;
    std::function<void(int position, int maximum)> progress;
};

// Both return once they wait for the cloud (at once, without it), and end
// in `done` on the caller's thread.
// The export; false when it stopped at an error (already shown).
void RunExport(const ObmenFields &fields, const ObmenContext &context, std::function<void(bool exported)> done);
// The import in mode 0 (asks first), 1 (repository) or 2 (cloud); true when
// the settings were replaced.
void RunImport(const ObmenFields &fields, int mode, const ObmenContext &context,
               std::function<void(bool imported)> done);

} // namespace exchange
