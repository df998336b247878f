#include "QXIzdBuild.h"

#include "model/IzdLinks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace {

// A looked-up list, to compare with the one expected.
template <typename T> std::vector<std::remove_const_t<T>> Listed(std::span<T> list)
{
    return {list.begin(), list.end()};
}

// Two frames side by side: the first split by an impost with a sash in each
// opening, the second with one sash; each sash joined to its frame's bars.
struct TwoFrames
{
    TQXIzd izd{nullptr};
    std::vector<TQXKontur *> frames;
    std::vector<TQXKontur *> sashes;

    TwoFrames()
    {
        build::SetUpProduct(izd);
        build::Rect first = build::Rectangle(izd, 1400, 1400);
        build::Split split = build::SplitByImpost(izd, first, 700, 1400);
        TQXElem *const left[4] = {first.e[0], first.e[1], first.e[2], split.impost};
        TQXElem *const right[4] = {first.e[0], split.impost, first.e[2], first.e[3]};
        sashes.push_back(build::AddSash(izd, *first.kontur, left, 0, 0, 700, 1400).kontur);
        sashes.push_back(build::AddSash(izd, *first.kontur, right, 700, 0, 1400, 1400).kontur);
        build::Rect second = build::Rectangle(izd, 800, 1400);
        for (TQXSoed *j : second.j)
            j->x += 1410;
        sashes.push_back(build::AddSash(izd, *second.kontur, second.e, 1410, 0, 2210, 1400).kontur);
        frames = {first.kontur, second.kontur};
    }
};

// Every lookup gives what a walk over the whole product gives, in the
// product's order: for each contour its sashes and the joints from its bars,
// for each bar, filling and contour the joints naming it.
TEST(IzdLinks, EveryLookupIsTheWalkOverTheProduct)
{
    TwoFrames p;
    const TIzdLinks links(p.izd);
    std::size_t jointsSeen = 0;
    for (const auto &kontur : p.izd.konturs) {
        std::vector<TQXKontur *> sashes;
        for (const auto &k : p.izd.konturs)
            if (k->parent_kontur == kontur.get())
                sashes.push_back(k.get());
        EXPECT_EQ(Listed(links.Sashes(kontur.get())), sashes);

        std::vector<std::size_t> from;
        for (std::size_t i = 0; i < p.izd.soeds.size(); ++i) {
            const TCadObject *first = p.izd.soeds[i]->elem1;
            if (first && first->vid == TCadObject::VidElem && static_cast<const TQXElem *>(first)->kontur == kontur.get())
                from.push_back(i);
        }
        EXPECT_EQ(Listed(links.JointsFromKontur(kontur.get())), from);
        jointsSeen += from.size();

        std::vector<const TCadObject *> objects{kontur.get()};
        for (const auto &e : kontur->elems)
            objects.push_back(e.get());
        for (const auto &z : kontur->zapolns)
            objects.push_back(z.get());
        for (const TCadObject *object : objects) {
            std::vector<std::size_t> of;
            for (std::size_t i = 0; i < p.izd.soeds.size(); ++i)
                if (p.izd.soeds[i]->elem1 == object || p.izd.soeds[i]->elem2 == object)
                    of.push_back(i);
            EXPECT_EQ(Listed(links.JointsOf(object)), of);
            for (const std::size_t i : of)
                EXPECT_EQ(links.Joint(i), p.izd.soeds[i].get());
        }
    }
    EXPECT_EQ(jointsSeen, 12u);
    EXPECT_EQ(p.sashes.size(), 3u);
    EXPECT_EQ(links.Sashes(p.frames[0]).size(), 2u);
}

// The product keeps its links only while it recalculates, and the sashes of
// the second frame are laid inside their frame as those of a product that
// holds that frame alone.
TEST(IzdLinks, KeptOnlyWhileTheProductRecalculates)
{
    TwoFrames p;
    p.izd.shift_to_origin = false;
    p.izd.Recalc(true);
    EXPECT_EQ(p.izd.links, nullptr);

    TQXIzd alone{nullptr};
    build::SetUpProduct(alone);
    alone.shift_to_origin = false;
    build::Rect frame = build::Rectangle(alone, 800, 1400);
    for (TQXSoed *j : frame.j)
        j->x += 1410;
    const TQXKontur *sash = build::AddSash(alone, *frame.kontur, frame.e, 1410, 0, 2210, 1400).kontur;
    alone.Recalc(true);

    const TQXKontur &a = *p.sashes[2];
    EXPECT_DOUBLE_EQ(a.x_min, sash->x_min);
    EXPECT_DOUBLE_EQ(a.x_max, sash->x_max);
    EXPECT_DOUBLE_EQ(a.y_min, sash->y_min);
    EXPECT_DOUBLE_EQ(a.y_max, sash->y_max);
    EXPECT_DOUBLE_EQ(a.stv_w, sash->stv_w);
    EXPECT_GT(a.stv_w, 0);
    // The first frame's sashes lie within it, on either side of the impost.
    EXPECT_LT(p.sashes[0]->x_max, p.sashes[1]->x_max);
    EXPECT_GE(p.sashes[0]->x_min, p.frames[0]->x_min);
    EXPECT_LE(p.sashes[1]->x_max, p.frames[0]->x_max);
}

} // namespace
