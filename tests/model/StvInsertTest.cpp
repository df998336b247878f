#include "QXIzdBuild.h"

#include "model/IzdDocument.h"
#include "model/IzdSplit.h"
#include "model/SprCache.h"
#include "model/StvInsert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The test system with a sash material of its own for each side.
void SetUpSashSides(TQXIzd &izd)
{
    build::SetUpProduct(izd);
    izd.sys.stv1 = build::Mat(111, build::SashWidth);
    izd.sys.stv2 = build::Mat(112, build::SashWidth);
    izd.sys.stv3 = build::Mat(113, build::SashWidth);
    izd.sys.stv4 = build::Mat(114, build::SashWidth);
    izd.color.id_color = 4;
}

TQXSpr_Rsh_Str_Furns_Params Condition(const char *name, const char *value)
{
    TQXSpr_Rsh_Str_Furns_Params p;
    p.param_name = QString::fromUtf8(name);
    p.param_value = QString::fromUtf8(value);
    return p;
}

TQXSpr_Sys_Params Default(const char *name, const char *value)
{
    TQXSpr_Sys_Params p;
    p.param_name.name = QString::fromUtf8(name);
    p.param_value.fvalue = QString::fromUtf8(value);
    return p;
}

// A variant whose content names A = 1 and, through a kit, B = 2.
TQXRsh_Spr_Tip_Furn_Var Variant()
{
    TQXRsh_Spr_Tip_Furn_Var var;
    var.id_tip_furn = 7;
    var.id_var = 2;
    var.id_tip = 3;
    var.name = QStringLiteral("variant");
    var.tip_name = QStringLiteral("turn-tilt");
    var.side_param_name = QStringLiteral("Side");
    var.side_left_value = QStringLiteral("L");
    TQXSpr_Rsh_Str_Furns line;
    line.params = {Condition("A", "1")};
    TQXKompl_Param kit_condition;
    kit_condition.param_name = QStringLiteral("B");
    kit_condition.param_value = QStringLiteral("2");
    TQXKompl_Cnt kit_line;
    kit_line.params = {kit_condition};
    TQXSpr_Rsh_Str_Furns_Kompl kit;
    kit.kompl.lines = {kit_line};
    line.kompls = {kit};
    var.lines = {line};
    return var;
}

} // namespace

// The single filling of a rectangle becomes a sash: four corners where the
// frame's corners are, bars bottom, left, top and right with the sash
// materials of their sides, each joined to its frame bar, and a filling of
// the old type and layers. The frame keeps only its corners.
TEST(StvInsert, SashInTheFillingOfARectangle)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    SetUpSashSides(izd);
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    const QList<TQXSpr_Zapoln_Cnt> layers = {TQXSpr_Zapoln_Cnt{3, 1, build::Mat(7, 4), {}}};
    r.zapoln->layers = layers;
    izd.Recalc(false);
    ASSERT_EQ(izd.last_id, 14);

    ASSERT_TRUE(InsertStvInZapoln(r.zapoln));

    ASSERT_EQ(izd.konturs.size(), 2u);
    TQXKontur &frame = *r.kontur;
    EXPECT_TRUE(frame.zapolns.empty());
    EXPECT_EQ(frame.soeds.size(), 4u);
    TQXKontur &sash = *izd.konturs[1];
    EXPECT_EQ(sash.id, 15);
    EXPECT_EQ(sash.parent_kontur, &frame);
    EXPECT_FALSE(sash.is_stv);
    ASSERT_EQ(sash.soeds.size(), 8u);
    ASSERT_EQ(sash.elems.size(), 4u);
    ASSERT_EQ(izd.soeds.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const TQXElem *bar = sash.elems[i].get();
        EXPECT_EQ(bar->id, 20 + i);
        EXPECT_EQ(bar->mat->id_mat, 111 + i) << "side " << i;
        EXPECT_EQ(bar->soed1, sash.soeds[(i + 3) % 4].get());
        EXPECT_EQ(bar->soed2, sash.soeds[i].get());
        EXPECT_EQ(bar->color.id_color, 4);
        const TQXSoed &pril = *izd.soeds[i];
        EXPECT_EQ(pril.tip_soed, TQXSoed::TipKontur);
        EXPECT_EQ(pril.kontur, &sash);
        EXPECT_EQ(pril.elem1, bar);
        EXPECT_EQ(pril.elem2, r.e[i]);
        EXPECT_EQ(sash.soeds[i]->tip_soed, TQXSoed::TipCorner);
    }
    // The corner behind the bottom and left bars, laid inside the frame by
    // the frame bars' width less the adjacency's overlap.
    EXPECT_EQ(sash.soeds[0]->Point(), (TCadPoint{50, 50, 0}));
    EXPECT_EQ(sash.soeds[2]->Point(), (TCadPoint{950, 1450, 0}));

    ASSERT_EQ(sash.zapolns.size(), 1u);
    const TQXZapoln &z = *sash.zapolns.front();
    EXPECT_EQ(z.id, 28);
    EXPECT_EQ(z.layers, layers);
    EXPECT_EQ(z.zapoln_zag.id_zapoln, izd.zapoln.id_zapoln);
    ASSERT_EQ(z.soeds.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(z.soeds[i], sash.soeds[4 + i].get());
        EXPECT_EQ(z.soeds[i]->elem2, sash.elems[i].get());
    }
    // 1000 - 2 * 50 of sash less 2 * 70 of its bars, plus 2 * 20 of glazing.
    EXPECT_NEAR(z.w, 800, 1e-3);
}

// In the opening right of an impost the sash's left bar runs along the
// impost and starts at the T-joints.
TEST(StvInsert, SashBesideAnImpost)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    SetUpSashSides(izd);
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    build::Split split = build::SplitByImpost(izd, r, 400, 1500);
    izd.Recalc(false);

    ASSERT_TRUE(InsertStvInZapoln(split.right));
    const TQXKontur &sash = *izd.konturs.back();
    ASSERT_EQ(sash.elems.size(), 4u);
    EXPECT_EQ(izd.soeds[1]->elem2, split.impost);
    EXPECT_EQ(sash.elems[1]->mat->id_mat, 112);
    ASSERT_EQ(r.kontur->zapolns.size(), 1u);
    EXPECT_EQ(r.kontur->zapolns.front().get(), split.left);
    // Placed 40 - 10 right of the impost's axis.
    EXPECT_EQ(sash.soeds[0]->Point(), (TCadPoint{430, 50, 0}));
}

// A filling whose bars do not close a ring takes no sash and loses nothing.
TEST(StvInsert, NoRingNoSash)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    SetUpSashSides(izd);
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    izd.Recalc(false);
    r.j[3]->tip_soed = TQXSoed::TipFree; // top and right no longer meet
    const QByteArray before = SaveIzdDocument(izd);
    const int last_id = izd.last_id;

    EXPECT_FALSE(InsertStvInZapoln(r.zapoln));
    EXPECT_EQ(SaveIzdDocument(izd), before);
    EXPECT_EQ(izd.last_id, last_id);
    EXPECT_EQ(izd.konturs.size(), 1u);
}

TEST(StvInsert, FittingsVariantParameters)
{
    struct Case
    {
        const char *name;
        std::vector<TQXSpr_Rsh_Str_Furns_Params> more; // a second content line
        const char *params;
        bool left;
        const char *expected;
    };
    const Case cases[] = {
        {"defaults over conditions, caller over defaults", {}, "B=4\r\nC=5", false,
         "A=3\r\nB=4\r\n"},
        {"an empty value drops the line", {}, "A=\nB=4", false, "B=4\r\n"},
        {"the caller's names match by case", {}, "a=9\nb=9", false, "A=3\r\nB=2\r\n"},
        {"a second name differing in case updates the first", {Condition("b", "6")}, "", false,
         "A=3\r\nB=6\r\n"},
        {"an empty condition value keeps the line's", {Condition("b", "")}, "", false,
         "A=3\r\nB=2\r\n"},
        {"the left value whatever the caller said", {Condition("Side", "R")}, "Side=R", true,
         "A=3\r\nB=2\r\nSide=L\r\n"},
        {"no side line, none added", {}, "", true, "A=3\r\nB=2\r\n"},
    };
    TQXSpr_Sys sys;
    sys.params = {Default("A", "3"), Default("Z", "1")};
    for (const Case &c : cases) {
        TQXRsh_Spr_Tip_Furn_Var var = Variant();
        if (!c.more.empty()) {
            TQXSpr_Rsh_Str_Furns line;
            line.params = QList<TQXSpr_Rsh_Str_Furns_Params>(c.more.begin(), c.more.end());
            var.lines.append(line);
        }
        EXPECT_EQ(FittingsVariantParams(var, sys, QString::fromUtf8(c.params), c.left),
                  QString::fromUtf8(c.expected))
            << c.name;
    }
}

TEST(StvInsert, FittingsMakeTheContourASash)
{
    SprBooks books;
    books.tipFurnVars = {Variant()};
    SprCacheScope cache(books);
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    SetUpSashSides(izd);
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    TQXKontur &k = *r.kontur;
    k.stv_params = {QStringLiteral("Old=1")};

    SetKonturStvFurn(&k, 7, 2, QStringLiteral("B=5"), 2, false);
    EXPECT_TRUE(k.is_stv);
    EXPECT_EQ(k.stv_tip, 3);
    EXPECT_EQ(k.stv_id_furn, 7);
    EXPECT_EQ(k.stv_id_furn_var, 2);
    EXPECT_EQ(k.stv_id_furn_name, QStringLiteral("turn-tilt"));
    EXPECT_EQ(k.stv_id_furn_var_name, QStringLiteral("variant"));
    EXPECT_EQ(k.n_pl, 2);
    EXPECT_EQ(k.stv_params, (QStringList{"A=1", "B=5"}));

    // A variant the cache lacks: a sash of no fittings and no parameters.
    SetKonturStvFurn(&k, 7, 9, QStringLiteral("B=5"), 1, true);
    EXPECT_TRUE(k.is_stv);
    EXPECT_EQ(k.stv_tip, 0);
    EXPECT_EQ(k.stv_id_furn, 0);
    EXPECT_EQ(k.stv_id_furn_var, 0);
    EXPECT_TRUE(k.stv_id_furn_name.isEmpty());
    EXPECT_TRUE(k.stv_id_furn_var_name.isEmpty());
    EXPECT_TRUE(k.stv_params.isEmpty());
}
