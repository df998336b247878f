/*
 * Runs a loopback HTTPS server that plays the three cloud services for the tests. start() makes
 * the certificates and then listens. From there each socket's bytes gather in a buffer until a
 * request is complete, and answer() finds the service by its path, decodes and records the call,
 * and sends a misbehaviour, raw bytes or the handler's result. Encoding repeats the request's
 * compression, so a client gets back the form it used. Everything is driven by signals, so an
 * event loop has to run while a call is under way.
 */
#include "tests/cloud/CloudTestServer.h"

#include "cloud/CloudTransport.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <stdexcept>
#include <utility>

namespace {

const CloudService Services[] = {CloudService::Cloud2, CloudService::Orders, CloudService::Tasks};

// Runs one command in `dir`, so the arguments can name files without a path. A program that can't
// be started, takes over a minute or exits with a code other than 0 counts as failed, and `error`
// then holds the command and what it wrote to stderr.
bool runOpenssl(const QString &dir, const QStringList &arguments, QString &error)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        error = QStringLiteral("openssl ") + arguments.join(u' ') + QStringLiteral(": ") +
                QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

CloudTestServer::CloudTestServer()
{
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Several connections may be waiting by the time the signal is handled, so the queue is
        // emptied.
        while (QTcpSocket *tcp = server_.nextPendingConnection()) {
            auto *socket = qobject_cast<QSslSocket *>(tcp);
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QSslSocket::disconnected, this, [this, socket] {
                buffers_.remove(socket);
                // Deletion waits for the event loop, because the socket is still emitting the
                // signal that led here.
                socket->deleteLater();
            });
        }
    });
}

CloudTestServer::~CloudTestServer()
{
    // The open sockets go first, while the buffers their handlers touch
    // are still there.
    for (QSslSocket *socket : server_.findChildren<QSslSocket *>()) {
        socket->disconnect(this);
        delete socket;
    }
}

// Three steps that build on each other: a self-signed authority, a key and request for the server,
// and the server's certificate signed by the authority. The first failure stops the chain and
// leaves its text in `error_`.
bool CloudTestServer::makeCertificates()
{
    const QString d = dir_.path();
    QFile ext(d + QStringLiteral("/server.ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
    ext.close();
    // "-nodes" leaves the keys unencrypted, so start() can load the server's key without a
    // passphrase.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    return runOpenssl(d,
                      QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                          QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                      QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                      QStringLiteral("-subj"), QStringLiteral("/CN=Loopback cloud CA"),
                                      QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                      QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign")},
                      error_) &&
           runOpenssl(d,
                      QStringList{QStringLiteral("req")} + ec +
                          QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                      QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                      error_) &&
           runOpenssl(d,
                      {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                       QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                       QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                      error_);
}

bool CloudTestServer::start()
{
    if (!dir_.isValid() || !makeCertificates())
        return false;
    QFile keyFile(dir_.filePath(QStringLiteral("server.key")));
    if (!keyFile.open(QIODevice::ReadOnly)) {
        error_ = keyFile.errorString();
        return false;
    }
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificateChain(QSslCertificate::fromPath(dir_.filePath(QStringLiteral("server.pem"))));
    ssl.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
    // Clients aren't asked for a certificate of their own. Their check of this server is not
    // affected.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(ssl);
    // No port is given, so the system picks a free one and url() reports it. Runs side by side
    // don't clash, but the address is known only after this call.
    if (!server_.listen(QHostAddress::LocalHost)) {
        error_ = server_.errorString();
        return false;
    }
    return true;
}

QUrl CloudTestServer::url() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort()));
}

QString CloudTestServer::caFile() const
{
    return dir_.filePath(QStringLiteral("ca.pem"));
}

// Undoes the client's steps in reverse: the tag comes off, an orders body is unchained, then it is
// inflated if compressed and parsed as UTF-16. A step that fails gives nullopt, which answer()
// turns into a 400.
std::optional<CloudTestServer::Call> CloudTestServer::decode(CloudService service, QByteArray body)
{
    Call call;
    call.service = service;
    // Kept before the steps below cut and unpack `body`.
    call.body = body;
    const qsizetype tagSize = service == CloudService::Orders ? 6 : 12;
    if (body.size() < tagSize)
        return std::nullopt;
    call.tag = body.right(tagSize);
    body.chop(tagSize);
    if (service == CloudService::Orders)
        XorUnchain(body);
    call.compressed = !body.isEmpty() && quint8(body[0]) == 0x78;
    if (call.compressed) {
        QByteArray inflated;
        if (!ZlibInflate(body, inflated))
            return std::nullopt;
        body = inflated;
    }
    // UTF-16 takes two bytes a unit, so an odd count can't be an envelope.
    if (body.size() % 2)
        return std::nullopt;
    // The bytes are taken as QChar in place, which fits the little-endian wire form on a
    // little-endian host. 16 bytes give 8 characters.
    call.envelope = QString(reinterpret_cast<const QChar *>(body.constData()), body.size() / 2);
    const SoapMessage message = ParseSoapEnvelope(call.envelope);
    if (!message.ok || message.fault)
        return std::nullopt;
    call.request = message.body;
    return call;
}

// The order mirrors the client's reading: compressed first, then chained for orders. No language
// tag is added to an answer.
QByteArray CloudTestServer::encode(CloudService service, bool compressed, const QByteArray &envelope)
{
    QByteArray body = compressed ? ZlibCompress(envelope) : envelope;
    if (service == CloudService::Orders)
        XorChain(body);
    return body;
}

void CloudTestServer::onReadyRead(QSslSocket *socket)
{
    QByteArray &buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // The headers may arrive in several pieces. What has come stays in the buffer until the next
    // readyRead.
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    qsizetype length = 0;
    QByteArray soapAction;
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        // Header names are case-insensitive in HTTP, so they are compared in lower case.
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "soapaction")
            soapAction = value;
    }
    // The 4 is the blank line after the headers. With the headers ending at 200 and a length of
    // 50, the request is complete at 254 bytes.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    const QByteArray body = buffer.mid(headerEnd + 4, length);
    // Done before answering, because answer() may abort the socket. Its disconnected handler then
    // removes this entry, and `buffer` would refer to nothing.
    buffer.clear();
    answer(socket, requestLine.value(1), soapAction, body);
}

void CloudTestServer::release()
{
    // Cleared first, or answer() would put each request straight back among the held ones.
    holding_ = false;
    // The list is taken out whole, so nothing done while answering can change it during the loop.
    const QList<Held> held = std::exchange(held_, {});
    for (const Held &h : held)
        if (h.socket)
            answer(h.socket, h.path, h.soapAction, h.body);
}

void CloudTestServer::answer(QSslSocket *socket, const QByteArray &path, const QByteArray &soapAction,
                             const QByteArray &body)
{
    if (holding_) {
        held_.append({socket, path, soapAction, body});
        return;
    }
    std::optional<CloudService> service;
    for (CloudService s : Services)
        if (CloudServiceUrl(s).path().toUtf8() == path)
            service = s;
    if (!service || misbehaviour_ == Misbehaviour::NotFound) {
        send(socket, 404, "Not Found", {});
        return;
    }
    std::optional<Call> call = decode(*service, body);
    if (!call) {
        send(socket, 400, "Bad Request", {});
        return;
    }
    call->soapAction = QString::fromUtf8(soapAction);
    // Recorded before the misbehaviour is looked at, so a test can also count calls that were
    // dropped or left silent. Requests answered with 404 or 400 are not recorded.
    calls.append(*call);
    const QString ns = CloudServiceNamespace(*service);
    switch (misbehaviour_) {
    case Misbehaviour::Silent:
        return;
    case Misbehaviour::Drop:
        socket->abort();
        return;
    case Misbehaviour::Garbage:
        send(socket, 200, "OK", QByteArrayLiteral("\x01\x02 this is no envelope \xff\xfe"));
        return;
    case Misbehaviour::Flood: {
        // Written as the client takes it, so that the server holds little.
        flooded_ = 0;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n");
        const auto more = [this, socket] {
            static const QByteArray chunk(1 << 20, 'x');
            // A new chunk is added only while less than one is waiting, which keeps the queue
            // below 2 MB however slowly the client reads.
            if (socket->state() == QAbstractSocket::ConnectedState &&
                socket->bytesToWrite() + socket->encryptedBytesToWrite() < chunk.size()) {
                socket->write(chunk);
                flooded_ += chunk.size();
            }
        };
        connect(socket, &QSslSocket::encryptedBytesWritten, this, more);
        more();
        return;
    }
    case Misbehaviour::Fault:
        send(socket, 500, "Internal Server Error",
             encode(*service, call->compressed,
                    SoapFaultEnvelope(QStringLiteral("SOAP-ENV:Server"), QStringLiteral("Сбой службы"))));
        return;
    // The misbehaviours that only falsify the length need a real answer first, so they go on with
    // the normal path.
    default:
        break;
    }
    if (!rawAnswer_.isEmpty()) {
        send(socket, 200, "OK", rawAnswer_);
        return;
    }
    QByteArray envelope;
    try {
        // Without a handler the call succeeds with a response that holds no result.
        const Reply reply = handler_ ? handler_(*call) : Reply();
        envelope = SoapResponseEnvelope(ns, call->request.name, reply.result ? &*reply.result : nullptr, reply.outs);
    } catch (const std::runtime_error &e) {
        send(socket, 500, "Internal Server Error",
             encode(*service, call->compressed,
                    SoapFaultEnvelope(QStringLiteral("SOAP-ENV:Server"), QString::fromUtf8(e.what()))));
        return;
    }
    const QByteArray response = encode(*service, call->compressed, envelope);
    if (misbehaviour_ == Misbehaviour::LongerLength)
        send(socket, 200, "OK", response, response.size() + 100);
    else if (misbehaviour_ == Misbehaviour::ShorterLength)
        send(socket, 200, "OK", response, response.size() / 2);
    else
        send(socket, 200, "OK", response);
}

void CloudTestServer::send(QSslSocket *socket, int status, const QByteArray &reason, const QByteArray &body,
                           qsizetype announced)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: text/xml; charset=utf-8\r\n";
    // A negative `announced` stands for the body's real size.
    head += "Content-Length: " + QByteArray::number(announced < 0 ? body.size() : announced) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + body);
    // Closes only after the queued bytes are written, where abort() would discard them.
    socket->disconnectFromHost();
}
