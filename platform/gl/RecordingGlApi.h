#pragma once

#include "platform/gl/GlApi.h"

#include <QStringList>

#include <array>
#include <vector>

namespace gl {

struct RecVertex
{
    double x = 0;
    double y = 0;
    double z = 0;

    bool operator==(const RecVertex &) const = default;
};

// The GL state a primitive was drawn in. Defaults are GL's own.
struct RecState
{
    std::array<float, 4> color{1, 1, 1, 1};
    float lineWidth = 1;
    float pointSize = 1;
    bool blend = false;
    bool stipple = false;
    bool named = false; // a name was loaded since the recording began
    quint32 name = 0;
    quint32 clipPlanes = 0; // bit n: GL_CLIP_PLANE0 + n enabled
};

// A clip plane as given, with the model-view matrix it was given in.
struct RecClipPlane
{
    int plane = 0;
    std::array<double, 4> equation{};
    std::array<double, 16> matrix{};
};

// One drawn thing: a glBegin/glEnd primitive, a GLU disk or an outline text.
struct RecPrimitive
{
    enum Kind { Shape, Disk, PartialDisk, Cylinder, Text };

    Kind kind = Shape;
    Primitive primitive = Primitive::Points; // of a Shape
    RecState state;
    // Vertices as the drawing passed them, and through the model-view matrix.
    std::vector<RecVertex> local;
    std::vector<RecVertex> world;
    // Where the current origin was (a disk's centre, a text's start).
    RecVertex origin;
    // The model-view matrix, column-major.
    std::array<double, 16> matrix{};
    double inner = 0; // of a Disk or PartialDisk; a Cylinder's base radius
    double outer = 0; // a Cylinder's top radius
    int slices = 0;
    int loops = 0;   // a Cylinder's stacks
    double start = 0; // of a PartialDisk
    double sweep = 0;
    double height = 0; // of a Cylinder
    QString text; // of a Text
};

// One call, in order, for tests about order and counts.
struct RecCall
{
    enum Op {
        TextOut, Color, LineWidth, PointSize, Begin, End, Vertex, Normal, LoadName, Blend,
        StipplePattern, Stipple, Disk, PushMatrix, PopMatrix, Translate, Rotate, Scale, Flush,
        PartialDisk, Cylinder, ClipPlane, ClipEnable
    };

    Op op = Flush;
    std::array<double, 4> args{};
};

// A GL that draws nothing and remembers everything: every call, and every
// primitive with its vertices (local and through the model-view matrix) and
// the state it was drawn in. Misuse that real GL would reject or turn into
// garbage (a vertex outside glBegin/glEnd, a nested glBegin, a state change
// inside one, a pop of an empty stack) is listed in errors().
class RecordingGlApi : public GlApi
{
public:
    RecordingGlApi();

    const std::vector<RecPrimitive> &primitives() const { return m_primitives; }
    const std::vector<RecCall> &calls() const { return m_calls; }
    const QStringList &errors() const { return m_errors; }
    const std::vector<RecClipPlane> &clipPlanes() const { return m_clipPlanes; }
    // The state now, and the last stipple pattern given.
    const RecState &state() const { return m_state; }
    const std::array<quint8, 128> &stipplePattern() const { return m_pattern; }
    int matrixDepth() const { return int(m_stack.size()); }
    int count(RecCall::Op op) const;
    // Forgets everything recorded; the state and the matrix stay.
    void clear();

    void textOut(const QString &text) override;
    void color(float r, float g, float b, float a) override;
    void lineWidth(float width) override;
    void pointSize(float size) override;
    void begin(Primitive primitive) override;
    void end() override;
    void vertex(double x, double y, double z) override;
    void normal(double x, double y, double z) override;
    void loadName(quint32 name) override;
    void setBlend(bool on) override;
    void polygonStipple(const std::array<quint8, 128> &pattern) override;
    void setStipple(bool on) override;
    void disk(double inner, double outer, int slices, int loops) override;
    void partialDisk(double inner, double outer, int slices, int loops, double start,
                     double sweep) override;
    void cylinder(double base, double top, double height, int slices, int stacks) override;
    void clipPlane(int plane, double a, double b, double c, double d) override;
    void setClipPlane(int plane, bool on) override;
    void pushMatrix() override;
    void popMatrix() override;
    void translate(double x, double y, double z) override;
    void rotate(double degrees, double x, double y, double z) override;
    void scale(double x, double y, double z) override;
    void flush() override;

private:
    using Matrix = std::array<double, 16>;

    void call(RecCall::Op op, double a = 0, double b = 0, double c = 0, double d = 0);
    // State changes and names are not allowed between glBegin and glEnd.
    void outsidePrimitive(const char *what);
    void multiply(const Matrix &by);
    RecVertex transform(double x, double y, double z) const;
    RecPrimitive start(RecPrimitive::Kind kind) const;

    std::vector<RecPrimitive> m_primitives;
    std::vector<RecCall> m_calls;
    std::vector<RecClipPlane> m_clipPlanes;
    QStringList m_errors;
    RecState m_state;
    std::array<quint8, 128> m_pattern{};
    Matrix m_matrix{};
    std::vector<Matrix> m_stack;
    bool m_inPrimitive = false;
};

} // namespace gl
