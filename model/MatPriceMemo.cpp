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
    auto it = m_prices.find(key);
    if (it == m_prices.end()) {
        const TQXSpr_Mat *mat = m_cache->findMat(id_mat);
        it = m_prices.insert(key, mat ? MatColorPrice(*mat, id_color) : TMatPrice{});
    }
    return *it;
}
