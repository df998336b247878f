// GLib's headers name members "signals", which Qt's keywords would rename.
#include <gmime/gmime.h>

#include "exchange/Mail.h"

#include "core/Messages.h"
#include "core/SecretStore.h"
#include "platform/registry/Registry.h"

#include <curl/curl.h>

#include <QFileInfo>

#include <memory>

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

void WriteMailAccount(const MailAccount &account)
{
    reg::Key key = reg::Key::create(MailKey);
    key.writeString(QStringLiteral("login"), account.login);
    // Without a key to seal it with, the password is not stored at all.
    if (const std::optional<QString> sealed = SealSecret(account.password))
        key.writeString(QStringLiteral("pass"), *sealed);
    else
        key.deleteValue(QStringLiteral("pass"));
    key.writeString(QStringLiteral("smtp_adres"), account.smtpHost);
    key.writeInteger(QStringLiteral("smtp_port"), account.smtpPort);
    key.writeString(QStringLiteral("pop_adres"), account.popHost);
    key.writeInteger(QStringLiteral("pop_port"), account.popPort);
    key.writeInteger(QStringLiteral("allow_plain"), account.allowPlain ? 1 : 0);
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

ReceivedLetter ParseLetter(const QByteArray &bytes)
{
    initMime();
    ReceivedLetter letter;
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

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;

struct Buffer
{
    QByteArray data;
    qint64 at = 0;
    bool tooLarge = false;
};

size_t onWrite(char *data, size_t size, size_t count, void *user)
{
    auto *b = static_cast<Buffer *>(user);
    const size_t n = size * count;
    if (b->data.size() + qint64(n) > MaxLetterSize) {
        b->tooLarge = true;
        return 0;
    }
    b->data.append(data, qsizetype(n));
    return n;
}

size_t onRead(char *out, size_t size, size_t count, void *user)
{
    auto *b = static_cast<Buffer *>(user);
    const qint64 n = std::min<qint64>(qint64(size * count), b->data.size() - b->at);
    memcpy(out, b->data.constData() + b->at, size_t(n));
    b->at += n;
    return size_t(n);
}

// A handle for the server: TLS from the start on the TLS ports, else TLS
// upgraded to when offered, and required unless the account allows plain.
Curl newHandle(const MailAccount &account, const char *plainScheme, const char *tlsScheme, int tlsPort,
               const QString &host, int port, char *errors)
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Curl curl(initialised ? curl_easy_init() : nullptr);
    if (!curl)
        throw MailError(msgFormat(MsgId::MailTransferError, QStringLiteral("libcurl")));
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(MailTimeout));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(MailTimeout));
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

void check(CURLcode code, const char *errors)
{
    if (code != CURLE_OK)
        throw MailError(msgFormat(MsgId::MailTransferError,
                                  QString::fromUtf8(*errors ? errors : curl_easy_strerror(code))));
}

} // namespace

void SendLetter(const MailAccount &account, const QStringList &recipients, const QByteArray &letter)
{
    if (recipients.isEmpty())
        throw MailError(msgFormat(MsgId::MailTransferError, QStringLiteral("RCPT")));
    char errors[CURL_ERROR_SIZE] = {};
    Curl curl = newHandle(account, "smtp", "smtps", 465, account.smtpHost, account.smtpPort, errors);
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
    Buffer body{letter};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &body);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    const CURLcode code = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    check(code, errors);
}

struct MailBox::Impl
{
    Curl curl;
    char errors[CURL_ERROR_SIZE] = {};
    QByteArray base;

    Buffer run(const QByteArray &path, const char *command, bool body)
    {
        CURL *c = curl.get();
        const QByteArray url = base + path;
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, command);
        curl_easy_setopt(c, CURLOPT_NOBODY, body ? 0L : 1L);
        Buffer out;
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onWrite);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &out);
        errors[0] = 0;
        const CURLcode code = curl_easy_perform(c);
        if (out.tooLarge)
            throw MailError(msg(MsgId::MailLetterTooLarge));
        check(code, errors);
        return out;
    }
};

MailBox::MailBox(const MailAccount &account) : d(std::make_unique<Impl>())
{
    d->curl = newHandle(account, "pop3", "pop3s", 995, account.popHost, account.popPort, d->errors);
    d->base = QStringLiteral("%1://%2:%3/")
                  .arg(QLatin1String(account.popPort == 995 ? "pop3s" : "pop3"), account.popHost.trimmed())
                  .arg(account.popPort)
                  .toUtf8();
}

MailBox::~MailBox() = default;

int MailBox::count()
{
    // LIST: one line per letter.
    const Buffer list = d->run({}, nullptr, true);
    int n = 0;
    for (const QByteArray &line : list.data.split('\n'))
        if (!line.trimmed().isEmpty())
            ++n;
    return n;
}

QByteArray MailBox::retrieve(int number)
{
    return d->run(QByteArray::number(number), nullptr, true).data;
}

void MailBox::remove(int number)
{
    d->run(QByteArray::number(number), "DELE", false);
}

} // namespace exchange
