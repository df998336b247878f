#pragma once

// The editor's GL view in the benchmarks: shown at 1000 x 700 pixels, and
// waited for until the frame it painted is finished.

#include "editor/EditorGlView.h"
#include "tests/support/PrivateDisplay.h"

#include <QApplication>
#include <QElapsedTimer>

#include <GL/gl.h>

#include <cstdio>
#include <memory>

// The X server the GL benchmarks draw on: the caller's display, or without
// one an X server of the benchmark's own (Xvfb) held while it runs. With
// neither, the GL parts skip and the rest run offscreen. Made before the
// application.
class BenchDisplay
{
public:
    BenchDisplay()
    {
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            m_available = true;
            return;
        }
        m_server = std::make_unique<PrivateDisplay>();
        if (m_server->running()) {
            qputenv("DISPLAY", QByteArray::fromStdString(m_server->name()));
            qputenv("XAUTHORITY", QByteArray::fromStdString(m_server->authFile()));
            qputenv("QT_QPA_PLATFORM", "xcb");
            m_available = true;
            return;
        }
        std::fprintf(stderr, "no display to draw on (%s): the GL benchmarks skip\n", m_server->error().c_str());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    bool available() const { return m_available; }
    // Once the application holds its own connection to the server.
    void letGo()
    {
        if (m_server)
            m_server->letGo();
    }

private:
    std::unique_ptr<PrivateDisplay> m_server;
    bool m_available = false;
};

// Shows the view drawing the controller's product and waits for its GL
// context and its first frame on screen (5 s at most); whether the context
// can draw.
inline bool ShowBenchView(TEditorGlView &view, TEditorCtl &ctl)
{
    view.drawProduct = EditorDrawProduct(ctl, view);
    view.resize(1000, 700);
    bool painted = false;
    const QMetaObject::Connection frames =
        QObject::connect(&view, &TEditorGlView::framePainted, [&painted] { painted = true; });
    view.show();
    QElapsedTimer wait;
    wait.start();
    while ((!view.isValid() || !painted) && wait.elapsed() < 5000)
        QApplication::processEvents();
    QObject::disconnect(frames);
    return view.glReady() && painted;
}

// Reading the view back with grabFramebuffer() would draw the frame a
// second time, so a benchmark would count two frames for one.
inline void WaitFrameDone(TEditorGlView &view)
{
    view.makeCurrent();
    glFinish();
    view.doneCurrent();
}
