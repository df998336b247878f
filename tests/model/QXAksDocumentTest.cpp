/*
 * Puts accessories through the XML product document and back: a built product is saved, the bytes
 * are read into a new product, and bytes, fields and links are compared. Hand-written documents
 * then show which values the reader tolerates and which it refuses. The fixture keeps the
 * reference books installed while a test runs, because sets and colours are resolved from their
 * ids there. Window() builds the product to save, and Load() reads a document that is expected to
 * be sound. Documents that must fail go straight to LoadIzdDocument.
 */
#include "QXIzdBuild.h"

#include "core/Messages.h"
#include "model/IzdDocument.h"
#include "model/QXAks.h"
#include "model/SprCache.h"

#include <QLocale>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Both ids also stand as text in the expected and hand-written XML below (id_aksnabor="40" and
// "41"), so a change here has to be made there too.
constexpr int SillSet = 40;
constexpr int DripSet = 41;

TQXSpr_Color Color(int id, const QString &name)
{
    TQXSpr_Color c;
    c.id_color = id;
    c.name = name;
    return c;
}

// The material id is derived from the set's, so set 40 gets material 340. An accessory takes
// h_prof as its w_mat and l as its h_mat.
TQXAks_Nabor_Zag Set(int id, const QString &name, double h_prof, int l)
{
    TQXAks_Nabor_Zag set;
    set.id_nabor = id;
    set.name = name;
    set.mat.id_mat = 300 + id;
    set.mat.h_prof = h_prof;
    set.mat.l = l;
    return set;
}

SprBooks Books()
{
    SprBooks books;
    const TQXSpr_Sys sys = build::System();
    books.systems = {sys};
    books.zapolnZags = {sys.zapoln};
    books.mats = {sys.rama1, sys.stv1, sys.imp};
    books.colors = {Color(1, "white"), Color(7, "brown")};
    // The two sections differ in both sizes, so a value taken from the wrong set shows up. The
    // sill's expected h2 of -50 comes from the first set's 50.
    books.aksNabors = {Set(SillSet, "Отлив", 50, 30), Set(DripSet, "Козырёк", 40, 20)};
    return books;
}

// Cuts a message at its first placeholder, leaving the fixed start that can be looked for in a
// formatted text. A message without a placeholder comes back whole, since indexOf() then gives -1
// and left() takes a negative length as everything.
QString CausePrefix(MsgId id)
{
    const QString text = msg(id);
    return text.left(text.indexOf(u'%'));
}

class QXAksDocumentTest : public ::testing::Test
{
protected:
    QXAksDocumentTest() : books_(Books()) {}

    // A frame with an impost; a sill from a product-level anchor on the
    // impost's foot to the bottom right corner, laid behind, with extensions
    // and parameters; a bent drip without anchors; recalculated.
    std::unique_ptr<TQXIzd> Window()
    {
        auto izd = std::make_unique<TQXIzd>(&engine_);
        build::SetUpProduct(*izd);
        izd->color = Color(1, "white");
        izd->vst.id_vst = 0;
        build::Rect r = build::Rectangle(*izd, 1400, 1500);
        build::Split s = build::SplitByImpost(*izd, r, 700, 1500);
        // Created at 0, 0: its real place follows from the two bars assigned next, once it is
        // recalculated below.
        TQXSoed *anchor =
            izd->AddSoed(std::make_unique<TQXSoed>(TQXSoed::TipAks, 0, 0, 0, izd.get(), nullptr, 0));
        anchor->elem1 = s.impost;
        anchor->elem2 = r.e[0];
        TQXAks *sill = izd->AddAks(std::make_unique<TQXAks>(SillSet, anchor, r.j[0], izd.get(), 0,
                                                            10.5, -5, 0, Color(7, "brown")));
        sill->is_front = false;
        sill->w_mat_x = 120;
        // The list holds non-Latin text, an empty entry in the middle and characters that XML
        // reserves, so the comparison after loading fails if the encoding drops or alters one of
        // them.
        sill->params = {QStringLiteral("Ширина=200"), QString(), QStringLiteral("Note=a < b & \"c\"")};
        izd->AddAks(std::make_unique<TQXAks>(DripSet, nullptr, nullptr, izd.get(), 0, 0, 0, 900.25,
                                             Color(1, "white")));
        build::RecalcFrames(*izd);
        // The order matters: frames first, then the product's own joints, which lie on the frame's
        // bars, and accessories last, because their length and angle are taken from the anchors'
        // positions.
        for (const auto &soed : izd->soeds)
            soed->Recalc(true);
        for (const auto &aks : izd->akss)
            aks->Recalc();
        return izd;
    }

    // Reports the reader's message on failure but does not stop the test, and then returns null. A
    // caller that goes on to use the product has to assert on it first.
    std::unique_ptr<TQXIzd> Load(const QByteArray &document)
    {
        QString message;
        std::unique_ptr<TQXIzd> izd = LoadIzdDocument(document, &engine_, message);
        EXPECT_TRUE(izd) << message.toStdString();
        return izd;
    }

    // Products built or loaded here keep a pointer to this engine. They are locals of the test
    // bodies, so they are gone before the fixture is destroyed.
    build::StandInEngine engine_;
    SprCacheScope books_;
};

// Gives the attribute names of the first element with this name, in the order they are written, or
// an empty list when there is none. An XML error also ends the loop, because atEnd() is true after
// one.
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

TEST_F(QXAksDocumentTest, AccessoriesRoundTripByteForByte)
{
    const std::unique_ptr<TQXIzd> izd = Window();
    // German writes a decimal comma. Saving under it shows that numbers go out with a point
    // whatever the default locale is: 10.5 must not become 10,5. The default is put back right
    // after, so that later tests are not affected.
    QLocale::setDefault(QLocale(QLocale::German));
    const QByteArray first = SaveIzdDocument(*izd);
    QLocale::setDefault(QLocale::c());
    // Accessories come last among the product's children, in list order.
    const qsizetype aks = first.indexOf("<aks ");
    ASSERT_GT(aks, 0);
    EXPECT_GT(aks, first.lastIndexOf("<soed "));
    EXPECT_TRUE(first.contains("l1=\"10.5\" l2=\"-5\" r=\"0\" w_mat_x=\"120\""));
    EXPECT_TRUE(first.contains("r=\"900.25\""));
    EXPECT_EQ(AttributeNames(first, "aks").join(u','),
              "id,id_color,vid,w1,w2,w_mat,h1,h2,h_mat,l1,l2,r,w_mat_x,soed1,soed2,params,"
              "is_front,is_del,id_aksnabor");
    // The drip has no anchors and writes none.
    const QByteArray drip = first.mid(first.lastIndexOf("<aks "));
    EXPECT_FALSE(drip.contains("soed1"));
    EXPECT_TRUE(drip.contains("params=\"A===\" is_front=\"T\" is_del=\"F\" id_aksnabor=\"41\""));

    const std::unique_ptr<TQXIzd> back = Load(first);
    ASSERT_TRUE(back);
    // Only the frames are recalculated here. The test does not call Recalc() on the loaded
    // accessories before it saves the product again.
    build::RecalcFrames(*back);
    EXPECT_EQ(SaveIzdDocument(*back), first);

    ASSERT_EQ(back->akss.size(), 2u);
    const TQXAks &sill = *back->akss[0];
    const TQXAks &was = *izd->akss[0];
    EXPECT_EQ(sill.id, was.id);
    EXPECT_EQ(sill.izd, back.get());
    EXPECT_EQ(sill.vid, TCadObject::VidAks);
    EXPECT_EQ(sill.aks_nabor.name, u"Отлив");
    EXPECT_EQ(sill.color.name, u"brown");
    EXPECT_EQ(sill.params, was.params);
    EXPECT_FALSE(sill.is_front);
    EXPECT_FALSE(sill.is_del);
    // Behind the product the depth runs backwards: h1 - w_mat = 0 - 50.
    EXPECT_EQ(sill.h2, -50);
    EXPECT_EQ(sill.w_mat_x, 120);
    EXPECT_EQ(sill.l2, -5);
    ASSERT_TRUE(sill.soed1 && sill.soed2);
    // The sill's first anchor is the product's last joint and the second a corner of the frame.
    // Both must be the new product's own objects, not those of the product that was saved.
    EXPECT_EQ(sill.soed1, back->soeds.back().get());
    EXPECT_EQ(sill.soed2, back->konturs[0]->soeds[0].get());
    EXPECT_FALSE(back->akss[1]->soed1);
    EXPECT_EQ(back->FindObjectById(sill.id), &sill);
    EXPECT_EQ(back->last_id, izd->last_id);
}

TEST_F(QXAksDocumentTest, DeletedAccessoriesAreNotReadBack)
{
    const std::unique_ptr<TQXIzd> izd = Window();
    // The flag does not keep the node out of the document: it is written with is_del="T", and the
    // reader is what leaves it out.
    izd->akss[0]->is_del = true;
    const QByteArray document = SaveIzdDocument(*izd);
    EXPECT_TRUE(document.contains("is_del=\"T\""));
    const std::unique_ptr<TQXIzd> back = Load(document);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->akss.size(), 1u);
    EXPECT_EQ(back->akss[0]->aks_nabor.id_nabor, DripSet);
    EXPECT_EQ(back->FindObjectById(izd->akss[0]->id), nullptr);

    // A deleted node is skipped unread, whatever it holds.
    QByteArray garbled = document;
    const qsizetype start = garbled.indexOf("<aks ");
    // The length runs from the tag's start through the two characters of its end mark, so the
    // whole first node is replaced. The reader must look at is_del before the other attributes, as
    // the bad id, number, parameters and anchor would otherwise fail the load.
    garbled.replace(start, garbled.indexOf("/>", start) + 2 - start,
                    "<aks id=\"x\" l1=\"1e99\" params=\"!\" soed1=\"9999\" is_del=\"T\"/>");
    EXPECT_TRUE(Load(garbled));
}

TEST_F(QXAksDocumentTest, ReaderTakesAccessoriesBelowAContourAndLenientValues)
{
    // The first accessory sits inside the contour and names joint 4, which comes later in the
    // document, so its link cannot be made while its node is being read. The frame is the smallest
    // that loads here: one bar with the same joint at both ends.
    const QByteArray document =
        "<?xml version=\"1.0\"?><Orvanex_4><izd vid=\"1\" id_sys=\"1\" params=\"A===\">"
        "<cons id=\"1\" vid=\"4\" c=\"1\">"
        "<soed id=\"2\" vid=\"1\" tip_soed=\"1\" id_elem1=\"3\" id_elem2=\"3\"/>"
        "<elem id=\"3\" vid=\"2\" soed1=\"2\" soed2=\"2\" id_mat=\"101\"/>"
        "<aks id=\"5\" vid=\"x\" id_aksnabor=\"40\" soed1=\"2\" soed2=\"4\" is_front=\"t\" w2=\"12,5\"/>"
        "</cons><soed id=\"4\" vid=\"1\" tip_soed=\"5\"/>"
        "<aks id=\"6\" id_aksnabor=\"77\" id_color=\"8\" is_del=\"F\" params=\"QT0xDQoNCkI9Mg==\"/>"
        "</izd></Orvanex_4>";
    const std::unique_ptr<TQXIzd> izd = Load(document);
    ASSERT_TRUE(izd);
    ASSERT_EQ(izd->akss.size(), 2u);
    const TQXAks &inner = *izd->akss[0];
    EXPECT_EQ(inner.vid, TCadObject::VidAks) << "the kind is set, not read";
    EXPECT_EQ(inner.soed1, izd->konturs[0]->soeds[0].get());
    EXPECT_EQ(inner.soed2, izd->soeds[0].get()) << "linked after everything is read";
    EXPECT_FALSE(inner.is_front) << "only \"T\" is true";
    // A decimal comma is accepted on reading, although saving writes a point.
    EXPECT_EQ(inner.w2, 12.5);
    EXPECT_EQ(inner.h_mat, 0) << "a missing value reads as 0, not the set's";
    // A missing params attribute gives an empty list, whereas one that is present but empty is an
    // error, as the next test shows.
    EXPECT_TRUE(inner.params.isEmpty());
    const TQXAks &outer = *izd->akss[1];
    // The blank middle entry must survive decoding, so the list has three entries and not two.
    EXPECT_EQ(outer.params, QStringList({"A=1", "", "B=2"}));
    EXPECT_EQ(outer.aks_nabor.id_nabor, 77) << "a set the books lack keeps its id";
    EXPECT_EQ(outer.color.id_color, 8);
    EXPECT_FALSE(outer.is_del);
    EXPECT_EQ(izd->last_id, 6);
}

TEST_F(QXAksDocumentTest, BrokenAccessoryNodesGiveAMessageAndNoProduct)
{
    const QByteArray sound =
        "<?xml version=\"1.0\"?><Orvanex_4><izd vid=\"1\" id_sys=\"1\" params=\"A===\">"
        "<cons id=\"1\" vid=\"4\" c=\"1\">"
        "<soed id=\"2\" vid=\"1\" tip_soed=\"1\" id_elem1=\"3\" id_elem2=\"3\"/>"
        "<elem id=\"3\" vid=\"2\" soed1=\"2\" soed2=\"2\" id_mat=\"101\"/>"
        "</cons><soed id=\"4\" vid=\"1\" tip_soed=\"5\"/>"
        "<aks id=\"5\" id_color=\"7\" vid=\"8\" l1=\"10\" soed1=\"4\" soed2=\"2\" params=\"A===\" "
        "is_front=\"T\" is_del=\"F\" id_aksnabor=\"40\"/>"
        "</izd></Orvanex_4>";
    // The unchanged text has to load, or the failures below would say nothing about what was
    // replaced.
    ASSERT_TRUE(Load(sound));
    const auto replaced = [&](const char *from, const char *to) {
        QByteArray d = sound;
        // Guards against a search text that no longer occurs, which would leave the document
        // sound. The params cases search up to the following " is" to hit the accessory's
        // attribute and not the product's, which has the same value.
        EXPECT_TRUE(d.contains(from)) << from;
        return d.replace(from, to);
    };
    const struct
    {
        const char *name;
        QByteArray document;
        MsgId cause;
    } cases[] = {
        {"parameters of a bad length", replaced("params=\"A===\" is", "params=\"QT0xA\" is"), MsgId::IzdDocNotRead},
        {"parameters empty", replaced("params=\"A===\" is", "params=\"\" is"), MsgId::IzdDocNotRead},
        {"parameters with a bad character", replaced("params=\"A===\" is", "params=\"QT!x\" is"), MsgId::IzdDocNotRead},
        {"first anchor only", replaced(" soed2=\"2\"", ""), MsgId::IzdDocUnknownRef},
        {"second anchor only", replaced(" soed1=\"4\"", ""), MsgId::IzdDocUnknownRef},
        {"anchor names nothing", replaced("soed1=\"4\"", "soed1=\"99\""), MsgId::IzdDocUnknownRef},
        {"anchor names a bar", replaced("soed2=\"2\"", "soed2=\"3\""), MsgId::IzdDocUnknownRef},
        {"anchor names itself", replaced("soed2=\"2\"", "soed2=\"5\""), MsgId::IzdDocUnknownRef},
        {"id used twice", replaced("<aks id=\"5\"", "<aks id=\"3\""), MsgId::IzdDocDuplicateId},
        {"id not a number", replaced("<aks id=\"5\"", "<aks id=\"five\""), MsgId::IzdDocBadId},
        {"extension past the range", replaced("l1=\"10\"", "l1=\"1e39\""), MsgId::IzdDocBadNumber},
        {"truncated in the node", sound.left(sound.indexOf("is_front")), MsgId::IzdDocXmlError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString message;
        EXPECT_FALSE(LoadIzdDocument(c.document, &engine_, message));
        // A message opens with the general text and carries the specific cause after it. Where the
        // cause is the general text itself, the second check cannot fail, so the decoder's own
        // words are looked for as well.
        EXPECT_TRUE(message.startsWith(CausePrefix(MsgId::IzdDocNotRead))) << message.toStdString();
        EXPECT_TRUE(message.contains(CausePrefix(c.cause))) << message.toStdString();
        if (c.cause == MsgId::IzdDocNotRead) {
            EXPECT_TRUE(message.contains(u"Base64ToStr: illegal input")) << message.toStdString();
        }
    }
}

// A product whose document would be larger than the reader takes is refused
// at save with a message, so that no line gets a document it cannot open.
TEST_F(QXAksDocumentTest, ADocumentPastTheReadLimitIsRefusedAtSave)
{
    const std::unique_ptr<TQXIzd> izd = Window();
    // An empty string means that the document may be saved.
    EXPECT_EQ(IzdDocumentSaveRefusal(SaveIzdDocument(*izd)), QString());
    const QString note = QStringLiteral("Note=") + QString(4000, u'x');
    // 8000 notes of 4005 characters make about 32 million characters even before they are encoded,
    // enough to pass the limit, which the assertion below confirms.
    for (int i = 0; i < 8000; ++i) {
        TQXAks *drip = izd->AddAks(
            std::make_unique<TQXAks>(DripSet, nullptr, nullptr, izd.get(), 0, 0, 0, 900.25, Color(1, "white")));
        drip->params = {note};
    }
    const QByteArray large = SaveIzdDocument(*izd);
    ASSERT_GT(large.size(), MaxIzdDocumentSize);
    EXPECT_EQ(IzdDocumentSaveRefusal(large), msgFormat(MsgId::IzdDocSaveTooLarge, large.size(), MaxIzdDocumentSize));
    QString message;
    // The reader turns down the same bytes, so saving and loading agree about this document.
    EXPECT_FALSE(LoadIzdDocument(large, &engine_, message));
}
