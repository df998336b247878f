#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fb {

class Connection;

// Stops what runs on a connection once a time limit has passed: the engine
// ends the running call with an error of kind Cancelled, so a statement that
// would run for ever (an endless loop in a procedure, a join over the system
// tables) gives the caller back its thread.
//
//   fb::OperationTimer timer(connection, 30s);
//   query.execute(); ... // throws fb::Error (Cancelled) past the limit
//
// The timer's own thread waits for the deadline. Once the timer is destroyed
// (or stop() returned) it can no longer cancel anything, and a cancel that
// came after the last call had ended is forgotten, so it cannot hit the next
// call of the connection.
class OperationTimer
{
public:
    OperationTimer(Connection &connection, std::chrono::milliseconds limit);
    ~OperationTimer();
    OperationTimer(const OperationTimer &) = delete;
    OperationTimer &operator=(const OperationTimer &) = delete;

    // Stops the clock; true when the limit was reached and the call cancelled.
    bool stop();
    bool fired() const;

private:
    void watch(std::chrono::steady_clock::time_point deadline);

    Connection &m_connection;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace fb
