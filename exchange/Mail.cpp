// GLib's headers name members "signals", which Qt's keywords would rename.
#include <gmime/gmime.h>

#include "exchange/Mail.h"

#include "core/Messages.h"
#include "core/SecretStore.h"
#include "exchange/LateLibrary.h"
#include "platform/registry/Registry.h"

#include <curl/curl.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace exchange {

namespace {

const QString MailKey = QStringLiteral("Mail");

QString readText(const reg::Key &key, const char *name)
{
    const QString n = QLatin1String(name);
    if (!key.valueExists(n))
        return {};
    const QString value = key.readString(n);
    return value.isNull() ? QString(QLatin1String("")) : value;
}

int readPort(const reg::Key &key, const char *name, int def)
{
    const QString n = QLatin1String(name);
    if (key.valueType(n) == reg::ValueType::Integer)
        return key.readInteger(n, def);
    bool ok = false;
    const int port = key.valueType(n) == reg::ValueType::Text ? key.readString(n).trimmed().toInt(&ok) : 0;
    return ok && port > 0 && port < 65536 ? port : def;
}

} // namespace

MailAccount ReadMailAccount()
{
    const reg::Key key = reg::Key::open(MailKey);
    MailAccount account;
    account.login = readText(key, "login");
    const QString stored = readText(key, "pass");
    if (!stored.isNull())
        account.password = UnsealSecret(stored).value_or(QString(QLatin1String("")));
    account.smtpHost = readText(key, "smtp_adres");
    account.popHost = readText(key, "pop_adres");
    account.smtpPort = readPort(key, "smtp_port", 25);
    account.popPort = readPort(key, "pop_port", 110);
    account.allowPlain = key.valueExists(QStringLiteral("allow_plain")) && key.readInteger(QStringLiteral("allow_plain")) != 0;
    return account;
}

bool WriteMailAccount(const MailAccount &account)
{
    reg::Key key = reg::Key::create(MailKey);
    bool written = key.writeString(QStringLiteral("login"), account.login);
    // Without a key to seal it with, the password is not stored at all.
    if (const std::optional<QString> sealed = SealSecret(account.password))
        written = key.writeString(QStringLiteral("pass"), *sealed) && written;
    else
        key.deleteValue(QStringLiteral("pass"));
    written = key.writeString(QStringLiteral("smtp_adres"), account.smtpHost) && written;
    written = key.writeInteger(QStringLiteral("smtp_port"), account.smtpPort) && written;
    written = key.writeString(QStringLiteral("pop_adres"), account.popHost) && written;
    written = key.writeInteger(QStringLiteral("pop_port"), account.popPort) && written;
    written = key.writeInteger(QStringLiteral("allow_plain"), account.allowPlain ? 1 : 0) && written;
    return key.sync() && written;
}

namespace {

void initMime()
{
    static const bool done = [] {
        g_mime_init();
        return true;
    }();
    (void)done;
}

template <typename T>
struct GUnref
{
    void operator()(T *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

} // namespace

QStringList ParseRecipients(const QString &text)
{
    initMime();
    QStringList out;
    QString normalised = text;
    normalised.replace(QLatin1Char(';'), QLatin1Char(','));
    const QByteArray utf8 = normalised.toUtf8();
    GPtr<InternetAddressList> list(internet_address_list_parse(nullptr, utf8.constData()));
    if (!list)
        return out;
    for (int i = 0; i < internet_address_list_length(list.get()); ++i) {
        InternetAddress *address = internet_address_list_get_address(list.get(), i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            out << QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    return out;
}

QByteArray BuildPackLetter(const QString &login, const QStringList &recipients, int depno, const QString &fileName,
                           const QByteArray &archive)
{
    initMime();
    GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    const QByteArray sender = QStringLiteral("Zelko_Obmen Dep N %1").arg(depno).toUtf8();
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, sender.constData(), login.toUtf8().constData());
    for (const QString &to : recipients)
        g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, nullptr, to.toUtf8().constData());
    g_mime_message_set_subject(message.get(), QStringLiteral("Send data from dep N %1").arg(depno).toUtf8().constData(),
                               "utf-8");
    GDateTime *now = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), now);
    g_date_time_unref(now);
    GPtr<GMimeMultipart> multipart(g_mime_multipart_new_with_subtype("mixed"));
    GPtr<GMimePart> part(g_mime_part_new_with_type("application", "x-zip-compressed"));
    g_mime_part_set_filename(part.get(), QFileInfo(fileName).fileName().toUtf8().constData());
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(archive.constData(), size_t(archive.size())));
    GPtr<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part.get(), content.get());
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_multipart_add(multipart.get(), GMIME_OBJECT(part.get()));
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(multipart.get()));
    GMimeFormatOptions *options = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    char *text = g_mime_object_to_string(GMIME_OBJECT(message.get()), options);
    g_mime_format_options_free(options);
    const QByteArray out(text);
    g_free(text);
    return out;
}

namespace {

// Whether the letter has more lines beginning with "--" than MaxLetterParts:
// every part begins at such a line (its boundary), so a letter within the
// bound has no more parts than that.
bool tooManyParts(const QByteArray &bytes)
{
    int lines = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        if (bytes.at(at) == '-' && at + 1 < bytes.size() && bytes.at(at + 1) == '-' && ++lines > MaxLetterParts)
            return true;
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            break;
        at = end + 1;
    }
    return false;
}

} // namespace

ReceivedLetter ParseLetter(const QByteArray &bytes)
{
    ReceivedLetter letter;
    if (tooManyParts(bytes))
        return letter;
    initMime();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        return letter;
    if (InternetAddressList *from = g_mime_message_get_from(message.get());
        from && internet_address_list_length(from) > 0) {
        InternetAddress *address = internet_address_list_get_address(from, 0);
        letter.senderName = QString::fromUtf8(internet_address_get_name(address));
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            letter.senderAddress = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    // Every part is looked at: an archive need not be the first one.
    GMimePartIter *iter = g_mime_part_iter_new(GMIME_OBJECT(message.get()));
    do {
        GMimeObject *object = g_mime_part_iter_get_current(iter);
        if (!object || !GMIME_IS_PART(object))
            continue;
        GMimePart *part = GMIME_PART(object);
        const char *name = g_mime_part_get_filename(part);
        GMimeDataWrapper *content = g_mime_part_get_content(part);
        if (!name || !content)
            continue;
        GPtr<GMimeStream> decoded(g_mime_stream_mem_new());
        if (g_mime_data_wrapper_write_to_stream(content, decoded.get()) < 0)
            continue;
        GByteArray *data = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded.get()));
        letter.attachments.push_back(
            {QString::fromUtf8(name), QByteArray(reinterpret_cast<const char *>(data->data), qsizetype(data->len))});
    } while (g_mime_part_iter_next(iter));
    g_mime_part_iter_free(iter);
    return letter;
}

namespace {

using Clock = std::chrono::steady_clock;

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;

struct Upload
{
    const QByteArray &data;
    qint64 at = 0;
};

size_t onRead(char *out, size_t size, size_t count, void *user)
{
    auto *b = static_cast<Upload *>(user);
    const qint64 n = std::min<qint64>(qint64(size * count), b->data.size() - b->at);
    memcpy(out, b->data.constData() + b->at, size_t(n));
    b->at += n;
    return size_t(n);
}

// A transfer's run and the moment its deadline ends. libcurl keeps its own
// time limit in the transfer, but not in every wait for an answer: the
// answer to a letter sent is waited for its own time from the end of the
// letter, however long the letter took, so a server trickling that answer
// held a send well past the deadline. libcurl calls back at least once a
// second in every wait, and the callback ends the transfer at the deadline.
struct Watch
{
    MailRun *run;
    Clock::time_point end;
};

// libcurl stops a transfer whose run was cancelled or whose deadline passed;
// the bytes sent are reported.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t sendTotal, curl_off_t sent)
{
    const auto *watch = static_cast<const Watch *>(user);
    if (watch->run->cancelled() || Clock::now() >= watch->end)
        return 1;
    if (watch->run->progress && sendTotal > 0)
        watch->run->progress(qint64(sent), qint64(sendTotal));
    return 0;
}

int onSocket(void *user, curl_socket_t socket, curlsocktype)
{
    static_cast<MailRun *>(user)->adopt(socket);
    return CURL_SOCKOPT_OK;
}

int onCloseSocket(void *user, curl_socket_t socket)
{
    static_cast<MailRun *>(user)->release(socket);
    return 0;
}

int seconds(std::chrono::milliseconds span)
{
    return int((span.count() + 999) / 1000);
}

[[noreturn]] void failTransfer(const QString &reason)
{
    throw MailError(msgFormat(MsgId::MailTransferError, reason));
}

// libcurl's failure as the user reads it: libcurl's own texts are English.
QString curlFailure(CURLcode code, const char *errors)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return msg(MsgId::MailHostNotFound);
    case CURLE_COULDNT_CONNECT:
        return msg(MsgId::MailCannotConnect);
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return msg(MsgId::MailLoginDenied);
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return msg(MsgId::MailNoSecureConnection);
    case CURLE_OPERATION_TIMEDOUT:
        return msgFormat(MsgId::MailServerSilent, MailTimeout);
    case CURLE_GOT_NOTHING:
        return msg(MsgId::MailServerClosed);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: {
        // A command the server refused ("RCPT failed: 550"): its code says why.
        const QString text = QString::fromUtf8(errors);
        const qsizetype refused = text.indexOf(QLatin1String(" failed: "));
        if (refused > 0)
            return msgFormat(MsgId::MailCommandRefused, text.left(refused), text.mid(refused + 9).trimmed());
        return msg(MsgId::MailServerClosed);
    }
    case CURLE_WEIRD_SERVER_REPLY:
        return msg(MsgId::MailBadReply);
    default:
        return msgFormat(MsgId::MailCurlFailed, int(code));
    }
}

// Shuts the run's connections when the deadline comes, whatever libcurl then
// waits for (a greeting, an answer, the answer to QUIT at the handle's end):
// the transfer ends there, from its start on, and not at libcurl's own clocks.
class DeadlineGuard
{
public:
    DeadlineGuard(MailRun &run, Clock::time_point end)
        : m_thread([this, &run, end] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_until(lock, end, [this] { return m_finished; }))
                  run.shut();
          })
    {
    }
    ~DeadlineGuard()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    DeadlineGuard(const DeadlineGuard &) = delete;
    DeadlineGuard &operator=(const DeadlineGuard &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// A handle for the server: TLS from the start on the TLS ports, else TLS
// upgraded to when offered, and required unless the account allows plain.
// The watch's deadline bounds the transfer, its run's cancel stops it.
Curl newHandle(const MailAccount &account, const char *plainScheme, const char *tlsScheme, int tlsPort,
               const QString &host, int port, char *errors, Watch &watch)
{
    MailRun &run = *watch.run;
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Curl curl(initialised ? curl_easy_init() : nullptr);
    if (!curl) {
        if (const QString missing = CurlLoadError(); !missing.isEmpty())
            throw MailError(missing);
        failTransfer(QStringLiteral("libcurl"));
    }
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(MailTimeout));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(MailTimeout));
    // The callback ends the transfer at the deadline; libcurl's own limits,
    // a second later (libcurl keeps another clock), only back it up where
    // it is not called. libcurl waits for some answers (the one to a letter
    // sent) without the transfer's time limit: the second bounds each answer.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(run.deadline.count()) + 1000L);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(seconds(run.deadline)) + 1L);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, onSocket);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, &run);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &run);
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(account.allowPlain ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_USERNAME, account.login.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.toUtf8().constData());
    const QByteArray url = QStringLiteral("%1://%2:%3/")
                               .arg(QLatin1String(port == tlsPort ? tlsScheme : plainScheme), host.trimmed())
                               .arg(port)
                               .toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    return curl;
}

// A failed perform in words: the run's cancel and deadline by name (a
// deadline shuts the connection, which then fails however it fails).
void check(CURLcode code, const char *errors, const MailRun &run, Clock::time_point started)
{
    if (code == CURLE_OK)
        return;
    if (run.cancelled())
        throw MailError(msg(MsgId::MailCancelled));
    if (Clock::now() - started >= run.deadline)
        throw MailError(msgFormat(MsgId::MailDeadlinePassed, seconds(run.deadline)));
    throw MailError(curlFailure(code, errors));
}

} // namespace

void MailRun::cancel()
{
    m_cancelled = true;
    shut();
}

void MailRun::shut()
{
    const std::lock_guard lock(m_mutex);
    for (int socket : m_sockets)
        ::shutdown(socket, SHUT_RDWR);
}

void MailRun::adopt(int socket)
{
    const std::lock_guard lock(m_mutex);
    m_sockets.push_back(socket);
}

void MailRun::release(int socket)
{
    const std::lock_guard lock(m_mutex);
    std::erase(m_sockets, socket);
    ::close(socket);
}

void RunOffThread(MailRun &run, const std::function<void()> &transfer)
{
    std::exception_ptr error;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            transfer();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // The loop also ends when the application quits: the transfer is stopped then.
    if (!thread->isFinished()) {
        run.cancel();
        thread->wait();
    }
    if (error)
        std::rethrow_exception(error);
}

void SendLetter(const MailAccount &account, const QStringList &recipients, const QByteArray &letter, MailRun &run)
{
    if (recipients.isEmpty())
        throw MailError(msg(MsgId::MailNoRecipients));
    char errors[CURL_ERROR_SIZE] = {};
    const Clock::time_point started = Clock::now();
    Watch watch{&run, started + run.deadline};
    // Outlives the handle, whose end says QUIT and waits for the answer.
    const DeadlineGuard guard(run, watch.end);
    Curl curl = newHandle(account, "smtp", "smtps", 465, account.smtpHost, account.smtpPort, errors, watch);
    CURL *c = curl.get();
    // The path of an SMTP address is the name the client greets with.
    const QByteArray url = QStringLiteral("%1://%2:%3/Zelko")
                               .arg(QLatin1String(account.smtpPort == 465 ? "smtps" : "smtp"), account.smtpHost.trimmed())
                               .arg(account.smtpPort)
                               .toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    const QByteArray from = QByteArray("<") + account.login.toUtf8() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_slist *rcpt = nullptr;
    for (const QString &to : recipients)
        rcpt = curl_slist_append(rcpt, (QByteArray("<") + to.toUtf8() + '>').constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    Upload body{letter};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &body);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(letter.size()));
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    const CURLcode code = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    check(code, errors, run, started);
}

// The session is driven here command by command over the connection that
// libcurl opens and logs in (TLS included): so every answer is read under
// the run's deadline and cancel, and a letter counts only up to its ".".
struct MailBox::Impl
{
    Impl(const MailAccount &account, MailRun &run) : account(account), run(&run) {}

    // The longest status line taken; the standard allows 512 characters.
    static constexpr qsizetype MaxReplyLine = 4096;

    const MailAccount account;
    MailRun *run;
    Watch connecting{run, {}}; // of the connection, which the handle holds
    Curl curl;
    char errors[CURL_ERROR_SIZE] = {};
    curl_socket_t socket = CURL_SOCKET_BAD;
    QByteArray buffer; // received; from `at` on not yet taken
    qsizetype at = 0;
    qsizetype scanned = 0; // no line end before this
    Clock::time_point deadline;
    Clock::time_point lastByte;
    bool healthy = false; // connected, and no answer pending
    std::vector<std::pair<int, QByteArray>> removed; // the number and unique id of each deleted letter

    // A cancel shuts the connection, which then fails as closed: the cancel is named.
    [[noreturn]] void fail(const QString &text)
    {
        healthy = false;
        throw MailError(run->cancelled() ? msg(MsgId::MailCancelled) : text);
    }

    void connect()
    {
        healthy = false;
        curl.reset();
        const Clock::time_point started = Clock::now();
        connecting = {run, started + run->deadline};
        curl = newHandle(account, "pop3", "pop3s", 995, account.popHost, account.popPort, errors, connecting);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
        {
            // A greeting trickled byte by byte ends at the deadline too.
            const DeadlineGuard guard(*run, connecting.end);
            check(curl_easy_perform(curl.get()), errors, *run, started);
        }
        curl_easy_getinfo(curl.get(), CURLINFO_ACTIVESOCKET, &socket);
        buffer.clear();
        at = scanned = 0;
        healthy = true;
    }

    void watch()
    {
        if (run->cancelled())
            fail(msg(MsgId::MailCancelled));
        if (Clock::now() >= deadline)
            fail(msgFormat(MsgId::MailDeadlinePassed, seconds(run->deadline)));
    }

    // Until the socket is ready, the run is cancelled, the deadline passes or
    // the server has been silent too long.
    void wait(short events)
    {
        for (;;) {
            watch();
            const Clock::time_point now = Clock::now();
            const Clock::time_point silentAt = lastByte + std::chrono::seconds(MailTimeout);
            if (now >= silentAt)
                fail(msgFormat(MsgId::MailServerSilent, MailTimeout));
            // A cancel is seen within a tenth of a second.
            const auto slice = std::min({deadline, silentAt, now + std::chrono::milliseconds(100)}) - now;
            pollfd p{socket, events, 0};
            if (poll(&p, 1, int(std::chrono::ceil<std::chrono::milliseconds>(slice).count())) != 0)
                return;
        }
    }

    void send(const QByteArray &command)
    {
        healthy = false; // until its answer is read whole
        deadline = Clock::now() + run->deadline;
        lastByte = Clock::now();
        const QByteArray line = command + "\r\n";
        for (qsizetype done = 0; done < line.size();) {
            watch();
            size_t n = 0;
            const CURLcode rc = curl_easy_send(curl.get(), line.constData() + done, size_t(line.size() - done), &n);
            if (rc == CURLE_AGAIN) {
                wait(POLLOUT);
                continue;
            }
            if (rc != CURLE_OK)
                fail(curlFailure(rc, ""));
            done += qsizetype(n);
        }
    }

    // More bytes of the answer. letter: the number of the letter being read, 0 for a status line.
    void fill(int letter)
    {
        if (at > 0) {
            buffer.remove(0, at);
            scanned -= at;
            at = 0;
        }
        for (;;) {
            watch();
            char chunk[1 << 16];
            size_t n = 0;
            const CURLcode rc = curl_easy_recv(curl.get(), chunk, sizeof chunk, &n);
            if (rc == CURLE_AGAIN) {
                wait(POLLIN);
                continue;
            }
            if (rc != CURLE_OK)
                fail(curlFailure(rc, ""));
            if (n == 0)
                fail(letter > 0 ? msgFormat(MsgId::MailLetterCut, letter) : msg(MsgId::MailServerClosed));
            buffer.append(chunk, qsizetype(n));
            lastByte = Clock::now();
            return;
        }
    }

    // The next line of the answer without its line end, at most limit bytes long.
    QByteArray line(qsizetype limit, int letter)
    {
        for (;;) {
            const qsizetype eol = buffer.indexOf('\n', std::max(at, scanned));
            if (eol >= 0) {
                const qsizetype end = eol > at && buffer[eol - 1] == '\r' ? eol - 1 : eol;
                QByteArray text = buffer.mid(at, end - at);
                at = scanned = eol + 1;
                return text;
            }
            scanned = buffer.size();
            if (buffer.size() - at > limit)
                fail(letter > 0 ? msg(MsgId::MailLetterTooLarge)
                                : msgFormat(MsgId::MailTransferError, QString::fromUtf8(buffer.mid(at, 80))));
            fill(letter);
        }
    }

    // The status line of a command's answer; an -ERR ends the command and is thrown.
    QByteArray command(const QByteArray &command)
    {
        send(command);
        const QByteArray reply = line(MaxReplyLine, 0);
        if (reply.startsWith("+OK"))
            return reply;
        if (!reply.startsWith("-ERR"))
            fail(msgFormat(MsgId::MailTransferError, QString::fromUtf8(reply.left(80))));
        healthy = true;
        throw MailError(msgFormat(MsgId::MailTransferError, QString::fromUtf8(reply.mid(4).trimmed())));
    }

    // A multi-line answer up to its "." line, the leading dots of its lines taken off.
    QByteArray letter(int number)
    {
        QByteArray out;
        for (;;) {
            QByteArray text = line(MaxLetterSize - out.size(), number);
            if (text == ".") {
                healthy = true;
                return out;
            }
            if (text.startsWith('.'))
                text.remove(0, 1);
            if (out.size() + text.size() + 2 > MaxLetterSize)
                fail(msg(MsgId::MailLetterTooLarge));
            out += text;
            out += "\r\n";
        }
    }

    // "+OK <number> <unique id>", the id; empty when the server has none.
    QByteArray uid(int number)
    {
        try {
            const QList<QByteArray> words = command("UIDL " + QByteArray::number(number)).simplified().split(' ');
            healthy = true;
            return words.size() > 2 ? words[2] : QByteArray();
        } catch (const MailError &) {
            if (!healthy)
                throw;
            return {};
        }
    }

    // Deletes again, in a new session, the letters a broken-off session
    // deleted: each only while it is still the letter it was.
    void deleteAgain()
    {
        connect();
        for (const auto &[number, id] : removed) {
            if (id.isEmpty() || uid(number) != id)
                continue;
            command("DELE " + QByteArray::number(number));
            healthy = true;
        }
        command("QUIT");
    }
};

MailBox::MailBox(const MailAccount &account, MailRun &run) : d(std::make_unique<Impl>(account, run)) {}

MailBox::~MailBox() = default;

void MailBox::open()
{
    d->connect();
}

int MailBox::count()
{
    const QList<QByteArray> words = d->command("STAT").simplified().split(' ');
    bool ok = false;
    const int n = words.value(1).toInt(&ok);
    if (!ok || n < 0)
        d->fail(msgFormat(MsgId::MailTransferError, QStringLiteral("STAT")));
    d->healthy = true;
    return n;
}

QByteArray MailBox::retrieve(int number)
{
    d->command("RETR " + QByteArray::number(number));
    return d->letter(number);
}

QByteArray MailBox::uid(int number)
{
    return d->uid(number);
}

void MailBox::remove(int number)
{
    const QByteArray id = d->uid(number);
    d->command("DELE " + QByteArray::number(number));
    d->healthy = true;
    d->removed.emplace_back(number, id);
}

void MailBox::close()
{
    // The user may have cancelled: ending the session well is still due, but briefly.
    MailRun quiet;
    quiet.deadline = std::min<std::chrono::milliseconds>(d->run->deadline, std::chrono::seconds(MailTimeout));
    MailRun *const own = std::exchange(d->run, &quiet);
    const auto restore = qScopeGuard([&] {
        d->curl.reset();
        d->healthy = false;
        d->run = own;
    });
    if (d->healthy) {
        try {
            d->command("QUIT");
            return;
        } catch (const MailError &) {
            // Whether the server kept the deletions is not known: the ids tell.
        }
    }
    if (!d->removed.empty())
        d->deleteAgain();
}

} // namespace exchange
