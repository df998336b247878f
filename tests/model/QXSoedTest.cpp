/*
 * Checks the joints between bars: what a new joint holds, what clearing and recalculating change,
 * when a joint between contours is valid, and how a joint goes to XML and back. The fixture's
 * helpers make joints and bars, hand them over to a contour or the product, and return plain
 * pointers that a test links and changes by hand. Recalc works on the links as they stand, so the
 * bars have to be in place before it is called. For XML, Write and Read turn a joint into the
 * attributes that LoadFromXml takes.
 */
#include "TestEngine.h"

#include "model/QXSoed.h"

#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TQXSpr_Mat Mat(int id, double h_prof)
{
    TQXSpr_Mat mat;
    mat.id_mat = id;
    mat.h_prof = h_prof;
    return mat;
}

// A product with two frame contours; an engine that finds nothing fitting.
class SoedTest : public ::testing::Test
{
protected:
    SoedTest()
    {
        kontur = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
        other = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    }
    TQXSoed *Joint(int tip, double x, double y, TQXKontur *in = nullptr)
    {
        TQXKontur *k = in ? in : kontur;
        auto soed = std::make_unique<TQXSoed>(tip, x, y, 0, &izd, k, 0);
        // The plain pointer is taken before the move below, which leaves `soed` empty.
        TQXSoed *raw = soed.get();
        k->AddSoed(std::move(soed));
        return raw;
    }

    // Each bar gets two joints of its own, so bars made here never share one; the corner test
    // builds its bars directly for that reason. The language does not fix which of the two Joint
    // calls runs first, so do not rely on which end has the lower id.
    TQXElem *Bar(double x1, double y1, double x2, double y2, TQXKontur *in = nullptr,
                 int tip = TQXSoed::TipFree)
    {
        TQXKontur *k = in ? in : kontur;
        return k->AddElem(std::make_unique<TQXElem>(Mat(1, 60), TQXSpr_Color{}, Joint(tip, x1, y1, k),
                                                    Joint(TQXSoed::TipFree, x2, y2, k), &izd, k, 0, 0));
    }

    // The product owns this joint and it has no contour. Either bar may be null, which the
    // validity and XML tests use.
    TQXSoed *Pril(TQXElem *e1, TQXElem *e2)
    {
        auto soed = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, nullptr, 0);
        soed->elem1 = e1;
        soed->elem2 = e2;
        return izd.AddSoed(std::move(soed));
    }

    // Declared before the product that is given its address, so the engine is built first and
    // destroyed last.
    TestEngine engine;
    TQXIzd izd{&engine};
    TQXKontur *kontur = nullptr;
    TQXKontur *other = nullptr;
};

// Id 0 asks for the next number, 57 + 1 = 58, and moves the product's counter along. A given id,
// here 12, is kept and leaves the counter at 58.
TEST_F(SoedTest, CreateTakesItsIdByTheProductsRule)
{
    izd.last_id = 57;
    TQXSoed fresh(TQXSoed::TipCorner, 1.5, 2.5, 3, &izd, kontur, 0);
    EXPECT_EQ(fresh.id, 58);
    EXPECT_EQ(izd.last_id, 58);
    EXPECT_EQ(fresh.vid, TCadObject::VidSoed);
    EXPECT_EQ(fresh.x, 1.5f);
    EXPECT_EQ(fresh.z, 3.0f);
    EXPECT_EQ(fresh.x2, 0.0f);
    EXPECT_EQ(fresh.elem1, nullptr);
    EXPECT_EQ(fresh.frame_soed, nullptr);
    TQXSoed kept(TQXSoed::TipT, 0, 0, 0, &izd, nullptr, 12);
    EXPECT_EQ(kept.id, 12);
    EXPECT_EQ(izd.last_id, 58);
}

// The clear is partial: ids, sizes, the name and the lists are emptied, while tip 11, vid 1 and
// ugol_max 360 survive. A cleared header is therefore not equal to a fresh one; its id of 0 marks
// it as unset.
TEST_F(SoedTest, ClearCalcForgetsHeadersButNotTheirOtherFields)
{
    TQXSoed *s = Joint(TQXSoed::TipCorner, 0, 0);
    s->selected = true;
    s->hover = true;
    s->SprRshSoedZag.id_soed = 4;
    s->SprRshSoedZag.tip = 11;
    s->SprRshSoedZag.name = QStringLiteral("weld");
    s->SprRshSoedZag.delta_w_default = 3;
    s->SprRshSoedZag.cnt = {TQXSpr_Rsh_Soed_Cnt{}};
    s->SprRshPrilZag.id_pril = 2;
    s->SprRshPrilZag.delta_w = 8;
    s->SprRshPrilZag.mats = {TQXSpr_Rsh_Pril_Mat{}};
    s->SprRshPrilZag.vid = 1;
    s->SprRshZapolnZag.id_soed_zapoln = 6;
    s->SprRshZapolnZag.razmer = 20;
    s->SprRshZapolnZag.ugol_max = 360;
    s->ClearCalc();
    EXPECT_FALSE(s->selected);
    EXPECT_FALSE(s->hover);
    EXPECT_EQ(s->SprRshSoedZag.id_soed, 0);
    EXPECT_TRUE(s->SprRshSoedZag.name.isEmpty());
    EXPECT_EQ(s->SprRshSoedZag.delta_w_default, 0);
    EXPECT_TRUE(s->SprRshSoedZag.cnt.isEmpty());
    EXPECT_EQ(s->SprRshSoedZag.tip, 11);
    EXPECT_EQ(s->SprRshPrilZag.id_pril, 0);
    EXPECT_EQ(s->SprRshPrilZag.delta_w, 0);
    EXPECT_TRUE(s->SprRshPrilZag.mats.isEmpty());
    EXPECT_EQ(s->SprRshPrilZag.vid, 1);
    EXPECT_EQ(s->SprRshZapolnZag.id_soed_zapoln, 0);
    EXPECT_EQ(s->SprRshZapolnZag.razmer, 0);
    EXPECT_EQ(s->SprRshZapolnZag.ugol_max, 360);
}

// Bars of two frames need a common stretch longer than 1. `left` runs from y = 0 to 1000, so a bar
// starting at 999 shares exactly 1 and fails, and one starting at 998.5 shares 1.5 and passes. The
// slanted bar runs beside it for the full 1000 and fails for not being parallel.
TEST_F(SoedTest, KonturSoedValidity)
{
    TQXElem *left = Bar(1000, 0, 1000, 1000);
    TQXKontur *sash = izd.AddKontur(std::make_unique<TQXKontur>(kontur, &izd, 0, 0, 0, 1, 0));
    TQXElem *sashBar = Bar(900, 0, 900, 1000, sash);
    // Bars of the other frame, parallel to `left` and overlapping it by
    // exactly 1, by 1.5, and slanted.
    TQXElem *one = Bar(1010, 999, 1010, 2000, other);
    TQXElem *oneAndHalf = Bar(1010, 998.5, 1010, 2000, other);
    TQXElem *slanted = Bar(1010, 0, 1100, 1000, other);

    EXPECT_FALSE(Joint(TQXSoed::TipCorner, 0, 0)->IsKonturSoedValid());
    EXPECT_TRUE(Pril(sashBar, left)->IsKonturSoedValid());
    EXPECT_TRUE(Pril(left, sashBar)->IsKonturSoedValid());
    EXPECT_FALSE(Pril(left, one)->IsKonturSoedValid());
    EXPECT_TRUE(Pril(left, oneAndHalf)->IsKonturSoedValid());
    EXPECT_FALSE(Pril(left, slanted)->IsKonturSoedValid());
    // A joint that lost one of its bars joins nothing.
    EXPECT_FALSE(Pril(nullptr, left)->IsKonturSoedValid());
    EXPECT_FALSE(Pril(left, nullptr)->IsKonturSoedValid());
}

TEST_F(SoedTest, TJointsWithin2OfEachOtherMakeACross)
{
    // Two imposts on one host, each pair on its own host well apart.
    for (const double gap : {2.0, 2.01}) {
        const double y = gap == 2.0 ? 0 : 5000;
        TQXElem *host = Bar(0, y, 1000, y, kontur, TQXSoed::TipCorner);
        TQXSoed *a = Joint(TQXSoed::TipT, 500, y);
        TQXSoed *b = Joint(TQXSoed::TipT, 500 + gap, y);
        for (TQXSoed *t : {a, b}) {
            t->elem2 = host;
            kontur->AddElem(std::make_unique<TQXElem>(Mat(2, 64), TQXSpr_Color{}, t,
                                                      Joint(TQXSoed::TipFree, t->x, y + 1500),
                                                      &izd, kontur, 0, 0));
        }
        // Both imposts are on the host before the first Recalc, because a joint becomes a cross
        // through the neighbour it finds there. The limit is inclusive: a gap of 2 counts and 2.01
        // does not.
        a->Recalc(true);
        b->Recalc(true);
        EXPECT_EQ(a->cross, gap <= 2) << gap;
        EXPECT_EQ(b->cross, gap <= 2) << gap;
        EXPECT_DOUBLE_EQ(a->ugol, 90);
    }
}

// The engine offers no setting for this corner, so the header stays unset and both bars are cut
// square at 90 instead of along the bisector. A missing setting does not make the geometry
// invalid.
TEST_F(SoedTest, CornerWithoutHeaderGetsSquareEnds)
{
    TQXSoed *c = Joint(TQXSoed::TipCorner, 0, 0);
    TQXElem *bottom = kontur->AddElem(std::make_unique<TQXElem>(
        Mat(1, 60), TQXSpr_Color{}, Joint(TQXSoed::TipCorner, 1000, 0), c, &izd, kontur, 0, 0));
    TQXElem *left = kontur->AddElem(std::make_unique<TQXElem>(
        Mat(1, 60), TQXSpr_Color{}, c, Joint(TQXSoed::TipCorner, 0, 1500), &izd, kontur, 0, 0));
    // Stale values that Recalc must wipe. The corner is the second end of `bottom` and the first
    // end of `left`, hence l2 and l1.
    bottom->l2 = 5;
    left->l1 = 5;
    bottom->allowance2 = 1;
    c->len = 84;
    c->Recalc(true);
    EXPECT_DOUBLE_EQ(c->ugol, 90);
    EXPECT_EQ(c->SprRshSoedZag.id_soed, 0);
    EXPECT_EQ(bottom->alp2, 90);
    EXPECT_EQ(left->alp1, 90);
    EXPECT_EQ(bottom->l2, 0);
    EXPECT_EQ(left->l1, 0);
    EXPECT_EQ(bottom->allowance2, 0);
    EXPECT_EQ(c->len, 0);
    EXPECT_TRUE(c->IsGeometryValid());
}

// A division point keeps its y and slides level onto the bar's line: from (0, 0) to (100, 1000)
// the line has x = 50 at y = 500. On a level bar no single point answers to that, so `q` fails
// although it already lies on the bar.
TEST_F(SoedTest, DivisionPointsAndAnchorsFailOnParallelLines)
{
    TQXElem *slanted = Bar(0, 0, 100, 1000);
    TQXSoed *p = Joint(TQXSoed::TipPoint, 500, 500);
    p->elem1 = slanted;
    p->Recalc(true);
    EXPECT_NEAR(p->x, 50, 1e-4);
    EXPECT_EQ(p->y, 500.0f);
    EXPECT_EQ(p->len, 60);
    EXPECT_TRUE(p->IsGeometryValid());

    TQXElem *level = Bar(0, 200, 1000, 200);
    TQXSoed *q = Joint(TQXSoed::TipPoint, 300, 200);
    q->elem1 = level;
    q->Recalc(true);
    EXPECT_EQ(q->x, 300.0f);
    EXPECT_EQ(q->y, 200.0f);
    EXPECT_FALSE(q->IsGeometryValid());

    TQXSoed *anchor = Joint(TQXSoed::TipAks, 7, 7);
    anchor->elem1 = slanted;
    anchor->elem2 = level;
    anchor->Recalc(true);
    EXPECT_NEAR(anchor->x, 20, 1e-4);
    EXPECT_NEAR(anchor->y, 200, 1e-4);
    EXPECT_TRUE(anchor->IsGeometryValid());
    // Two level bars do not cross, so the anchor keeps its last good place, (20, 200), and only
    // its validity changes.
    anchor->elem1 = Bar(0, 300, 1000, 300);
    anchor->Recalc(true);
    EXPECT_NEAR(anchor->x, 20, 1e-4);
    EXPECT_FALSE(anchor->IsGeometryValid());
}

QString Write(const TQXSoed &s)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    s.SaveToXml(writer);
    return xml;
}

// Returns the attributes of the first element. Broken XML also ends the loop, and the result is
// then empty.
QXmlStreamAttributes Read(const QString &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.attributes();
    return {};
}

QStringList Names(const QXmlStreamAttributes &attrs)
{
    QStringList names;
    for (const QXmlStreamAttribute &a : attrs)
        names << a.name().toString();
    return names;
}

TEST_F(SoedTest, SoedNodeRoundTrip)
{
    TQXSpr_Rsh_Soed_Zag weld;
    weld.id_soed = 4;
    weld.name = QStringLiteral("weld");
    TQXSpr_Rsh_Pril_Zag pril;
    pril.id_pril = 2;
    TQXSpr_Rsh_Zapoln_Zag glazing;
    glazing.id_soed_zapoln = 6;
    // Reading brings back whole headers, names included, through these lists, so they must hold
    // each header the joint uses, and the copy below needs the same ones.
    izd.sys.rsh_soed = {weld};
    izd.sys.rsh_pril = {pril};
    izd.sys.rsh_zapoln = {glazing};

    TQXElem *bar = Bar(0, 0, 1000, 0);
    TQXSoed *s = Joint(TQXSoed::TipCorner, 12.5, -0.1, kontur);
    s->x2 = 3.25f;
    s->elem1 = bar;
    s->SprRshSoedZag = weld;
    s->SprRshZapolnZag = glazing;
    const QString xml = Write(*s);
    const QXmlStreamAttributes attrs = Read(xml);
    EXPECT_EQ(Names(attrs).join(u','),
              QStringLiteral("id,vid,id_kontur,x,y,z,x2,y2,z2,tip_soed,id_soed,id_elem1,id_elem2,"
                             "SprRshSoedZag,SprRshPrilZag,SprRshZapolnZag"));
    // The single-precision point widened to double, in the documents' one
    // number format (15 significant digits).
    EXPECT_EQ(attrs.value(QLatin1String("y")), u"-0.100000001490116");
    EXPECT_EQ(attrs.value(QLatin1String("id_elem1")), QString::number(bar->id));
    EXPECT_EQ(attrs.value(QLatin1String("id_elem2")), u"0");
    EXPECT_EQ(attrs.value(QLatin1String("SprRshPrilZag")), u"0");

    TQXIzd copy{&engine};
    copy.sys = izd.sys;
    TQXKontur k(nullptr, &copy, kontur->id, 0, 0, 1, 0);
    // Starting from -1 shows that the reader sets both numbers. Bars come back as ids, with 0 for
    // none, and the caller has to make the links.
    int e1 = -1;
    int e2 = -1;
    std::unique_ptr<TQXSoed> back = TQXSoed::LoadFromXml(attrs, &copy, &k, e1, e2);
    ASSERT_TRUE(back);
    EXPECT_EQ(e1, bar->id);
    EXPECT_EQ(e2, 0);
    EXPECT_EQ(back->SprRshSoedZag, weld);
    EXPECT_EQ(back->SprRshZapolnZag, glazing);
    // A contour joint's second point is recomputed, not read.
    EXPECT_EQ(back->x2, 0.0f);
    back->x2 = s->x2;
    back->elem1 = bar;
    EXPECT_EQ(Write(*back), xml);
}

// Without a contour the joint writes no id_kontur, and its second point is read back as saved. The
// stray joint header is dropped even though the product's list does hold one with id 1.
TEST_F(SoedTest, ProductLevelSoedNode)
{
    TQXSpr_Rsh_Soed_Zag weld;
    weld.id_soed = 1;
    izd.sys.rsh_soed = {weld};
    TQXSoed *s = Pril(nullptr, nullptr);
    s->x2 = 40;
    s->y2 = -7.5f;
    // A list position left in the joint header of a contour-to-contour joint
    // by older documents names no joint header.
    s->SprRshSoedZag.id_soed = 1;
    const QXmlStreamAttributes attrs = Read(Write(*s));
    EXPECT_FALSE(attrs.hasAttribute(QLatin1String("id_kontur")));
    int e1 = -1;
    int e2 = -1;
    std::unique_ptr<TQXSoed> back = TQXSoed::LoadFromXml(attrs, &izd, nullptr, e1, e2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x2, 40.0f);
    EXPECT_EQ(back->y2, -7.5f);
    EXPECT_EQ(back->SprRshSoedZag.id_soed, 0);
    EXPECT_EQ(e1, 0);
    EXPECT_EQ(e2, 0);
}

} // namespace
