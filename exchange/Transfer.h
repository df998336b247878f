#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

// The settings archive's transfers: FTP upload and download (passive mode,
// TLS whenever the server offers it, or throughout for an "ftps://" server)
// and HTTP download, over libcurl.
namespace exchange {

class TransferError : public std::runtime_error
{
public:
    TransferError(const QString &text, bool notConnected)
        : std::runtime_error(text.toStdString()), m_notConnected(notConnected)
    {
    }
    // The server could not be reached or refused the login.
    bool notConnected() const { return m_notConnected; }

private:
    bool m_notConnected;
};

struct FtpPlace
{
    QString server; // host, host:port, or an ftp:// or ftps:// address
    QString folder; // blanks around it are dropped; empty: the root
    QString user;
    QString password;
};

// Bytes done and expected (0 when unknown); the window repaints in it.
using TransferProgress = std::function<void(qint64 done, qint64 total)>;

// Seconds without progress after which a transfer gives up.
constexpr int TransferTimeout = 20;
// The largest archive a download accepts.
constexpr qint64 MaxDownloadSize = qint64(512) << 20;

// Stores the bytes as "obmen.zip" in the folder, replacing a file of that name.
void FtpUpload(const FtpPlace &place, const QByteArray &bytes, const TransferProgress &progress = {});
// The "obmen.zip" of the folder.
QByteArray FtpDownload(const FtpPlace &place, const TransferProgress &progress = {});
// The body of an https address, or of an http one when plain HTTP is allowed;
// an HTTP error status throws. Redirects stay on the allowed schemes.
QByteArray HttpGet(const QString &url, bool allowPlainHttp, const TransferProgress &progress = {});

// The address's file on the server: the folder and "obmen.zip" joined with
// single slashes, each part escaped.
QString FtpArchiveUrl(const FtpPlace &place);

} // namespace exchange
