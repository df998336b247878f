#include "QXIzdBuild.h"

#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace {

// With id 0 the product numbers the joint itself; an id such as 57 is kept as given.
TQXSoed *AddSoed(TQXKontur &k, int tip, double x, double y, int id = 0)
{
    auto soed = std::make_unique<TQXSoed>(tip, x, y, 0, k.izd, &k, id);
    // The contour's AddSoed gives back a position in its list, not a pointer, so the address is
    // taken here, before the move empties soed.
    TQXSoed *raw = soed.get();
    k.AddSoed(std::move(soed));
    return raw;
}

// The contour's AddElem, unlike its AddSoed, returns the part's address, so it can be passed
// straight on. The default material and colour records are enough for tests that look only at ids,
// links and flags.
TQXElem *AddElem(TQXKontur &k, TQXSoed *s1, TQXSoed *s2, int id = 0)
{
    return k.AddElem(
        std::make_unique<TQXElem>(TQXSpr_Mat{}, TQXSpr_Color{}, s1, s2, k.izd, &k, id, 0));
}

// A contour with a corner, an element and a filling holding one glazing-bar
// element and one glazing-bar joint, each with the id given.
struct Parts
{
    // None of these pointers owns its part. They hold as long as the product lives and the part
    // stays in its list.
    TQXKontur *kontur;
    TQXSoed *soed;
    TQXElem *elem;
    TQXZapoln *zapoln;
    TQXRsklElem *rskl_elem;
    TQXRsklSoed *rskl_soed;
};

// Builds from the outside in, since each constructor takes the owner of the new part and that
// owner must exist first. Passing 0 lets the product number a part.
Parts AddParts(TQXIzd &izd, int kontur_id, int soed_id, int elem_id, int zapoln_id,
               int rskl_elem_id, int rskl_soed_id)
{
    Parts p{};
    p.kontur = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, kontur_id, 0, 0, 1, 0));
    p.soed = AddSoed(*p.kontur, 1, 0, 0, soed_id);
    // Both ends are the same joint. A bar without length would upset a recalculation, but the
    // tests that use these parts never run one.
    p.elem = AddElem(*p.kontur, p.soed, p.soed, elem_id);
    p.zapoln = p.kontur->AddZapoln(
        std::make_unique<TQXZapoln>(TQXSpr_Zapoln_Zag{}, &izd, p.kontur, zapoln_id));
    p.rskl_elem =
        p.zapoln->AddRsklElem(std::make_unique<TQXRsklElem>(&izd, p.zapoln, rskl_elem_id));
    p.rskl_soed = p.zapoln->AddRsklSoed(
        std::make_unique<TQXRsklSoed>(1, 10, 10, &izd, rskl_soed_id, p.zapoln));
    return p;
}

TQXRsh_Param_Name Param(int id, const QString &name)
{
    TQXRsh_Param_Name p;
    p.id_param_name = id;
    p.name = name;
    return p;
}

// A condition refers to its parameter by id alone; the name has to come from the books of the
// current cache.
TQXSpr_Rsh_Zapoln_Pril_Params Condition(int id_param_name)
{
    TQXSpr_Rsh_Zapoln_Pril_Params c;
    c.id_param_name = id_param_name;
    return c;
}

// Runs each test with five named parameters, ids 1 to 5, in the current cache. The fixture holds
// the scope, so it ends with the test, and a test that needs more names calls SetParams again.
class UpdateParamListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetParams({Param(1, "A"), Param(2, "B"), Param(3, "C"), Param(4, "D"), Param(5, "E")});
    }

    // Makes a cache of these parameters current for the rest of the test.
    void SetParams(const QList<TQXRsh_Param_Name> &params)
    {
        // The old scope has to end first. Assigning to scope_ alone would build the new scope
        // before destroying the old one, and their lifetimes would overlap.
        scope_.reset();
        // A copy: only its parameter names are replaced, the other books stay as they are in the
        // cache current at this point.
        SprBooks books = SprCache::current().books();
        books.paramNames = params;
        scope_ = std::make_unique<SprCacheScope>(books);
    }

    std::unique_ptr<SprCacheScope> scope_;
};

} // namespace

// The two empty records start from different numbers, id_vst from -1 and id_mont from 0, so code
// that asks whether one is set cannot use the same test for both.
TEST(QXIzd, NewProductIsEmpty)
{
    const TQXIzd izd{nullptr};
    EXPECT_EQ(izd.vid, TCadObject::VidIzd);
    EXPECT_EQ(izd.id, 0);
    EXPECT_EQ(izd.last_id, 0);
    EXPECT_EQ(izd.vst.id_vst, -1);
    EXPECT_TRUE(izd.vst.name.isEmpty());
    EXPECT_EQ(izd.mont.id_mont, 0);
    EXPECT_TRUE(izd.shift_to_origin);
    EXPECT_TRUE(izd.konturs.empty());
    EXPECT_TRUE(izd.soeds.empty());
    EXPECT_TRUE(izd.params.isEmpty());
}

// A part made with id 0 gets last_id + 1, and a given id raises last_id only if it is larger.
// Traced: 1, 2, then 57 given, 12 given with last_id still 57, and so 58 for the next.
TEST(QXIzd, IdsFollowTheLargestInUse)
{
    TQXIzd izd{nullptr};
    auto *k = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    EXPECT_EQ(k->id, 1);
    EXPECT_EQ(AddSoed(*k, 1, 0, 0)->id, 2);
    EXPECT_EQ(AddSoed(*k, 1, 0, 0, 57)->id, 57);
    EXPECT_EQ(izd.last_id, 57);
    EXPECT_EQ(AddSoed(*k, 1, 0, 0, 12)->id, 12);
    EXPECT_EQ(izd.last_id, 57);
    EXPECT_EQ(AddSoed(*k, 1, 0, 0)->id, 58);

    TQXIzd other{nullptr};
    other.last_id = 20;
    // This filling is never added to a product, yet last_id goes from 20 to 57: the constructor
    // registers the id, not the adding.
    TQXZapoln zapoln(TQXSpr_Zapoln_Zag{}, &other, nullptr, 57);
    EXPECT_EQ(zapoln.id, 57);
    EXPECT_EQ(other.last_id, 57);
}

// Ids from 1 to MaxId are accepted. Zero is refused because it stands for "number it yourself",
// and INT_MAX because no next id could follow it.
TEST(QXIzd, DocumentIdsNearTheIntegerLimitAreRefused)
{
    const struct
    {
        int id;
        bool ok;
    } cases[] = {{1, true},       {57, true},  {TQXIzd::MaxId, true},
                 {0, false},      {-3, false}, {TQXIzd::MaxId + 1, false},
                 {INT_MAX, false}};
    for (const auto &c : cases)
        EXPECT_EQ(TQXIzd::IsIdAcceptable(c.id), c.ok) << c.id;

    // The largest acceptable id still leaves room for new parts.
    TQXIzd izd{nullptr};
    izd.TakeId(TQXIzd::MaxId);
    // The limit applies to ids read in, not to those handed out: the next one, MaxId + 1, is a
    // number that IsIdAcceptable would refuse.
    EXPECT_EQ(izd.TakeId(0), TQXIzd::MaxId + 1);
}

// Finds each part by its own id first, then makes ids collide to show who wins. The product's own
// joints come before the contours, and one contour is searched with all its contents before the
// next. Inside a contour the contour itself leads, and a filling comes before its glazing-bar
// elements, which come before its glazing-bar joints.
TEST(QXIzd, FindObjectByIdSearchesInItsOrder)
{
    TQXIzd izd{nullptr};
    const Parts a = AddParts(izd, 10, 11, 12, 13, 14, 15);
    const Parts b = AddParts(izd, 20, 21, 22, 23, 24, 25);
    // This joint has no contour; it lies in the product's own list, which is searched separately.
    TQXSoed *product_soed = izd.AddSoed(std::make_unique<TQXSoed>(4, 0, 0, 0, &izd, nullptr, 30));

    const struct
    {
        int id;
        const TCadObject *found;
    } unique[] = {{10, a.kontur},     {11, a.soed},      {12, a.elem},      {13, a.zapoln},
                  {14, a.rskl_elem},  {15, a.rskl_soed}, {24, b.rskl_elem}, {25, b.rskl_soed},
                  {30, product_soed}, {0, nullptr},      {-1, nullptr},     {99, nullptr}};
    for (const auto &c : unique)
        EXPECT_EQ(izd.FindObjectById(c.id), c.found) << c.id;

    // Where ids repeat, the first in the search order wins.
    b.rskl_soed->id = 24;
    // Each change below moves a part of the second contour onto the id of one searched earlier, so
    // the expected winner climbs from the glazing-bar element to the filling, the corner and the
    // contour.
    EXPECT_EQ(izd.FindObjectById(24), b.rskl_elem);
    b.rskl_elem->id = 23;
    EXPECT_EQ(izd.FindObjectById(23), b.zapoln);
    b.zapoln->id = 21;
    b.elem->id = 21;
    EXPECT_EQ(izd.FindObjectById(21), b.soed);
    b.soed->id = 20;
    EXPECT_EQ(izd.FindObjectById(20), b.kontur);
    b.kontur->id = 15;
    // Here the last part of the first contour beats the second contour itself, which shows that
    // the search finishes one contour before starting the next.
    EXPECT_EQ(izd.FindObjectById(15), a.rskl_soed);
    a.kontur->id = 30;
    EXPECT_EQ(izd.FindObjectById(30), product_soed);
}

// The call goes down to the glazing bars inside a filling and also covers the product's own
// joints. The product's own flag is left alone, so a caller that wants it cleared must do that
// itself.
TEST(QXIzd, ClearSelectionClearsEveryPartButTheProduct)
{
    TQXIzd izd{nullptr};
    const Parts p = AddParts(izd, 0, 0, 0, 0, 0, 0);
    TQXSoed *product_soed = izd.AddSoed(std::make_unique<TQXSoed>(4, 0, 0, 0, &izd, nullptr, 0));
    std::vector<TCadObject *> all{p.kontur,    p.soed,      p.elem,      p.zapoln,
                                  p.rskl_elem, p.rskl_soed, product_soed};
    for (TCadObject *o : all)
        o->selected = true;
    izd.selected = true;

    izd.ClearSelection();
    for (const TCadObject *o : all)
        EXPECT_FALSE(o->selected) << o->id;
    EXPECT_TRUE(izd.selected);
}

TEST(QXIzd, RemoveUnlinksAndHandsBack)
{
    TQXIzd izd{nullptr};
    // Made for this product but never added to its list, so removing it must return null, both
    // from an empty list and from one that holds other joints.
    TQXSoed stranger(4, 0, 0, 0, &izd, nullptr, 0);
    EXPECT_EQ(izd.RemoveSoed(&stranger), nullptr);

    TQXSoed *s1 = izd.AddSoed(std::make_unique<TQXSoed>(4, 0, 0, 0, &izd, nullptr, 0));
    TQXSoed *s2 = izd.AddSoed(std::make_unique<TQXSoed>(5, 0, 0, 0, &izd, nullptr, 0));
    EXPECT_EQ(izd.RemoveSoed(&stranger), nullptr);
    ASSERT_EQ(izd.soeds.size(), 2u);

    // Ownership comes back with the result. Holding it in back keeps s1 alive for the comparison
    // that follows.
    std::unique_ptr<TQXSoed> back = izd.RemoveSoed(s1);
    EXPECT_EQ(back.get(), s1);
    ASSERT_EQ(izd.soeds.size(), 1u);
    EXPECT_EQ(izd.soeds[0].get(), s2);

    auto *k = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    // The returned owner is a temporary, so the contour is destroyed at the end of this statement
    // and k must not be used afterwards.
    EXPECT_EQ(izd.RemoveKontur(k).get(), k);
    EXPECT_TRUE(izd.konturs.empty());
}

// The conditions of the profile, joint and mounting records name parameters 1, 3 and 4, so A, C
// and D are in use. B=7 goes because nothing refers to B, and Z=1 because no such name is known.
// Both A lines stay, as a parameter may have several values. The missing C takes its default
// "yes", and D, which has none, gets an empty value.
TEST_F(UpdateParamListTest, KeepsUsedLinesDropsOthersAddsMissingWithDefaults)
{
    TQXIzd izd{nullptr};
    TQXSpr_Pr_Sys_Profils profil;
    TQXSpr_SysPprofils_Spec spec;
    spec.params = {Condition(1), Condition(99)};
    profil.spec = {spec};
    izd.sys.profils = {profil};
    TQXSpr_Rsh_Soed_Zag soed_zag;
    TQXSpr_Rsh_Soed_Spec soed_spec;
    soed_spec.params = {Condition(3), Condition(1)};
    soed_zag.spec = {soed_spec};
    izd.sys.rsh_soed = {soed_zag};
    TQXSpr_Sys_Mont_Zag mont;
    mont.params = {Condition(4)};
    izd.sys.mont = {mont};
    TQXSpr_Sys_Params def;
    def.param_name = Param(3, "C");
    def.param_value.fvalue = "yes";
    izd.sys.params = {def};

    izd.params = {"B=7", "A=2", "Z=1", "A=1"};
    izd.UpdateParamList();

    // Parameter 99 is not in the books: it adds no line.
    EXPECT_EQ(izd.params, QStringList({"A=1", "A=2", "C=yes", "D="}));
    EXPECT_TRUE(izd.params_sorted);

    // A line already present is not added twice. A new one goes to its sorted place, even though B
    // is not in use: AddParam does not ask whether a parameter is needed.
    izd.AddParam("A=2");
    izd.AddParam("B=0");
    EXPECT_EQ(izd.params, QStringList({"A=1", "A=2", "B=0", "C=yes", "D="}));
}

// The lines go in backwards and come out by code point: A is 65, b is 98 and Ж is 1046. The
// conditions sit in yet another kind of record, so this also shows that its parameters count as
// used.
TEST_F(UpdateParamListTest, SortsByCodePointsWhateverTheLocale)
{
    TQXIzd izd{nullptr};
    TQXSpr_Sys_Vst_Zag vst;
    TQXSpr_Sys_Vst_Spec line;
    // Taken by value, because SetParams ends the scope whose books are read here.
    QList<TQXRsh_Param_Name> params = SprCache::current().books().paramNames;
    params.append(Param(6, "b"));
    params.append(Param(7, QStringLiteral("Ж")));
    SetParams(params);
    line.params = {Condition(6), Condition(1), Condition(7)};
    vst.spec = {line};
    izd.sys.vst = {vst};
    izd.params = {QStringLiteral("Ж=1"), "b=1", "A=1"};
    izd.UpdateParamList();
    EXPECT_EQ(izd.params, QStringList({"A=1", "b=1", QStringLiteral("Ж=1")}));
}

// Both routines take the index of the last element, not a count.
TEST(QXIzd, RealListRoutines)
{
    QList<double> values{3, 1, 2};
    SortRealsAscending(values, 2);
    EXPECT_EQ(values, QList<double>({1, 2, 3}));
    // With last index 1 only 5 and 4 are sorted; the 0 behind them stays where it is.
    QList<double> part{5, 4, 0};
    SortRealsAscending(part, 1);
    EXPECT_EQ(part, QList<double>({4, 5, 0}));

    // These runs are looked up in values as sorted above, 1, 2, 3. The order of a run matters, a
    // run longer than the list is not found, and 2.0000001 does not pass for 2.
    const struct
    {
        QList<double> run;
        bool found;
    } cases[] = {{{2, 3}, true},
                 {{3, 2}, false},
                 {{1, 2, 3}, true},
                 {{1, 2, 3, 4}, false},
                 {{2.0000001}, false}};
    for (const auto &c : cases)
        EXPECT_EQ(ContainsRealRun(c.run, int(c.run.size()) - 1, values, 2), c.found);
}

namespace {

// Every size a price or a drawing could read is a number.
void ExpectFiniteSizes(const TQXIzd &izd, const char *label)
{
    for (const auto &k : izd.konturs) {
        EXPECT_TRUE(std::isfinite(k->area) && std::isfinite(k->perimeter)) << label;
        EXPECT_TRUE(std::isfinite(k->x_min) && std::isfinite(k->y_max)) << label;
        for (const auto &e : k->elems) {
            EXPECT_TRUE(std::isfinite(e->length) && std::isfinite(e->axis_length)) << label;
            for (const TCadPoint &p : e->outline)
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << label;
        }
        for (const auto &z : k->zapolns) {
            EXPECT_TRUE(std::isfinite(z->w) && std::isfinite(z->h)) << label;
            EXPECT_TRUE(std::isfinite(z->area) && std::isfinite(z->perimeter)) << label;
            for (const TCadPoint &p : z->glass_outline)
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << label;
            for (const TQXSoed *s : z->soeds)
                EXPECT_TRUE(std::isfinite(s->len) && std::isfinite(s->len2)) << label;
        }
    }
}

} // namespace

// Each shape breaks the geometry in its own way. The product must report it as invalid, and the
// sizes must still be finite numbers, because a NaN or an infinity would spread into whatever is
// computed from them.
TEST(QXIzd, DegenerateGeometryFailsTheValidityTest)
{
    const struct
    {
        const char *label;
        std::function<void(TQXIzd &)> make;
    } cases[] = {
        {"coincident corners",
         [](TQXIzd &izd) {
             build::Rect r = build::Rectangle(izd, 1000, 1500);
             // Pulls a right-hand corner onto the left-hand one at the same height, which leaves
             // the bar between them without length.
             r.j[3]->x = 0;
         }},
        {"frame of zero height", [](TQXIzd &izd) { build::Rectangle(izd, 1000, 0); }},
        {"impost along its host",
         [](TQXIzd &izd) {
             build::Rect r = build::Rectangle(izd, 1000, 1500);
             // Both T-joints sit at height 0 on the bottom bar, so the impost runs from 300 to 700
             // along its host instead of away from it.
             TQXSoed *a = build::Joint(*r.kontur, TQXSoed::TipT, 300, 0);
             a->elem2 = r.e[0];
             TQXSoed *b = build::Joint(*r.kontur, TQXSoed::TipT, 700, 0);
             b->elem2 = r.e[0];
             build::Bar(*r.kontur, izd.mat_imp, a, b);
         }},
        {"filling without a closed chain",
         [](TQXIzd &izd) {
             build::Rect r = build::Rectangle(izd, 1000, 1500);
             // The bottom and top bars share no joint, so the filling's outline cannot close.
             build::Filling(*r.kontur, {r.e[0], r.e[2]});
         }},
        {"two imposts on one line",
         [](TQXIzd &izd) {
             build::Rect r = build::Rectangle(izd, 1000, 1500);
             const build::Split s = build::SplitByImpost(izd, r, 500, 1500);
             // A second bar between the same two joints lies exactly on the first.
             build::Bar(*r.kontur, izd.mat_imp, s.bottom, s.top);
         }},
    };
    for (const auto &c : cases) {
        // Declared before the product that receives its address, so it is destroyed after it.
        build::StandInEngine engine;
        TQXIzd izd{&engine};
        build::SetUpProduct(izd);
        c.make(izd);
        build::RecalcFrames(izd, false);
        EXPECT_FALSE(izd.IsGeometryValid()) << c.label;
        ExpectFiniteSizes(izd, c.label);
    }

    // The counterpart: the same steps with one proper impost pass the test, so the failures above
    // come from the shapes and not from the way they are built.
    build::StandInEngine engine;
    TQXIzd sound{&engine};
    build::SetUpProduct(sound);
    build::Rect r = build::Rectangle(sound, 1000, 1500);
    build::SplitByImpost(sound, r, 500, 1500);
    build::RecalcFrames(sound, false);
    EXPECT_TRUE(sound.IsGeometryValid());
}

// An impost from a T-joint on the bottom bar to a free end: the free end cuts
// it square, so it is its axis less the bottom bar's width, widened at a
// slanted start by the impost's half width over the cut.
TEST(QXIzd, FreeEndCutsItsBarSquare)
{
    const struct
    {
        double degrees;
        // With a frame 60 and an impost 80 wide, the upright bar is 700 - 60 = 640 long. At 60
        // degrees it is 800 - 69.28 + 23.09 = 753.81, which the check below rounds to a tenth,
        // 753.8.
        double length;
    } cases[] = {
        {90, 700 - build::FrameWidth},
        {60, 800 - build::FrameWidth / std::sin(std::numbers::pi / 3) +
                 build::ImpostWidth / 2 / std::tan(std::numbers::pi / 3)},
    };
    for (const auto &c : cases) {
        build::StandInEngine engine;
        TQXIzd izd{&engine};
        build::SetUpProduct(izd);
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        const double a = c.degrees * std::numbers::pi / 180;
        const double reach = c.degrees == 90 ? 700 : 800;
        TQXSoed *start = build::Joint(*r.kontur, TQXSoed::TipT, 500, 0);
        start->elem2 = r.e[0];
        TQXSoed *end = build::Joint(*r.kontur, TQXSoed::TipFree, 500 + reach * std::cos(a),
                                    reach * std::sin(a));
        TQXElem *impost = build::Bar(*r.kontur, izd.mat_imp, start, end);
        build::RecalcFrames(izd, false);
        EXPECT_EQ(impost->alp2, 90) << c.degrees;
        EXPECT_NEAR(impost->alp1, c.degrees, 1e-3);
        EXPECT_NEAR(impost->length, std::nearbyint(c.length * 10) / 10, 1e-9) << c.degrees;
    }
}

// A top bar bent by less than the arc tolerance is straight and leaves the
// frame as the plain rectangle; a real arc whose radius no workshop bends
// fails the validity test.
TEST(QXIzd, FlatArcsAreStraightAndHugeRadiiInvalid)
{
    // Builds, recalculates and copies the results out through the references, since the product
    // and its bars are gone when the call returns.
    const auto sides = [](double w, double top_h, double &left, double &right, bool &valid,
                          double &h) {
        build::StandInEngine engine;
        TQXIzd izd{&engine};
        build::SetUpProduct(izd);
        build::Rect r = build::Rectangle(izd, w, 1500, top_h);
        build::RecalcFrames(izd, false);
        left = r.e[1]->length;
        right = r.e[3]->length;
        valid = izd.IsGeometryValid();
        h = r.e[2]->h;
        ExpectFiniteSizes(izd, "arc");
    };
    double left = 0;
    double right = 0;
    bool valid = false;
    // Starts at a value no case expects, so an h that was never written cannot pass for a straight
    // bar.
    double h = -1;
    sides(1000, 0, left, right, valid, h);
    const double plain = left;
    // The tolerance is 0.5 either way: 0.4999 still becomes exactly 0, while 0.5 below is kept as
    // an arc.
    for (const double flat : {0.001, -0.001, 0.4999}) {
        sides(1000, flat, left, right, valid, h);
        EXPECT_EQ(h, 0) << flat;
        EXPECT_EQ(left, plain) << flat;
        EXPECT_EQ(right, plain) << flat;
        EXPECT_TRUE(valid) << flat;
    }
    sides(1000, 0.5, left, right, valid, h);
    EXPECT_EQ(h, 0.5);
    EXPECT_NEAR(left, plain, 1) << "an arc 250 m in radius barely moves the corners";
    EXPECT_TRUE(valid);
    // The radius is width² / (8 · rise), near enough: 3000² / 8 = 1,125,000 mm for a rise of 1.
    // Doubling the rise halves it to 562.5 m, so the limit lies between the two.
    sides(3000, 1, left, right, valid, h);
    EXPECT_FALSE(valid) << "a radius of 1125 m";
    sides(3000, 2, left, right, valid, h);
    EXPECT_TRUE(valid) << "a radius of 562.5 m";
}

// A frame must leave a glass and a light opening of some width and height
// inside its profiles (60 wide, glass 20 deep: light 120 and glass 80 less
// than the frame); an impost too near the frame likewise.
TEST(QXIzd, OpeningWithoutWidthOrHeightIsInvalid)
{
    // A frame 120 wide leaves a light of exactly 0 and fails; 121 leaves 1 and passes. At 100 the
    // glass would still be 20 wide, but the light is negative. The impost is 80 wide, so at x =
    // 101 the left light is 101 - 60 - 40 = 1, and at 80 it is -20.
    const struct
    {
        double w, h;
        double impost_x; // 0: none
        bool valid;
    } cases[] = {
        {1, 1, 0, false},      {10, 10, 0, false},    {100, 100, 0, false},
        {120, 500, 0, false},  {500, 120, 0, false},  {121, 121, 0, true},
        {1000, 1500, 80, false}, {1000, 1500, 101, true},
    };
    for (const auto &c : cases) {
        const QString label = QStringLiteral("%1 x %2, impost at %3").arg(c.w).arg(c.h).arg(c.impost_x);
        build::StandInEngine engine;
        TQXIzd izd{&engine};
        build::SetUpProduct(izd);
        build::Rect r = build::Rectangle(izd, c.w, c.h);
        if (c.impost_x > 0)
            build::SplitByImpost(izd, r, c.impost_x, c.h);
        build::RecalcFrames(izd, false);
        EXPECT_EQ(izd.IsGeometryValid(), c.valid) << label.toStdString();
        // The temporary string lives until this call returns, which is as long as the helper needs
        // the pointer.
        ExpectFiniteSizes(izd, label.toStdString().c_str());
    }
}
