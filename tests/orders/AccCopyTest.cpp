/*
 * Checks copying a whole order, pasting one line into another order, and the journal actions that
 * wrap both. The fixture writes source rows straight into the tables, the tests call the copy
 * functions, and the results are read back by SQL, since copied lines get ids of their own. The
 * action tests add a journal, queued answers to message boxes and a second connection that plays
 * another workstation. Queue an answer before the call that asks for it, and put the journal on
 * the wanted order first.
 */
#include "core/QXUserLawRights.h"
#include "orders/AccCopy.h"
#include "orders/AccCopyActions.h"

#include "core/Messages.h"
#include "orders/AccJournal.h"
#include "orders/AccLock.h"
#include "orders/AccSums.h"
#include "tests/orders/OrderOpsFixture.h"
#include "orders/EventScripts.h"

namespace {

// Order 1 of department 3 (rate 2, paid, ready, in a package, with status,
// cloud link, user fields) with two lines at positions 2 and 1, each with a
// contour, an element and two specification rows, a line accessory, two
// order-level accessories (line id 0 and NULL) and a job. Order 2 is an
// empty order of department 4 at rate 3.
class AccCopy : public OrderOpsTest
{
protected:
    void SetUp() override
    {
        OrderOpsTest::SetUp();
        // The date lies in 2025, so a copy dated 2026 starts a new numbering. The total of 500 and
        // the debt of 100 differ on purpose of the check that the copy owes its full total.
        // Status, address, user fields, cloud fields and creation data are filled so that their
        // absence on the copy means something.
        exec(QStringLiteral(
            "insert into doc_acc_zag (id_doc, depno, docnum, docdate, findate, status, sotr_name, is_fact, kurs, id_val, syma, "
            "syma_dolg, seb_syma, komment, prim, adres_dest, userdata1, userstr1, cloud_id_doc, cloud_status, date_create, "
            "vid_create, s_acc_prc, s_izd_syma, s_only_bauart, s_not_mont, prc_mont, id_pred, dog_no, massa) values "
            "(1, 3, 7, '2025-12-30', '2026-01-10', 2, 'petrov', 1, 2, 2, 500, 100, 300, 'окна', 'примечание', 'ул. Ленина', "
            "'2026-01-05', 'поле', 5, 2, '2025-12-30 10:00:00', 3, 5, 20, 'T', 1, 10, NULL, 'Д-1', 12.5)"));
        exec(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat) values (1, 1)"));
        // Being in package 50 makes order 1 a target that refuses pasted lines, while it can still
        // be copied.
        exec(QStringLiteral("insert into doc_pack_zag (id_doc) values (50)"));
        exec(QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (50, 1, 1)"));
        line(1, 11, 2, QStringLiteral("F"), 2);
        line(1, 12, 1, QStringLiteral("T"), 2);
        exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, kol, is_cad, zena_exp, kurs) "
                            "values (1, 1, 0, 902, 1, 'F', 10, 2)"));
        exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, kol, is_cad, zena_exp, kurs) "
                            "values (1, 2, NULL, 902, 2, 'F', 10, 2)"));
        // The number 3 follows the two order-level accessories, and the fractional quantity, count
        // and set fields let the test see that they are carried over.
        exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, kol, cnt, is_cad, zena_exp, kurs, "
                            "id_nabor, id_aks_nabor, s_not) values (1, 3, 11, 801, 2.5, 2, 'T', 700, 2, 1, 4, 1)"));
        exec(QStringLiteral("insert into doc_acc_job (id_doc, id_oper, id_mat, kol, zena_exp, kurs) values (1, 1, 902, 3, 5, 2)"));
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, is_fact, kurs) "
                            "values (2, 4, 8, '2026-01-02', 'ivanov', 0, 3)"));
        // Number 6 is taken in order 2, so the first accessory pasted there must become 7. Its
        // rate is left out and reads back as NULL.
        exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, kol, is_cad) "
                            "values (2, 6, 0, 902, 1, 'F')"));
    }

    // Adds one product line with its contour, element and two specification rows. The prices 40
    // and 60 are stored outright, not worked out from the rows, so a copy that repriced the line
    // could show other figures.
    void line(int idDoc, int idStr, int ordno, const QString &isManual, double kurs)
    {
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, name, scheme, scheme2, params, "
                            "is_manual, spec_is_manual, zena_seb, zena_exp, kurs, w, h, id_sys) values (:d, :s, :o, 0, 2, :name, "
                            ":scheme, :scheme2, 'A=1', :m, 'F', 40, 60, :k, 1000, 1200, 1)"),
             {{"d", idDoc}, {"s", idStr}, {"o", ordno}, {"name", QStringLiteral("окно %1").arg(idStr)},
              {"scheme", QByteArray("\x01\x02picture", 9)}, {"scheme2", QByteArray("<Orvanex_4/>")}, {"m", isManual},
              {"k", kurs}});
        exec(QStringLiteral("insert into doc_acc_cnt_cons (id_doc, id_str, id_cons, stv_params, w, h, n_pl) "
                            "values (:d, :s, 1, 'B=2', 1000, 1200, 1)"),
             {{"d", idDoc}, {"s", idStr}});
        exec(QStringLiteral("insert into doc_acc_cnt_elem (id_doc, id_str, id_elem, spr_vid, spr_id, id_cons, name, alp1, x2) "
                            "values (:d, :s, 1, 1, 101, 1, 'рама', 45, 1000)"),
             {{"d", idDoc}, {"s", idStr}});
        // Two rows per line: copying both lines of order 1 gives 4, pasting three lines gives 6.
        for (int detal : {1, 2})
            exec(QStringLiteral("insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, spr_vid, id_detal, id_mat, "
                                "id_color, kol, koeff, zena_seb, zena_exp, alp1d, qty, more180) values (:d, :s, 1, 1, 1, :n, "
                                "101, 1, 1.5, 1, 10, 20, 44.5, 2, 'F')"),
                 {{"d", idDoc}, {"s", idStr}, {"n", detal}});
    }

    // The table name is spliced into the text because SQL cannot bind one; the callers pass
    // literals. The order's id is bound.
    int count(const QString &table, int idDoc)
    {
        return scalar(QStringLiteral("select count(*) from %1 where id_doc = :id").arg(table), {{"id", idDoc}}).toInt();
    }
    // Records the message boxes shown and answers questions from a queue, so no test waits for a
    // person.
    MsgRecorder boxes;
};

TEST_F(AccCopy, AnOrderCopyIsANewUnpaidOrderWithEveryLine)
{
    const int copy = CopyAcc(m_data.IBTransaction1, 1, QDate(2026, 1, 1));
    // A second copy on the same date shows that the number moves on from 1 to 2.
    const int second = CopyAcc(m_data.IBTransaction1, 1, QDate(2026, 1, 1));
    EXPECT_TRUE(boxes.texts().isEmpty());

    // The checks below go by column position, so a change to this list shifts their indexes. With
    // no row found, value(0) is an empty list and the size check stops the test.
    const QVariantList header =
        rows(QStringLiteral("select docnum, depno, docdate, findate, syma_dolg, syma, is_fact, is_pack, sotr_name, kurs, "
                            "id_val, komment, prim, s_acc_prc, s_izd_syma, s_only_bauart, s_not_mont, prc_mont, dog_no, "
                            "massa, seb_syma from doc_acc_zag where id_doc = :id"),
             {{"id", copy}})
            .value(0);
    ASSERT_EQ(header.size(), 21);
    EXPECT_EQ(header[0].toInt(), 1) << "the department's first order of the new year";
    EXPECT_EQ(header[1].toInt(), 3);
    EXPECT_EQ(header[2].toDate(), QDate(2026, 1, 1));
    EXPECT_TRUE(header[3].isNull());
    // The source owes 100 of its 500; the copy must owe the whole 500.
    EXPECT_EQ(header[4].toDouble(), header[5].toDouble()) << "nothing is paid on the copy";
    EXPECT_EQ(header[5].toDouble(), 500) << "the source's total";
    EXPECT_EQ(header[6].toInt(), 0);
    EXPECT_EQ(header[7].toInt(), 0) << "the copy is in no package";
    EXPECT_EQ(header[8].toString(), QStringLiteral("petrov")) << "it belongs to the source's author";
    // Ten columns from kurs to dog_no, which the copy takes over unchanged.
    EXPECT_EQ(header.mid(9, 10), (QVariantList{2.0, 2, QStringLiteral("окна"), QStringLiteral("примечание"), 5.0, 20.0,
                                               QStringLiteral("T"), 1, 10.0, QStringLiteral("Д-1")}));
    // These columns hold values on the source and must be NULL on the copy.
    const QVariantList notCopied = rows(QStringLiteral("select status, adres_dest, userdata1, userstr1, cloud_id_doc, "
                                                       "cloud_status, date_create, vid_create from doc_acc_zag where id_doc = :id"),
                                        {{"id", copy}})
                                       .value(0);
    for (const QVariant &v : notCopied)
        EXPECT_TRUE(v.isNull());
    EXPECT_EQ(scalar(QStringLiteral("select docnum from doc_acc_zag where id_doc = :id"), {{"id", second}}).toInt(), 2);
    // The payment stays with the source, in keeping with the copy's full debt.
    EXPECT_EQ(count(QStringLiteral("doc_acc_plat"), copy), 0);

    // Lines in their order, with every row.
    const QList<QVariantList> lines = rows(QStringLiteral("select ordno, name, kol, scheme, scheme2, params, is_manual, "
                                                          "zena_exp, kurs from doc_acc_cnt where id_doc = :id order by ordno"),
                                           {{"id", copy}});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].mid(0, 3), (QVariantList{1, QStringLiteral("окно 12"), 2}));
    EXPECT_EQ(lines[1].mid(0, 2), (QVariantList{2, QStringLiteral("окно 11")}));
    // The length of 9 covers two control bytes and seven letters; the scheme must come through
    // byte for byte.
    EXPECT_EQ(lines[0][3].toByteArray(), QByteArray("\x01\x02picture", 9));
    EXPECT_EQ(lines[0][4].toByteArray(), QByteArray("<Orvanex_4/>"));
    EXPECT_EQ(lines[0][5].toString(), QStringLiteral("A=1"));
    EXPECT_EQ(lines[0][6].toString(), QStringLiteral("T")) << "a hand-fixed price stays fixed";
    EXPECT_EQ(lines[1][7].toDouble(), 60);
    EXPECT_EQ(count(QStringLiteral("doc_acc_cnt_cons"), copy), 2);
    EXPECT_EQ(count(QStringLiteral("doc_acc_cnt_elem"), copy), 2);
    // Two lines with two rows each; contours and elements come one to a line.
    EXPECT_EQ(count(QStringLiteral("doc_acc_cnt_detals"), copy), 4);
    EXPECT_EQ(scalar(QStringLiteral("select max(alp1d) from doc_acc_cnt_detals where id_doc = :id"), {{"id", copy}}).toDouble(),
              44.5);

    // Order-level accessories keep their numbers under line 0; the line's
    // accessory follows them; jobs at the header's rate.
    const QList<QVariantList> aks =
        rows(QStringLiteral("select a.id_oper, a.id_str, c.ordno, a.kol, a.kurs, a.id_aks_nabor, a.s_not, a.cnt from doc_acc_cnt_aks a "
                            "left join doc_acc_cnt c on c.id_doc = a.id_doc and c.id_str = a.id_str "
                            "where a.id_doc = :id order by a.id_oper"),
             {{"id", copy}});
    ASSERT_EQ(aks.size(), 3);
    EXPECT_EQ(aks[0].mid(0, 2), (QVariantList{1, 0}));
    // This one had a NULL line id on the source; the copy stores 0 instead.
    EXPECT_EQ(aks[1].mid(0, 2), (QVariantList{2, 0}));
    EXPECT_EQ(aks[2][0].toInt(), 3);
    EXPECT_EQ(aks[2][2].toInt(), 2) << "the accessory went with its line";
    // From the fourth column on: quantity, rate, row in the set, s_not and count.
    EXPECT_EQ(aks[2].mid(3), (QVariantList{2.5, 2.0, 4, 1, 2}));
    EXPECT_EQ(rows(QStringLiteral("select id_oper, kol, zena_exp, kurs from doc_acc_job where id_doc = :id"), {{"id", copy}}),
              (QList<QVariantList>{{1, 3.0, 5.0, 2.0}}));
    // The source is untouched.
    EXPECT_EQ(count(QStringLiteral("doc_acc_cnt"), 1), 2);
    EXPECT_EQ(count(QStringLiteral("doc_acc_cnt_aks"), 1), 3);
}

// An order at rate 2 whose line was priced at rate 3: the copy costs what
// its source costs. The header's totals, each line's rate and prices and its
// accessory's rate are the source's, and totalling the copy again changes
// nothing. (The line's one row, 10 in the base currency, would price it at
// 20 at the header's rate.)
TEST_F(AccCopy, ACopiedOrderKeepsItsSourcesFigures)
{
    // Order 3 is made here, in department 5, away from the numbering of the fixture's orders.
    fb::Transaction &tr = m_data.IBTransaction1;
    exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs, id_val) "
                        "values (3, 5, 1, '2026-01-02', 2, 2)"));
    // At the line's own rate of 3 the row's 8 and 10 give the stored 24 and 30.
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs, zena_seb, zena_exp, zena_mont, "
                        "massa) values (3, 31, 1, 0, 2, 3, 24, 30, 6, 7.5)"));
    exec(QStringLiteral("insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, spr_vid, id_detal, kol, koeff, "
                        "zena_seb, zena_exp) values (3, 31, 1, 1, 1, 1, 1, 1, 8, 10)"));
    // Priced at the line's rate: 4 × 3 = 12. The next one belongs to the order and uses the
    // header's rate: 2 × 5 × 2 = 20.
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, kol, is_cad, zena_seb, zena_exp, kurs) "
                        "values (3, 1, 31, 902, 1, 'F', 3, 4, 3)"));
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, kol, is_cad, zena_seb, zena_exp, kurs) "
                        "values (3, 2, 0, 902, 2, 'F', 1, 5, 2)"));
    exec(QStringLiteral("insert into doc_acc_job (id_doc, id_oper, id_mat, kol, zena_seb, zena_exp, kurs) "
                        "values (3, 1, 902, 1, 2, 7, 2)"));
    // The inserted header has no totals, so they are computed before the source is read for
    // comparison.
    RecalcAccZagSyma(tr, TEventScriptHooks{}, 3);

    const QString header = QStringLiteral(
        "select kurs, id_val, syma, seb_syma, syma_mont, s_izd_syma, s_aks_syma, s_job_syma, s_acc_syma, massa "
        "from doc_acc_zag where id_doc = :id");
    const QString lines = QStringLiteral("select kurs, kol, zena_seb, zena_exp, zena_mont, syma_seb, syma_exp, syma_mont, "
                                         "massa from doc_acc_cnt where id_doc = :id order by ordno");
    const QString aks = QStringLiteral("select coalesce(a.id_str, 0), a.kol, a.zena_seb, a.zena_exp, a.kurs, a.syma_exp_val "
                                       "from doc_acc_cnt_aks a where a.id_doc = :id order by a.id_oper");
    const QList<QVariantList> sourceHeader = rows(header, {{"id", 3}});
    // 60 for two products, 12 and 20 for the accessories and 14 for the job make 106. The line's
    // accessory is not multiplied by the line's quantity of 2.
    ASSERT_EQ(sourceHeader.value(0).value(2).toDouble(), 2 * 30 + 4 * 3 + 2 * 5 * 2 + 7 * 2) << "the source's own total";

    const int copy = CopyAcc(tr, 3, QDate(2026, 2, 1));
    EXPECT_EQ(rows(header, {{"id", copy}}), sourceHeader);
    // Nothing is paid on the copy, so its debt is the same 106.
    EXPECT_EQ(rows(QStringLiteral("select syma_dolg from doc_acc_zag where id_doc = :id"), {{"id", copy}}).value(0).value(0),
              sourceHeader[0][2]);
    // The query leaves out the line ids, which differ between source and copy.
    EXPECT_EQ(rows(lines, {{"id", copy}}), rows(lines, {{"id", 3}}));
    const QList<QVariantList> copiedAks = rows(aks, {{"id", copy}});
    ASSERT_EQ(copiedAks.size(), 2);
    // The indexes cross because the copy numbers order-level accessories first, while the source
    // had the line's accessory as number 1. mid(1) leaves out the line id, which is not the same
    // on the copy.
    EXPECT_EQ(copiedAks[0].mid(1), rows(aks, {{"id", 3}})[1].mid(1)) << "the order's accessory";
    EXPECT_EQ(copiedAks[1].mid(1), rows(aks, {{"id", 3}})[0].mid(1)) << "the line's accessory at the line's rate";

    // Totalled again, the copy still costs what its source costs.
    RecalcAccZagSyma(tr, TEventScriptHooks{}, copy);
    EXPECT_EQ(rows(header, {{"id", copy}}), sourceHeader);
}

TEST_F(AccCopy, PastingALineWithOrWithoutItsAccessories)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    const int bare = CopyAccCnt(tr, 1, 11, 2, false);
    const int full = CopyAccCnt(tr, 1, 12, 2, true);
    const int again = CopyAccCnt(tr, 1, 11, 2, true);
    ASSERT_GT(bare, 0);
    ASSERT_GT(full, 0);
    EXPECT_TRUE(boxes.texts().isEmpty());
    // Order 2 had no lines, so the pasted ones take positions 1, 2 and 3 in the order of the
    // calls.
    EXPECT_EQ(rows(QStringLiteral("select id_str, ordno from doc_acc_cnt where id_doc = 2 order by ordno")),
              (QList<QVariantList>{{bare, 1}, {full, 2}, {again, 3}}));
    EXPECT_EQ(count(QStringLiteral("doc_acc_cnt_detals"), 2), 6);
    EXPECT_EQ(count(QStringLiteral("doc_acc_cnt_elem"), 2), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt_aks where id_doc = 2 and id_str = :s"), {{"s", bare}}).toInt(), 0);
    // Line 12 has no accessory; line 11's one is numbered after the target's
    // and keeps its line's rate.
    EXPECT_EQ(rows(QStringLiteral("select id_oper, id_str, kurs from doc_acc_cnt_aks where id_doc = 2 order by id_oper")),
              (QList<QVariantList>{{6, 0, QVariant()}, {7, again, 2.0}}));
    // The copies keep the source line's rate (2, the target's is 3) and its
    // prices, whether they follow the rows or were fixed by hand.
    const QList<QVariantList> prices =
        rows(QStringLiteral("select kurs, is_manual, zena_seb, zena_exp from doc_acc_cnt where id_doc = 2 order by ordno"));
    // Guards the indexing below.
    ASSERT_EQ(prices.size(), 3);
    EXPECT_EQ(prices[0], (QVariantList{2.0, QStringLiteral("F"), 40.0, 60.0}));
    EXPECT_EQ(prices[1], (QVariantList{2.0, QStringLiteral("T"), 40.0, 60.0}));

    // Into the order it comes from: the next position.
    const int same = CopyAccCnt(tr, 2, full, 2, false);
    EXPECT_EQ(scalar(QStringLiteral("select ordno from doc_acc_cnt where id_doc = 2 and id_str = :s"), {{"s", same}}).toInt(), 4);
}

TEST_F(AccCopy, PastingIntoAMissingOrPackagedOrderIsRefused)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    EXPECT_EQ(CopyAccCnt(tr, 2, 0, 1, true), 0);
    // The line exists but order 99 does not, which gives the general copy error.
    EXPECT_EQ(CopyAccCnt(tr, 1, 11, 99, true), 0);
    EXPECT_EQ(boxes.texts(), QStringList({msg(MsgId::ProductCopyInPackage), msg(MsgId::ProductCopyError)}));
    // A refused paste must leave no line behind, neither in the packaged order nor under the
    // missing number.
    EXPECT_EQ(count(QStringLiteral("doc_acc_cnt"), 1), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt where id_doc = 99")).toInt(), 0);
}

// Adds a journal to the same orders. The actions work on the row the journal stands on, so the
// tests place it with locate before calling them.
class AccCopyActions : public AccCopy
{
protected:
    void SetUp() override
    {
        AccCopy::SetUp();
        m_journal = std::make_unique<TAccJournal>(m_data, noWindow);
        m_journal->SetUser(true, m_data.UserName);
        // The period takes in the 2025 order as well as the copies dated 2026, so both can be
        // found in the journal.
        m_journal->OpenPeriod(QDate(2025, 1, 1), QDate(2026, 12, 31));
    }
    void TearDown() override
    {
        // The journal was built on m_data, so it goes before the base class takes its setup down.
        m_journal.reset();
        AccCopy::TearDown();
    }
    // Declared before m_journal and therefore destroyed after it, so the hooks outlive the journal
    // they were passed to.
    const TEventScriptHooks noWindow; // the journal has no main window
    std::unique_ptr<TAccJournal> m_journal;
};

TEST_F(AccCopyActions, CopyAsksAndMovesTheJournalToTheCopy)
{
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1));
    // A No must leave the two orders of the fixture as they are.
    boxes.queueAnswer(MsgAnswer::No);
    EXPECT_FALSE(AAccCopyExecute(m_data, *m_journal, QDate(2026, 3, 1)));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_zag")).toInt(), 2);
    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(AAccCopyExecute(m_data, *m_journal, QDate(2026, 3, 1)));
    // The question appears on both runs, and no other message does.
    EXPECT_EQ(boxes.texts(), QStringList({msg(MsgId::MainAskCopyAccount), msg(MsgId::MainAskCopyAccount)}));
    // The journal itself has moved: its current row is the new order, with the new number and
    // date.
    const int copy = m_journal->CurrentIdDoc();
    EXPECT_NE(copy, 1);
    EXPECT_EQ(m_journal->QSpDocAccZag.field(QStringLiteral("DOCNUM")).toInt(), 1) << "the department's first of 2026";
    EXPECT_EQ(m_journal->QSpDocAccZag.field(QStringLiteral("DOCDATE")).toDate(), QDate(2026, 3, 1));
    EXPECT_TRUE(m_data.RefreshAllowed);
}

// Another workstation deleted the order after this journal read it: copying
// it says the order is not there, copies nothing and drops the row.
TEST_F(AccCopyActions, CopyingAnOrderDeletedElsewhereSaysItIsNotThere)
{
    // The journal has this row from before the deletion, so the action starts from a stale record.
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 2));
    // A second data object with its own connection stands in for the other workstation.
    TFrmData other;
    other.Connection = m_data.Connection;
    ASSERT_EQ(other.ConnectBasa(), TFrmData::ConnectOk);
    fb::Query(other.IBTransaction1, QStringLiteral("delete from doc_acc_zag where id_doc = 2")).execute();
    // Without the commit the other connection's deletion would stay invisible to this one.
    other.CommitWork();
    other.CloseBasa(true);

    boxes.queueAnswer(MsgAnswer::Yes);
    EXPECT_FALSE(AAccCopyExecute(m_data, *m_journal, QDate(2026, 3, 1)));
    // The question still comes first; the missing order is noticed after the answer.
    EXPECT_EQ(boxes.texts(), QStringList({msg(MsgId::MainAskCopyAccount), msg(MsgId::CanEditAccountNotFound)}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_zag")).toInt(), 1) << "nothing copied";
    // The attempt must not leave a lock on order numbers behind.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from docnum_lock")).toInt(), 0);
    EXPECT_FALSE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 2)) << "the journal dropped the row";
    // Refreshing must be allowed once the action returns, after a refusal just as after a copy.
    EXPECT_TRUE(m_data.RefreshAllowed);
}

TEST_F(AccCopyActions, PasteChecksTheTargetAndRecomputesItsTotals)
{
    ASSERT_TRUE(m_journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 2));
    // Line id 0 stands for the empty clipboard. The call shows no message either, as the single
    // text expected below proves.
    EXPECT_FALSE(AIzdPasteExecute(m_data, *m_journal, 1, 0, true)) << "an empty clipboard does nothing";
    // Order 2 belongs to ivanov; without this right sidorov may not change it.
    m_data.Rights[Right::EditOthersAccounts] = false;
    m_data.UserName = QStringLiteral("sidorov");
    EXPECT_FALSE(AIzdPasteExecute(m_data, *m_journal, 1, 12, true));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::OwnAccountsOnly)});
    EXPECT_EQ(count(QStringLiteral("doc_acc_cnt"), 2), 0);

    // Another workstation works on the order.
    m_data.UserName = QStringLiteral("ivanov");
    TFrmData other;
    other.Connection = m_data.Connection;
    ASSERT_EQ(other.ConnectBasa(), TFrmData::ConnectOk);
    other.UserName = QStringLiteral("petrov");
    // The lock is taken through the other connection in petrov's name and held across the next
    // paste.
    ASSERT_TRUE(LockRecord(other, 2));
    // Clears the earlier refusal, so that text 0 below is the new message.
    boxes.clear();
    EXPECT_FALSE(AIzdPasteExecute(m_data, *m_journal, 1, 12, true));
    // Compares just the beginning, since the message may go on after the fixed part.
    EXPECT_TRUE(boxes.texts().value(0).startsWith(msg(MsgId::MainDocumentInUse)));
    EXPECT_EQ(count(QStringLiteral("doc_acc_cnt"), 2), 0);
    // Released by the one that took it, while its connection is still open.
    UnlockRecord(other, 2);
    other.CloseBasa(false);

    // The same call that was refused before now goes through, so the lock alone had stood in its
    // way.
    EXPECT_TRUE(AIzdPasteExecute(m_data, *m_journal, 1, 12, true));
    EXPECT_EQ(count(QStringLiteral("doc_acc_cnt"), 2), 1);
    // The journal's line list stands on the pasted line.
    EXPECT_EQ(m_journal->QSpDocAccCnt.field(QStringLiteral("NAME")).toString(), QStringLiteral("окно 12"));
    // The journal's figure must equal the one in the table, so the row was read again after the
    // totals were recomputed.
    EXPECT_EQ(m_journal->QSpDocAccZag.field(QStringLiteral("SYMA")).toDouble(),
              scalar(QStringLiteral("select syma from doc_acc_zag where id_doc = 2")).toDouble());
    EXPECT_GT(m_journal->QSpDocAccZag.field(QStringLiteral("SYMA")).toDouble(), 0) << "the order's totals follow";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from lock_records")).toInt(), 0) << "the lock is released";
}

} // namespace
