/*
 * Stands in for OpenGL by recording what is drawn instead of drawing it. Each drawing call goes
 * into a flat call log, and calls that produce geometry or text also add a primitive carrying the
 * state and matrix in force at that moment. The class keeps its own model-view matrix and stack,
 * so vertices are available in both local and transformed coordinates. Calls that GL forbids
 * between begin and end are noted as errors and recording goes on, so one run can collect several
 * mistakes.
 */
#include "platform/gl/RecordingGlApi.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gl {

namespace {

// Matrices are column-major as in GL: the element at row r, column c is at c * 4 + r, which puts
// the diagonal at 0, 5, 10 and 15.
std::array<double, 16> identity()
{
    std::array<double, 16> m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// Exact values at whole quarter turns, so that labels turned by 90 degrees
// keep exact coordinates.
void cosSin(double degrees, double &c, double &s)
{
    const double turns = degrees / 90;
    if (turns == std::round(turns)) {
        static const double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        // Brings any number of quarter turns, negative ones included, into 0 to 3: −90 degrees is
        // −1 turn, becomes 3 and gives cosine 0, sine −1; 450 degrees is 5 turns and becomes 1.
        const int k = int(std::fmod(std::fmod(turns, 4) + 4, 4));
        c = cs[k][0];
        s = cs[k][1];
        return;
    }
    const double rad = degrees * std::numbers::pi / 180;
    c = std::cos(rad);
    s = std::sin(rad);
}

} // namespace

RecordingGlApi::RecordingGlApi()
    : m_matrix(identity())
{
}

int RecordingGlApi::count(RecCall::Op op) const
{
    return int(std::count_if(m_calls.begin(), m_calls.end(),
                             [op](const RecCall &c) { return c.op == op; }));
}

// Drops the recordings but keeps the matrix, its stack, the drawing state and the stipple pattern,
// so the next recording continues from them. Call it outside begin and end: an open shape would be
// removed while vertex still expects it at the back of m_primitives.
void RecordingGlApi::clear()
{
    m_primitives.clear();
    m_calls.clear();
    m_clipPlanes.clear();
    m_errors.clear();
}

void RecordingGlApi::call(RecCall::Op op, double a, double b, double c, double d)
{
    m_calls.push_back({op, {a, b, c, d}});
}

// Only notes the error; the calling method then carries on and applies its effect.
void RecordingGlApi::outsidePrimitive(const char *what)
{
    if (m_inPrimitive)
        m_errors.append(QStringLiteral("%1 between begin and end").arg(QLatin1String(what)));
}

// Multiplies on the right, as GL does, so the transform given last acts on the vertices first.
// After translate(5, 0, 0) and scale(2, 2, 2), the vertex (1, 0, 0) lands at (7, 0, 0).
void RecordingGlApi::multiply(const Matrix &by)
{
    Matrix out{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += m_matrix[k * 4 + row] * by[col * 4 + k];
            out[col * 4 + row] = sum;
        }
    // Assigned at the end because every sum above reads the old matrix.
    m_matrix = out;
}

// Leaves out the w row: translate, rotate and scale keep it at 0, 0, 0, 1, so no division is
// needed.
RecVertex RecordingGlApi::transform(double x, double y, double z) const
{
    const Matrix &m = m_matrix;
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// Takes a snapshot, so later state or matrix changes do not alter a primitive already recorded.
// The origin is where local (0, 0, 0) lands, which for text is the position before any centring.
RecPrimitive RecordingGlApi::start(RecPrimitive::Kind kind) const
{
    RecPrimitive p;
    p.kind = kind;
    p.state = m_state;
    p.origin = transform(0, 0, 0);
    p.matrix = m_matrix;
    return p;
}

void RecordingGlApi::textOut(const QString &text)
{
    call(RecCall::TextOut);
    outsidePrimitive("textOut");
    RecPrimitive p = start(RecPrimitive::Text);
    p.text = text;
    m_primitives.push_back(std::move(p));
}

void RecordingGlApi::color(float r, float g, float b, float a)
{
    // Colour may change between begin and end (per-vertex colours).
    call(RecCall::Color, r, g, b, a);
    // Reaches primitives started from now on; a shape already open keeps the colour it had at
    // begin.
    m_state.color = {r, g, b, a};
}

void RecordingGlApi::lineWidth(float width)
{
    call(RecCall::LineWidth, width);
    outsidePrimitive("lineWidth");
    m_state.lineWidth = width;
}

void RecordingGlApi::pointSize(float size)
{
    call(RecCall::PointSize, size);
    outsidePrimitive("pointSize");
    m_state.pointSize = size;
}

void RecordingGlApi::begin(Primitive primitive)
{
    call(RecCall::Begin, double(int(primitive)));
    // The inner begin opens no new shape, so the vertices that follow still join the open one, and
    // the first end closes it.
    if (m_inPrimitive) {
        m_errors.append(QStringLiteral("begin inside begin"));
        return;
    }
    m_inPrimitive = true;
    RecPrimitive p = start(RecPrimitive::Shape);
    p.primitive = primitive;
    m_primitives.push_back(std::move(p));
}

void RecordingGlApi::end()
{
    call(RecCall::End);
    if (!m_inPrimitive)
        m_errors.append(QStringLiteral("end without begin"));
    m_inPrimitive = false;
}

void RecordingGlApi::vertex(double x, double y, double z)
{
    call(RecCall::Vertex, x, y, z);
    if (!m_inPrimitive) {
        m_errors.append(QStringLiteral("vertex outside begin and end"));
        return;
    }
    // The last primitive is the open shape as long as nothing else is drawn between begin and end,
    // which outsidePrimitive reports.
    RecPrimitive &p = m_primitives.back();
    p.local.push_back({x, y, z});
    p.world.push_back(transform(x, y, z));
}

void RecordingGlApi::normal(double x, double y, double z)
{
    // Kept in the call log only; primitives carry no normals.
    call(RecCall::Normal, x, y, z);
}

void RecordingGlApi::loadName(quint32 name)
{
    call(RecCall::LoadName, name);
    outsidePrimitive("loadName");
    // The flag tells name 0 apart from no name loaded yet.
    m_state.named = true;
    m_state.name = name;
}

void RecordingGlApi::setBlend(bool on)
{
    call(RecCall::Blend, on ? 1 : 0);
    outsidePrimitive("setBlend");
    m_state.blend = on;
}

void RecordingGlApi::polygonStipple(const std::array<quint8, 128> &pattern)
{
    call(RecCall::StipplePattern);
    outsidePrimitive("polygonStipple");
    // Held apart from m_state, so a primitive records whether stippling was on but not which
    // pattern was set.
    m_pattern = pattern;
}

void RecordingGlApi::setStipple(bool on)
{
    call(RecCall::Stipple, on ? 1 : 0);
    outsidePrimitive("setStipple");
    m_state.stipple = on;
}

void RecordingGlApi::disk(double inner, double outer, int slices, int loops)
{
    call(RecCall::Disk, inner, outer, slices, loops);
    outsidePrimitive("disk");
    RecPrimitive p = start(RecPrimitive::Disk);
    p.inner = inner;
    p.outer = outer;
    p.slices = slices;
    p.loops = loops;
    m_primitives.push_back(std::move(p));
}

void RecordingGlApi::partialDisk(double inner, double outer, int slices, int loops,
                                 double startAngle, double sweep)
{
    // The log has room for four numbers, so slices and loops are found only in the primitive.
    call(RecCall::PartialDisk, inner, outer, startAngle, sweep);
    outsidePrimitive("partialDisk");
    RecPrimitive p = start(RecPrimitive::PartialDisk);
    p.inner = inner;
    p.outer = outer;
    p.slices = slices;
    p.loops = loops;
    p.start = startAngle;
    p.sweep = sweep;
    m_primitives.push_back(std::move(p));
}

void RecordingGlApi::cylinder(double base, double top, double height, int slices, int stacks)
{
    call(RecCall::Cylinder, base, top, height);
    outsidePrimitive("cylinder");
    RecPrimitive p = start(RecPrimitive::Cylinder);
    // A cylinder shares the disk's fields: inner holds the base radius, outer the top radius and
    // loops the stacks.
    p.inner = base;
    p.outer = top;
    p.height = height;
    p.slices = slices;
    p.loops = stacks;
    m_primitives.push_back(std::move(p));
}

void RecordingGlApi::clipPlane(int plane, double a, double b, double c, double d)
{
    call(RecCall::ClipPlane, plane);
    outsidePrimitive("clipPlane");
    // The equation stays in local coordinates beside the matrix that places it. Defining the same
    // plane again appends an entry rather than replacing the earlier one.
    m_clipPlanes.push_back({plane, {a, b, c, d}, m_matrix});
}

void RecordingGlApi::setClipPlane(int plane, bool on)
{
    call(RecCall::ClipEnable, plane, on ? 1 : 0);
    outsidePrimitive("setClipPlane");
    // Enabled planes are bits of a mask: planes 0 and 2 together give 5. An index outside 0 to 31
    // is logged but not stored, since shifting by it would be undefined.
    if (plane < 0 || plane > 31)
        return;
    if (on)
        m_state.clipPlanes |= 1u << plane;
    else
        m_state.clipPlanes &= ~(1u << plane);
}

void RecordingGlApi::pushMatrix()
{
    call(RecCall::PushMatrix);
    outsidePrimitive("pushMatrix");
    m_stack.push_back(m_matrix);
}

void RecordingGlApi::popMatrix()
{
    call(RecCall::PopMatrix);
    outsidePrimitive("popMatrix");
    // Reported as an error, with the current matrix left unchanged.
    if (m_stack.empty()) {
        m_errors.append(QStringLiteral("popMatrix on an empty stack"));
        return;
    }
    m_matrix = m_stack.back();
    m_stack.pop_back();
}

void RecordingGlApi::translate(double x, double y, double z)
{
    call(RecCall::Translate, x, y, z);
    outsidePrimitive("translate");
    Matrix t = identity();
    t[12] = x;
    t[13] = y;
    t[14] = z;
    multiply(t);
}

void RecordingGlApi::rotate(double degrees, double x, double y, double z)
{
    call(RecCall::Rotate, degrees, x, y, z);
    outsidePrimitive("rotate");
    const double len = std::sqrt(x * x + y * y + z * z);
    // A zero axis cannot be normalised, so the call is logged and the matrix stays as it was.
    if (len == 0)
        return;
    x /= len;
    y /= len;
    z /= len;
    double c = 0;
    double s = 0;
    cosSin(degrees, c, s);
    const double t = 1 - c;
    // glRotate's matrix, column-major.
    Matrix r = identity();
    // For 90 degrees about z, c is 0 and s is 1, so the first column is (0, 1, 0) and the x axis
    // turns exactly onto y.
    r[0] = x * x * t + c;
    r[1] = y * x * t + z * s;
    r[2] = x * z * t - y * s;
    r[4] = x * y * t - z * s;
    r[5] = y * y * t + c;
    r[6] = y * z * t + x * s;
    r[8] = x * z * t + y * s;
    r[9] = y * z * t - x * s;
    r[10] = z * z * t + c;
    multiply(r);
}

void RecordingGlApi::scale(double x, double y, double z)
{
    call(RecCall::Scale, x, y, z);
    outsidePrimitive("scale");
    Matrix m = identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    multiply(m);
}

void RecordingGlApi::flush()
{
    // Nothing is queued here, so the request is simply logged, and count can tell how often the
    // drawing asked.
    call(RecCall::Flush);
    outsidePrimitive("flush");
}

} // namespace gl
