#pragma once

// The editor's GL view in the benchmarks: shown at 1000 x 700 pixels, and
// waited for until the frame it painted is finished.

#include "editor/EditorGlView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <GL/gl.h>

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
