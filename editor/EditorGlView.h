#pragma once

// The editor's drawing area: an OpenGL view of the product in a
// compatibility-profile context, drawn on demand, with the picking pass in
// selection mode. It draws and picks; what a press or a move means is the
// controller's.

#include "editor/EditorView.h"
#include "model/Geometry.h"

#include <QList>
#include <QOpenGLWidget>
#include <QString>

#include <functional>

class TEditorCtl;

namespace gl {
class GlApi;
}

class TEditorGlView;

// The model's drawing of the controller's product for the view: its
// dimension mode, the view's level lines, text height and transparency.
std::function<void(gl::GlApi &api, bool pick)> EditorDrawProduct(TEditorCtl &ctl, TEditorGlView &view);

class TEditorGlView : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit TEditorGlView(TEditorCtl &ctl, QWidget *parent = nullptr);
    ~TEditorGlView() override;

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
    int sketchFontHeight = 0;
    // Computed by SetupProjection.
    double dimTextHeight = 0;
    double dimTextHeightWmf = 0;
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
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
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
    // Loads the projection of the view; with reset_viewport it sets the
    // viewport and starts from the identity (the pick pass has multiplied
    // its pick matrix already and passes false).
    void SetupProjection(bool reset_viewport);
    void SetupPerspective();
    void RenderView();
    void DrawGrid();

    TEditorCtl &m_ctl;
    bool m_glReady = false;
    bool m_fontBuilt = false;
    QString m_glError;
};
