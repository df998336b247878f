#pragma once

#include "platform/script/ScriptError.h"
#include "platform/script/ScriptHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <optional>
#include <stdexcept>

// Runs a script that must compile; gives the error it raised, or none.
// A given `sql` is the script's variable of that name, set on a line before
// the text.
inline std::optional<ScriptError> compileAndRun(ScriptHost &host, QString text, const QString &sql = {})
{
    if (!sql.isNull())
        text = QStringLiteral("var sql = ") +
               QString::fromUtf8(QJsonDocument(QJsonArray{sql}).toJson(QJsonDocument::Compact)) +
               QStringLiteral("[0];\n") + text;
    if (auto error = host.compile(text))
        throw std::runtime_error("does not compile: " + error->message().toStdString());
    try {
        host.run();
    } catch (const ScriptError &e) {
        return e;
    }
    return std::nullopt;
}
