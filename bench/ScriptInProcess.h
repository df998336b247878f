#pragma once

// The script engine run inside the benchmark's own process, as scripts ran
// before they had a worker: a fresh engine per host, the host's answers
// called directly. Benchmarks print its figure beside the worker's, so the
// cost of the worker is measured in one run. The program never uses it.
//
//   TScriptWorkers inProcess(LeaseInProcessScriptWorker);
//   ScriptHost host(inProcess); // ... measure

#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptWatchdog.h"
#include "platform/script/ScriptWorker.h"

#include <deque>

class InProcessScriptWorker final : public ScriptWorker
{
public:
    InProcessScriptWorker() : m_channel(*this), m_session(NewScriptSession(m_channel, m_watchdog)) {}
    ~InProcessScriptWorker() override { m_session.reset(); }

    void post(const scriptwire::Writer &frame) override { m_in.push_back(frame.bytes()); }
    bool send(const scriptwire::Writer &frame) override
    {
        post(frame);
        return true;
    }
    // Runs what was sent until the engine has a frame for the host.
    std::optional<QByteArray> receive(std::chrono::steady_clock::time_point, bool *timedOut) override
    {
        if (timedOut)
            *timedOut = false;
        while (m_out.empty() && !m_in.empty()) {
            const QByteArray frame = m_in.front();
            m_in.pop_front();
            scriptwire::Reader in(frame);
            if (in.op() == scriptwire::Op::Reset) {
                m_session = NewScriptSession(m_channel, m_watchdog);
                m_out.push_back(scriptwire::Writer(scriptwire::Op::Ack).bytes());
            } else if (!ServeScriptFrame(*m_session, in, false)) {
                return std::nullopt;
            }
        }
        if (m_out.empty())
            return std::nullopt;
        QByteArray frame = m_out.front();
        m_out.pop_front();
        return frame;
    }
    void kill() override {}
    End ended(QString &detail) override
    {
        detail = QStringLiteral("in process");
        return End::Crashed;
    }
    bool alive() const override { return true; }

protected:
    bool renew() override { return false; }

private:
    class Channel final : public ScriptChannel
    {
    public:
        explicit Channel(InProcessScriptWorker &worker) : m_worker(worker) {}
        scriptwire::Reader request(const scriptwire::Writer &frame) override
        {
            const std::optional<QByteArray> answer = m_worker.m_server(frame.bytes());
            if (!answer)
                throw Refused{QStringLiteral("No answer")};
            return replied(*answer);
        }
        void send(const scriptwire::Writer &frame) override
        {
            // A frame that wants no answer goes to the host at once; the
            // engine's own answers wait for the host's receive().
            if (scriptwire::Reader(frame.bytes()).op() == scriptwire::Op::Close)
                m_worker.m_server(frame.bytes());
            else
                m_worker.m_out.push_back(frame.bytes());
        }

    private:
        InProcessScriptWorker &m_worker;
    };

    Channel m_channel;
    ScriptWatchdog m_watchdog;
    ScriptSessionPtr m_session;
    std::deque<QByteArray> m_in;
    std::deque<QByteArray> m_out;
};

inline std::unique_ptr<ScriptWorker> LeaseInProcessScriptWorker(QString &)
{
    return std::make_unique<InProcessScriptWorker>();
}
