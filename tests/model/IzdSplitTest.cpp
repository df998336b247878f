#include "QXIzdBuild.h"

#include "model/IzdDocument.h"
#include "model/IzdSplit.h"
#include "model/SprCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The test system, its materials and filling type as the cache holds them.
SprBooks Books()
{
    SprBooks books;
    const TQXSpr_Sys sys = build::System();
    books.systems = {sys};
    books.mats = {sys.rama1, sys.stv1, sys.imp};
    books.zapolnZags = {sys.zapoln};
    TQXSpr_Color white;
    white.id_color = 1;
    white.name = QStringLiteral("white");
    books.colors = {white};
    return books;
}

// The default rectangle moved so that its corners lie at (x0, y0) and
// (x0 + w, y0 + h), recalculated.
build::Rect RectangleAt(TQXIzd &izd, double x0, double y0, double w, double h, double top_h = 0)
{
    build::Rect r = build::Rectangle(izd, w, h, top_h);
    for (TQXSoed *j : r.j) {
        j->x = float(j->x + x0);
        j->y = float(j->y + y0);
    }
    build::RecalcFrames(izd);
    return r;
}

std::vector<int> Ids(const std::vector<TQXSoed *> &soeds)
{
    std::vector<int> ids;
    for (const TQXSoed *s : soeds)
        ids.push_back(s->id);
    return ids;
}

} // namespace

// The copy of a frame with an impost, a sash and glazing bars writes the
// same document as its source; its parts are its own, the sash's parent
// among them, and blank parameter lines are gone.
TEST(IzdSplit, CopyKeepsEveryIdAndLink)
{
    SprCacheScope cache(Books());
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    izd.color.id_color = 1;
    build::Rect frame = build::Rectangle(izd, 1000, 1500, 100);
    build::Split split = build::SplitByImpost(izd, frame, 400, 1500);
    TQXElem *const around[4] = {frame.e[0], split.impost, frame.e[2], frame.e[3]};
    build::Sash sash = build::AddSash(izd, *frame.kontur, around, 400, 0, 1000, 1500);
    sash.kontur->stv_params = {QStringLiteral("Side=left")};
    build::RecalcFrames(izd, false);
    TQXZapoln *left = split.left;
    TQXRsklSoed *s1 = left->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 100, 200, &izd, 0, left));
    TQXRsklSoed *s2 = left->AddRsklSoed(std::make_unique<TQXRsklSoed>(2, 300, 200, &izd, 0, left));
    TQXRsklElem *bar = left->AddRsklElem(std::make_unique<TQXRsklElem>(&izd, left, 0));
    bar->s1 = s1;
    bar->s2 = s2;
    bar->Rskl_h = 12.5;
    s2->elem1 = s2->elem2 = bar;
    izd.params = {QStringLiteral("A=1"), QStringLiteral("  "), QStringLiteral("B=2"), QString()};

    izd.vst.id_vst = 0; // as a product read from a document has it

    const std::unique_ptr<TQXIzd> copy = CopyIzd(izd);
    izd.params = {QStringLiteral("A=1"), QStringLiteral("B=2")};
    EXPECT_EQ(copy->params, izd.params);
    // Computed points are not copied: both are recalculated before comparing.
    build::RecalcFrames(izd, false);
    build::RecalcFrames(*copy, false);
    EXPECT_EQ(SaveIzdDocument(*copy).toStdString(), SaveIzdDocument(izd).toStdString());

    ASSERT_EQ(copy->konturs.size(), 2u);
    const TQXKontur &k = *copy->konturs[1];
    EXPECT_EQ(k.parent_kontur, copy->konturs[0].get());
    EXPECT_EQ(k.stv_params, sash.kontur->stv_params);
    for (const auto &soed : copy->soeds) {
        ASSERT_NE(soed->elem1, nullptr);
        EXPECT_EQ(soed->elem1, copy->FindObjectById(soed->elem1->id));
        EXPECT_EQ(soed->elem2, copy->FindObjectById(soed->elem2->id));
    }
    for (const auto &e : copy->konturs[0]->elems)
        EXPECT_EQ(e->soed1, copy->FindObjectById(e->soed1->id));
    const TQXZapoln &z = *copy->konturs[0]->zapolns[0];
    ASSERT_EQ(z.rskl_elems.size(), 1u);
    EXPECT_EQ(z.rskl_elems[0]->s2, z.rskl_soeds[1].get());
    EXPECT_EQ(z.rskl_soeds[1]->elem1, z.rskl_elems[0].get());
    EXPECT_EQ(z.soeds.front()->kontur, copy->konturs[0].get());
}

TEST(IzdSplit, LineCrossingsFromTheMiddleOfTheLine)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    build::Rect r = RectangleAt(izd, 100, 100, 800, 1200, 200);
    const std::vector<TQXElem *> elems(std::begin(r.e), std::end(r.e));

    TCadPoint c1, c2;
    ASSERT_TRUE(FindLineCrossings(elems, c1, 0, 700, 1000, 700, c2));
    EXPECT_EQ(c1, (TCadPoint{100, 700, 0}));
    EXPECT_EQ(c2, (TCadPoint{900, 700, 0}));

    // Up through the arch: the arc rises 200 above its chord's middle.
    ASSERT_TRUE(FindLineCrossings(elems, c1, 500, 0, 500, 2000, c2));
    EXPECT_EQ(c1, (TCadPoint{500, 100, 0}));
    EXPECT_NEAR(c2.x, 500, 1e-3);
    EXPECT_NEAR(c2.y, 1500, 1e-3);

    // Outside the frame the rays meet a bar at most on one side.
    EXPECT_FALSE(FindLineCrossings(elems, c1, 1000, 700, 2000, 700, c2));
    EXPECT_FALSE(FindLineCrossings(elems, c1, 0, 2000, 1000, 2100, c2));
}

// The rectangle (100, 100)-(900, 1300) split at y 700: the left and right
// bars are cut, in the order of the filling's joints; the lower filling takes
// the old joints below the impost, the upper one those above, and each gets
// new joints on the impost and on the cut bar.
TEST(IzdSplit, SplitByAHorizontalImpost)
{
    SprCacheScope cache(Books());
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    build::Rect r = RectangleAt(izd, 100, 100, 800, 1200);
    TQXKontur &k = *r.kontur;
    const QList<TQXSpr_Zapoln_Cnt> layers = {TQXSpr_Zapoln_Cnt{3, 1, build::Mat(7, 4), {}}};
    r.zapoln->layers = layers;
    ASSERT_EQ(izd.last_id, 14);

    ASSERT_TRUE(SplitZapolnByImpost(r.zapoln, 0, 0, 0, 700, 1000, 700));

    ASSERT_EQ(k.zapolns.size(), 2u);
    ASSERT_EQ(k.elems.size(), 5u);
    EXPECT_EQ(k.soeds.size(), 4u + 4u + 2u + 4u);
    TQXZapoln *low = k.zapolns[0].get();
    TQXZapoln *high = k.zapolns[1].get();
    EXPECT_EQ(low->id, 15);
    EXPECT_EQ(high->id, 16);
    const TQXElem *impost = k.elems[4].get();
    EXPECT_EQ(impost->id, 19);
    EXPECT_EQ(impost->mat->id_mat, build::System().imp.id_mat);
    EXPECT_EQ(impost->soed1->id, 17);
    EXPECT_EQ(impost->soed1->tip_soed, TQXSoed::TipT);
    EXPECT_EQ(impost->soed1->Point(), (TCadPoint{100, 700, 0}));
    EXPECT_EQ(impost->soed1->elem2, r.e[1]);
    EXPECT_EQ(impost->soed2->Point(), (TCadPoint{900, 700, 0}));
    EXPECT_EQ(impost->soed2->elem2, r.e[3]);

    // The editor recalculates the product after the split; so the sizes.
    build::RecalcFrames(izd);
    EXPECT_EQ(Ids(low->soeds), (std::vector<int>{11, 12, 20, 23}));
    EXPECT_EQ(Ids(high->soeds), (std::vector<int>{21, 13, 14, 22}));
    for (const TQXZapoln *z : {low, high}) {
        for (const TQXSoed *s : z->soeds)
            EXPECT_EQ(s->elem1, z);
        EXPECT_TRUE(z->selected);
        EXPECT_EQ(z->zapoln_zag.id_zapoln, izd.zapoln.id_zapoln);
        EXPECT_EQ(z->layers, layers);
        // Glass 20 into the frame (60) and the impost (80 / 2):
        // 800 - 2 * 60 + 2 * 20 wide, 600 - 60 - 40 + 2 * 20 high.
        EXPECT_NEAR(z->w, 720, 1e-3);
        EXPECT_NEAR(z->h, 540, 1e-3);
    }
    EXPECT_NEAR(low->y_min, 140, 1e-3);
    EXPECT_NEAR(high->y_max, 1260, 1e-3);
}

// A vertical line up through an arched top: the bottom bar and the arc are
// cut, the impost ends on the arc.
TEST(IzdSplit, SplitUpToAnArc)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    build::Rect r = build::Rectangle(izd, 1000, 1500, 200);
    build::RecalcFrames(izd);
    TQXKontur &k = *r.kontur;

    ASSERT_TRUE(SplitZapolnByImpost(r.zapoln, 0, 0, 500, 0, 500, 2000));
    const TQXElem *impost = k.elems.back().get();
    EXPECT_EQ(impost->soed1->Point(), (TCadPoint{500, 0, 0}));
    EXPECT_EQ(impost->soed1->elem2, r.e[0]);
    EXPECT_NEAR(impost->soed2->x, 500, 1e-3);
    EXPECT_NEAR(impost->soed2->y, 1700, 1e-3);
    EXPECT_EQ(impost->soed2->elem2, r.e[2]);
    // The right half keeps the bottom bar's old joint, the left one a new.
    ASSERT_EQ(k.zapolns.size(), 2u);
    EXPECT_EQ(k.zapolns[0]->soeds[0]->elem2, r.e[0]);
    EXPECT_EQ(k.zapolns[0]->soeds[1]->elem2, impost);
    EXPECT_EQ(k.zapolns[1]->soeds[1]->elem2, r.e[1]);
    EXPECT_GT(k.zapolns[0]->cx, 500);
    EXPECT_LT(k.zapolns[1]->cx, 500);
}

// A line through a corner finds the corner on both of its bars; the second
// is the same point and is not taken, so another side must be cut.
TEST(IzdSplit, ACornerCountsOnce)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    build::Rect r = RectangleAt(izd, 100, 100, 800, 1200);
    ASSERT_TRUE(SplitZapolnByImpost(r.zapoln, 0, 0, 100, 100, 900, 1300));
    const TQXElem *impost = r.kontur->elems.back().get();
    EXPECT_EQ(impost->soed1->elem2, r.e[0]);
    EXPECT_EQ(impost->soed1->Point(), (TCadPoint{100, 100, 0}));
    // The top bar's corner is replaced by the right bar's, which comes later.
    EXPECT_EQ(impost->soed2->elem2, r.e[3]);
    EXPECT_EQ(impost->soed2->Point(), (TCadPoint{900, 1300, 0}));
}

TEST(IzdSplit, ALineThatCutsNoTwoSidesChangesNothing)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    build::Rect r = RectangleAt(izd, 100, 100, 800, 1200, 200);
    const QByteArray before = SaveIzdDocument(izd);
    const int last_id = izd.last_id;

    struct Line
    {
        double x1, y1, x2, y2;
    };
    const Line lines[] = {
        {0, 2000, 1000, 2000},  // above the arch
        {1000, 0, 1000, 1400},  // beside the frame
        {0, 200, 200, 0},       // through the corner (100, 100) only
        {0, 1400, 1000, 1400},  // across the arch alone, which counts once
    };
    for (const Line &l : lines) {
        EXPECT_FALSE(SplitZapolnByImpost(r.zapoln, 0, 0, l.x1, l.y1, l.x2, l.y2));
        EXPECT_EQ(SaveIzdDocument(izd), before);
        EXPECT_EQ(izd.last_id, last_id);
        EXPECT_EQ(r.kontur->zapolns.size(), 1u);
    }
}
