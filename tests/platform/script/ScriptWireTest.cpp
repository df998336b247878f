#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptWire.h"

#include <gtest/gtest.h>

#include <QString>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

using scriptwire::Op;

struct Pair
{
    Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
    ~Pair()
    {
        for (int fd : ends)
            if (fd >= 0)
                ::close(fd);
    }
    void closeWriter()
    {
        ::close(ends[1]);
        ends[1] = -1;
    }
    int ends[2] = {-1, -1};
};

QByteArray frameOf(const QString &text)
{
    return (scriptwire::Writer(Op::Compile) << text).framed();
}

QString textOf(const QByteArray &frame)
{
    scriptwire::Reader in(frame);
    EXPECT_EQ(in.op(), Op::Compile);
    return in.take<QString>();
}

// A read takes a frame however its bytes come: already there, in pieces, or
// written while it waits (whether it still asks or already sleeps); it
// answers none when the other side is gone, and none with timedOut when the
// deadline passes first.
TEST(ScriptWire, AReadTakesWholeFramesHoweverTheyComeAndTellsWhyNoneCame)
{
    const QString big(100000, QLatin1Char('x')); // more than a socket holds at once
    const auto soon = [] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(50); };
    const auto later = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(30); };
    {
        Pair p;
        ASSERT_TRUE(scriptwire::send(p.ends[1], frameOf(QStringLiteral("there"))));
        bool timedOut = true;
        const auto frame = scriptwire::receive(p.ends[0], later(), &timedOut);
        ASSERT_TRUE(frame);
        EXPECT_EQ(textOf(*frame), QStringLiteral("there"));
        EXPECT_FALSE(timedOut);
    }
    for (const QString &text : {QStringLiteral("written while it waits"), big}) {
        Pair p;
        std::thread writer([&] {
            const QByteArray bytes = frameOf(text);
            // The length first, the rest on its own.
            scriptwire::send(p.ends[1], bytes.left(4));
            scriptwire::send(p.ends[1], bytes.mid(4));
        });
        const auto frame = scriptwire::receive(p.ends[0], later());
        writer.join();
        ASSERT_TRUE(frame);
        EXPECT_EQ(textOf(*frame), text);
        // Without a deadline too.
        std::thread again([&] { scriptwire::send(p.ends[1], frameOf(text)); });
        const auto second = scriptwire::receive(p.ends[0]);
        again.join();
        ASSERT_TRUE(second);
        EXPECT_EQ(textOf(*second), text);
    }
    {
        Pair p;
        p.closeWriter();
        bool timedOut = true;
        EXPECT_FALSE(scriptwire::receive(p.ends[0], later(), &timedOut));
        EXPECT_FALSE(timedOut);
        EXPECT_FALSE(scriptwire::receive(p.ends[0]));
    }
    {
        Pair p;
        bool timedOut = false;
        EXPECT_FALSE(scriptwire::receive(p.ends[0], soon(), &timedOut));
        EXPECT_TRUE(timedOut);
        // Half a frame and then nothing: the deadline still holds.
        ASSERT_TRUE(scriptwire::send(p.ends[1], frameOf(QStringLiteral("half")).left(6)));
        timedOut = false;
        EXPECT_FALSE(scriptwire::receive(p.ends[0], soon(), &timedOut));
        EXPECT_TRUE(timedOut);
    }
}

bool readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// The worker's closes want no answer: each waits and crosses with the next
// frame the worker sends, in the order they were sent, so that the program
// is not called to the channel for them on their own.
TEST(ScriptWire, AWorkersClosesCrossWithItsNextFrameInOrder)
{
    struct Step
    {
        std::vector<Op> sent;
        std::vector<Op> crossed; // what the program can read after the last one
    };
    const Step steps[] = {
        {{Op::Close}, {}},
        {{Op::Close, Op::Close}, {}},
        {{Op::Close, Op::Exec}, {Op::Close, Op::Exec}},
        {{Op::Close, Op::Close, Op::Open}, {Op::Close, Op::Close, Op::Open}},
        {{Op::Close, Op::Ran}, {Op::Close, Op::Ran}},
        {{Op::Exec, Op::Close}, {Op::Exec}},
    };
    for (const Step &step : steps) {
        Pair p;
        ScriptSocketChannel channel(p.ends[1]);
        for (size_t i = 0; i < step.sent.size(); ++i)
            channel.send(scriptwire::Writer(step.sent[i]) << qint32(i));
        std::vector<Op> crossed;
        while (readable(p.ends[0])) {
            const auto frame = scriptwire::receive(p.ends[0]);
            ASSERT_TRUE(frame);
            scriptwire::Reader in(*frame);
            crossed.push_back(in.op());
            // In the order sent: each frame carries its place.
            EXPECT_EQ(in.take<qint32>(), qint32(crossed.size() - 1));
        }
        EXPECT_EQ(crossed, step.crossed) << step.sent.size();
    }
}

} // namespace
