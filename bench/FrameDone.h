#pragma once

// Waits until a GL view has finished the frame it painted. Reading the
// widget back with grabFramebuffer() would draw the frame a second time, so
// a benchmark would count two frames for one.

#include <QOpenGLWidget>

#include <GL/gl.h>

inline void WaitFrameDone(QOpenGLWidget &view)
{
    view.makeCurrent();
    glFinish();
    view.doneCurrent();
}
