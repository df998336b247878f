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
    Pair() : in(made()) {}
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
    int made()
    {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        return ends[0];
    }
    int ends[2] = {-1, -1};
    scriptwire::Inbox in;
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
        const auto frame = p.in.receive(later(), &timedOut);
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
        const auto frame = p.in.receive(later());
        writer.join();
        ASSERT_TRUE(frame);
        EXPECT_EQ(textOf(*frame), text);
        // Without a deadline too.
        std::thread again([&] { scriptwire::send(p.ends[1], frameOf(text)); });
        const auto second = p.in.receive();
        again.join();
        ASSERT_TRUE(second);
        EXPECT_EQ(textOf(*second), text);
    }
    {
        // Frames sent together, the last one cut: each read takes one
        // whole frame, the cut one once its rest came.
        Pair p;
        const QByteArray last = frameOf(QStringLiteral("third"));
        std::thread together(
            [&] { scriptwire::send(p.ends[1], frameOf(QStringLiteral("first")) + frameOf(big) + last.left(7)); });
        const auto first = p.in.receive(later());
        const auto second = p.in.receive(later());
        together.join();
        ASSERT_TRUE(first && second);
        EXPECT_EQ(textOf(*first), QStringLiteral("first"));
        EXPECT_EQ(textOf(*second), big);
        ASSERT_TRUE(scriptwire::send(p.ends[1], last.mid(7)));
        const auto third = p.in.receive(later());
        ASSERT_TRUE(third);
        EXPECT_EQ(textOf(*third), QStringLiteral("third"));
        EXPECT_FALSE(p.in.holds());
    }
    {
        Pair p;
        p.closeWriter();
        bool timedOut = true;
        EXPECT_FALSE(p.in.receive(later(), &timedOut));
        EXPECT_FALSE(timedOut);
        EXPECT_FALSE(p.in.receive());
    }
    {
        Pair p;
        bool timedOut = false;
        EXPECT_FALSE(p.in.receive(soon(), &timedOut));
        EXPECT_TRUE(timedOut);
        // Half a frame and then nothing: the deadline still holds.
        ASSERT_TRUE(scriptwire::send(p.ends[1], frameOf(QStringLiteral("half")).left(6)));
        timedOut = false;
        EXPECT_FALSE(p.in.receive(soon(), &timedOut));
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
        while (p.in.holds() || readable(p.ends[0])) {
            const auto frame = p.in.receive();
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
