#pragma once

// A joint in the editor's view: disks and rings at the joint's point for free
// ends, corners and T-joints, a band for contour-to-contour joints and
// division points. See DrawGlState.h for the pattern every part follows.

#include "model/DrawGlState.h"

class TQXSoed;

namespace gl {
class GlApi;
}

// Kinds 3 and 5 draw nothing; a contour-to-contour joint without an
// adjacency header is drawn without a name, so it cannot be picked.
void DrawGl(const TQXSoed &soed, gl::GlApi &gl, const TGlFrame &frame);
