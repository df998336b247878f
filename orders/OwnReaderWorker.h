#pragma once

// A thread that reads beside the window: each job runs in a read-committed,
// read-only transaction on an attachment of its own, which lives only while
// the job runs. A new job supersedes the one before it: a job waiting is
// dropped and one running is stopped through the engine. Every write of the
// program stays on the data module's one connection.

#include "platform/fb/Connection.h"

#include <atomic>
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

    explicit TOwnReaderWorker(TFrmData &data);
    // Stops a job that runs and waits until its attachment is gone.
    ~TOwnReaderWorker();
    TOwnReaderWorker(const TOwnReaderWorker &) = delete;
    TOwnReaderWorker &operator=(const TOwnReaderWorker &) = delete;

    void Post(const fb::ConnectionParams &database, Work work, Failed failed);
    // Drops the job waiting and stops the one that runs; returns at once.
    void Drop();
    // As Drop(), and returns once no attachment of the worker is left.
    void DropAndWait();

private:
    struct Shared;
    void run();

    TFrmData &m_data;
    std::unique_ptr<Shared> m_shared;
    std::thread m_thread;
};
