/*
 * Starts a private Xvfb and then twm on it, and publishes the display's name only once both have
 * started. A failure on the way leaves display empty, and missing is filled only when a program is
 * not found. The destructor stops the two in the opposite order.
 */
#include "tests/support/FramedDisplay.h"

#include "tests/support/EndWithThisProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

FramedDisplay::FramedDisplay(QSize screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString twm = QStandardPaths::findExecutable(QStringLiteral("twm"));
    if (xvfb.isEmpty() || twm.isEmpty()) {
        missing = QStringLiteral("Xvfb and twm are needed (scripts/setup.sh installs them)");
        return;
    }
    // Both are this test's alone, and end with it however it ends.
    EndWithThisProcess(m_server);
    EndWithThisProcess(m_wm);
    // Xvfb picks a free display and tells its number.
    m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    QByteArray number;
    const QDeadlineTimer deadline(20000);
    // The number may arrive in pieces, so reading goes on until the newline. The 20 seconds are
    // one limit for all the reads together; the wait also fails if Xvfb ends early.
    while (!number.contains('\n') && m_server.waitForReadyRead(int(deadline.remainingTime())))
        number += m_server.readAllStandardOutput();
    if (!number.contains('\n'))
        return;
    // Output of "7" and a newline becomes ":7".
    const QString name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    // Xvfb has only the font "fixed"; new windows go where they ask.
    QFile rc(m_dir.filePath(QStringLiteral("twmrc")));
    if (!rc.open(QIODevice::WriteOnly))
        return;
    rc.write("NoGrabServer\nRandomPlacement\nUsePPosition \"on\"\nDecorateTransients\n"
             "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
             "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n");
    rc.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    m_wm.setProcessEnvironment(env);
    m_wm.start(twm, {QStringLiteral("-display"), name, QStringLiteral("-f"), rc.fileName()});
    // Started means that the process runs; twm may not yet be managing windows at this point.
    if (m_wm.waitForStarted())
        display = name;
}

FramedDisplay::~FramedDisplay()
{
    // twm is a client of Xvfb, so it goes first, while its server is still there. Each gets 10
    // seconds to end before it is killed.
    for (QProcess *p : {&m_wm, &m_server}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(10000))
            p->kill();
    }
}
