/*
 * Draws a whole product for one frame: contours, then joints, then accessories, then the
 * dimensions, spaced by how far the accessories stick out. The frame values are worked out before
 * the first part, because a handle mark needs the largest h2 of all bars.
 */
#include "model/DrawIzd.h"

#include "model/DrawAks.h"
#include "model/DrawKontur.h"
#include "model/DrawSoed.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"

#include <algorithm>
#include <vector>

TGlFrame MakeGlFrame(const TQXIzd &izd, const TGlDrawState &state)
{
    // max_h2 starts at 0, so bars at -10 and -5 leave it at 0.
    TGlFrame frame;
    frame.state = state;
    for (const auto &k : izd.konturs)
        for (const auto &e : k->elems)
            frame.max_h2 = std::max(frame.max_h2, e->h2);
    return frame;
}

TRazmerMargins AksMargins(const TQXIzd &izd)
{
    std::vector<TAksAnchors> anchors;
    anchors.reserve(izd.akss.size());
    // Anchors are passed on as they are, null ones included.
    for (const auto &a : izd.akss)
        anchors.push_back({a->soed1, a->soed2, a->w2});
    return AksMargins(izd, anchors);
}

void DrawGl(TQXIzd &izd, gl::GlApi &gl, const TGlDrawState &state)
{
    const TGlFrame frame = MakeGlFrame(izd, state);
    for (const auto &k : izd.konturs)
        DrawGl(*k, gl, frame);
    for (const auto &s : izd.soeds)
        DrawGl(*s, gl, frame);
    for (const auto &a : izd.akss)
        DrawGl(*a, gl, frame);
    DrawRazmersGl(izd, gl, state, AksMargins(izd));
}
