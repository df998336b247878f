/*
 * Checks the specification rows of a single filling. For each layer the calculation takes the
 * first filling element that suits the layer's material and colour and both sizes, then turns
 * those of its lines whose area range fits into rows with amount, colour and price. The tests put
 * their own elements into the reference books, build a filling by hand and calculate it, so the
 * books have to be in place before the calculation. Besides the rows they watch rsh_ok, which
 * tells whether each layer found its element.
 */
#include "engine/SpecZapoln.h"

#include "tests/engine/SpecFixture.h"

#include "model/QXZapoln.h"

#include <optional>

namespace {

using namespace specfixture;

constexpr int Glass = 201;  // counted, the fixture's glass element
constexpr int Spacer = 202; // counted

// The colour is taken whole from the book, since elements are matched against it and the line
// codes -30 to -32 refer to it. For vid, the quantity table below uses 0 for glass, 2 for a spacer
// and 3 for a panel.
TQXSpr_Zapoln_Cnt Layer(int vid, int id_mat = Glass, int id_color = White)
{
    TQXSpr_Zapoln_Cnt layer;
    layer.vid = vid;
    layer.mat = GetSprMatById(id_mat);
    layer.color = GetSprColorById(id_color);
    return layer;
}

TQXSpr_Zapoln_Elem_Spec Line(int id_mat, int vid_rsh, double kol, double razmer = 0, double koeff = 1,
                             double step_round = 0, int id_color = White)
{
    TQXSpr_Zapoln_Elem_Spec line;
    line.mat = GetSprMatById(id_mat);
    // A negative id is a code, not a colour in the book, so the line starts from a blank colour
    // and the code is written in afterwards.
    line.color = id_color < 0 ? TQXSpr_Color{} : GetSprColorById(id_color);
    line.color.id_color = id_color;
    line.vid_rsh = vid_rsh;
    line.kol = kol;
    line.razmer = razmer;
    line.koeff = koeff;
    line.step_round = step_round;
    // An upper limit of 0 would shut the line out; 100 m2 is far above the 0.5 m2 of the usual
    // filling.
    line.sqrt_max = 100;
    return line;
}

// w_min and w_max bound the width and the height alike. With id_color 0 the element serves layers
// of any colour.
TQXSpr_Zapoln_Elem Element(int id, int w_min, int w_max, QList<TQXSpr_Zapoln_Elem_Spec> spec,
                           int id_mat = Glass, int id_color = 0)
{
    TQXSpr_Zapoln_Elem element;
    element.id_zapoln_elem = id;
    element.mat = GetSprMatById(id_mat);
    element.color.id_color = id_color;
    element.w_min = w_min;
    element.w_max = w_max;
    element.spec = std::move(spec);
    return element;
}

class ZapolnSpec : public SpecTest
{
protected:
    // A 1000 x 500 filling with edges 1000, 500, 1000, 500 and the layers.
    TQXZapoln *Filling(QList<TQXSpr_Zapoln_Cnt> layers, double w = 1000, double h = 500)
    {
        // Size, area and edges are filled in by hand, since no Recalc runs to derive them. The
        // area is in mm2: 1000 * 500 = 500000.
        TQXZapoln *z = kontur->AddZapoln(std::make_unique<TQXZapoln>(TQXSpr_Zapoln_Zag{}, izd.get(), kontur, 0));
        z->layers = std::move(layers);
        z->w = w;
        z->h = h;
        z->area = w * h;
        for (double len : {w, h, w, h}) {
            TQXZapolnEdge edge;
            edge.glass_len = len;
            z->edges.append(edge);
        }
        return z;
    }

    // The fixture's books with these filling elements in place of its own.
    void UseElements(QList<TQXSpr_Zapoln_Elem> elements)
    {
        // The books in force are copied before emplace ends the scope of an earlier call. Only the
        // elements are exchanged, so materials and colours are still found.
        SprBooks books = SprCache::current().books();
        books.zapolnElems = std::move(elements);
        scope.emplace(std::move(books));
    }

    const QList<TQXCadSpecDetals> &Calc(TQXZapoln *z)
    {
        z->CalcSpec();
        return z->spec_detals;
    }

    // Stays empty until UseElements is called; the last test leaves it so and works with the
    // fixture's own elements.
    std::optional<SprCacheScope> scope;
};

TEST_F(ZapolnSpec, TheFirstElementThatFitsTheLayerAndBothSizes)
{
    // kol tells which element was used. In the last case the first is out, as 500 lies below 600,
    // and of the two that fit the earlier gives 2 and the later would give 3.
    struct Case
    {
        const char *what;
        QList<TQXSpr_Zapoln_Elem> elements;
        TQXSpr_Zapoln_Cnt layer;
        double kol; // of the one row; 0 for none
    } cases[] = {
        {"300..2000 holds 1000 and 500", {Element(1, 300, 2000, {Line(Glass, 0, 1)})}, Layer(0), 1},
        {"600.. excludes the height", {Element(1, 600, 2000, {Line(Glass, 0, 1)})}, Layer(0), 0},
        {"..900 excludes the width", {Element(1, 300, 900, {Line(Glass, 0, 1)})}, Layer(0), 0},
        {"bounds included", {Element(1, 500, 1000, {Line(Glass, 0, 1)})}, Layer(0), 1},
        {"element of the layer's colour", {Element(1, 0, 3000, {Line(Glass, 0, 1)}, Glass, White)}, Layer(0), 1},
        {"element of another colour", {Element(1, 0, 3000, {Line(Glass, 0, 1)}, Glass, Brown)}, Layer(0), 0},
        {"element of another material", {Element(1, 0, 3000, {Line(Glass, 0, 1)}, Spacer)}, Layer(0), 0},
        {"only the first that fits",
         {Element(1, 600, 2000, {Line(Glass, 0, 1)}), Element(2, 0, 3000, {Line(Glass, 0, 2)}),
          Element(3, 0, 3000, {Line(Glass, 0, 3)})},
         Layer(0),
         2},
    };
    for (const Case &c : cases) {
        UseElements(c.elements);
        TQXZapoln *z = Filling({c.layer});
        const auto &rows = Calc(z);
        EXPECT_EQ(z->rsh_ok, c.kol != 0) << c.what;
        ASSERT_EQ(rows.size(), c.kol != 0 ? 1 : 0) << c.what;
        if (c.kol != 0) {
            EXPECT_EQ(rows[0].kol, c.kol) << c.what;
        }
    }
}

TEST_F(ZapolnSpec, ALayerWithoutElementClearsTheFlagAndTheOthersStillCount)
{
    // The glass element is for white only, so the brown layer finds none. It stands between two
    // layers that do, so a calculation that stopped there would lose the spacer row.
    UseElements({Element(1, 0, 3000, {Line(Glass, 0, 1)}, Glass, White),
                 Element(2, 0, 3000, {Line(Spacer, 0, 1)}, Spacer)});
    TQXZapoln *z = Filling({Layer(1), Layer(2, Glass, Brown), Layer(2, Spacer)});
    const auto &rows = Calc(z);
    EXPECT_FALSE(z->rsh_ok);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].mat->id_mat, Glass);
    EXPECT_EQ(rows[1].mat->id_mat, Spacer);

    // No layers: complete, and no rows.
    TQXZapoln *empty = Filling({});
    EXPECT_TRUE(Calc(empty).isEmpty());
    EXPECT_TRUE(empty->rsh_ok);
}

TEST_F(ZapolnSpec, LinesApplyWithinTheirAreaInSquareMetres)
{
    // Both limits are included: 1000 * 500 is exactly 0.5 m2 and passes as lower and as upper
    // limit, while 499.999 and 500.001 fall just outside. A range of 0..0 does not mean unlimited;
    // it excludes the filling.
    struct Case
    {
        double sqrt_min, sqrt_max;
        double h; // by 1000 mm
        bool applies;
    } cases[] = {{0.5, 1, 500, true}, {0.5, 1, 499.999, false}, {0, 0.5, 500, true},
                 {0, 0.5, 500.001, false}, {0, 0, 500, false}};
    for (const Case &c : cases) {
        TQXSpr_Zapoln_Elem_Spec line = Line(Glass, 0, 1);
        line.sqrt_min = c.sqrt_min;
        line.sqrt_max = c.sqrt_max;
        UseElements({Element(1, 0, 3000, {line})});
        TQXZapoln *z = Filling({Layer(0)}, 1000, c.h);
        EXPECT_EQ(Calc(z).size(), c.applies ? 1 : 0) << c.sqrt_min << ".." << c.sqrt_max << " " << c.h;
        // A line left out for its area is no failure, because the layer did find its element.
        EXPECT_TRUE(z->rsh_ok);
    }
}

TEST_F(ZapolnSpec, QuantitiesByLineKindCuttingKindAndLayerKind)
{
    // 1000 x 500: four edges, 0.5 m2. Edges less 10 mm: 990 + 490 + 990 + 490 = 2960.
    struct Case
    {
        const char *what;
        TQXSpr_Zapoln_Elem_Spec line;
        int layer_vid;
        // Pieces, rounded half to even: 2.5 gives 2, while the amount keeps the fraction, 500000 *
        // 2.5 = 1250000.
        int qty;
        // kol is in pieces, mm or mm2, depending on the line: 2960 * 2 = 5920 along the edges,
        // 500000 * 1.05 = 525000 by area. Rounding the cut size to a step leaves it alone: at step
        // 20, w becomes 50 * 20 = 1000 and h 24 * 20 = 480, but kol is still 1000 * 500.
        double kol, w, h;
        // Does not depend on the amount: lines of unknown kind still give a row with its price,
        // although qty and kol are 0.
        double zena_exp;
    } cases[] = {
        {"counted per piece, glass", Line(Reinforce, 0, 1), 0, 1, 1, 0, 0, 270},
        {"counted per piece, panel", Line(Reinforce, 0, 2), 3, 1, 2, 0, 0, 270},
        {"counted per piece, spacer: every edge", Line(Reinforce, 0, 1), 2, 4, 4, 0, 0, 270},
        {"counted along the edges", Line(Reinforce, 1, 2, -10), 0, 1, 5920, 5920, 0, 270},
        {"counted along the edges, step 100", Line(Reinforce, 1, 1, -10, 1, 100), 0, 1, 3000, 3000, 0, 270},
        {"counted by area", Line(Reinforce, 2, 1, 0, 1.05), 0, 1, 525000, 0, 0, 270},
        {"counted by area, half to even", Line(Reinforce, 2, 2.5), 0, 2, 1250000, 0, 0, 270},
        {"counted, unknown kind", Line(Reinforce, 5, 2), 0, 0, 0, 0, 0, 270},
        {"cut per piece: every edge", Line(FrameMat, 0, 1), 0, 4, 1, 0, 0, 1350},
        // 990 / 20 = 49.5 and 490 / 20 = 24.5 round to even.
        {"cut by area", Line(FrameMat, 2, 1, -10, 1, 20), 0, 1, 500000, 1000, 480, 1350},
        {"cut, unknown kind", Line(FrameMat, 5, 2), 0, 0, 0, 0, 0, 1350},
        {"neither counted nor cut", Line(Angle, 1, 1, -10), 0, 0, 2960, 0, 0, 12},
    };
    for (const Case &c : cases) {
        UseElements({Element(1, 0, 3000, {c.line})});
        TQXZapoln *z = Filling({Layer(c.layer_vid)});
        const auto &rows = Calc(z);
        ASSERT_EQ(rows.size(), 1) << c.what;
        const TQXCadSpecDetals &row = rows[0];
        EXPECT_EQ(row.spr_vid, 2) << c.what;
        EXPECT_EQ(row.id_obj, z->id) << c.what;
        EXPECT_EQ(row.mat->id_mat, c.line.mat.id_mat) << c.what;
        EXPECT_EQ(row.qty, c.qty) << c.what;
        EXPECT_DOUBLE_EQ(row.kol, c.kol) << c.what;
        EXPECT_DOUBLE_EQ(row.w, c.w) << c.what;
        EXPECT_DOUBLE_EQ(row.h, c.h) << c.what;
        EXPECT_EQ(row.r, 0) << c.what;
        EXPECT_EQ(row.koeff, 1) << c.what;
        EXPECT_EQ(row.color.id_color, White) << c.what;
        EXPECT_EQ(row.zena_exp, c.zena_exp) << c.what;
        EXPECT_EQ(row.vid_name, QStringLiteral("Заполнение")) << c.what;
        EXPECT_EQ(row.obj_name, QStringLiteral("Элемент: (G4) Стекло 4М1")) << c.what;
    }
}

TEST_F(ZapolnSpec, ACutLineAlongTheEdgesGivesARowPerEdge)
{
    // Inner white of the two-sided layer colour.
    UseElements({Element(1, 0, 3000, {Line(FrameMat, 1, 2, -10, 1, 0, -31), Line(Reinforce, 0, 1)})});
    TQXZapoln *z = Filling({Layer(0, Glass, WhiteOak)});
    // Only the second edge gets a radius, which shows that each row takes it from its own edge.
    z->edges[1].elem_r = 800;
    const auto &rows = Calc(z);
    ASSERT_EQ(rows.size(), 5);
    // razmer comes off each edge, 1000 - 10 and 500 - 10. The two pieces do not change w but
    // double kol, as in 2 * 990 = 1980.
    const double w[] = {990, 490, 990, 490};
    for (int i = 0; i < 4; ++i) {
        const TQXCadSpecDetals &row = rows[i];
        EXPECT_EQ(row.spr_vid, 2) << i;
        EXPECT_EQ(row.id_obj, z->id) << i;
        EXPECT_EQ(row.mat->id_mat, FrameMat) << i;
        EXPECT_EQ(row.qty, 2) << i;
        EXPECT_EQ(row.w, w[i]) << i;
        EXPECT_EQ(row.kol, 2 * w[i]) << i;
        EXPECT_EQ(row.h, 0) << i;
        EXPECT_EQ(row.r, i == 1 ? 800 : 0) << i;
        EXPECT_EQ(row.color.id_color, White) << i;
        EXPECT_EQ(row.color.name, QStringLiteral("белый")) << i;
        EXPECT_EQ(row.zena_seb, 900) << i;
        EXPECT_EQ(row.zena_exp, 1350) << i;
        EXPECT_EQ(row.vid_name, QStringLiteral("Заполнение")) << i;
        EXPECT_EQ(row.obj_name, i == 0 ? QStringLiteral("Элемент: (G4) Стекло 4М1")
                                       : QStringLiteral("Элемент:(G4) Стекло 4М1"))
            << i;
    }
    // The next line follows the edge rows.
    EXPECT_EQ(rows[4].mat->id_mat, Reinforce);

    // A second calculation gives the same rows, not more.
    const QList<TQXCadSpecDetals> first = rows;
    // Goes in through the engine, where Calc calls the filling directly; both ways must give equal
    // rows. The copy above is needed because rows refers to the list being rewritten.
    EXPECT_EQ(engine.CalcCadObjectSpec(*z), 0);
    EXPECT_EQ(z->spec_detals, first);
}

TEST_F(ZapolnSpec, ColourCodesReferToTheLayer)
{
    // -30 is the layer's colour as a whole, -31 and -32 are its two sides; a one-colour layer such
    // as Brown gives itself for both sides. The price follows the resolved colour: the same line
    // costs 2025 in WhiteOak, 1350 in White and 1620 in Oak.
    struct Case
    {
        int line_color, layer_color;
        int id_color;
        double zena_exp;
    } cases[] = {
        {White, WhiteOak, White, 1350},   {-30, WhiteOak, WhiteOak, 2025}, {-31, WhiteOak, White, 1350},
        {-32, WhiteOak, Oak, 1620},       {-31, Brown, Brown, 1620},       {-32, Brown, Brown, 1620},
        // The product's codes mean nothing here: no price.
        {-41, White, 0, 0},
    };
    for (const Case &c : cases) {
        UseElements({Element(1, 0, 3000, {Line(FrameMat, 0, 1, 0, 1, 0, c.line_color)})});
        const auto &rows = Calc(Filling({Layer(0, Glass, c.layer_color)}));
        ASSERT_EQ(rows.size(), 1) << c.line_color << " on " << c.layer_color;
        EXPECT_EQ(rows[0].color.id_color, c.id_color) << c.line_color << " on " << c.layer_color;
        EXPECT_EQ(rows[0].zena_exp, c.zena_exp) << c.line_color << " on " << c.layer_color;
        if (c.id_color == 0) {
            EXPECT_EQ(rows[0].color.name, QStringLiteral("не определен"));
        }
    }
}

TEST_F(ZapolnSpec, TheFixturesGlassUnit)
{
    // The cached element of the glass: its area line (1.05 m2 per m2) applies,
    // its edge line (0..0 m2) does not; the type's layers have no colour, so
    // the glass has no price. The spacer has no element.
    TQXZapoln *z = Filling(GetSprZapolnZagById(1).layers);
    const auto &rows = Calc(z);
    // The spacer alone clears the flag. The two rows come from the two glass layers, each with
    // 500000 * 1.05 = 525000.
    EXPECT_FALSE(z->rsh_ok);
    ASSERT_EQ(rows.size(), 2);
    for (const TQXCadSpecDetals &row : rows) {
        EXPECT_EQ(row.mat->id_mat, Glass);
        EXPECT_EQ(row.qty, 1);
        EXPECT_DOUBLE_EQ(row.kol, 525000);
        EXPECT_EQ(row.color.id_color, 0);
        EXPECT_EQ(row.color.name, QStringLiteral("не определен"));
    }
}

} // namespace
