#include "QXIzdBuild.h"

#include "core/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace {

// Every object calculated gets one row naming its kind and id, so the
// product's gathered list shows the order in which it collected them.
class RowPerObject
{
public:
    explicit RowPerObject(TestEngine &engine) : engine_(engine)
    {
        engine_.calc = [](TCadObject &o) {
            TQXCadSpecDetals &row = o.spec_detals.emplace_back();
            row.spr_vid = o.vid;
            row.id_obj = o.id;
            return 0.0;
        };
    }
    ~RowPerObject() { engine_.calc = nullptr; }

private:
    TestEngine &engine_;
};

class IzdRecalcTest : public ::testing::Test
{
protected:
    void SetUp() override { build::SetUpProduct(izd); }

    build::StandInEngine engine;
    TQXIzd izd{&engine};
};

QList<std::pair<int, int>> KindsAndIds(const QList<TQXCadSpecDetals> &rows)
{
    QList<std::pair<int, int>> out;
    for (const TQXCadSpecDetals &row : rows)
        out.append({row.spr_vid, row.id_obj});
    return out;
}

} // namespace

TEST_F(IzdRecalcTest, GathersOwnRowsFirstThenPartsInTheirOrder)
{
    RowPerObject rows(engine);
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    TQXElem *around[4] = {r.e[0], r.e[1], r.e[2], r.e[3]};
    build::AddSash(izd, *r.kontur, around, 0, 0, 1000, 1500);

    izd.Recalc(false);

    QList<std::pair<int, int>> expected{{TCadObject::VidIzd, 0}};
    for (const auto &soed : izd.soeds)
        expected.append({TCadObject::VidSoed, soed->id});
    for (const auto &k : izd.konturs) {
        expected.append({TCadObject::VidKontur, k->id});
        for (const auto &soed : k->soeds)
            expected.append({TCadObject::VidSoed, soed->id});
        for (const auto &z : k->zapolns)
            expected.append({TCadObject::VidZapoln, z->id});
        for (const auto &e : k->elems)
            expected.append({TCadObject::VidElem, e->id});
    }
    EXPECT_EQ(KindsAndIds(izd.spec_detals), expected);
    EXPECT_EQ(izd.spec_detals.size(), 1 + 4 + 2 * (1 + 8 + 1 + 4));

    // Twice calculated is one set of rows.
    izd.Recalc(false);
    EXPECT_EQ(KindsAndIds(izd.spec_detals), expected);

    // A geometry-only run keeps the gathered rows as they were.
    izd.spec_detals.first().kol = 42;
    izd.Recalc(true);
    EXPECT_EQ(izd.spec_detals.size(), expected.size());
    EXPECT_EQ(izd.spec_detals.first().kol, 42);
}

// Rows that come again are taken over from the last list, the others
// copied: whatever changes between two runs, the product's list is its own
// rows and then its parts' in order, and a copy of the list taken before a
// run keeps what it had.
TEST_F(IzdRecalcTest, EachRunGathersTheRowsOfThatRun)
{
    // Rows per object id for the next run: how many, and the first one's amount.
    std::map<int, std::pair<int, double>> plan;
    const auto rows = [&plan](const TCadObject &o) {
        const auto [count, kol] = plan.contains(o.id) ? plan.at(o.id) : std::pair{1, 1.0};
        QList<TQXCadSpecDetals> out;
        for (int i = 0; i < count; ++i) {
            TQXCadSpecDetals &row = out.emplace_back();
            row.spr_vid = o.vid;
            row.id_obj = o.id;
            row.kol = kol + i;
            row.mat.edit().name = QStringLiteral("Рама 60");
            row.obj_name = QStringLiteral("Соединение: ") + QString::number(o.id);
        }
        return out;
    };
    engine.calc = [&rows](TCadObject &o) {
        o.spec_detals.append(rows(o));
        return 0.0;
    };
    build::Rectangle(izd, 1000, 1500);
    const int first = izd.konturs.front()->soeds.front()->id;
    const int last = izd.konturs.front()->elems.back()->id;
    const int own = izd.id;
    struct Run
    {
        const char *what;
        std::map<int, std::pair<int, double>> plan;
    };
    const Run runs[] = {
        {"first", {}},
        {"the same again", {}},
        {"one amount changes", {{first, {1, 7.5}}}},
        {"an extra row shifts the rest", {{first, {2, 7.5}}}},
        {"an object without rows", {{first, {0, 1}}, {last, {3, 2}}}},
        {"the product's own rows grow", {{own, {4, 9}}}},
        {"back to the start", {}},
    };
    for (const Run &run : runs) {
        plan = run.plan;
        const QList<TQXCadSpecDetals> before = izd.spec_detals;
        const QList<TQXCadSpecDetals> kept(before.cbegin(), before.cend());
        izd.Recalc(false);
        QList<TQXCadSpecDetals> expected = rows(izd);
        for (const auto &soed : izd.soeds)
            expected.append(rows(*soed));
        for (const auto &k : izd.konturs) {
            expected.append(rows(*k));
            for (const auto &soed : k->soeds)
                expected.append(rows(*soed));
            for (const auto &z : k->zapolns)
                expected.append(rows(*z));
            for (const auto &e : k->elems)
                expected.append(rows(*e));
        }
        EXPECT_EQ(izd.spec_detals, expected) << run.what;
        EXPECT_EQ(before, kept) << run.what;
    }
    engine.calc = nullptr;
}

// Parts whose rows came again unchanged are passed over by the gathering;
// whatever happened to the gathered list or to the parts between two runs,
// the list is again the product's rows and then its parts' in order.
TEST_F(IzdRecalcTest, AGatheringAfterTheListOrThePartsWereReplacedHoldsTheRowsOfThatRun)
{
    RowPerObject rows(engine);
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    TQXElem *around[4] = {r.e[0], r.e[1], r.e[2], r.e[3]};
    TQXKontur *sash = build::AddSash(izd, *r.kontur, around, 0, 0, 1000, 1500).kontur;
    const auto order = [this] {
        QList<std::pair<int, int>> out{{TCadObject::VidIzd, 0}};
        for (const auto &soed : izd.soeds)
            out.append({TCadObject::VidSoed, soed->id});
        for (const auto &k : izd.konturs) {
            out.append({TCadObject::VidKontur, k->id});
            for (const auto &soed : k->soeds)
                out.append({TCadObject::VidSoed, soed->id});
            for (const auto &z : k->zapolns)
                out.append({TCadObject::VidZapoln, z->id});
            for (const auto &e : k->elems)
                out.append({TCadObject::VidElem, e->id});
        }
        return out;
    };
    izd.Recalc(false);
    ASSERT_EQ(KindsAndIds(izd.spec_detals), order());

    struct Edit
    {
        const char *what;
        std::function<void()> make;
    };
    const Edit edits[] = {
        {"nothing", [] {}},
        {"the list emptied", [this] { izd.spec_detals.clear(); }},
        {"the list replaced by blank rows as many",
         [this] { izd.spec_detals = QList<TQXCadSpecDetals>(izd.spec_detals.size()); }},
        {"the list a row short", [this] { izd.spec_detals.removeLast(); }},
        {"the list a blank row longer", [this] { izd.spec_detals.append(TQXCadSpecDetals{}); }},
        {"the sash taken out and another put in",
         [&] {
             izd.RemoveKontur(sash);
             sash = build::AddSash(izd, *r.kontur, around, 0, 0, 1000, 1500).kontur;
         }},
        {"the sash taken out", [&] { izd.RemoveKontur(sash); }},
    };
    for (const Edit &edit : edits) {
        edit.make();
        izd.Recalc(false);
        EXPECT_EQ(KindsAndIds(izd.spec_detals), order()) << edit.what;
        izd.Recalc(false);
        EXPECT_EQ(KindsAndIds(izd.spec_detals), order()) << edit.what << ", again";
    }
}

TEST_F(IzdRecalcTest, PriceSumsQuantityTimesCoefficientTimesSalePrice)
{
    EXPECT_EQ(izd.SpecDetalsTotal(), 0);
    TQXCadSpecDetals a;
    a.kol = 2;
    a.koeff = 1.5;
    a.zena_exp = 10;
    TQXCadSpecDetals b;
    b.kol = 1;
    b.koeff = 1;
    b.zena_exp = 3;
    izd.spec_detals = {a, b};
    EXPECT_EQ(izd.SpecDetalsTotal(), 33);
}

TEST_F(IzdRecalcTest, ShiftsToTheOriginUnlessTold)
{
    for (const bool shift : {true, false}) {
        TQXIzd p{&engine};
        build::SetUpProduct(p);
        p.shift_to_origin = shift;
        build::Rect r = build::Rectangle(p, 1000, 1500);
        for (const auto &j : r.j) {
            j->x -= 100;
            j->y -= 50;
        }
        p.Recalc(true);

        const double dx = shift ? 0 : -100;
        const double dy = shift ? 0 : -50;
        SCOPED_TRACE(shift);
        EXPECT_EQ(p.minX, dx);
        EXPECT_EQ(p.minY, dy);
        EXPECT_EQ(p.maxX, dx + 1000);
        EXPECT_EQ(p.maxY, dy + 1500);
        EXPECT_EQ(r.j[1]->x, dx);
        EXPECT_EQ(r.j[1]->y, dy);
        EXPECT_EQ(r.kontur->x_min, dx);
        EXPECT_EQ(r.kontur->y_min, dy);
        // The filling's glass lies inset by the frame less the glazing depth.
        const double inset = build::FrameWidth - build::GlazingDepth;
        EXPECT_EQ(r.zapoln->x_min, dx + inset);
        EXPECT_EQ(r.zapoln->y_min, dy + inset);
        for (const TCadPoint &p1 : r.zapoln->glass_outline) {
            EXPECT_GE(p1.x, dx + inset);
            EXPECT_GE(p1.y, dy + inset);
        }
        for (const TCadPoint &p1 : r.e[1]->outline)
            EXPECT_GE(p1.x, dx);
        // Element-filling joints keep their place until the next run.
        const TQXSoed *edge = r.zapoln->soeds[0];
        EXPECT_EQ(edge->y, -50 + inset);
    }
}

TEST_F(IzdRecalcTest, PerimeterAddsHalfTheAdjacencyWhereASashTouchesTheFrame)
{
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    izd.Recalc(true);
    EXPECT_DOUBLE_EQ(izd.perimeter, 2 * (1000 + 1500));
    EXPECT_DOUBLE_EQ(izd.area, 1000.0 * 1500);

    TQXElem *around[4] = {r.e[0], r.e[1], r.e[2], r.e[3]};
    build::AddSash(izd, *r.kontur, around, 0, 0, 1000, 1500);
    izd.Recalc(true);
    // Every frame bar's start corner names the bar before it, which a
    // contour-to-contour joint of the sash names too.
    EXPECT_DOUBLE_EQ(izd.perimeter, 2 * (1000 + 1500) + 4 * build::SashOverlap / 2);
    EXPECT_DOUBLE_EQ(izd.area, 1000.0 * 1500);
}

TEST_F(IzdRecalcTest, MessagesAreThoseOfTheLastRun)
{
    build::Rectangle(izd, 1000, 1500);
    izd.calc_messages = {QStringLiteral("old")};
    izd.Recalc(false);
    EXPECT_TRUE(izd.calc_messages.isEmpty());
}

TEST_F(IzdRecalcTest, EmptyProductKeepsItsBounds)
{
    izd.minX = 5;
    izd.maxX = 7;
    izd.shift_to_origin = false;
    izd.Recalc(false);
    EXPECT_EQ(izd.minX, 5);
    EXPECT_EQ(izd.maxX, 7);
    EXPECT_TRUE(izd.spec_detals.isEmpty());
    EXPECT_EQ(izd.area, 0);
}

TEST_F(IzdRecalcTest, SashBarThatCannotReachItsArcIsACalculationError)
{
    // A semicircular head: the sash's straight sides touch its arc.
    build::Rect r = build::Rectangle(izd, 1000, 1000, 500);
    TQXElem *around[4] = {r.e[0], r.e[1], r.e[2], r.e[3]};
    const build::Sash s = build::AddSash(izd, *r.kontur, around, 0, 0, 1000, 1000);
    izd.Recalc(true);
    EXPECT_TRUE(izd.calc_messages.isEmpty()) << izd.calc_messages.join(u'\n').toStdString();

    // The side overlaps moved further in than the head's: the sides' lines
    // pass inside the sash's arc without meeting it.
    const double delta[4] = {10, 40, 10, 40};
    for (int i = 0; i < 4; ++i)
        izd.soeds[std::size_t(i)]->SprRshPrilZag.delta_w = delta[i];
    std::vector<TCadPoint> before;
    for (const auto &j : s.kontur->soeds)
        before.push_back(j->Point());
    izd.PlaceInnerKontur(r.kontur, s.kontur);
    EXPECT_EQ(izd.calc_messages, QStringList{msg(MsgId::EditorProductCalcError)});
    for (std::size_t i = 0; i < 4; ++i) {
        const TCadPoint p = s.kontur->soeds[i]->Point();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
    }
    // The corners under the head keep their place.
    EXPECT_EQ(s.kontur->soeds[2]->Point(), before[2]);
    EXPECT_EQ(s.kontur->soeds[3]->Point(), before[3]);
}
