#pragma once

// A thread that reads beside the window: each job runs in a read-committed,
// read-only transaction on an attachment of its own, which lives only while
// the job runs, or is kept a while after it for the next job when asked to
// (attaching costs a search tens of milliseconds). A new job supersedes the
// one before it: a job waiting is dropped, and one running is stopped: the
// engine cancels its statement that runs, and each statement it starts or
// fetches from after that fails (fb::Connection::stopCalls). Every write of
// the program stays on the data module's one connection.

#include "platform/fb/Connection.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

class TFrmData;
namespace fb {
class Transaction;
}

class TOwnReaderWorker
{
public:
    // Reads in the transaction (`cancelled` turns true when the job is
    // stopped) and returns what is to be done with its answer once the
    // attachment is gone, or nothing. Runs on the worker's thread.
    using Answer = std::function<void()>;
    using Work = std::function<Answer(fb::Transaction &transaction, const std::atomic<bool> &cancelled)>;
    // A failure of the job other than its being stopped. Runs on the
    // worker's thread.
    using Failed = std::function<void(const std::exception_ptr &error)>;

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Keeps the attachment `keepFor` after the end of the last job.
    explicit TOwnReaderWorker(TFrmData &data, std::chrono::milliseconds keepFor = {});
    // Stops a job that runs and waits until its attachment is gone.
    ~TOwnReaderWorker();
    TOwnReaderWorker(const TOwnReaderWorker &) = delete;
    TOwnReaderWorker &operator=(const TOwnReaderWorker &) = delete;

    void Post(const fb::ConnectionParams &database, Work work, Failed failed);
    // Drops the job waiting and stops the one that runs; returns at once.
    void Drop();
    // As Drop(), and returns once no attachment of the worker is left, a
    // kept one let go too.
    void DropAndWait();
    // The time the keeping is counted in; the steady clock unless a test
    // gives its own, and then tells when it moved it.
    void SetClock(Clock now);
    void ClockMoved();

private:
    struct Shared;
    void run();

    TFrmData &m_data;
    const std::chrono::milliseconds m_keepFor;
    std::unique_ptr<Shared> m_shared;
    std::thread m_thread;
};
