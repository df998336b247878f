#pragma once

// How the model draws itself in the editor's OpenGL view.
//
// Every kind of part has one drawing routine in a file of its own
// (model/Draw<Part>.h):
//
//     void DrawGl(const TPart &part, gl::GlApi &gl, const TGlFrame &frame);
//
// It draws through gl::GlApi only (no GL header in the model), in the
// model-view transform it is given, and leaves the matrix stack as it found
// it. In a selection pass (frame.state.pick) it loads its own id with
// gl.loadName before it draws anything pickable; there colours and hover
// decide nothing. The product's DrawGl (DrawIzd.h) is the one entry point
// of the view: it works out the per-frame values of TGlFrame once and calls
// the parts in the product's order. Tests draw into gl::RecordingGlApi and
// assert on the recorded primitives.

#include "model/RazmerChains.h"

class TQXIzd;

// The view's values for one frame; the editor keeps them (its dimension
// list, level-line list, text size and transparency control).
struct TGlDrawState
{
    int razmer_mode = RazmerOverall; // RazmerMode: the dimension mode (TRazmerMode)
    int level_line = 0;              // CAD_LEVEL_LINE: 0 none, 1 absolute, 2 relative
    double text_size = 10;           // RazmerTextSize: s, the height unit of dimension numbers
    double fill_alpha = 0.8;         // FillAlpha: alpha of bars and accessories
    bool pick = false;               // a selection pass (GL_SELECT)
    bool view_3d = false;            // the turned view: dimensions stand in front of the bars
};

// One frame: the view's values and what the product drawing works out once
// per frame for all its parts.
struct TGlFrame
{
    TGlDrawState state;
    // Largest h2 over every bar of the product (0 when none is larger):
    // handle marks stand above all of them.
    double max_h2 = 0;
};

TGlFrame MakeGlFrame(const TQXIzd &izd, const TGlDrawState &state);

// A Windows RGB value (red in the lowest byte) as GL colour components.
struct TGlColor
{
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;
};

inline TGlColor GlColorOf(int rgb, float alpha)
{
    const unsigned v = unsigned(rgb);
    return {float(v & 0xff) / 255.0f, float((v >> 8) & 0xff) / 255.0f,
            float((v >> 16) & 0xff) / 255.0f, alpha};
}
