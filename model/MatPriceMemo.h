#pragma once

// Prices asked again and again: every row of a material in a colour asks for
// the same price, in one product recalculation and in the next. A cache's
// books do not change once it is built, so a price found is kept on the
// thread for the books it was found in (the cache's serial) and answers
// again until prices of other books are asked for. While a memo lives on a
// thread, MatColorPrice by id answers from the kept prices for the cache
// that was current when it began; another cache is read as before. Memos
// nest; the inner one serves until it ends.

#include "model/MatPrice.h"

#include <QtGlobal>

#include <cstdint>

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
    struct Kept;
    static Kept *keptOnThisThread();

    const SprCache *m_cache;
    std::uint64_t m_serial;
    MatPriceMemo *m_previous;
    Kept *m_kept;
};
