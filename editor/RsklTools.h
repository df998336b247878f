#pragma once

// The glazing-bar tools of the editor's mouse: the line tool draws one
// straight bar from a start on the filling's light opening (or at a joint) to
// an end that the mouse move finds, split wherever it crosses bars; the star
// tool lays a fan of bars from a centre that follows the mouse. Also the
// coordinates a dragged glazing-bar joint snaps to. The press, move and
// hover of the controller call these at their steps.

#include "model/Geometry.h"

#include <QList>
#include <QtGlobal>

class TEditorCtl;
namespace gl {
class GlApi;
}
class TQXRsklSoed;
class TQXZapoln;

// The fillings of every contour, in order.
QList<TQXZapoln *> RsklFillings(const TEditorCtl &ctl);

// Removes the provisional star centre from its filling.
void DiscardStarCentre(TEditorCtl &ctl);
// Hover in the star tool: the centre moves to the mouse point in the filling
// the pick chose (FPickedId), or goes away.
void PlaceStarCentre(TEditorCtl &ctl);
// A press while the star tool has a centre: asks for the filling's layout
// when it has none, then for the star, and lays it.
void CompleteStar(TEditorCtl &ctl);

// The line tool's press after the selection step, with the hit names of the
// pick pass. False when the press ends here (nothing more of it runs).
bool RsklLinePress(TEditorCtl &ctl, const QList<qint32> &names);
// In the press's arming, with exactly one glazing-bar joint selected: the
// line may start at it.
void RsklLineStartAtJoint(TEditorCtl &ctl, const TQXRsklSoed &joint);
// The line tool's move to the world point c (shift: directions in steps of
// 15 degrees around the start). False when there is no line started.
bool RsklLineMove(TEditorCtl &ctl, TCadPoint c, bool shift);

// FSnapXs and FSnapYs from every glazing-bar joint, or empty.
void BuildRsklSnapLists(TEditorCtl &ctl, bool keep_empty);
// The first snap x within 10 of x, and the same for y; nothing with no_snap.
void SnapToRsklLines(const TEditorCtl &ctl, float &x, float &y, bool no_snap);

// The line tool's preview in front of the product, while it has both ends:
// blue when its end caught a joint.
void DrawRsklLinePreview(const TEditorCtl &ctl, gl::GlApi &gl);
