#pragma once

#include "cloud/CloudTransport.h"
#include "core/Log.h"

#include <QString>

#include <functional>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// What a cloud call gave: its value, or why it failed (the transport's, the
// HTTP status's or the service's words). The reason is logged once, where
// the call failed, and stays with the result for the caller to show.
template <typename T>
class CloudResult
{
public:
    CloudResult(T value) : m_value(std::move(value)) {}
    static CloudResult failure(QString reason)
    {
        CloudResult result;
        result.m_error = std::move(reason);
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const T &operator*() const { return *m_value; }
    // The value, or `fallback` after a failure.
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const QString &error() const { return m_error; }

private:
    CloudResult() = default;
    std::optional<T> m_value;
    QString m_error;
};

// Logs a failed call of `operation` with its reason, as every cloud call's
// failure is logged.
inline void LogCloudFailure(const QString &operation, const QString &reason)
{
    WriteLogCode(QLatin1Char('E'), operation + QStringLiteral(": ") + reason);
}

// Runs `call` (which throws CloudError on a failure) and gives its value, or
// the failure with its reason logged under the operation's name. A call
// without a value gives std::monostate.
template <typename F>
auto CloudTry(const QString &operation, F &&call)
{
    using R = std::invoke_result_t<F>;
    using T = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    try {
        if constexpr (std::is_void_v<R>) {
            call();
            return CloudResult<T>(std::monostate{});
        } else {
            return CloudResult<T>(call());
        }
    } catch (const CloudError &e) {
        LogCloudFailure(operation, e.text());
        return CloudResult<T>::failure(e.text());
    }
}

// Where a call's end goes.
template <typename T>
using CloudDone = std::function<void(const CloudResult<T> &)>;

// Posts the operation on the client and returns at once; `done` gets what
// `read` (which may throw CloudError) makes of the response element, or the
// failure, logged under the operation's name. Nothing is delivered when
// `context` is gone by then.
template <typename T, typename Read>
void CloudPost(TCloudClient &client, CloudService service, const QString &operation, const QList<SoapValue> &parameters,
               QObject *context, Read read, CloudDone<T> done, const CloudProgress &progress = {})
{
    client.Post(
        service, operation, parameters,
        [operation, read = std::move(read), done = std::move(done)](bool ok, const SoapValue &response,
                                                                    const QString &error) {
            if (!ok) {
                LogCloudFailure(operation, error);
                done(CloudResult<T>::failure(error));
                return;
            }
            const CloudResult<T> result = CloudTry(operation, [&]() -> T { return read(response); });
            done(result);
        },
        context, progress);
}
