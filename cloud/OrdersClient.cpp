/*
 * Talks to the orders service in two styles: blocking wrappers that return a code, and overloads
 * taking a client that return at once and hand the code to a callback. A wrapper names its
 * operation and parameters and passes them to call() or post(), which put the credentials in
 * front. Both send the answer through readResponse(), so the two styles judge it by the same
 * rules. Payload bytes travel in a container with a Storage and a Size field, and lists of lines
 * are turned into such bytes and back by linesBytes() and bytesLines().
 */
#include "cloud/OrdersClient.h"

#include "cloud/CloudResult.h"
#include "cloud/CloudTransport.h"
#include "platform/text/Cp1251.h"

#include <optional>

namespace {

// TStreamContainer: the bytes and their count.
SoapValue container(const char *name, const QByteArray &bytes)
{
    // Size is the count of the raw bytes, not of their encoded text; containerBytes() compares the
    // same figure after decoding.
    return {QString::fromLatin1(name), QStringLiteral("NS2:TStreamContainer"), {}, {},
            {SoapValue::bytes(QStringLiteral("Storage"), bytes), SoapValue::integer(QStringLiteral("Size"), bytes.size())},
            false};
}

// The container's bytes; nothing when Storage and Size disagree.
std::optional<QByteArray> containerBytes(const SoapValue &v)
{
    // With this option a character outside the Base64 alphabet fails the whole decode instead of
    // being skipped, so a damaged Storage cannot pass as shorter data.
    const auto decoded = QByteArray::fromBase64Encoding(v.child(QStringLiteral("Storage")).text.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QString size = v.child(QStringLiteral("Size")).text.trimmed();
    // A missing or blank Size is accepted and Storage is then taken as it is. A Size that is not a
    // number converts to 0 and so agrees with an empty Storage alone. Example: Size "5" with 4
    // decoded bytes gives nothing.
    if (!size.isEmpty() && size.toLongLong() != decoded.decoded.size())
        return std::nullopt;
    return decoded.decoded;
}

// Puts Login and Password ahead of the operation's own parameters. The password goes out as the
// hash of login and password joined by a colon, so the same password gives a different hash input
// under another login.
QList<SoapValue> withCredentials(const QString &login, const QString &pass, const QList<SoapValue> &parameters)
{
    QList<SoapValue> all{SoapValue::string(QStringLiteral("Login"), login),
                         SoapValue::string(QStringLiteral("Password"), OrdersPasswordHash(login + u':' + pass))};
    all += parameters;
    return all;
}

// The code of a response; on true copies the out container named `outName`
// into *out.
int readResponse(const SoapValue &response, const char *outName, QByteArray *out)
{
    // A refusal returns before the container is looked at, so *out keeps what it held.
    if (!response.child(QStringLiteral("return")).toBool())
        return OrdersRefused;
    // The sending calls pass no out pointer and are judged by the return value alone.
    if (out) {
        // An answer of true with a damaged container still counts as OrdersFailed. The bytes go to
        // *out after that check, so the caller does not see a partial or mismatched stream.
        const std::optional<QByteArray> bytes = containerBytes(response.child(QString::fromLatin1(outName)));
        if (!bytes)
            return OrdersFailed;
        *out = *bytes;
    }
    return OrdersDone;
}

// Calls the operation with the credentials first, waiting on the calling
// thread's client.
int call(const char *operation, const QString &login, const QString &pass, const QList<SoapValue> &parameters,
         const char *outName = nullptr, QByteArray *out = nullptr)
{
    // Both the call and the reading of its answer sit inside the try, so a CloudError from either
    // is logged under the operation's name and becomes OrdersFailed.
    try {
        return readResponse(CloudCallResponse(CloudService::Orders, QString::fromLatin1(operation),
                                              withCredentials(login, pass, parameters)),
                            outName, out);
    } catch (const CloudError &e) {
        LogCloudFailure(QString::fromLatin1(operation), e.text());
        return OrdersFailed;
    }
}

// The same on the client, returning at once.
void post(TCloudClient &client, const char *operation, const QString &login, const QString &pass,
          const QList<SoapValue> &parameters, const char *outName, QObject *context, OrdersReceived done)
{
    // The name is copied into a QString because the callback outlives this function. outName is
    // captured as a bare pointer, so it must point to text that still exists when the answer
    // comes; the callers here pass string literals or null.
    const QString name = QString::fromLatin1(operation);
    client.Post(
        CloudService::Orders, name, withCredentials(login, pass, parameters),
        [name, outName, done = std::move(done)](bool ok, const SoapValue &response, const QString &error) {
            if (!ok) {
                LogCloudFailure(name, error);
                done(OrdersFailed, {});
                return;
            }
            // The buffer is local to the callback. Since readResponse() fills it on OrdersDone
            // alone, done gets empty bytes with the other codes.
            QByteArray out;
            const int code = readResponse(response, outName, outName ? &out : nullptr);
            done(code, out);
        },
        context);
}

// Adapts a callback that takes just a code to the form post() expects, dropping the bytes, which
// are empty for a sending call.
OrdersReceived sent(OrdersSent done)
{
    return [done = std::move(done)](int code, const QByteArray &) { done(code); };
}

// Every line gets its CR LF, the last one too: "a" and "b" become the six bytes a CR LF b CR LF.
// An empty list gives no bytes. A line that itself holds a line feed would be read back as two.
QByteArray linesBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    return bytes;
}

// The reverse of linesBytes(), accepting a bare LF as a line end as well. The text a CR LF b CR LF
// splits into "a" with CR, "b" with CR and an empty piece, and ends as "a" and "b".
QStringList bytesLines(const QByteArray &bytes)
{
    QStringList lines = cp1251::decode(bytes).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // The split leaves an empty piece after the final line end, and one such piece is dropped. A
    // real empty last line survives, because it leaves two empty pieces, and empty input gives an
    // empty list instead of one blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

int OrdersSendSprConsts(const QString &login, const QString &pass, int sort, const QStringList &lines)
{
    return call("SendSprConsts", login, pass,
                {SoapValue::integer(QStringLiteral("Sort"), sort), container("ConstStream", linesBytes(lines))});
}

int OrdersSendSprBlanks(const QString &login, const QString &pass, const QByteArray &stream)
{
    return call("SendSprBlanks", login, pass, {container("SprStream", stream)});
}

// Shares the container name DocsStream with the NewDocs calls; the operation name is what tells
// the service how to treat the bytes.
int OrdersSendCancelled(const QString &login, const QString &pass, const QByteArray &stream)
{
    return call("SendCancelled", login, pass, {container("DocsStream", stream)});
}

int OrdersSendDeps(const QString &login, const QString &pass, const QByteArray &stream)
{
    return call("SendDeps", login, pass, {container("DepsStream", stream)});
}

int OrdersAcceptNewDocs(const QString &login, const QString &pass, const QByteArray &stream)
{
    return call("AcceptNewDocs", login, pass, {container("DocsStream", stream)});
}

int OrdersReceiveNewDocs(const QString &login, const QString &pass, QByteArray &stream)
{
    return call("ReceiveNewDocs", login, pass, {}, "DocsStream", &stream);
}

int OrdersReceiveDeps(const QString &login, const QString &pass, QByteArray &stream)
{
    return call("ReceiveDeps", login, pass, {}, "DepsStream", &stream);
}

int OrdersReceiveSprBlanks(const QString &login, const QString &pass, QByteArray &stream)
{
    return call("ReceiveSprBlanks", login, pass, {}, "SprStream", &stream);
}

int OrdersReceiveSprConsts(const QString &login, const QString &pass, const QString &codeName, int sort,
                           QStringList &lines)
{
    // The answer lands in a local buffer first, so lines keeps its old content unless the code is
    // OrdersDone. A successful but empty answer does clear it.
    QByteArray bytes;
    const int code = call("ReceiveSprConsts", login, pass,
                          {SoapValue::string(QStringLiteral("Codename"), codeName.toUpper()),
                           SoapValue::integer(QStringLiteral("Sort"), sort)},
                          "ConstStream", &bytes);
    if (code == OrdersDone)
        lines = bytesLines(bytes);
    return code;
}

// linesBytes() encodes the lines before this returns, so the caller may change or drop its list
// while the call is under way.
void OrdersSendSprConsts(TCloudClient &client, const QString &login, const QString &pass, int sort,
                         const QStringList &lines, QObject *context, OrdersSent done)
{
    post(client, "SendSprConsts", login, pass,
         {SoapValue::integer(QStringLiteral("Sort"), sort), container("ConstStream", linesBytes(lines))}, nullptr,
         context, sent(std::move(done)));
}

void OrdersSendSprBlanks(TCloudClient &client, const QString &login, const QString &pass, const QByteArray &stream,
                         QObject *context, OrdersSent done)
{
    post(client, "SendSprBlanks", login, pass, {container("SprStream", stream)}, nullptr, context, sent(std::move(done)));
}

void OrdersSendCancelled(TCloudClient &client, const QString &login, const QString &pass, const QByteArray &stream,
                         QObject *context, OrdersSent done)
{
    post(client, "SendCancelled", login, pass, {container("DocsStream", stream)}, nullptr, context,
         sent(std::move(done)));
}

void OrdersSendDeps(TCloudClient &client, const QString &login, const QString &pass, const QByteArray &stream,
                    QObject *context, OrdersSent done)
{
    post(client, "SendDeps", login, pass, {container("DepsStream", stream)}, nullptr, context, sent(std::move(done)));
}

void OrdersAcceptNewDocs(TCloudClient &client, const QString &login, const QString &pass, const QByteArray &stream,
                         QObject *context, OrdersSent done)
{
    post(client, "AcceptNewDocs", login, pass, {container("DocsStream", stream)}, nullptr, context,
         sent(std::move(done)));
}

void OrdersReceiveNewDocs(TCloudClient &client, const QString &login, const QString &pass, QObject *context,
                          OrdersReceived done)
{
    post(client, "ReceiveNewDocs", login, pass, {}, "DocsStream", context, std::move(done));
}

void OrdersReceiveDeps(TCloudClient &client, const QString &login, const QString &pass, QObject *context,
                       OrdersReceived done)
{
    post(client, "ReceiveDeps", login, pass, {}, "DepsStream", context, std::move(done));
}

void OrdersReceiveSprBlanks(TCloudClient &client, const QString &login, const QString &pass, QObject *context,
                            OrdersReceived done)
{
    post(client, "ReceiveSprBlanks", login, pass, {}, "SprStream", context, std::move(done));
}

void OrdersReceiveSprConsts(TCloudClient &client, const QString &login, const QString &pass, const QString &codeName,
                            int sort, QObject *context, std::function<void(int code, const QStringList &lines)> done)
{
    post(client, "ReceiveSprConsts", login, pass,
         {SoapValue::string(QStringLiteral("Codename"), codeName.toUpper()), SoapValue::integer(QStringLiteral("Sort"), sort)},
         "ConstStream", context, [done = std::move(done)](int code, const QByteArray &bytes) {
             // The bytes are decoded here, in the callback; a refused or failed call passes an
             // empty list, so done must look at the code to tell that from an empty answer.
             done(code, code == OrdersDone ? bytesLines(bytes) : QStringList());
         });
}
