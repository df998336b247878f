#pragma once

// The product in the editor's view, and in its selection pass: the one
// entry point the view calls per frame (see DrawGlState.h for the pattern
// every part's drawing follows).

#include "model/DrawGlState.h"
#include "model/DrawRazmers.h"

class TQXIzd;

namespace gl {
class GlApi;
}

// Draws every contour (with its joints, fillings and bars), every
// product-level joint and accessory, each list in its order, then the
// dimensioning for the view state, in the current model-view transform,
// leaving the matrix stack as it found it. A selection pass (state.pick)
// names every part by its id and every dimension by -k, filling the
// product's list of dimension lines.
void DrawGl(TQXIzd &izd, gl::GlApi &gl, const TGlDrawState &state);

// How far the product's accessories stick out on each side.
TRazmerMargins AksMargins(const TQXIzd &izd);
