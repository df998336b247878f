#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace fb {

// The one exception of the Firebird layer. Engine errors carry the status
// text, SQLCODE and the first GDS code of the status vector; errors raised by
// a statement also carry its SQL text. Errors found on our side of the API
// (bad parameter name, unsupported value) have gdsCode() == 0.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message, const QString &sql = {});
    Error(const QString &message, int sqlCode, long gdsCode, const QString &sql = {});

    // Builds the error from a failed call's status vector (an ISC_STATUS array).
    static Error fromStatus(const std::intptr_t *status, const QString &sql = {});

    const QString &message() const { return m_message; }
    int sqlCode() const { return m_sqlCode; }
    long gdsCode() const { return m_gdsCode; }
    const QString &sql() const { return m_sql; }

private:
    QString m_message;
    QString m_sql;
    int m_sqlCode = 0;
    long m_gdsCode = 0;
};

// Throws fb::Error when the status vector reports a failure.
void check(const std::intptr_t *status, const QString &sql = {});

} // namespace fb
