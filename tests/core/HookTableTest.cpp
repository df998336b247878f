/*
 * Pins the rule that a struct of std::function members must list each of them in its Hooks()
 * tuple. The static_asserts put HooksListed to four sample structs while compiling, so a wrong
 * answer stops the build before a test runs. The tests then fill and clear members of the one
 * complete sample and compare what EmptyHooks reports.
 */
#include "core/HookTable.h"

#include <gtest/gtest.h>

namespace {

struct TListed
{
    std::function<void()> Refresh;
    std::function<int(int)> Count;
    std::function<QString(const QString &)> Caption;
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TListed, Refresh), ZB_HOOK(TListed, Count), ZB_HOOK(TListed, Caption)};
    }
};

// A member added without its line in the list.
struct TOneForgotten
{
    std::function<void()> Refresh;
    std::function<int(int)> Count;
    static constexpr auto Hooks() { return std::tuple{ZB_HOOK(TOneForgotten, Refresh)}; }
};

// One member listed twice in place of another.
struct TOneTwice
{
    // Two entries stand against two members here, so a check that merely counted entries would let
    // this list through.
    std::function<void()> Refresh;
    std::function<void()> Close;
    static constexpr auto Hooks() { return std::tuple{ZB_HOOK(TOneTwice, Refresh), ZB_HOOK(TOneTwice, Refresh)}; }
};

// A value beside the hooks, which the list cannot name.
struct TWithValue
{
    std::function<void()> Refresh;
    int Count = 0;
    static constexpr auto Hooks() { return std::tuple{ZB_HOOK(TWithValue, Refresh)}; }
};

static_assert(HooksListed<TListed>());
static_assert(!HooksListed<TOneForgotten>());
static_assert(!HooksListed<TOneTwice>());
static_assert(!HooksListed<TWithValue>());

TEST(HookTable, NamesTheEmptyMembersInTheOrderOfTheList)
{
    struct Case
    {
        bool refresh, count, caption;
        QStringList empty;
    };
    // Each expected name is the given prefix, a dot and the member name. With just Count unset,
    // the second row yields "Seams.Count" alone; a full table yields an empty list.
    const Case cases[] = {
        {false, false, false, {"Seams.Refresh", "Seams.Count", "Seams.Caption"}},
        {true, false, true, {"Seams.Count"}},
        {false, true, false, {"Seams.Refresh", "Seams.Caption"}},
        {true, true, true, {}},
    };
    for (const Case &c : cases) {
        TListed table;
        if (c.refresh)
            table.Refresh = [] {};
        if (c.count)
            table.Count = [](int n) { return n; };
        if (c.caption)
            table.Caption = [](const QString &s) { return s; };
        EXPECT_EQ(EmptyHooks(table, "Seams"), c.empty) << c.empty.join(u',').toStdString();
    }
}

TEST(HookTable, AMemberEmptiedAgainCountsAsEmpty)
{
    TListed table;
    table.Refresh = [] {};
    table.Count = [](int n) { return n; };
    table.Caption = [](const QString &s) { return s; };
    // Assigning nullptr leaves a std::function without a target, the same state as one never set.
    table.Count = nullptr;
    EXPECT_EQ(EmptyHooks(table, "T"), QStringList{"T.Count"});
    table = {};
    EXPECT_EQ(EmptyHooks(table, "T").size(), 3);
}

} // namespace
