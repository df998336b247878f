// Connects the data module to the database named on the command line, as the
// start-up does: with the connection window and the program's answer to
// SIGINT and SIGTERM. Says "connecting" first and the result of the attempt
// when it returns. The start-up test signals it while it waits for a server
// that never answers.

#include "core/FrmData.h"
#include "core/BasaConnect.h"
#include "core/forms/StartUp.h"

#include "platform/fb/Shutdown.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    fb::ShutdownGuard guard(OnTerminationSignal);
    TFrmData data;
    data.Connection = {QString::fromLocal8Bit(argv[1]), QStringLiteral("SYSDBA"), QStringLiteral("x"), 600};
    InstallConnectionWait(data);
    std::printf("connecting\n");
    std::fflush(stdout);
    const int result = data.ConnectBasa();
    std::printf("result %d\n", result);
    return 3;
}
