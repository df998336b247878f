/*
 * Draws a whole product, once for picking and once normally, and checks what the two passes leave
 * behind in the recorder and in the product. The picking pass must give each primitive a name that
 * leads back to a part or a dimension, and it fills the product's list of dimension lines. The
 * normal pass must load no names and leave that list as it found it.
 */
#include "DrawTestKit.h"

#include "model/DrawIzd.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace drawkit;

// Frame with an impost and a sash in its right opening, with a contour
// joint between sash and frame, recalculated as the editor leaves it.
struct Product
{
    // Declared before izd, which keeps its address: members are built in this order and destroyed
    // in reverse, so the engine outlives the product.
    build::StandInEngine engine;
    TQXIzd izd{&engine};

    Product()
    {
        build::SetUpProduct(izd);
        build::Rect frame = build::Rectangle(izd, 1500, 1400);
        build::Split split = build::SplitByImpost(izd, frame, 700, 1400);
        // The impost takes the place of the frame's left bar e[1], since it bounds the opening
        // from x 700 to 1500 on the left.
        TQXElem *const around[4] = {frame.e[0], split.impost, frame.e[2], frame.e[3]};
        build::AddSash(izd, *frame.kontur, around, 700, 0, 1500, 1400);
        build::RecalcFrames(izd);
        TQXSpr_Zapoln_Cnt glass;
        glass.vid = 1;
        for (const auto &k : izd.konturs)
            for (const auto &z : k->zapolns)
                z->layers = {glass};
    }
};

TEST(DrawIzd, PickPassNamesEveryPartAndEveryDimension)
{
    Product p;
    TGlDrawState state;
    state.razmer_mode = RazmerFull;
    state.text_size = 10;
    state.pick = true;
    gl::RecordingGlApi rec;
    DrawGl(p.izd, rec, state);
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join(u'\n').toStdString();
    EXPECT_EQ(rec.matrixDepth(), 0);

    std::set<quint32> names;
    for (const RecPrimitive &prim : rec.primitives()) {
        EXPECT_TRUE(prim.state.named);
        names.insert(prim.state.name);
    }
    for (const auto &k : p.izd.konturs) {
        for (const auto &e : k->elems)
            EXPECT_TRUE(names.count(quint32(e->id))) << "bar " << e->id;
        for (const auto &z : k->zapolns)
            EXPECT_TRUE(names.count(quint32(z->id))) << "filling " << z->id;
        for (const auto &s : k->soeds) {
            // Joints of a kind numbered above TipT, such as a contour joint, are not required to
            // have a name here.
            if (s->tip_soed <= TQXSoed::TipT) {
                EXPECT_TRUE(names.count(quint32(s->id))) << "joint " << s->id;
            }
        }
    }
    // Without this check an empty list would let the loop below pass with nothing tested.
    ASSERT_FALSE(p.izd.razmer_lines.isEmpty());
    // Dimension names count from 1, so record k - 1 of the list answers to DimName(k).
    for (qsizetype k = 1; k <= p.izd.razmer_lines.size(); ++k)
        EXPECT_TRUE(names.count(DimName(int(k))));
    EXPECT_FALSE(names.count(DimName(int(p.izd.razmer_lines.size()) + 1)));
    // The dimension lines are registered last.
    EXPECT_EQ(rec.primitives().back().state.name, DimName(int(p.izd.razmer_lines.size())));
}

TEST(DrawIzd, NormalPassLoadsNoNamesAndKeepsTheDimensionList)
{
    Product p;
    // One planted record: if the normal pass rebuilt or extended the list, its size would no
    // longer be 1.
    p.izd.razmer_lines = {{2, 1, 1}};
    TGlDrawState state;
    state.razmer_mode = RazmerFull;
    gl::RecordingGlApi rec;
    DrawGl(p.izd, rec, state);
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join(u'\n').toStdString();
    EXPECT_EQ(rec.matrixDepth(), 0);
    EXPECT_EQ(rec.count(gl::RecCall::LoadName), 0);
    EXPECT_EQ(p.izd.razmer_lines.size(), 1);
    // The sash's plane number puts it 20 above the frame.
    EXPECT_EQ(p.izd.konturs[1]->pl_z, 20);
}

} // namespace
