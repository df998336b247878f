#pragma once

// Glazing bars and their joints in the editor's view, drawn by their filling
// after its layers (see DrawGlState.h for the pattern). A bar is a filled
// band of its material's width along its chord or arc, reaching beyond its
// joints by their settings' defaults, outlined black, blue and hatched when
// selected, and red and wider when no profile of its system fits it. A joint
// without a setting is a red ring; one with a setting shows only when
// selected, but every joint can be picked.

#include "model/DrawGlState.h"

class TQXRsklElem;
class TQXRsklSoed;

namespace gl {
class GlApi;
}

void DrawGl(const TQXRsklElem &bar, gl::GlApi &gl, const TGlFrame &frame);
void DrawGl(const TQXRsklSoed &soed, gl::GlApi &gl, const TGlFrame &frame);
