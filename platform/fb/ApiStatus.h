#pragma once

// The status of one call through the engine's object interface, which the
// layer uses for attachments, transactions, statements and events.

#include "platform/fb/Error.h"

#include <firebird/Interface.h>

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

} // namespace fb
