#pragma once

// The neighbours of the product's parts, gathered once: each contour's
// sashes, and the product-level joints by the contour of their first bar and
// by each object they join, every list in the product's own order. A part
// looks its neighbours up here instead of walking the whole product, so that
// a recalculation grows with the product and not with its square.
//
// The product keeps one while it recalculates (TQXIzd::links); outside a
// recalculation a caller gathers its own (IzdLinksFor), as costly as the one
// walk it replaces.

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

class TCadObject;
class TQXIzd;
class TQXKontur;
class TQXSoed;

class TIzdLinks
{
public:
    explicit TIzdLinks(const TQXIzd &izd);

    // The contours whose outer contour is k, in the product's order.
    const std::vector<TQXKontur *> &Sashes(const TQXKontur *k) const;
    // Positions in the product's joints of those whose first object is a
    // bar of contour k, ascending.
    const std::vector<std::size_t> &JointsFromKontur(const TQXKontur *k) const;
    // Positions in the product's joints of those naming the object first or
    // second, ascending.
    const std::vector<std::size_t> &JointsOf(const TCadObject *object) const;
    TQXSoed *Joint(std::size_t position) const;

private:
    const TQXIzd &m_izd;
    std::unordered_map<const TQXKontur *, std::vector<TQXKontur *>> m_sashes;
    std::unordered_map<const TQXKontur *, std::vector<std::size_t>> m_fromKontur;
    std::unordered_map<const TCadObject *, std::vector<std::size_t>> m_of;
};

// The product's links while it recalculates, else gathered into own.
const TIzdLinks &IzdLinksFor(const TQXIzd &izd, std::optional<TIzdLinks> &own);
