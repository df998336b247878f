#pragma once

#include "cloud/CloudEnvelope.h"
#include "cloud/Soap.h"

#include <QList>
#include <QString>
#include <QUrl>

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
// Replaces the settings for the rest of the run (tests, a private cloud).
void SetCloudEndpoint(const CloudEndpoint &endpoint);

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

// Posts the operation and returns its result ("return" of the response;
// an empty value for an operation without one). The caller's thread keeps
// processing its events meanwhile; the call ends at the endpoint's time
// limit or when CancelCloudCalls is called. Throws CloudError.
SoapValue CloudCall(CloudService service, const QString &operation, const QList<SoapValue> &parameters,
                    const CloudProgress &progress = {});
// The same, giving the whole response element: "return" and the operation's
// out parameters.
SoapValue CloudCallResponse(CloudService service, const QString &operation, const QList<SoapValue> &parameters,
                            const CloudProgress &progress = {});

// Ends every running call (with an error) and refuses new ones: the program
// is closing.
void CancelCloudCalls();
// Lets calls run again after CancelCloudCalls (tests).
void AllowCloudCalls();
