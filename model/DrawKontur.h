#pragma once

// A contour in the editor's view: its joints, the opening marks and sliding
// arrow of a sash, the letter "M" of a mosquito net, then its fillings and
// bars lifted to the contour's plane. The geometry of the opening marks and
// of the sliding arrow needs no GL, so the picture drawing shares it. See
// DrawGlState.h for the pattern every part follows.

#include "model/DrawGlState.h"
#include "model/Geometry.h"

#include <QList>

#include <array>

class TQXKontur;

namespace gl {
class GlApi;
}

// The smallest and largest x and y over the contour's first joint and its
// corners, and the middle of them; all 0 for a contour without joints.
struct TKonturCornerBox
{
    double x_min = 0;
    double x_max = 0;
    double y_min = 0;
    double y_max = 0;
    double cx = 0;
    double cy = 0;
};
TKonturCornerBox KonturCornerBox(const TQXKontur &kontur);

// The opening marks S, P, T of the chain bars that carry hinges: S and T the
// bar's ends, P the last crossing of the ray from the bar's middle, turned
// into the sash, with the other chain bars. A bar whose ray meets no other
// chain bar has no mark.
QList<std::array<TCadPoint, 3>> KonturOpeningMarks(const TQXKontur &kontur);

// The eight points of a sliding sash's arrow about the corner box's centre,
// pointing left when the sash's side parameter says left; empty unless the
// sash's fittings variant is found and sliding.
QList<TCadPoint> KonturSlidingArrow(const TQXKontur &kontur);

// Sets pl_z from the plane number first. In a selection pass the contour's
// id is the name of what it draws before its parts name themselves.
void DrawGl(TQXKontur &kontur, gl::GlApi &gl, const TGlFrame &frame);
