// The reference cache's load (SprCache::load) against a plain fetch of the
// rows it reads through the Firebird layer, on an embedded database made from
// the configured creation script and filled here with 3,000 colours (plain,
// two-sided, laminations and a RAL range), 20,000 materials with about
// 200,000 colour prices, and 50 profile systems whose settings name real
// colours. The fetch runs the load's own statements, sorted, joined and
// filtered as the load runs them, in the same transaction, reading every
// value of every row; the load's cache is let go outside its time. The two
// run in turn in every round, the first of the pair alternating, over enough
// rounds that the median of the per-round ratios holds still on a loaded
// machine; both figures and that median are printed at the end: the load
// should stay within 1.1 times the fetch, by the median and the largest round.
//
// The creation script is $ZB_BINARY_DIR/sql/basa.sql, or sql/basa.sql beside
// the build's bench folder.

#include "bench/RefCacheBooks.h"
#include "bench/Rounds.h"
#include "model/SprCache.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace refcachebooks;

// The statements the load runs (SprCacheLoader, in its order), so that the
// fetch reads the very rows, sorted and joined as the load has them.
const QStringList kLoadStatements = {
    "select id_val, name, short_name from spr_val",
    "select id_val, fdate, kurs from spr_val_kurs order by id_val, fdate",
    "select c.*, c_in.color color_in, c_out.color color_out from spr_color c left join spr_color c_in on "
    "c.id_color_in = c_in.id_color left join spr_color c_out on c.id_color_out = c_out.id_color",
    "select * from SPR_TIP_GROUP_MAT",
    "select m.*,g.prc_unit from spr_mat m left join SPR_MAT_GROUP g on g.id_group = m.id_group  order by m.id_mat",
    "select mz.id_mat, c.id_color, g3.kod, mz.zena from spr_mat_zena mz join spr_color_group3 g3 on "
    "g3.id_group = mz.id_group_color and g3.id_group_zena = mz.id_group_zena join spr_color c on "
    "c.id_color = g3.id_color order by mz.id_mat, c.name",
    "select * from SPR_ZAPOLN_ZAG order by ID_ZAPOLN",
    "select * from SPR_ZAPOLN_CNT order by id_zapoln, id_str",
    "select * from RSH_PARAM_NAME order by ID_PARAM_NAME",
    "select * from RSH_PARAM_VALUE",
    "select * from SPR_ZAPOLN_ELEM order by ID_ZAPOLN_ELEM",
    "select * from SPR_ZAPOLN_ELEM_SPEC order by ID_ZAPOLN_ELEM, ID_STR",
    "select * from spr_mosk_zag order by name",
    "select * from spr_mosk_cnt",
    "select p.*, pn.name, pv.fvalue from spr_rsh_param_prim p left join rsh_param_name pn on "
    "p.id_param_name = pn.id_param_name left join rsh_param_value pv on pv.id_param_name = "
    "p.id_param_name and pv.id_param_value = p.id_param_value where p.id_sys = 0 and p.vid =7",
    "select * from spr_rsh_kompl_zag order by id_kompl",
    "select kc.id_kompl, kc.id_kompl_cnt, kc.id_mat, kc.id_color, kc.norma, kc.vid_rsh  from SPR_RSH_KOMPL_CNT kc",
    "select kcp.id_kompl, kcp.id_kompl_cnt, kcp.id_kompl_str, kcp.id_param_name, kcp.id_param_value, "
    "pn.name param_name, pv.fvalue param_value  from SPR_RSH_KOMPL_CNT_PARAMS kcp join RSH_PARAM_NAME pn "
    "on kcp.id_param_name=pn.id_param_name join RSH_PARAM_VALUE pv on kcp.id_param_name=pv.id_param_name "
    "and kcp.id_param_value=pv.id_param_value",
    "select a.*,g.razmer from AKS_NABOR_ZAG a left join aks_nabor_group g on g.id_group = a.id_group "
    "order by a.id_nabor",
    "select * from AKS_NABOR_CNT",
    "select p.*, pn.name, pv.fvalue from spr_rsh_param_prim p left join rsh_param_name pn on "
    "p.id_param_name = pn.id_param_name  left join rsh_param_value pv on pv.id_param_name = "
    "p.id_param_name and pv.id_param_value = p.id_param_value  where p.id_sys = 0 and p.vid = 6",
    "select * from RSH_SPR_TIP_FURN order by id_tip_furn",
    "select * from RSH_SPR_TIP_FURN_VAR order by id_tip_furn, id_var",
    "select * from RSH_SPR_TIP_FURN_ELEM order by n_stor",
    "select * from RSH_STR_FURNS order by id_group, id_upper",
    "select * from RSH_STR_FURNS_ELEMS",
    "select * from RSH_STR_FURNS_PARAMS",
    "select * from RSH_STR_FURNS_PRIM",
    "select * from RSH_STR_FURNS_KOMPL",
    "select * from SPR_PR_SYS_GROUP order by id_group",
    "select * from spr_pr_sys order by id_sys",
    "select * from SPR_PR_SYS_PROFILS order by idx",
    "select * from SPR_SYSPROFILS_SPEC",
    "select * from SPR_RSH_ZAPOLN_ZAG order by idx",
    "select * from SPR_RSH_ZAPOLN_ELEM",
    "select * from SPR_RSH_ZAPOLN_SPEC",
    "select * from SPR_PR_SYS_PARAMS",
    "select * from SPR_RSH_PRIL_ZAG order by idx",
    "select * from SPR_RSH_PRIL_MAT",
    "select * from SPR_RSH_PRIL_CNT",
    "select * from SPR_RSH_SOED_ZAG order by idx",
    "select * from SPR_RSH_SOED_CNT",
    "select * from SPR_RSH_SOED_SPEC",
    "select * from SPR_PR_SYS_VST_ZAG order by id_por",
    "select * from SPR_PR_SYS_VST_SPEC",
    "select * from SPR_SYS_FURNS order by idx",
    "select * from SPR_RSH_SYS_MONT order by idx",
    "select * from SPR_RSH_SYS_MONT_SPEC",
    "select * from SPR_RSH_PARAM_PRIM",
};

QString creationScript(const char *argv0)
{
    const QString dir = qEnvironmentVariable("ZB_BINARY_DIR");
    if (!dir.isEmpty())
        return dir + QStringLiteral("/sql/basa.sql");
    return QFileInfo(QString::fromLocal8Bit(argv0)).absoluteDir().filePath(QStringLiteral("../sql/basa.sql"));
}

struct Setup
{
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<fb::Transaction> tr;
};

Setup &setup(const char *argv0 = nullptr)
{
    static Setup *s = [argv0] {
        auto *s = new Setup;
        s->db = std::make_unique<TempDatabase>(creationScript(argv0));
        fill(s->db->connection());
        s->tr = std::make_unique<fb::Transaction>(s->db->connection());
        return s;
    }();
    return *s;
}

// Bytes of the heap in use, mapped blocks included.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The heap the last loaded cache held: what letting it go gave back.
size_t g_cacheBytes = 0;

double load()
{
    std::shared_ptr<const SprCache> cache;
    const double seconds = rounds::Timed([&cache] { cache = SprCache::load(*setup().tr, QDate(2023, 6, 15)); });
    const SprBooks &books = cache->books();
    if (books.mats.size() != kMaterials || books.systems.size() != kSystems || books.colors.size() != kColors)
        throw std::runtime_error("the cache did not load every colour, material and system");
    // Freed outside the timing: a reload frees the old cache after the swap.
    const size_t held = heapInUse();
    cache.reset();
    g_cacheBytes = held - heapInUse();
    return seconds;
}

double plainFetch()
{
    return rounds::Timed([] {
        for (const QString &sql : kLoadStatements) {
            fb::Query q(*setup().tr, sql);
            q.execute();
            const int fields = q.fieldCount();
            while (q.next())
                for (int i = 0; i < fields; ++i)
                    benchmark::DoNotOptimize(q.value(i));
        }
    });
}

// The load and the plain fetch in turn in every round, the first of the
// pair alternating.
void BM_LoadAndFetch(benchmark::State &state)
{
    rounds::Run(state, "refcache", {{"load", load}, {"fetch", plainFetch}});
}

BENCHMARK(BM_LoadAndFetch)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintSummary()
{
    rounds::PrintRatioGoal(std::to_string(kColors) + " colours, " + std::to_string(kMaterials) + " materials, " +
                           std::to_string(kSystems) + " systems: the load against a plain fetch of its rows",
                       "refcache", "load", "fetch", 1.1);
    std::printf("  the loaded cache holds %.1f MB of the heap\n", double(g_cacheBytes) / (1024.0 * 1024.0));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        setup(argv[0]);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(e.sql()));
        return 1;
    }
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
