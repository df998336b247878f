#pragma once

#include "platform/script/ScriptWire.h"

#include <QString>

// The script worker's side of the channel: it asks the program (a procedure,
// a statement) and waits for the answer. The program answers every request;
// a channel that breaks means the program is gone, and the worker ends.
class ScriptChannel
{
public:
    // The program's refusal or failure of a request, with its message.
    struct Refused
    {
        QString message;
    };

    explicit ScriptChannel(int fd) : m_fd(fd) {}

    // Sends the request and gives the reply after its status; throws Refused.
    scriptwire::Reader request(const scriptwire::Writer &frame);
    void send(const scriptwire::Writer &frame);

    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The worker's loop over the channel on fd: one engine at a time, fresh on
// each Reset, compiling and running what the program sends. Returns when the
// program closes the channel.
int RunScriptWorker(int fd);
