#pragma once

// A profile bar in the editor's view: a three-dimensional bar between its
// depths h1 and h2, its edges, and the handle mark of the bar that carries
// the handle. See DrawGlState.h for the pattern every part follows.

#include "model/DrawGlState.h"

class TQXElem;

namespace gl {
class GlApi;
}

// Blending is left on. In a selection pass the bar's id is the name.
void DrawGl(const TQXElem &elem, gl::GlApi &gl, const TGlFrame &frame);
