/*
 * Gathers pairs of key and value in one walk over the contours and one over the product's joints,
 * then answers lookups by binary search. Joints are kept as positions in izd.soeds and the product
 * by reference, so an instance fits only while the product lives and its contours and joints stay
 * in place. The spans handed out point into the instance's own arrays.
 */
#include "model/IzdLinks.h"

#include "model/ElemEnds.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"

#include <algorithm>
#include <functional>

template <typename Key, typename Value>
void TIzdLinks::Lists<Key, Value>::build(std::vector<std::pair<Key, Value>> pairs)
{
    // The stable sort is what keeps the values of one key in the product's order; std::less gives
    // unrelated pointers a total order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto &a, const auto &b) { return std::less<Key>()(a.first, b.first); });
    m_keys.reserve(pairs.size());
    m_values.reserve(pairs.size());
    for (const auto &[key, value] : pairs) {
        m_keys.push_back(key);
        m_values.push_back(value);
    }
}

template <typename Key, typename Value>
std::span<const Value> TIzdLinks::Lists<Key, Value>::of(Key key) const
{
    // With keys A, A, B and values 0, 2, 1, looking up A gives 0 and 2. An absent key gives an
    // empty span.
    const auto [first, last] = std::equal_range(m_keys.begin(), m_keys.end(), key, std::less<Key>());
    return {m_values.data() + (first - m_keys.begin()), std::size_t(last - first)};
}

TIzdLinks::TIzdLinks(const TQXIzd &izd) : m_izd(izd)
{
    std::vector<std::pair<const TQXKontur *, TQXKontur *>> sashes;
    for (const auto &kontur : izd.konturs)
        if (kontur->parent_kontur)
            sashes.emplace_back(kontur->parent_kontur, kontur.get());
    m_sashes.build(std::move(sashes));
    std::vector<std::pair<const TQXKontur *, std::size_t>> from_kontur;
    std::vector<std::pair<const TCadObject *, std::size_t>> of;
    from_kontur.reserve(izd.soeds.size());
    of.reserve(2 * izd.soeds.size());
    for (std::size_t i = 0; i < izd.soeds.size(); ++i) {
        const TQXSoed &soed = *izd.soeds[i];
        if (const TQXElem *first = elemends::AsElem(soed.elem1); first && first->kontur)
            from_kontur.emplace_back(first->kontur, i);
        if (soed.elem1)
            of.emplace_back(soed.elem1, i);
        // A joint that names the same object twice is listed once.
        if (soed.elem2 && soed.elem2 != soed.elem1)
            of.emplace_back(soed.elem2, i);
    }
    m_fromKontur.build(std::move(from_kontur));
    m_of.build(std::move(of));
}

std::span<TQXKontur *const> TIzdLinks::Sashes(const TQXKontur *k) const
{
    return m_sashes.of(k);
}

std::span<const std::size_t> TIzdLinks::JointsFromKontur(const TQXKontur *k) const
{
    return m_fromKontur.of(k);
}

std::span<const std::size_t> TIzdLinks::JointsOf(const TCadObject *object) const
{
    return m_of.of(object);
}

TQXSoed *TIzdLinks::Joint(std::size_t position) const
{
    return m_izd.soeds[position].get();
}

const TIzdLinks &IzdLinksFor(const TQXIzd &izd, std::optional<TIzdLinks> &own)
{
    // Here own stays untouched; otherwise the result lives in own, which must outlast its use.
    if (izd.links)
        return *izd.links;
    return own.emplace(izd);
}
