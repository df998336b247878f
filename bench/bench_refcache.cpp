// The reference cache's load (LoadAllSpr) against a plain fetch of the same
// tables through the Firebird layer, on an embedded database made from the
// configured creation script and filled here with 20,000 materials and 50
// profile systems with their settings. Both figures and their ratio are
// printed at the end.
//
// The creation script is $ZB_BINARY_DIR/sql/basa.sql, or sql/basa.sql beside
// the build's bench folder.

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

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kMaterials = 20000;
constexpr int kSystems = 50;
constexpr int kColors = 60;
constexpr int kParams = 30;
constexpr int kTipFurn = 5;
constexpr int kVarsPerTip = 4;
constexpr int kKits = 5;

// Every table LoadAllSpr reads.
const QStringList kTables = {
    "SPR_VAL", "SPR_VAL_KURS", "SPR_COLOR", "SPR_TIP_GROUP_MAT", "SPR_MAT", "SPR_MAT_GROUP", "SPR_MAT_ZENA",
    "SPR_COLOR_GROUP3", "SPR_ZAPOLN_ZAG", "SPR_ZAPOLN_CNT", "RSH_PARAM_NAME", "RSH_PARAM_VALUE", "SPR_ZAPOLN_ELEM",
    "SPR_ZAPOLN_ELEM_SPEC", "SPR_MOSK_ZAG", "SPR_MOSK_CNT", "RSH_SPR_TIP_FURN", "RSH_SPR_TIP_FURN_VAR",
    "RSH_SPR_TIP_FURN_ELEM", "RSH_STR_FURNS", "RSH_STR_FURNS_ELEMS", "RSH_STR_FURNS_PARAMS", "RSH_STR_FURNS_PRIM",
    "RSH_STR_FURNS_KOMPL", "SPR_RSH_KOMPL_ZAG", "SPR_RSH_KOMPL_CNT", "SPR_RSH_KOMPL_CNT_PARAMS", "SPR_PR_SYS_GROUP",
    "SPR_PR_SYS", "SPR_PR_SYS_PROFILS", "SPR_SYSPROFILS_SPEC", "SPR_RSH_ZAPOLN_ZAG", "SPR_RSH_ZAPOLN_ELEM",
    "SPR_RSH_ZAPOLN_SPEC", "SPR_PR_SYS_PARAMS", "SPR_RSH_PRIL_ZAG", "SPR_RSH_PRIL_MAT", "SPR_RSH_PRIL_CNT",
    "SPR_RSH_SOED_ZAG", "SPR_RSH_SOED_CNT", "SPR_RSH_SOED_SPEC", "SPR_PR_SYS_VST_ZAG", "SPR_PR_SYS_VST_SPEC",
    "SPR_SYS_FURNS", "SPR_RSH_SYS_MONT", "SPR_RSH_SYS_MONT_SPEC", "SPR_RSH_PARAM_PRIM",
};

QString creationScript(const char *argv0)
{
    const QString dir = qEnvironmentVariable("ZB_BINARY_DIR");
    if (!dir.isEmpty())
        return dir + QStringLiteral("/sql/basa.sql");
    return QFileInfo(QString::fromLocal8Bit(argv0)).absoluteDir().filePath(QStringLiteral("../sql/basa.sql"));
}

// Inserts rows through one prepared statement per table.
class Inserter
{
public:
    Inserter(fb::Transaction &tr, const QString &table, const QStringList &columns) : m_columns(columns)
    {
        QStringList params;
        for (const QString &c : columns)
            params << QLatin1Char(':') + c;
        m_query = std::make_unique<fb::Query>(tr, QStringLiteral("insert into %1 (%2) values (%3)")
                                                      .arg(table, columns.join(QLatin1Char(',')),
                                                           params.join(QLatin1Char(','))));
    }
    void operator()(const QVariantList &values)
    {
        for (int i = 0; i < m_columns.size(); ++i)
            m_query->setParam(m_columns[i], values.value(i));
        m_query->execute();
    }

private:
    QStringList m_columns;
    std::unique_ptr<fb::Query> m_query;
};

// A fixed pseudo-random material id, so that runs compare.
int materialAt(int n)
{
    return int((quint64(n) * 2654435761u) % kMaterials) + 1;
}

void fill(fb::Connection &connection)
{
    fb::Transaction tr(connection);
    int seq = 0;
    const auto mat = [&] { return materialAt(++seq); };

    Inserter val(tr, "SPR_VAL", {"ID_VAL", "SHORT_NAME", "NAME"});
    Inserter kurs(tr, "SPR_VAL_KURS", {"ID_VAL", "FDATE", "KURS"});
    for (int v = 1; v <= 3; ++v) {
        val({v, QStringLiteral("V%1").arg(v), QStringLiteral("Валюта %1").arg(v)});
        for (int month = 1; month <= 12; ++month)
            kurs({v, QDate(2023, month, 1), 10.0 * v + month});
    }
    Inserter color(tr, "SPR_COLOR", {"ID_COLOR", "NAME", "VID", "COLOR", "ID_COLOR_IN", "ID_COLOR_OUT"});
    for (int c = 1; c <= kColors; ++c)
        color({c, QStringLiteral("Цвет %1").arg(c), c % 10 == 0 ? 1 : 0, c * 4099, 1, c % 10 == 0 ? 2 : 0});
    Inserter group3(tr, "SPR_COLOR_GROUP3", {"ID_GROUP", "ID_GROUP_ZENA", "ID_COLOR", "KOD"});
    group3({1, 1, 1, "W"});
    for (int c = 2; c <= 5; ++c)
        group3({1, 2, c, QStringLiteral("L%1").arg(c)});
    Inserter matGroup(tr, "SPR_MAT_GROUP", {"ID_GROUP", "NAME", "PRC_UNIT"});
    for (int g = 1; g <= 10; ++g)
        matGroup({g, QStringLiteral("Группа %1").arg(g), 1 + g / 10.0});
    Inserter tipGroup(tr, "SPR_TIP_GROUP_MAT", {"ID_TIP_GROUP", "NAME"});
    for (int g = 1; g <= 5; ++g)
        tipGroup({g, QStringLiteral("Тип %1").arg(g)});

    // Every material has a white price; every fourth also one for four
    // laminated colours.
    Inserter material(tr, "SPR_MAT", {"ID_MAT", "ART", "NAME", "TIP_MAT", "TYPEL", "ID_GROUP", "UNIT", "KOEFF",
                                      "TIP_RAZMER", "ID_VAL", "MASSA", "H_PROF", "L", "NAPLAV", "W", "KOMMENT"});
    Inserter zena(tr, "SPR_MAT_ZENA", {"ID_MAT", "ID_GROUP_COLOR", "ID_GROUP_ZENA", "ZENA"});
    for (int m = 1; m <= kMaterials; ++m) {
        material({m, QStringLiteral("ART-%1").arg(m), QStringLiteral("Материал %1").arg(m), m % 4, m % 6, m % 10 + 1,
                  "м", 1.0, m % 3, m % 3 + 1, 0.5 + m % 7, 60.0, 6000, m % 2 ? 0.0 : 8.0, 60 + m % 20,
                  QStringLiteral("комментарий %1").arg(m)});
        zena({m, 1, 1, 1.0 + m % 100});
        if (m % 4 == 0)
            zena({m, 1, 2, 2.0 + m % 100});
    }

    Inserter zapZag(tr, "SPR_ZAPOLN_ZAG", {"ID_ZAPOLN", "NAME"});
    Inserter zapCnt(tr, "SPR_ZAPOLN_CNT", {"ID_ZAPOLN", "ID_STR", "ID_MAT", "ID_COLOR", "VID"});
    Inserter zapElem(tr, "SPR_ZAPOLN_ELEM", {"ID_ZAPOLN_ELEM", "ID_MAT", "ID_COLOR", "NAME", "VID", "W_MIN", "W_MAX"});
    Inserter zapElemSpec(tr, "SPR_ZAPOLN_ELEM_SPEC", {"ID_ZAPOLN_ELEM", "ID_STR", "ID_MAT", "ID_COLOR", "KOL"});
    for (int z = 1; z <= 20; ++z) {
        zapZag({z, QStringLiteral("Заполнение %1").arg(z)});
        zapElem({z, mat(), 0, QStringLiteral("Элемент %1").arg(z), 1, 0, 3000});
        for (int s = 1; s <= 3; ++s)
            zapCnt({z, s, mat(), 0, s % 2 + 1});
        for (int s = 1; s <= 2; ++s)
            zapElemSpec({z, s, mat(), 0, 1.0});
    }

    Inserter paramName(tr, "RSH_PARAM_NAME", {"ID_PARAM_NAME", "NAME", "IS_HIDE"});
    Inserter paramValue(tr, "RSH_PARAM_VALUE", {"ID_PARAM_VALUE", "ID_PARAM_NAME", "FVALUE"});
    for (int p = 1; p <= kParams; ++p) {
        paramName({p, QStringLiteral("Параметр %1").arg(p), "F"});
        for (int v = 1; v <= 5; ++v)
            paramValue({p * 10 + v, p, QStringLiteral("Значение %1").arg(v)});
    }
    const auto param = [](int n) { return n % kParams + 1; };
    const auto value = [](int n) { return (n % kParams + 1) * 10 + n % 5 + 1; };

    Inserter moskZag(tr, "SPR_MOSK_ZAG", {"ID_MOSK", "NAME", "DELTA_W", "DELTA_H"});
    Inserter moskCnt(tr, "SPR_MOSK_CNT", {"ID_MOSK", "ID_MOSK_STR", "ID_MAT", "ID_COLOR", "NORMA", "KOEFF"});
    for (int k = 1; k <= 5; ++k) {
        moskZag({k, QStringLiteral("Сетка %1").arg(k), 30, 30});
        for (int s = 1; s <= 3; ++s)
            moskCnt({k, s, mat(), 1, 1.0, 0.0});
    }

    Inserter komplZag(tr, "SPR_RSH_KOMPL_ZAG", {"ID_KOMPL", "NAME"});
    Inserter komplCnt(tr, "SPR_RSH_KOMPL_CNT", {"ID_KOMPL", "ID_KOMPL_CNT", "ID_MAT", "ID_COLOR", "NORMA", "VID_RSH"});
    for (int k = 1; k <= kKits; ++k) {
        komplZag({k, QStringLiteral("Комплект %1").arg(k)});
        for (int s = 1; s <= 3; ++s)
            komplCnt({k, s, mat(), 1, 1.0, 1});
    }

    Inserter tipFurn(tr, "RSH_SPR_TIP_FURN", {"ID_TIP_FURN", "NAME"});
    Inserter furnVar(tr, "RSH_SPR_TIP_FURN_VAR", {"ID_TIP_FURN", "ID_VAR", "NAME", "ID_TIP", "CNT_STOR", "STOR_RUCH",
                                                  "IS_SLIDING", "ID_PARAM_NAME_SIDE", "ID_PARAM_VALUE_LEFT"});
    Inserter furnElem(tr, "RSH_SPR_TIP_FURN_ELEM", {"ID_FURN", "ID_VAR", "N_STOR", "W_MIN", "W_MAX", "IS_ROTATE"});
    Inserter furnStr(tr, "RSH_STR_FURNS", {"ID_FURN", "ID_FURN_VAR", "IDX", "ID_GROUP", "ID_UPPER", "GROUP_NAME",
                                           "KOL", "ID_MAT", "ID_COLOR", "VID_RSH"});
    Inserter furnElems(tr, "RSH_STR_FURNS_ELEMS", {"ID_FURN", "ID_FURN_VAR", "IDX", "ID", "ID_MAT", "ID_COLOR", "KOL"});
    Inserter furnParams(tr, "RSH_STR_FURNS_PARAMS",
                        {"ID_FURN", "ID_FURN_VAR", "IDX", "ID", "ID_PARAM_NAME", "ID_PARAM_VALUE"});
    Inserter furnPrim(tr, "RSH_STR_FURNS_PRIM", {"ID_FURN", "ID_FURN_VAR", "IDX", "N_STOR", "W_MIN", "W_MAX"});
    Inserter furnKompl(tr, "RSH_STR_FURNS_KOMPL", {"ID_FURN", "ID_FURN_VAR", "IDX", "ID", "ID_KOMPL", "KOL"});
    for (int t = 1; t <= kTipFurn; ++t) {
        tipFurn({t, QStringLiteral("Фурнитура %1").arg(t)});
        for (int v = 1; v <= kVarsPerTip; ++v) {
            furnVar({t, v, QStringLiteral("Вариант %1").arg(v), 1, 4, 2, "F", 1, 11});
            for (int side = 1; side <= 4; ++side)
                furnElem({t, v, side, 300, 1500, "F"});
            for (int idx = 1; idx <= 20; ++idx) {
                furnStr({t, v, idx, idx % 5, 0, QStringLiteral("Группа %1").arg(idx % 5), 1, mat(), 1, 1});
                for (int id = 1; id <= 2; ++id)
                    furnElems({t, v, idx, id, mat(), 1, 1.0});
                furnParams({t, v, idx, 1, param(idx), value(idx)});
                furnPrim({t, v, idx, 1, 400, 1200});
                if (idx % 5 == 0)
                    furnKompl({t, v, idx, 1, idx / 5, 1.0});
            }
        }
    }

    Inserter sysGroup(tr, "SPR_PR_SYS_GROUP", {"ID_GROUP", "ID_UPPER", "NAME"});
    sysGroup({1, 0, QStringLiteral("Системы")});
    Inserter sys(tr, "SPR_PR_SYS", {"ID_SYS", "ID_GROUP", "NAME", "VID", "IS_HIDE", "ID_COLOR", "ID_IMP", "ID_RAMA1",
                                    "ID_RAMA2", "ID_RAMA3", "ID_RAMA4", "ID_STV1", "ID_STV2", "ID_STV3", "ID_STV4",
                                    "ID_ZAPOLN"});
    Inserter profil(tr, "SPR_PR_SYS_PROFILS", {"ID_SYS", "ID_SYS_STR", "IDX", "NAME", "ID_MAT", "ID_COLOR"});
    Inserter profilSpec(tr, "SPR_SYSPROFILS_SPEC",
                        {"ID_SYS", "ID_SYS_STR", "ID_OPER", "ID_MAT", "ID_COLOR", "ID_COLOR_PROF", "KOL", "VID_RSH"});
    Inserter zapolnZag(tr, "SPR_RSH_ZAPOLN_ZAG", {"ID_SYS", "ID_SOED_ZAPOLN", "IDX", "NAME", "W_MIN", "W_MAX"});
    Inserter zapolnElem(tr, "SPR_RSH_ZAPOLN_ELEM", {"ID_SYS", "ID_SOED_ZAPOLN", "ID_STR", "ID_MAT", "ID_COLOR"});
    Inserter zapolnSpec(tr, "SPR_RSH_ZAPOLN_SPEC",
                        {"ID_SYS", "ID_SOED_ZAPOLN", "ID_STR", "ID_MAT", "ID_COLOR", "ID_MAT_PROF", "KOL"});
    Inserter sysParams(tr, "SPR_PR_SYS_PARAMS", {"ID_SYS", "ID_STR", "ID_PARAM_NAME", "ID_PARAM_VALUE"});
    Inserter prilZag(tr, "SPR_RSH_PRIL_ZAG", {"ID_SYS", "ID_PRIL", "VID", "IDX", "NAME"});
    Inserter prilMat(tr, "SPR_RSH_PRIL_MAT", {"ID_SYS", "ID_PRIL", "ID", "VID", "ID_MAT", "ID_COLOR"});
    Inserter prilCnt(tr, "SPR_RSH_PRIL_CNT", {"ID_SYS", "ID_PRIL", "ID_STR", "ID_MAT", "ID_COLOR", "KOL"});
    Inserter soedZag(tr, "SPR_RSH_SOED_ZAG", {"ID_SYS", "ID_SOED", "TIP", "IDX", "NAME", "ALP_MIN", "ALP_MAX"});
    Inserter soedCnt(tr, "SPR_RSH_SOED_CNT", {"ID_SYS", "ID_SOED", "ID_STR", "IDX_ART", "ID_MAT", "ID_COLOR"});
    Inserter soedSpec(tr, "SPR_RSH_SOED_SPEC", {"ID_SYS", "ID_SOED", "ID_OPER", "ID_MAT", "ID_COLOR", "KOL"});
    Inserter vstZag(tr, "SPR_PR_SYS_VST_ZAG", {"ID_SYS", "ID_VST", "ID_POR", "NAME"});
    Inserter vstSpec(tr, "SPR_PR_SYS_VST_SPEC", {"ID_SYS", "ID_VST", "ID_STR", "ID_MAT", "ID_COLOR", "KOL"});
    Inserter sysFurns(tr, "SPR_SYS_FURNS", {"ID_SYS", "ID_TIP_FURN", "ID_VAR", "IDX"});
    Inserter montZag(tr, "SPR_RSH_SYS_MONT", {"ID_SYS", "ID_MONT", "IDX", "NAME"});
    Inserter montSpec(tr, "SPR_RSH_SYS_MONT_SPEC",
                      {"ID_SYS", "ID_MONT", "ID_STR", "PRIM_ID_MAT", "ID_MAT", "ID_COLOR", "KOL"});
    Inserter prim(tr, "SPR_RSH_PARAM_PRIM",
                  {"ID_SYS", "VID", "ID_OBJ_ZAG", "ID_OBJ_CNT", "ID_STR", "ID_PARAM_NAME", "ID_PARAM_VALUE"});
    // One condition on every setting line.
    const auto condition = [&](int s, int vid, int zag, int cnt) {
        prim({s, vid, zag, cnt, 1, param(cnt), value(zag)});
    };
    for (int s = 1; s <= kSystems; ++s) {
        sys({s, 1, QStringLiteral("Система %1").arg(s), 0, "F", 1, mat(), mat(), mat(), mat(), mat(), mat(), mat(),
             mat(), mat(), s % 20 + 1});
        for (int p = 1; p <= 15; ++p) {
            profil({s, p, p, QStringLiteral("Профиль %1").arg(p), mat(), 0});
            for (int o = 1; o <= 4; ++o) {
                profilSpec({s, p, o, mat(), 0, 0, 1.0, 1});
                condition(s, 8, p, o);
            }
        }
        for (int z = 1; z <= 4; ++z) {
            zapolnZag({s, z, z, QStringLiteral("Стеклопакет %1").arg(z), 10 * z, 10 * z + 8});
            for (int e = 1; e <= 2; ++e)
                zapolnElem({s, z, e, mat(), 0});
            for (int l = 1; l <= 3; ++l) {
                zapolnSpec({s, z, l, mat(), 0, mat(), 1.0});
                condition(s, 1, z, l);
            }
        }
        for (int p = 1; p <= 5; ++p)
            sysParams({s, p, param(p), value(p)});
        for (int p = 1; p <= 3; ++p) {
            prilZag({s, p, 1, p, QStringLiteral("Примыкание %1").arg(p)});
            for (int m = 1; m <= 2; ++m)
                prilMat({s, p, m, m, mat(), 0});
            for (int l = 1; l <= 3; ++l) {
                prilCnt({s, p, l, mat(), 0, 1.0});
                condition(s, 2, p, l);
            }
        }
        for (int j = 1; j <= 12; ++j) {
            soedZag({s, j, 10 + j % 9, j, QStringLiteral("Соединение %1").arg(j), 0, 0});
            for (int c = 1; c <= 2; ++c)
                soedCnt({s, j, c, c, mat(), 0});
            for (int o = 1; o <= 4; ++o) {
                soedSpec({s, j, o, mat(), 0, 1.0});
                condition(s, 3, j, o);
            }
        }
        for (int v = 1; v <= 3; ++v) {
            vstZag({s, v, v, QStringLiteral("Вставка %1").arg(v)});
            for (int l = 1; l <= 3; ++l) {
                vstSpec({s, v, l, mat(), 0, 1});
                condition(s, 4, v, l);
            }
        }
        for (int f = 1; f <= 5; ++f)
            sysFurns({s, (s + f) % kTipFurn + 1, f % kVarsPerTip + 1, f});
        for (int m = 1; m <= 3; ++m) {
            montZag({s, m, m, QStringLiteral("Монтаж %1").arg(m)});
            for (int l = 1; l <= 4; ++l) {
                montSpec({s, m, l, mat(), mat(), 0, 1});
                condition(s, 5, m, l);
            }
        }
    }
    tr.commit();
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

std::map<std::string, double> &seconds()
{
    static std::map<std::string, double> s;
    return s;
}

void BM_LoadAllSpr(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LoadAllSpr(*setup().tr);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    if (SprMatList.size() < kMaterials || SprSysList.size() != kSystems)
        state.SkipWithError("the cache did not load every material and system");
    state.counters["materials"] = double(SprMatList.size());
    seconds()["load"] = total / double(state.iterations());
}

void BM_PlainFetch(benchmark::State &state)
{
    double total = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const QString &table : kTables) {
            fb::Query q(*setup().tr, QStringLiteral("select * from ") + table);
            q.execute();
            const int fields = q.fieldCount();
            while (q.next()) {
                for (int i = 0; i < fields; ++i)
                    benchmark::DoNotOptimize(q.value(i));
                ++rows;
            }
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    state.counters["rows"] = double(rows);
    seconds()["fetch"] = total / double(state.iterations());
}

BENCHMARK(BM_PlainFetch)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAllSpr)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void printSummary()
{
    const auto &s = seconds();
    const auto load = s.find("load");
    const auto fetch = s.find("fetch");
    if (load == s.end() || fetch == s.end() || fetch->second <= 0)
        return;
    std::printf("%d materials, %d systems: LoadAllSpr %.0f ms, plain fetch of its tables %.0f ms, load/fetch %.2f\n",
                kMaterials, kSystems, load->second * 1000, fetch->second * 1000, load->second / fetch->second);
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
    SprCacheTransaction = nullptr;
    benchmark::Shutdown();
    printSummary();
    return 0;
}
