#include "core/QXUserLawRights.h"
#include "orders/IzdScript.h"

#include "core/Consts.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/IzdDocument.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Transaction.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/support/FixtureWindow.h"
#include "orders/EventScripts.h"

#include <optional>

namespace {

// What a product holds, per contour: "bars/fillings", contours joined by " ".
QString shape(const TQXIzd &izd)
{
    QStringList out;
    for (const auto &k : izd.konturs)
        out << QStringLiteral("%1/%2").arg(k->elems.size()).arg(k->zapolns.size());
    return out.join(QLatin1Char(' '));
}

struct ScriptCase
{
    const char *script;
    const char *shape;     // what the product holds afterwards
    int errorLine = 0;     // the line a refused script names; the product then stays empty
};

TEST(IzdScript, CommandsArgumentsAndErrors)
{
    const ScriptCase cases[] = {
        {"CreateNewIzd(1000,1400)", "4/1"},
        {"createnewizd(1000,1400)", "4/1"},                  // any case
        {" CreateNewIzd(1000,1400)", ""},                   // a leading blank: not a command
        {"// CreateNewIzd(1000,1400)\n\nCreateNewIzdX( 1000,  1400 ) tail", "4/1"},
        {"CreateNewIzd(1000,'1400')", "4/1"},               // quotes of later arguments go
        {"CreateNewIzd('1000',1400)", "", 1},               // the first keeps them
        {"CreateNewIzd(1000,1400 )", "4/1"},                // trimmed before cutting
        {"CreateNewIzd(1000,14x0)", "", 1},
        {"CreateNewIzd(1000,99999999999)", "", 1},
        {"CreateNewIzd(1000)", "", 1},
        {"CreateNewIzd 1000,1400", "", 1},                  // no brackets, no arguments
        {"CreateNewIzd(1000,1400)\r\nSplit(500,0,500,1400,0,0)", "5/2"},
        {"CreateNewIzd(1000,1400)\nSplit(500,0,500,1400,0,1)", "4/1"},  // no filling 1
        {"CreateNewIzd(1000,1400)\nSplit(500,0,500,1400,1,0)", "4/1"},  // no contour 1
        {"CreateNewIzd(1000,1400)\nSplit(500,0,500,1400,-1,0)", "4/1"},
        {"CreateNewIzd(1000,1400)\nSplit(500,0,500,1400,0,z)", "", 2}, // nothing of line 1 either
        {"CreateNewIzd(1000,1400)\nInsStv(0,3,1,1,,1,TRUE)", "4/1"},
        {"CreateNewIzd(1000,1400)\nInsStv(0,0,1,1,a=1)", "", 2},
        {"CreateNewIzd(1000,)", "", 1},                     // a comma at the end gives no argument
        {"CreateNewIzd(1000,')", "", 1},                    // nor does a rest of quotes
        {"CreateNewIzd(1000,'')", "", 1},
        {"CreateNewIzd(1000,,)", "", 1},                    // an empty argument between commas
        {"CreateNewIzd(1000,1400,,',x)", "4/1"},            // arguments past the command's are not read
        {"CreateNewIzd(1000,1'4'0'0)", "4/1"},
        {"CreateNewIzd(1'000,1400)", "", 1},
    };
    for (const ScriptCase &c : cases) {
        SCOPED_TRACE(c.script);
        TQXIzd izd{nullptr};
        try {
            RunIzdScript(izd, QString::fromUtf8(c.script));
            EXPECT_EQ(c.errorLine, 0);
        } catch (const IzdScriptError &e) {
            EXPECT_EQ(e.line, c.errorLine);
            EXPECT_TRUE(e.text.contains(QString::number(c.errorLine))) << e.text.toStdString();
        }
        EXPECT_EQ(shape(izd), QString::fromUtf8(c.shape));
    }
}

// A script from the web may hold a line of a million arguments: it is read
// in one pass, the arguments the command takes and no more.
TEST(IzdScript, ALineOfAMillionArgumentsIsReadInOnePass)
{
    for (const char *tail : {",", ",'", ", 1"}) {
        SCOPED_TRACE(tail);
        QString script = QStringLiteral("CreateNewIzd(1000,1400");
        script += QString::fromLatin1(tail).repeated(1000000);
        script += QStringLiteral(")\nSplit(500,0,500,1400,0,0");
        script += QString::fromLatin1(tail).repeated(1000000);
        script += QLatin1Char(')');
        TQXIzd izd{nullptr};
        RunIzdScript(izd, script);
        EXPECT_EQ(shape(izd), QStringLiteral("5/2"));
    }
}

// Scripts come from the web too: one that runs past its time is stopped
// before its next command and names it.
TEST(IzdScript, CommandsDueAfterTheDeadlineAreNotRun)
{
    const QString script = QStringLiteral("// a frame\nCreateNewIzd(1000,1400)\nSplit(500,0,500,1400,0,0)");
    const auto now = std::chrono::steady_clock::now();
    TQXIzd late{nullptr};
    try {
        RunIzdScript(late, script, now - std::chrono::seconds(1));
        ADD_FAILURE() << "ran past its deadline";
    } catch (const IzdScriptError &e) {
        EXPECT_EQ(e.line, 2);
        EXPECT_EQ(e.text, msgFormat(MsgId::IzdScriptTimeLimit, 2));
    }
    EXPECT_EQ(shape(late), QString());

    TQXIzd inTime{nullptr};
    RunIzdScript(inTime, script, now + std::chrono::hours(1));
    EXPECT_EQ(shape(inTime), QStringLiteral("5/2"));
}

// A sash lies deeper than its frame by its plane number: 20 a plane past the
// first, or 30 a plane with the joint's offset where that is deeper. Any
// whole number a script gives is a plane; its depth is reckoned in reals.
TEST(IzdScript, ASashLiesAtTheDepthOfItsPlaneWhateverItsNumber)
{
    const struct
    {
        int plane;
        double depth; // below the frame's
    } cases[] = {{2, 60}, {3, 90}, {71582789, 30.0 * 71582789}, {2147483647, 30.0 * 2147483647}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plane);
        TQXIzd izd{nullptr};
        RunIzdScript(izd, QStringLiteral("CreateNewIzd(1000,1400)\nInsStv(0,0,1,1,,%1,TRUE)").arg(c.plane));
        ASSERT_EQ(izd.konturs.size(), 2u);
        EXPECT_EQ(izd.konturs[1]->n_pl, c.plane);
        EXPECT_EQ(izd.konturs[1]->depth - izd.konturs[0]->depth, c.depth);
    }
}

// An order of ivanov's with the window's books loaded.
class IzdScriptOrder : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_data.UserName = QStringLiteral("ivanov");
        m_data.Rights.fill(true);
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs, sotr_name) "
                            "values (1, 0, 1, '2026-03-01', 2, 'ivanov')"));
        m_books.emplace();
        // Dimension texts of a size that shows in the picture.
        m_settings.emplace([](TSettings &s) { s.RAZMER_WMF = 10; });
    }
    void TearDown() override
    {
        exec(QStringLiteral("delete from doc_acc_cnt"));
        exec(QStringLiteral("delete from doc_acc_zag"));
        m_books.reset();
        m_settings.reset();
        MainWindowTest::TearDown();
    }

    QString one(const QString &sql, int idStr = 0)
    {
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        fb::Query q(tr, sql);
        if (sql.contains(QLatin1String(":s")))
            q.setParam(QStringLiteral("s"), idStr);
        q.execute();
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
            out << values.join(QLatin1Char(' '));
        }
        return out.join(QLatin1Char('|'));
    }
    QByteArray picture(int idStr)
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select scheme from doc_acc_cnt where id_str = :s"));
        q.setParam(QStringLiteral("s"), idStr);
        q.execute();
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }
    std::unique_ptr<TQXIzd> stored(int idStr)
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select scheme2 from doc_acc_cnt where id_str = :s"));
        q.setParam(QStringLiteral("s"), idStr);
        q.execute();
        EXPECT_TRUE(q.next());
        QString why;
        return LoadIzdDocument(q.value(0).toByteArray(), fixturewindow::Engine(), why);
    }

    std::optional<fixturewindow::Books> m_books;
    std::optional<TSettingsScope> m_settings;
};

const QString Frame = QStringLiteral("SetSystem(1)\nCreateNewIzd(1300,1400)\nSplit(650,0,650,1400,0,0)\n");
const QString LineCols = QStringLiteral(
    "select ordno, typ_izd, is_manual, spec_is_manual, kol, kurs, w, h, id_sys from doc_acc_cnt where id_str = :s");

TEST_F(IzdScriptOrder, AScriptBuildsAFrameWithAnImpostAndTwoFillingsAndReplacesItsLine)
{
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol) values (1, 900, 4, 2, 1)"));
    ASSERT_TRUE(CreateIzdByScript(m_data, TEventScriptHooks{}, fixturewindow::Engine(), 1, 0, Frame));
    const QString idStr = one(QStringLiteral("select id_str from doc_acc_cnt where id_str <> 900"));
    const int id = idStr.toInt();
    EXPECT_EQ(one(LineCols, id), QStringLiteral("5 0 F F 1 2 1300 1400 1"));
    auto izd = stored(id);
    ASSERT_TRUE(izd);
    EXPECT_EQ(shape(*izd), QStringLiteral("5/2"));
    EXPECT_GT(one(QStringLiteral("select count(*) from doc_acc_cnt_detals where id_str = :s"), id).toInt(), 0);
    EXPECT_NE(one(QStringLiteral("select syma from doc_acc_zag")), QStringLiteral("null"));
    EXPECT_TRUE(picture(id).startsWith(QByteArray("\xD7\xCD\xC6\x9A", 4))) << "a placeable metafile";

    // Replacing: the same line, its number and count kept, the new product in it.
    exec(QStringLiteral("update doc_acc_cnt set kol = 3 where id_str = :s"), {{"s", id}});
    ASSERT_TRUE(CreateIzdByScript(m_data, TEventScriptHooks{}, fixturewindow::Engine(), 1, id, Frame + QStringLiteral("InsStv(0,0,1,1,'Открывание=Левое',1,true)")));
    EXPECT_EQ(one(LineCols, id), QStringLiteral("5 0 F F 3 2 1300 1400 1"));
    izd = stored(id);
    ASSERT_TRUE(izd);
    EXPECT_EQ(shape(*izd), QStringLiteral("5/1 4/1")); // the sash took the left opening
    EXPECT_TRUE(izd->konturs.back()->is_stv);
    EXPECT_EQ(one(QStringLiteral("select count(*) from doc_acc_cnt")), QStringLiteral("2"));
}

TEST_F(IzdScriptOrder, ARefusedOrBadScriptChangesNothing)
{
    ASSERT_TRUE(CreateIzdByScript(m_data, TEventScriptHooks{}, fixturewindow::Engine(), 1, 0, Frame));
    const int id = one(QStringLiteral("select id_str from doc_acc_cnt")).toInt();
    const QString before = one(QStringLiteral("select scheme2, w, kol from doc_acc_cnt"));
    const QString detals = one(QStringLiteral("select count(*) from doc_acc_cnt_detals"));

    MsgRecorder boxes;
    EXPECT_FALSE(CreateIzdByScript(m_data, TEventScriptHooks{}, fixturewindow::Engine(), 1, id, QStringLiteral("SetSystem(1)\nCreateNewIzd(900,q)")));
    EXPECT_EQ(boxes.texts(), QStringList{msgFormat(MsgId::IzdScriptBadNumber, 2, QStringLiteral("q"))});

    exec(QStringLiteral("update doc_acc_zag set is_fact = 1"));
    m_data.Rights[Right::EditReadyAccount] = false; // a ready order needs right 8
    boxes.clear();
    EXPECT_FALSE(CreateIzdByScript(m_data, TEventScriptHooks{}, fixturewindow::Engine(), 1, id, QStringLiteral("SetSystem(1)\nCreateNewIzd(900,900)")));
    EXPECT_FALSE(CreateIzdByScript(m_data, TEventScriptHooks{}, fixturewindow::Engine(), 1, 0, QStringLiteral("SetSystem(1)\nCreateNewIzd(900,900)")));
    EXPECT_EQ(boxes.texts().size(), 2);

    EXPECT_EQ(one(QStringLiteral("select scheme2, w, kol from doc_acc_cnt")), before);
    EXPECT_EQ(one(QStringLiteral("select count(*) from doc_acc_cnt_detals")), detals);
    EXPECT_EQ(one(QStringLiteral("select count(*) from lock_records")), QStringLiteral("0"));
}

TEST_F(IzdScriptOrder, RecalculationRewritesTheLineKeepingCountAndRateAndSkipsHandEditedRows)
{
    ASSERT_TRUE(CreateIzdByScript(m_data, TEventScriptHooks{}, fixturewindow::Engine(), 1, 0, Frame));
    ASSERT_TRUE(CreateIzdByScript(m_data, TEventScriptHooks{}, fixturewindow::Engine(), 1, 0, QStringLiteral("SetSystem(1)\nCreateNewIzd(800,1200)")));
    const QStringList ids = one(QStringLiteral("select id_str from doc_acc_cnt order by ordno")).split(u'|');
    const int first = ids[0].toInt();
    const int manual = ids[1].toInt();
    const QString rows = one(QStringLiteral("select count(*), sum(kol) from doc_acc_cnt_detals where id_str = :s"), first);

    // Damage what the recalculation rebuilds; set what it keeps.
    exec(QStringLiteral("update doc_acc_cnt set kol = 2, kurs = 5, w = 1, id_sys = 0 where id_str = :s"), {{"s", first}});
    exec(QStringLiteral("delete from doc_acc_cnt_detals where id_str = :s"), {{"s", first}});
    exec(QStringLiteral("update doc_acc_cnt set spec_is_manual = 'T', w = 7 where id_str = :s"), {{"s", manual}});
    exec(QStringLiteral("delete from doc_acc_cnt_detals where id_str = :s and id_detal = 1"), {{"s", manual}});
    const QString manualRows = one(QStringLiteral("select count(*) from doc_acc_cnt_detals where id_str = :s"), manual);

    // The system's fittings ask for a parameter the product lacks and that has
    // no default: nothing can be priced.
    EXPECT_EQ(RecalcAccIzd(m_data.IBTransaction1, TEventScriptHooks{}, fixturewindow::Engine(), 1, first), RecalcIzdFailed);
    EXPECT_EQ(one(QStringLiteral("select w, id_sys from doc_acc_cnt where id_str = :s"), first), QStringLiteral("1 0"));
    auto izd = stored(first);
    ASSERT_TRUE(izd);
    izd->params << QStringLiteral("Сторона открывания=Левая");
    exec(QStringLiteral("update doc_acc_cnt set scheme2 = :d where id_str = :s"), {{"s", first}, {"d", SaveIzdDocument(*izd)}});

    // A large product drawn first does not change the next one's picture.
    const QByteArray ownPicture = picture(first);
    ASSERT_TRUE(CreateIzdByScript(m_data, TEventScriptHooks{}, fixturewindow::Engine(), 1, 0, QStringLiteral("SetSystem(1)\nCreateNewIzd(6000,2000)")));
    exec(QStringLiteral("delete from doc_acc_cnt where w = 6000"));

    QList<int> skipped;
    EXPECT_EQ(RecalcAccIzds(m_data.IBTransaction1, TEventScriptHooks{}, fixturewindow::Engine(), 1, &skipped), 0);
    m_data.CommitWork();
    EXPECT_EQ(skipped, QList<int>{manual});
    EXPECT_EQ(one(LineCols, first), QStringLiteral("1 0 F F 2 5 1300 1400 1"));
    EXPECT_EQ(one(QStringLiteral("select count(*), sum(kol) from doc_acc_cnt_detals where id_str = :s"), first), rows);
    EXPECT_EQ(picture(first), ownPicture);
    EXPECT_EQ(one(QStringLiteral("select w, spec_is_manual from doc_acc_cnt where id_str = :s"), manual),
              QStringLiteral("7 T"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from doc_acc_cnt_detals where id_str = :s"), manual), manualRows);

    EXPECT_EQ(RecalcAccIzd(m_data.IBTransaction1, TEventScriptHooks{}, fixturewindow::Engine(), 1, 12345), RecalcIzdFailed);
    exec(QStringLiteral("update doc_acc_cnt set scheme2 = '<Orvanex_4/>' where id_str = :s"), {{"s", first}});
    EXPECT_EQ(RecalcAccIzd(m_data.IBTransaction1, TEventScriptHooks{}, fixturewindow::Engine(), 1, first), RecalcIzdFailed);
}

} // namespace
