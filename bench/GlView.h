#pragma once

// The editor's GL view in the benchmarks: shown at 1000 x 700 pixels, and
// waited for until the frame it painted is finished.

#include "editor/EditorGlView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <GL/gl.h>

// Shows the view drawing the controller's product and waits for its GL
// context (5 s at most); whether the context can draw.
inline bool ShowBenchView(TEditorGlView &view, TEditorCtl &ctl)
{
    view.drawProduct = EditorDrawProduct(ctl, view);
    view.resize(1000, 700);
    view.show();
    QElapsedTimer wait;
    wait.start();
    while (!view.isValid() && wait.elapsed() < 5000)
        QApplication::processEvents();
    return view.glReady();
}

// Reading the widget back with grabFramebuffer() would draw the frame a
// second time, so a benchmark would count two frames for one.
inline void WaitFrameDone(QOpenGLWidget &view)
{
    view.makeCurrent();
    glFinish();
    view.doneCurrent();
}
