#pragma once

// The dimensioning of a product in the editor's view: dimension lines below
// and to the right of the product from its dimension chains, level marks on
// the left and on the top, the glazing-bar layout dimensions. The layout is
// worked out without GL (RazmerLayout), so that whoever needs the product's
// pickable dimension lines or the room the dimensioning takes (the picture
// writer, the editor's size entry) gets them headless; DrawRazmersGl draws
// the layout, or registers its pick areas in a selection pass.

#include "model/DrawGlState.h"
#include "model/Geometry.h"
#include "model/QXIzd.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <span>

namespace gl {
class GlApi;
}

// How far accessories stick out of the product's bounds, per side: the
// dimensioning on that side moves out by as much.
struct TRazmerMargins
{
    double mB = 0;
    double mR = 0;
    double mL = 0;
    double mT = 0;
};

// What the margins need of one accessory: its two anchor joints (either may
// be missing) and its width w2.
struct TAksAnchors
{
    const TQXSoed *soed1 = nullptr;
    const TQXSoed *soed2 = nullptr;
    double w2 = 0;
};

// Accessories in list order; the scan stops at the first one lacking an
// anchor joint, keeping the margins found so far.
TRazmerMargins AksMargins(const TQXIzd &izd, std::span<const TAksAnchors> aks);

struct TRazmerSegment
{
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;

    bool operator==(const TRazmerSegment &) const = default;
};

// A number drawn with the stroke digits: pushed, translated to (x, y, z),
// turned by +90 degrees about z when rotated.
struct TRazmerLabel
{
    QString text;
    double x = 0;
    double y = 0;
    double z = 0;
    bool rotated = false;
};

// One dimension (or level mark): the record of the product's list of
// dimension lines that its pick area stands for, the area's four corners,
// and what a normal pass draws: its lines (one GL_LINES primitive at z 0)
// and its label.
struct TRazmerItem
{
    TRazmerLine line;
    std::array<QPointF, 4> area;
    QList<TRazmerSegment> segments;
    TRazmerLabel label;
};

struct TRazmerLayout
{
    TRazmerMargins margins;
    QList<TRazmerItem> items; // in drawing order
};

// A dimension number: at most one decimal, none for a whole number, no
// grouping, '.' before the decimal ("######0.#" in one program-wide form).
QString FormatRazmer(double value);

// Rebuilds the product's dimension chains for the view's dimension mode and
// lays out every dimension and level mark the view draws for it, in drawing
// order: full chains (mode 3), level marks (modes 0 to 3 with level lines),
// overall dimensions (mode 1), abbreviated chains (mode 2), glazing-bar
// layout (mode 4).
TRazmerLayout RazmerLayout(TQXIzd &izd, const TGlDrawState &state, const TRazmerMargins &margins);

// The product's list of dimension lines as a selection pass leaves it.
QList<TRazmerLine> RazmerLines(TQXIzd &izd, const TGlDrawState &state,
                               const TRazmerMargins &margins);

// Draws the dimensioning in the current transform. A selection pass draws
// no lines or numbers: it empties the product's list of dimension lines and
// registers each dimension as a quad under the name -k (two's complement),
// k its 1-based place in the list it fills. A normal pass leaves the list
// alone. Returns the layout it drew.
TRazmerLayout DrawRazmersGl(TQXIzd &izd, gl::GlApi &gl, const TGlDrawState &state,
                            const TRazmerMargins &margins);
