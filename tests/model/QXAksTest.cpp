/*
 * Checks accessories as part of the product model: what creation takes from the set, how Recalc()
 * derives width, depth, length and angle from the anchors, and how the product finds, removes,
 * mirrors and recalculates them. Anchors are joints owned by the product or its contours, and an
 * accessory merely points to them. Joints therefore have to be placed before an accessory is
 * recalculated, and a joint that leaves the product must be dropped from the accessories that used
 * it.
 */
#include "QXIzdBuild.h"

#include "model/IzdHeader.h"
#include "model/IzdOps.h"
#include "model/QXAks.h"
#include "model/SprCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int SillSet = 40;

// A sill set whose material is 50 wide (h_prof) and 30 deep (l).
SprBooks SillBooks()
{
    SprBooks books;
    TQXAks_Nabor_Zag sill;
    sill.id_nabor = SillSet;
    sill.name = QStringLiteral("Отлив");
    sill.mat.id_mat = 300;
    sill.mat.h_prof = 50;
    sill.mat.l = 30;
    books.aksNabors = {sill};
    return books;
}

TQXSpr_Color Brown()
{
    TQXSpr_Color c;
    c.id_color = 7;
    c.name = QStringLiteral("brown");
    return c;
}

// The books come before the product so that sets can be looked up as soon as an accessory is
// created. The product starts without an engine, and the test that needs one for its recalculation
// sets it itself.
class QXAksTest : public ::testing::Test
{
protected:
    QXAksTest() : books_(SillBooks()) { build::SetUpProduct(izd); }

    // An accessory of the sill set between two product-level anchors.
    TQXAks *Sill(double x1, double y1, double x2, double y2, double l1 = 0, double l2 = 0)
    {
        TQXSoed *a = izd.AddSoed(std::make_unique<TQXSoed>(TQXSoed::TipAks, x1, y1, 0, &izd, nullptr, 0));
        TQXSoed *b = izd.AddSoed(std::make_unique<TQXSoed>(TQXSoed::TipAks, x2, y2, 0, &izd, nullptr, 0));
        return izd.AddAks(std::make_unique<TQXAks>(SillSet, a, b, &izd, 0, l1, l2, 0, Brown()));
    }

    SprCacheScope books_;
    TQXIzd izd{nullptr};
};

} // namespace

TEST_F(QXAksTest, CreateTakesTheSectionFromTheSetAndIdByTheProductsRule)
{
    TQXAks aks(SillSet, nullptr, nullptr, &izd, 0, 5, 6, 700, Brown());
    EXPECT_EQ(aks.vid, TCadObject::VidAks);
    // An id of 0 asks for the product's next free one, here 1.
    EXPECT_EQ(aks.id, 1);
    EXPECT_EQ(aks.aks_nabor.name, u"Отлив");
    EXPECT_EQ(aks.color.name, u"brown");
    EXPECT_EQ(aks.w1, 0);
    // At creation the width is h_prof = 50 and the depth l = 30. Recalc() lays the section the
    // other way round, giving w2 = h_mat = 30 and h2 = w_mat = 50, so these values hold only until
    // then.
    EXPECT_EQ(aks.w2, 50);
    EXPECT_EQ(aks.w_mat, 50);
    EXPECT_EQ(aks.h1, 0);
    EXPECT_EQ(aks.h2, 30);
    EXPECT_EQ(aks.h_mat, 30);
    EXPECT_EQ(aks.l1, 5);
    EXPECT_EQ(aks.l2, 6);
    EXPECT_EQ(aks.r, 700);
    EXPECT_EQ(aks.w_mat_x, 0);
    EXPECT_TRUE(aks.is_front);
    EXPECT_FALSE(aks.is_del);
    EXPECT_TRUE(aks.params.isEmpty());
    EXPECT_TRUE(izd.akss.empty()) << "the caller adds it";

    // A given id is kept and raises the product's last_id if needed, so the next accessory gets 58
    // and cannot clash with it.
    TQXAks read(SillSet, nullptr, nullptr, &izd, 57, 0, 0, 0, Brown());
    EXPECT_EQ(izd.last_id, 57);
    TQXAks next(SillSet, nullptr, nullptr, &izd, 0, 0, 0, 0, Brown());
    EXPECT_EQ(next.id, 58);

    // A set gone from the books keeps its id for the document; its section
    // is empty.
    TQXAks gone(99, nullptr, nullptr, &izd, 0, 0, 0, 0, Brown());
    EXPECT_EQ(gone.aks_nabor.id_nabor, 99);
    EXPECT_TRUE(gone.aks_nabor.name.isEmpty());
    EXPECT_EQ(gone.w2, 0);
    EXPECT_EQ(gone.h2, 0);
}

TEST_F(QXAksTest, RecalcGivesLengthAndDirectionFromTheSecondAnchorToTheFirst)
{
    struct Case
    {
        double x1, y1, x2, y2;
        // Whole degrees from 0 to 359, measured from the second anchor to the first. The last case
        // is about 359.99 degrees, which rounds to 360 and has to come out as 0.
        int angle;
        double distance;
    };
    const Case cases[] = {
        {1000, 0, 0, 0, 0, 1000},   {0, 0, 1000, 0, 180, 1000}, {1, 1, 0, 0, 45, std::sqrt(2.0)},
        {-1, 1, 0, 0, 135, std::sqrt(2.0)}, {-1, -1, 0, 0, 225, std::sqrt(2.0)},
        {1, -1, 0, 0, 315, std::sqrt(2.0)}, {0, 800, 0, 0, 90, 800},  {0, 0, 0, 800, 270, 800},
        {2, 1, 0, 0, 27, std::sqrt(5.0)},  // atan(0.5) = 26.57
        {300, 300, 300, 300, 0, 0},         // coincident anchors
        {1000, -0.25, 0, 0, 0, std::hypot(1000.0, 0.25)}, // rounds to 360 in the fourth quadrant
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " <- " << c.x2 << "," << c.y2);
        TQXAks *aks = Sill(c.x1, c.y1, c.x2, c.y2, 15, 25);
        // A value that recalculation cannot give, so an expected 0 shows that the angle was really
        // written, also for coincident anchors.
        aks->angle = -1;
        aks->Recalc();
        EXPECT_EQ(aks->angle, c.angle);
        // Both extensions add to the anchors' distance, 15 + 25 = 40, so coincident anchors still
        // give a length of 40.
        EXPECT_NEAR(aks->length, c.distance + 40, 1e-5);
        EXPECT_EQ(aks->w1, 0);
        EXPECT_EQ(aks->w2, 30) << "a first anchor other than a T-joint: 0 to h_mat";
        EXPECT_EQ(aks->h2, 50) << "in front: h1 + w_mat";
    }
}

TEST_F(QXAksTest, RecalcSideAndAnchorKinds)
{
    TQXAks *behind = Sill(1000, 0, 0, 0);
    behind->is_front = false;
    behind->Recalc();
    EXPECT_EQ(behind->h2, -50);

    TQXAks *on_impost = Sill(500, 0, 500, 1500);
    // On a T-joint the width is centred on the anchor: h_mat = 30 gives -15 to 15 instead of 0 to
    // 30.
    on_impost->soed1->tip_soed = TQXSoed::TipT;
    // Recalc() starts the depth from h1 and leaves h1 alone, so h2 becomes 10 + 50 = 60.
    on_impost->h1 = 10;
    on_impost->Recalc();
    EXPECT_EQ(on_impost->w1, -15);
    EXPECT_EQ(on_impost->w2, 15);
    EXPECT_EQ(on_impost->h2, 60);
    EXPECT_EQ(on_impost->angle, 270);

    // Without a first anchor only the depth follows the side; with a first
    // and no second the width follows its kind and length and angle stay.
    TQXAks loose(SillSet, nullptr, nullptr, &izd, 0, 0, 0, 0, Brown());
    loose.w1 = -3;
    loose.length = 123;
    loose.angle = 90;
    loose.is_front = false;
    loose.Recalc();
    EXPECT_EQ(loose.h2, -50);
    EXPECT_EQ(loose.w1, -3);
    EXPECT_EQ(loose.length, 123);
    // Borrows the T-joint as the only anchor: the width is now centred, while length and angle,
    // which need two anchors, keep their old values.
    loose.soed1 = on_impost->soed1;
    loose.Recalc();
    EXPECT_EQ(loose.w1, -15);
    EXPECT_EQ(loose.length, 123);
    EXPECT_EQ(loose.angle, 90);
}

TEST_F(QXAksTest, ProductListsFindAndClearAccessories)
{
    build::StandInEngine engine;
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    TQXAks *aks = Sill(1000, 0, 0, 0);
    EXPECT_EQ(aks->izd, &izd);
    EXPECT_EQ(izd.FindObjectById(aks->id), aks);
    // Accessories are searched after the product's joints and before the
    // contours.
    const int own = aks->id;
    // Ids are made to clash on purpose, as the object that comes back then tells which list was
    // searched first. The accessory's own id is restored before the test goes on.
    aks->id = r.kontur->id;
    EXPECT_EQ(izd.FindObjectById(aks->id), aks);
    aks->id = aks->soed2->id;
    EXPECT_EQ(izd.FindObjectById(aks->id), aks->soed2);
    aks->id = own;
    aks->selected = true;
    izd.ClearSelection();
    EXPECT_FALSE(aks->selected);

    // Created for this product but never added to its list, so there is nothing to remove: the
    // result is null and the list keeps its one entry.
    TQXAks stranger(SillSet, nullptr, nullptr, &izd, 0, 0, 0, 0, Brown());
    EXPECT_EQ(izd.RemoveAks(&stranger), nullptr);
    EXPECT_EQ(izd.akss.size(), 1u);
    // Removal hands the ownership to the caller. The raw pointer stays usable below because this
    // variable keeps the accessory alive.
    const std::unique_ptr<TQXAks> out = izd.RemoveAks(aks);
    EXPECT_EQ(out.get(), aks);
    EXPECT_TRUE(izd.akss.empty());
    EXPECT_EQ(izd.FindObjectById(aks->id), nullptr);
}

TEST(QXAksRemoval, NoAccessoryKeepsAnAnchorThatLeftTheProduct)
{
    struct Case
    {
        const char *what;
        // Removes something holding the first anchor; hands back what keeps
        // it alive until the check is done.
        std::function<std::shared_ptr<void>(TQXIzd &, build::Rect &, build::Split &, TQXSoed *)> remove;
        bool on_anchor;   // the first anchor is the product-level one, else the impost's foot
        bool both_leave;  // the second anchor, a frame corner, leaves too
    };
    const Case cases[] = {
        {"product-level anchor",
         [](TQXIzd &izd, build::Rect &, build::Split &, TQXSoed *anchor) {
             return std::shared_ptr<void>(izd.RemoveSoed(anchor));
         },
         true, false},
        {"contour joint",
         [](TQXIzd &, build::Rect &r, build::Split &s, TQXSoed *) {
             return std::shared_ptr<void>(r.kontur->RemoveSoed(s.bottom));
         },
         false, false},
        {"frame",
         [](TQXIzd &izd, build::Rect &r, build::Split &, TQXSoed *) {
             return std::shared_ptr<void>(izd.RemoveKontur(r.kontur));
         },
         false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SprCacheScope books(SillBooks());
        build::StandInEngine engine;
        // A new product for each case, since a removal changes it for good. It is declared after
        // the books and the engine and so is destroyed before them.
        TQXIzd izd{&engine};
        build::SetUpProduct(izd);
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        build::Split s = build::SplitByImpost(izd, r, 500, 1500);
        TQXSoed *anchor = izd.AddSoed(std::make_unique<TQXSoed>(TQXSoed::TipAks, 0, 0, 0, &izd, nullptr, 0));
        anchor->elem1 = s.impost;
        anchor->elem2 = r.e[0];
        // The impost's foot is a joint of the frame's contour. It can therefore leave alone or
        // together with the frame, and in the second case the corner used as the second anchor
        // goes with it.
        TQXSoed *first = c.on_anchor ? anchor : s.bottom;
        TQXAks *aks = izd.AddAks(std::make_unique<TQXAks>(SillSet, first, r.j[0], &izd, 0, 0, 0, 0, Brown()));
        std::shared_ptr<void> removed = c.remove(izd, r, s, anchor);
        ASSERT_TRUE(removed);
        EXPECT_EQ(aks->soed1, nullptr);
        if (c.both_leave) {
            EXPECT_EQ(aks->soed2, nullptr);
        } else {
            EXPECT_EQ(aks->soed2, r.j[0]) << "the other anchor stays";
        }
        // What was removed is destroyed here, before the recalculation. A link left behind would
        // now point to freed memory, and Recalc() would read through it.
        removed.reset();
        aks->Recalc();
    }
}

TEST_F(QXAksTest, MirrorSwapsTheAnchors)
{
    build::StandInEngine engine;
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    TQXAks *aks = izd.AddAks(std::make_unique<TQXAks>(SillSet, r.j[0], r.j[1], &izd, 0, 0, 0, 0, Brown()));
    TQXAks *loose = izd.AddAks(std::make_unique<TQXAks>(SillSet, nullptr, nullptr, &izd, 0, 0, 0, 0, Brown()));
    build::RecalcFrames(izd);
    aks->Recalc();
    ASSERT_EQ(aks->angle, 0);
    // Mirroring exchanges the places of the two corners. Without swapping the anchors as well, the
    // direction would turn from 0 to 180 degrees and the piece would change to the other side of
    // its line.
    Mirror(izd);
    EXPECT_EQ(aks->soed1, r.j[1]);
    EXPECT_EQ(aks->soed2, r.j[0]);
    // An accessory without anchors has nothing to swap and must come through unchanged.
    EXPECT_EQ(loose->soed1, nullptr);
    // The sill still runs along the bottom, now from right to left in its
    // own direction, so it stays on the same side of the product.
    aks->Recalc();
    EXPECT_EQ(aks->angle, 0);
    EXPECT_EQ(aks->length, 1000);
}

TEST_F(QXAksTest, HeaderTextIsTheSetNameAndLength)
{
    // The length is 1234.56 + 1000 = 2234.56, shown with one decimal as 2,234.6.
    TQXAks *aks = Sill(1234.56f, 0, 0, 0, 0, 1000);
    aks->Recalc();
    EXPECT_EQ(GetCadObjectHeaderText(aks, QLocale::c()), u"Отлив (2,234.6)");
}

TEST_F(QXAksTest, ProductRecalculationLaysAccessoriesOnTheirPlacedAnchorsWithoutRows)
{
    build::StandInEngine engine;
    // Adds one row for each object the engine is asked to calculate, so the rows tell which
    // objects were passed to it.
    engine.calc = [](TCadObject &o) {
        o.spec_detals.emplace_back().id_obj = o.id;
        return 0.0;
    };
    izd.engine = &engine; // the fixture's product was made before it
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    build::Split s = build::SplitByImpost(izd, r, 400, 1500);
    // An anchor where the impost's axis meets the bottom bar's, first laid
    // elsewhere: the recalculation puts it in place before the sill.
    TQXSoed *anchor = izd.AddSoed(std::make_unique<TQXSoed>(TQXSoed::TipAks, 0, 700, 0, &izd, nullptr, 0));
    anchor->elem1 = s.impost;
    anchor->elem2 = r.e[0];
    TQXAks *aks = izd.AddAks(std::make_unique<TQXAks>(SillSet, r.j[0], anchor, &izd, 0, 20, 30, 0, Brown()));

    izd.Recalc(false);

    // The impost stands at 400 and the corner at 1000, so the distance is 600, plus extensions of
    // 20 and 30. Measured from the anchor's first position at 0, 700 it would be about 1221 before
    // the extensions, so the result also proves the order of the recalculation.
    EXPECT_EQ(aks->length, 600 + 50);
    EXPECT_EQ(aks->angle, 0);
    EXPECT_EQ(aks->h2, 50);
    EXPECT_TRUE(aks->spec_detals.isEmpty());
    for (const TQXCadSpecDetals &row : izd.spec_detals)
        EXPECT_NE(row.id_obj, aks->id);
    // The anchor does have a row, which shows that the engine ran and that the accessory's missing
    // row means something.
    EXPECT_TRUE(std::any_of(izd.spec_detals.cbegin(), izd.spec_detals.cend(),
                            [&](const TQXCadSpecDetals &row) { return row.id_obj == anchor->id; }));
}
