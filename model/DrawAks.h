#pragma once

// An accessory in the editor's view: a straight piece as a box along its
// anchor line, a bent one as a ring segment. See DrawGlState.h for the
// pattern every part follows.

#include "model/DrawGlState.h"

class TQXAks;

namespace gl {
class GlApi;
}

// Nothing is drawn without both anchors, on anchors at one point, or for a
// bent piece whose radius is shorter than half the anchor distance.
void DrawGl(const TQXAks &aks, gl::GlApi &gl, const TGlFrame &frame);
