#pragma once

#include "cloud/CloudEnvelope.h"
#include "cloud/Soap.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <stdexcept>

// The HTTPS transport of the cloud services: one POST per call, the server's
// certificate checked, a time limit on every call.

// Where the services are and how long a call may take. Kept in the registry
// key Cloud: Url (the host's address), CaFile (an extra certificate
// authority to trust, PEM, for a private installation) and Timeout (seconds).
struct CloudEndpoint
{
    QUrl host;
    QString caFile;
    int timeoutMs = 60000;
};
CloudEndpoint CloudEndpointSettings();

// The service's address: the host with the service's path.
QUrl CloudServiceUrl(CloudService service);
// "urn:<unit>-<interface>", the service's namespace.
QString CloudServiceNamespace(CloudService service);

// A failed call: the transport's, the HTTP status's or the SOAP fault's text.
class CloudError : public std::runtime_error
{
public:
    explicit CloudError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// How far a call's transfer has come: bytes so far and the total (0 or less
// when not known), posting and then receiving.
using CloudProgress = std::function<void(qint64 done, qint64 total)>;

// The switch over the calls of the clients that follow it, on every thread:
// cancelling ends each running call at once (with an error) and refuses new
// ones until calls are allowed again. The program owns one, which cancels
// when the application is about to quit and when the cloud login run is
// stopped. It lives on the thread that made it; Cancel and Allow are called
// there.
class TCloudCalls : public QObject
{
    Q_OBJECT

public:
    explicit TCloudCalls(QObject *parent = nullptr);

    void Cancel();
    void Allow();
    bool IsCancelled() const { return m_cancelled; }

signals:
    // Every running call of a following client listens to it.
    void cancelAll();

private:
    std::atomic<bool> m_cancelled{false};
};

// What every call sends of this workstation, this program and this database,
// and the stored login. Each client keeps its own; the program fills the GUI
// thread's after connecting to a database, and the cloud login run takes a
// copy of it.
struct TCloud2Session
{
    QString guid_work;
    QString prg_ver;
    QString user_name;
    QString pass;
    QString guid_db;
    QString code_name;
};

// The calls of one thread on one long-lived network manager. A call returns
// at once and its end comes back on this client's thread: the response
// element ("return" and the operation's out parameters) or the failure (the
// transport's, the HTTP status's or the SOAP fault's text). Every call ends
// at the endpoint's time limit or when the calls it follows are cancelled.
//
// Each thread that makes calls has one client: the GUI thread's lives with
// the application, a worker thread holds its own for its run.
class TCloudClient : public QObject
{
    Q_OBJECT

public:
    // The first client made on a thread becomes that thread's.
    explicit TCloudClient(QObject *parent = nullptr);
    // Ends the calls still running; their ends are not delivered.
    ~TCloudClient() override;

    // The response element, or the reason the call failed.
    using Done = std::function<void(bool ok, const SoapValue &response, const QString &error)>;
    // Posts the operation and returns. `done` is called on this client's
    // thread unless `context` (when given) is gone by then: a context's
    // destruction aborts its calls. Call it on this client's thread.
    void Post(CloudService service, const QString &operation, const QList<SoapValue> &parameters, Done done,
              QObject *context = nullptr, const CloudProgress &progress = {});
    // Ends the context's running calls now; their ends are not delivered.
    void Abort(QObject *context);
    // How many calls are running.
    int Running() const { return m_running; }
    // From now on this client's calls end when `calls` cancels and are
    // refused while it stays cancelled; null follows none. Call it on this
    // client's thread; `calls` going first is followed no longer.
    void Follow(TCloudCalls *calls);

    // A worker thread's own sequence (the cloud login run): posts and waits
    // on this thread for the response element. The GUI thread's callers
    // post instead and go on with the answer. Throws CloudError.
    SoapValue Wait(CloudService service, const QString &operation, const QList<SoapValue> &parameters,
                   const CloudProgress &progress = {});

    TCloud2Session Session;
    // The compression of this client's calls.
    TCloudCompression Compression;

private:
    class QNetworkAccessManager *m_manager;
    int m_running = 0;
    // Where the last call went: connections kept open are not reused for
    // another host or another trust.
    QUrl m_host;
    QString m_caFile;
    QPointer<TCloudCalls> m_calls;
};

// The calling thread's client; made on first use when the thread has none
// (the GUI thread's then belongs to the application, a worker's ends with
// its thread).
TCloudClient &CloudClient();

// Posts the operation on the calling thread's client and waits for its
// result ("return" of the response; an empty value for an operation without
// one). Throws CloudError.
SoapValue CloudCall(CloudService service, const QString &operation, const QList<SoapValue> &parameters,
                    const CloudProgress &progress = {});
// The same, giving the whole response element: "return" and the operation's
// out parameters.
SoapValue CloudCallResponse(CloudService service, const QString &operation, const QList<SoapValue> &parameters,
                            const CloudProgress &progress = {});
