#pragma once

#include "cloud/CloudEnvelope.h"
#include "cloud/Soap.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <optional>

class QSslSocket;

// A loopback HTTPS server that speaks the cloud services' wire format:
// tagged, chained and compressed requests in, compressed (when the request
// was) and chained responses out. Its certificate comes from a private
// authority made with openssl for the run; clients trust it through the
// endpoint's CaFile. It can also misbehave.
class CloudTestServer : public QObject
{
    Q_OBJECT

public:
    enum class Misbehaviour {
        None,
        Silent,       // reads the request and never answers
        Fault,        // HTTP 500 with a SOAP fault
        Drop,         // closes the connection instead of answering
        Garbage,      // HTTP 200 with bytes that are no envelope
        LongerLength, // announces more bytes than it sends, then closes
        ShorterLength,// announces fewer bytes than the response has
        NotFound,     // HTTP 404
        Flood,        // HTTP 200 without a length, then bytes until the client gives up
    };

    struct Call
    {
        CloudService service = CloudService::Cloud2;
        QString soapAction;
        QByteArray body;   // as posted
        QByteArray tag;    // the language tag at its end
        bool compressed = false;
        QString envelope;  // the request's envelope text
        SoapValue request; // the operation element with its parameters
    };
    // The operation's result (nothing for an operation without one) and its
    // out parameters. A handler that throws std::runtime_error answers with
    // a SOAP fault carrying its text.
    struct Reply
    {
        Reply(std::optional<SoapValue> r = std::nullopt, QList<SoapValue> o = {}) : result(std::move(r)), outs(std::move(o)) {}
        Reply(SoapValue r) : result(std::move(r)) {}
        std::optional<SoapValue> result;
        QList<SoapValue> outs;
    };
    using Handler = std::function<Reply(const Call &)>;

    CloudTestServer();
    ~CloudTestServer() override;

    // Listens on 127.0.0.1; false (with the reason in error()) when openssl
    // or the socket fails.
    bool start();
    QString error() const { return error_; }
    QUrl url() const;
    QString caFile() const;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    void setMisbehaviour(Misbehaviour misbehaviour) { misbehaviour_ = misbehaviour; }
    // Answers every call with these bytes as its body, as they are (empty:
    // the handler's answer, wrapped).
    void setRawAnswer(QByteArray body) { rawAnswer_ = std::move(body); }
    // The bytes of body a flood has written so far.
    qint64 flooded() const { return flooded_; }
    // While holding, requests are read and kept unanswered; release()
    // stops holding and answers the kept ones as they would have been.
    void hold() { holding_ = true; }
    void release();
    int held() const { return int(held_.size()); }

    QList<Call> calls;

    // The request bytes decoded the way the server reads them.
    static std::optional<Call> decode(CloudService service, QByteArray body);
    // The response bytes for a request, as the server sends them.
    static QByteArray encode(CloudService service, bool compressed, const QByteArray &envelope);

private:
    void onReadyRead(QSslSocket *socket);
    void answer(QSslSocket *socket, const QByteArray &path, const QByteArray &soapAction, const QByteArray &body);
    void send(QSslSocket *socket, int status, const QByteArray &reason, const QByteArray &body,
              qsizetype announced = -1);
    bool makeCertificates();

    QTemporaryDir dir_;
    QSslServer server_;
    QHash<QSslSocket *, QByteArray> buffers_;
    Handler handler_;
    Misbehaviour misbehaviour_ = Misbehaviour::None;
    QByteArray rawAnswer_;
    qint64 flooded_ = 0;
    struct Held
    {
        QPointer<QSslSocket> socket;
        QByteArray path, soapAction, body;
    };
    bool holding_ = false;
    QList<Held> held_;
    QString error_;
};
