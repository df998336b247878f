#pragma once

#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

// A display of the test's own (Xvfb) on which twm frames the windows, so that
// the frame and the client area differ as on a desktop (bare Xvfb has no
// frames). twm knows nothing of the requests to maximize a window: it leaves
// such a window at the size it asked for, as some window managers do. Both
// end with the test program, however it ends. Made on the main thread.
class FramedDisplay
{
public:
    explicit FramedDisplay(QSize screen = QSize(1024, 768));
    ~FramedDisplay();
    FramedDisplay(const FramedDisplay &) = delete;
    FramedDisplay &operator=(const FramedDisplay &) = delete;

    QString missing; // what the display needs and does not find
    QString display; // ":<n>"; empty when it did not start

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_wm;
};
