/*
 * Turns flattened glyph outlines into display lists of solid letters. For each code,
 * compileGlyphLists opens a list, has fillFace triangulate the front and back through the GLU
 * tessellator, has drawSides join them with quads, and ends with the step to the next glyph. The
 * tessellator's callbacks issue GL vertices straight into the open list, while a TessState per
 * face owns the vertex memory and notes the first error. Both helpers use the odd-even rule, so
 * the walls match the filled area.
 */
#include "platform/gl/GlyphLists.h"

#include "platform/gl/OutlineGlyphs.h"

#include <QOpenGLContext>

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <deque>
#include <memory>

namespace gl {

namespace {

using Vertex = std::array<GLdouble, 3>;

// Vertices handed to the tessellator must stay put until the polygon ends;
// a deque keeps them in place as it grows.
struct TessState
{
    std::deque<Vertex> vertices;
    GLenum error = 0;
};

void GLAPIENTRY tessBegin(GLenum type) { glBegin(type); }
void GLAPIENTRY tessEnd() { glEnd(); }
void GLAPIENTRY tessVertex(void *data) { glVertex3dv(static_cast<const GLdouble *>(data)); }

// Called where contours cross or touch and a new vertex is needed. The pointer returned through
// out comes back later in tessVertex, so the vertex is stored in the same deque as the others. The
// blend weights are ignored because position is the only data a vertex carries here.
void GLAPIENTRY tessCombine(GLdouble coords[3], void *[4], GLfloat[4], void **out, void *state)
{
    auto *s = static_cast<TessState *>(state);
    s->vertices.push_back({coords[0], coords[1], coords[2]});
    *out = s->vertices.back().data();
}

void GLAPIENTRY tessError(GLenum error, void *state)
{
    auto *s = static_cast<TessState *>(state);
    // Later errors are often consequences of the first, so only the first is kept.
    if (s->error == 0)
        s->error = error;
}

struct TessDeleter
{
    void operator()(GLUtesselator *t) const { gluDeleteTess(t); }
};

// Fills the contours at depth z, odd-even so that inner contours cut holes,
// with triangles turned to face along normalZ.
bool fillFace(GLUtesselator *tess, const QList<QPolygonF> &contours, GLdouble z, GLdouble normalZ)
{
    TessState state;
    // Giving the normal outright fixes the winding: the same contours yield triangles that are
    // counter-clockwise seen from +z for normalZ 1, and from −z for −1.
    gluTessNormal(tess, 0, 0, normalZ);
    glNormal3d(0, 0, normalZ);
    gluTessBeginPolygon(tess, &state);
    for (const QPolygonF &contour : contours) {
        gluTessBeginContour(tess);
        for (const QPointF &p : contour) {
            state.vertices.push_back({p.x(), p.y(), z});
            gluTessVertex(tess, state.vertices.back().data(), state.vertices.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    return state.error == 0;
}

// Shoelace formula: positive for a counter-clockwise contour with y up. The unit square (0,0),
// (1,0), (1,1), (0,1) sums to 2 and gives 1; reversed, it gives −1.
double signedArea(const QPolygonF &contour)
{
    double twice = 0;
    for (qsizetype i = 0, n = contour.size(); i < n; ++i) {
        const QPointF &a = contour.at(i);
        // The modulo joins the last point to the first, since contours are stored without a
        // repeated closing point.
        const QPointF &b = contour.at((i + 1) % n);
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return twice / 2;
}

// Walls from z 0 to z −extrusion along every edge, each facing away from the
// filled area: a contour inside an odd number of others bounds a hole.
void drawSides(const QList<QPolygonF> &contours, GLdouble extrusion)
{
    glBegin(GL_QUADS);
    for (qsizetype c = 0; c < contours.size(); ++c) {
        // Contours must not be empty, because first() is taken below; OutlineGlyphs::load drops
        // those with fewer than three points.
        const QPolygonF &contour = contours.at(c);
        // Counts the other contours around this one, testing its first point only, which is enough
        // while contours do not cross. An island inside a hole has depth 2 and counts as filled
        // again.
        int depth = 0;
        for (qsizetype o = 0; o < contours.size(); ++o) {
            if (o != c && contours.at(o).containsPoint(contour.first(), Qt::OddEvenFill))
                ++depth;
        }
        const bool hole = depth % 2 == 1;
        const bool counterClockwise = signedArea(contour) > 0;
        // Outward is to the right of the edge direction on a counter-clockwise
        // outer contour; a hole or a clockwise contour turns it round.
        const bool outwardRight = counterClockwise != hole;
        for (qsizetype i = 0, n = contour.size(); i < n; ++i) {
            const QPointF &a = contour.at(i);
            const QPointF &b = contour.at((i + 1) % n);
            const double dx = b.x() - a.x();
            const double dy = b.y() - a.y();
            const double length = std::hypot(dx, dy);
            // A zero-length edge has no direction, and the normal would divide by zero.
            if (length == 0)
                continue;
            // The two vertex orders keep each quad counter-clockwise seen from outside, in
            // agreement with its normal. For the edge (0,0) to (1,0) at the bottom of a
            // counter-clockwise square, the normal is (0, −1, 0).
            if (outwardRight) {
                glNormal3d(dy / length, -dx / length, 0);
                glVertex3d(a.x(), a.y(), 0);
                glVertex3d(a.x(), a.y(), -extrusion);
                glVertex3d(b.x(), b.y(), -extrusion);
                glVertex3d(b.x(), b.y(), 0);
            } else {
                glNormal3d(-dy / length, dx / length, 0);
                glVertex3d(a.x(), a.y(), 0);
                glVertex3d(b.x(), b.y(), 0);
                glVertex3d(b.x(), b.y(), -extrusion);
                glVertex3d(a.x(), a.y(), -extrusion);
            }
        }
    }
    glEnd();
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool compileGlyphLists(const OutlineGlyphs &glyphs, unsigned listBase, float extrusion, QString *error)
{
    if (!QOpenGLContext::currentContext())
        return fail(error, QStringLiteral("No GL context is current"));
    if (listBase == 0)
        return fail(error, QStringLiteral("No display lists were reserved for the glyphs"));
    std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
    if (!tess)
        return fail(error, QStringLiteral("The GLU tessellator could not be created"));
    gluTessProperty(tess.get(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessCallback(tess.get(), GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(tessBegin));
    gluTessCallback(tess.get(), GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(tessEnd));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tessVertex));
    // The _DATA callbacks receive the TessState given to gluTessBeginPolygon; the plain ones above
    // need no state.
    gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(tessCombine));
    gluTessCallback(tess.get(), GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(tessError));

    // Errors left by earlier drawing are not ours to report.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    for (int code = 0; code < OutlineGlyphs::CodeCount; ++code) {
        const OutlineGlyph &g = glyphs.glyph(code);
        glNewList(listBase + code, GL_COMPILE);
        bool ok = true;
        if (!g.contours.isEmpty()) {
            ok = fillFace(tess.get(), g.contours, 0, 1);
            if (ok && extrusion > 0) {
                ok = fillFace(tess.get(), g.contours, -extrusion, -1);
                drawSides(g.contours, extrusion);
            }
        }
        // Runs for empty glyphs too, so a space still moves the pen. GlTextOut sums the same
        // cellIncX to centre the text.
        glTranslatef(g.metrics.cellIncX, g.metrics.cellIncY, 0);
        glEndList();
        // Checked only after glEndList, so a failure never returns with a list still open.
        if (!ok)
            return fail(error, QStringLiteral("The outline of glyph %1 could not be tessellated").arg(code));
        if (const GLenum e = glGetError(); e != GL_NO_ERROR)
            return fail(error, QStringLiteral("GL error 0x%1 while compiling glyph %2").arg(e, 0, 16).arg(code));
    }
    return true;
}

} // namespace gl
