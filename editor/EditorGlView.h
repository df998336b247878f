#pragma once

// The editor's drawing area: an OpenGL view of the product in a
// compatibility-profile context, drawn on demand, with the picking pass in
// selection mode. It draws and picks; what a press or a move means is the
// controller's.
//
// The frames go straight to a native window of their own that lies over the
// widget and lets the input through: the widget gets the mouse, the wheel,
// the keys and the focus as any widget does, while a frame costs only its
// drawing and a buffer swap. (Composing a frame rendered off screen into
// the window's backing store, as QOpenGLWidget does, took two thirds of the
// frame on a software renderer.) A grab of the widget, or of a window
// holding it, draws the frame anew off screen.

#include "editor/EditorView.h"
#include "model/Geometry.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TEditorCtl;

namespace gl {
class GlApi;
}

class QOpenGLContext;
class QOpenGLFramebufferObject;
class TEditorGlView;
class TEditorGlSurface;

// The model's drawing of the controller's product for the view: its
// dimension mode, the view's level lines, text height and transparency.
std::function<void(gl::GlApi &api, bool pick)> EditorDrawProduct(TEditorCtl &ctl, TEditorGlView &view);

class TEditorGlView : public QWidget
{
    Q_OBJECT

public:
    explicit TEditorGlView(TEditorCtl &ctl, QWidget *parent = nullptr);
    ~TEditorGlView() override;

    // The view's GL context, once made (at the first show or the first use);
    // whether it is made and initialised.
    QOpenGLContext *context() const;
    bool isValid() const;
    // Makes the view's context current on its window (making the context
    // first if need be); pick passes and reads of the GL state outside a
    // frame go between the two.
    void makeCurrent();
    void doneCurrent();
    // A new frame, drawn off screen at the view's size (device pixels), as
    // the window shows it.
    QImage grabFramebuffer();
    // A frame soon (from the event loop), or now. They hide QWidget's own:
    // the widget itself has nothing to paint on screen.
    void update();
    void repaint();

    // Draws the product (the model's drawing) in the current context; pick
    // is set in the selection pass.
    std::function<void(gl::GlApi &api, bool pick)> drawProduct;

    // Whether the GL context could draw the model; the reason when not.
    bool glReady() const { return m_glReady; }
    const QString &glError() const { return m_glError; }

    // The drawing area in pixels (the view is a child: no offsets).
    int GetDrawWidth() const;
    int GetDrawHeight() const;

    bool showGrid = false;
    bool smooth = false;
    int gridStep = 50;
    float backColor[3] = {1, 1, 1};
    // Text sizes of the view and the picture in percent.
    int razmerCad = 5;
    int razmerWmf = 5;
    int levelLineMode = 0;
    // Alpha of bars and accessories: 1 - transparency / 100.
    double fillAlpha = 1;
    // Computed by SetupProjection.
    double dimTextHeight = 0;
    double dimTextHeightWmf = 0;
    // The dimension font height of the product's picture (at razmerWmf);
    // with level lines on, twice it is added to the origins as their room.
    int sketchFontHeight = 0;
    TViewExtent extent;
    // Seconds the last frame took.
    double lastFrameSeconds = 0;

    // The pick pass at a pixel of the view: the hit names in OpenGL's order
    // and the world point under the cursor at depth 0. Nothing without a
    // product or a usable context.
    void Pick(int x, int y, QList<qint32> &names, TCadPoint &world);
    // FormResize: a new frame, whose projection follows the view state.
    void Resize();
    // FormKeyDown: the arrow keys shift the origin of the empty view by 50
    // model units and repaint; a product's frame sets the origin anew, so
    // there they change nothing visible. False for any other key.
    bool FormKeyDown(int key);

signals:
    void framePainted(double seconds);
    void glFailed(const QString &reason);
    void pressed(QMouseEvent *event);
    void moved(QMouseEvent *event);
    void released(QMouseEvent *event);
    void doubleClicked(QMouseEvent *event);
    void wheelTurned(QWheelEvent *event);
    void entered();
    void left();
    void focusLost();

protected:
    void initializeGL();
    void resizeGL(int w, int h);
    void paintGL();
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class TEditorGlSurface;

    // Makes the context and initialises it, once; whether it is usable.
    bool EnsureContext();
    // Draws a frame into the native window and shows it, when the window is
    // on screen.
    void RenderNow();
    // Loads the projection of the view; with reset_viewport it sets the
    // viewport and starts from the identity (the pick pass has multiplied
    // its pick matrix already and passes false).
    void SetupProjection(bool reset_viewport);
    void SetupPerspective();
    void RenderView();
    void DrawGrid();

    TEditorCtl &m_ctl;
    TEditorGlSurface *m_surface = nullptr; // owned by its container, a child
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_grabTarget;
    bool m_initialized = false;
    bool m_updatePending = false;
    int m_glWidth = -1;
    int m_glHeight = -1;
    bool m_glReady = false;
    bool m_fontBuilt = false;
    QString m_glError;
};
