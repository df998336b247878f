#include "model/MatPriceMemo.h"

#include <array>
#include <memory>

// The prices found, by material and colour, in a table of open addressing:
// a product holds some dozens of materials in their colours, a workshop's
// day some hundreds. When half of it is taken it starts again empty.
struct MatPriceMemo::Kept
{
    struct Entry
    {
        quint64 key = 0;
        bool used = false;
        TMatPrice price;
    };

    static constexpr std::size_t kSize = 512;

    std::uint64_t serial = 0;
    std::size_t count = 0;
    std::array<Entry, kSize> entries{};

    void reset(std::uint64_t books)
    {
        serial = books;
        count = 0;
        entries.fill({});
    }

    static std::size_t slot(quint64 key) { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 55); }
};

namespace {

thread_local MatPriceMemo *t_memo = nullptr;

} // namespace

MatPriceMemo::Kept *MatPriceMemo::keptOnThisThread()
{
    thread_local std::unique_ptr<Kept> kept;
    if (!kept)
        kept = std::make_unique<Kept>();
    return kept.get();
}

MatPriceMemo::MatPriceMemo()
    : m_cache(&SprCache::current()), m_serial(m_cache->serial()), m_previous(t_memo), m_kept(keptOnThisThread())
{
    t_memo = this;
}

MatPriceMemo::~MatPriceMemo()
{
    t_memo = m_previous;
}

MatPriceMemo *MatPriceMemo::serving(const SprCache &cache)
{
    return t_memo && t_memo->m_serial == cache.serial() ? t_memo : nullptr;
}

TMatPrice MatPriceMemo::price(int id_mat, int id_color)
{
    Kept &kept = *m_kept;
    if (kept.serial != m_serial)
        kept.reset(m_serial);
    const quint64 key = quint64(quint32(id_mat)) << 32 | quint32(id_color);
    std::size_t at = Kept::slot(key);
    for (; kept.entries[at].used; at = (at + 1) % Kept::kSize)
        if (kept.entries[at].key == key)
            return kept.entries[at].price;
    const TQXSpr_Mat *mat = m_cache->findMat(id_mat);
    const TMatPrice price = mat ? MatColorPrice(*mat, id_color) : TMatPrice{};
    if (kept.count == Kept::kSize / 2) {
        kept.reset(m_serial);
        at = Kept::slot(key);
    }
    kept.entries[at] = {key, true, price};
    ++kept.count;
    return price;
}
