/*
 * Sends SOAP operations over HTTP and turns each reply into a response element or a failure text.
 * Post does the work without blocking; Wait runs it inside a nested event loop for callers that
 * need the result at once, and CloudCall does so on the current thread's client. A call can be cut
 * short by its time limit, the size bound, a cancel or the loss of its context. Each of these
 * aborts the reply, so control meets again in the finished handler, where flags and properties set
 * beforehand tell readReply and the handler what happened.
 */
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
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

QString servicePath(CloudService service)
{
    switch (service) {
    case CloudService::Cloud2:
        return QStringLiteral("/cgi-bin/QXCloud2.exe/soap/IIQXCloud2.wsdl");
    case CloudService::Orders:
        return QStringLiteral("/cgi-bin/QXCloudOrdersWS.exe/soap/ICloudOrdersWS.wsdl");
    case CloudService::Tasks:
        // Tasks shares the return after the switch, which also gives the function a value on every
        // path.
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
        // Authorities from the file are added to the default ones, not put in their place, so
        // servers with publicly signed certificates still pass. A file that yields no certificate
        // leaves the list as it was.
        authorities += QSslCertificate::fromPath(endpoint.caFile, QSsl::Pem);
        ssl.setCaCertificates(authorities);
    }
    return ssl;
}

} // namespace

CloudEndpoint CloudEndpointSettings()
{
    // Read anew on each call, so a changed setting takes effect with the next Post.
    CloudEndpoint endpoint;
    endpoint.host = QUrl(RegReadSubkeyStr(QStringLiteral("Cloud"), QStringLiteral("Url"),
                                          QStringLiteral("https://cloud.orvanex.ru")));
    endpoint.caFile = RegReadSubkeyStr(QStringLiteral("Cloud"), QStringLiteral("CaFile"), QString());
    // The setting is in seconds, the result in milliseconds: 60 gives 60000. Zero and negative
    // values are raised to 1 second, so a call always has a limit.
    endpoint.timeoutMs = qMax(1, RegReadSubkeyInt(QStringLiteral("Cloud"), QStringLiteral("Timeout"), 60)) * 1000;
    return endpoint;
}

QUrl CloudServiceUrl(CloudService service)
{
    QUrl url = CloudEndpointSettings().host;
    // Replaces any path in the configured address; only its scheme, host and port matter.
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

namespace {

// One client per thread, because a QNetworkAccessManager may only be used from the thread it lives
// in.
thread_local TCloudClient *threadClient = nullptr;

// What a call learnt besides its reply.
struct CallState
{
    // Shared by the lambdas of one call, which outlive Post itself.
    QUrl url;
    bool timedOut = false;
    bool tooLarge = false;
    // An override cursor was set for this call and has to be taken off when it ends.
    bool cursor = false;
};

// The response element of a finished reply; throws CloudError.
SoapValue readReply(CloudService service, const QString &operation, QNetworkReply *reply, const CallState &state,
                    bool cancelled, TCloudCompression &compression)
{
    // Tested first, since cutting off the answer also leaves a general abort error on the reply.
    // The shift turns bytes into megabytes: 5242880 would show as 5.
    if (state.tooLarge)
        throw CloudError(msgFormat(MsgId::CloudAnswerTooLarge, MaxCloudReplySize >> 20));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 500 is let through because SOAP sends its faults with it, and the body holds the
    // reason. A redirect such as 302 is a failure here; a reply without any status reads as 0 and
    // goes on to the next test.
    if (status >= 300 && status != 500) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw CloudError(msgFormat(MsgId::CloudHttpStatus, reason, status, state.url.toString()));
    }
    // A timeout ends in abort, whose own error text speaks of a cancelled operation, so the flag
    // picks the right words. A cancelled call fails even if its reply had arrived whole.
    if (state.timedOut || cancelled || (reply->error() != QNetworkReply::NoError && status != 500))
        throw CloudError(msg(MsgId::CloudServiceUnreachable) + QStringLiteral(" (") +
                         (state.timedOut ? msg(MsgId::CloudTimeout) : reply->errorString()) + QLatin1Char(')'));
    // Compression is the client's own member, passed by reference; Post wraps the next request
    // with it.
    const SoapMessage message = ReadSoapResponse(service, reply->readAll(), compression);
    // The particular refusals are tested before the general ok flag, so that the user gets the
    // more exact message.
    if (message.refusal == xmlguard::Refusal::TooLarge)
        throw CloudError(msgFormat(MsgId::CloudAnswerUnpackedTooLarge, MaxCloudAnswerSize >> 20));
    if (message.refusal == xmlguard::Refusal::Dtd)
        throw CloudError(msg(MsgId::CloudAnswerDtd));
    if (message.crowded)
        throw CloudError(msg(MsgId::CloudAnswerCrowded));
    if (!message.ok)
        throw CloudError(msg(MsgId::CloudServerError));
    if (message.fault)
        throw CloudError(msg(MsgId::CloudServerError) + QStringLiteral(": ") + message.faultString);
    // The answer must belong to the question: LoadMeasurements accepts only an element named
    // LoadMeasurementsResponse.
    if (message.body.name != operation + QStringLiteral("Response"))
        throw CloudError(msg(MsgId::CloudServerError));
    return message.body;
}

bool onGuiThread()
{
    // The cast gives null in a program without a GUI, where there is no cursor to set.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// The first keeps the address of the caller's context for Abort to find its calls; the second
// marks a reply whose end must not be reported.
const char *const ContextProperty = "cloudContext";
const char *const DroppedProperty = "cloudDropped";

} // namespace

TCloudClient::TCloudClient(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    // The first client made in a thread becomes the one CloudClient returns there; later ones do
    // not displace it.
    if (!threadClient)
        threadClient = this;
}

TCloudClient::~TCloudClient()
{
    // Abort emits finished at once, so the handlers run while the client is still whole. The mark
    // set before it keeps them from calling done.
    for (QNetworkReply *reply : m_manager->findChildren<QNetworkReply *>()) {
        reply->setProperty(DroppedProperty, true);
        reply->abort();
    }
    if (threadClient == this)
        threadClient = nullptr;
}

void TCloudClient::Follow(TCloudCalls *calls)
{
    // A call picks up its cancel source when posted, so a change here does not affect calls
    // already running.
    m_calls = calls;
}

void TCloudClient::Post(CloudService service, const QString &operation, const QList<SoapValue> &parameters, Done done,
                        QObject *context, const CloudProgress &progress)
{
    TCloudCalls *calls = m_calls;
    if (calls && calls->IsCancelled()) {
        // The end still comes after the return, as every call's does.
        QPointer<QObject> alive(context);
        const bool hasContext = context != nullptr;
        QTimer::singleShot(0, this, [done, alive, hasContext] {
            if (!hasContext || alive)
                done(false, SoapValue(), msg(MsgId::CloudServiceUnreachable));
        });
        return;
    }
    const CloudEndpoint endpoint = CloudEndpointSettings();
    // Kept connections were opened under the old host or authorities, and must not serve requests
    // made under the new ones.
    if (endpoint.host != m_host || endpoint.caFile != m_caFile) {
        m_manager->clearConnectionCache();
        m_host = endpoint.host;
        m_caFile = endpoint.caFile;
    }
    auto state = std::make_shared<CallState>();
    state->url = endpoint.host;
    state->url.setPath(servicePath(service));
    const QString ns = CloudServiceNamespace(service);

    QNetworkRequest request(state->url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
    // The header is the quoted namespace and operation, for example
    // "urn:UQXCloudTasksIntf-IQXCloudTasks#LoadMeasurements".
    request.setRawHeader("SOAPAction", ('"' + ns + QLatin1Char('#') + operation + '"').toUtf8());
    request.setSslConfiguration(sslConfiguration(endpoint));
    // Redirects are not followed; they reach readReply as a 3xx status and fail there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // This limit runs out when no data moves; the timer started at the end of Post bounds the
    // whole call, even one that trickles on.
    request.setTransferTimeout(endpoint.timeoutMs);

    // The hourglass for calls made on the GUI thread; the login thread's
    // calls leave the cursor alone.
    state->cursor = onGuiThread();
    // Override cursors stack, so overlapping calls each add one and the hourglass stays until the
    // last has ended.
    if (state->cursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QNetworkReply *reply = m_manager->post(request, WrapRequest(service, SoapRequestEnvelope(ns, operation, parameters), Compression));
    ++m_running;
    // Stored as a number for comparison and never turned back into a pointer, since the object may
    // be gone.
    reply->setProperty(ContextProperty, QVariant::fromValue(quintptr(context)));
    // A child of the reply, so it is deleted together with it.
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, reply, [reply, state] {
        state->timedOut = true;
        reply->abort();
    });
    // The cancel source may be deleted before the reply ends; the finished handler then sees null
    // and treats the call as not cancelled.
    const QPointer<TCloudCalls> followed(calls);
    if (calls) {
        connect(calls, &TCloudCalls::cancelAll, reply, &QNetworkReply::abort);
        // A cancel between the test above and the connection would be missed.
        if (calls->IsCancelled())
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
    // An answer past the bound is cut off as it comes, never buffered whole.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, state](qint64 received, qint64 total) {
        // The announced total stops an oversized answer early; when the server gives no length it
        // is -1, and the bytes received decide. The flag keeps abort from being called twice.
        if (!state->tooLarge && (received > MaxCloudReplySize || total > MaxCloudReplySize)) {
            state->tooLarge = true;
            reply->abort();
        }
    });
    if (progress) {
        // Qt closes a transfer with a report of (0, 0), which is no progress.
        const auto report = [progress](qint64 doneBytes, qint64 total) {
            if (doneBytes != 0 || total != 0)
                progress(doneBytes, total);
        };
        connect(reply, &QNetworkReply::uploadProgress, reply, report);
        connect(reply, &QNetworkReply::downloadProgress, reply, report);
    }
    const QPointer<QObject> alive(context);
    // A null QPointer can mean a context that is gone or one never given, and only the first must
    // silence the call.
    const bool hasContext = context != nullptr;
    if (context)
        connect(context, &QObject::destroyed, reply, [reply] {
            reply->setProperty(DroppedProperty, true);
            reply->abort();
        });
    connect(reply, &QNetworkReply::finished, this, [this, reply, state, service, operation, done, alive, hasContext,
                                                    followed] {
        // The count and the cursor are put right before any return, so dropped calls restore them
        // too.
        --m_running;
        reply->disconnect(this);
        // Deletion is put off because this code runs inside the reply's own signal.
        reply->deleteLater();
        if (state->cursor)
            QGuiApplication::restoreOverrideCursor();
        if (reply->property(DroppedProperty).toBool() || (hasContext && !alive))
            return;
        SoapValue response;
        QString error;
        try {
            response = readReply(service, operation, reply, *state, followed && followed->IsCancelled(), Compression);
        } catch (const CloudError &e) {
            error = e.text();
        }
        // An empty text stands for success, so each CloudError must carry one. Done is called
        // outside the try, so an exception it throws is not mistaken for a failure of the call.
        if (error.isEmpty())
            done(true, response, QString());
        else
            done(false, SoapValue(), error);
    });
    limit->start(endpoint.timeoutMs);
}

void TCloudClient::Abort(QObject *context)
{
    // Goes by address, so a null context matches the calls posted without one. Their done is not
    // called.
    for (QNetworkReply *reply : m_manager->findChildren<QNetworkReply *>())
        if (reply->property(ContextProperty).value<quintptr>() == quintptr(context) && !reply->isFinished()) {
            reply->setProperty(DroppedProperty, true);
            reply->abort();
        }
}

SoapValue TCloudClient::Wait(CloudService service, const QString &operation, const QList<SoapValue> &parameters,
                             const CloudProgress &progress)
{
    // Serves as the call's context, tying the callback to this frame, whose locals it captures by
    // reference.
    QObject waiter;
    // Other events are handled while it runs, so slots and timers of the same thread may be
    // entered before Wait returns.
    QEventLoop loop;
    bool finished = false;
    bool ok = false;
    SoapValue response;
    QString error;
    Post(
        service, operation, parameters,
        [&](bool success, const SoapValue &value, const QString &reason) {
            // Tells a delivered result from a loop that was ended from outside.
            finished = true;
            ok = success;
            response = value;
            error = reason;
            loop.quit();
        },
        &waiter, progress);
    if (!finished)
        loop.exec();
    if (!finished) {
        // The application quitting ends every event loop, this one unfinished.
        Abort(&waiter);
        throw CloudError(msg(MsgId::CloudServiceUnreachable));
    }
    if (!ok)
        throw CloudError(error);
    return response;
}

TCloudClient &CloudClient()
{
    if (threadClient)
        return *threadClient;
    if (QCoreApplication *app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread()) {
        // It goes as the application ends, while the network still stands.
        auto *client = new TCloudClient;
        // Runs in the main thread, where the thread-local pointer names this client, or is null if
        // it has already gone.
        qAddPostRoutine([] { delete threadClient; });
        return *client;
    }
    auto *client = new TCloudClient;
    // Finished is emitted by the ending thread itself, and the direct connection deletes the
    // client there. A queued one would wait for an event loop that has already stopped.
    if (QThread *thread = QThread::currentThread())
        QObject::connect(thread, &QThread::finished, client, [client] { delete client; }, Qt::DirectConnection);
    return *client;
}

SoapValue CloudCall(CloudService service, const QString &operation, const QList<SoapValue> &parameters,
                    const CloudProgress &progress)
{
    // The operation's result is the child named "return"; CloudCallResponse gives the whole
    // element for callers that need more of it.
    return CloudCallResponse(service, operation, parameters, progress).child(QStringLiteral("return"));
}

SoapValue CloudCallResponse(CloudService service, const QString &operation, const QList<SoapValue> &parameters,
                            const CloudProgress &progress)
{
    return CloudClient().Wait(service, operation, parameters, progress);
}

TCloudCalls::TCloudCalls(QObject *parent) : QObject(parent)
{
    // Quitting cancels the calls too, so none holds up the end of the program.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TCloudCalls::Cancel);
}

void TCloudCalls::Cancel()
{
    // Set before the signal, because the aborts it triggers end their replies at once and the
    // finished handlers read this flag.
    m_cancelled = true;
    emit cancelAll();
}

void TCloudCalls::Allow()
{
    // Lets new calls through again; those already aborted are not revived.
    m_cancelled = false;
}

