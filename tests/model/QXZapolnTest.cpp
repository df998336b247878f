/*
 * Checks a filling in two settings. The first tests use a product without an engine and look at
 * the filling's own lists: the layers taken from its header, and the joints and bars that are
 * found, added and removed. The formula tests need a set of filling elements, an engine and a
 * rectangular frame built around the filling; they replace the layers and let Recalc derive the
 * formula again.
 */
#include "QXIzdBuild.h"

#include "model/QXIzd.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"

#include <gtest/gtest.h>

namespace {

TQXSpr_Zapoln_Zag ZagWithLayers(int id_zapoln)
{
    TQXSpr_Zapoln_Zag zag;
    zag.id_zapoln = id_zapoln;
    zag.name = "4-16-4";
    TQXSpr_Zapoln_Cnt glass;
    glass.id_str = 1;
    glass.vid = 1;
    glass.mat.l = 4;
    TQXSpr_Zapoln_Cnt frame;
    frame.id_str = 2;
    frame.vid = 2;
    frame.mat.l = 16;
    zag.layers = {glass, frame, glass};
    return zag;
}

} // namespace

// The layers are taken over only with a nonzero type id: the same three layers under id 0 leave
// the filling with none.
TEST(QXZapoln, LayersComeOnlyFromARealFillingType)
{
    TQXIzd izd{nullptr};
    const TQXZapoln typed(ZagWithLayers(5), &izd, nullptr, 0);
    EXPECT_EQ(typed.vid, TCadObject::VidZapoln);
    EXPECT_EQ(typed.id, 1);
    ASSERT_EQ(typed.layers.size(), 3);
    EXPECT_EQ(typed.layers[1].vid, 2);
    EXPECT_EQ(typed.zapoln_zag.name, "4-16-4");
    EXPECT_FALSE(typed.rsh_ok);
    EXPECT_FALSE(typed.has_rskl);

    const TQXZapoln untyped(ZagWithLayers(0), &izd, nullptr, 0);
    EXPECT_TRUE(untyped.layers.isEmpty());
}

TEST(QXZapoln, GetRsklSoedAtComparesRoundedPoints)
{
    TQXIzd izd{nullptr};
    TQXZapoln zapoln(TQXSpr_Zapoln_Zag{}, &izd, nullptr, 0);
    TQXRsklSoed *near =
        zapoln.AddRsklSoed(std::make_unique<TQXRsklSoed>(1, 100.0, 201.0, &izd, 0, &zapoln));
    // Rounding turns 100.4 and 200.6 into 100 and 201, the place of the existing joint, so none is
    // added.
    EXPECT_EQ(zapoln.GetRsklSoedAt(1, 100.4, 200.6), near);
    ASSERT_EQ(zapoln.rskl_soeds.size(), 1u);

    TQXZapoln other(TQXSpr_Zapoln_Zag{}, &izd, nullptr, 0);
    other.AddRsklSoed(std::make_unique<TQXRsklSoed>(1, 100.0, 200.4, &izd, 0, &other));
    // Rounding can also part close points: 200.4 gives 200 and 200.6 gives 201, so a new joint is
    // made. It keeps the unrounded coordinates.
    TQXRsklSoed *made = other.GetRsklSoedAt(1, 100.4, 200.6);
    ASSERT_EQ(other.rskl_soeds.size(), 2u);
    EXPECT_EQ(other.rskl_soeds.back().get(), made);
    EXPECT_FLOAT_EQ(made->x, 100.4f);
    EXPECT_FLOAT_EQ(made->y, 200.6f);
    EXPECT_EQ(made->tip_soed, 1);
    EXPECT_EQ(made->zapoln, &other);
    EXPECT_EQ(made->id, izd.last_id);

    // Halves go to the even neighbour: 2.5 and 3.5 are 2 and 4.
    TQXZapoln halves(TQXSpr_Zapoln_Zag{}, &izd, nullptr, 0);
    TQXRsklSoed *two = halves.AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 2, 4, &izd, 0, &halves));
    EXPECT_EQ(halves.GetRsklSoedAt(0, 2.5, 3.5), two);
    EXPECT_NE(halves.GetRsklSoedAt(0, 3.5, 3.5), two);
}

TEST(QXZapoln, RemoveTakesEveryOccurrence)
{
    TQXIzd izd{nullptr};
    TQXZapoln zapoln(TQXSpr_Zapoln_Zag{}, &izd, nullptr, 0);
    TQXSoed a(3, 0, 0, 0, &izd, nullptr, 0);
    TQXSoed b(3, 0, 0, 0, &izd, nullptr, 0);
    zapoln.AddSoed(&a);
    zapoln.AddSoed(&b);
    zapoln.AddSoed(&a);
    // The filling holds these joints by plain pointer and does not own them. One call has to clear
    // both entries of `a`, or a pointer could outlive its joint.
    zapoln.RemoveSoed(&a);
    EXPECT_EQ(zapoln.soeds, std::vector<TQXSoed *>({&b}));
    zapoln.RemoveSoed(&a);
    EXPECT_EQ(zapoln.soeds.size(), 1u);

    TQXRsklElem *bar = zapoln.AddRsklElem(std::make_unique<TQXRsklElem>(&izd, &zapoln, 0));
    TQXRsklSoed *node =
        zapoln.AddRsklSoed(std::make_unique<TQXRsklSoed>(1, 0, 0, &izd, 0, &zapoln));
    // Glazing bars are owned, so removal hands the ownership back and the bar is destroyed at the
    // end of this statement. The next call may only compare the address.
    EXPECT_EQ(zapoln.RemoveRsklElem(bar).get(), bar);
    EXPECT_EQ(zapoln.RemoveRsklElem(bar), nullptr);
    EXPECT_EQ(zapoln.RemoveRsklSoed(node).get(), node);
    EXPECT_TRUE(zapoln.rskl_elems.empty());
    EXPECT_TRUE(zapoln.rskl_soeds.empty());
}

TEST(QXZapoln, FindRsklSoedById)
{
    TQXIzd izd{nullptr};
    TQXZapoln zapoln(TQXSpr_Zapoln_Zag{}, &izd, nullptr, 0);
    TQXRsklSoed *first =
        zapoln.AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 0, 0, &izd, 7, &zapoln));
    zapoln.AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 5, 5, &izd, 7, &zapoln));
    // Two joints carry id 7, and the earlier one in the list wins.
    EXPECT_EQ(zapoln.FindRsklSoedById(7), first);
    EXPECT_EQ(zapoln.FindRsklSoedById(0), nullptr);
}

namespace {

TQXSpr_Zapoln_Cnt Layer(int id_mat, int l, int id_color)
{
    TQXSpr_Zapoln_Cnt layer;
    layer.mat.id_mat = id_mat;
    layer.mat.l = l;
    layer.color.id_color = id_color;
    return layer;
}

TQXSpr_Zapoln_Elem Element(int id_mat, int id_color, const QString &name, int priced_color,
                           const QString &kod)
{
    TQXSpr_Zapoln_Elem elem;
    elem.mat.id_mat = id_mat;
    elem.color.id_color = id_color;
    elem.name = name;
    TQXSpr_Mat_Zena price;
    price.color.edit().id_color = priced_color;
    price.kod = kod;
    elem.mat.prices = {price};
    return elem;
}

} // namespace

// A layer of material 1 and colour 11 meets element "4", which sets no colour itself but is priced
// for 11, and adds "4M1". The blank code of "16" adds nothing. Thickness is 4 + 16 + 4 = 24; the
// extra layer makes it 30, but its element is priced for 99 only, so formula_thickness stays 24.
TEST(QXZapoln, FormulaNamesTheLayersThatMatchAFillingElement)
{
    SprBooks books = SprCache::current().books();
    books.zapolnElems = {Element(1, 0, "4", 11, "M1"), Element(2, 12, "16", 12, " "), Element(3, 0, "6", 99, "")};
    const SprCacheScope elements(books);
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    const build::Rect r = build::Rectangle(izd, 1000, 1500);
    TQXZapoln &z = *r.zapoln;
    z.layers = {Layer(1, 4, 11), Layer(2, 16, 12), Layer(1, 4, 11)};
    z.Recalc(true);
    EXPECT_EQ(z.formula, "4M1x16x4M1");
    EXPECT_EQ(z.thickness, 24);
    EXPECT_EQ(z.formula_thickness, 24);

    // A layer whose colour the element's material has no price for counts
    // only in the thickness.
    z.layers.append(Layer(3, 6, 11));
    z.Recalc(true);
    EXPECT_EQ(z.formula, "4M1x16x4M1");
    EXPECT_EQ(z.thickness, 30);
    EXPECT_EQ(z.formula_thickness, 24);

    // Without element-filling joints the filling keeps what it had.
    const double area = z.area;
    // The area survives the loss of the joints, but formula_thickness is still reset to 0.
    z.soeds.clear();
    z.Recalc(true);
    EXPECT_EQ(z.area, area);
    EXPECT_EQ(z.formula_thickness, 0);
}

// The formula follows the layers from one recalculation to the next,
// whatever the last one wrote.
TEST(QXZapoln, FormulaFollowsTheLayersFromOneRecalculationToTheNext)
{
    SprBooks books = SprCache::current().books();
    books.zapolnElems = {Element(1, 0, "4", 11, "M1"), Element(2, 12, "16", 12, " "), Element(3, 0, "6", 99, "")};
    const SprCacheScope elements(books);
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    TQXZapoln &z = *build::Rectangle(izd, 1000, 1500).zapoln;
    struct Step
    {
        QList<TQXSpr_Zapoln_Cnt> layers;
        const char *formula;
    };
    // The steps run on one filling, so each starts from the text the last one left. In the final
    // step the first layer has no match and must not leave a leading x.
    const Step steps[] = {
        {{Layer(1, 4, 11), Layer(2, 16, 12), Layer(1, 4, 11)}, "4M1x16x4M1"},
        {{Layer(1, 4, 11), Layer(2, 16, 12), Layer(1, 4, 11)}, "4M1x16x4M1"},
        {{Layer(1, 4, 11)}, "4M1"},
        {{Layer(3, 6, 11)}, ""},
        {{}, ""},
        {{Layer(2, 16, 12), Layer(1, 4, 11)}, "16x4M1"},
        {{Layer(3, 6, 11), Layer(1, 4, 11), Layer(2, 16, 12)}, "4M1x16"},
    };
    for (const Step &step : steps) {
        const QString before = z.formula;
        // Building from pointer and size copies the characters. `before` shares its buffer with
        // z.formula, so if Recalc wrote into that buffer in place, `before` would change too, and
        // only this copy would show it.
        const QString kept(before.constData(), before.size());
        z.layers = step.layers;
        z.Recalc(true);
        EXPECT_EQ(z.formula, QString::fromUtf8(step.formula));
        EXPECT_EQ(before, kept) << step.formula;
    }
}
