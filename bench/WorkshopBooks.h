#pragma once

// The reference books of a test fixture grown to a workshop's size, for the
// benchmarks that recalculate products: a workshop prices its profiles in
// dozens of colours and keeps hundreds of filling elements and materials
// with thousands of prices, where the fixture holds a few of each. The
// records added have ids of their own that no product of the fixture uses,
// so every product calculates as before; the filling elements and the
// prices come before the fixture's own, so that whatever scans them walks
// past a workshop's worth first.
//
//   workshopbooks::Grown grown; // after the fixture's books were loaded

#include "model/SprCache.h"

#include <QString>

#include <memory>

namespace workshopbooks {

constexpr int kColors = 40;
constexpr int kMats = 600;
constexpr int kPricesPerMat = 6;
constexpr int kZapolnElems = 400;
constexpr int kFirstId = 100000;

inline TQXSpr_Color Color(int i)
{
    TQXSpr_Color c;
    c.id_color = kFirstId + i;
    c.color = 0x102030 + i * 0x010305;
    c.name = QStringLiteral("Ламинация %1 «%2»").arg(i + 1).arg(i % 2 ? QStringLiteral("дуб") : QStringLiteral("орех"));
    return c;
}

inline TQXSpr_Mat_Zena Price(int color, double zena)
{
    TQXSpr_Mat_Zena p;
    p.color = Color(color);
    p.zena_seb = zena;
    p.zena_exp = zena * 1.35;
    p.kod = QStringLiteral("Г%1").arg(color % 7 + 1);
    return p;
}

inline SprBooks Grow(SprBooks books)
{
    for (int i = 0; i < kColors; ++i)
        books.colors.append(Color(i));
    // The fixture's materials priced in the workshop's colours too.
    for (TQXSpr_Mat &mat : books.mats) {
        QList<TQXSpr_Mat_Zena> prices;
        for (int c = 0; c < kColors; ++c)
            prices.append(Price(c, 100 + mat.id_mat + c));
        prices.append(mat.prices);
        mat.prices = std::move(prices);
    }
    QList<TQXSpr_Mat> mats;
    for (int i = 0; i < kMats; ++i) {
        TQXSpr_Mat m;
        m.id_mat = kFirstId + i;
        m.id_val = books.mats.isEmpty() ? 0 : books.mats.first().id_val;
        m.name = QStringLiteral("Материал %1 (%2 мм)").arg(i + 1).arg(4 + i % 40);
        m.art = QStringLiteral("АРТ-%1-%2").arg(i * 7919 % 100000, 5, 10, QLatin1Char('0')).arg(i % 13);
        m.unit = i % 3 ? QStringLiteral("м") : QStringLiteral("м2");
        m.tip_razmer = i % 3 ? 1 : 2;
        m.l = 4 + i % 40;
        for (int c = 0; c < kPricesPerMat; ++c)
            m.prices.append(Price((i + c) % kColors, 10 + i + c));
        mats.append(m);
    }
    QList<TQXSpr_Zapoln_Elem> elems;
    for (int i = 0; i < kZapolnElems; ++i) {
        TQXSpr_Zapoln_Elem e;
        e.id_zapoln_elem = kFirstId + i;
        e.mat = mats.at(i % kMats);
        e.name = QStringLiteral("Заполнение %1: %2").arg(i + 1).arg(e.mat.name);
        e.vid = i % 4;
        e.w_min = 0;
        e.w_max = 6000;
        elems.append(e);
    }
    books.mats.append(mats);
    elems.append(books.zapolnElems);
    books.zapolnElems = std::move(elems);
    return books;
}

// Makes the grown books current for its lifetime, then puts back the
// fixture's.
class Grown
{
public:
    Grown()
        : m_previous(SprCache::makeCurrent(
              std::make_shared<const SprCache>(Grow(SprCache::current().books()), SprCache::current().rateDate())))
    {
    }
    ~Grown() { SprCache::makeCurrent(m_previous); }
    Grown(const Grown &) = delete;
    Grown &operator=(const Grown &) = delete;

private:
    std::shared_ptr<const SprCache> m_previous;
};

} // namespace workshopbooks
