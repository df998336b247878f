#pragma once

// A filling in the editor's view: each glass and film layer as a translucent
// sheet at its own depth (spacer frames set the layers apart), its outline
// black, or red when its last calculation found it incomplete, and in red
// the edges that have no filling setting. See DrawGlState.h for the pattern
// every part follows.

#include "model/DrawGlState.h"

#include "model/Triangulate.h"

class TQXZapoln;

namespace gl {
class GlApi;
}

// The fill of an outline: ears cut by TriangulatePolygon, then the convex
// rest as one polygon; a fan of triangles about (cx, cy) when the clipping
// got stuck (rest empty).
struct TZapolnFill
{
    Triangles triangles;
    QList<TCadPoint> rest;
    bool fan = false;
};
TZapolnFill ZapolnFill(const TQXZapoln &zapoln);

// Draws the last recalculation's outline; nothing when there is none. Sets
// the depth of the glazing-bar joints to just above the last layer. In a
// selection pass the filling's id is the name.
void DrawGl(TQXZapoln &zapoln, gl::GlApi &gl, const TGlFrame &frame);
