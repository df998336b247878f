#include "model/MatPrice.h"
#include "model/MatPriceMemo.h"

#include "model/SprCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

TQXSpr_Color Color(int id, const char *name)
{
    TQXSpr_Color c;
    c.id_color = id;
    c.name = QString::fromUtf8(name);
    return c;
}

TQXSpr_Mat Mat(int id, QList<TQXSpr_Mat_Zena> prices)
{
    TQXSpr_Mat m;
    m.id_mat = id;
    m.prices = std::move(prices);
    return m;
}

// Material 1 is priced in the program's own currency (rate 1) with a group
// markup of 1.5; material 2 in a currency at 2.5 with a markup of 1.2, and
// one of its entries has no colour. Material 1 lists colour 7 twice.
SprCache PricedBooks()
{
    SprBooks books;
    books.mats = {Mat(1, {MatZena(Color(3, "белый"), QStringLiteral("W"), 10, 1, 1.5),
                          MatZena(Color(7, "дуб"), QStringLiteral("D"), 20, 1, 1.5),
                          MatZena(Color(7, "дуб"), QStringLiteral("D2"), 99, 1, 1.5)}),
                  Mat(2, {MatZena(Color(3, "белый"), QString(), 10, 2.5, 1.2),
                          MatZena(Color(0, "не определен"), QString(), 4, 2.5, 1.2)}),
                  Mat(3, {})};
    return SprCache(std::move(books));
}

TEST(MatPrice, TheFirstEntryOfTheColourGivesCostAndSaleInTheProgramsMoney)
{
    const SprCache cache = PricedBooks();
    struct Case
    {
        const char *what;
        int id_mat;
        int id_color;
        bool found;
        double seb;
        double exp;
        const char *kod;
    };
    const Case cases[] = {
        {"own currency, one colour of several", 1, 3, true, 10, 15, "W"},
        {"a colour listed twice: the first entry", 1, 7, true, 20, 30, "D"},
        {"foreign currency: times the rate, sale times the markup", 2, 3, true, 25, 30, ""},
        {"no entry of the colour", 1, 5, false, 0, 0, nullptr},
        {"the colourless entry answers colour 0 only", 2, 0, true, 10, 12, ""},
        {"no fallback to the colourless entry", 2, 7, false, 0, 0, nullptr},
        {"a material without prices", 3, 3, false, 0, 0, nullptr},
        {"a material that is not cached", 404, 3, false, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        const TMatPrice byId = MatColorPrice(c.id_mat, c.id_color, cache);
        EXPECT_EQ(byId.found, c.found) << c.what;
        EXPECT_DOUBLE_EQ(byId.zena_seb, c.seb) << c.what;
        EXPECT_DOUBLE_EQ(byId.zena_exp, c.exp) << c.what;

        const TQXSpr_Mat *mat = cache.findMat(c.id_mat);
        const TQXSpr_Mat_Zena *entry = mat ? FindMatColorPrice(*mat, c.id_color) : nullptr;
        ASSERT_EQ(entry != nullptr, c.found) << c.what;
        if (entry) {
            EXPECT_EQ(entry->kod, QString::fromLatin1(c.kod)) << c.what;
            EXPECT_EQ(entry->color->id_color, c.id_color) << c.what;
        }
        if (mat) {
            const TMatPrice byRecord = MatColorPrice(*mat, c.id_color);
            EXPECT_EQ(byRecord.found, byId.found) << c.what;
            EXPECT_EQ(byRecord.zena_seb, byId.zena_seb) << c.what;
            EXPECT_EQ(byRecord.zena_exp, byId.zena_exp) << c.what;
        }
    }
}

TEST(MatPrice, ByIdReadsTheCurrentCacheUnlessGivenAnother)
{
    SprBooks books;
    books.mats = {Mat(1, {MatZena(Color(3, "белый"), QString(), 8, 1, 2)})};
    const SprCacheScope scope(books);
    EXPECT_DOUBLE_EQ(MatColorPrice(1, 3).zena_exp, 16);
    EXPECT_FALSE(MatColorPrice(1, 3, SprCache()).found);
}

// A memo answers as the books do, the same the second time it is asked,
// and so do prices first asked when it is full.
TEST(MatPrice, AMemoAnswersAsTheBooks)
{
    const std::shared_ptr<const SprCache> books = std::make_shared<const SprCache>(PricedBooks());
    const auto previous = SprCache::makeCurrent(books);
    const std::vector<std::pair<int, int>> early = {{1, 3}, {1, 7}, {2, 3}, {1, 5}};
    const std::vector<std::pair<int, int>> late = {{2, 0}, {2, 7}, {3, 3}, {404, 3}};
    {
        MatPriceMemo memo;
        const auto ask = [&](const std::vector<std::pair<int, int>> &asks) {
            for (const auto &[id_mat, id_color] : asks) {
                const TQXSpr_Mat *mat = books->findMat(id_mat);
                const TMatPrice expected = mat ? MatColorPrice(*mat, id_color) : TMatPrice{};
                const TMatPrice memoised = MatColorPrice(id_mat, id_color);
                EXPECT_EQ(memoised.found, expected.found) << id_mat << " " << id_color;
                EXPECT_EQ(memoised.zena_seb, expected.zena_seb) << id_mat << " " << id_color;
                EXPECT_EQ(memoised.zena_exp, expected.zena_exp) << id_mat << " " << id_color;
            }
        };
        ask(early);
        for (int id_mat = 1000; id_mat < 1200; ++id_mat)
            EXPECT_FALSE(MatColorPrice(id_mat, 3).found);
        for (int round = 0; round < 2; ++round) {
            ask(early);
            ask(late);
        }
    }
    SprCache::makeCurrent(previous);
}

// A memo serves the cache that was current when it began, and only while it
// lives: books loaded afterwards price by their own entries.
TEST(MatPrice, AMemoServesItsOwnCacheOnlyWhileItLives)
{
    const auto pricedAt = [](double zena) {
        SprBooks books;
        books.mats = {Mat(1, {MatZena(Color(3, "белый"), QString(), zena, 1, 1)})};
        return std::make_shared<const SprCache>(std::move(books));
    };
    const auto previous = SprCache::makeCurrent(pricedAt(10));
    {
        MatPriceMemo outer;
        EXPECT_EQ(MatColorPrice(1, 3).zena_seb, 10);
        const SprCache other = SprCache(SprBooks{});
        EXPECT_FALSE(MatColorPrice(1, 3, other).found);

        const auto outerBooks = SprCache::makeCurrent(pricedAt(20));
        EXPECT_EQ(MatColorPrice(1, 3).zena_seb, 20);
        {
            MatPriceMemo inner;
            EXPECT_EQ(MatColorPrice(1, 3).zena_seb, 20);
            EXPECT_EQ(MatColorPrice(1, 3, *outerBooks).zena_seb, 10);
        }
        SprCache::makeCurrent(outerBooks);
        EXPECT_EQ(MatColorPrice(1, 3).zena_seb, 10);
    }
    SprCache::makeCurrent(pricedAt(30));
    {
        MatPriceMemo later;
        EXPECT_EQ(MatColorPrice(1, 3).zena_seb, 30);
    }
    SprCache::makeCurrent(previous);
}

// What a memo learnt stays with the books it was learnt from: books loaded
// one after another, each in the place of the last, price by their own
// entries in memos of their own (each made where the last one was freed).
TEST(MatPrice, MemosOfBooksLoadedInTurnPriceByTheirOwnEntries)
{
    const auto previous = SprCache::makeCurrent(nullptr);
    for (int load = 1; load <= 20; ++load) {
        SprBooks books;
        books.mats = {Mat(1, {MatZena(Color(3, "белый"), QString(), load, 1, 1)})};
        SprCache::makeCurrent(nullptr);
        SprCache::makeCurrent(std::make_shared<const SprCache>(std::move(books)));
        MatPriceMemo memo;
        EXPECT_EQ(MatColorPrice(1, 3).zena_seb, load);
        EXPECT_EQ(MatColorPrice(1, 3).zena_seb, load);
    }
    SprCache::makeCurrent(previous);
}

} // namespace
