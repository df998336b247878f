#pragma once

// Prices asked again and again during one product recalculation: every row
// of a material in a colour asks for the same price, and the books cannot
// change while a recalculation runs (the cache is made current between the
// program's events). While a memo lives on a thread, MatColorPrice by id
// answers from it for the cache that was current when it began; another
// cache is read as before. Memos nest; the inner one serves until it ends.

#include "model/MatPrice.h"

#include <QtGlobal>

#include <array>

class MatPriceMemo
{
public:
    MatPriceMemo();
    ~MatPriceMemo();
    MatPriceMemo(const MatPriceMemo &) = delete;
    MatPriceMemo &operator=(const MatPriceMemo &) = delete;

    // The memo serving `cache` on this thread; null when there is none.
    static MatPriceMemo *serving(const SprCache &cache);

    // The price of the cached material in the colour, looked up once.
    TMatPrice price(int id_mat, int id_color);

private:
    struct Entry
    {
        quint64 key;
        TMatPrice price;
    };

    const SprCache *m_cache;
    MatPriceMemo *m_previous;
    // A product holds some dozens of materials in their colours; a short
    // list read through costs less than a hash built anew for every
    // recalculation. Prices beyond it are looked up each time.
    std::array<Entry, 64> m_entries;
    std::size_t m_count = 0;
};
