// Glazing bars under the program's engine: the profile and joint setting
// each keeps, their rows, and a laid-out product's rows and document.

#include "engine/SpecRskl.h"

#include "tests/engine/SpecFixture.h"

#include "core/Messages.h"
#include "model/IzdDocument.h"
#include "model/QXRsklLayout.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

#include <algorithm>

namespace {

using namespace specfixture;

constexpr int RsklSys = 2;

class RsklSpec : public SpecTest
{
protected:
    void SetUp() override
    {
        SpecTest::SetUp();
        zapoln = kontur->AddZapoln(std::make_unique<TQXZapoln>(TQXSpr_Zapoln_Zag{}, izd.get(), kontur, 0));
        zapoln->rskl_sys = GetSprSysById(RsklSys);
    }

    TQXRsklSoed *Soed(int tip, double x, double y)
    {
        return zapoln->AddRsklSoed(std::make_unique<TQXRsklSoed>(tip, x, y, izd.get(), 0, zapoln));
    }

    TQXRsklElem *Bar(TQXRsklSoed *s1, TQXRsklSoed *s2, int id_color = White, int id_mat = FrameMat)
    {
        auto bar = std::make_unique<TQXRsklElem>(izd.get(), zapoln, 0);
        bar->s1 = s1;
        bar->s2 = s2;
        bar->mat = GetSprMatById(id_mat);
        bar->color = GetSprColorById(id_color);
        return zapoln->AddRsklElem(std::move(bar));
    }

    static TQXSpr_Pr_Sys_Profils Profil(int id, int id_mat, int alp_max = 360)
    {
        TQXSpr_Pr_Sys_Profils p;
        p.ID_SYS_STR = id;
        p.name = QStringLiteral("Шпрос %1").arg(id);
        p.mat = GetSprMatById(id_mat);
        p.w_max = 10000;
        p.alp_max = alp_max;
        return p;
    }

    static TQXSpr_SysPprofils_Spec ProfilLine(int id_mat, int vid_rsh, double kol, int ugol = 0,
                                              int id_color = -30)
    {
        TQXSpr_SysPprofils_Spec line;
        line.mat = GetSprMatById(id_mat);
        line.color = GetSprColorById(id_color);
        line.vid_rsh = vid_rsh;
        line.kol = kol;
        line.koeff = 1;
        line.ugol = ugol;
        line.alp_max = 360;
        return line;
    }

    static TQXSpr_Rsh_Soed_Spec JointLine(int id_mat, int vid_rash, double kol, double razmer,
                                          int id_color = White)
    {
        TQXSpr_Rsh_Soed_Spec line;
        line.mat = GetSprMatById(id_mat);
        line.color = GetSprColorById(id_color);
        line.vid_rash = vid_rash;
        line.kol = kol;
        line.koeff = 1;
        line.razmer = razmer;
        line.ugol = 45;
        return line;
    }

    static TQXSpr_Rsh_Soed_Zag Setting(int id, int tip, int cnt_min = 0, int cnt_max = 0)
    {
        TQXSpr_Rsh_Soed_Zag zag;
        zag.id_soed = id;
        zag.tip = tip;
        zag.is_act = QStringLiteral("T");
        zag.name = QStringLiteral("Узел %1").arg(id);
        zag.cnt_elem_min = cnt_min;
        zag.cnt_elem_max = cnt_max;
        TQXSpr_Rsh_Soed_Cnt line;
        line.mat = GetSprMatById(FrameMat);
        zag.cnt = {line};
        return zag;
    }

    TQXZapoln *zapoln = nullptr;
};

} // namespace

TEST_F(RsklSpec, BarKeepsTheFirstProfileThatFitsUntilItStopsFitting)
{
    TQXRsklElem *bar = Bar(Soed(1, 0, 0), Soed(1, 0, 800)); // upwards: 90 degrees
    zapoln->rskl_sys.profils = {Profil(1, Reinforce), Profil(2, FrameMat, 45), Profil(3, FrameMat),
                                Profil(4, FrameMat)};
    bar->Recalc();
    EXPECT_EQ(bar->sys_profil->ID_SYS_STR, 3);
    // A profile that now fits ahead of it does not take its place.
    zapoln->rskl_sys.profils[1].alp_max = 360;
    bar->Recalc();
    EXPECT_EQ(bar->sys_profil->ID_SYS_STR, 3);
    // Read back without its profile, the bar finds the first that fits.
    bar->sys_profil = {};
    bar->Recalc();
    EXPECT_EQ(bar->sys_profil->ID_SYS_STR, 2);
    // Of another material, no profile of the system fits it.
    bar->mat = GetSprMatById(Angle);
    bar->Recalc();
    EXPECT_EQ(bar->sys_profil->ID_SYS_STR, 0);
}

TEST_F(RsklSpec, JointTakesAFittingSettingOfItsSystem)
{
    TQXRsklSoed *node = Soed(TQXRsklSoed::TipNode, 500, 500);
    Bar(Soed(0, 0, 500), node);
    Bar(node, Soed(0, 1000, 500));
    zapoln->rskl_sys.rsh_soed = {Setting(1, 15, 3, 4), Setting(2, 14), Setting(3, 15, 2, 4)};
    node->Recalc();
    EXPECT_EQ(node->SprRshSoedZag.id_soed, 3);
    // Another system for bars of another material: the old setting no
    // longer fits, the new system's first fitting one takes its place.
    TQXSpr_Rsh_Soed_Zag other = Setting(7, 15, 1, 2);
    other.cnt.first().mat = GetSprMatById(Reinforce);
    zapoln->rskl_sys.rsh_soed = {Setting(6, 15, 1, 2), other};
    for (const auto &bar : zapoln->rskl_elems)
        bar->mat = GetSprMatById(Reinforce);
    node->Recalc();
    EXPECT_EQ(node->SprRshSoedZag.id_soed, 7);
    // Three bars are one too many for it, and nothing else fits.
    Bar(node, Soed(0, 500, 1000), White, Reinforce);
    node->Recalc();
    EXPECT_EQ(node->SprRshSoedZag.id_soed, 0);
}

TEST_F(RsklSpec, BarRowsByLine)
{
    TQXRsklElem *bar = Bar(Soed(1, 0, 0), Soed(1, 0, 1000));
    bar->length = 1000;
    bar->alp_gor = 90;
    TQXSpr_SysPprofils_Spec arc_only = ProfilLine(FrameMat, 1, 1);
    arc_only.r_min = 10;
    arc_only.r_max = 1000;
    TQXSpr_SysPprofils_Spec flat_only = ProfilLine(FrameMat, 1, 1);
    flat_only.alp_max = 45;
    bar->sys_profil = Profil(3, FrameMat);
    bar->sys_profil.edit().spec = {ProfilLine(FrameMat, 1, 1, 45), arc_only, flat_only,
                            ProfilLine(FrameMat, 1, 2, 90), ProfilLine(Reinforce, 1, 2),
                            ProfilLine(Reinforce, 0, 3), ProfilLine(Angle, 1, 1)};
    CalcRsklElemSpec(*bar);
    const QList<TQXCadSpecDetals> &rows = bar->spec_detals;
    ASSERT_EQ(rows.size(), 5);
    for (const TQXCadSpecDetals &row : rows) {
        EXPECT_EQ(row.vid_name, msg(MsgId::GlazingBars) + ": Раскладка 18");
        EXPECT_EQ(row.obj_name, msg(MsgId::SpecUsedProfiles) + ": Шпрос 3");
        EXPECT_EQ(row.id_obj, bar->id);
        EXPECT_EQ(row.color.id_color, White);
    }
    const struct
    {
        int spr_vid, qty;
        double kol, w, alp, zena_exp;
    } expected[] = {
        {4, 1, 1000, 1000, 0, 1350},  // cut, 45: square ends
        {4, 2, 2000, 1000, 90, 1350}, // cut, 90
        {4, 1, 2000, 2000, 0, 270},   // counted by length
        {4, 3, 3, 0, 0, 270},         // counted pieces
        {0, 0, 1000, 0, 0, 12},       // neither: amount only
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].spr_vid, expected[i].spr_vid) << i;
        EXPECT_EQ(rows[i].qty, expected[i].qty) << i;
        EXPECT_DOUBLE_EQ(rows[i].kol, expected[i].kol) << i;
        EXPECT_DOUBLE_EQ(rows[i].w, expected[i].w) << i;
        EXPECT_EQ(rows[i].alp1, expected[i].alp) << i;
        EXPECT_EQ(rows[i].alp2, expected[i].alp) << i;
        EXPECT_DOUBLE_EQ(rows[i].zena_exp, expected[i].zena_exp) << i;
    }
}

TEST_F(RsklSpec, JointRowsByKindAndColourCode)
{
    TQXRsklElem *brown = Bar(Soed(1, 0, 0), Soed(1, 400, 0), Brown);
    TQXRsklElem *oak = Bar(Soed(1, 200, -100), Soed(1, 200, 100), WhiteOak);
    const auto joint = [&](int tip, TQXRsklElem *elem1, TQXRsklElem *elem2) {
        TQXRsklSoed *s = Soed(tip, 200, 0);
        s->elem1 = elem1;
        s->elem2 = elem2;
        s->SprRshSoedZag = Setting(5, 14);
        s->SprRshSoedZag.spec = {JointLine(Reinforce, 1, 2, 30), JointLine(FrameMat, 0, 1, 0, -1),
                                 JointLine(FrameMat, 0, 1, 0, -12)};
        CalcRsklSoedSpec(*s);
        return s->spec_detals;
    };

    const QList<TQXCadSpecDetals> crossing = joint(TQXRsklSoed::TipCross, brown, oak);
    ASSERT_EQ(crossing.size(), 3);
    EXPECT_EQ(crossing[0].vid_name, msg(MsgId::GlazingBars) + ": Раскладка 18");
    EXPECT_EQ(crossing[0].obj_name, msg(MsgId::Joint) + ": Узел 5");
    // By length on a counted material: the line's razmer, whatever the bars.
    EXPECT_EQ(crossing[0].qty, 1);
    EXPECT_DOUBLE_EQ(crossing[0].kol, 60);
    EXPECT_DOUBLE_EQ(crossing[0].w, 60);
    EXPECT_EQ(crossing[0].spr_vid, 0);
    // -1: the first bar's colour and price; -12: the outer side of the second.
    EXPECT_EQ(crossing[1].color.id_color, Brown);
    EXPECT_DOUBLE_EQ(crossing[1].zena_exp, 1620);
    EXPECT_EQ(crossing[1].alp1, 45);
    EXPECT_EQ(crossing[2].color.id_color, Oak);

    // At a node, and at a crossing read without its bars, the codes stay
    // codes: no price, no colour.
    for (const auto &rows : {joint(TQXRsklSoed::TipNode, brown, oak), joint(TQXRsklSoed::TipCross, nullptr, nullptr)}) {
        ASSERT_EQ(rows.size(), 3);
        for (int i : {1, 2}) {
            EXPECT_EQ(rows[i].color.id_color, 0);
            EXPECT_EQ(rows[i].color.name, msg(MsgId::Undefined));
            EXPECT_EQ(rows[i].zena_exp, 0);
        }
    }
    // An edge resolves only the first bar.
    const QList<TQXCadSpecDetals> edge = joint(TQXRsklSoed::TipEdge, brown, oak);
    EXPECT_EQ(edge[1].color.id_color, Brown);
    EXPECT_EQ(edge[2].color.id_color, 0);

    EXPECT_TRUE(joint(3, brown, oak).isEmpty());
    EXPECT_TRUE(joint(TQXRsklSoed::TipStar, brown, oak).isEmpty());
}

namespace {

// The glazing-bar system with a profile for the frame material and settings
// for its nodes and edge ends (tests/fixtures/rskl.sql).
class RsklProduct : public RsklSpec
{
protected:
    static void SetUpTestSuite()
    {
        RsklSpec::SetUpTestSuite();
        if (s_db)
            s_db->runScript(TempDatabase::fixturePath(QStringLiteral("rskl.sql")));
    }

    void SetUp() override
    {
        RsklSpec::SetUp();

        product = std::make_unique<TQXIzd>(&engine);
        product->sys = GetSprSysById(1);
        product->color = GetSprColorById(White);
        for (int i = 0; i < 4; ++i)
            product->mat_rama[i] = product->sys.rama1;
        product->zapoln = GetSprZapolnZagById(product->sys.zapoln.id_zapoln);
        product->vst = GetSysVstZag(product->sys, 0);
        product->MakeRectangle(1000, 800);
        product->Recalc(false);
    }

    TQXZapoln *Filling() const { return product->konturs.front()->zapolns.front().get(); }

    std::unique_ptr<TQXIzd> product;
};

} // namespace

TEST_F(RsklProduct, LaidBarsAndJointsFollowTheirFillingInTheRowsAndTheDocument)
{
    TRsklLayoutParams p;
    p.id_sys = RsklSys;
    p.id_mat_vert = p.id_mat_hor = FrameMat;
    p.id_color_vert = p.id_color_hor = White;
    p.cnt_hor = p.cnt_vert = 2;
    QString message;
    ASSERT_TRUE(RsklLayoutNew(*product, {Filling()}, p, message)) << message.toStdString();

    const TQXZapoln &z = *Filling();
    ASSERT_EQ(z.rskl_elems.size(), 4u);
    const TQXRsklSoed *node = nullptr;
    for (const auto &soed : z.rskl_soeds) {
        if (soed->tip_soed == TQXRsklSoed::TipNode)
            node = soed.get();
        EXPECT_EQ(soed->SprRshSoedZag.id_soed, soed->tip_soed == TQXRsklSoed::TipNode ? 2 : 3);
    }
    ASSERT_NE(node, nullptr);
    for (const auto &bar : z.rskl_elems) {
        EXPECT_EQ(bar->sys_profil->ID_SYS_STR, 1);
        // The second recalculation gave every bar its joints' allowances.
        const double chord = DistanceXY({bar->s1->x, bar->s1->y, 0}, {bar->s2->x, bar->s2->y, 0});
        EXPECT_DOUBLE_EQ(bar->length, chord + 0.5 + 1 + 2);
    }

    // Per filling: the filling's rows, its bars', its joints'.
    const QList<TQXCadSpecDetals> &rows = product->spec_detals;
    const auto first_bar = std::find_if(rows.cbegin(), rows.cend(),
                                        [](const TQXCadSpecDetals &r) { return r.spr_vid == 4; });
    ASSERT_NE(first_bar, rows.cend());
    const qsizetype at = first_bar - rows.cbegin();
    ASSERT_LE(at + 5, rows.size());
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[at + i].spr_vid, 4);
        EXPECT_EQ(rows[at + i].id_obj, z.rskl_elems[std::size_t(i)]->id);
        EXPECT_DOUBLE_EQ(rows[at + i].zena_exp, 1350);
    }
    EXPECT_EQ(rows[at + 4].id_obj, node->id);
    EXPECT_EQ(rows[at + 4].mat->id_mat, Reinforce);
    EXPECT_EQ(rows[at - 1].id_obj, z.id);

    // Read back without its profiles and settings, the product recalculates
    // to the same document and, once its joints have their settings, the
    // same rows.
    const QByteArray document = SaveIzdDocument(*product);
    EXPECT_TRUE(document.contains("id_sys_profil=\"1\""));
    QString error;
    const std::unique_ptr<TQXIzd> back = LoadIzdDocument(document, &engine, error);
    ASSERT_TRUE(back) << error.toStdString();
    back->Recalc(false);
    EXPECT_EQ(SaveIzdDocument(*back).toStdString(), document.toStdString());
    // The joints chose their settings after the bars took their allowances:
    // the bars are short by them until the next recalculation.
    EXPECT_NE(back->spec_detals, rows);
    back->Recalc(false);
    EXPECT_EQ(back->spec_detals, rows);
}

// At each recalculation of the product a node counts every bar that ends at
// it and an edge end looks at the first of its filling's bars ending there,
// as the bars are then.
TEST_F(RsklProduct, JointSettingsFollowTheBarsEndingThereAtEachRecalculation)
{
    TRsklLayoutParams p;
    p.id_sys = RsklSys;
    p.id_mat_vert = p.id_mat_hor = FrameMat;
    p.id_color_vert = p.id_color_hor = White;
    p.cnt_hor = p.cnt_vert = 2;
    QString message;
    ASSERT_TRUE(RsklLayoutNew(*product, {Filling()}, p, message)) << message.toStdString();
    TQXZapoln &z = *Filling();
    TQXSpr_Rsh_Soed_Zag reinforced_end = Setting(4, 10);
    reinforced_end.cnt.first().mat = GetSprMatById(Reinforce);
    z.rskl_sys.rsh_soed = {Setting(1, 15, 3, 3), Setting(2, 15, 4, 4), Setting(3, 10), reinforced_end};

    TQXRsklSoed *node = nullptr;
    for (const auto &soed : z.rskl_soeds)
        if (soed->tip_soed == TQXRsklSoed::TipNode)
            node = soed.get();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(z.rskl_elems.size(), 4u);
    // Bars a (first) and b (a later one), each from an edge end to the node.
    TQXRsklElem *a = z.rskl_elems[0].get();
    TQXRsklElem *b = z.rskl_elems[2].get();
    for (TQXRsklElem *bar : {a, b})
        ASSERT_TRUE(bar->s1 == node || bar->s2 == node);
    TQXRsklSoed *a_end = a->s1 == node ? a->s2 : a->s1;
    TQXRsklSoed *b_end = b->s1 == node ? b->s2 : b->s1;
    TQXRsklSoed *&b_at_node = b->s1 == node ? b->s1 : b->s2;
    ASSERT_EQ(a_end->tip_soed, TQXRsklSoed::TipEdge);
    ASSERT_EQ(b_end->tip_soed, TQXRsklSoed::TipEdge);

    const auto settings = [&] {
        for (const auto &soed : z.rskl_soeds)
            soed->SprRshSoedZag = {};
        product->Recalc(false);
        std::vector<int> ids;
        for (const auto &soed : z.rskl_soeds)
            ids.push_back(soed->SprRshSoedZag.id_soed);
        return ids;
    };
    const auto expected = [&](int at_node, int at_a_end, int at_b_end) {
        std::vector<int> ids;
        for (const auto &soed : z.rskl_soeds)
            ids.push_back(soed.get() == node    ? at_node
                          : soed.get() == a_end ? at_a_end
                          : soed.get() == b_end ? at_b_end
                                                : 3);
        return ids;
    };

    EXPECT_EQ(settings(), expected(2, 3, 3));
    // One bar of another material: no node setting has it.
    a->mat = GetSprMatById(Reinforce);
    EXPECT_EQ(settings(), expected(0, 4, 3));
    // b leaves the node for a's edge end, after a: three at the node, and
    // a's edge end goes by a.
    a->mat = GetSprMatById(FrameMat);
    b->mat = GetSprMatById(Reinforce);
    b_at_node = a_end;
    EXPECT_EQ(settings(), expected(1, 3, 4));
    a->mat = GetSprMatById(Reinforce);
    b->mat = GetSprMatById(FrameMat);
    EXPECT_EQ(settings(), expected(0, 4, 3));
}
