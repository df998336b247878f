/*
 * Exercises the editing of an order's header against a Firebird database, through the editor
 * object TAccZagEdit and the window TFrmEDocAccZag. The fixture fills the tables, opens a journal
 * over 2026 and leaves order 1 in edit state. Editor and window write into that same dataset row,
 * and the tests read back the row, the total and the recorded messages. Callbacks in windows stand
 * in for dialogs and are also the moment at which a second connection deletes or locks rows. The
 * editor reacts to changes only after Open(), and rows are posted only once CanClose() has
 * accepted them.
 */
#include "core/QXUserLawRights.h"
#include "orders/AccZagEdit.h"
#include "orders/ProgramWindows.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/Messages.h"
#include "orders/AccJournal.h"
#include "orders/AccSums.h"
#include "orders/dialogs/FrmEDocAccZag.h"
#include "tests/orders/OrderOpsFixture.h"
#include "orders/EventScripts.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Order 1 (department 1, number 5 of 2026): a construction line of 200, a net
// line of 50, accessories of 30 and a job of 20. Order 2 is number 6 of the
// same department and year, order 3 number 6 of 2025. Counterparty 1 offers
// 1, 2, 3 and 4 percent.
class AccZagEdit : public OrderOpsTest
{
protected:
    // The base fixture goes first because the inserts and the journal use what it sets up. Each
    // test starts with the journal covering 2026 and order 1 in edit state, so a test that needs
    // another row or a new one has to cancel first.
    void SetUp() override
    {
        OrderOpsTest::SetUp();
        order(1, 1, 5, QStringLiteral("2026-02-01"));
        order(2, 1, 6, QStringLiteral("2026-02-03"));
        order(3, 1, 6, QStringLiteral("2025-02-03"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, zena_exp, name) "
                            "values (1, 1, 1, 0, 2, 100, 'окно')"));
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, zena_exp, name) "
                            "values (1, 2, 2, 2, 1, 50, 'сетка')"));
        exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, kol, zena_exp, koeff, kurs, is_cad) "
                            "values (1, 1, 0, 3, 10, 1, 1, 'F')"));
        exec(QStringLiteral("insert into doc_acc_job (id_doc, id_oper, kol, zena_exp, kurs) values (1, 1, 1, 20, 1)"));
        exec(QStringLiteral("insert into spr_pred (id_pred, name, adres, s_acc_prc, s_izd_prc, s_aks_prc, s_job_prc) "
                            "values (1, 'ООО Окна', 'ул. Садовая, 1', 1, 2, 3, 4)"));
        exec(QStringLiteral("insert into spr_pred (id_pred, name, adres, s_acc_prc, s_izd_prc, s_aks_prc, s_job_prc) "
                            "values (2, 'Петров П.П.', 'пр. Мира, 7', 0, 0, 0, 0)"));
        m_journal = std::make_unique<TAccJournal>(m_data, noWindow);
        m_journal->SetUser(true, m_data.UserName);
        m_journal->OpenPeriod(QDate(2026, 1, 1), QDate(2026, 12, 31));
        // A failed locate has to stop the test here, since edit() would otherwise open whichever
        // row happens to be current.
        ASSERT_TRUE(zag().locate(QStringLiteral("ID_DOC"), 1));
        zag().edit();
    }
    void TearDown() override
    {
        // Tests end either in edit state or already posted or cancelled, so the state decides
        // whether there is anything to cancel.
        if (zag().state() != Dataset::Browse)
            zag().cancel();
        // The journal goes before the rows are deleted, so no open dataset is left over them.
        m_journal.reset();
        exec(QStringLiteral("delete from spr_pred_rekv_value"));
        exec(QStringLiteral("delete from spr_pred_rekv_name"));
        exec(QStringLiteral("delete from spr_pred_group"));
        OrderOpsTest::TearDown();
    }
    // The row under edit. The editor and the window get this very dataset, so what they write is
    // visible here before anything is posted.
    Dataset &zag() { return m_journal->QSpDocAccZag; }

    const TEventScriptHooks noWindow; // the journal has no main window
    std::unique_ptr<TAccJournal> m_journal;
    // The program's windows the editors are given; none unless a test sets one.
    TProgramWindows windows;
    // Records the message boxes and supplies their answers. An answer is queued before the call
    // that asks, and a test clears the recorder before a step whose texts it compares.
    MsgRecorder boxes;
};

// Each case sets only the terms it is about and starts from 250 of lines + 30 of accessories + 20
// of jobs = 300. The product percent takes 10 % of 250 and gives 275; limited to constructions it
// takes 10 % of 200 and gives 280, because the net line of 50 drops out of its base.
TEST_F(AccZagEdit, TheTotalShownTakesEveryDiscountInItsOrder)
{
    // Mounting is reckoned on the undiscounted lines and accessories. With all three percents at
    // 10 it adds 28 (10 % of 280), the product discount takes 25 (10 % of 250), and the order
    // percent then works on 300 + 28 - 25 = 303, leaving 272.7. Taking mounting from the
    // discounted 255 would give 270.45 instead.
    struct Case
    {
        const char *what;
        TAccZagTerms d;
        double total;
    } cases[] = {
        {"no discounts: lines, accessories and jobs", {}, 300},
        {"mounting raises lines and accessories before jobs", {.prc_mont = 10}, 328},
        {"product percent on all lines", {.izd_prc = 10}, 275},
        {"product percent on constructions only", {.izd_prc = 10, .only_bauart = true}, 280},
        {"product sum where the percent is 0", {.izd_syma = 7}, 293},
        {"accessory percent", {.aks_prc = 50}, 285},
        {"job percent", {.job_prc = 10}, 298},
        {"order percent after the others and mounting", {.acc_prc = 10, .izd_prc = 10, .prc_mont = 10}, 272.7},
        {"order sum", {.acc_syma = 0.125}, 299.88},
    };
    // The last case also fixes the rounding: 300 - 0.125 = 299.875 has to come out as 299.88, two
    // decimals with the half going up.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(AccZagTotal(m_data.IBTransaction1, 1, c.d), c.total) << c.what;
    // With id 0 no lines are found and the sum starts from 0, so an order discount of 5 gives -5:
    // the total is not held at zero.
    EXPECT_EQ(AccZagTotal(m_data.IBTransaction1, 0, {.acc_syma = 5}), -5) << "a new order has no rows";
}

// Works out one order by both routes, the editor's total and the recalculation that writes SYMA,
// so that a change to one formula without the other is noticed.
TEST_F(AccZagEdit, TheTotalShownIsTheTotalStored)
{
    // Lines 100 (20 of it mounting), accessories 50 + 50 (one without
    // discount), 10 % on products without their mounting and on accessories.
    zag().cancel();
    order(4, 2, 1, QStringLiteral("2026-02-05"));
    // The discounts are stored in the row before it is opened, so the editor has to pick them up
    // from there and not from its own setters.
    exec(QStringLiteral("update doc_acc_zag set s_izd_prc = 10, s_aks_prc = 10, s_not_mont = 1 where id_doc = 4"));
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, zena_exp, zena_mont, name) "
                        "values (4, 41, 1, 0, 1, 100, 20, 'окно')"));
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, kol, zena_exp, koeff, kurs, is_cad) "
                        "values (4, 1, 0, 1, 50, 1, 1, 'F')"));
    // The s_not flag takes this accessory out of the discount's base: 10 % is taken from 50, not
    // from 100.
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, kol, zena_exp, koeff, kurs, is_cad, s_not) "
                        "values (4, 2, 0, 1, 50, 1, 1, 'F', 1)"));
    // The journal was opened before order 4 existed, so it is closed and the period opened again
    // to make the new row available to locate.
    zag().close();
    m_journal->OpenPeriod(QDate(2026, 1, 1), QDate(2026, 12, 31));
    ASSERT_TRUE(zag().locate(QStringLiteral("ID_DOC"), 4));
    zag().edit();
    TAccZagEdit editor(m_data, zag(), 4, windows);
    editor.Open();
    EXPECT_EQ(editor.Total(), 187); // 200 - 10 % of 80 - 10 % of 50
    RecalcAccZagSyma(m_data.IBTransaction1, TEventScriptHooks{}, 4);
    EXPECT_EQ(scalar(QStringLiteral("select syma from doc_acc_zag where id_doc = 4")).toDouble(), 187);

    // The product discount's base grows from 80 to 100, so it takes 10 instead of 8: 200 - 10 - 5
    // = 185.
    editor.SetNotMont(false);
    EXPECT_EQ(editor.Total(), 185) << "the mounting back in the product discount's base";
}

// Setting one form of a discount zeroes the other form of the same category and leaves the other
// categories alone. The total is checked after each step because it has to follow at once, without
// a post.
TEST_F(AccZagEdit, APercentAndASumOfACategoryExcludeEachOther)
{
    TAccZagEdit editor(m_data, zag(), 1, windows);
    // Called before Open() on purpose: the setter must leave the field alone while the window is
    // still being filled.
    editor.SetPercent(TDiscount::Izd, 5);
    EXPECT_EQ(zag().field(QStringLiteral("S_IZD_PRC")).toDouble(), 0) << "no reaction before the window opens";
    editor.Open();
    EXPECT_EQ(editor.Total(), 300);

    // A sum is put in first so that the percent has something to remove. Afterwards 5 % of 250 is
    // 12.5, hence 287.5 and not 187.5.
    editor.SetSum(TDiscount::Izd, 100);
    editor.SetPercent(TDiscount::Izd, 5);
    EXPECT_EQ(zag().field(QStringLiteral("S_IZD_PRC")).toDouble(), 5);
    EXPECT_EQ(zag().field(QStringLiteral("S_IZD_SYMA")).toDouble(), 0);
    EXPECT_EQ(editor.Total(), 287.5);
    // The reverse direction: the percent of 5 goes, and the sum of 100 alone brings 300 down to
    // 200.
    editor.SetSum(TDiscount::Izd, 100);
    EXPECT_EQ(zag().field(QStringLiteral("S_IZD_PRC")).toDouble(), 0);
    EXPECT_EQ(zag().field(QStringLiteral("S_IZD_SYMA")).toDouble(), 100);
    EXPECT_EQ(editor.Total(), 200);
    // A null is not a zero. It neither clears the sum nor counts as an entry that would reset the
    // percent.
    editor.SetSum(TDiscount::Izd, QVariant());
    EXPECT_EQ(zag().field(QStringLiteral("S_IZD_SYMA")).toDouble(), 100) << "a null value changes nothing";

    // A second category is filled before the clearing, to show that ClearDiscount touches only the
    // one it is given: 10 % of the 20 for jobs stays, so the total is 298.
    editor.SetPercent(TDiscount::Job, 10);
    editor.ClearDiscount(TDiscount::Izd);
    EXPECT_EQ(zag().field(QStringLiteral("S_IZD_SYMA")).toDouble(), 0);
    EXPECT_EQ(zag().field(QStringLiteral("S_JOB_PRC")).toDouble(), 10);
    EXPECT_EQ(editor.Total(), 298);
    // No product discount is left, so this flag does not move the total. The mounting percent adds
    // 28, and 298 + 28 = 326.
    editor.SetOnlyBauart(true);
    editor.SetPrcMont(10);
    EXPECT_EQ(editor.Total(), 326) << "the mounting percent edited moves the total";
}

// PredChanged compares the order's discounts with those of the counterparty in ID_PRED. When they
// differ it asks, or merely announces the replacement if the user may not edit discounts; when
// they agree it stays silent.
TEST_F(AccZagEdit, ChoosingACounterpartyOffersItsDiscounts)
{
    const QString text = QStringLiteral("Скидки по счету отличаются от скидок для клиента и будут заменены\n"
                                        "на счет: 1.00 %\nна изделия: 2.00 %\nна аксессуары: 3.00 %\nна работы: 4.00 %");
    TAccZagEdit editor(m_data, zag(), 1, windows);
    editor.Open();
    // Fields set directly on the dataset do not pass through the editor's setters, so the test
    // calls PredChanged itself. The job sum of 9 is there to show whether the order's own
    // discounts survive.
    zag().setField(QStringLiteral("S_JOB_SYMA"), 9);
    zag().setField(QStringLiteral("ID_PRED"), 1);
    boxes.queueAnswer(MsgAnswer::No);
    editor.PredChanged();
    EXPECT_EQ(boxes.texts(), QStringList{text + QStringLiteral("\nИзменить скидки на скидки по умолчанию?")});
    EXPECT_EQ(zag().field(QStringLiteral("S_JOB_SYMA")).toDouble(), 9) << "No keeps the order's discounts";
    EXPECT_EQ(editor.Discounts().job_syma, 9);

    boxes.clear();
    // Yes replaces the whole set. The job sum is not among the counterparty's percents, yet it
    // goes to 0, since it must not stand beside the new job percent.
    boxes.queueAnswer(MsgAnswer::Yes);
    editor.PredChanged();
    EXPECT_EQ(zag().field(QStringLiteral("S_JOB_SYMA")).toDouble(), 0);
    EXPECT_EQ(zag().field(QStringLiteral("S_IZD_PRC")).toDouble(), 2);
    EXPECT_EQ(editor.Discounts().aks_prc, 3);
    // 2 % of 250 is 5, 3 % of 30 is 0.9 and 4 % of 20 is 0.8, which leaves 293.3. The order's 1 %
    // comes off that remainder: 290.367, rounded to 290.37.
    EXPECT_EQ(editor.Total(), RoundDec(2, 300 - 5 - 0.9 - 0.8 - (300 - 5 - 0.9 - 0.8) * 0.01));

    // The same discounts again: nothing to say.
    boxes.clear();
    editor.PredChanged();
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Without right 17 the replacement is announced, not asked.
    m_data.Rights[Right::EditDiscounts] = false;
    // One differing percent is enough to bring the message back. No answer is queued because there
    // is no question, and the 7 is replaced by the counterparty's 1.
    zag().setField(QStringLiteral("S_ACC_PRC"), 7);
    editor.PredChanged();
    EXPECT_EQ(boxes.texts(), QStringList{text});
    EXPECT_EQ(boxes.shown().value(0).buttons, MsgButtons::Ok);
    EXPECT_EQ(zag().field(QStringLiteral("S_ACC_PRC")).toDouble(), 1);
}

// Takes ModifyPred through its three outcomes: without a counterparty it creates one, with one it
// changes it, and with an id whose row is gone it only reports that.
TEST_F(AccZagEdit, NewAndChangedCounterpartiesGoIntoTheOrder)
{
    exec(QStringLiteral("insert into spr_pred_rekv_name (id_rekv, name) values (1, 'ОГРН')"));
    exec(QStringLiteral("insert into spr_pred_group (id_group, name) values (3, 'Частные')"));
    TPredValues given;
    given.id_group = 3;
    given.name = QStringLiteral("  Сидоров С.С. ");
    given.adres = QStringLiteral(" ул. Новая ");
    given.s_izd_prc = 5;
    // Only the first requisite is to be stored, with its blanks trimmed. The second is empty after
    // trimming, and the third has 0 for a name id.
    given.requisites = {{1, QStringLiteral(" 7701 ")}, {2, QStringLiteral("  ")}, {0, QStringLiteral("без имени")}};
    bool withRequisites = false;
    // The flag tells the two uses of the dialog apart: requisites are asked for with a new
    // counterparty and not with a change. For a change the callback raises the order percent by 1,
    // so that the discounts differ from the order's.
    windows.EditPred = [&](const TPredValues &values, bool requisites) -> std::optional<TPredValues> {
        withRequisites = requisites;
        if (!requisites) {
            TPredValues changed = values;
            changed.s_acc_prc = values.s_acc_prc + 1;
            return changed;
        }
        return given;
    };
    TAccZagEdit editor(m_data, zag(), 1, windows);
    editor.Open();
    // A discount the new counterparty does not have, to show that the order takes over the whole
    // set and does not merge it.
    zag().setField(QStringLiteral("S_AKS_SYMA"), 4);
    editor.ModifyPred(); // no counterparty yet: a new one
    EXPECT_TRUE(withRequisites);
    const int idPred = zag().field(QStringLiteral("ID_PRED")).toInt();
    // Counterparties 1 and 2 come from SetUp.
    EXPECT_EQ(idPred, 3) << "the next free id";
    EXPECT_EQ(rows(QStringLiteral("select id_group, name, adres, s_izd_prc from spr_pred where id_pred = 3")),
              (QList<QVariantList>{{3, QStringLiteral("Сидоров С.С."), QStringLiteral("ул. Новая"), 5.0}}));
    EXPECT_EQ(rows(QStringLiteral("select id_rekv_name, fvalue from spr_pred_rekv_value where id_pred = 3")),
              (QList<QVariantList>{{1, QStringLiteral("7701")}}));
    EXPECT_EQ(zag().field(QStringLiteral("S_IZD_PRC")).toDouble(), 5);
    EXPECT_EQ(zag().field(QStringLiteral("S_AKS_SYMA")).toDouble(), 0);
    // 5 % of the 250 for lines is 12.5.
    EXPECT_EQ(editor.Total(), 287.5);

    boxes.queueAnswer(MsgAnswer::Yes);
    editor.ModifyPred();
    EXPECT_FALSE(withRequisites);
    // The recorder has not been cleared since the start of the test, so this single text also
    // proves that creating the counterparty asked nothing.
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::HeaderAskUpdateDiscounts)});
    EXPECT_EQ(scalar(QStringLiteral("select s_acc_prc from spr_pred where id_pred = 3")).toDouble(), 1);
    EXPECT_EQ(zag().field(QStringLiteral("S_ACC_PRC")).toDouble(), 1);

    boxes.clear();
    // The requisite values go before the counterparty they belong to. ID_PRED in the order still
    // holds 3 afterwards, which is the case ModifyPred has to report.
    exec(QStringLiteral("delete from spr_pred_rekv_value"));
    exec(QStringLiteral("delete from spr_pred where id_pred = 3"));
    editor.ModifyPred();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::HeaderClientNotFound)});
}

// Another workstation deletes a requisite name while the new client's dialog
// is open, or the counterparty while its change is: nothing is stored, and a
// new client's dialog opens again with what the user entered.
TEST_F(AccZagEdit, NoCounterpartyIsStoredOverARowDeletedElsewhere)
{
    exec(QStringLiteral("insert into spr_pred_rekv_name (id_rekv, name) values (1, 'ОГРН')"));
    exec(QStringLiteral("insert into spr_pred_rekv_name (id_rekv, name) values (2, 'Банк')"));
    // A separate connection plays the other workstation, as its transactions commit or roll back
    // independently of the editor's.
    fb::Connection other(s_db->params());
    // Each statement gets its own transaction and is committed at once, so the deletion is final
    // before the dialog callback returns.
    const auto elsewhere = [&other](const QString &sql) {
        fb::Transaction tr(other);
        fb::Query q(tr, sql);
        q.execute();
        tr.commit();
    };
    TPredValues given;
    given.name = QStringLiteral("Сидоров С.С.");
    given.adres = QStringLiteral("ул. Новая");
    // Requisite name 2 still exists when name 1 is deleted. A store that failed halfway could
    // therefore leave the counterparty or its second value behind.
    given.requisites = {{1, QStringLiteral("7701")}, {2, QStringLiteral("Сбер")}};
    QList<TPredValues> shown;
    windows.EditPred = [&](const TPredValues &values, bool requisites) -> std::optional<TPredValues> {
        // Keeps what each opening of the dialog was given, which shows both how often it opened
        // and what it was filled with.
        shown << values;
        if (!requisites) {
            elsewhere(QStringLiteral("delete from spr_pred where id_pred = 2"));
            TPredValues changed = values;
            changed.s_acc_prc = 9;
            return changed;
        }
        // Without this way out, NewPred would go on opening the dialog, since the deleted
        // requisite name makes every further attempt with these values fail.
        if (shown.size() > 1)
            return std::nullopt; // the user gives up
        elsewhere(QStringLiteral("delete from spr_pred_rekv_name where id_rekv = 1"));
        return given;
    };
    TAccZagEdit editor(m_data, zag(), 1, windows);
    editor.Open();
    editor.NewPred();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)});
    // Still the two from SetUp. Together with the empty value table this shows that the
    // counterparty and its requisites are stored as a whole or not at all.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred_rekv_value")).toInt(), 0);
    EXPECT_EQ(zag().field(QStringLiteral("ID_PRED")).toInt(), 0);
    ASSERT_EQ(shown.size(), 2) << "the dialog opens again";
    EXPECT_EQ(shown[1].name, given.name);
    EXPECT_EQ(shown[1].adres, given.adres);
    EXPECT_EQ(shown[1].requisites, given.requisites);

    boxes.clear();
    shown.clear();
    zag().setField(QStringLiteral("ID_PRED"), 2);
    editor.ModifyPred();
    // Unlike a new client, a change is not offered again: the row it belonged to is gone, so there
    // is nothing left to store it into.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::HeaderClientNotFound)});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_pred where id_pred = 2")).toInt(), 0);
    EXPECT_EQ(zag().field(QStringLiteral("S_ACC_PRC")).toDouble(), 0);
}

// The group chosen in the client's dialog is deleted by another workstation
// (or is being deleted) while the dialog is open, or the client being changed
// is being changed there too: nothing is stored, the user is told, and the
// dialog opens again with what was entered.
TEST_F(AccZagEdit, AClientIsNotStoredInAGroupGoneElsewhereNorOverAChangeElsewhere)
{
    const QString deleteGroup = QStringLiteral("delete from spr_pred_group where id_group = 5");
    // A committed deletion leaves no row to find and gives the not-found message. An uncommitted
    // one still holds the row, so the store meets a lock conflict. Both are tried for a new and
    // for an existing client.
    const struct
    {
        const char *name;
        bool newClient;
        QString elsewhere;
        bool committed;
        QString message;
    } cases[] = {
        {"new client, group deleted", true, deleteGroup, true, msg(MsgId::MainRowNotFound)},
        {"new client, group being deleted", true, deleteGroup, false, msg(MsgId::DbErrorLockConflict)},
        {"changed client, group deleted", false, deleteGroup, true, msg(MsgId::MainRowNotFound)},
        {"changed client, group being deleted", false, deleteGroup, false, msg(MsgId::DbErrorLockConflict)},
        {"changed client being changed", false, QStringLiteral("update spr_pred set phone = '555' where id_pred = 1"), false,
         msg(MsgId::DbErrorLockConflict)},
    };
    const QString clients = QStringLiteral("select id_pred, id_group, name, phone, s_acc_prc from spr_pred order by id_pred");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("insert into spr_pred_group (id_group, name) values (5, 'Оптовики')"));
        m_data.CommitWork();
        // Taken after the group is committed and before any dialog, so that the comparison at the
        // end covers the client rows in full and not just their number.
        const QList<QVariantList> before = rows(clients);
        // A null ID_PRED makes ModifyPred create a client; 1 makes it change the existing one.
        zag().setField(QStringLiteral("ID_PRED"), c.newClient ? QVariant() : QVariant(1));
        zag().setField(QStringLiteral("S_ACC_PRC"), 0);
        TAccZagEdit editor(m_data, zag(), 1, windows);
        editor.Open();
        fb::Connection other(s_db->params());
        // Lives outside the callback on purpose: in the uncommitted cases its lock has to last
        // while the editor tries to store.
        fb::Transaction tr(other);
        TPredValues entered;
        QList<TPredValues> shown;
        windows.EditPred = [&](const TPredValues &values, bool) -> std::optional<TPredValues> {
            shown << values;
            // The second opening ends here, before the statement below, so the other workstation
            // acts just once in each case.
            if (shown.size() > 1)
                return std::nullopt; // the user gives up
            fb::Query(tr, c.elsewhere).execute();
            if (c.committed)
                tr.commit();
            entered = values;
            // For the change of client 1 the phone is locked elsewhere while the name and percent
            // are edited here. The conflict is over the whole row, not over a single column.
            entered.id_group = 5;
            entered.name = QStringLiteral("Сидоров С.С.");
            entered.s_acc_prc = 9;
            return entered;
        };
        boxes.clear();
        EXPECT_NO_THROW(editor.ModifyPred());
        EXPECT_EQ(boxes.texts(), QStringList{c.message});
        EXPECT_EQ(shown.size(), 2) << "the dialog opens again";
        if (shown.size() == 2) {
            EXPECT_EQ(shown[1].id_group, 5);
            EXPECT_EQ(shown[1].name, entered.name);
            EXPECT_EQ(shown[1].s_acc_prc, 9);
        }
        // The lock has to be released before the group is deleted below, or the clean-up would
        // itself run into the conflict.
        if (!c.committed)
            tr.rollback();
        EXPECT_EQ(rows(clients), before) << "nothing stored";
        EXPECT_EQ(zag().field(QStringLiteral("ID_PRED")).toInt(), c.newClient ? 0 : 1);
        // The entered 9 must not reach the order either, since the client it belongs to was not
        // stored.
        EXPECT_EQ(zag().field(QStringLiteral("S_ACC_PRC")).toDouble(), 0);
        exec(QStringLiteral("delete from spr_pred_group"));
        m_data.CommitWork();
    }
}

// The cases build on each other: each one repairs the field the previous message complained about,
// so the next message shows which check comes next. Reordering or removing a case changes the
// results of those after it.
TEST_F(AccZagEdit, OkChecksInTheirOrder)
{
    TAccZagEdit editor(m_data, zag(), 1, windows);
    editor.Open();
    // With both rights off, a missing client and a discount outside its limits are refused. The
    // limits are 2 to 10 for products and at least 1.5 for jobs.
    m_data.Rights[Right::UnlimitedDiscounts] = false;
    m_data.Rights[Right::AccountWithoutClient] = false;
    m_data.MaxSaleIzd = 10;
    m_data.MinSaleIzd = 2;
    m_data.MaxSale = 0;
    m_data.MinSaleJob = 1.5;
    // Number 6 of department 1 is taken in 2026 by order 2 and in 2025 by order 3, but is free in
    // 2024, so uniqueness goes by year. The limits themselves are allowed: 2 and 10 pass for
    // products where 0 and 10.5 do not. S_ACC_PRC at 99 passes with MaxSale at 0, so 0 there sets
    // no ceiling.
    struct Case
    {
        const char *field;
        QVariant value;
        QString message; // empty: accepted
    } cases[] = {
        {"DEPNO", QVariant(), msg(MsgId::HeaderEnterDepartment)},
        {"DEPNO", 1, msg(MsgId::HeaderEnterNumber)},
        {"DOCNUM", 6, msg(MsgId::HeaderEnterDate)},
        {"DOCDATE", QDate(2026, 5, 1), msg(MsgId::HeaderNumberExists)},
        {"DOCDATE", QDate(2024, 5, 1), msg(MsgId::HeaderClientRequired)},
        {"ID_PRED", 2, msg(MsgId::HeaderProductDiscountBelowMin) + QStringLiteral(" ( 2% )")},
        {"S_IZD_PRC", 2, msg(MsgId::HeaderJobDiscountBelowMin) + QStringLiteral(" ( 1.5% )")},
        {"S_JOB_PRC", 1.5, QString()},
        {"S_IZD_PRC", 10.5, msg(MsgId::HeaderProductDiscountAboveMax) + QStringLiteral(" ( 10% )")},
        {"S_IZD_PRC", 10, QString()},
        {"S_ACC_PRC", 99, QString()},
    };
    // Number and date are emptied together before the loop, while the first case empties the
    // department. The first message then shows that the department is checked ahead of both.
    zag().setField(QStringLiteral("DOCNUM"), QVariant());
    zag().setField(QStringLiteral("DOCDATE"), QVariant());
    for (const Case &c : cases) {
        zag().setField(QLatin1String(c.field), c.value);
        boxes.clear();
        EXPECT_EQ(editor.CanClose(), c.message.isEmpty()) << c.field;
        EXPECT_EQ(boxes.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.field;
    }
    m_data.Rights[Right::UnlimitedDiscounts] = true;
    zag().setField(QStringLiteral("S_IZD_PRC"), 90);
    EXPECT_TRUE(editor.CanClose()) << "right 12 lifts the limits";
}

// Another workstation deletes the counterparty chosen in the window (its
// book sees no order of it yet): OK must not write an order whose customer is
// gone, and once OK has passed the counterparty stays until the order is in.
TEST_F(AccZagEdit, ACounterpartyDeletedElsewhereIsNotWrittenIntoTheOrder)
{
    struct Case
    {
        const char *name;
        bool committed;
        QString message;
    } cases[] = {
        {"deleted", true, msg(MsgId::HeaderClientNotFound)},
        {"being deleted", false, msg(MsgId::DbErrorLockConflict)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A row of its own for each case, committed so that the other connection can see and
        // delete it.
        exec(QStringLiteral("insert into spr_pred (id_pred, name) values (7, 'Сидоров')"));
        m_data.CommitWork();
        TAccZagEdit editor(m_data, zag(), 1, windows);
        editor.Open();
        zag().setField(QStringLiteral("ID_PRED"), 7);
        {
            // The uncommitted deletion must still be pending when CanClose() runs, so the check
            // sits inside this block. Leaving the block ends the other workstation's hold, and
            // only then can row 7 be deleted here.
            fb::Connection other(s_db->params());
            fb::Transaction tr(other);
            fb::Query del(tr, QStringLiteral("delete from spr_pred where id_pred = 7"));
            del.execute();
            if (c.committed)
                tr.commit();
            boxes.clear();
            // The editor has to look in the table at the moment of OK: the client existed when it
            // was chosen, and the dataset row alone cannot show that it is gone.
            EXPECT_FALSE(editor.CanClose());
            EXPECT_EQ(boxes.texts(), QStringList{c.message});
        }
        exec(QStringLiteral("delete from spr_pred where id_pred = 7"));
        m_data.CommitWork();
    }

    // Counterparty 2 passes OK; until the order is written the other
    // workstation cannot take it away.
    zag().setField(QStringLiteral("ID_PRED"), 2);
    TAccZagEdit editor(m_data, zag(), 1, windows);
    editor.Open();
    boxes.clear();
    ASSERT_TRUE(editor.CanClose()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    fb::Connection other(s_db->params());
    {
        fb::Transaction tr(other);
        fb::Query del(tr, QStringLiteral("delete from spr_pred where id_pred = 2"));
        // CanClose() has left the counterparty's row locked, so a deletion from another connection
        // fails instead of slipping in between the check and the post.
        EXPECT_THROW(del.execute(), fb::Error);
    }
    zag().post();
    EXPECT_EQ(scalar(QStringLiteral("select id_pred from doc_acc_zag where id_doc = 1")).toInt(), 2);
    fb::Transaction tr(other);
    // Selecting with lock succeeds only if no other transaction holds the row, so it shows that
    // the post released it without having to delete anything.
    fb::Query held(tr, QStringLiteral("select id_pred from spr_pred where id_pred = 2 with lock"));
    held.execute();
    EXPECT_TRUE(held.next()) << "free again once the order is written";
}

// The same for a status, house type, letterhead or currency chosen in the
// window: their books refuse to delete a row that an order holds, but see no
// order of it until this one is written.
TEST_F(AccZagEdit, ABookRowDeletedElsewhereIsNotWrittenIntoTheOrder)
{
    // Each entry names the order's field and the table and key it refers to. The same steps run
    // for all of them, so a further reference of this kind needs only another entry.
    const struct
    {
        const char *field, *table, *key;
    } books[] = {
        {"STATUS", "spr_status", "id_status"},
        {"TYP_DOMA", "spr_tip_doms", "id_tip"},
        {"ID_BLANK", "spr_blank", "id_blank"},
        {"ID_VAL", "spr_val", "id_val"},
    };
    // As with counterparties, a finished deletion and one still pending give different messages,
    // and both have to stop OK.
    const struct
    {
        const char *name;
        bool committed;
        QString message;
    } deletes[] = {
        {"deleted", true, msg(MsgId::MainRowNotFound)},
        {"being deleted", false, msg(MsgId::DbErrorLockConflict)},
    };
    for (const auto &book : books) {
        const QString table = QLatin1String(book.table), key = QLatin1String(book.key);
        for (const auto &d : deletes) {
            SCOPED_TRACE(std::string(book.field) + " " + d.name);
            exec(QStringLiteral("insert into %1 (%2, name) values (77, 'Другой')").arg(table, key));
            m_data.CommitWork();
            TAccZagEdit editor(m_data, zag(), 1, windows);
            editor.Open();
            // Kept so that the field can be put back after the case. The order would otherwise go
            // on pointing at the deleted key 77, and a later CanClose() could refuse it for that
            // instead of for the book under test.
            const QVariant before = zag().field(QLatin1String(book.field));
            zag().setField(QLatin1String(book.field), 77);
            {
                fb::Connection other(s_db->params());
                fb::Transaction tr(other);
                // Runs after the value was chosen and before OK, the interval in which the book's
                // own check sees no order using the row.
                fb::Query(tr, QStringLiteral("delete from %1 where %2 = 77").arg(table, key)).execute();
                if (d.committed)
                    tr.commit();
                boxes.clear();
                EXPECT_FALSE(editor.CanClose());
                EXPECT_EQ(boxes.texts(), QStringList{d.message});
            }
            zag().setField(QLatin1String(book.field), before);
            exec(QStringLiteral("delete from %1 where %2 = 77").arg(table, key));
            m_data.CommitWork();
        }
    }

    // A status that passes OK stays until the order is written.
    exec(QStringLiteral("insert into spr_status (id_status, name) values (78, 'Замер')"));
    m_data.CommitWork();
    TAccZagEdit editor(m_data, zag(), 1, windows);
    editor.Open();
    zag().setField(QStringLiteral("STATUS"), 78);
    boxes.clear();
    ASSERT_TRUE(editor.CanClose()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    fb::Connection other(s_db->params());
    {
        fb::Transaction tr(other);
        fb::Query del(tr, QStringLiteral("delete from spr_status where id_status = 78"));
        // The lock taken by CanClose() covers the status too, and lasts until the post below.
        EXPECT_THROW(del.execute(), fb::Error);
    }
    zag().post();
    EXPECT_EQ(scalar(QStringLiteral("select status from doc_acc_zag where id_doc = 1")).toInt(), 78);
    fb::Transaction tr(other);
    fb::Query held(tr, QStringLiteral("select id_status from spr_status where id_status = 78 with lock"));
    held.execute();
    EXPECT_TRUE(held.next()) << "free again once the order is written";
}

// Adds an order through the journal, with a callback in place of the window. The rate is taken for
// the base currency as of today, and CanClose() refuses the order if it is 0.
TEST_F(AccZagEdit, ANewOrderWithoutARateOfItsCurrencyIsRefused)
{
    // SetUp left order 1 in edit state, while this test needs the dataset free for a new row.
    zag().cancel();
    // A fixed date decides which rates count as present and which as future, so the result does
    // not depend on the day the test runs.
    m_journal->Today = [] { return QDate(2026, 3, 10); };
    // Removes the constant however the test ends, so it cannot influence the tests that follow.
    const auto restore = qScopeGuard([this] { exec(QStringLiteral("delete from spr_const where name = 'VAL_BASE'")); });
    struct Case
    {
        int valBase; // 0: the constant is missing
        double kurs;
        bool accepted;
    } cases[] = {
        {0, 0, false}, // a fresh database: no base currency
        {3, 0, false}, // a base currency whose only rate lies in the future
        {2, 100, true},
    };
    for (const Case &c : cases) {
        exec(QStringLiteral("delete from spr_const where name = 'VAL_BASE'"));
        if (c.valBase != 0)
            exec(QStringLiteral("insert into spr_const (name, i_value) values ('VAL_BASE', :v)"), {{"v", c.valBase}});
        const int orders = scalar(QStringLiteral("select count(*) from doc_acc_zag")).toInt();
        // Starts at -1, which is not a possible result, so an expected 0 also proves that the
        // callback ran and read the field.
        double kurs = -1;
        m_journal->Windows.EditAccZag = [&](Dataset &z, bool isNew) {
            EXPECT_TRUE(isNew);
            // A client is filled in so that a missing one cannot be the reason for the refusal.
            z.setField(QStringLiteral("ID_PRED"), 1);
            kurs = z.field(QStringLiteral("KURS")).toDouble();
            // Id 0 marks an order that is not stored yet.
            TAccZagEdit editor(m_data, z, 0, windows);
            editor.Open();
            boxes.clear();
            return editor.CanClose();
        };
        EXPECT_EQ(m_journal->AAccAddExecute(), c.accepted) << c.valBase;
        EXPECT_EQ(kurs, c.kurs) << c.valBase;
        EXPECT_EQ(boxes.texts(), c.accepted ? QStringList() : QStringList{msg(MsgId::HeaderRateMissing)}) << c.valBase;
        // Counted afresh for each case, because the accepted one adds a row.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_zag")).toInt(), orders + (c.accepted ? 1 : 0))
            << "a refused order leaves nothing behind";
    }
}

// Drives the real window: first what it shows and enables for the row and the user's rights, then
// a number in use, then discounts typed on the second page.
TEST_F(AccZagEdit, TheWindowShowsTheRowAndMarksANumberInUse)
{
    // A caption in the settings is what makes this extra field appear. CalData1 has none here and
    // stays hidden.
    const TSettingsScope field([](TSettings &s) { s.ACC_USERSTR1 = QStringLiteral("Замерщик"); });
    zag().setField(QStringLiteral("ID_PRED"), 1);
    zag().setField(QStringLiteral("KOMMENT"), QStringLiteral("балкон"));
    zag().setField(QStringLiteral("USERSTR1"), QStringLiteral("Иванов"));
    zag().setField(QStringLiteral("S_IZD_PRC"), 10);
    m_data.Rights[Right::ChangeAccountDate] = false;
    m_data.Rights[Right::ProductDiscountPercent] = false;
    TFrmEDocAccZag window(m_data, zag(), 1, windows);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.cxDBSpinEdit1->text(), QStringLiteral("5"));
    EXPECT_EQ(window.cmbPred->currentText(), QStringLiteral("ООО Окна"));
    EXPECT_EQ(window.cxDBTextEdit2->text(), QStringLiteral("балкон"));
    EXPECT_TRUE(window.EStr1->isVisibleTo(&window));
    EXPECT_EQ(window.LStr1->text(), QStringLiteral("Замерщик"));
    EXPECT_FALSE(window.CalData1->isVisibleTo(&window));
    EXPECT_FALSE(window.cxDBDateEdit2->isEnabled()) << "the order date takes right 24";
    EXPECT_FALSE(window.cxDBSpinEdit2->isEnabled()) << "the department never changes here";
    EXPECT_FALSE(window.ESIzd->isEnabled());
    EXPECT_TRUE(window.ESAcc->isEnabled());
    // 10 % of 250 comes off 300. The text is compared in the user's locale, as the decimal sign
    // depends on it.
    EXPECT_EQ(window.ESymaAcc->text(), QLocale().toString(275.0, 'f', 2));

    // Number 6 of 2026 in this department belongs to order 2. The warning has to appear while
    // typing, and the OK action has to refuse even when called directly past its disabled state.
    window.cxDBSpinEdit1->clear();
    QTest::keyClicks(window.cxDBSpinEdit1, QStringLiteral("6"));
    EXPECT_TRUE(window.LAccNot->isVisible());
    EXPECT_FALSE(window.AOk->isEnabled());
    EXPECT_FALSE(window.AOkExecute());
    // The key is added to the 6, giving 67, which is free, so the warning goes as soon as the
    // number changes.
    QTest::keyClick(window.cxDBSpinEdit1, Qt::Key_7);
    EXPECT_FALSE(window.LAccNot->isVisible());
    EXPECT_TRUE(window.AOk->isEnabled());
    EXPECT_EQ(zag().field(QStringLiteral("DOCNUM")).toInt(), 67);

    // A percent typed and left: its sum goes, the total follows.
    window.PageControl->setCurrentIndex(1);
    window.ESAccSyma->setText(QStringLiteral("3"));
    // setText() resets the modified mark of a line edit, so it is set by hand to make this look
    // like typed input before the signal is sent.
    window.ESAccSyma->setModified(true);
    emit window.ESAccSyma->editingFinished();
    EXPECT_EQ(zag().field(QStringLiteral("S_ACC_SYMA")).toDouble(), 3);
    EXPECT_EQ(window.ESymaAcc->text(), QLocale().toString(272.0, 'f', 2));
    // The 10 is typed but the edit is never left, as when the user presses Enter straight away.
    // AOkExecute() has to bring the pending value into the row itself, and doing so also clears
    // the sum of 3.
    window.ESAcc->setFocus();
    QTest::keyClicks(window.ESAcc, QStringLiteral("10"));
    EXPECT_TRUE(window.AOkExecute());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(zag().field(QStringLiteral("S_ACC_PRC")).toDouble(), 10) << "the value being typed reached its field";
    EXPECT_EQ(zag().field(QStringLiteral("S_ACC_SYMA")).toDouble(), 0);
}

// The mounting percent and the rate take figures only: a letter typed among
// them is refused instead of emptying the field.
TEST_F(AccZagEdit, TheMountingPercentAndTheRateTakeOnlyFigures)
{
    TFrmEDocAccZag window(m_data, zag(), 1, windows);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Letters are dropped wherever they stand, comma and point both serve as the decimal sign, and
    // the blank in 1 000,25 is left out, giving 1000.25.
    struct Case
    {
        QLineEdit *edit;
        const char *field;
        QString typed;
        double stored;
    } cases[] = {
        {window.cxDBCalcEdit3, "PRC_MONT", QStringLiteral("x1,5"), 1.5},
        {window.cxDBCalcEdit3, "PRC_MONT", QStringLiteral("12a"), 12},
        {window.cxDBCalcEdit4, "KURS", QStringLiteral("abc2.5"), 2.5},
        {window.cxDBCalcEdit4, "KURS", QStringLiteral("1 000,25"), 1000.25},
    };
    for (const Case &c : cases) {
        c.edit->setFocus();
        c.edit->clear();
        QTest::keyClicks(c.edit, c.typed);
        // Sent directly, so the value is stored without the focus having to move to another
        // widget.
        emit c.edit->editingFinished();
        EXPECT_DOUBLE_EQ(zag().field(QLatin1String(c.field)).toDouble(), c.stored) << c.typed.toStdString();
        EXPECT_FALSE(zag().field(QLatin1String(c.field)).isNull()) << c.typed.toStdString();
    }
    window.reject();
}

// The keyboard walks through a date edit and on, also through an empty date
// ("Дата готовности" of a new order) that shows no sections; Shift+Tab walks
// back the same way.
TEST_F(AccZagEdit, TabLeavesADateEditWithOrWithoutADate)
{
    // Both directions are tried with and without a date, since an empty edit has no sections for
    // the key to step through and must let it pass on at once.
    struct Case
    {
        QDate date;
        Qt::Key key;
        const char *expectedNext;
    } cases[] = {
        {QDate(), Qt::Key_Tab, "cmbVidGot"},
        {QDate(2026, 2, 20), Qt::Key_Tab, "cmbVidGot"},
        {QDate(), Qt::Key_Backtab, "cxDBDateEdit2"},
        {QDate(2026, 2, 20), Qt::Key_Backtab, "cxDBDateEdit2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + (c.key == Qt::Key_Tab ? " Tab" : " Shift+Tab"));
        zag().setField(QStringLiteral("FINDATE"), c.date.isValid() ? QVariant(c.date) : QVariant());
        TFrmEDocAccZag window(m_data, zag(), 1, windows);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The focus reason matters: entering by Shift+Tab starts a date edit at its last section,
        // so walking back has to cross all of them as it does for a user.
        window.cxDBDateEdit1->setFocus(c.key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        ASSERT_TRUE(window.cxDBDateEdit1->hasFocus());
        // A date edit takes one key per section it has (day, month, year).
        for (int press = 0; press < 4 && window.cxDBDateEdit1->hasFocus(); ++press)
            QTest::keyClick(QApplication::focusWidget(), c.key);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Compared by object name, so a failure says which widget took the focus instead.
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.expectedNext);
        window.reject();
    }
}

// Tab walks the first page from top to bottom as it is laid out: the
// counterparty's three buttons right after its list, not after "Статус".
TEST_F(AccZagEdit, TabWalksTheMainPageInTheOrderItIsLaidOut)
{
    TFrmEDocAccZag window(m_data, zag(), 1, windows);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // As for a user with the right to choose and change counterparties.
    for (QAction *action : {window.ASelectPred, window.ANewPred, window.APredMod})
        action->setEnabled(true);
    QStringList expected;
    // The expected order is written out by hand from the page's layout. Names that are hidden or
    // disabled for this user and these settings are left out below, as Tab skips them too.
    for (const char *name : {"cxDBSpinEdit1", "cxDBSpinEdit2", "cxDBDateEdit2", "cxDBDateEdit1", "cmbVidGot", "cmbPred",
                             "BtnASelectPred", "BtnANewPred", "BtnAPredMod", "cxDBTextEdit1", "cmbTipDoma",
                             "cxDBTextEdit2", "cxDBLookupComboBox4", "cxDBCalcEdit3", "cxDBLookupComboBox1",
                             "cxDBCalcEdit4", "cxDBTextEdit3", "CalData1", "CalData2", "CalData3", "EStr1",
                             "cmbStatus"}) {
        QWidget *w = window.findChild<QWidget *>(QLatin1String(name));
        ASSERT_TRUE(w) << name;
        if (w->isVisible() && w->isEnabled())
            expected << QLatin1String(name);
    }
    window.cxDBSpinEdit1->setFocus(Qt::TabFocusReason);
    QStringList walked;
    // Walks until the focus leaves the current page. The limit of 60 keeps a focus chain that runs
    // in a circle, or a widget that swallows Tab, from hanging the test.
    for (int press = 0; press < 60 && QApplication::focusWidget() &&
                        window.PageControl->currentWidget()->isAncestorOf(QApplication::focusWidget());
         ++press) {
        const QString name = QApplication::focusWidget()->objectName();
        // A date edit keeps the focus for several presses, one per section, so a name repeated in
        // succession is noted once.
        if (walked.isEmpty() || walked.last() != name)
            walked << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    window.reject();
}

// Fills the header with sample values and saves a picture of each of the two pages. It checks that
// the pictures can be made and written, not what they look like.
TEST_F(AccZagEdit, Screenshot)
{
    exec(QStringLiteral("insert into spr_blank (id_blank, name) values (1, 'Основной бланк')"));
    zag().setField(QStringLiteral("ID_PRED"), 1);
    zag().setField(QStringLiteral("ID_BLANK"), 1);
    zag().setField(QStringLiteral("ID_VAL"), 1);
    zag().setField(QStringLiteral("KURS"), 1);
    zag().setField(QStringLiteral("DOG_NO"), QStringLiteral("Д-15/26"));
    zag().setField(QStringLiteral("KOMMENT"), QStringLiteral("Окна в коттедж"));
    zag().setField(QStringLiteral("ADRES_DEST"), QStringLiteral("пос. Лесной, 12"));
    zag().setField(QStringLiteral("FINDATE"), QDate(2026, 2, 20));
    zag().setField(QStringLiteral("PRC_MONT"), 10);
    zag().setField(QStringLiteral("S_IZD_PRC"), 5);
    TFrmEDocAccZag window(m_data, zag(), 1, windows);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTemporaryDir temp;
    // With the variable set the pictures stay in that folder for viewing; otherwise they go into a
    // temporary one that is removed at the end of the test.
    const QString folder = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR") : temp.path();
    for (int page = 0; page < 2; ++page) {
        window.PageControl->setCurrentIndex(page);
        const QImage picture = window.grab().toImage();
        EXPECT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("header_editor_%1.png").arg(page))));
    }
    window.reject();
    // The edit is dropped before the blank is deleted, as the row being edited refers to it.
    zag().cancel();
    exec(QStringLiteral("delete from spr_blank"));
}

} // namespace
