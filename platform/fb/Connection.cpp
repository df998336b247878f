/*
 * Opens, holds and closes an attachment to a Firebird database, on the calling thread or on a
 * thread of its own. Both ways build a parameter block, attach through the object interface and
 * end in Connection::adopt(), which gets the classic handle from the interface; a handle other
 * than 0 marks the connection as attached. Detaching, abandoning and dropping first let go of the
 * dependent listeners and transactions. An AttachAttempt and its thread share a State under a
 * mutex, whose owner field settles which of them detaches an attachment nobody took.
 */
#include "platform/fb/Connection.h"

#include "platform/fb/ApiStatus.h"
#include "platform/fb/CallGate.h"
#include "platform/fb/Error.h"
#include "platform/fb/EventListener.h"
#include "platform/fb/StaleErrno.h"
#include "platform/fb/ParamBuffer.h"
#include "platform/fb/Transaction.h"

#include <ibase.h>

#include <QFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace fb {

// The header spells the handle type out by itself; the addresses of such handles go straight to
// the classic calls, so the two types must be the same.
static_assert(std::is_same_v<Connection::Handle, FB_API_HANDLE>);

namespace {

constexpr qsizetype kMaxInfoAnswer = 32767;

int infoInt(const char *data, int length)
{
    return static_cast<int>(infoNumber(data, length));
}

// The attachment parameters; creation adds the new database's page size,
// dialect and character set.
ParamBuffer attachParams(const ConnectionParams &params, const TextCodec &codec, const CreateOptions *create)
{
    ParamBuffer dpb(isc_dpb_version1);
    // An empty user, password or role is left out of the block, not sent as an empty string.
    if (!params.user.isEmpty())
        dpb.string(isc_dpb_user_name, params.user.toUtf8());
    if (!params.password.isEmpty())
        dpb.string(isc_dpb_password, params.password.toUtf8());
    if (!params.role.isEmpty())
        dpb.string(isc_dpb_sql_role_name, params.role.toUtf8());
    dpb.string(isc_dpb_lc_ctype, codec.name().toLatin1());
    if (params.connectTimeout > 0)
        dpb.number(isc_dpb_connect_timeout, params.connectTimeout);
    if (create) {
        dpb.number(isc_dpb_page_size, create->pageSize);
        dpb.number(isc_dpb_sql_dialect, SQL_DIALECT_V6);
        dpb.string(isc_dpb_set_db_charset, create->defaultCharset.toLatin1());
    }
    return dpb;
}

// Attaches to or creates a database through the object interface: only an
// attachment made there can queue events with a callback of our own.
Firebird::IAttachment *openAttachment(const ConnectionParams &params, const ParamBuffer &dpb, bool create)
{
    const QByteArray name = QFile::encodeName(params.database);
    const auto *bytes = reinterpret_cast<const unsigned char *>(dpb.data());
    const auto length = static_cast<unsigned>(dpb.size());
    Firebird::IProvider *provider = Firebird::fb_get_master_interface()->getDispatcher();
    ApiStatus status;
    clearStaleErrno();
    Firebird::IAttachment *attachment = create
                                            ? provider->createDatabase(status.get(), name.constData(), length, bytes)
                                            : provider->attachDatabase(status.get(), name.constData(), length, bytes);
    // Released before the check, which throws on failure and would leave the provider's reference
    // behind.
    provider->release();
    status.check();
    return attachment;
}

// Consumes the attachment whatever the engine answers: a failed detach is not reported, and the
// interface is released instead. The pointer must not be used afterwards.
void detachQuietly(Firebird::IAttachment *attachment)
{
    ApiStatus status;
    clearStaleErrno();
    attachment->detach(status.get());
    releaseUnlessDone(attachment, status);
}

// Counted over all attempts of the process; atomic because the attaching threads lower the first
// one.
std::atomic<int> runningAttempts{0};
std::atomic<int> waitedForAttempts{0};

} // namespace

// Both callbacks hold this, which stays valid because a connection cannot be copied or moved. The
// gate is the last member and so is destroyed first, joining its cancelling thread while the
// handle still exists.
Connection::Connection()
    : m_gate(std::make_unique<CallGate>([this] { cancelOperation(); }, [this] { clearCancel(); }))
{
}

// Delegating makes the object complete before attach() runs, so if that throws, the destructor
// still runs.
Connection::Connection(const ConnectionParams &params) : Connection()
{
    attach(params);
}

Connection::~Connection()
{
    abandon();
    // Transactions still listed are objects of their own and may live on; they must not keep a
    // pointer to a destroyed connection.
    for (Transaction *transaction : m_transactions)
        transaction->m_connection = nullptr;
}

void Connection::attach(const ConnectionParams &params)
{
    open(params, nullptr);
}

void Connection::create(const ConnectionParams &params, const CreateOptions &options)
{
    open(params, &options);
}

void Connection::open(const ConnectionParams &params, const CreateOptions *create)
{
    if (isAttached())
        throw Error(QStringLiteral("The connection is already attached to %1").arg(m_params.database));
    // The codec and the block are made before the engine is asked, so a failure in either leaves
    // nothing attached.
    const TextCodec codec = TextCodec::forName(params.charset);
    const ParamBuffer dpb = attachParams(params, codec, create);

    adopt(openAttachment(params, dpb, create != nullptr), params);
}

// Owns the attachment from the call on: if no classic handle can be had for it, it is detached
// here before the error is raised, and the connection's fields stay as they were.
void Connection::adopt(Firebird::IAttachment *attachment, const ConnectionParams &params)
{
    ISC_STATUS_ARRAY status;
    Handle handle = 0;
    fb_get_database_handle(status, &handle, attachment);
    if (status[0] == isc_arg_gds && status[1] != 0) {
        detachQuietly(attachment);
        check(status);
    }
    m_attachment = attachment;
    m_handle = handle;
    m_params = params;
    m_params.password.clear();
    m_codec = TextCodec::forName(params.charset);
}

// If the engine refuses, this throws with the attachment and handle still set, so isAttached()
// stays true and abandon() can follow. The listeners and transactions have been let go of by then
// all the same.
void Connection::detach()
{
    if (!isAttached())
        return;
    releaseDependents();
    ApiStatus status;
    clearStaleErrno();
    m_attachment->detach(status.get());
    status.check();
    m_attachment = nullptr;
    m_handle = 0;
}

void Connection::abandon()
{
    if (!isAttached())
        return;
    releaseDependents();
    detachQuietly(m_attachment);
    m_attachment = nullptr;
    m_handle = 0;
}

void Connection::drop()
{
    if (!isAttached())
        throw Error(QStringLiteral("No database is attached"));
    releaseDependents();
    ApiStatus status;
    clearStaleErrno();
    m_attachment->dropDatabase(status.get());
    status.check();
    m_attachment = nullptr;
    m_handle = 0;
}

// Must run while the attachment is still open. The first loop ends only because unregister() takes
// the listener off the list.
void Connection::releaseDependents()
{
    // Both lists shrink as their members let go of this connection.
    while (!m_listeners.empty())
        m_listeners.back()->unregister();
    for (Transaction *transaction : m_transactions)
        transaction->detaching();
}

Firebird::IAttachment *Connection::attachment() const
{
    if (!isAttached())
        throw Error(QStringLiteral("No database is attached"));
    return m_attachment;
}

Connection::Handle *Connection::handle()
{
    if (!isAttached())
        throw Error(QStringLiteral("No database is attached"));
    return &m_handle;
}

// The status is ignored on purpose: finding nothing to cancel is an ordinary answer here. The gate
// also calls this from its own thread, where an exception would end the program.
void Connection::cancelOperation()
{
    ISC_STATUS_ARRAY status;
    if (m_handle != 0)
        fb_cancel_operation(status, &m_handle, fb_cancel_raise);
}

void Connection::clearCancel()
{
    ISC_STATUS_ARRAY status;
    if (m_handle == 0)
        return;
    // Disabling cancels drops one that is pending; enabling must follow, or later cancels would
    // have no effect.
    fb_cancel_operation(status, &m_handle, fb_cancel_disable);
    fb_cancel_operation(status, &m_handle, fb_cancel_enable);
}

void Connection::stopCalls()
{
    m_gate->stop();
}

// The gate calls clearCancel() from here if it asked for a cancel since calls were last allowed.
void Connection::allowCalls()
{
    m_gate->allow();
}

const TextCodec &Connection::codec() const
{
    if (!m_codec)
        throw Error(QStringLiteral("No database is attached"));
    return *m_codec;
}

QByteArray Connection::databaseInfo(const std::vector<char> &items) const
{
    if (!isAttached())
        throw Error(QStringLiteral("No database is attached"));
    QByteArray buffer(1024, '\0');
    for (;;) {
        ISC_STATUS_ARRAY status;
        // A copy, because the engine's call wants a handle it may write to and this method is
        // const.
        Handle handle = m_handle;
        isc_database_info(status, &handle, static_cast<short>(items.size()), items.data(),
                          static_cast<short>(buffer.size()), buffer.data());
        check(status);
        // A truncated answer ends with isc_info_truncated: ask again with room.
        const char *p = buffer.constData();
        const char *end = p + buffer.size();
        bool truncated = false;
        while (p < end && *p != isc_info_end) {
            if (*p == isc_info_truncated) {
                truncated = true;
                break;
            }
            const int length = infoInt(p + 1, 2);
            // An item is one byte of code, two of length, then its data: a 4-byte page size takes
            // 7 bytes in all.
            p += 3 + length;
        }
        if (!truncated)
            return buffer;
        // The answer's size is a short: 32,767 bytes at most.
        if (buffer.size() >= kMaxInfoAnswer)
            throw Error(QStringLiteral("Database information does not fit in 32 KB"));
        // The sizes tried are 1024, 4096, 16384 and 32767, where four times 16384 is cut to the
        // limit.
        buffer.resize(qMin(buffer.size() * 4, kMaxInfoAnswer));
    }
}

// Items are recognised by their code, so their order in the answer does not matter; a field whose
// item is absent keeps its default.
DatabaseInfo Connection::info() const
{
    const QByteArray answer = databaseInfo({isc_info_ods_version, isc_info_ods_minor_version,
                                            isc_info_db_sql_dialect, isc_info_page_size,
                                            isc_info_firebird_version, isc_info_end});
    DatabaseInfo info;
    const char *p = answer.constData();
    while (*p != isc_info_end) {
        const char item = *p;
        const int length = infoInt(p + 1, 2);
        const char *data = p + 3;
        switch (item) {
        case isc_info_ods_version:
            info.odsMajor = infoInt(data, length);
            break;
        case isc_info_ods_minor_version:
            info.odsMinor = infoInt(data, length);
            break;
        case isc_info_db_sql_dialect:
            info.sqlDialect = infoInt(data, length);
            break;
        case isc_info_page_size:
            info.pageSize = infoInt(data, length);
            break;
        // For a version of 29 characters the data is 1, 29 and the text, 31 bytes in all, so the
        // text starts at data + 2.
        case isc_info_firebird_version:
            // A count of strings, each with a length byte; the first is the engine's.
            if (length >= 2 && static_cast<unsigned char>(data[0]) > 0)
                info.serverVersion = QString::fromLatin1(data + 2, static_cast<unsigned char>(data[1]));
            break;
        default:
            break;
        }
        p = data + length;
    }
    return info;
}

QStringList Connection::attachedUsers() const
{
    const QByteArray answer = databaseInfo({isc_info_user_names, isc_info_end});
    QStringList users;
    const char *p = answer.constData();
    while (*p != isc_info_end) {
        const int length = infoInt(p + 1, 2);
        // The data is a length byte and the name: for SYSDBA length is 7, p[3] is 6, the name
        // starts at p + 4 and the next item at p + 10.
        if (*p == isc_info_user_names && length > 0)
            users << QString::fromUtf8(p + 4, static_cast<unsigned char>(p[3]));
        p += 3 + length;
    }
    return users;
}

// ---- AttachAttempt ----

// Shared by the attempt and its thread, which may outlive it.
struct AttachAttempt::State
{
    // Guards the three fields below, which both threads use.
    std::mutex mutex;
    AttachAttempt *owner = nullptr; // null once the attempt was given up
    Firebird::IAttachment *attachment = nullptr;
    std::optional<Error> error;
};

AttachAttempt::AttachAttempt(const ConnectionParams &params, QObject *parent)
    : QObject(parent), m_params(params), m_state(std::make_shared<State>())
{
    const TextCodec codec = TextCodec::forName(params.charset);
    // Set before the thread starts, which would otherwise take the attempt for given up.
    m_state->owner = this;
    ++runningAttempts;
    // The thread is detached and may outlive the attempt, so it captures copies and the shared
    // state, never this.
    std::thread([state = m_state, params, dpb = attachParams(params, codec, nullptr)] {
        Firebird::IAttachment *attachment = nullptr;
        std::optional<Error> error;
        try {
            attachment = openAttachment(params, dpb, false);
        } catch (const Error &e) {
            error = e;
        }
        bool givenUp = false;
        {
            const std::lock_guard lock(state->mutex);
            // abandon() clears the owner under the same mutex, and the destructor calls it, so the
            // owner cannot vanish between this test and the posting below.
            if (state->owner) {
                state->attachment = attachment;
                state->error = std::move(error);
                AttachAttempt *owner = state->owner;
                // Runs finish() on the attempt's own thread. If the attempt is destroyed first, Qt
                // drops the posted call with it; after cancel(), finish() returns at once.
                QMetaObject::invokeMethod(owner, [owner] { owner->finish(); }, Qt::QueuedConnection);
            } else {
                givenUp = true;
            }
        }
        if (givenUp && attachment)
            detachQuietly(attachment);
        // Lowered last, so running() still counts a given-up attempt while its late attachment is
        // being detached.
        --runningAttempts;
    }).detach();
}

AttachAttempt::~AttachAttempt()
{
    abandon();
}

// Tells the attaching thread that nobody waits any more and detaches a
// connection it has already handed over; one it attaches later it detaches
// itself.
void AttachAttempt::abandon()
{
    Firebird::IAttachment *attachment = nullptr;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->owner = nullptr;
        // Emptied as it is read, so that a second call, as from the destructor after cancel(),
        // does not detach it again.
        attachment = std::exchange(m_state->attachment, nullptr);
    }
    if (attachment)
        detachQuietly(attachment);
}

void AttachAttempt::finish()
{
    if (m_finished)
        return;
    // Set before the signal, so that a slot sees isFinished() true and may call take().
    m_finished = true;
    emit finished();
}

// Returns the same way after a timeout as after the end, so the caller must look at isFinished().
// A timeout leaves the attempt running, and wait() may be called again.
void AttachAttempt::wait(int timeoutMs, QEventLoop::ProcessEventsFlags flags)
{
    if (m_finished)
        return;
    QEventLoop loop;
    connect(this, &AttachAttempt::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    if (timeoutMs >= 0) {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
    }
    ++waitedForAttempts;
    loop.exec(flags);
    --waitedForAttempts;
}

void AttachAttempt::cancel()
{
    if (m_finished)
        return;
    abandon();
    // Set before finish() emits the signal, so that a slot calling take() already gets the
    // cancelled error.
    m_cancelled = true;
    finish();
}

void AttachAttempt::take(Connection &connection)
{
    if (!m_finished)
        throw Error(QStringLiteral("The attachment to %1 is not finished").arg(m_params.database));
    if (m_cancelled)
        throw Error(QStringLiteral("The attachment to %1 was cancelled").arg(m_params.database), 0, isc_cancelled);
    // Tested before the attachment is touched, so a refusal here leaves it with the attempt, to be
    // taken by another connection.
    if (connection.isAttached())
        throw Error(QStringLiteral("The connection is already attached to %1").arg(connection.params().database));
    const std::lock_guard lock(m_state->mutex);
    if (m_state->error)
        throw *m_state->error;
    // A finished attempt that was not cancelled holds either an error or an attachment, so with
    // neither left it was taken before.
    if (!m_state->attachment)
        throw Error(QStringLiteral("The attachment to %1 was taken already").arg(m_params.database));
    // Ownership passes with the call: adopt() detaches the attachment itself if it fails, and the
    // attempt's destructor finds nothing left to detach.
    connection.adopt(std::exchange(m_state->attachment, nullptr), m_params);
}

int AttachAttempt::running()
{
    return runningAttempts;
}

int AttachAttempt::waitedFor()
{
    return waitedForAttempts;
}

} // namespace fb
