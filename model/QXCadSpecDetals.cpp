#include "model/QXCadSpecDetals.h"

#include <bit>
#include <cstring>
#include <cstdint>
#include <tuple>
#include <utility>

namespace {

template <typename PerUnit> double Sum(const QList<TQXCadSpecDetals> &rows, PerUnit perUnit)
{
    double total = 0;
    for (const TQXCadSpecDetals &row : rows)
        total += row.kol * row.koeff * perUnit(row);
    return total;
}

// Shares: scalars equal to the bit (0 and -0 differ), texts and lists the
// same data. The records are taken apart by structured bindings, which stop
// compiling when a member is added or removed.
bool Shares(int a, int b)
{
    return a == b;
}

bool Shares(bool a, bool b)
{
    return a == b;
}

bool Shares(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The same characters where they lie; a null text has none (constData()
// would stand the empty text in for it, at the price of a test per text).
bool Shares(const QString &a, const QString &b)
{
    return a.size() == b.size() && a.data_ptr().data() == b.data_ptr().data();
}

template <typename T> bool Shares(const QList<T> &a, const QList<T> &b)
{
    return a.size() == b.size() && a.constData() == b.constData();
}

template <typename T, std::size_t N> bool Shares(const std::array<T, N> &a, const std::array<T, N> &b)
{
    for (std::size_t i = 0; i < N; ++i)
        if (!Shares(a[i], b[i]))
            return false;
    return true;
}

template <typename... A> bool SharesAll(const std::tuple<A...> &a, const std::tuple<A...> &b);

auto Members(const TQXSpr_Color &c)
{
    const auto &[vid, id_color, color, id_color_in, id_color_out, name, color_in, color_out] = c;
    return std::tie(vid, id_color, color, id_color_in, id_color_out, name, color_in, color_out);
}

auto Members(const TQXSpr_Color_Group1 &g)
{
    const auto &[id_group, name, groups] = g;
    return std::tie(id_group, name, groups);
}

auto Members(const TQXSpr_Mat &m)
{
    const auto &[id_val, id_mat, id_group, name, unit, unit2, art, kod_so, duble_raskr, typel, w, l, h_prof,
                 is_mont, komment, tip_mat, vid_tip_mat, id_pred, tip_razmer, koeff, naplav, massa, color_group,
                 mat_tips, prices] = m;
    return std::tie(id_val, id_mat, id_group, name, unit, unit2, art, kod_so, duble_raskr, typel, w, l, h_prof,
                    is_mont, komment, tip_mat, vid_tip_mat, id_pred, tip_razmer, koeff, naplav, massa, color_group,
                    mat_tips, prices);
}

auto Members(const TQXCadSpecDetals &r)
{
    const auto &[spr_vid, id_obj, qty, mat, color, kol, koeff, zena_seb, zena_exp, w, h, alp1, alp2, radius,
                 extra_reals, more180, extra_ints, vid_name, obj_name, row_name] = r;
    return std::tie(spr_vid, id_obj, qty, mat, color, kol, koeff, zena_seb, zena_exp, w, h, alp1, alp2, radius,
                    extra_reals, more180, extra_ints, vid_name, obj_name, row_name);
}

template <typename Record>
    requires requires(const Record &r) { Members(r); }
bool Shares(const Record &a, const Record &b)
{
    // Records the same byte for byte hold the same values and the same texts
    // and lists; most records come so (copies whose padding came along too),
    // one comparison instead of one per member.
    if (std::memcmp(static_cast<const void *>(&a), static_cast<const void *>(&b), sizeof(Record)) == 0)
        return true;
    return SharesAll(Members(a), Members(b));
}

// One record held by both (or neither holds one), else records that share
// their values.
template <typename T> bool Shares(const SharedRecord<T> &a, const SharedRecord<T> &b)
{
    return &a.get() == &b.get() || Shares(a.get(), b.get());
}

template <typename... A> bool SharesAll(const std::tuple<A...> &a, const std::tuple<A...> &b)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (Shares(std::get<I>(a), std::get<I>(b)) && ...);
    }(std::index_sequence_for<A...>{});
}

} // namespace

bool SharesRow(const TQXCadSpecDetals &a, const TQXCadSpecDetals &b)
{
    return Shares(a, b);
}

bool SharesMat(const TQXSpr_Mat &a, const TQXSpr_Mat &b)
{
    return Shares(a, b);
}

bool SharesColor(const TQXSpr_Color &a, const TQXSpr_Color &b)
{
    return Shares(a, b);
}

double SpecDetalsPrice(const QList<TQXCadSpecDetals> &rows)
{
    return Sum(rows, [](const TQXCadSpecDetals &row) { return row.zena_exp; });
}

double SpecDetalsCost(const QList<TQXCadSpecDetals> &rows)
{
    return Sum(rows, [](const TQXCadSpecDetals &row) { return row.zena_seb; });
}

double SpecDetalsWeight(const QList<TQXCadSpecDetals> &rows)
{
    return Sum(rows, [](const TQXCadSpecDetals &row) { return row.mat->massa; });
}
