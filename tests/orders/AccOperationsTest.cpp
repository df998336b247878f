/*
 * Runs the order operations against a test database and reads the tables back to see what they
 * wrote. The tests cover number assignment, new headers, order state, attached files, accessory
 * sets and the checks that guard reference rows against deletion. Orders come from the shared
 * fixture as id, department, number and date, and the operations work through its transaction.
 * Accessory sets also need the reference cache loaded and a stored event script, which a second
 * fixture prepares before each of its tests.
 */
#include "orders/AccOperations.h"
#include "orders/AccUsage.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/Messages.h"
#include "orders/AccLock.h"
#include "orders/AccSums.h"
#include "orders/EventScripts.h"
#include "platform/fb/Error.h"
#include "tests/orders/OrderOpsFixture.h"

#include <QBuffer>
#include <QImage>

namespace {

// Extends the shared order fixture with the clean-up of reference rows that these tests, and the
// accessory set tests derived from them, add to the database. Settings are saved when the fixture
// object is built, so a test may change them freely through ChangeSettings.
class AccOperations : public OrderOpsTest
{
protected:
    // The rows go while the fixture's database is still in use, so the base clean-up comes last.
    // Set 2 loses its lines before its header. Deleting rows that a test never inserted does
    // nothing, which lets the plain tests share this clean-up.
    void TearDown() override
    {
        exec(QStringLiteral("delete from spr_events"));
        exec(QStringLiteral("delete from spr_const where name = 'TRACE'"));
        exec(QStringLiteral("delete from aks_nabor_cnt where id_nabor = 2"));
        exec(QStringLiteral("delete from aks_nabor_zag where id_nabor = 2"));
        OrderOpsTest::TearDown();
    }
    // The settings the tests change, as they were before the test.
    const TSettingsScope m_settings;
};

// The next number is the highest one of the same department and calendar year plus 1. Department 1
// has 5 and 57 in 2026, so it gets 58; its 90 belongs to 2025 and is ignored. The date passed in
// only selects the year: department 2 asks for 1 January and still gets 81, after an order of
// March. A department without orders starts at 1.
TEST_F(AccOperations, NumbersRunPerDepartmentAndCalendarYear)
{
    order(1, 1, 5, QStringLiteral("2026-02-01"));
    order(2, 1, 57, QStringLiteral("2026-12-31"));
    order(3, 1, 90, QStringLiteral("2025-06-01"));
    order(4, 2, 80, QStringLiteral("2026-03-01"));
    fb::Transaction &tr = m_data.IBTransaction1;
    EXPECT_EQ(NextAccDocNum(tr, 1, QDate(2026, 7, 1)), 58) << "the last day of the year counts";
    EXPECT_EQ(NextAccDocNum(tr, 1, QDate(2027, 1, 1)), 1) << "a new year starts again at 1";
    EXPECT_EQ(NextAccDocNum(tr, 2, QDate(2026, 1, 1)), 81);
    EXPECT_EQ(NextAccDocNum(tr, 3, QDate(2026, 1, 1)), 1);
}

// The ids and states passed as 0 are stored as NULL, not as 0, and the cloud status 7 is dropped
// because there is no cloud id to go with it. The number comes back through the last argument: 57
// is taken, so the header gets 58.
TEST_F(AccOperations, NewAccZagWritesTheHeaderUnderTheNextNumber)
{
    order(1, 1, 57, QStringLiteral("2026-02-01"));
    fb::Transaction &tr = m_data.IBTransaction1;
    int docnum = 0;
    const QDateTime date(QDate(2026, 5, 4), QTime(10, 30));
    const int id = NewAccZag(tr, QStringLiteral("из облака"), std::nullopt, date, 0, 7, 0, 1, 0, 0, docnum);
    EXPECT_EQ(docnum, 58);
    const QVariantList row = rows(QStringLiteral("select docnum, depno, docdate, docyear, komment, prim, cloud_id_doc, "
                                                 "cloud_status, status, id_blank, id_pred, vid_create, is_pack, is_fact, "
                                                 "s_not_mont, s_acc_prc, s_izd_syma, s_job_syma, s_only_bauart, id_val, kurs, "
                                                 "date_create from doc_acc_zag where id_doc = :id"),
                                  {{"id", id}})
                                 .value(0);
    ASSERT_EQ(row.size(), 22);
    EXPECT_EQ(row[0].toInt(), 58);
    EXPECT_EQ(row[1].toInt(), 1);
    EXPECT_EQ(row[2].toDate(), QDate(2026, 5, 4));
    EXPECT_EQ(row[3].toInt(), 2026);
    EXPECT_EQ(row[4].toString(), QStringLiteral("из облака"));
    for (int i : {5, 6, 7, 8, 9, 10})
        EXPECT_TRUE(row[i].isNull()) << "column " << i << " should be NULL";
    EXPECT_EQ(row[11].toInt(), 3);
    for (int i : {12, 13, 14, 15, 16, 17})
        EXPECT_EQ(row[i].toDouble(), 0) << "column " << i;
    // Either NULL or a false flag is accepted here; only a set flag would be wrong.
    EXPECT_NE(row[18].toString(), QStringLiteral("T"));
    EXPECT_EQ(row[19].toInt(), GetValBase(tr));
    // The expected rate is the one of today, not of the order's date of 4 May 2026, so the order
    // date must not be used for the lookup.
    EXPECT_EQ(row[20].toDouble(), GetValKurs(tr, GetValBase(tr), QDate::currentDate()));
    // The creation time comes from the clock at the moment of the call, hence a tolerance of a
    // minute instead of an exact comparison.
    EXPECT_LE(qAbs(row[21].toDateTime().secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from docnum_lock")).toInt(), 0) << "no number stays held";

    // With a cloud id the status is kept; the given ids are stored.
    const int second = NewAccZag(tr, QString(), QStringLiteral("примечание"), date, 12, 7, 3, 1, 2, 4, docnum);
    EXPECT_EQ(docnum, 59);
    const QVariantList ids = rows(QStringLiteral("select cloud_id_doc, cloud_status, status, id_blank, id_pred, prim "
                                                 "from doc_acc_zag where id_doc = :id"),
                                  {{"id", second}})
                                 .value(0);
    EXPECT_EQ(ids, (QVariantList{12, 7, 3, 2, 4, QStringLiteral("примечание")}));
}

// Two separate sessions take numbers for department 0 in 2026. The highest stored number is 10, so
// the second workstation gets 11 inside its open unit of work. The first one cannot see that
// uncommitted row and must still get 12, which means the number has to be held in a way that other
// sessions notice before the order is committed.
TEST_F(AccOperations, TwoWorkstationsNeverTakeTheSameNumber)
{
    order(1, 0, 10, QStringLiteral("2026-02-01"));
    TFrmData second;
    second.Connection = m_data.Connection;
    ASSERT_EQ(second.ConnectBasa(), TFrmData::ConnectOk);
    const QDateTime date(QDate(2026, 3, 1), QTime(9, 0));
    int first = 0;
    int other = 0;
    {
        // The other workstation's new order is not published yet.
        TUnitOfWork unit(second.IBTransaction1);
        NewAccZag(second.IBTransaction1, QString(), std::nullopt, date, 0, 0, 0, 0, 0, 0, other);
        NewAccZag(m_data.IBTransaction1, QString(), std::nullopt, date, 0, 0, 0, 0, 0, 0, first);
        unit.Commit();
    }
    EXPECT_EQ(other, 11);
    EXPECT_EQ(first, 12);
    // A number the header editor of a new order holds is skipped too.
    EXPECT_EQ(ReserveAccDocNum(second.IBTransaction1, 0, 2026), 13);
    NewAccZag(m_data.IBTransaction1, QString(), std::nullopt, date, 0, 0, 0, 0, 0, 0, first);
    EXPECT_EQ(first, 14);
    ReleaseAccDocNum(second.IBTransaction1, 0, 13);
    // The stored headers are 10, 11, 12 and 14. The count of rows and the count of distinct
    // numbers must agree; a number given out twice would lower only the second.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_zag where depno = 0 and docyear = 2026")).toInt(), 4);
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct docnum) from doc_acc_zag where depno = 0")).toInt(), 4);
    second.CloseBasa(false);
}

// Order 2 receives one row for each thing the state reports: the ready mark, a payment, a move and
// a place in package 50. Order 1 exists but has none of them. Asking for number 6 under another
// year or department must find nothing, since a number identifies an order only together with
// both.
TEST_F(AccOperations, StateByNumberReportsItsFiveFlags)
{
    order(1, 1, 5, QStringLiteral("2026-02-01"));
    order(2, 1, 6, QStringLiteral("2026-02-01"));
    exec(QStringLiteral("update doc_acc_zag set is_fact = 1 where id_doc = 2"));
    exec(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat) values (2, 1)"));
    exec(QStringLiteral("insert into doc_moves_brig (id_doc, id_move) values (2, 1)"));
    exec(QStringLiteral("insert into doc_pack_zag (id_doc) values (50)"));
    exec(QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (50, 1, 2)"));
    struct Case
    {
        int docnum, depno, year;
        bool exists, ready, paid, packed, moves;
    } cases[] = {
        {5, 1, 2026, true, false, false, false, false},
        {6, 1, 2026, true, true, true, true, true},
        {6, 1, 2025, false, false, false, false, false},
        {6, 2, 2026, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        TAccState state;
        // The flags start as true so that the function has to write each false itself; with
        // default values an untouched flag would pass unnoticed.
        state.exists = state.ready = state.hasPayments = state.inPackage = state.hasMoves = true;
        GetAccStateByNumber(m_data.IBTransaction1, c.docnum, c.depno, c.year, state);
        EXPECT_EQ(state.exists, c.exists) << c.docnum << "/" << c.depno << "/" << c.year;
        EXPECT_EQ(state.ready, c.ready);
        EXPECT_EQ(state.hasPayments, c.paid);
        EXPECT_EQ(state.inPackage, c.packed);
        EXPECT_EQ(state.hasMoves, c.moves);
    }
}

// File ids start at 1 in each order, so the file of order 2 gets 1 although order 1 already has
// two. Extensions are stored in upper case whatever the caller passes, and missing texts are
// stored as NULL. The body must come back byte for byte, because only the preview is a converted
// copy.
TEST_F(AccOperations, AttachedFilesAreNumberedWithinTheOrderAndPreviewed)
{
    order(1, 1, 5, QStringLiteral("2026-02-01"));
    order(2, 1, 6, QStringLiteral("2026-02-01"));
    ChangeSettings([](TSettings &s) { s.PREVIEW_SIZE = 100; });
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const QByteArray text = "not a picture";

    fb::Transaction &tr = m_data.IBTransaction1;
    EXPECT_TRUE(AddAccFile(tr, 1, QStringLiteral("{GUID}"), QStringLiteral("plan"), QStringLiteral("png"),
                           QStringLiteral("чертеж"), png));
    EXPECT_TRUE(AddAccFile(tr, 1, std::nullopt, QStringLiteral("notes"), QStringLiteral("txt"), std::nullopt, text));
    EXPECT_TRUE(AddAccFile(tr, 2, std::nullopt, QStringLiteral("other"), QStringLiteral("Txt"), std::nullopt, text));

    const QList<QVariantList> files = rows(QStringLiteral("select id_doc, id_file, file_name, file_ext, file_guid, komment, "
                                                          "body, preview from doc_acc_files order by id_doc, id_file"));
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0][1].toInt(), 1);
    EXPECT_EQ(files[1][1].toInt(), 2);
    EXPECT_EQ(files[2][1].toInt(), 1) << "numbered within its own order";
    EXPECT_EQ(files[0][3].toString(), QStringLiteral("PNG"));
    EXPECT_EQ(files[2][3].toString(), QStringLiteral("TXT"));
    EXPECT_EQ(files[0][4].toString(), QStringLiteral("{GUID}"));
    EXPECT_TRUE(files[1][4].isNull());
    EXPECT_TRUE(files[1][5].isNull());
    EXPECT_EQ(files[0][6].toByteArray(), png);
    EXPECT_EQ(files[1][6].toByteArray(), text);
    // The preview is a JPEG whatever the source format was. With a limit of 100 the 400 x 200
    // picture shrinks by 4 on both sides, to 100 x 50, and so keeps its proportions.
    const QImage preview = QImage::fromData(files[0][7].toByteArray(), "JPEG");
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.size(), QSize(100, 50)) << "scaled down to fit";
    EXPECT_TRUE(files[1][7].isNull()) << "no picture, no preview, and the file is stored all the same";

    // A picture already inside the limit keeps its size: 40 x 30 is not enlarged to fill 100.
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray smallPng;
    QBuffer smallBuffer(&smallPng);
    smallBuffer.open(QIODevice::WriteOnly);
    small.save(&smallBuffer, "PNG");
    EXPECT_EQ(QImage::fromData(AccFilePreview(smallPng, 100), "JPEG").size(), QSize(40, 30));
}

// Set 2: a sill "Всего" in the set's outer colour, a counted foam piece, and
// a net cloth by area, all for the bottom side; the refdata set 1 is a sill
// along the side for a product with a net.
class AccNabor : public AccOperations
{
protected:
    // Order 1 gets one line, number 7, which already owns accessory 4, so that new accessories
    // have to be numbered after an existing one. The cache is loaded after the set has been
    // written and before a test changes any price; rows inserted later are in the database but not
    // in the cache, and one test depends on that.
    void SetUp() override
    {
        AccOperations::SetUp();
        order(1, 1, 5, QStringLiteral("2026-02-01"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, kol) values (1, 7, 1, 1)"));
        exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, is_cad) values (1, 4, 7, 'F')"));
        exec(QStringLiteral("insert into aks_nabor_zag (id_nabor, name, s_not) values (2, 'Комплект', 0)"));
        // The last two values are the range of side angles a line serves, both ends included. At
        // 180, the bottom, the three lines apply; at 90 only the sill does. At 0 none does,
        // because the 360 that ends the cloth's range is not treated as 0. A negative colour is a
        // code resolved from the colour passed in, such as -32 for its outer colour.
        const char *lines[] = {
            "(2, 1, 801, -32, 3, 0, 1, 0, 0, 90, 270)",
            "(2, 2, 902, 1, 2, 0, 1, 0, 0, 180, 180)",
            "(2, 3, 701, -31, 1, 3, 1, 10, 2, 180, 360)",
        };
        for (const char *line : lines)
            exec(QStringLiteral("insert into aks_nabor_cnt (id_nabor, id_str, id_mat, id_color, kol, razmer, koeff, "
                                "step_round, vid_rsh, alp_min, alp_max) values %1")
                     .arg(QLatin1String(line)));
        LoadAllSpr(m_data.IBTransaction1, QDate::currentDate());
        exec(QStringLiteral("insert into spr_const (name, vid_value, s_value) values ('TRACE', 'S', '')"));
        exec(QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME, BODY) values (1, 201, 1, 'T', 'trace', :body)"),
             {{"body", EventBodyBytes(QStringLiteral(
                           "var q = Basa.query(\"update SPR_CONST set S_VALUE = S_VALUE || :x where NAME = 'TRACE'\");\n"
                           "q.setParam('x', id_doc_acc + '/' + id_str + ';');\nq.exec();\n"))}});
    }
    // Leaves out accessory 4 from SetUp and sorts by id_oper, so the rows come in the order in
    // which the set wrote them.
    QList<QVariantList> added()
    {
        return rows(QStringLiteral("select id_mat, id_color, cnt, w, h, kol, s_not, id_aks_nabor, id_nabor, is_cad, kurs "
                                   "from doc_acc_cnt_aks where id_doc = 1 and id_oper <> 4 order by id_oper"));
    }
    QString trace() { return scalar(QStringLiteral("select s_value from spr_const where name = 'TRACE'")).toString(); }
    MsgRecorder boxes;
};

// The set is applied twice to an opening of 1003 by 1.5. The sill therefore has the count 3 * 2 =
// 6 and the foam the quantity 2 * 2 = 4. The cloth's width is 3 + 1003 = 1006, rounded to 1010,
// and its quantity is 1010 * 2 * 1.5 = 3030.
TEST_F(AccNabor, LinesOfTheSideInTheResolvedColoursWithTheirQuantities)
{
    // Colour 1 is plain: it is its own inner and outer colour.
    AddAksNaborToAcc(m_data.IBTransaction1, TEventScriptHooks{}, 1, 7, 2, 2, 1003, 1.5, QStringLiteral("F"), 180, {}, 1, 2.5, -1);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    const QList<QVariantList> rowsAdded = added();
    // The rows are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(rowsAdded.size(), 3);
    // "Всего" of a length material: no length, the count kept, quantity 0.
    EXPECT_EQ(rowsAdded[0], (QVariantList{801, 1, 6, 0.0, QVariant(), 0.0, 0, 0, 2, QStringLiteral("F"), 2.5}));
    // A piece material: only the quantity.
    EXPECT_EQ(rowsAdded[1], (QVariantList{902, 1, QVariant(), QVariant(), QVariant(), 4.0, 0, 0, 2, QStringLiteral("F"), 2.5}));
    // By area: (3 + 1003) rounded to tens, times the height and the count.
    EXPECT_EQ(rowsAdded[2], (QVariantList{701, 1, 2, 1010.0, 1.5, 1010.0 * 2 * 1.5, 0, 0, 2, QStringLiteral("F"), 2.5}));
    // Accessory 4 was there before; the new rows continue from the highest number of the order.
    const QList<QVariantList> opers =
        rows(QStringLiteral("select id_oper from doc_acc_cnt_aks where id_doc = 1 order by id_oper"));
    EXPECT_EQ(opers, (QList<QVariantList>{{4}, {5}, {6}, {7}}));
    EXPECT_EQ(trace(), QStringLiteral("1/7;"));
}

// Only the sill fails, hence the single message, but the foam and the cloth are withheld as well.
// A set is written whole or not at all, so an order never holds part of one.
TEST_F(AccNabor, AMissingPriceRefusesTheWholeSetWithOneMessagePerLine)
{
    // Colour 4's outer colour 3 has no price for the sill.
    AddAksNaborToAcc(m_data.IBTransaction1, TEventScriptHooks{}, 1, 7, 2, 1, 1000, 0, QStringLiteral("T"), 180, {}, 4, 1, -1);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Невозможно подобрать цвет золотой дуб для материала (PD200) Подоконник 200")});
    EXPECT_TRUE(added().isEmpty());
    EXPECT_EQ(trace(), QStringLiteral("1/7;")) << "the scripts run also for a refused set";
}

// Database and cache disagree on purpose: the price row is inserted after SetUp has filled the
// cache. The set must be refused just as if the price did not exist, since a check against the
// database alone would let a line through for which the cache has no price.
TEST_F(AccNabor, APriceTheReferenceCacheDoesNotHoldRefusesTheSetInsteadOfWritingItUnpriced)
{
    // The database now prices the sill in golden oak; the cache, read before,
    // does not.
    exec(QStringLiteral("insert into spr_color_group3 (id_group, id_group_zena, id_color) values (1, 1, 3)"));
    AddAksNaborToAcc(m_data.IBTransaction1, TEventScriptHooks{}, 1, 7, 2, 1, 1000, 0, QStringLiteral("T"), 180, {}, 4, 1, -1);
    // Removed before the checks, because this row lies outside what TearDown deletes and would
    // otherwise give later tests a price they expect to be missing.
    exec(QStringLiteral("delete from spr_color_group3 where id_group = 1 and id_group_zena = 1 and id_color = 3"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Невозможно подобрать цвет золотой дуб для материала (PD200) Подоконник 200")});
    EXPECT_TRUE(added().isEmpty());
}

// Five calls are made and only three of them add rows, yet the trace at the end holds five
// entries: the scripts run even when the condition or the side leaves nothing to add.
TEST_F(AccNabor, ConditionsSidesAndSetNumbers)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    // Set 1 asks for a net; the list is compared without regard to case.
    AddAksNaborToAcc(tr, TEventScriptHooks{}, 1, 7, 1, 1, 1000, 0, QStringLiteral("T"), 0, {QStringLiteral("Москитная сетка=Нет")}, 1, 1, -1);
    EXPECT_TRUE(added().isEmpty());
    AddAksNaborToAcc(tr, TEventScriptHooks{}, 1, 7, 1, 2, 1000, 0, QStringLiteral("T"), 0, {QStringLiteral("москитная сетка=ДА")}, 1, 1, -1);
    ASSERT_EQ(added().size(), 1);
    EXPECT_EQ(added()[0], (QVariantList{801, 1, 2, 1050.0, QVariant(), 2100.0, 1, 0, 1, QStringLiteral("T"), 1.0}))
        << "the set's own not-counted flag";

    // No line of set 2 lies on the top side.
    AddAksNaborToAcc(tr, TEventScriptHooks{}, 1, 7, 2, 1, 1000, 0, QStringLiteral("T"), 0, {}, 1, 1, 0);
    // The one row is still the sill of set 1 from the call before.
    EXPECT_EQ(added().size(), 1);

    // With splitting switched on, each application gets its own number within the order. At 90
    // degrees only the sill of set 2 fits, so two calls give two rows, numbered 1 and 2.
    ChangeSettings([](TSettings &s) { s.AKS_SPLIT_NABOR = true; });
    AddAksNaborToAcc(tr, TEventScriptHooks{}, 1, 7, 2, 1, 1000, 0, QStringLiteral("T"), 90, {}, 1, 1, 0);
    AddAksNaborToAcc(tr, TEventScriptHooks{}, 1, 7, 2, 1, 1000, 0, QStringLiteral("T"), 90, {}, 1, 1, 0);
    const QList<QVariantList> numbers =
        rows(QStringLiteral("select id_aks_nabor from doc_acc_cnt_aks where id_doc = 1 and id_nabor = 2 order by id_oper"));
    EXPECT_EQ(numbers, (QList<QVariantList>{{1}, {2}})) << "each application of a set numbered apart";
    EXPECT_EQ(trace(), QStringLiteral("1/7;1/7;1/7;1/7;1/7;"));
}

// The reference rows used here partly come from the shared test data and partly from the inserts
// below. A row counts as used as soon as one table refers to it, even through a secondary column:
// material 950 appears only as id_mat_prof, next to an empty id_mat.
TEST_F(AccOperations, UsageChecksRefuseRowsInUseAndAllowTheRest)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    exec(QStringLiteral("insert into spr_pred (id_pred, name) values (1, 'Клиент')"));
    exec(QStringLiteral("insert into spr_pred (id_pred, name) values (2, 'Другой')"));
    order(1, 1, 5, QStringLiteral("2026-02-01"));
    exec(QStringLiteral("update doc_acc_zag set id_pred = 1 where id_doc = 1"));
    exec(QStringLiteral("insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat, id_mat_prof) "
                        "values (9, 9, 9, NULL, 950)"));
    exec(QStringLiteral("insert into spr_pr_sys_group (id_group, id_upper, name) values (5, 0, 'Группа')"));
    exec(QStringLiteral("insert into spr_pr_sys_group (id_group, id_upper, name) values (6, 5, 'Вложенная')"));
    // The calls run while the array is being filled, so the inserts above have to come first and
    // later changes cannot affect these results. A parameter value is looked up together with its
    // name: 11 is used under name 1 and free under name 2.
    struct Case
    {
        const char *what;
        bool unused;
        bool expected;
    } cases[] = {
        {"counterparty with an order", IsPredUnused(tr, 1), false},
        {"counterparty without orders", IsPredUnused(tr, 2), true},
        {"material of a system profile", IsMatUnused(tr, 101), false},
        {"material of an accessory set", IsMatUnused(tr, 801), false},
        {"material only as a filling setting's profile", IsMatUnused(tr, 950), false},
        {"unused material", IsMatUnused(tr, 999), true},
        {"parameter name of a fitting side", IsParamNameUnused(tr, 1), false},
        {"parameter name of a condition", IsParamNameUnused(tr, 2), false},
        {"unused parameter name", IsParamNameUnused(tr, 9), true},
        {"left value of a fitting side", IsParamValueUnused(tr, 1, 11), false},
        {"value of a condition", IsParamValueUnused(tr, 3, 32), false},
        {"unused value", IsParamValueUnused(tr, 1, 12), true},
        {"value id under another name", IsParamValueUnused(tr, 2, 11), true},
        {"fitting variant of a system", IsFurnVarUnused(tr, 1, 1), false},
        {"unused fitting variant", IsFurnVarUnused(tr, 1, 2), true},
        {"fitting type with a used variant", IsTipFurnUnused(tr, 1), false},
        {"fitting type without variants", IsTipFurnUnused(tr, 7), true},
        {"colour already in the colour group", IsColorGroup3Unique(tr, 1, 2, TColorGroup3Edit::Inserting), false},
        {"new colour of the group", IsColorGroup3Unique(tr, 1, 9, TColorGroup3Edit::Inserting), true},
        {"the edited row's own colour", IsColorGroup3Unique(tr, 1, 2, TColorGroup3Edit::Editing), true},
        {"browsing", IsColorGroup3Unique(tr, 1, 2, TColorGroup3Edit::Other), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.unused, c.expected) << c.what;

    // While editing, one matching row is allowed, as it is the edited row itself. A second row
    // with the same colour in another price group makes two matches, and the check must fail.
    exec(QStringLiteral("insert into spr_color_group3 (id_group, id_group_zena, id_color) values (1, 3, 2)"));
    EXPECT_FALSE(IsColorGroup3Unique(tr, 1, 2, TColorGroup3Edit::Editing)) << "a colour in two price groups";

    // Recording starts here because these checks also tell the user why they refuse. Two refusals
    // give two messages, and the permitted group 6 adds none.
    MsgRecorder boxes;
    EXPECT_FALSE(CanDeleteSysGroup(tr, 1)) << "a group with systems";
    EXPECT_FALSE(CanDeleteSysGroup(tr, 5)) << "a group with a sub-group";
    EXPECT_TRUE(CanDeleteSysGroup(tr, 6));
    EXPECT_EQ(boxes.texts(), QStringList({msg(MsgId::SystemGroupNotEmpty), msg(MsgId::SystemGroupNotEmpty)}));
    // TearDown does not cover these tables, so the rows are removed here. The checks above are
    // non-fatal, so the clean-up is reached even when one of them fails.
    exec(QStringLiteral("delete from spr_color_group3 where id_group = 1 and id_group_zena = 3 and id_color = 2"));
    exec(QStringLiteral("delete from spr_pr_sys_group where id_group in (5, 6)"));
    exec(QStringLiteral("delete from spr_rsh_zapoln_spec where id_sys = 9"));
}

} // namespace
