#include "platform/fb/Error.h"

#include "platform/fb/TextCodec.h"

#include <ibase.h>

#include <QStringDecoder>

#include <type_traits>

namespace fb {

static_assert(std::is_same_v<ISC_STATUS, std::intptr_t>);

namespace {

// Engine messages quote values in the attachment's character set: UTF-8,
// or WIN1251, the only other set this layer connects with.
QString decodeMessage(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return TextCodec::forName(QStringLiteral("WIN1251")).decode(bytes);
    return text;
}

std::string whatText(const QString &message, const QString &sql)
{
    if (sql.isEmpty())
        return message.toStdString();
    return (message + QStringLiteral("\nSQL: ") + sql).toStdString();
}

} // namespace

Error::Error(const QString &message, const QString &sql)
    : Error(message, 0, 0, sql)
{
}

Error::Error(const QString &message, int sqlCode, long gdsCode, const QString &sql)
    : std::runtime_error(whatText(message, sql)),
      m_message(message),
      m_sql(sql),
      m_sqlCode(sqlCode),
      m_gdsCode(gdsCode)
{
}

Error Error::fromStatus(const std::intptr_t *status, const QString &sql)
{
    QByteArray text;
    const ISC_STATUS *p = status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
        if (!text.isEmpty())
            text += '\n';
        text += buffer;
    }
    long gds = 0;
    if (status[0] == isc_arg_gds)
        gds = static_cast<long>(status[1]);
    return Error(decodeMessage(text), static_cast<int>(isc_sqlcode(status)), gds, sql);
}

void check(const std::intptr_t *status, const QString &sql)
{
    if (status[0] == isc_arg_gds && status[1] != 0)
        throw Error::fromStatus(status, sql);
}

} // namespace fb
