// Removing a part through its owner leaves no link to it anywhere in the
// product, so freeing it and recalculating the product touches nothing freed
// (the sanitizer build checks the second half).

#include "QXIzdBuild.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// Every object any link of a part of the product points at.
std::set<const void *> Links(const TQXIzd &izd)
{
    // Addresses are kept as bare values and only compared, never followed, so a set stays usable
    // after the parts it names are freed.
    std::set<const void *> out;
    // The same four links are read for joints owned by the product and for joints owned by a
    // contour.
    const auto joint = [&](const TQXSoed &s) {
        out.insert({s.elem1, s.elem2, s.frame_soed, s.kontur});
    };
    for (const auto &s : izd.soeds)
        joint(*s);
    for (const auto &k : izd.konturs) {
        out.insert(k->parent_kontur);
        out.insert(k->elem_chain.begin(), k->elem_chain.end());
        for (const auto &s : k->soeds)
            joint(*s);
        for (const auto &e : k->elems)
            out.insert({e->soed1, e->soed2, e->kontur});
        for (const auto &z : k->zapolns) {
            out.insert(z->kontur);
            out.insert(z->soeds.begin(), z->soeds.end());
            for (const auto &s : z->rskl_soeds)
                out.insert({s->elem1, s->elem2, s->zapoln});
            for (const auto &e : z->rskl_elems)
                out.insert({e->s1, e->s2, e->zapoln});
        }
    }
    // Unset links went in as null. Dropping it leaves only addresses of real objects in the set.
    out.erase(nullptr);
    return out;
}

// A frame split by an impost, a sash in the left opening, a division point
// on the impost, an accessory anchor on the impost and the bottom bar, and a
// glazing bar in the right filling, recalculated once so that the sash
// corners know the frame joints behind them.
struct Product
{
    // Declared before the product, which keeps its address: members are destroyed in reverse
    // order, so the engine outlives the product.
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::Rect frame;
    build::Split split;
    build::Sash sash;
    // These pointers own nothing. Once a test removes a part and frees it, the matching pointer
    // here must not be followed.
    TQXSoed *point = nullptr;
    TQXSoed *anchor = nullptr;
    TQXRsklSoed *bar_start = nullptr;
    TQXRsklSoed *bar_cross = nullptr;
    TQXRsklElem *bar = nullptr;

    Product()
    {
        build::SetUpProduct(izd);
        frame = build::Rectangle(izd, 1000, 1500);
        split = build::SplitByImpost(izd, frame, 500, 1500);
        // In the left opening the impost takes the place of the frame's e[3].
        TQXElem *const around[4] = {frame.e[0], frame.e[1], frame.e[2], split.impost};
        sash = build::AddSash(izd, *frame.kontur, around, 0, 0, 500, 1500);
        point = build::Joint(*frame.kontur, TQXSoed::TipPoint, 500, 700);
        // This link ties the point to the impost, and the first removal case counts the two as
        // gone together.
        point->elem1 = split.impost;
        // The anchor belongs to the product and has no contour, so it has to be removed through
        // the product. It links to two bars, but nothing links back to it.
        anchor = izd.AddSoed(std::make_unique<TQXSoed>(TQXSoed::TipAks, 0, 0, 0, &izd, nullptr, 0));
        anchor->elem1 = split.impost;
        anchor->elem2 = frame.e[0];
        TQXZapoln *z = split.right;
        bar_start = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 600, 700, &izd, 0, z));
        bar_cross = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(2, 800, 700, &izd, 0, z));
        bar = z->AddRsklElem(std::make_unique<TQXRsklElem>(&izd, z, 0));
        bar->s1 = bar_start;
        bar->s2 = bar_cross;
        // Both links of this joint name the same bar, so removing the bar has to clear both and
        // not stop at the first match.
        bar_cross->elem1 = bar;
        bar_cross->elem2 = bar;
        build::RecalcFrames(izd, false);
    }
};

// What leaves the product with a contour: the contour and every part it owns.
std::vector<const void *> Owned(const TQXKontur &k)
{
    // The contour goes in first because the test takes the first entry as the object that other
    // parts must have linked to beforehand. Call this before the removal, while the contour is
    // still whole.
    std::vector<const void *> out{&k};
    for (const auto &s : k.soeds)
        out.push_back(s.get());
    for (const auto &e : k.elems)
        out.push_back(e.get());
    for (const auto &z : k.zapolns) {
        out.push_back(z.get());
        for (const auto &s : z->rskl_soeds)
            out.push_back(s.get());
        for (const auto &e : z->rskl_elems)
            out.push_back(e.get());
    }
    return out;
}

} // namespace

TEST(Removal, NoPartKeepsALinkToARemovedOne)
{
    struct Case
    {
        const char *what;
        // Removes a part; hands back what left the product and what keeps the
        // removed parts alive until the check is done.
        std::function<std::shared_ptr<void>(Product &, std::vector<const void *> &)> remove;
        bool linked = true; // some other part links to the first object gone
    };
    const Case cases[] = {
        {"impost with its division point",
         [](Product &p, std::vector<const void *> &gone) {
             gone = {p.split.impost, p.point};
             // The shared pointer takes over the returned unique pointer together with its
             // deleter. Parts of different types can so share one return type, and each is still
             // destroyed as what it is.
             return std::shared_ptr<void>(p.frame.kontur->RemoveElem(p.split.impost));
         }},
        {"frame corner behind a sash corner",
         [](Product &p, std::vector<const void *> &gone) {
             gone = {p.frame.j[1]};
             return std::shared_ptr<void>(p.frame.kontur->RemoveSoed(p.frame.j[1]));
         }},
        {"T-joint of the impost",
         [](Product &p, std::vector<const void *> &gone) {
             gone = {p.split.bottom};
             return std::shared_ptr<void>(p.frame.kontur->RemoveSoed(p.split.bottom));
         }},
        {"element-filling joint",
         [](Product &p, std::vector<const void *> &gone) {
             // The address is taken before the removal, because afterwards the filling's list no
             // longer holds this joint and index 1 would not lead to it.
             TQXSoed *edge = p.split.right->soeds[1];
             gone = {edge};
             return std::shared_ptr<void>(p.frame.kontur->RemoveSoed(edge));
         }},
        {"filling",
         [](Product &p, std::vector<const void *> &gone) {
             gone = {p.split.right};
             return std::shared_ptr<void>(p.frame.kontur->RemoveZapoln(p.split.right));
         }},
        {"frame with a sash in it",
         [](Product &p, std::vector<const void *> &gone) {
             // Only the frame and its own parts are listed, not those of the sash. The links at
             // stake are the ones from outside, such as a sash's parent contour or the frame joint
             // behind its corner.
             gone = Owned(*p.frame.kontur);
             return std::shared_ptr<void>(p.izd.RemoveKontur(p.frame.kontur));
         }},
        {"sash",
         [](Product &p, std::vector<const void *> &gone) {
             gone = Owned(*p.sash.kontur);
             return std::shared_ptr<void>(p.izd.RemoveKontur(p.sash.kontur));
         }},
        {"accessory anchor",
         [](Product &p, std::vector<const void *> &gone) {
             // The anchor is the case whose flag is false: the test expects no link to it even
             // before the removal.
             gone = {p.anchor};
             return std::shared_ptr<void>(p.izd.RemoveSoed(p.anchor));
         },
         false},
        {"glazing-bar joint",
         [](Product &p, std::vector<const void *> &gone) {
             gone = {p.bar_start};
             return std::shared_ptr<void>(p.split.right->RemoveRsklSoed(p.bar_start));
         }},
        {"glazing bar",
         [](Product &p, std::vector<const void *> &gone) {
             gone = {p.bar};
             return std::shared_ptr<void>(p.split.right->RemoveRsklElem(p.bar));
         }},
    };
    for (const Case &c : cases) {
        // Every case starts from a fresh product, since a removal leaves the old one changed.
        Product p;
        const std::set<const void *> before = Links(p.izd);
        std::vector<const void *> gone;
        std::shared_ptr<void> removed = c.remove(p, gone);
        ASSERT_NE(removed, nullptr) << c.what;
        // This shows that the link existed at the start. Otherwise its absence afterwards would
        // prove nothing about the removal.
        EXPECT_EQ(before.contains(gone.front()), c.linked) << c.what;
        // The removed parts are still alive here, so no new object can have taken one of their
        // addresses and be mistaken for them.
        const std::set<const void *> after = Links(p.izd);
        for (const void *object : gone)
            EXPECT_FALSE(after.contains(object)) << c.what;

        // From here the parts are freed. The calls that follow walk the product again and would
        // run into any link that was left.
        removed.reset();
        build::RecalcFrames(p.izd, false);
        // Only the walk through the product matters. The result is ignored, as a product with a
        // part missing need not be valid.
        p.izd.IsGeometryValid();
        const std::set<const void *> recalculated = Links(p.izd);
        for (const void *object : gone)
            EXPECT_FALSE(recalculated.contains(object)) << c.what << ": after the recalculation";
    }
}

TEST(Removal, PartNotInTheListRemovesNothing)
{
    Product p;
    const std::set<const void *> before = Links(p.izd);
    // The joint names this product, contour and bar but was never added to a list. Pointing at a
    // contour does not make it a part, so the removal must return null and leave all links as they
    // were.
    TQXSoed stranger(TQXSoed::TipCorner, 0, 0, 0, &p.izd, p.frame.kontur, 0);
    stranger.elem1 = p.frame.e[0];
    EXPECT_EQ(p.frame.kontur->RemoveSoed(&stranger), nullptr);
    EXPECT_EQ(p.izd.RemoveSoed(p.frame.j[0]), nullptr) << "a contour's joint is not the product's";
    EXPECT_EQ(Links(p.izd), before);
}

TEST(Removal, ContourNotYetInItsProductClearsItsOwnLinks)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    // The contour is a local object that the product does not list. A removal that looked for
    // links only through the product's contours would miss the two joints below.
    TQXKontur k(nullptr, &izd, 0, 0, 0, 1, 0);
    TQXSoed *a = build::Joint(k, TQXSoed::TipCorner, 0, 0);
    TQXSoed *b = build::Joint(k, TQXSoed::TipCorner, 100, 0);
    TQXElem *e = build::Bar(k, izd.mat_rama[0], a, b);
    // The bar runs from a to b, so it is the second element of a and the first of b. Both links
    // must be set now for the null checks below to mean anything.
    ASSERT_EQ(a->elem2, e);
    ASSERT_EQ(b->elem1, e);
    const std::unique_ptr<TQXElem> bar = k.RemoveElem(e);
    EXPECT_EQ(a->elem2, nullptr);
    EXPECT_EQ(b->elem1, nullptr);
}
