#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

namespace gl {

// The immediate-mode primitives the model draws with (glBegin modes).
enum class Primitive { Points, Lines, LineStrip, LineLoop, Triangles, Quads, Polygon };

// What drawing code that must not see GL itself (the model's drawing rules)
// asks of the view's GL context: a thin slice of fixed-function GL 1.x and
// GLU. It includes no GL header, so a library can draw through it without
// linking GL. RealGlApi calls GL; RecordingGlApi keeps every call for tests
// and benchmarks.
class GlApi
{
public:
    virtual ~GlApi() = default;

    // Draws the text with the view's outline font at the current position,
    // centred on the glyph origins of its first and last character. The
    // centring translation stays on the matrix: push and pop around it.
    virtual void textOut(const QString &text) = 0;

    // glColor4f
    virtual void color(float r, float g, float b, float a = 1) = 0;
    // glLineWidth, glPointSize
    virtual void lineWidth(float width) = 0;
    virtual void pointSize(float size) = 0;
    // glBegin / glEnd, with vertices and normals in between.
    virtual void begin(Primitive primitive) = 0;
    virtual void end() = 0;
    virtual void vertex(double x, double y, double z) = 0;
    virtual void normal(double x, double y, double z) = 0;

    // glLoadName: names what is drawn next in a selection pass (GL_SELECT).
    // The caller of a selection pass has pushed a name onto the name stack.
    virtual void loadName(quint32 name) = 0;

    // Blending with source alpha and one minus source alpha, on or off.
    virtual void setBlend(bool on) = 0;
    // glPolygonStipple: 32 rows of four bytes, the first row at the bottom.
    virtual void polygonStipple(const std::array<quint8, 128> &pattern) = 0;
    // GL_POLYGON_STIPPLE on or off.
    virtual void setStipple(bool on) = 0;

    // gluDisk on a fresh quadric at the current origin, in the z = 0 plane.
    virtual void disk(double inner, double outer, int slices, int loops) = 0;
    // gluPartialDisk likewise; angles in degrees, clockwise from +y.
    virtual void partialDisk(double inner, double outer, int slices, int loops, double start,
                             double sweep) = 0;
    // gluCylinder on a fresh quadric from the current origin along +z.
    virtual void cylinder(double base, double top, double height, int slices, int stacks) = 0;

    // glClipPlane(GL_CLIP_PLANE0 + plane): keeps a x + b y + c z + d >= 0
    // in the current model-view transform.
    virtual void clipPlane(int plane, double a, double b, double c, double d) = 0;
    // GL_CLIP_PLANE0 + plane on or off.
    virtual void setClipPlane(int plane, bool on) = 0;

    // The model-view matrix stack.
    virtual void pushMatrix() = 0;
    virtual void popMatrix() = 0;
    virtual void translate(double x, double y, double z) = 0;
    // Degrees, counter-clockwise about the axis.
    virtual void rotate(double degrees, double x, double y, double z) = 0;
    virtual void scale(double x, double y, double z) = 0;

    // glFlush
    virtual void flush() = 0;
};

} // namespace gl
