#pragma once

#include "platform/script/ScriptWire.h"

#include <QString>

#include <memory>

class ScriptWatchdog;

// The engine's side of the channel: it asks the program (a procedure, a
// statement) and waits for the answer. The program answers every request.
class ScriptChannel
{
public:
    // The program's refusal or failure of a request, with its message.
    struct Refused
    {
        QString message;
    };

    virtual ~ScriptChannel() = default;

    // Sends the request and gives the reply after its status; throws Refused.
    virtual scriptwire::Reader request(const scriptwire::Writer &frame) = 0;
    virtual void send(const scriptwire::Writer &frame) = 0;

protected:
    // The reply after its status; throws Refused for a refusal.
    static scriptwire::Reader replied(const QByteArray &answer);
};

// The worker's channel over a socket: a channel that breaks means the
// program is gone, and the worker ends. A close, which wants no answer, waits
// to cross with the next frame: the program is not called to the channel
// for it alone, and sees it before anything the script asks next.
class ScriptSocketChannel final : public ScriptChannel
{
public:
    explicit ScriptSocketChannel(int fd) : m_fd(fd), m_inbox(fd) {}

    scriptwire::Reader request(const scriptwire::Writer &frame) override;
    void send(const scriptwire::Writer &frame) override;
    // The program's next frame; none once it is gone.
    std::optional<QByteArray> receive() { return m_inbox.receive(); }

private:
    int m_fd;
    scriptwire::Inbox m_inbox;
    QByteArray m_closes;
};

// One engine with what the program installed: named integer variables, named
// procedures and the object Basa, and nothing else. It answers the program's
// frames (all but Reset, which asks for another engine) over the channel.
class ScriptSession;

struct ScriptSessionDeleter
{
    void operator()(ScriptSession *session) const;
};
using ScriptSessionPtr = std::unique_ptr<ScriptSession, ScriptSessionDeleter>;

// A fresh engine that asks the program over channel; its runs are timed by
// watchdog.
ScriptSessionPtr NewScriptSession(ScriptChannel &channel, ScriptWatchdog &watchdog);

// Handles one frame of the program's on session. capMemory: the process's
// address space is capped to what it holds plus the script's allowance
// before each compile and run (the worker only: the cap holds for the whole
// process). False for a frame the session does not take.
bool ServeScriptFrame(ScriptSession &session, scriptwire::Reader &frame, bool capMemory);

// The worker's loop over the channel on fd: one engine at a time, fresh on
// each Reset, compiling and running what the program sends. Returns when the
// program closes the channel.
int RunScriptWorker(int fd);
