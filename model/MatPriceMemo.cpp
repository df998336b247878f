#include "model/MatPriceMemo.h"

namespace {

thread_local MatPriceMemo *t_memo = nullptr;

} // namespace

MatPriceMemo::MatPriceMemo() : m_cache(&SprCache::current()), m_previous(t_memo)
{
    t_memo = this;
}

MatPriceMemo::~MatPriceMemo()
{
    t_memo = m_previous;
}

MatPriceMemo *MatPriceMemo::serving(const SprCache &cache)
{
    return t_memo && t_memo->m_cache == &cache ? t_memo : nullptr;
}

TMatPrice MatPriceMemo::price(int id_mat, int id_color)
{
    const quint64 key = quint64(quint32(id_mat)) << 32 | quint32(id_color);
    for (std::size_t i = 0; i < m_count; ++i)
        if (m_entries[i].key == key)
            return m_entries[i].price;
    const TQXSpr_Mat *mat = m_cache->findMat(id_mat);
    const TMatPrice price = mat ? MatColorPrice(*mat, id_color) : TMatPrice{};
    if (m_count < m_entries.size())
        m_entries[m_count++] = {key, price};
    return price;
}
