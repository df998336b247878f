#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>

namespace fb {
class Error;
class Query;
}

// An error whose words for the user are a text of the message table, filled
// in; what() holds the system's own account for the log.
class TWordedError : public std::runtime_error
{
public:
    TWordedError(const QString &words, const QString &detail)
        : std::runtime_error(detail.toStdString()), m_words(words)
    {
    }
    const QString &words() const { return m_words; }

private:
    QString m_words;
};

// The one place where a database error becomes what the user reads: a text
// of the message table that names the cause. The engine's own words and the
// statement never reach a message box; they go to the log.

QString DbErrorText(const fb::Error &error);
// The full account for the log: the engine's text and the statement, if any.
QString DbErrorLogText(const fb::Error &error);

// The class name of an exception as the log and the messages show it.
QString ExceptionClassName(const std::exception &error);

// What a message box shows for an error that ends an action: DbErrorText for
// a database error, the words of a TWordedError and of the restore's check,
// the error's own text for any other.
QString ErrorTextForUser(const std::exception &error);
// Logs such an error with code 'E' (its class, its full text and the
// statement) and shows ErrorTextForUser in an error box. `action`, when
// given, says what failed ("Ошибка создания базы!"): it heads both.
// `caption` heads the box when given; `separator` stands between the action
// and the error's text in the box.
void ReportError(const std::exception &error, const QString &action = {}, const QString &caption = {},
                 const QString &separator = QStringLiteral("\n"));
// Logs the error as ReportError does, without a box: for work the user did
// not start (a background refresh, a listener tried again later).
void LogError(const std::exception &error, const QString &action = {});

// Runs a statement that claims a row by its key (an insert, or an "update or
// insert" matching the key). A claim another workstation holds, its key taken
// or its row locked and not yet published, turns this one away with a
// TWordedError in the lock conflict's words; any other error passes as it is.
void ExecuteClaim(fb::Query &claim);

// Runs the body of an action the user started; an error that ends it is
// reported as ReportError does, and the action counts as failed.
bool RunReported(const std::function<bool()> &body);
