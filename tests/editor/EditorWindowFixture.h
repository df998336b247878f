#pragma once

// The editor window on an X display for tests that drive it with the mouse:
// opening a product in it, closing it without saving, and the view pixel
// that shows a model point.

#include "core/MsgBox.h"
#include "editor/EditorGlView.h"
#include "editor/FrmEDocAccCnt.h"
#include "model/IzdDocument.h"
#include "model/QXIzd.h"

#include <QPoint>
#include <QTest>

#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <memory>

namespace edtest {

// A new editor window of 1200 x 800 showing the product, calculating with
// the product's engine, with one frame drawn so that the view's projection
// follows the product.
inline void OpenEditorWindow(std::unique_ptr<TFrmEDocAccCnt> &w, const TQXIzd &izd)
{
    w = std::make_unique<TFrmEDocAccCnt>(izd.engine);
    w->resize(1200, 800);
    w->SetDocument(SaveIzdDocument(izd));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Izd() != nullptr; }, 5000));
    ASSERT_TRUE(w->View()->glReady()) << w->View()->glError().toStdString();
    w->View()->grabFramebuffer();
}

// Closes the window, answering "no" to saving the product.
inline void CloseEditorWindow(TFrmEDocAccCnt &w)
{
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::No);
    w.reject();
}

// The view pixel that shows a model point.
inline QPoint ViewPixel(TFrmEDocAccCnt &w, double x, double y)
{
    TEditorGlView *view = w.View();
    view->makeCurrent();
    GLdouble mv[16], projection[16];
    GLint viewport[4];
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(w.ctl.view.pan_x, w.ctl.view.pan_y, 0);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx, wy, wz;
    gluProject(x, y, 0, mv, projection, viewport, &wx, &wy, &wz);
    view->doneCurrent();
    const double ratio = view->devicePixelRatioF();
    return QPoint(qRound(wx / ratio), qRound((viewport[3] - wy) / ratio));
}

} // namespace edtest
