#include "cloud/CloudTransport.h"

#include "core/Consts.h"
#include "core/Messages.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <optional>

namespace {

std::mutex endpointMutex;
std::optional<CloudEndpoint> endpointOverride;
std::atomic<bool> cancelled{false};

// Lives on the GUI thread; every running call listens to it.
class CallCanceller : public QObject
{
    Q_OBJECT
public:
    static CallCanceller &instance()
    {
        static CallCanceller *canceller = [] {
            auto *c = new CallCanceller;
            if (QCoreApplication *app = QCoreApplication::instance()) {
                c->moveToThread(app->thread());
                QObject::connect(app, &QCoreApplication::aboutToQuit, c, [] { CancelCloudCalls(); });
            }
            return c;
        }();
        return *canceller;
    }
signals:
    void cancelAll();
};

// The hourglass for calls made on the GUI thread; the login thread's calls
// leave the cursor alone.
class WaitCursor
{
public:
    WaitCursor()
    {
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        on_ = app && QThread::currentThread() == app->thread();
        if (on_)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (on_)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool on_ = false;
};

QString servicePath(CloudService service)
{
    switch (service) {
    case CloudService::Cloud2:
        return QStringLiteral("/cgi-bin/QXCloud2.exe/soap/IIQXCloud2.wsdl");
    case CloudService::Orders:
        return QStringLiteral("/cgi-bin/QXCloudOrdersWS.exe/soap/ICloudOrdersWS.wsdl");
    case CloudService::Tasks:
        break;
    }
    return QStringLiteral("/cgi-bin/QXCloudTasks.exe/soap/IQXCloudTasks.wsdl");
}

QSslConfiguration sslConfiguration(const CloudEndpoint &endpoint)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!endpoint.caFile.isEmpty()) {
        QList<QSslCertificate> authorities = ssl.caCertificates();
        authorities += QSslCertificate::fromPath(endpoint.caFile, QSsl::Pem);
        ssl.setCaCertificates(authorities);
    }
    return ssl;
}

} // namespace

CloudEndpoint CloudEndpointSettings()
{
    {
        std::lock_guard lock(endpointMutex);
        if (endpointOverride)
            return *endpointOverride;
    }
    CloudEndpoint endpoint;
    endpoint.host = QUrl(RegReadSubkeyStr(QStringLiteral("Cloud"), QStringLiteral("Url"),
                                          QStringLiteral("https://cloud.orvanex.ru")));
    endpoint.caFile = RegReadSubkeyStr(QStringLiteral("Cloud"), QStringLiteral("CaFile"), QString());
    endpoint.timeoutMs = qMax(1, RegReadSubkeyInt(QStringLiteral("Cloud"), QStringLiteral("Timeout"), 60)) * 1000;
    return endpoint;
}

void SetCloudEndpoint(const CloudEndpoint &endpoint)
{
    std::lock_guard lock(endpointMutex);
    endpointOverride = endpoint;
}

QUrl CloudServiceUrl(CloudService service)
{
    QUrl url = CloudEndpointSettings().host;
    url.setPath(servicePath(service));
    return url;
}

QString CloudServiceNamespace(CloudService service)
{
    switch (service) {
    case CloudService::Cloud2:
        return QStringLiteral("urn:IQXCloud2Intf-IIQXCloud2");
    case CloudService::Orders:
        return QStringLiteral("urn:UCloudOrdersIntf-ICloudOrdersWS");
    case CloudService::Tasks:
        break;
    }
    return QStringLiteral("urn:UQXCloudTasksIntf-IQXCloudTasks");
}

SoapValue CloudCall(CloudService service, const QString &operation, const QList<SoapValue> &parameters,
                    const CloudProgress &progress)
{
    return CloudCallResponse(service, operation, parameters, progress).child(QStringLiteral("return"));
}

SoapValue CloudCallResponse(CloudService service, const QString &operation, const QList<SoapValue> &parameters,
                            const CloudProgress &progress)
{
    CallCanceller &canceller = CallCanceller::instance();
    if (cancelled)
        throw CloudError(msg(MsgId::CloudServiceUnreachable));
    const CloudEndpoint endpoint = CloudEndpointSettings();
    QUrl url = endpoint.host;
    url.setPath(servicePath(service));
    const QString ns = CloudServiceNamespace(service);

    WaitCursor cursor;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
    request.setRawHeader("SOAPAction", ('"' + ns + QLatin1Char('#') + operation + '"').toUtf8());
    request.setSslConfiguration(sslConfiguration(endpoint));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(endpoint.timeoutMs);

    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(request, WrapRequest(service, SoapRequestEnvelope(ns, operation, parameters)));
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(&canceller, &CallCanceller::cancelAll, reply, &QNetworkReply::abort);
    // A cancel between the test above and the connection would be missed.
    if (cancelled)
        reply->abort();
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // An answer past the bound is cut off as it comes, never buffered whole.
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (!tooLarge && (received > MaxCloudReplySize || total > MaxCloudReplySize)) {
            tooLarge = true;
            reply->abort();
        }
    });
    if (progress) {
        // Qt closes a transfer with a report of (0, 0), which is no progress.
        const auto report = [&progress](qint64 done, qint64 total) {
            if (done != 0 || total != 0)
                progress(done, total);
        };
        QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, report);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, report);
    }
    limit.start(endpoint.timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    limit.stop();
    // The application quitting ends every event loop, this one unfinished.
    const bool interrupted = !reply->isFinished();
    if (interrupted)
        reply->abort();
    reply->deleteLater();

    if (tooLarge)
        throw CloudError(msgFormat(MsgId::CloudAnswerTooLarge, MaxCloudReplySize >> 20));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status != 500) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw CloudError(msgFormat(MsgId::CloudHttpStatus, reason, status, url.toString()));
    }
    if (timedOut || cancelled || interrupted || (reply->error() != QNetworkReply::NoError && status != 500))
        throw CloudError(msg(MsgId::CloudServiceUnreachable) + QStringLiteral(" (") +
                         (timedOut ? msg(MsgId::CloudTimeout) : reply->errorString()) + QLatin1Char(')'));
    const QByteArray body = reply->readAll();

    bool bomb = false;
    const SoapMessage message = ParseSoapEnvelope(UnwrapResponse(service, body, &bomb));
    if (bomb || message.refusal == xmlguard::Refusal::TooLarge)
        throw CloudError(msgFormat(MsgId::CloudAnswerUnpackedTooLarge, MaxCloudAnswerSize >> 20));
    if (message.refusal == xmlguard::Refusal::Dtd)
        throw CloudError(msg(MsgId::CloudAnswerDtd));
    if (!message.ok)
        throw CloudError(msg(MsgId::CloudServerError));
    if (message.fault)
        throw CloudError(msg(MsgId::CloudServerError) + QStringLiteral(": ") + message.faultString);
    if (message.body.name != operation + QStringLiteral("Response"))
        throw CloudError(msg(MsgId::CloudServerError));
    return message.body;
}

void CancelCloudCalls()
{
    cancelled = true;
    emit CallCanceller::instance().cancelAll();
}

void AllowCloudCalls()
{
    cancelled = false;
}

#include "CloudTransport.moc"
