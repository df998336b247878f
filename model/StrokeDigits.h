#pragma once

// The small vector font of the dimension numbers in the editor's view: the
// digits as line strips of straight pieces and arcs, the decimal separator
// as one point. It needs no font resource and scales with one size; the
// view feeds the primitives to GL in whatever transform it has set, so the
// same text serves horizontal and vertical numbers.

#include "model/Geometry.h"

#include <QList>

class QString;

struct TStrokePrimitive
{
    // Points are drawn with point size 1.
    enum Kind { LineStrip, Lines, Points };

    Kind kind = LineStrip;
    QList<TCadPoint> vertices; // z is 0
};

struct TStrokeText
{
    // Set once before the primitives; 0 for an empty text, which sets
    // nothing at all.
    float line_width = 0;
    QList<TStrokePrimitive> primitives;
};

// The text at size s, origin (0, 0), x to the right and y up. A digit
// advances the pen by 3s and is drawn centred on it, from −s to s across and
// from −2.5s to 2s up; "," and "." advance by 2s and put a point at
// (pen, −2.5s). Other characters draw nothing and do not advance.
TStrokeText GlStrokeText(const QString &text, double s);
