#include "QXIzdBuild.h"

#include "core/Messages.h"
#include "core/ValueConv.h"
#include "model/IzdDocument.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"

#include <QLocale>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TQXSpr_Color Color(int id, const QString &name)
{
    TQXSpr_Color c;
    c.id_color = id;
    c.name = name;
    return c;
}

TQXSpr_Mat Glass(int id, int vid)
{
    TQXSpr_Mat m;
    m.id_mat = id;
    m.name = QStringLiteral("layer %1 of kind %2").arg(id).arg(vid);
    return m;
}

// The test system with a filling type of three layers, an insert and a
// mounting variant, and the records the products name, as a current cache.
SprBooks Books()
{
    SprBooks books;
    TQXSpr_Sys sys = build::System();
    sys.zapoln.layers = {{1, 1, Glass(201, 1), Color(2, "clear")},
                         {2, 2, Glass(202, 2), Color(0, "")},
                         {3, 1, Glass(201, 1), Color(2, "clear")}};
    TQXSpr_Sys_Vst_Zag vst;
    vst.id_vst = 31;
    vst.name = QStringLiteral("insert");
    sys.vst = {vst};
    TQXSpr_Sys_Mont_Zag mont;
    mont.id_mont = 41;
    mont.name = QStringLiteral("mounting");
    sys.mont = {mont};
    books.systems = {sys};
    books.zapolnZags = {sys.zapoln};
    books.mats = {sys.rama1, sys.stv1, sys.imp, Glass(201, 1), Glass(202, 2)};
    books.colors = {Color(1, "white"), Color(2, "clear"), Color(3, "oak")};
    return books;
}

QString CausePrefix(MsgId id)
{
    const QString text = msg(id);
    return text.left(text.indexOf(u'%'));
}

class IzdDocumentTest : public ::testing::Test
{
protected:
    IzdDocumentTest() : books_(Books()) {}

    // A frame split by an impost, a sash in the right opening with glazing
    // bars (two bars, the second ending on the first), fillings everywhere,
    // parameters with texts that need escaping, recalculated.
    std::unique_ptr<TQXIzd> Window()
    {
        auto izd = std::make_unique<TQXIzd>(&engine_);
        build::SetUpProduct(*izd);
        izd->sys = SprCache::current().books().systems.first();
        izd->zapoln = izd->sys.zapoln;
        izd->color = SprCache::current().books().colors.first();
        izd->vst = izd->sys.vst.first();
        izd->mont = izd->sys.mont.first();
        izd->params = {QStringLiteral("Ширина=1400"), QStringLiteral("Note=a < b & \"c\"")};
        build::Rect r = build::Rectangle(*izd, 1400, 1500);
        build::Split s = build::SplitByImpost(*izd, r, 700, 1500);
        TQXElem *const around[4] = {r.e[0], s.impost, r.e[2], r.e[3]};
        build::Sash sash = build::AddSash(*izd, *r.kontur, around, 700, 0, 1400, 1500);
        sash.kontur->stv_tip = 2;
        sash.kontur->stv_id_furn = 12;
        sash.kontur->stv_id_furn_var = 3;
        sash.kontur->stv_id_furn_name = QStringLiteral("Поворотно-откидная");
        sash.kontur->stv_id_furn_var_name = QStringLiteral("left\tturn");
        sash.kontur->stv_params = {QStringLiteral("Ручка=Да"), QStringLiteral("Сторона=")};
        sash.kontur->id_mosk = 4;
        sash.kontur->mosk_params = {QStringLiteral("Цвет=белый")};
        TQXZapoln *z = sash.zapoln;
        z->raskl_color = SprCache::current().books().colors[2];
        z->has_rskl = true;
        z->rskl_sys = izd->sys;
        auto *a = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 1050, 70, izd.get(), 0, z));
        auto *b = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 1050, 1430, izd.get(), 0, z));
        auto *c = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 770, 750.25, izd.get(), 0, z));
        auto *d = z->AddRsklSoed(std::make_unique<TQXRsklSoed>(2, 1050, 750.25, izd.get(), 0, z));
        auto *v = z->AddRsklElem(std::make_unique<TQXRsklElem>(izd.get(), z, 0));
        v->s1 = a;
        v->s2 = b;
        v->mat = izd->sys.imp;
        v->color = izd->color;
        auto *hbar = z->AddRsklElem(std::make_unique<TQXRsklElem>(izd.get(), z, 0));
        hbar->s1 = c;
        hbar->s2 = d;
        hbar->mat = izd->sys.imp;
        hbar->color = izd->color;
        hbar->Rskl_h = -12.5;
        d->elem1 = hbar;
        d->elem2 = v;
        auto anchor = std::make_unique<TQXSoed>(TQXSoed::TipAks, 350.5, 0, 0, izd.get(), nullptr, 0);
        anchor->x2 = 10.25f;
        anchor->elem1 = r.e[0];
        anchor->elem2 = s.impost;
        izd->AddSoed(std::move(anchor));
        build::RecalcFrames(*izd);
        return izd;
    }

    std::unique_ptr<TQXIzd> Load(const QByteArray &document)
    {
        QString message;
        std::unique_ptr<TQXIzd> izd = LoadIzdDocument(document, &engine_, message);
        EXPECT_TRUE(izd) << message.toStdString();
        EXPECT_TRUE(message.isEmpty());
        return izd;
    }

    build::StandInEngine engine_;
    SprCacheScope books_;
};

// Attribute names of the first element of this name, in document order.
QStringList AttributeNames(const QByteArray &document, const QString &element)
{
    QXmlStreamReader r(document);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == element) {
            QStringList names;
            for (const QXmlStreamAttribute &a : r.attributes())
                names << a.name().toString();
            return names;
        }
    return {};
}

} // namespace

TEST_F(IzdDocumentTest, RoundTripGivesTheSameBytesWhateverTheLocale)
{
    const std::unique_ptr<TQXIzd> izd = Window();
    QLocale::setDefault(QLocale(QLocale::German));
    const QByteArray first = SaveIzdDocument(*izd);
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(first.startsWith("<?xml version=\"1.0\"?><Orvanex_4><izd ver=\""));
    EXPECT_TRUE(first.contains("x=\"350.5\""));
    EXPECT_TRUE(first.contains("Rskl_h=\"-12.5\""));
    EXPECT_FALSE(first.contains("350,5"));

    // The second points of contour joints are not read: the loaded product's
    // recalculation gives them back, as the editor's does after an undo.
    const std::unique_ptr<TQXIzd> back = Load(first);
    ASSERT_TRUE(back);
    build::RecalcFrames(*back);
    EXPECT_EQ(SaveIzdDocument(*back), first);

    EXPECT_EQ(AttributeNames(first, "izd").join(u','),
              "ver,vid,id_mat_rama1,id_mat_rama2,id_mat_rama3,id_mat_rama4,id_mat_stv1,"
              "id_mat_stv2,id_mat_stv3,id_mat_stv4,id_mat_imp,id_sys,id_color,id_zapoln,id_vst,"
              "id_mont,params");
    EXPECT_EQ(AttributeNames(first, "cons").join(u','),
              "id,vid,a,b,c,d,n_pl,parent_kontur,is_stv,stv_tip,stv_id_furn,stv_id_furn_var,"
              "stv_id_furn_name,stv_id_furn_var_name,stv_params,mosk_params,id_mosk");
    EXPECT_EQ(AttributeNames(first, "raskl_elem").join(u','),
              "id,s1,s2,id_mat,id_color,id_sys_profil,Rskl_h");
}

TEST_F(IzdDocumentTest, ReadProductKeepsIdsOrderLinksAndTexts)
{
    const std::unique_ptr<TQXIzd> izd = Window();
    const std::unique_ptr<TQXIzd> back = Load(SaveIzdDocument(*izd));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->last_id, izd->last_id);
    EXPECT_EQ(back->params, izd->params);
    EXPECT_EQ(back->vst.name, u"insert");
    EXPECT_EQ(back->mont.name, u"mounting");
    ASSERT_EQ(back->konturs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const TQXKontur &was = *izd->konturs[i];
        const TQXKontur &now = *back->konturs[i];
        EXPECT_EQ(now.id, was.id);
        ASSERT_EQ(now.soeds.size(), was.soeds.size());
        for (std::size_t j = 0; j < was.soeds.size(); ++j) {
            EXPECT_EQ(now.soeds[j]->id, was.soeds[j]->id);
            EXPECT_EQ(now.soeds[j]->kontur, &now);
            ASSERT_EQ(bool(now.soeds[j]->elem2), bool(was.soeds[j]->elem2));
            if (was.soeds[j]->elem2) {
                EXPECT_EQ(now.soeds[j]->elem2->id, was.soeds[j]->elem2->id);
            }
        }
        ASSERT_EQ(now.elems.size(), was.elems.size());
        for (std::size_t j = 0; j < was.elems.size(); ++j) {
            EXPECT_EQ(now.elems[j]->soed1->id, was.elems[j]->soed1->id);
            EXPECT_EQ(now.elems[j]->soed1->izd, back.get());
        }
        ASSERT_EQ(now.zapolns.size(), was.zapolns.size());
        for (std::size_t j = 0; j < was.zapolns.size(); ++j) {
            const auto &layers = now.zapolns[j]->layers;
            ASSERT_EQ(layers.size(), was.zapolns[j]->layers.size());
            for (qsizetype n = 0; n < layers.size(); ++n) {
                const TQXSpr_Zapoln_Cnt &layer = was.zapolns[j]->layers[n];
                EXPECT_EQ(layers[n].id_str, layer.id_str);
                EXPECT_EQ(layers[n].vid, layer.vid);
                EXPECT_EQ(layers[n].mat, layer.mat);
                EXPECT_EQ(layers[n].color.id_color, layer.color.id_color);
            }
            ASSERT_EQ(now.zapolns[j]->soeds.size(), 4u);
            EXPECT_EQ(now.zapolns[j]->soeds[0]->elem1, now.zapolns[j].get());
        }
    }
    const TQXKontur &sash = *back->konturs[1];
    EXPECT_EQ(sash.parent_kontur, back->konturs[0].get());
    EXPECT_TRUE(sash.is_stv);
    EXPECT_EQ(sash.stv_id_furn_name, u"Поворотно-откидная");
    EXPECT_EQ(sash.stv_id_furn_var_name, u"left\tturn");
    EXPECT_EQ(sash.stv_params, izd->konturs[1]->stv_params);
    EXPECT_EQ(sash.mosk_params, izd->konturs[1]->mosk_params);
    const TQXZapoln &glazed = *sash.zapolns[0];
    EXPECT_TRUE(glazed.has_rskl);
    EXPECT_EQ(glazed.raskl_color.name, u"oak");
    ASSERT_EQ(glazed.rskl_elems.size(), 2u);
    EXPECT_EQ(glazed.rskl_elems[1]->Rskl_h, -12.5);
    EXPECT_EQ(glazed.rskl_soeds[3]->elem1, glazed.rskl_elems[1].get());
    EXPECT_EQ(glazed.rskl_soeds[3]->elem2, glazed.rskl_elems[0].get());
    EXPECT_EQ(glazed.rskl_elems[0]->s2, glazed.rskl_soeds[1].get());
    EXPECT_FLOAT_EQ(glazed.rskl_soeds[2]->y, 750.25f);
    // Product-level joints keep their second point; contour joints get theirs
    // from the next recalculation.
    ASSERT_EQ(back->soeds.size(), izd->soeds.size());
    EXPECT_EQ(back->soeds.back()->x2, 10.25f);
    EXPECT_EQ(back->soeds.back()->elem1->id, izd->soeds.back()->elem1->id);
    EXPECT_EQ(back->FindObjectById(izd->last_id)->id, izd->last_id);
}

TEST_F(IzdDocumentTest, EmptyParameterListIsWrittenAsTheEmptyEncoding)
{
    TQXIzd izd{&engine_};
    build::SetUpProduct(izd);
    const QByteArray document = SaveIzdDocument(izd);
    EXPECT_TRUE(document.contains("params=\"A===\""));
    EXPECT_TRUE(document.contains("id_vst=\"-1\""));
    const std::unique_ptr<TQXIzd> back = Load(document);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->params.isEmpty());
    EXPECT_EQ(back->vst.id_vst, 0); // -1 names no insert of the system
}

TEST_F(IzdDocumentTest, RequestBuildsTheDefaultRectangle)
{
    const QByteArray request =
        "<?xml version=\"1.0\"?><Orvanex_4><izd vid=\"0\" id_sys=\"1\" w=\"1000\" h=\"1500\" "
        "id_color=\"1\" id_mat_rama1=\"101\" id_mat_rama2=\"101\" id_mat_rama3=\"101\" "
        "id_mat_rama4=\"101\" id_mat_stv1=\"111\" id_mat_stv2=\"111\" id_mat_stv3=\"111\" "
        "id_mat_stv4=\"111\" id_mat_imp=\"120\" id_zapoln=\"5\" id_vst=\"31\" id_mont=\"41\" "
        "params=\"A=1&#10;B=2\"/></Orvanex_4>";
    const std::unique_ptr<TQXIzd> izd = Load(request);
    ASSERT_TRUE(izd);
    EXPECT_EQ(izd->params, QStringList({"A=1", "B=2"}));
    EXPECT_EQ(izd->vst.id_vst, 31);
    EXPECT_EQ(izd->mont.id_mont, 41);
    EXPECT_EQ(izd->color.name, u"white");
    EXPECT_EQ(izd->mat_imp.h_prof, build::ImpostWidth);
    EXPECT_EQ(izd->last_id, 14);
    ASSERT_EQ(izd->konturs.size(), 1u);
    const TQXKontur &k = *izd->konturs[0];
    EXPECT_EQ(k.id, 1);
    EXPECT_EQ(k.c, 1);
    EXPECT_FALSE(k.parent_kontur);
    ASSERT_EQ(k.soeds.size(), 8u);
    const float corners[4][2] = {{1000, 0}, {0, 0}, {0, 1500}, {1000, 1500}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(k.soeds[i]->id, 2 + i);
        EXPECT_EQ(k.soeds[i]->tip_soed, TQXSoed::TipCorner);
        EXPECT_EQ(k.soeds[i]->x, corners[i][0]);
        EXPECT_EQ(k.soeds[i]->y, corners[i][1]);
        EXPECT_EQ(k.elems[i]->id, 6 + i);
        EXPECT_EQ(k.elems[i]->mat->id_mat, 101);
        EXPECT_EQ(k.elems[i]->soed1, k.soeds[i].get());
        EXPECT_EQ(k.elems[i]->soed2, k.soeds[(i + 1) % 4].get());
        EXPECT_EQ(k.soeds[4 + i]->id, 11 + i);
        EXPECT_EQ(k.soeds[4 + i]->tip_soed, TQXSoed::TipZapoln);
        EXPECT_EQ(k.soeds[4 + i]->elem2, k.elems[i].get());
    }
    ASSERT_EQ(k.zapolns.size(), 1u);
    EXPECT_EQ(k.zapolns[0]->id, 10);
    EXPECT_EQ(k.zapolns[0]->layers.size(), 3);
    EXPECT_EQ(k.zapolns[0]->soeds, std::vector<TQXSoed *>({k.soeds[4].get(), k.soeds[5].get(),
                                                           k.soeds[6].get(), k.soeds[7].get()}));
}

TEST_F(IzdDocumentTest, LenientValuesReadAsTheFormatSays)
{
    const QByteArray document =
        "<?xml version=\"1.0\"?><Orvanex_4><izd vid=\"1\" id_sys=\"x\" params=\"QT0xDQoNCkI9Mg==\">"
        "<cons id=\"5\" vid=\"4\"><soed id=\"6\" vid=\"1\" tip_soed=\"3\"/></cons>"
        "<cons id=\"1\" vid=\"4\" c=\"1\" is_stv=\"t\" id_mosk=\"zz\" stv_params=\"a=1&#13;b=2&#10;\">"
        "<soed id=\"2\" vid=\"1\" x=\"12,5\" y=\"12.5\" x2=\"7\" tip_soed=\"1\" id_elem1=\"3\" id_elem2=\"3\"/>"
        "<elem id=\"3\" vid=\"2\" soed1=\"2\" soed2=\"2\" id_mat=\"101\" w2=\"1,25\"/>"
        "<zapoln id=\"4\" vid=\"3\"><soed id=\"6\"/><soed id=\"0\"/></zapoln><other id=\"1\"/>"
        "</cons>"
        "<soed id=\"7\" vid=\"1\" tip_soed=\"4\" x2=\"7,5\"/></izd></Orvanex_4>";
    const std::unique_ptr<TQXIzd> izd = Load(document);
    ASSERT_TRUE(izd);
    EXPECT_EQ(izd->params, QStringList({"A=1", "B=2"})); // the blank line is dropped
    EXPECT_EQ(izd->sys.id_sys, 0);
    const TQXKontur &k = *izd->konturs[1];
    EXPECT_FALSE(k.is_stv);
    EXPECT_EQ(k.id_mosk, 0);
    EXPECT_EQ(k.stv_params, QStringList({"a=1", "b=2"}));
    EXPECT_EQ(k.soeds[0]->x, 12.5f);
    EXPECT_EQ(k.soeds[0]->y, 12.5f);
    EXPECT_EQ(k.soeds[0]->x2, 0.f); // not read for a contour joint
    EXPECT_EQ(izd->soeds[0]->x2, 7.5f);
    EXPECT_EQ(k.elems[0]->w2, 1.25);
    // A filling may name a joint of a contour read before it.
    ASSERT_EQ(k.zapolns[0]->soeds.size(), 1u);
    EXPECT_EQ(k.zapolns[0]->soeds[0]->id, 6);
    EXPECT_EQ(izd->last_id, 7);
}

namespace {

struct BrokenCase
{
    const char *name;
    QByteArray document;
    MsgId cause;
};

const QByteArray kSound =
    "<?xml version=\"1.0\"?><Orvanex_4><izd vid=\"1\" id_sys=\"1\" params=\"A===\">"
    "<cons id=\"1\" vid=\"4\" c=\"1\" parent_kontur=\"0\">"
    "<soed id=\"2\" vid=\"1\" tip_soed=\"1\" id_elem1=\"3\" id_elem2=\"3\"/>"
    "<elem id=\"3\" vid=\"2\" soed1=\"2\" soed2=\"2\" id_mat=\"101\"/>"
    "<zapoln id=\"4\" vid=\"3\"><raskl_soed id=\"5\" tip_soed=\"2\" elem1=\"6\" elem2=\"6\"/>"
    "<raskl_elem id=\"6\" s1=\"5\" s2=\"5\"/></zapoln>"
    "</cons></izd></Orvanex_4>";

QByteArray Replaced(const char *from, const QByteArray &to)
{
    QByteArray d = kSound;
    EXPECT_TRUE(d.contains(from)) << from;
    return d.replace(from, to);
}

QByteArray Nested(int levels)
{
    QByteArray d = kSound;
    return d.replace("</izd>", QByteArray("<x>").repeated(levels) + QByteArray("</x>").repeated(levels) + "</izd>");
}

std::vector<BrokenCase> BrokenCases()
{
    return {
        {"contour kind not a number", Replaced("vid=\"4\"", "vid=\"four\""), MsgId::IzdDocBadKind},
        {"contour kind missing", Replaced("vid=\"4\" ", ""), MsgId::IzdDocBadKind},
        {"joint of another kind", Replaced("<soed id=\"2\" vid=\"1\"", "<soed id=\"2\" vid=\"2\""), MsgId::IzdDocBadKind},
        {"document kind not a number", Replaced("izd vid=\"1\"", "izd vid=\"1x\""), MsgId::IzdDocUnknownKind},
        {"unknown document kind", Replaced("izd vid=\"1\"", "izd vid=\"2\""), MsgId::IzdDocUnknownKind},
        {"parameters of a bad length", Replaced("A===", "QT0x"  "A"), MsgId::IzdDocNotRead},
        {"parameters with a bad character", Replaced("A===", "QT!x"), MsgId::IzdDocNotRead},
        {"sash before its contour",
         Replaced("<cons id=\"1\"", "<cons id=\"9\" vid=\"4\" parent_kontur=\"1\" is_stv=\"T\"/><cons id=\"1\""),
         MsgId::IzdDocParentLater},
        {"joint names no object", Replaced("id_elem1=\"3\"", "id_elem1=\"77\""), MsgId::IzdDocUnknownRef},
        {"joint's second object a filling", Replaced("id_elem2=\"3\"", "id_elem2=\"4\""), MsgId::IzdDocUnknownRef},
        {"bar names no joint", Replaced("soed2=\"2\"", "soed2=\"3\""), MsgId::IzdDocUnknownRef},
        {"bar without an end joint", Replaced("soed2=\"2\"", "soed2=\"0\""), MsgId::IzdDocUnknownRef},
        {"filling names no joint", Replaced("<raskl_soed", "<soed id=\"99\"/><raskl_soed"), MsgId::IzdDocUnknownRef},
        {"glazing bar names no joint", Replaced("s2=\"5\"", "s2=\"8\""), MsgId::IzdDocUnknownRef},
        {"glazing-bar joint names no bar", Replaced("elem2=\"6\"", "elem2=\"9\""), MsgId::IzdDocUnknownRef},
        {"id used twice", Replaced("<elem id=\"3\"", "<elem id=\"2\""), MsgId::IzdDocDuplicateId},
        {"negative id", Replaced("<elem id=\"3\"", "<elem id=\"-3\""), MsgId::IzdDocBadId},
        {"id past the bound", Replaced("<elem id=\"3\"", "<elem id=\"2147483647\""), MsgId::IzdDocBadId},
        {"point past single precision", Replaced("tip_soed=\"1\"", "tip_soed=\"1\" z=\"1e39\""),
         MsgId::IzdDocBadNumber},
        {"bar size past the range", Replaced("id_mat=\"101\"", "id_mat=\"101\" w1=\"-1e39\""),
         MsgId::IzdDocBadNumber},
        {"glazing bar past the range", Replaced("s2=\"5\"", "s2=\"5\" Rskl_h=\"1e39\""),
         MsgId::IzdDocBadNumber},
        {"unknown joint type", Replaced("tip_soed=\"1\"", "tip_soed=\"9\""), MsgId::IzdDocBadTip},
        {"truncated", kSound.left(kSound.size() - 20), MsgId::IzdDocXmlError},
        {"truncated after the product", kSound.left(kSound.size() - 3), MsgId::IzdDocXmlError},
        {"not XML", "Orvanex_4", MsgId::IzdDocXmlError},
        {"empty", "", MsgId::IzdDocXmlError},
        {"internal DTD", Replaced("<Orvanex_4>", "<!DOCTYPE Orvanex_4 [<!ENTITY e \"x\">]><Orvanex_4>"),
         MsgId::IzdDocDtd},
        {"external entity",
         Replaced("<Orvanex_4>", "<!DOCTYPE Orvanex_4 SYSTEM \"file:///etc/passwd\"><Orvanex_4>"),
         MsgId::IzdDocDtd},
        {"too deep", Nested(MaxIzdDocumentDepth), MsgId::IzdDocTooDeep},
        {"too large", kSound + QByteArray(MaxIzdDocumentSize, ' '), MsgId::IzdDocTooLarge},
        {"another root", Replaced("Orvanex_4>", "Other>"), MsgId::IzdDocNoIzd},
        {"no product", "<?xml version=\"1.0\"?><Orvanex_4><other/></Orvanex_4>", MsgId::IzdDocNoIzd},
    };
}

} // namespace

TEST_F(IzdDocumentTest, BrokenDocumentsGiveAMessageAndNoProduct)
{
    ASSERT_TRUE(Load(kSound));
    ASSERT_TRUE(Load(Nested(MaxIzdDocumentDepth - 3)));
    for (const BrokenCase &c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        QString message;
        const std::unique_ptr<TQXIzd> izd = LoadIzdDocument(c.document, &engine_, message);
        EXPECT_FALSE(izd);
        EXPECT_TRUE(message.startsWith(CausePrefix(MsgId::IzdDocNotRead))) << message.toStdString();
        EXPECT_TRUE(message.contains(CausePrefix(c.cause))) << message.toStdString();
        if (c.cause == MsgId::IzdDocNotRead) {
            EXPECT_TRUE(message.contains(u"Base64ToStr: illegal input")) << message.toStdString();
        }
    }
}

namespace {

// kSound with `count` more of what `one` makes of a number, inside the
// product.
QByteArray Holding(int count, const std::function<QByteArray(int)> &one)
{
    QByteArray more;
    for (int i = 0; i < count; ++i)
        more += one(i);
    QByteArray d = kSound;
    return d.replace("</izd>", more + "</izd>");
}

QByteArray Base64Lines(int lines)
{
    return StrToBase64(QByteArray("p=1\r\n").repeated(lines)).toLatin1();
}

} // namespace

// A document is bounded by what it holds as well as by its size: elements,
// accessories and lines of parameters, each taken up to its bound and
// refused past it, by the reader and, for the same document, at saving.
TEST_F(IzdDocumentTest, WhatADocumentHoldsIsBounded)
{
    // Below its "izd", kSound holds six elements and no parameters.
    const auto aks = [](int i) { return "<aks id=\"" + QByteArray::number(100 + i) + "\"/>"; };
    const auto deleted = [](int i) { return "<aks id=\"" + QByteArray::number(100 + i) + "\" is_del=\"T\"/>"; };
    const auto node = [](int) { return QByteArray("<x/>"); };
    struct Case
    {
        const char *name;
        QByteArray within;
        QByteArray past;
        MsgId cause;
    };
    const Case cases[] = {
        {"accessories", Holding(MaxIzdDocumentAks, aks), Holding(MaxIzdDocumentAks + 1, aks),
         MsgId::IzdDocTooManyAks},
        {"deleted accessories are elements only", Holding(MaxIzdDocumentAks + 1, deleted),
         Holding(MaxIzdDocumentNodes - 5, deleted), MsgId::IzdDocTooManyNodes},
        {"elements", Holding(MaxIzdDocumentNodes - 6, node), Holding(MaxIzdDocumentNodes - 5, node),
         MsgId::IzdDocTooManyNodes},
        {"product's parameters", Replaced("A===", Base64Lines(MaxIzdDocumentParamLines)),
         Replaced("A===", Base64Lines(MaxIzdDocumentParamLines + 1)), MsgId::IzdDocTooManyParams},
        {"accessories' parameters",
         Holding(2, [](int i) { return "<aks id=\"" + QByteArray::number(100 + i) + "\" params=\"" +
                                       Base64Lines(MaxIzdDocumentParamLines / 2) + "\"/>"; }),
         Holding(2, [](int i) { return "<aks id=\"" + QByteArray::number(100 + i) + "\" params=\"" +
                                       Base64Lines(MaxIzdDocumentParamLines / 2 + i) + "\"/>"; }),
         MsgId::IzdDocTooManyParams},
        {"sash parameters",
         Replaced("c=\"1\"", "stv_params=\"" + QByteArray("a&#13;").repeated(MaxIzdDocumentParamLines) + "\""),
         Replaced("c=\"1\"", "mosk_params=\"" + QByteArray("a&#10;").repeated(MaxIzdDocumentParamLines + 1) + "\""),
         MsgId::IzdDocTooManyParams},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString message;
        EXPECT_TRUE(LoadIzdDocument(c.within, &engine_, message)) << message.toStdString();
        EXPECT_TRUE(IzdDocumentSaveRefusal(c.within).isEmpty()) << IzdDocumentSaveRefusal(c.within).toStdString();
        EXPECT_FALSE(LoadIzdDocument(c.past, &engine_, message));
        EXPECT_TRUE(message.contains(msgFormat(c.cause, c.cause == MsgId::IzdDocTooManyAks     ? MaxIzdDocumentAks
                                                        : c.cause == MsgId::IzdDocTooManyNodes ? MaxIzdDocumentNodes
                                                                                               : MaxIzdDocumentParamLines)))
            << message.toStdString();
        const QString refusal = IzdDocumentSaveRefusal(c.past);
        EXPECT_TRUE(refusal.startsWith(CausePrefix(MsgId::IzdDocNotSaved))) << refusal.toStdString();
        EXPECT_TRUE(refusal.endsWith(message.mid(CausePrefix(MsgId::IzdDocNotRead).size()))) << refusal.toStdString();
    }
}

// A product that holds more than a document may is not written: the save
// refuses it, as the editor and the product script ask before they store.
// One at the bounds is written and read back whole.
TEST_F(IzdDocumentTest, AProductHoldingMoreThanADocumentMayIsNotSaved)
{
    std::unique_ptr<TQXIzd> izd = Window();
    for (const auto &k : izd->konturs) {
        k->stv_params.clear();
        k->mosk_params.clear();
    }
    izd->params.clear();
    for (int i = 0; i < MaxIzdDocumentParamLines; ++i)
        izd->params.append(QStringLiteral("p%1=%1").arg(i));
    while (izd->akss.size() < size_t(MaxIzdDocumentAks))
        izd->AddAks(std::make_unique<TQXAks>(0, nullptr, nullptr, izd.get(), 0, 0, 0, 0, izd->color));
    const QByteArray within = SaveIzdDocument(*izd);
    ASSERT_TRUE(IzdDocumentSaveRefusal(within).isEmpty()) << IzdDocumentSaveRefusal(within).toStdString();
    const std::unique_ptr<TQXIzd> back = Load(within);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->akss.size(), size_t(MaxIzdDocumentAks));
    EXPECT_EQ(back->params.size(), MaxIzdDocumentParamLines);
    EXPECT_TRUE(IzdDocumentSaveRefusal(SaveIzdDocument(*back)).isEmpty());

    izd->AddAks(std::make_unique<TQXAks>(0, nullptr, nullptr, izd.get(), 0, 0, 0, 0, izd->color));
    EXPECT_EQ(IzdDocumentSaveRefusal(SaveIzdDocument(*izd)),
              msgFormat(MsgId::IzdDocNotSaved, msgFormat(MsgId::IzdDocTooManyAks, MaxIzdDocumentAks)));
    izd->akss.back()->is_del = true;
    EXPECT_TRUE(IzdDocumentSaveRefusal(SaveIzdDocument(*izd)).isEmpty());
    izd->params.append(QStringLiteral("one more"));
    EXPECT_EQ(IzdDocumentSaveRefusal(SaveIzdDocument(*izd)),
              msgFormat(MsgId::IzdDocNotSaved, msgFormat(MsgId::IzdDocTooManyParams, MaxIzdDocumentParamLines)));
}

// The bars read from a document carry their material and profile records
// shared, one of each per id; a bar whose record changes gets its own, and
// the others keep theirs.
TEST_F(IzdDocumentTest, BarsReadShareTheirRecordsAndAChangeStaysWithItsBar)
{
    const QByteArray document = SaveIzdDocument(*Window());
    const std::unique_ptr<TQXIzd> back = Load(document);
    ASSERT_TRUE(back);
    QHash<int, const TQXSpr_Mat *> mats;
    QHash<int, const TQXSpr_Pr_Sys_Profils *> profils;
    std::vector<TQXElem *> bars;
    for (const auto &k : back->konturs)
        for (const auto &e : k->elems) {
            bars.push_back(e.get());
            EXPECT_EQ(mats.value(e->mat->id_mat, &e->mat.get()), &e->mat.get()) << e->id;
            mats.insert(e->mat->id_mat, &e->mat.get());
            EXPECT_EQ(profils.value(e->sys_profil->ID_SYS_STR, &e->sys_profil.get()), &e->sys_profil.get()) << e->id;
            profils.insert(e->sys_profil->ID_SYS_STR, &e->sys_profil.get());
        }
    ASSERT_GT(bars.size(), mats.size()) << "some bars share a material";

    TQXElem *changed = bars.front();
    const int id_mat = changed->mat->id_mat;
    const double width = changed->mat->h_prof;
    changed->mat.edit().h_prof = width + 10;
    changed->sys_profil.edit().name = QStringLiteral("changed");
    for (const TQXElem *e : bars) {
        if (e == changed)
            continue;
        if (e->mat->id_mat == id_mat) {
            EXPECT_EQ(e->mat->h_prof, width) << e->id;
        }
        EXPECT_NE(e->sys_profil->name, u"changed") << e->id;
    }
    EXPECT_EQ(changed->mat->h_prof, width + 10);
    EXPECT_EQ(changed->sys_profil->name, u"changed");
}
