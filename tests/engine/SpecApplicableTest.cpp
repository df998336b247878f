/*
 * Checks which catalogue entries may be used on a given object: joint headers on corners, T-joints
 * and glazing bars, profiles on bars, glazing headers on fillings and adjacency headers between
 * sashes. The fixtures build small real products, then either pass one header straight to a yes/no
 * check or fill a system's list and ask GetApplicableVariants for the first fitting id and the
 * text of all fitting ones. The checks read angles and directions stored by an earlier
 * recalculation, so geometry has to be recalculated or set by hand first. Some calls also write to
 * the joint they examine. Reference books are replaced through scopes that must outlive the checks
 * relying on them.
 */
#include "engine/SpecApplicable.h"

#include "tests/engine/EngineFixture.h"

#include "model/QXZapoln.h"
#include "model/SprCache.h"

#include <cmath>
#include <functional>
#include <memory>

namespace {

using namespace fixture;

constexpr int Frame1 = 101; // frame material
constexpr int Impost = 120;

// The bars and corners are recalculated before each test body, so the stored angles and directions
// that the checks read are already filled in.
class ApplicableTest : public ProductTest
{
protected:
    ApplicableTest()
    {
        f = Rectangle(0, 0, 1000, 1500, Mat(Frame1, 60));
        RecalcBars(f);
        RecalcCorners(f);
    }

    // The corner at (0, 0): the bottom bar ends there, the left one starts.
    TQXSoed *Corner() const { return f.corner[1]; }

    Frame f;
};

TEST_F(ApplicableTest, SoedZagHasMatLooksPastAnotherColour)
{
    const TQXSpr_Mat mat = Mat(5, 60);
    // Line takes the material, the side of the joint, the angle, the allowance and the colour, so
    // this is material 5 on side 1 in colour 3.
    const QList<TQXSpr_Rsh_Soed_Cnt> other = {Line(5, 1, 45, 0, 3)};
    EXPECT_FALSE(SoedZagHasMat(mat, Color(4), other));
    EXPECT_TRUE(SoedZagHasMat(mat, Color(3), other));
    // The colour 3 line does not end the search: the next line has the same material and colour 0,
    // which accepts colour 4.
    EXPECT_TRUE(SoedZagHasMat(mat, Color(4), {Line(5, 1, 45, 0, 3), Line(5, 1, 45, 0, 0)}));
    EXPECT_FALSE(SoedZagHasMat(mat, Color(4), {Line(6, 1)}));
}

TEST_F(ApplicableTest, CornerHeaders)
{
    TQXSoed *c = Corner();
    // The header checks use this stored angle, so a wrong value here would make the results of the
    // whole table meaningless.
    ASSERT_DOUBLE_EQ(c->ugol, 90);
    // Side 1 is the bar that ends at the corner and side 2 the one that starts there. A header
    // needs a matching line for both.
    const auto lines = {Line(Frame1, 1), Line(Frame1, 2)};
    struct Case
    {
        const char *what;
        TQXSpr_Rsh_Soed_Zag zag;
        bool fits;
    } cases[] = {
        {"weld", SoedZag(1, 11, lines), true},
        {"butt", SoedZag(1, 12, lines), true},
        {"empty header", SoedZag(0, 11, lines), false},
        {"T-joint type on a corner", SoedZag(1, 14, lines), false},
        {"no line for the second bar", SoedZag(1, 11, {Line(Frame1, 1)}), false},
        {"lines of another material", SoedZag(1, 11, {Line(7, 1), Line(7, 2)}), false},
        {"line colour 0 fits any colour", SoedZag(1, 11, {Line(Frame1, 1, 45, 0, 0), Line(Frame1, 2)}), true},
        {"line of another colour", SoedZag(1, 11, {Line(Frame1, 1, 45, 0, 9), Line(Frame1, 2)}), false},
        // is_vert lines fit only a vertical first bar; the bottom bar is not one.
        {"vertical only", SoedZag(1, 11, {Line(Frame1, 1, 45, 0, 0, "T"), Line(Frame1, 2)}), false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(IsSoedZagApplicable(*c, k.zag), k.fits) << k.what;

    // The bottom-right corner's first bar is the right one, which is vertical.
    EXPECT_TRUE(IsSoedZagApplicable(*f.corner[0],
                                    SoedZag(1, 11, {Line(Frame1, 1, 45, 0, 0, "T"), Line(Frame1, 2)})));
}

TEST_F(ApplicableTest, AngleRangeIsInclusive)
{
    // The corner stands at exactly 90, so 90..90 passes while 0..89 and 91..180 each miss it by
    // one degree.
    struct Case
    {
        int alp_min, alp_max;
        bool fits;
    } cases[] = {{0, 360, true}, {90, 90, true}, {0, 89, false}, {91, 180, false}};
    for (const Case &k : cases) {
        TQXSpr_Rsh_Soed_Zag zag = SoedZag(1, 12, {Line(Frame1, 1), Line(Frame1, 2)});
        zag.alp_min = k.alp_min;
        zag.alp_max = k.alp_max;
        EXPECT_EQ(IsSoedZagApplicable(*Corner(), zag), k.fits) << k.alp_min << ".." << k.alp_max;
    }
}

TEST_F(ApplicableTest, WeldedCornerStoresItsBisector)
{
    TQXSpr_Rsh_Soed_Zag zag = SoedZag(1, 11, {Line(Frame1, 1), Line(Frame1, 2)});
    EXPECT_TRUE(IsSoedZagApplicable(*Corner(), zag));
    // The yes/no check has a side effect: it writes the bisector, about 84.85, into the joint's
    // len.
    EXPECT_NEAR(Corner()->len, 60 / std::sin(std::numbers::pi / 4), 1e-9);
    // 84.85 is over this limit by less than one, so the comparison must use the unrounded length;
    // cut down to a whole number it would pass.
    zag.w_max = 84;
    EXPECT_FALSE(IsSoedZagApplicable(*Corner(), zag));

    // Bars folded almost onto each other: the bisector is the profile height.
    TQXKontur *k = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    TQXSoed *c = Joint(k, TQXSoed::TipCorner, 0, 3000);
    Bar(k, Mat(Frame1, 60), Joint(k, TQXSoed::TipCorner, 1000, 3035), c);
    Bar(k, Mat(Frame1, 60), c, Joint(k, TQXSoed::TipCorner, 1000, 3000));
    // The joint is not recalculated, so its angle is set by hand; a rise of 35 over 1000 is about
    // 2 degrees. The formula used for the square corner would give 60 / sin 1, roughly 3438, which
    // the 60..60 range below would refuse.
    c->ugol = 2;
    zag.w_min = 60;
    zag.w_max = 60;
    EXPECT_TRUE(IsSoedZagApplicable(*c, zag));
    EXPECT_DOUBLE_EQ(c->len, 60);
}

TEST_F(ApplicableTest, TJointsAndCrosses)
{
    // One impost rises from the bottom bar and the other hangs from the top bar. They differ in
    // direction, which is what separates types 17 and 18 further down.
    TQXSoed *up = Joint(f.kontur, TQXSoed::TipT, 500, 0);
    up->elem2 = f.bar[0];
    TQXSoed *mid = Joint(f.kontur, TQXSoed::TipFree, 500, 700);
    TQXElem *impost = Bar(f.kontur, Mat(Impost, 64), up, mid);
    TQXSoed *down = Joint(f.kontur, TQXSoed::TipT, 700, 1500);
    down->elem2 = f.bar[2];
    TQXElem *hanging = Bar(f.kontur, Mat(Impost, 64), down, Joint(f.kontur, TQXSoed::TipFree, 700, 900));
    for (TQXElem *e : {impost, hanging})
        e->Recalc(true);
    up->Recalc(true);
    down->Recalc(true);
    const auto lines = {Line(Impost, 1), Line(Frame1, 2)};

    // Without cross headers any T-joint type fits.
    for (int tip : {14, 17, 18})
        EXPECT_TRUE(IsSoedZagApplicable(*up, SoedZag(1, tip, lines))) << tip;
    EXPECT_FALSE(IsSoedZagApplicable(*up, SoedZag(1, 11, lines)));

    // Once the system has cross types, the joint's cross flag matters: a plain T-joint takes only
    // 14, a cross takes 17 when its bar goes up and 18 when it goes down.
    izd.sys.has_tip_17_18 = true;
    struct Case
    {
        TQXSoed *joint;
        bool cross;
        int tip;
        bool fits;
    } cases[] = {
        {up, false, 14, true},   {up, false, 17, false},  {up, true, 14, false},
        {up, true, 17, true},    {up, true, 18, false},   {down, true, 18, true},
        {down, true, 17, false}, {down, false, 14, true},
    };
    for (const Case &k : cases) {
        // The cases share two joints, so the flag is set each time and no case depends on the one
        // before.
        k.joint->cross = k.cross;
        EXPECT_EQ(IsSoedZagApplicable(*k.joint, SoedZag(1, k.tip, lines)), k.fits)
            << (k.joint == up ? "up " : "down ") << k.cross << " " << k.tip;
    }
}

TEST_F(ApplicableTest, DivisionPointsAndFreeEnds)
{
    TQXSoed *point = Joint(f.kontur, TQXSoed::TipPoint, 0, 700);
    // Only elem1 is set, so the header needs a line for side 1 alone. A line for side 2 finds no
    // bar, and a corner type is refused even with the right line.
    point->elem1 = f.bar[1];
    EXPECT_TRUE(IsSoedZagApplicable(*point, SoedZag(1, 16, {Line(Frame1, 1)})));
    EXPECT_FALSE(IsSoedZagApplicable(*point, SoedZag(1, 16, {Line(Frame1, 2)})));
    EXPECT_FALSE(IsSoedZagApplicable(*point, SoedZag(1, 11, {Line(Frame1, 1)})));

    TQXSoed *free = Joint(f.kontur, TQXSoed::TipFree, 0, 700);
    free->elem1 = f.bar[1];
    // Types 10 and 11 are both accepted on other kinds of joint in these tests, and their lines
    // match the bar's material, so the refusal comes from the joint being a free end.
    izd.sys.rsh_soed = {SoedZag(1, 10, {Line(Frame1, 1), Line(Frame1, 2)}),
                        SoedZag(2, 11, {Line(Frame1, 1), Line(Frame1, 2)})};
    // Starts non-empty to show that the text is cleared even when nothing fits.
    QString text = QStringLiteral("old");
    EXPECT_EQ(GetApplicableVariants(*free, text), 0);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(ApplicableTest, VariantListOfJointHeaders)
{
    const auto lines = {Line(Frame1, 1), Line(Frame1, 2)};
    TQXSpr_Rsh_Soed_Zag inactive = SoedZag(1, 11, lines);
    inactive.is_act = QStringLiteral("F");
    izd.sys.rsh_soed = {inactive, SoedZag(2, 14, lines), SoedZag(3, 11, lines), SoedZag(4, 12, lines)};
    QString text;
    // Activity is not part of the applicability check. GetApplicableVariants filters on it, so a
    // caller using the check directly has to test is_act itself.
    EXPECT_TRUE(IsSoedZagApplicable(*Corner(), inactive));
    // The result is the id of the first fitting header, not a count: 1 is inactive and 2 is a
    // T-joint type, which leaves 3 and 4.
    EXPECT_EQ(GetApplicableVariants(*Corner(), text), 3);
    EXPECT_EQ(text, QStringLiteral("3=joint 3\r\n4=joint 4\r\n"));

    izd.sys.rsh_soed = {SoedZag(2, 14, lines)};
    // The text still holds the previous list here, so the call must empty it.
    EXPECT_EQ(GetApplicableVariants(*Corner(), text), 0);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(ApplicableTest, SystemProfiles)
{
    TQXElem *left = f.bar[1]; // 1500 long, alp_gor 90
    left->color = Color(4);
    // The w limits are compared with the bar's length and the alp limits with its direction, both
    // inclusive: a 1500 bar fits 1500..1500 but not 0..1499. Colour 0 accepts any colour, and id 0
    // marks an empty entry that never fits.
    const auto profil = [](int id, int id_mat, int id_color, int w_min, int w_max, int alp_min,
                           int alp_max) {
        TQXSpr_Pr_Sys_Profils p;
        p.ID_SYS_STR = id;
        p.name = QStringLiteral("profile %1").arg(id);
        p.mat.id_mat = id_mat;
        p.id_color = id_color;
        p.w_min = w_min;
        p.w_max = w_max;
        p.alp_min = alp_min;
        p.alp_max = alp_max;
        return p;
    };
    struct Case
    {
        const char *what;
        TQXSpr_Pr_Sys_Profils p;
        bool fits;
    } cases[] = {
        {"fits", profil(1, Frame1, 0, 0, 3000, 0, 359), true},
        {"bounds included", profil(1, Frame1, 4, 1500, 1500, 90, 90), true},
        {"no profile", profil(0, Frame1, 0, 0, 3000, 0, 359), false},
        {"other material", profil(1, 7, 0, 0, 3000, 0, 359), false},
        {"other colour", profil(1, Frame1, 5, 0, 3000, 0, 359), false},
        {"too long", profil(1, Frame1, 0, 0, 1499, 0, 359), false},
        {"other direction", profil(1, Frame1, 0, 0, 3000, 180, 270), false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(IsSysProfilApplicable(*left, k.p), k.fits) << k.what;
    TQXSpr_Pr_Sys_Profils arc = profil(1, Frame1, 0, 0, 3000, 0, 359);
    // A straight bar does not meet a minimum radius, even when every other limit fits.
    arc.r_min = 100;
    EXPECT_FALSE(IsSysProfilApplicable(*left, arc));

    // Only the entries at index 1 and 3 can fit: the first has id 0 and the third has another
    // material. The assignments below pick by index, so profils[3] is id 10 and profils[2] is id
    // 9.
    izd.sys.profils = {profil(0, Frame1, 0, 0, 3000, 0, 359), profil(8, Frame1, 0, 0, 3000, 0, 359),
                       profil(9, 7, 0, 0, 3000, 0, 359), profil(10, Frame1, 0, 0, 3000, 0, 359)};
    QString text;
    EXPECT_EQ(GetApplicableVariants(*left, text), 8);
    EXPECT_EQ(text, QStringLiteral("8=profile 8\r\n10=profile 10\r\n"));

    // The bar's recalculation keeps a profile that still fits and takes the
    // first fitting one otherwise.
    left->sys_profil = izd.sys.profils[3];
    left->Recalc(true);
    EXPECT_EQ(left->sys_profil->ID_SYS_STR, 10);
    left->sys_profil = izd.sys.profils[2];
    left->Recalc(true);
    EXPECT_EQ(left->sys_profil->ID_SYS_STR, 8);
    // A copy that fits stays even when the system no longer lists it.
    izd.sys.profils.clear();
    left->Recalc(true);
    EXPECT_EQ(left->sys_profil->ID_SYS_STR, 8);
    // The list is empty by now, so once the stored profile stops fitting nothing can replace it
    // and the id falls to 0.
    left->mat.edit().id_mat = 7;
    left->Recalc(true);
    EXPECT_EQ(left->sys_profil->ID_SYS_STR, 0);
}

class FillingHeaderTest : public ApplicableTest
{
protected:
    FillingHeaderTest()
    {
        const auto elem = [](int id_mat, int id_color, int l) {
            TQXSpr_Zapoln_Elem e;
            e.mat.id_mat = id_mat;
            e.mat.l = l;
            e.color.id_color = id_color;
            return e;
        };
        // Glass 4 in any colour, spacer 16 only in colour 2; a second glass
        // record of the same material adds again.
        SprBooks books = SprCache::current().books();
        // Layers are matched to these records by material and colour, and the l of every match is
        // added up: 4 + 16 + (4 + 1) = 25, the thickness the tests below count on.
        books.zapolnElems = {elem(501, 0, 4), elem(502, 2, 16), elem(503, 0, 4), elem(503, 0, 1)};
        elements_ = std::make_unique<SprCacheScope>(books);
        TQXSpr_Zapoln_Zag type;
        type.id_zapoln = 1;
        for (const auto &[id_mat, id_color] : {std::pair{501, 0}, std::pair{502, 2}, std::pair{503, 0}}) {
            TQXSpr_Zapoln_Cnt layer;
            layer.mat.id_mat = id_mat;
            layer.color.id_color = id_color;
            type.layers << layer;
        }
        zapoln = f.kontur->AddZapoln(std::make_unique<TQXZapoln>(type, &izd, f.kontur, 0));
        joint = Joint(f.kontur, TQXSoed::TipZapoln, 0, 0);
        // The filling is elem1 and the frame bar elem2. A glazing header takes its thickness from
        // the first and its profile material and direction from the second, here the left bar at
        // 90 degrees.
        joint->elem1 = zapoln;
        joint->elem2 = f.bar[1];
    }

    static TQXSpr_Rsh_Zapoln_Zag Header(int id, int w_min, int w_max, int ugol_min, int ugol_max, int id_mat)
    {
        TQXSpr_Rsh_Zapoln_Zag zag;
        zag.id_soed_zapoln = id;
        zag.name = QStringLiteral("glazing %1").arg(id);
        zag.w_min = w_min;
        zag.w_max = w_max;
        zag.ugol_min = ugol_min;
        zag.ugol_max = ugol_max;
        TQXSpr_Rsh_Zapoln_Elem line;
        line.mat.id_mat = id_mat;
        zag.elems = {line};
        zag.radius_min = zag.radius_max = 1; // never tested
        return zag;
    }

    TQXZapoln *zapoln = nullptr;
    TQXSoed *joint = nullptr;

private:
    // Keeps the test's records current for as long as the fixture lives. A scope local to the
    // constructor would put the earlier books back before the test body ran.
    std::unique_ptr<SprCacheScope> elements_;
};

TEST_F(FillingHeaderTest, ThicknessAngleAndProfile)
{
    struct Case
    {
        const char *what;
        TQXSpr_Rsh_Zapoln_Zag zag;
        bool fits;
    } cases[] = {
        {"thickness 25 in range", Header(1, 25, 25, 0, 360, Frame1), true},
        {"thinner range", Header(1, 20, 24, 0, 360, Frame1), false},
        {"direction 90 at the bounds", Header(1, 0, 100, 90, 90, Frame1), true},
        {"horizontal bars only", Header(1, 0, 100, 0, 45, Frame1), false},
        {"another profile", Header(1, 0, 100, 0, 360, 7), false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(IsZapolnZagApplicable(*joint, k.zag), k.fits) << k.what;
    // An ordinary corner has no filling, so the widest possible header is refused too.
    EXPECT_FALSE(IsZapolnZagApplicable(*Corner(), Header(1, 0, 100, 0, 360, Frame1)));

    izd.sys.rsh_zapoln = {Header(4, 0, 10, 0, 360, Frame1), Header(5, 0, 100, 0, 360, Frame1),
                          Header(6, 0, 100, 0, 360, Frame1)};
    QString text;
    EXPECT_EQ(GetApplicableVariants(*joint, text), 5);
    EXPECT_EQ(text, QStringLiteral("5=glazing 5\r\n6=glazing 6\r\n"));
}

// The thickness a header is chosen by follows every change of the layers'
// materials and colours, in place or by a new list, and of the books, asked
// again and again as the joints of a filling ask it.
TEST_F(FillingHeaderTest, ThicknessFollowsTheLayersAndTheBooks)
{
    // QList shares its data until one side is written to, and the non-const access in the steps
    // detaches the filling's list first, so this copy keeps the built values.
    const QList<TQXSpr_Zapoln_Cnt> original = zapoln->layers;
    // Copied from the books the fixture installed, so only the 501 glass differs: 6 + 16 + 5 = 27.
    SprBooks thicker = SprCache::current().books();
    thicker.zapolnElems[0].mat.l = 6;
    // Declared before the steps because their lambdas capture it by reference. Destroying the
    // inner scope brings back the fixture's books, not the ones from before the fixture.
    std::unique_ptr<SprCacheScope> books;
    // The steps build on each other, so their order matters. With the spacer in colour 3 its
    // record no longer matches, leaving 4 + 0 + 5 = 9; the next step keeps that colour and changes
    // the first glass, giving 5 + 0 + 5 = 10. Dropping the last layer from the restored list
    // leaves 4 + 16 = 20.
    const struct Step
    {
        const char *what;
        std::function<void()> change;
        int thickness;
    } steps[] = {
        {"as built", [] {}, 25},
        {"asked again", [] {}, 25},
        {"the spacer in a colour it has no record for", [&] { zapoln->layers[1].color.id_color = 3; }, 9},
        {"the first glass of the other material", [&] { zapoln->layers[0].mat.id_mat = 503; }, 10},
        {"the layers as they were, a new list", [&] { zapoln->layers = original; }, 25},
        {"a layer fewer", [&] { zapoln->layers.removeLast(); }, 20},
        {"the layers as they were again", [&] { zapoln->layers = original; }, 25},
        {"books with a thicker glass", [&] { books = std::make_unique<SprCacheScope>(thicker); }, 27},
        {"the books before", [&] { books.reset(); }, 25},
    };
    for (const Step &step : steps) {
        step.change();
        // Repeating the question checks that a result remembered from an earlier call, if there is
        // one, is right as well. The range one higher must fail, or a thickness that is too large
        // could go unnoticed.
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(IsZapolnZagApplicable(*joint, Header(1, step.thickness, step.thickness, 0, 360, Frame1)))
                << step.what;
            EXPECT_FALSE(
                IsZapolnZagApplicable(*joint, Header(1, step.thickness + 1, step.thickness + 1, 0, 360, Frame1)))
                << step.what;
        }
    }
}

// The first constructor argument of a glazing-bar joint sets its kind. In these tests kind 0, an
// edge, takes header type 10; kind 1, a node, takes 15; and kind 2, a crossing, takes 14. The
// filling owns the joints and bars, and the pointers kept here only refer to them.
class GlazingBarJointTest : public ApplicableTest
{
protected:
    GlazingBarJointTest()
    {
        zapoln = f.kontur->AddZapoln(std::make_unique<TQXZapoln>(TQXSpr_Zapoln_Zag{}, &izd, f.kontur, 0));
        node = zapoln->AddRsklSoed(std::make_unique<TQXRsklSoed>(1, 500, 700, &izd, 0, zapoln));
        edge = zapoln->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 60, 700, &izd, 0, zapoln));
    }

    // Each bar ends at the node, so every call raises the node's bar count by one. The start may
    // be null when a test needs only the count and the material.
    TQXRsklElem *BarTo(TQXRsklSoed *from, int id_mat, int id_color = 0)
    {
        TQXRsklElem *bar = zapoln->AddRsklElem(std::make_unique<TQXRsklElem>(&izd, zapoln, 0));
        bar->s1 = from;
        bar->s2 = node;
        bar->mat.edit().id_mat = id_mat;
        bar->color = Color(id_color);
        return bar;
    }

    TQXZapoln *zapoln = nullptr;
    TQXRsklSoed *node = nullptr;
    TQXRsklSoed *edge = nullptr;
};

TEST_F(GlazingBarJointTest, NodesEdgesAndCrossings)
{
    TQXSpr_Rsh_Soed_Zag star = SoedZag(1, 15, {Line(301, 1)});
    star.cnt_elem_min = 3;
    star.cnt_elem_max = 4;
    BarTo(edge, 301);
    BarTo(nullptr, 301);
    // Fewer bars than the header wants, though every bar is listed.
    EXPECT_FALSE(IsSoedZagApplicable(*node, star));
    BarTo(nullptr, 301);
    EXPECT_TRUE(IsSoedZagApplicable(*node, star));
    // A fourth bar is still within the limit of 4, so the refusal comes from material 302, which
    // has no line in the header.
    BarTo(nullptr, 302);
    EXPECT_FALSE(IsSoedZagApplicable(*node, star));
    EXPECT_FALSE(IsSoedZagApplicable(*node, SoedZag(1, 10, {Line(301, 1)})));

    EXPECT_TRUE(IsSoedZagApplicable(*edge, SoedZag(1, 10, {Line(301, 1)})));
    EXPECT_FALSE(IsSoedZagApplicable(*edge, SoedZag(1, 10, {Line(302, 1)})));

    TQXRsklSoed *crossing = zapoln->AddRsklSoed(std::make_unique<TQXRsklSoed>(2, 500, 900, &izd, 0, zapoln));
    crossing->elem2 = BarTo(nullptr, 301, 6);
    // The bar is of material 301, yet lines of 999 fit, so at a crossing the colours decide and
    // the line's material does not.
    EXPECT_TRUE(IsSoedZagApplicable(*crossing, SoedZag(1, 14, {Line(999, 1, 45, 0, 0), Line(999, 2, 45, 0, 6)})));
    EXPECT_FALSE(IsSoedZagApplicable(*crossing, SoedZag(1, 14, {Line(999, 1, 45, 0, 7)})));

    TQXSpr_Rsh_Soed_Zag off = SoedZag(2, 10, {Line(301, 1)});
    off.is_act = QStringLiteral("F");
    // Glazing-bar headers come from the filling's own system, not from the product's. Header 2 is
    // inactive and 4 is a node type, which leaves 3 for the edge.
    zapoln->rskl_sys.rsh_soed = {off, SoedZag(3, 10, {Line(301, 1)}), SoedZag(4, 15, {Line(301, 1)})};
    QString text;
    EXPECT_EQ(GetApplicableVariants(*edge, text), 3);
    EXPECT_EQ(text, QStringLiteral("3=joint 3\r\n"));
}

// Two sashes side by side in one frame, meeting at x = 1000. Both start as sliding sashes in plane
// 2. Whether a sash slides is looked up in the books by its hardware type and variant, so the
// tests change its behaviour by changing the variant id alone.
class AdjacencyTest : public ProductTest
{
protected:
    AdjacencyTest()
    {
        TQXRsh_Spr_Tip_Furn_Var sliding;
        sliding.id_tip_furn = 1;
        sliding.id_var = 1;
        sliding.IS_SLIDING = true;
        TQXRsh_Spr_Tip_Furn_Var turning;
        turning.id_tip_furn = 1;
        turning.id_var = 2;
        SprBooks books = SprCache::current().books();
        books.tipFurnVars = {sliding, turning};
        variants_ = std::make_unique<SprCacheScope>(books);
        frame = Rectangle(0, 0, 2000, 1500, Mat(101, 60));
        left = Rectangle(60, 60, 1000, 1440, Mat(111, 70), frame.kontur);
        right = Rectangle(1000, 60, 1940, 1440, Mat(112, 70), frame.kontur);
        for (Frame *s : {&left, &right}) {
            s->kontur->stv_id_furn = 1;
            s->kontur->stv_id_furn_var = 1;
            s->kontur->n_pl = 2;
        }
        // The order sets the sides: the left sash's right bar, material 111, is side 1, and the
        // right sash's left bar, material 112, is side 2.
        joint = Pril(left.bar[3], right.bar[1]);
    }

    static TQXSpr_Rsh_Pril_Zag Header(int id, int vid, int mat1, int mat2, const char *is_one_pl = "F")
    {
        TQXSpr_Rsh_Pril_Zag zag;
        zag.id_pril = id;
        zag.name = QStringLiteral("adjacency %1").arg(id);
        zag.vid = vid;
        zag.is_one_pl = QLatin1String(is_one_pl);
        for (const auto &[v, m] : {std::pair{1, mat1}, std::pair{2, mat2}}) {
            TQXSpr_Rsh_Pril_Mat line;
            line.vid = v;
            line.mat.id_mat = m;
            zag.mats << line;
        }
        return zag;
    }

    Frame frame;
    Frame left;
    Frame right;
    TQXSoed *joint = nullptr;

private:
    std::unique_ptr<SprCacheScope> variants_;
};

// Planes count only when both sashes slide. The header's is_one_pl must then agree with the
// sashes: "T" for planes 2 and 2, "F" for planes 2 and 3.
TEST_F(AdjacencyTest, MaterialsSidesAndPlanes)
{
    // Two sliding sashes in one plane.
    EXPECT_TRUE(IsPrilZagApplicable(*joint, Header(1, 1, 111, 112, "T")));
    EXPECT_FALSE(IsPrilZagApplicable(*joint, Header(1, 1, 111, 112, "F")));
    right.kontur->n_pl = 3;
    EXPECT_FALSE(IsPrilZagApplicable(*joint, Header(1, 1, 111, 112, "T")));
    EXPECT_TRUE(IsPrilZagApplicable(*joint, Header(1, 1, 111, 112, "F")));
    // One of them turns: planes do not matter.
    right.kontur->stv_id_furn_var = 2;
    EXPECT_TRUE(IsPrilZagApplicable(*joint, Header(1, 1, 111, 112, "T")));
    right.kontur->stv_id_furn_var = 7; // unknown variant: not sliding
    EXPECT_TRUE(IsPrilZagApplicable(*joint, Header(1, 1, 111, 112, "T")));

    // Materials by side; a header of kind 2 may be read the other way round.
    EXPECT_FALSE(IsPrilZagApplicable(*joint, Header(1, 1, 112, 111)));
    EXPECT_TRUE(IsPrilZagApplicable(*joint, Header(1, 2, 112, 111)));
    // Read the other way round, 112 matches the right sash but 999 still matches nothing; both
    // lines have to fit in the same reading.
    EXPECT_FALSE(IsPrilZagApplicable(*joint, Header(1, 2, 112, 999)));
    EXPECT_FALSE(IsPrilZagApplicable(*frame.corner[0], Header(1, 1, 111, 112)));
}

TEST_F(AdjacencyTest, VariantListKeepsThePlaceOfTheLastFittingHeader)
{
    // Takes the planes out of play. These headers carry the default "F", which two sashes sliding
    // in the same plane would refuse.
    right.kontur->stv_id_furn_var = 2;
    izd.sys.rsh_pril = {Header(4, 1, 111, 112), Header(5, 1, 999, 112), Header(6, 2, 112, 111),
                        Header(7, 1, 999, 999)};
    joint->SprRshSoedZag.id_soed = 0;
    QString text;
    EXPECT_EQ(GetApplicableVariants(*joint, text), 4);
    EXPECT_EQ(text, QStringLiteral("4=adjacency 4\r\n6=adjacency 6\r\n"));
    // pril_idx is the zero-based place of header 6 in the system's list, while the returned id
    // belongs to header 4, so the two must not be taken for the same header.
    EXPECT_EQ(joint->pril_idx, 2);
    // The joint-header id stays clear, so the document names no joint header.
    EXPECT_EQ(joint->SprRshSoedZag.id_soed, 0);
}

} // namespace
