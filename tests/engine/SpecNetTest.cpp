#include "engine/SpecNet.h"

#include "tests/engine/SpecFixture.h"

#include <optional>

namespace {

using namespace specfixture;

constexpr int NetType = 1;

TQXSpr_mosk_cnt NetLine(int id_mat, int vid_rash, double norma, double w = 0, double koeff = 1)
{
    TQXSpr_mosk_cnt line;
    line.mat = GetSprMatById(id_mat);
    line.color = GetSprColorById(White);
    line.vid_rash = vid_rash;
    line.norma = norma;
    line.w = w;
    line.koeff = koeff;
    line.sqrt_max = 100;
    return line;
}

TQXSpr_mosk_cnt Stepped(TQXSpr_mosk_cnt line, int step_w, int step_h, bool is_step = false, int delta_step = 0)
{
    line.step_w = step_w;
    line.step_h = step_h;
    line.is_step = is_step;
    line.delta_step = delta_step;
    return line;
}

class NetSpec : public SpecTest
{
protected:
    // A sash of 570 x 970 whose net type adds 30 each way: the net is
    // 600 x 1000, 0.6 m2.
    TQXKontur *Sash(int id_mosk = NetType)
    {
        TQXKontur *k = izd->AddKontur(std::make_unique<TQXKontur>(kontur, izd.get(), 0, 0, 0, 1, 0));
        k->is_stv = true;
        k->stv_w = 570;
        k->stv_h = 970;
        k->id_mosk = id_mosk;
        return k;
    }

    // The fixture's books with the net type's lines replaced.
    void UseLines(QList<TQXSpr_mosk_cnt> lines)
    {
        SprBooks books = SprCache::current().books();
        for (TQXSpr_mosk_zag &zag : books.moskZags)
            if (zag.id_mosk == NetType)
                zag.lines = std::move(lines);
        scope.emplace(std::move(books));
    }

    const QList<TQXCadSpecDetals> &Calc(TQXKontur *k)
    {
        k->CalcSpec();
        return k->spec_detals;
    }

    std::optional<SprCacheScope> scope;
};

TEST_F(NetSpec, AmountsByRuleAndCuttingKind)
{
    struct Case
    {
        const char *what;
        TQXSpr_mosk_cnt line;
        int qty;
        double kol, w, h, alp;
        double zena_exp;
    } cases[] = {
        // Counted by total.
        {"height", NetLine(Reinforce, 0, 2, 10, 1.5), 1, 3030, 3030, 0, 0, 270},
        {"width", NetLine(Reinforce, 1, 2, 10, 1.5), 1, 1830, 1830, 0, 0, 270},
        {"perimeter", NetLine(Reinforce, 2, 1, 10), 1, 3240, 3240, 0, 0, 270},
        {"area plus the length, half to even", NetLine(Reinforce, 3, 1.5, 10), 2, 900015, 0, 0, 0, 270},
        // 600 / 250 and 1000 / 300 cells: 2 x 3.
        {"count by cells", Stepped(NetLine(Reinforce, 100, 2.5), 250, 300), 15, 15, 0, 0, 0, 270},
        {"count, one cell", NetLine(Reinforce, 100, 0.5), 0, 0.5, 0, 0, 0, 270},
        {"width pieces stepped along the height", Stepped(NetLine(Reinforce, 1, 1), 0, 0, true, 300), 3, 1800, 600,
         0, 0, 270},
        {"height pieces stepped along the width", Stepped(NetLine(Reinforce, 0, 1), 0, 0, true, 300), 2, 2000, 1000,
         0, 0, 270},
        {"step 0 is one piece", Stepped(NetLine(Reinforce, 1, 1), 0, 0, true, 0), 1, 600, 600, 0, 0, 270},
        {"steps times cells", Stepped(NetLine(Reinforce, 1, 1), 200, 0, true, 300), 9, 5400, 600, 0, 0, 270},
        {"no step without the flag", Stepped(NetLine(Reinforce, 1, 1), 0, 0, false, 300), 1, 600, 600, 0, 0, 270},
        {"unknown rule", NetLine(Reinforce, 7, 1), 0, 0, 0, 0, 0, 270},
        // Cut into pieces.
        {"cut height", NetLine(FrameMat, 0, 2, 10, 1.5), 2, 3030, 1515, 0, 90, 1350},
        {"cut width, half to even", NetLine(FrameMat, 1, 2.5, 10), 2, 1525, 610, 0, 90, 1350},
        {"cut by area", NetLine(FrameMat, 3, 1, 10), 1, 600010, 610, 1010, 0, 1350},
        {"cut count by cells", Stepped(NetLine(FrameMat, 100, 1, 0, 2), 300, 500), 8, 4, 0, 0, 0, 1350},
        // Neither: an amount, no pieces.
        {"neither counted nor cut", NetLine(Angle, 0, 1), 0, 1000, 0, 0, 0, 12},
    };
    for (const Case &c : cases) {
        UseLines({c.line});
        TQXKontur *k = Sash();
        const auto &rows = Calc(k);
        ASSERT_EQ(rows.size(), 1) << c.what;
        const TQXCadSpecDetals &row = rows[0];
        EXPECT_EQ(row.spr_vid, 3) << c.what;
        EXPECT_EQ(row.id_obj, k->id) << c.what;
        EXPECT_EQ(row.mat.id_mat, c.line.mat.id_mat) << c.what;
        EXPECT_EQ(row.qty, c.qty) << c.what;
        EXPECT_DOUBLE_EQ(row.kol, c.kol) << c.what;
        EXPECT_DOUBLE_EQ(row.w, c.w) << c.what;
        EXPECT_DOUBLE_EQ(row.h, c.h) << c.what;
        EXPECT_EQ(row.alp1, c.alp) << c.what;
        EXPECT_EQ(row.alp2, c.alp) << c.what;
        EXPECT_EQ(row.koeff, 1) << c.what;
        EXPECT_EQ(row.color.id_color, White) << c.what;
        EXPECT_EQ(row.zena_exp, c.zena_exp) << c.what;
        EXPECT_EQ(row.vid_name, QStringLiteral("Москитная сетка")) << c.what;
    }
}

TEST_F(NetSpec, ACutFrameIsTwoPiecesAcrossAndTwoAlong)
{
    // 600 / 300 by 1000 / 500: four cells.
    UseLines({Stepped(NetLine(FrameMat, 2, 1, 10), 300, 500), NetLine(Reinforce, 100, 1)});
    TQXKontur *k = Sash();
    const auto &rows = Calc(k);
    ASSERT_EQ(rows.size(), 5);
    const struct
    {
        double w;
        int qty;
    } pieces[] = {{610, 4}, {1010, 4}, {610, 1}, {1010, 1}};
    for (int i = 0; i < 4; ++i) {
        const TQXCadSpecDetals &row = rows[i];
        EXPECT_EQ(row.spr_vid, 3) << i;
        EXPECT_EQ(row.id_obj, k->id) << i;
        EXPECT_EQ(row.mat.id_mat, FrameMat) << i;
        EXPECT_EQ(row.w, pieces[i].w) << i;
        EXPECT_EQ(row.kol, pieces[i].w) << i;
        EXPECT_EQ(row.qty, pieces[i].qty) << i;
        EXPECT_EQ(row.h, 0) << i;
        EXPECT_EQ(row.alp1, 90) << i;
        EXPECT_EQ(row.alp2, 90) << i;
        EXPECT_EQ(row.color.id_color, White) << i;
        EXPECT_EQ(row.zena_seb, 900) << i;
        EXPECT_EQ(row.zena_exp, 1350) << i;
        EXPECT_EQ(row.vid_name, QStringLiteral("Москитная сетка")) << i;
        EXPECT_EQ(row.obj_name, QStringLiteral("Элемент: (R60) Рама 60")) << i;
    }
    EXPECT_EQ(rows[4].mat.id_mat, Reinforce);

    // A second calculation gives the same rows, not more.
    const QList<TQXCadSpecDetals> first = rows;
    EXPECT_EQ(engine.CalcCadObjectSpec(*k), 0);
    EXPECT_EQ(k->spec_detals, first);
}

TEST_F(NetSpec, WhichSashesAndLinesGiveRows)
{
    const auto ranged = [](double sqrt_min, double sqrt_max) {
        TQXSpr_mosk_cnt line = NetLine(Reinforce, 0, 1);
        line.sqrt_min = sqrt_min;
        line.sqrt_max = sqrt_max;
        return line;
    };
    const auto conditioned = [] {
        TQXSpr_mosk_cnt line = NetLine(Reinforce, 0, 1);
        line.params = {{1, QStringLiteral("Москитная сетка"), QStringLiteral("Да"), 3, 31}};
        return line;
    };
    struct Case
    {
        const char *what;
        TQXSpr_mosk_cnt line;
        bool is_stv;
        int id_mosk;
        QStringList params;
        bool rows;
    } cases[] = {
        {"a sash with a net", NetLine(Reinforce, 0, 1), true, NetType, {}, true},
        {"a frame", NetLine(Reinforce, 0, 1), false, NetType, {}, false},
        {"no net", NetLine(Reinforce, 0, 1), true, 0, {}, false},
        {"an unknown net", NetLine(Reinforce, 0, 1), true, 9, {}, false},
        {"area from 0.6 m2", ranged(0.6, 1), true, NetType, {}, true},
        {"area from 0.61 m2", ranged(0.61, 1), true, NetType, {}, false},
        {"area up to 0.6 m2", ranged(0, 0.6), true, NetType, {}, true},
        {"area up to 0.59 m2", ranged(0, 0.59), true, NetType, {}, false},
        {"condition met", conditioned(), true, NetType, {"Цвет=белый", "Москитная сетка=Да"}, true},
        {"condition met, letter case aside", conditioned(), true, NetType, {"москитная сетка=ДА"}, true},
        {"condition with a trailing blank", conditioned(), true, NetType, {"Москитная сетка=Да "}, false},
        {"condition of another value", conditioned(), true, NetType, {"Москитная сетка=Нет"}, false},
        {"condition without parameters", conditioned(), true, NetType, {}, false},
    };
    for (const Case &c : cases) {
        UseLines({c.line});
        TQXKontur *k = Sash(c.id_mosk);
        k->is_stv = c.is_stv;
        k->mosk_params = c.params;
        EXPECT_EQ(Calc(k).size(), c.rows ? 1 : 0) << c.what;
    }
}

TEST_F(NetSpec, OnlyTheColourIdIsSet)
{
    const auto coloured = [](int id_color, int vid = 0) {
        TQXSpr_mosk_cnt line = NetLine(Reinforce, 0, 1);
        line.color = GetSprColorById(id_color);
        line.color.vid = vid;
        return line;
    };
    struct Case
    {
        const char *what;
        TQXSpr_mosk_cnt line;
        int id_color;
        QString name;
        double zena_exp;
    } cases[] = {
        {"a priced colour has no name", coloured(White), White, QString(), 270},
        {"an unpriced colour", coloured(Oak), 0, QStringLiteral("не определен"), 0},
        // The codes are no colours of the book: they stay and find no price.
        {"the object's colour", coloured(-30), 0, QStringLiteral("не определен"), 0},
        {"inner side", coloured(-31), 0, QStringLiteral("не определен"), 0},
        {"outer side", coloured(-32), 0, QStringLiteral("не определен"), 0},
        {"a side of a colour of another kind", coloured(-32, 2), 0, QStringLiteral("не определен"), 0},
    };
    for (const Case &c : cases) {
        UseLines({c.line});
        const auto &rows = Calc(Sash());
        ASSERT_EQ(rows.size(), 1) << c.what;
        EXPECT_EQ(rows[0].color.id_color, c.id_color) << c.what;
        EXPECT_EQ(rows[0].color.name, c.name) << c.what;
        EXPECT_EQ(rows[0].zena_exp, c.zena_exp) << c.what;
    }
}

} // namespace
