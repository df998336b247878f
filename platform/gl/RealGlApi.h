#pragma once

#include "platform/gl/GlApi.h"

namespace gl {

// Draws into the GL context current on this thread (a compatibility-profile
// context, see SetGlPixelFormat), with the outline font of GlShared.h
// (built by CreateGlFont in that context). A selection pass needs
// glSelectBuffer, glRenderMode(GL_SELECT), glInitNames and glPushName(0)
// before the drawing, so that loadName has a name to replace.
//
// The drawing asks for a flush after each object. A software renderer
// rasterises everything queued so far on each glFlush, which made a frame
// with many bars hundreds of times slower than one flush; so flush() only
// notes the request and finishFrame() issues it once, when the drawing ends.
class RealGlApi : public GlApi
{
public:
    // Issues the flush the drawing asked for, if it asked for one.
    void finishFrame();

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
    bool m_flushAsked = false;
};

} // namespace gl
