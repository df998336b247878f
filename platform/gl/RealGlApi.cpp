/*
 * Forwards the drawing interface to immediate-mode OpenGL and GLU, mostly one call to one call.
 * State such as colour, matrix and stipple lives in the current GL context, not in the object; the
 * object holds just the pending flush request. The drawing code calls flush as often as it likes,
 * and whoever runs the frame calls finishFrame once at the end.
 */
#include "platform/gl/RealGlApi.h"

#include "platform/gl/GlShared.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace gl {

namespace {

GLenum mode(Primitive primitive)
{
    switch (primitive) {
    case Primitive::Points:
        return GL_POINTS;
    case Primitive::Lines:
        return GL_LINES;
    case Primitive::LineStrip:
        return GL_LINE_STRIP;
    case Primitive::LineLoop:
        return GL_LINE_LOOP;
    case Primitive::Triangles:
        return GL_TRIANGLES;
    case Primitive::Quads:
        return GL_QUADS;
    case Primitive::Polygon:
        return GL_POLYGON;
    }
    // A value without a case above is drawn as points. Leaving out a default label lets compilers
    // warn about an enumerator that has no case.
    return GL_POINTS;
}

} // namespace

void RealGlApi::textOut(const QString &text)
{
    GlTextOut(text);
}

void RealGlApi::color(float r, float g, float b, float a)
{
    glColor4f(r, g, b, a);
}

void RealGlApi::lineWidth(float width)
{
    glLineWidth(width);
}

void RealGlApi::pointSize(float size)
{
    glPointSize(size);
}

void RealGlApi::begin(Primitive primitive)
{
    glBegin(mode(primitive));
}

void RealGlApi::end()
{
    glEnd();
}

void RealGlApi::vertex(double x, double y, double z)
{
    glVertex3d(x, y, z);
}

void RealGlApi::normal(double x, double y, double z)
{
    glNormal3d(x, y, z);
}

// GL ignores this outside selection mode, so the same drawing code serves both rendering and
// picking.
void RealGlApi::loadName(quint32 name)
{
    glLoadName(name);
}

void RealGlApi::setBlend(bool on)
{
    if (on) {
        glEnable(GL_BLEND);
        // Set at each enable, so blending does not depend on a function left by other code.
        // Disabling leaves the function as it is.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void RealGlApi::polygonStipple(const std::array<quint8, 128> &pattern)
{
    // The 128 bytes are a 32 by 32 bit mask, unpacked under the current glPixelStore settings. It
    // has no effect until setStipple(true).
    glPolygonStipple(pattern.data());
}

void RealGlApi::setStipple(bool on)
{
    if (on)
        glEnable(GL_POLYGON_STIPPLE);
    else
        glDisable(GL_POLYGON_STIPPLE);
}

void RealGlApi::disk(double inner, double outer, int slices, int loops)
{
    // The quadric lives for this one call, so no drawing style carries over between shapes. If it
    // cannot be allocated, the shape is skipped.
    GLUquadric *quadric = gluNewQuadric();
    if (!quadric)
        return;
    gluDisk(quadric, inner, outer, slices, loops);
    gluDeleteQuadric(quadric);
}

void RealGlApi::partialDisk(double inner, double outer, int slices, int loops, double start,
                            double sweep)
{
    GLUquadric *quadric = gluNewQuadric();
    if (!quadric)
        return;
    gluPartialDisk(quadric, inner, outer, slices, loops, start, sweep);
    gluDeleteQuadric(quadric);
}

void RealGlApi::cylinder(double base, double top, double height, int slices, int stacks)
{
    GLUquadric *quadric = gluNewQuadric();
    if (!quadric)
        return;
    gluCylinder(quadric, base, top, height, slices, stacks);
    gluDeleteQuadric(quadric);
}

void RealGlApi::clipPlane(int plane, double a, double b, double c, double d)
{
    // GL transforms the equation by the model-view matrix current at this call; later matrix
    // changes do not move the plane. Position the matrix first, then define the plane.
    const GLdouble equation[4] = {a, b, c, d};
    // The plane constants are consecutive, so index 2 means GL_CLIP_PLANE2. GL guarantees only six
    // planes, 0 to 5.
    glClipPlane(GLenum(GL_CLIP_PLANE0 + plane), equation);
}

void RealGlApi::setClipPlane(int plane, bool on)
{
    if (on)
        glEnable(GLenum(GL_CLIP_PLANE0 + plane));
    else
        glDisable(GLenum(GL_CLIP_PLANE0 + plane));
}

void RealGlApi::pushMatrix()
{
    glPushMatrix();
}

void RealGlApi::popMatrix()
{
    glPopMatrix();
}

void RealGlApi::translate(double x, double y, double z)
{
    glTranslated(x, y, z);
}

void RealGlApi::rotate(double degrees, double x, double y, double z)
{
    glRotated(degrees, x, y, z);
}

void RealGlApi::scale(double x, double y, double z)
{
    glScaled(x, y, z);
}

void RealGlApi::flush()
{
    m_flushAsked = true;
}

void RealGlApi::finishFrame()
{
    if (m_flushAsked)
        glFlush();
    // Reset so that a following frame that asks for no flush gets none.
    m_flushAsked = false;
}

} // namespace gl
