#include "cloud/OrdersClient.h"

#include "cloud/CloudResult.h"
#include "cloud/CloudTransport.h"
#include "platform/text/Cp1251.h"

#include <optional>

namespace {

// TStreamContainer: the bytes and their count.
SoapValue container(const char *name, const QByteArray &bytes)
{
    return {QString::fromLatin1(name), QStringLiteral("NS2:TStreamContainer"), {}, {},
            {SoapValue::bytes(QStringLiteral("Storage"), bytes), SoapValue::integer(QStringLiteral("Size"), bytes.size())},
            false};
}

// The container's bytes; nothing when Storage and Size disagree.
std::optional<QByteArray> containerBytes(const SoapValue &v)
{
    const auto decoded = QByteArray::fromBase64Encoding(v.child(QStringLiteral("Storage")).text.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QString size = v.child(QStringLiteral("Size")).text.trimmed();
    if (!size.isEmpty() && size.toLongLong() != decoded.decoded.size())
        return std::nullopt;
    return decoded.decoded;
}

// Calls the operation with the credentials first; on true copies the out
// container named `outName` into *out.
int call(const char *operation, const QString &login, const QString &pass, const QList<SoapValue> &parameters,
         const char *outName = nullptr, QByteArray *out = nullptr)
{
    try {
        QList<SoapValue> all{SoapValue::string(QStringLiteral("Login"), login),
                             SoapValue::string(QStringLiteral("Password"), OrdersPasswordHash(login + u':' + pass))};
        all += parameters;
        const SoapValue response = CloudCallResponse(CloudService::Orders, QString::fromLatin1(operation), all);
        if (!response.child(QStringLiteral("return")).toBool())
            return OrdersRefused;
        if (out) {
            const std::optional<QByteArray> bytes = containerBytes(response.child(QString::fromLatin1(outName)));
            if (!bytes)
                return OrdersFailed;
            *out = *bytes;
        }
        return OrdersDone;
    } catch (const CloudError &e) {
        LogCloudFailure(QString::fromLatin1(operation), e.text());
        return OrdersFailed;
    }
}

QByteArray linesBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    return bytes;
}

QStringList bytesLines(const QByteArray &bytes)
{
    QStringList lines = cp1251::decode(bytes).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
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
    QByteArray bytes;
    const int code = call("ReceiveSprConsts", login, pass,
                          {SoapValue::string(QStringLiteral("Codename"), codeName.toUpper()),
                           SoapValue::integer(QStringLiteral("Sort"), sort)},
                          "ConstStream", &bytes);
    if (code == OrdersDone)
        lines = bytesLines(bytes);
    return code;
}
