/*
 * Draws the construction editor's product with immediate-mode OpenGL in a native window laid over
 * an input-receiving widget, and tells which objects lie under a pixel. Frame requests are merged
 * into one posted event. Each frame with a product recomputes the projection, text heights and
 * extent from the product and the shared view state before the drawing callback reads them.
 * Picking runs the same callback in selection mode under the same transforms, so hits match the
 * picture. The GL context is created once, on first need, and drawing a product waits until the
 * pixel format check and the font have succeeded. Mouse input is passed on as signals.
 */
#include "editor/EditorGlView.h"

#include "editor/EditorCtl.h"
#include "editor/EditorPick.h"
#include "model/DrawIzd.h"
#include "model/IzdPicture.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "platform/gl/GlShared.h"
#include "platform/gl/RealGlApi.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <QWindow>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The hit buffer of a pick pass, in integers; it grows on overflow up to
// the largest size below.
constexpr size_t PickBufferSize = 400;
// The limit is tested before the buffer is multiplied by 4, so the sizes run 400, 1600, 6400 and
// on to 1638400, then 6553600, which is the last one tried.
constexpr size_t PickBufferLimit = 1 << 22;

// Starts from -1 so that an empty list stays distinct from a list whose only chain is at level 0;
// levels 0, 2 and 1 give 2.
int HighestLevel(const QList<TConsRazmer> &chains)
{
    int level = -1;
    for (const TConsRazmer &c : chains)
        level = std::max(level, c.level);
    return level;
}

} // namespace

// The native window the view's frames go to. It takes neither input nor
// focus: the pointer and the keys reach the view widget under it.
class TEditorGlSurface : public QWindow
{
public:
    TEditorGlSurface(TEditorGlView &view, const QSurfaceFormat &format) : m_view(view)
    {
        setSurfaceType(QSurface::OpenGLSurface);
        setFormat(format);
        setFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    }

protected:
    // Draws at once instead of posting a request, so a newly uncovered window does not stay blank
    // until the event queue is served.
    void exposeEvent(QExposeEvent *) override
    {
        if (isExposed())
            m_view.RenderNow();
    }

    // Only asks for a frame: RenderNow compares the drawing size with the last one and sets the
    // viewport up again itself.
    void resizeEvent(QResizeEvent *) override { m_view.update(); }

    bool event(QEvent *event) override
    {
        // This is the event TEditorGlView::update posts. It is consumed here, since the frame it
        // stands for has then been drawn.
        if (event->type() == QEvent::UpdateRequest) {
            m_view.RenderNow();
            return true;
        }
        return QWindow::event(event);
    }

private:
    TEditorGlView &m_view;
};

// The returned function keeps references, so both the controller and the view must outlive it. It
// reads the settings at every call, so a changed dimension mode or fill alpha shows in the next
// frame without building the function again.
std::function<void(gl::GlApi &, bool)> EditorDrawProduct(TEditorCtl &ctl, TEditorGlView &view)
{
    return [&ctl, &view](gl::GlApi &api, bool pick) {
        if (!ctl.FIzd)
            return;
        TGlDrawState state;
        state.razmer_mode = ctl.DimMode;
        state.level_line = view.levelLineMode;
        state.text_size = view.dimTextHeight;
        state.fill_alpha = view.fillAlpha;
        state.pick = pick;
        state.view_3d = ctl.view.view_3d;
        DrawGl(*ctl.FIzd, api, state);
    };
}

TEditorGlView::TEditorGlView(TEditorCtl &ctl, QWidget *parent) : QWidget(parent), m_ctl(ctl)
{
    // Immediate-mode GL and GLU need the compatibility profile.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setDepthBufferSize(24);
    // The format is handed over before the native window exists, because a window's format cannot
    // be changed once it is created. The container made next takes ownership of the surface, so
    // the view never deletes it.
    m_surface = new TEditorGlSurface(*this, format);
    QWidget *container = QWidget::createWindowContainer(m_surface, this);
    container->setAttribute(Qt::WA_TransparentForMouseEvents);
    container->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container);
    // On screen the native window covers the widget: nothing to paint under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

TEditorGlView::~TEditorGlView()
{
    // GL objects can be freed only with their context current. The surface is still alive here,
    // since child widgets are destroyed after this body, in the QWidget destructor.
    if (m_context && m_context->makeCurrent(m_surface)) {
        if (m_fontBuilt)
            FreeGlFont();
        m_grabTarget.reset();
        m_context->doneCurrent();
    }
}

QOpenGLContext *TEditorGlView::context() const
{
    return m_context.get();
}

bool TEditorGlView::isValid() const
{
    return m_initialized && m_context && m_context->isValid();
}

// Creation is tried once. After a failure m_context stays set while m_initialized stays false, so
// later calls return false without another attempt or a second glFailed. After the first success
// the context is left current, as initializeGL needs.
bool TEditorGlView::EnsureContext()
{
    if (m_context)
        return isValid();
    // A context can be made current only on a surface that has its platform window, which may not
    // exist before the first show.
    if (!m_surface->handle())
        m_surface->create();
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(m_surface->requestedFormat());
    if (QOpenGLContext *share = QOpenGLContext::globalShareContext())
        m_context->setShareContext(share);
    if (!m_context->create() || !m_context->makeCurrent(m_surface)) {
        CheckGlPixelFormat(m_context.get(), &m_glError);
        if (m_glError.isEmpty())
            m_glError = QStringLiteral("No OpenGL context could be created");
        emit glFailed(m_glError);
        return false;
    }
    // Set whatever initializeGL achieves: if the format check or the font fails, the context
    // counts as valid but m_glReady stays false, and frames show just the background.
    m_initialized = true;
    initializeGL();
    return true;
}

void TEditorGlView::makeCurrent()
{
    if (EnsureContext())
        m_context->makeCurrent(m_surface);
}

void TEditorGlView::doneCurrent()
{
    if (m_context)
        m_context->doneCurrent();
}

void TEditorGlView::update()
{
    // One frame for any number of requests before it; none while the
    // window is off screen (showing it draws one).
    if (m_updatePending || !m_surface->isExposed())
        return;
    m_updatePending = true;
    // The low priority lets other posted events go first, so several changes in a row end in one
    // frame. The event queue owns and deletes the event.
    QCoreApplication::postEvent(m_surface, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

// Draws before returning. A request already posted is not withdrawn and will draw once more when
// it arrives.
void TEditorGlView::repaint()
{
    RenderNow();
}

void TEditorGlView::RenderNow()
{
    // Cleared before drawing, so that an update asked for by a framePainted handler posts a new
    // frame instead of being swallowed.
    m_updatePending = false;
    if (!m_surface->isExposed() || !EnsureContext())
        return;
    m_context->makeCurrent(m_surface);
    const int w = GetDrawWidth();
    const int h = GetDrawHeight();
    if (w != m_glWidth || h != m_glHeight) {
        m_glWidth = w;
        m_glHeight = h;
        resizeGL(w, h);
    }
    paintGL();
    m_context->swapBuffers(m_surface);
}

// Draws a frame off screen, so it works while the window is hidden. It goes through paintGL, so it
// too sets lastFrameSeconds and emits framePainted. The target is kept between calls and rebuilt
// only when the size changes.
QImage TEditorGlView::grabFramebuffer()
{
    if (!EnsureContext())
        return {};
    m_context->makeCurrent(m_surface);
    const QSize size(std::max(GetDrawWidth(), 1), std::max(GetDrawHeight(), 1));
    if (!m_grabTarget || m_grabTarget->size() != size)
        m_grabTarget = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::CombinedDepthStencil);
    m_grabTarget->bind();
    paintGL();
    QImage image = m_grabTarget->toImage().convertToFormat(QImage::Format_RGB32);
    m_grabTarget->release();
    // Makes the image draw at the widget's logical size: 1000 pixels at a ratio of 2 cover 500
    // units.
    image.setDevicePixelRatio(devicePixelRatioF());
    return image;
}

void TEditorGlView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The context is made with the window, so that a failure shows at once.
    EnsureContext();
}

void TEditorGlView::paintEvent(QPaintEvent *)
{
    // Into the window's backing store the widget paints nothing: the native
    // window over it shows the frames. Anywhere else (a grab, a render into
    // a picture) it paints a frame drawn for the purpose.
    QBackingStore *store = backingStore();
    if (store && redirected(nullptr) == store->paintDevice()) {
        // An update through QWidget's own update() lands here.
        update();
        return;
    }
    const QImage frame = grabFramebuffer();
    QPainter painter(this);
    painter.drawImage(rect(), frame);
}

// Widget sizes are logical, GL sizes are device pixels: a width of 801 at a ratio of 1.25 is
// 1001.25, rounded to 1001.
int TEditorGlView::GetDrawWidth() const
{
    return int(std::lround(width() * devicePixelRatioF()));
}

int TEditorGlView::GetDrawHeight() const
{
    return int(std::lround(height() * devicePixelRatioF()));
}

void TEditorGlView::initializeGL()
{
    if (!CheckGlPixelFormat(context(), &m_glError)) {
        emit glFailed(m_glError);
        return;
    }
    if (!CreateGlFont(&m_glError)) {
        emit glFailed(m_glError);
        return;
    }
    m_fontBuilt = true;
    // Set last, after both checks passed; resizeGL, RenderView and Pick rely on it before they
    // touch the product.
    m_glReady = true;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_LIGHTING);
    const GLfloat ambient[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_DEPTH_TEST);
    // Lets glColor set the material while lighting is on; with the full white ambient light above,
    // a face keeps its colour whichever way it is turned.
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_POINT_SMOOTH);
    const GLfloat light[4] = {1, 1, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
}

void TEditorGlView::resizeGL(int, int)
{
    if (m_glReady)
        SetupProjection(true);
}

void TEditorGlView::Resize()
{
    // Every frame sets the projection up again from the view state.
    update();
}

// Returns whether the key was used, which decides if keyPressEvent hands it on to QWidget.
bool TEditorGlView::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Left:
        extent.origin_x -= 50;
        break;
    case Qt::Key_Right:
        extent.origin_x += 50;
        break;
    case Qt::Key_Up:
        extent.origin_y += 50;
        break;
    case Qt::Key_Down:
        extent.origin_y -= 50;
        break;
    default:
        return false;
    }
    update();
    return true;
}

// Pass false only when picking: the projection matrix then already holds the pick matrix, and
// loading the identity would discard it. Leaves the modelview matrix selected. The text heights
// come before the extent, which is computed from them, and the extent before either projection.
void TEditorGlView::SetupProjection(bool reset_viewport)
{
    const int w = std::max(GetDrawWidth(), 1);
    const int h = std::max(GetDrawHeight(), 1);
    const TEditorViewState &v = m_ctl.view;
    if (reset_viewport)
        glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    if (reset_viewport)
        glLoadIdentity();
    const TQXIzd *izd = m_ctl.FIzd.get();
    if (!izd) {
        // With no product the shorter side shows 1400 units: 800 by 400 pixels give a = 2 and an
        // area of 2800 by 1400.
        const double a = double(w) / h;
        const double bw = a <= 1 ? 1400 : 1400 * a;
        const double bh = a <= 1 ? 1400 / a : 1400;
        glOrtho(extent.origin_x, extent.origin_x + bw, extent.origin_y, extent.origin_y + bh, -2000, 12000);
        glTranslated(bw / 2 - 700 + extent.origin_x, bh / 2 - 700 + extent.origin_y, 0);
        glScaled(v.zoom, v.zoom, v.zoom);
        glRotated(v.angle, 0, 1, 0);
        glMatrixMode(GL_MODELVIEW);
        return;
    }
    const double dx = izd->maxX - izd->minX;
    const double dy = izd->maxY - izd->minY;
    dimTextHeight = DimTextHeightFor(dx, dy, w, h, razmerCad);
    dimTextHeightWmf = DimTextHeightFor(dx, dy, w, h, razmerWmf);
    // The level lines take the room they take in the product's picture: its
    // font height follows the product, not the drawing area.
    sketchFontHeight = int(RoundEven(7 * IzdPictureTextHeight(*izd, razmerWmf)));
    extent = ViewExtentFor(dx, dy, HighestLevel(izd->razmers_h), HighestLevel(izd->razmers_v),
                           dimTextHeight, w, h, levelLineMode, sketchFontHeight);
    if (v.view_3d) {
        SetupPerspective();
    } else {
        glOrtho(-extent.origin_x, extent.origin_x + extent.view_w, -extent.origin_y,
                extent.origin_y + extent.view_h, -2000, 12000);
        // GL applies these in reverse: a point is turned about the Y axis, then zoomed, then
        // shifted past the band. The pan sits in the modelview matrix and so comes earlier still:
        // a pan of 100 at zoom 2 moves the picture by 200 units.
        glTranslated(extent.band_x, extent.band_y, 0);
        glScaled(v.zoom, v.zoom, v.zoom);
        glRotated(v.angle, 0, 1, 0);
    }
    glMatrixMode(GL_MODELVIEW);
}

// Needs a product and an extent already computed by SetupProjection.
void TEditorGlView::SetupPerspective()
{
    const TQXIzd *izd = m_ctl.FIzd.get();
    const double a = double(std::max(GetDrawWidth(), 1)) / std::max(GetDrawHeight(), 1);
    const double dx = izd->maxX - izd->minX;
    const double dy = izd->maxY - izd->minY;
    const double r = dy != 0 ? dx / dy : 1;
    const double z = m_ctl.view.zoom;
    const double e = std::max(extent.view_w, extent.view_h);
    // The bars stand out of the drawing plane towards the camera by their
    // depth. Bars deeper than a tenth of the camera's distance (a thickness
    // entered wrong) would put the camera inside them: the camera then
    // keeps the whole box of the product, depth included, in its narrower
    // field of view, turned as it may be.
    double depth = 0;
    for (const auto &k : izd->konturs)
        for (const auto &el : k->elems)
            depth = std::max(depth, el->h2 + k->pl_z);
    // The frustum's fitted side is 1 unit long at distance 2.55, so at distance d it spans d /
    // 2.55. A view_h of 1000 at zoom 1 gives d = 3000 and a visible height of about 1176, leaving
    // a margin; zoom 2 halves both.
    double d = (r < a ? extent.view_h : extent.view_w) * 3 / z;
    double far = 6 * e / z;
    double centreZ = 0;
    if (depth > 0.1 * d) {
        const double narrowHalf = r < a ? std::min(0.5, 0.5 * a) : std::min(0.5, 0.5 / a);
        // Half the diagonal of the box, the radius of a sphere that holds it at any angle. For 300
        // by 400 with depth 1200 it is 650; with narrowHalf 0.5 and zoom 1 the camera then stands
        // about 3378 away and the far plane at about 4028.
        const double radius = 0.5 * std::sqrt(extent.view_w * extent.view_w + extent.view_h * extent.view_h + depth * depth);
        d = radius / std::sin(std::atan(narrowHalf / 2.55)) / z;
        far = d + radius / z;
        centreZ = depth / 2;
    }
    if (r < a)
        glFrustum(-0.5 * a, 0.5 * a, -0.5, 0.5, 2.55, far);
    else
        glFrustum(-0.5, 0.5, -0.5 / a, 0.5 / a, 2.55, far);
    const double angle = m_ctl.view.angle * M_PI / 180;
    // The camera circles the target at distance d and constant height: angle 0 looks from the
    // front along Z, angle 90 from the side.
    gluLookAt(std::sin(angle) * d + z * extent.view_w / 2, z * extent.view_h / 2, std::cos(angle) * d + centreZ,
              z * extent.view_w / 2, z * extent.view_h / 2, centreZ, 0, 1, 0);
    glTranslated(extent.band_x, extent.band_y, 0);
}

void TEditorGlView::paintGL()
{
    QElapsedTimer timer;
    timer.start();
    RenderView();
    // Times the issuing of GL commands only; the buffer swap comes later, in RenderNow.
    lastFrameSeconds = timer.nsecsElapsed() / 1e9;
    emit framePainted(lastFrameSeconds);
}

void TEditorGlView::RenderView()
{
    glClearColor(backColor[0], backColor[1], backColor[2], 1);
    // glClear obeys the colour mask, and the previous frame left alpha writing off, so it must be
    // on again here or the alpha would not be cleared to 1.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The frame stays opaque: translucent glass blends into the colours
    // only. An alpha below 1 left in the framebuffer made a grab of the
    // window (which composes the view by its alpha) show the glass dark.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    if (!m_glReady || !m_ctl.FIzd)
        return;
    SetupProjection(true);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_BLEND);
    glTranslated(m_ctl.view.pan_x, m_ctl.view.pan_y, 0);
    if (showGrid)
        DrawGrid();
    if (smooth) {
        glShadeModel(GL_SMOOTH);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POLYGON_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (drawProduct) {
        gl::RealGlApi api;
        drawProduct(api, false);
        api.finishFrame();
    }
}

void TEditorGlView::DrawGrid()
{
    const TQXIzd &izd = *m_ctl.FIzd;
    // Also keeps a zero step away from the divisions by g below.
    if (gridStep <= 0)
        return;
    const double g = GridSpacingFor(gridStep, std::max(izd.maxX - izd.minX, izd.maxY - izd.minY));
    glColor3d(0.4, 0.4, 0.4);
    glLineWidth(1);
    glNormal3d(0, 0, 1);
    glBegin(GL_LINES);
    // Lines fall on multiples of g, so they pass through the origin rather than the product's
    // edge: from -20 to 1230 with g = 100, k runs from 0 to 12. At z = -1 they lie behind the
    // drawing plane.
    for (double k = RoundEven(izd.minY / g); k <= RoundEven(izd.maxY / g); ++k) {
        glVertex3d(izd.minX - g, k * g, -1);
        glVertex3d(izd.maxX + g, k * g, -1);
    }
    for (double k = RoundEven(izd.minX / g); k <= RoundEven(izd.maxX / g); ++k) {
        glVertex3d(k * g, izd.minY - g, -1);
        glVertex3d(k * g, izd.maxY + g, -1);
    }
    glEnd();
    glBegin(GL_LINE_LOOP);
    glVertex3d(izd.minX - g, izd.minY - g, -1);
    glVertex3d(izd.minX - g, izd.maxY + g, -1);
    glVertex3d(izd.maxX + g, izd.maxY + g, -1);
    glVertex3d(izd.maxX + g, izd.minY - g, -1);
    glEnd();
    glColor3d(1, 0, 0);
    glBegin(GL_LINES);
    glVertex3d(izd.minX - g, 0, 0);
    glVertex3d(izd.maxX + g, 0, 0);
    glVertex3d(0, izd.minY - g, 0);
    glVertex3d(0, izd.maxY + g, 0);
    glEnd();
}

// Coordinates are logical pixels from the top left. When it returns early, or the point cannot be
// unprojected, names is empty or world keeps the caller's value.
void TEditorGlView::Pick(int x, int y, QList<qint32> &names, TCadPoint &world)
{
    names.clear();
    if (!m_glReady || !m_ctl.FIzd || !context())
        return;
    makeCurrent();
    const double dpr = devicePixelRatioF();
    std::vector<GLuint> buffer(PickBufferSize);
    GLint hits = 0;
    GLint viewport[4];
    for (;;) {
        glSelectBuffer(GLsizei(buffer.size()), buffer.data());
        glRenderMode(GL_SELECT);
        glInitNames();
        // Loading a name is an error on an empty name stack, so one entry is pushed first.
        glPushName(0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glGetIntegerv(GL_VIEWPORT, viewport);
        glLoadIdentity();
        // Narrows the view to 3 by 3 device pixels round the cursor and must precede the
        // projection it multiplies. GL counts y from the bottom: in a viewport 800 high, y = 100
        // at a ratio of 2 becomes 600.
        gluPickMatrix(x * dpr, viewport[3] - y * dpr, 3, 3, viewport);
        SetupProjection(false);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(m_ctl.view.pan_x, m_ctl.view.pan_y, 0);
        if (drawProduct) {
            gl::RealGlApi api;
            drawProduct(api, true);
        }
        // Leaving selection mode is what returns the hit count and completes the buffer, so it
        // comes before the names are read.
        hits = glRenderMode(GL_RENDER);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        // A full buffer reports a negative count: draw again into a larger one.
        if (hits >= 0 || buffer.size() >= PickBufferLimit)
            break;
        buffer.resize(buffer.size() * 4);
    }
    ReadHitNames(buffer, hits, names);

    // The projection restored from the stack lacks this pass's settings for certain, so it is
    // rebuilt without the pick matrix before being read back.
    SetupProjection(true);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(m_ctl.view.pan_x, m_ctl.view.pan_y, 0);
    GLdouble model[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx = 0, wy = 0, wz = 0;
    // Window depth 0 is the near clipping plane, so the point lies where the cursor's line enters
    // the view, not on the object hit. In the flat view at angle 0, x and y are the same at every
    // depth.
    if (gluUnProject(x * dpr, viewport[3] - y * dpr, 0, model, projection, viewport, &wx, &wy, &wz))
        world = {float(wx), float(wy), float(wz)};
    doneCurrent();
}

void TEditorGlView::mousePressEvent(QMouseEvent *event)
{
    // The event lives only for this call, so a listener has to be connected directly and must not
    // keep the pointer.
    emit pressed(event);
}

void TEditorGlView::mouseMoveEvent(QMouseEvent *event)
{
    emit moved(event);
}

void TEditorGlView::mouseReleaseEvent(QMouseEvent *event)
{
    emit released(event);
}

void TEditorGlView::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClicked(event);
}

void TEditorGlView::wheelEvent(QWheelEvent *event)
{
    emit wheelTurned(event);
}

void TEditorGlView::keyPressEvent(QKeyEvent *event)
{
    if (!FormKeyDown(event->key()))
        QWidget::keyPressEvent(event);
}

void TEditorGlView::enterEvent(QEnterEvent *)
{
    emit entered();
}

void TEditorGlView::leaveEvent(QEvent *)
{
    emit left();
}

void TEditorGlView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Lets a listener drop a press whose release may never arrive, the case
    // TEditorCtl::CancelMouse handles.
    emit focusLost();
}
