#pragma once

// A hook table: a struct of std::function members through which a lower
// library reaches a higher one. The program owns each table and passes it to
// what calls it; an empty member is a seam nobody filled. Every table lists
// its members once, beside them, so that the program can say which are empty:
//
//   struct TMyHooks
//   {
//       std::function<void()> Refresh;
//       std::function<bool()> Ready;
//       static constexpr auto Hooks() { return std::tuple{ZB_HOOK(TMyHooks, Refresh), ZB_HOOK(TMyHooks, Ready)}; }
//   };
//
// EmptyHooks refuses to compile for a table whose list misses a member or
// names one twice, and for a table holding anything but std::function.

#include <QLatin1String>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace hooktable_detail {
template <class Fn>
inline constexpr bool IsFunction = false;
template <class Signature>
inline constexpr bool IsFunction<std::function<Signature>> = true;

} // namespace hooktable_detail

template <class Table, class Fn>
struct THook
{
    static_assert(hooktable_detail::IsFunction<Fn>, "a hook table holds std::function members only");

    const char *name;
    Fn Table::*member;
};

#define ZB_HOOK(Table, member) THook<Table, decltype(Table::member)>{#member, &Table::member}

namespace hooktable_detail {

template <class Tuple, std::size_t... I>
constexpr bool DistinctNames(const Tuple &hooks, std::index_sequence<I...>)
{
    const std::string_view names[] = {std::string_view(std::get<I>(hooks).name)...};
    for (std::size_t i = 0; i < sizeof...(I); ++i)
        for (std::size_t j = i + 1; j < sizeof...(I); ++j)
            if (names[i] == names[j])
                return false;
    return true;
}

} // namespace hooktable_detail

// True when the table's Hooks() names every member once: as many distinct
// names as the table holds std::function members, and nothing else.
template <class Table>
constexpr bool HooksListed()
{
    constexpr auto hooks = Table::Hooks();
    using Hooks = std::remove_cv_t<decltype(hooks)>;
    constexpr std::size_t count = std::tuple_size_v<Hooks>;
    // Every std::function has the same size whatever its signature.
    return count * sizeof(std::function<void()>) == sizeof(Table) &&
           hooktable_detail::DistinctNames(hooks, std::make_index_sequence<count>());
}

// The names of the table's empty members, each after `prefix` and a dot
// ("LoginHooks.OpenJournals"), in the order of the table's list.
template <class Table>
QStringList EmptyHooks(const Table &table, const char *prefix)
{
    static_assert(HooksListed<Table>(), "a hook table lists each of its members once in Hooks()");
    QStringList empty;
    std::apply(
        [&](const auto &...hook) {
            (..., (table.*hook.member ? void()
                                      : empty.append(QLatin1String(prefix) + QLatin1Char('.') +
                                                     QLatin1String(hook.name))));
        },
        Table::Hooks());
    return empty;
}
