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
#include <span>
#include <utility>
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
    std::span<TQXKontur *const> Sashes(const TQXKontur *k) const;
    // Positions in the product's joints of those whose first object is a
    // bar of contour k, ascending.
    std::span<const std::size_t> JointsFromKontur(const TQXKontur *k) const;
    // Positions in the product's joints of those naming the object first or
    // second, ascending.
    std::span<const std::size_t> JointsOf(const TCadObject *object) const;
    TQXSoed *Joint(std::size_t position) const;

private:
    // The values of each key side by side, the keys in ascending order and
    // each key's values in the order they were given: a few lists for the
    // whole product instead of one for every key.
    template <typename Key, typename Value>
    class Lists
    {
    public:
        void build(std::vector<std::pair<Key, Value>> pairs);
        std::span<const Value> of(Key key) const;

    private:
        std::vector<Key> m_keys;
        std::vector<Value> m_values;
    };

    const TQXIzd &m_izd;
    Lists<const TQXKontur *, TQXKontur *> m_sashes;
    Lists<const TQXKontur *, std::size_t> m_fromKontur;
    Lists<const TCadObject *, std::size_t> m_of;
};

// The product's links while it recalculates, else gathered into own.
const TIzdLinks &IzdLinksFor(const TQXIzd &izd, std::optional<TIzdLinks> &own);
