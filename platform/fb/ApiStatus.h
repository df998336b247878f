#pragma once

// The status of one call through the engine's object interface, which the
// layer uses for attachments, transactions, statements and events.

#include "platform/fb/Error.h"

#include <firebird/Interface.h>

#include <memory>

namespace fb {

class ApiStatus
{
public:
    ApiStatus() : m_status(Firebird::fb_get_master_interface()->getStatus()), m_wrapper(m_status) {}
    ~ApiStatus() { m_status->dispose(); }
    ApiStatus(const ApiStatus &) = delete;
    ApiStatus &operator=(const ApiStatus &) = delete;

    Firebird::CheckStatusWrapper *get() { return &m_wrapper; }
    bool failed() const { return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    Error error(const QString &sql = {}) const { return Error::fromStatus(m_wrapper.getErrors(), sql); }
    void check(const QString &sql = {}) const
    {
        if (failed())
            throw error(sql);
    }

private:
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// Lets go of an interface whose closing call (detach, free, close, commit,
// rollback) failed: a successful one has let go of it already.
template <typename Interface>
void releaseUnlessDone(Interface *object, const ApiStatus &status)
{
    if (status.failed())
        object->release();
}

// A reference to an interface, let go of with its owner.
struct ReleaseInterface
{
    template <typename Interface>
    void operator()(Interface *object) const
    {
        object->release();
    }
};
template <typename Interface>
using Released = std::unique_ptr<Interface, ReleaseInterface>;

// Runs calls that must all succeed, such as reading or building a message's
// description: the first failure ends them and comes out as fb::Error. (An
// ApiStatus forgets a failure at its next call.)
template <typename Calls>
void runChecked(const QString &sql, Calls &&calls)
{
    Firebird::IStatus *status = Firebird::fb_get_master_interface()->getStatus();
    Firebird::ThrowStatusWrapper wrapper(status);
    try {
        calls(&wrapper);
    } catch (const Firebird::FbException &e) {
        const Error error = Error::fromStatus(e.getStatus()->getErrors(), sql);
        status->dispose();
        throw error;
    } catch (...) {
        status->dispose();
        throw;
    }
    status->dispose();
}

} // namespace fb
