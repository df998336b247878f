/*
 * Sends an archive to an FTP folder or fetches one from it, and downloads from a web address,
 * using libcurl's blocking easy interface with the whole content in memory. Each call has its own
 * Transfer and curl handle: newCurl sets the common options and callbacks, the caller adds those
 * of its protocol, and perform runs the transfer and turns a failure into a TransferError. The
 * handle keeps pointers into the Transfer, which is therefore declared first and destroyed last.
 */
#include "exchange/Transfer.h"

#include "core/Messages.h"
#include "exchange/ArchiveFormat.h"
#include "exchange/LateLibrary.h"

#include <curl/curl.h>

#include <QRegularExpression>
#include <QUrl>

#include <memory>

namespace exchange {

namespace {

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;

// The state the callbacks share during one transfer. It must not be moved or copied while the
// handle lives, because curl holds its address and that of errorBuffer.
struct Transfer
{
    QByteArray received;
    QByteArray toSend;
    qint64 sent = 0;
    bool tooLarge = false;
    const TransferProgress *progress = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t onReceive(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t n = size * count;
    // Checked before appending, so the received data never grows past the limit; exactly
    // MaxDownloadSize bytes still pass. Returning fewer bytes than were offered makes curl abort,
    // and tooLarge lets perform name the real cause.
    if (transfer->received.size() + qint64(n) > MaxDownloadSize) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->received.append(data, qsizetype(n));
    return n;
}

// Hands curl the next piece, at most a buffer full. For 40000 bytes and a buffer of 16384 the
// calls return 16384, 16384, 7232 and then 0, which tells curl that the upload is complete.
size_t onSend(char *buffer, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const qint64 n = std::min<qint64>(qint64(size * count), transfer->toSend.size() - transfer->sent);
    memcpy(buffer, transfer->toSend.constData() + transfer->sent, size_t(n));
    transfer->sent += n;
    return size_t(n);
}

int onProgress(void *user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
{
    auto *transfer = static_cast<Transfer *>(user);
    if (transfer->progress && *transfer->progress) {
        // An upload total is known only when something is being sent; otherwise the download
        // figures are reported. Their total is 0 as long as the size is unknown, so a receiver
        // must not divide by it unchecked.
        if (upTotal > 0)
            (*transfer->progress)(qint64(upNow), qint64(upTotal));
        else
            (*transfer->progress)(qint64(downNow), qint64(downTotal));
    }
    // Any other value would make curl abort the transfer.
    return 0;
}

Curl newCurl(Transfer &transfer, const QByteArray &url)
{
    // Runs once per process, at the first transfer, and the result is remembered: if it fails,
    // every later call fails too.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Curl curl(initialised ? curl_easy_init() : nullptr);
    if (!curl) {
        const QString missing = CurlLoadError();
        if (!missing.isEmpty())
            throw TransferError(msgFormat(MsgId::ExchangeTransferError, missing), false);
        throw TransferError(msgFormat(MsgId::ExchangeTransferError, QStringLiteral("libcurl")), true);
    }
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(TransferTimeout));
    // There is no limit on the total time. A transfer is given up only when it stays below one
    // byte a second for TransferTimeout seconds, so a slow one that still moves is not cut off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(TransferTimeout));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onReceive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // Curl reports no progress by default; without this line onProgress would never be called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    return curl;
}

// Tells failures to reach or enter the server from those of the transfer itself, such as a missing
// file. A transfer that stalls half-way also ends as CURLE_OPERATION_TIMEDOUT and so counts as the
// first kind.
bool isConnectError(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_SSL_CONNECT_ERROR:
        return true;
    default:
        return false;
    }
}

void perform(CURL *curl, const Transfer &transfer)
{
    const char *errorBuffer = transfer.errorBuffer;
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK)
        return;
    // Asked first, because curl itself would only report a write error here.
    if (transfer.tooLarge)
        throw TransferError(msg(MsgId::ExchangeArchiveTooLarge), false);
    // Curl does not fill the buffer for every failure; the general text for the code then stands
    // in.
    const QString reason = errorBuffer[0] ? QString::fromLocal8Bit(errorBuffer)
                                          : QString::fromLatin1(curl_easy_strerror(code));
    throw TransferError(msgFormat(MsgId::ExchangeTransferError, reason), isConnectError(code));
}

// One transfer of the folder's "obmen.zip": the upload of `upload` when it
// is given, else a download. Passive mode; TLS when the server offers it.
QByteArray ftpTransfer(const FtpPlace &place, const TransferProgress &progress, const QByteArray *upload)
{
    Transfer transfer;
    transfer.progress = &progress;
    const QByteArray url = FtpArchiveUrl(place).toUtf8();
    const QByteArray user = place.user.toUtf8();
    const QByteArray password = place.password.toUtf8();
    Curl curl = newCurl(transfer, url);
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_FTPPORT, nullptr);
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    // The server setting may bring a scheme of its own, which FtpArchiveUrl keeps; one other than
    // these two is refused by curl.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    // Without a user name curl logs in anonymously.
    if (!place.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    if (upload) {
        transfer.toSend = *upload;
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, onSend);
        curl_easy_setopt(c, CURLOPT_READDATA, &transfer);
        // The announced size is what gives onProgress its upload total.
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload->size()));
    }
    perform(c, transfer);
    return transfer.received;
}

} // namespace

QString FtpArchiveUrl(const FtpPlace &place)
{
    QString server = place.server.trimmed();
    if (!server.contains(QLatin1String("://")))
        server.prepend(QLatin1String("ftp://"));
    // Leaves exactly one slash between the server and what follows.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    QString path;
    // Both kinds of slash separate folders, and empty parts drop out: "\in\my files/" becomes
    // "/in/my%20files". The parts are encoded one by one so that the separators stay slashes while
    // a "#" or "%" in a name is escaped.
    for (const QString &part : place.folder.trimmed().split(QRegularExpression(QStringLiteral("[/\\\\]")),
                                                            Qt::SkipEmptyParts))
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(part));
    return server + path + QLatin1Char('/') + ArchiveFileName();
}

void FtpUpload(const FtpPlace &place, const QByteArray &bytes, const TransferProgress &progress)
{
    ftpTransfer(place, progress, &bytes);
}

QByteArray FtpDownload(const FtpPlace &place, const TransferProgress &progress)
{
    return ftpTransfer(place, progress, nullptr);
}

QByteArray HttpGet(const QString &url, bool allowPlainHttp, const TransferProgress &progress)
{
    const QUrl address(url.trimmed());
    // An address without a scheme has an empty one here and is refused before anything is sent.
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("https") && !(allowPlainHttp && scheme == QLatin1String("http")))
        throw TransferError(msg(MsgId::ExchangePlainHttpRefused), false);
    Transfer transfer;
    transfer.progress = &progress;
    const QByteArray bytes = address.toEncoded();
    Curl curl = newCurl(transfer, bytes);
    const char *schemes = allowPlainHttp ? "https,http" : "https";
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, schemes);
    // Redirects are held to the same schemes, so an https address cannot lead on to plain http
    // unless the caller allows it.
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    // Without this the page a server sends along with a 404 would be returned as if it were the
    // requested content.
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ACCEPT_ENCODING, "");
    perform(curl.get(), transfer);
    return transfer.received;
}

} // namespace exchange
