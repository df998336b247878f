// The script worker: the program starts it to run user scripts in a process
// of their own (see platform/script/ScriptWorker.h) and speaks to it over
// the channel on a fixed descriptor.

#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptWire.h"

#include <QCoreApplication>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    // It ends with the program that started it, and holds nothing of the
    // program's but the channel (no database file, no socket).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close_range(scriptwire::kWorkerFd + 1, ~0U, 0);
    QCoreApplication app(argc, argv);
    return RunScriptWorker(scriptwire::kWorkerFd);
}
