#include "platform/fb/CallGate.h"
#include "platform/fb/Error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr auto kWait = std::chrono::seconds(20);

// The engine as the gate sees it: a call that has reached it, and the
// cancels asked, each either taken by the call there or dropped.
struct FakeEngine
{
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false; // a call has reached the engine
    int asked = 0;        // cancels asked
    int taken = 0;        // of them, those the running call took
    int forgotten = 0;    // times a held cancel was dropped

    void cancel()
    {
        const std::lock_guard lock(mutex);
        ++asked;
        if (running)
            ++taken;
        changed.notify_all();
    }
    void forget()
    {
        const std::lock_guard lock(mutex);
        ++forgotten;
    }
    bool waitFor(const std::function<bool()> &condition)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kWait, condition);
    }
    void set(bool reached)
    {
        const std::lock_guard lock(mutex);
        running = reached;
        changed.notify_all();
    }
};

bool stoppedCall(fb::CallGate &gate)
{
    try {
        const fb::CallGate::Call call(gate);
        return false;
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.kind(), fb::ErrorKind::Cancelled);
        return true;
    }
}

// Stopped, no call starts until the calls are allowed again; a cancel the
// engine may still hold is then dropped, once.
TEST(CallGate, StoppedNoCallStartsUntilAllowed)
{
    FakeEngine engine;
    fb::CallGate gate([&] { engine.cancel(); }, [&] { engine.forget(); });
    EXPECT_FALSE(stoppedCall(gate));
    gate.stop();
    EXPECT_TRUE(gate.stopped());
    EXPECT_TRUE(stoppedCall(gate));
    EXPECT_TRUE(stoppedCall(gate));
    gate.allow();
    EXPECT_FALSE(stoppedCall(gate));
    EXPECT_FALSE(gate.stopped());
    {
        const std::lock_guard lock(engine.mutex);
        EXPECT_EQ(engine.taken, 0);
        EXPECT_EQ(engine.forgotten, engine.asked > 0 ? 1 : 0);
    }
}

// A call past the gate when the stop comes: the engine drops the cancels
// asked before the call reaches it (and those that come as it starts), so
// they are asked again until the call is over; a call that ends without
// taking one leaves the next to fail at the gate. Once the call is over, no
// more is asked.
TEST(CallGate, ACallPastTheGateIsCancelledOnceItReachesTheEngine)
{
    for (const bool reaches : {true, false}) {
        SCOPED_TRACE(reaches ? "the call reaches the engine" : "the call ends before");
        FakeEngine engine;
        fb::CallGate gate([&] { engine.cancel(); }, [&] { engine.forget(); });
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool tookOne = false, droppedFirst = false;
        std::thread caller([&] {
            {
                const fb::CallGate::Call call(gate);
                {
                    const std::lock_guard lock(mutex);
                    entered = true;
                }
                changed.notify_all();
                // The first cancel comes before the call reaches the engine.
                droppedFirst = engine.waitFor([&] { return engine.asked >= 1; }) && engine.taken == 0;
                if (reaches) {
                    engine.set(true);
                    tookOne = engine.waitFor([&] { return engine.taken >= 1; });
                    engine.set(false);
                }
            }
        });
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, kWait, [&] { return entered; }));
        }
        gate.stop();
        caller.join();
        EXPECT_TRUE(droppedFirst);
        EXPECT_EQ(tookOne, reaches) << "asked again once the call ran";
        int asked = 0;
        {
            const std::lock_guard lock(engine.mutex);
            asked = engine.asked;
        }
        EXPECT_TRUE(stoppedCall(gate)) << "the next call fails at the gate";
        // Nothing more is asked once the call is over: the gate's allow
        // waits for no cancel on its way, and the engine hears none after.
        gate.allow();
        EXPECT_FALSE(stoppedCall(gate));
        const std::lock_guard lock(engine.mutex);
        EXPECT_LE(engine.asked - asked, 1) << "a call failing at the gate may be asked for once";
        EXPECT_EQ(engine.forgotten, 1);
    }
}

} // namespace
