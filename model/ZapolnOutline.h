#pragma once

// The shape of a filling, derived on every recalculation from its bounding
// elements: the closed chain of joints around it, the corner points where two
// bounding elements meet, and the light and glass outlines built from them.

#include "model/Geometry.h"

#include <vector>

class TQXElem;
class TQXSoed;
class TQXZapoln;

// One position of the chain: the bounding element and the corner or T-joint
// where it meets the next bounding element.
struct TArrTempElem
{
    TQXElem *elem = nullptr;
    TQXSoed *soed = nullptr;
};

// Arcs whose height the outline turns round while it is built. Whatever is
// still turned when the guard goes is turned back, so an element never
// keeps a borrowed sign.
class ArcReversal
{
public:
    ArcReversal() = default;
    ArcReversal(const ArcReversal &) = delete;
    ArcReversal &operator=(const ArcReversal &) = delete;
    ~ArcReversal();

    void Flip(TQXElem *elem);
    // Turns the element back when the guard turned it; false otherwise.
    bool Restore(TQXElem *elem);

private:
    std::vector<TQXElem *> flipped_;
};

// Whether the arc at position i of the chain runs the other way round its
// centre than the filling needs (only arcs with a T-joint end are asked).
bool ArcReversalHolds(const std::vector<TArrTempElem> &chain, int i);

// Fills the joints of the chain over the filling's bounding elements; of all
// closed chains the last one found counts. False when there is none (or the
// search grows beyond any real filling).
bool BuildJointChain(const TQXZapoln &zapoln, std::vector<TArrTempElem> &chain);

// Builds both outlines, rskl_base, pos_x, pos_y and the points of the
// element-filling joints. False, with the outlines left partly built, when a
// corner has no point (parallel lines, a circle that is not met, ...).
bool BuildZapolnOutlines(TQXZapoln &zapoln, const std::vector<TArrTempElem> &chain,
                         ArcReversal &reversal);
