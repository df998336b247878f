#include "platform/script/ScriptError.h"

ScriptError::ScriptError(Kind kind, const QString &message, int line, int column)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_line(line), m_column(column)
{
}

QString ScriptError::position() const
{
    if (m_line <= 0)
        return {};
    if (m_column <= 0)
        return QString::number(m_line);
    return QStringLiteral("%1:%2").arg(m_line).arg(m_column);
}
