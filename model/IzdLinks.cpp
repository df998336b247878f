#include "model/IzdLinks.h"

#include "model/ElemEnds.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"

namespace {

template <typename Map, typename Key>
const typename Map::mapped_type &Find(const Map &map, const Key &key)
{
    static const typename Map::mapped_type none;
    const auto it = map.find(key);
    return it == map.end() ? none : it->second;
}

} // namespace

TIzdLinks::TIzdLinks(const TQXIzd &izd) : m_izd(izd)
{
    for (const auto &kontur : izd.konturs)
        if (kontur->parent_kontur)
            m_sashes[kontur->parent_kontur].push_back(kontur.get());
    for (std::size_t i = 0; i < izd.soeds.size(); ++i) {
        const TQXSoed &soed = *izd.soeds[i];
        if (const TQXElem *first = elemends::AsElem(soed.elem1); first && first->kontur)
            m_fromKontur[first->kontur].push_back(i);
        if (soed.elem1)
            m_of[soed.elem1].push_back(i);
        if (soed.elem2 && soed.elem2 != soed.elem1)
            m_of[soed.elem2].push_back(i);
    }
}

const std::vector<TQXKontur *> &TIzdLinks::Sashes(const TQXKontur *k) const
{
    return Find(m_sashes, k);
}

const std::vector<std::size_t> &TIzdLinks::JointsFromKontur(const TQXKontur *k) const
{
    return Find(m_fromKontur, k);
}

const std::vector<std::size_t> &TIzdLinks::JointsOf(const TCadObject *object) const
{
    return Find(m_of, object);
}

TQXSoed *TIzdLinks::Joint(std::size_t position) const
{
    return m_izd.soeds[position].get();
}

const TIzdLinks &IzdLinksFor(const TQXIzd &izd, std::optional<TIzdLinks> &own)
{
    if (izd.links)
        return *izd.links;
    return own.emplace(izd);
}
