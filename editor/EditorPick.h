#pragma once

// Choosing one object out of the hits of a pick pass, and reading the hits
// out of the selection buffer. The pass itself draws through GL (EditorGlView).

#include <QList>
#include <QtGlobal>

#include <span>

class TQXIzd;
class TQXRsklSoed;
class TQXZapoln;

// Pick modes: the construction is edited, or the glazing bars are.
enum TPickMode : int { PickConstruction = 0, PickRskl = 8 };
// Tool modes of the glazing-bar tools.
enum TToolMode : int { ToolNone = 0, ToolRsklLine = 81, ToolRsklStar = 82 };

// The hover writes this into FPickedId when the pass had no hit.
constexpr qint64 NoHoverHit = 10000;

// The name chosen from the hit names in OpenGL's order: objects by a fixed
// priority of kinds for the pick mode (the earlier hit wins within one rule),
// else the first dimension line (a negative name), else 0.
qint32 ChooseHit(const TQXIzd &izd, int pick_mode, int tool_mode, const QList<qint32> &names);

// The names of the hit records in a selection buffer: each record is its name
// count, the two depths and the names, of which the last is the object's.
// False for a negative hit count (the buffer overflowed: the pass must run
// again with a larger one) and for records running past the buffer.
bool ReadHitNames(std::span<const quint32> buffer, int hits, QList<qint32> &names);

// The glazing-bar joint that catches the end (x, y) of the glazing-bar line
// preview: of the filling's joints of a kind other than 0 (on the border),
// the last in list order nearer than 20 units. None while the filling has no
// glazing bars.
TQXRsklSoed *LineSnapJoint(const TQXZapoln &zapoln, double x, double y);
