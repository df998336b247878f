/*
 * Drives the side pages of an order (accessories, jobs, payments, crew movements, files) and the
 * journal's footer sums over a test database. The fixture opens the journal, builds the pages on
 * it and replaces the dialogs, the clock and the recalculation with its own functions. A typical
 * test fills `set`, queues a message box answer, calls an action, then checks `given`, the
 * counters, the recorded messages and the stored rows. Actions work on the journal's current order
 * and on the page's current or selected rows, so rows changed by plain SQL are followed by a
 * refresh or Reopen before the action.
 */
#include "core/Consts.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "orders/AccJournal.h"
#include "orders/AccJournalTotals.h"
#include "orders/AccSide.h"
#include "orders/AccSums.h"
#include "orders/dialogs/FrmEDocAccPlat.h"
#include "orders/dialogs/FrmFileView.h"
#include "tests/orders/OrderOpsFixture.h"
#include "orders/EventScripts.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <optional>

namespace {

// A fixed day handed to the pages through their Today hook, so the dates they propose can be
// compared exactly whenever the tests run.
const QDate kToday(2026, 5, 15);

// The red block covers a quarter of each side: for 80 x 40 it is x 0..19 and y 0..9. Later pixel
// checks stay well inside the turned block, away from its blurred edges.
QByteArray jpeg(int w, int h)
{
    // Red in the top left corner, the rest white, to see where a turn puts it.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < h / 4; ++y)
        for (int x = 0; x < w / 4; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return out;
}

// JPEG is lossy, so red does not come back as exactly (255, 0, 0) and is matched by thresholds.
// White fails on green and blue, which are far above 80.
bool reddish(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}

} // namespace

// The side pages of an order of ivanov's (1001, 2 lines of 2 and 3 products)
// and one of petrov's (1002), over the journal, with every right until a
// test takes some away. The dialogs are stand-ins that record the row they
// were given and answer as told.
class AccSideTest : public OrderOpsTest
{
protected:
    void SetUp() override
    {
        // The base goes first: exec, order and m_data, all used below, are inherited from it.
        OrderOpsTest::SetUp();
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, tip_razmer, massa, h_prof) "
                            "values (9501, 'AK1', 'Откос', 5, 2, 1.5, 150)"));
        // Has the same h_prof of 150 as 9501 but another tip_razmer, so a proposed height of 0 for
        // this material comes from its kind and not from a missing profile height.
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, tip_razmer, massa, h_prof) "
                            "values (9502, 'AK2', 'Отлив', 5, 1, 0.5, 150)"));
        exec(QStringLiteral("insert into spr_mat (id_mat, art, name, tip_mat, tip_razmer, massa) "
                            "values (9503, 'J1', 'Монтаж', 8, 0, 0)"));
        order(1001, 0, 1, QStringLiteral("2026-05-10"));
        order(1002, 0, 2, QStringLiteral("2026-05-11"), QStringLiteral("petrov"));
        // A rate other than 1 makes it visible whether a new line took the order's rate: a job at
        // 7 adds 14 to the total, not 7.
        exec(QStringLiteral("update doc_acc_zag set kurs = 2 where id_doc = 1001"));
        // The two lines give 2 x 100 + 3 x 50 = 350, the base of nearly all the totals expected
        // below. Their prices enter the total as they stand, without the rate of 2.
        line(1001, 2001, 1, 2, 100);
        line(1001, 2002, 2, 3, 50);
        m_data.Rights.fill(true);

        journal = std::make_unique<TAccJournal>(m_data, noWindow);
        // The user is set before the period is opened, here and in the footer test, so that the
        // rows read are already those this user may see.
        journal->SetUser(true, m_data.UserName);
        journal->OpenPeriod(QDate(2026, 1, 1), QDate(2026, 12, 31));
        pages = std::make_unique<TAccSidePages>(m_data, *journal);
        pages->Today = [] { return kToday; };
        // Counts the calls and still runs the real recalculation in the transaction it is given,
        // so tests can check both how often totals are recomputed and what they come to.
        pages->RecalcZag = [this](fb::Transaction &tr, int idDoc) {
            ++recalcs;
            RecalcAccZagSyma(tr, TEventScriptHooks{}, idDoc);
        };
        pages->Windows.EditAks = [this](Dataset &row, int) { return dialog(row); };
        pages->Windows.EditJob = [this](Dataset &row) { return dialog(row); };
        pages->Windows.EditPlat = [this](Dataset &row, int) { return dialog(row); };
        pages->Windows.EditMove = [this](Dataset &row, int, bool fromCloud) {
            movedFromCloud = fromCloud;
            return dialog(row);
        };
        pages->Open();
        // The pages take their order from the journal's current row, so a test starts on 1001
        // unless it locates another.
        ASSERT_TRUE(journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1001));
    }
    void TearDown() override
    {
        // The pages were built over the journal and must go before it.
        pages.reset();
        journal.reset();
        // Covers the three materials added in SetUp, which inserts the same numbers again for the
        // next test.
        exec(QStringLiteral("delete from spr_mat where id_mat > 9500"));
        OrderOpsTest::TearDown();
    }

    // Each product has an area of 1.5 and a perimeter of 5, which the footer test multiplies by
    // the quantity. `zena` is the price of one product.
    void line(int idDoc, int idStr, int ordno, int kol, double zena)
    {
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, zena_exp, zena_seb, kurs, "
                            "f_sqrt, perimetr) values (:d, :s, :o, 0, :k, :z, 0, 2, 1.5, 5)"),
             {{"d", idDoc}, {"s", idStr}, {"o", ordno}, {"k", kol}, {"z", zena}});
    }
    void aks(int idOper, const char *isCad, double zena)
    {
        exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, kol, koeff, zena_exp, "
                            "zena_seb, kurs, is_cad) values (1001, :o, 2001, 9502, 1, 1, :z, 0, 1, :c)"),
             {{"o", idOper}, {"z", zena}, {"c", QString::fromLatin1(isCad)}});
    }
    // The dialog stand-in: remembers the row as it was given, sets what the
    // test asks, answers OK or Cancel.
    bool dialog(Dataset &row)
    {
        ++dialogs;
        given.clear();
        // The row is copied before `set` is applied, so `given` holds the defaults the page
        // proposed and not the values the test typed.
        for (const QString &name : row.fieldNames())
            given.insert(name, row.field(name));
        for (auto it = set.begin(); it != set.end(); ++it)
            row.setField(it.key(), it.value());
        // The fields in `set` have been written even when the answer is Cancel, so a cancelled
        // call also shows that the page drops a half-edited row.
        return answer;
    }
    // Reads the total stored in the database, not the journal's row, which may hold an older value
    // until it is refreshed.
    double zagSyma(int idDoc = 1001)
    {
        return scalar(QStringLiteral("select syma from doc_acc_zag where id_doc = :d"), {{"d", idDoc}}).toDouble();
    }

    // The settings of the accessory side, as they were before the test.
    const TSettingsScope m_settings{[](TSettings &s) {
        // Both settings start switched off so that they cannot influence the defaults; a test that
        // needs one opens a nested scope of its own.
        s.AUTO_FILTER_MAT = false;
        s.AKS_DEFAULT_WIDTH = false;
    }};
    const TEventScriptHooks noWindow; // the journal has no main window
    std::unique_ptr<TAccJournal> journal;
    std::unique_ptr<TAccSidePages> pages;
    // Counts only recalculations made through pages->RecalcZag. Direct calls of RecalcAccZagSyma
    // in the tests do not raise it.
    int recalcs = 0;
    int dialogs = 0;
    bool answer = true;
    bool movedFromCloud = false;
    QVariantMap given;
    // Stays in force for later dialogs of the same test until it is assigned again.
    QVariantMap set;
    MsgRecorder box;
};

// Checks the row offered to the dialog, then the row stored, then the order's total, for each
// combination of setting, material and current product line. A cancelled dialog at the end must
// change nothing.
TEST_F(AccSideTest, NewAccessoryLineTakesItsDefaultsAndRecomputesTheOrder)
{
    // h is the material's profile height only for area materials with the setting on.
    struct Case
    {
        bool defaultWidth;
        int idMat;
        bool onLine;
        double h;
    };
    // The first case differs from each of the others in one value: the setting off or a material
    // of another kind gives height 0, while having no product line leaves the height at 150.
    const Case cases[] = {{true, 9501, true, 150}, {false, 9501, true, 0}, {true, 9502, true, 0}, {true, 9501, false, 150}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.defaultWidth << " " << c.idMat << " " << c.onLine);
        // Lives for one pass of the loop, so the next case starts from the fixture's setting
        // again.
        const TSettingsScope width([&](TSettings &s) { s.AKS_DEFAULT_WIDTH = c.defaultWidth; });
        ASSERT_TRUE(journal->QSpDocAccCnt.locate(QStringLiteral("ID_STR"), 2002));
        if (!c.onLine)
            exec(QStringLiteral("delete from doc_acc_cnt where id_doc = 1001"));
        journal->RefreshAccCnt();
        // The dialog claims IS_CAD = "T" on purpose: the page has to store "F" all the same.
        set = {{"ZENA_EXP", 10.0}, {"KOEFF", 1.0}, {"IS_CAD", QStringLiteral("T")}};
        ASSERT_TRUE(pages->AAksAddMat(c.idMat));
        EXPECT_EQ(given.value("ID_STR").toInt(), c.onLine ? 2002 : 0);
        EXPECT_EQ(given.value("W").toDouble(), 0);
        EXPECT_EQ(given.value("H").toDouble(), c.h);
        EXPECT_EQ(given.value("S_NOT").toInt(), 0);
        // The count follows the current product line: 2002 has 3 products, so CNT and KOL are both
        // 3. Without a line both fall back to 1.
        EXPECT_EQ(given.value("CNT").toInt(), c.onLine ? 3 : 1);
        EXPECT_EQ(given.value("KOL").toDouble(), c.onLine ? 3 : 1);
        EXPECT_EQ(given.value("KURS").toDouble(), 2);
        EXPECT_EQ(given.value("IS_CAD").toString(), QStringLiteral("F"));
        const auto stored = rows(QStringLiteral("select id_str, w, massa, is_cad, id_oper from doc_acc_cnt_aks "
                                                "where id_doc = 1001 order by id_oper desc"));
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_TRUE(stored[0][1].isNull()) << "a width of 0 is stored as NULL";
        // The mass comes from the material's book entry and is not entered in the dialog.
        EXPECT_EQ(stored[0][2].toDouble(), c.idMat == 9501 ? 1.5 : 0.5);
        EXPECT_EQ(stored[0][3].toString(), QStringLiteral("F")) << "a hand-made line is never a CAD line";
        // The lines' 350 and 10 a piece at the order's rate 2.
        ASSERT_EQ(stored.size(), 1);
        // On a line this is 350 + 10 x 3 x 2 = 410; with the lines deleted it is 10 x 1 x 2 = 20.
        EXPECT_DOUBLE_EQ(zagSyma(), (c.onLine ? 350 : 0) + 10 * (c.onLine ? 3 : 1) * 2);
        EXPECT_DOUBLE_EQ(journal->QSpDocAccZag.field(QStringLiteral("SYMA")).toDouble(), zagSyma()) << "journal row";
        // Puts the starting rows back for the next case, as one case has removed the product
        // lines, then has the journal and the pages read them again.
        exec(QStringLiteral("delete from doc_acc_cnt_aks"));
        exec(QStringLiteral("delete from doc_acc_cnt"));
        line(1001, 2001, 1, 2, 100);
        line(1001, 2002, 2, 3, 50);
        journal->RefreshAccCnt();
        pages->Reopen();
    }

    // Cancelled: nothing written, nothing left in the page.
    answer = false;
    // Taken as it stands and not as a fixed number: the product lines were just restored by SQL,
    // without a recalculation.
    const double before = zagSyma();
    EXPECT_FALSE(pages->AAksAddMat(9501));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt_aks")).toInt(), 0);
    EXPECT_EQ(pages->QSpDocAccAks.rowCount(), 0);
    EXPECT_DOUBLE_EQ(zagSyma(), before);
}

// A line with IS_CAD = "T" is refused for change with a message and no dialog, yet it can be
// deleted after the usual question.
TEST_F(AccSideTest, AccessoryLinesFromTheEditorAreDeletedButNotChanged)
{
    aks(1, "T", 10);
    pages->Reopen();
    EXPECT_FALSE(pages->AAksModExecute());
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Данный аксессуар редактируется из CAD-системы.")});

    box.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(pages->AAksDelExecute());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt_aks")).toInt(), 0);
}

TEST_F(AccSideTest, ChangingAHandMadeAccessoryRecomputesTheTotals)
{
    aks(1, "F", 10);
    // Brings the stored total to 360 first, so the 390 expected later can only follow from the
    // change. The commit ends the transaction before the page works on the order.
    RecalcAccZagSyma(m_data.IBTransaction1, TEventScriptHooks{}, 1001);
    m_data.CommitWork();
    pages->Reopen();
    set = {{"ZENA_EXP", 40.0}};
    ASSERT_TRUE(pages->AAksModExecute());
    EXPECT_DOUBLE_EQ(zagSyma(), 2 * 100 + 3 * 50 + 40);
    // The direct recalculation above is not counted, so this one came from the page.
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from lock_records")).toInt(), 0) << "unlocked";
}

// Runs six accessory and job actions against each reason to refuse. Every one must return false
// with one message, before a chooser or dialog opens, and must leave the number of locks as it
// was.
TEST_F(AccSideTest, GuardsRefuseBeforeAnyDialogAndLeaveNoLock)
{
    aks(1, "F", 10);
    exec(QStringLiteral("insert into doc_acc_job (id_doc, id_oper, id_mat, kol, zena_exp, kurs) "
                        "values (1001, 1, 9503, 1, 5, 1)"));
    int choosers = 0;
    // Stands in for the material book. It never calls the callback, so nothing is chosen and an
    // allowed add ends here without opening the edit dialog.
    pages->Windows.ChooseMat = [&choosers](int, const std::function<void(int)> &) { ++choosers; };
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        QString message; // empty: the edit check's own
    };
    // Kept outside the cases because only the last one takes the lock: its arrange step creates
    // the holder, and the end of each pass releases it.
    std::optional<OtherSessionLock> holder;
    const Case cases[] = {
        {"no right 13", [this] { m_data.Rights[Right::EditAccounts] = false; }, QString()},
        {"ready without right 8",
         [this] {
             m_data.Rights[Right::EditReadyAccount] = false;
             exec(QStringLiteral("update doc_acc_zag set is_fact = 1 where id_doc = 1001"));
         },
         QString()},
        {"someone else's order",
         [this] {
             m_data.Rights[Right::EditOthersAccounts] = false;
             exec(QStringLiteral("update doc_acc_zag set sotr_name = 'petrov' where id_doc = 1001"));
         },
         QStringLiteral("Редактирование разрешено лишь для своих счетов!")},
        {"locked by another user",
         [&holder] { holder.emplace(1001, QStringLiteral("petrov"), QStringLiteral("10:00:00")); },
         QStringLiteral("С этим документом работает пользователь\npetrov с 10:00:00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // The case changed the order by SQL, so the journal's row must be read again before its
        // readiness or owner can be judged.
        journal->RefreshZagRow();
        pages->Reopen();
        box.clear();
        const auto locks = [this] { return scalar(QStringLiteral("select count(*) from lock_records")).toInt(); };
        // Compared with this count and not with 0, because in the last case another session
        // already holds the order.
        const int locksBefore = locks();
        for (bool (TAccSidePages::*action)() :
             {&TAccSidePages::AAksAddExecute, &TAccSidePages::AAksModExecute, &TAccSidePages::AAksDelExecute,
              &TAccSidePages::AJobAddExecute, &TAccSidePages::AJobModExecute, &TAccSidePages::AJobDelExecute})
            EXPECT_FALSE((pages.get()->*action)());
        EXPECT_EQ(choosers, 0);
        EXPECT_EQ(dialogs, 0);
        // Six actions, one message each: a refused action neither stays silent nor goes on to a
        // second question.
        ASSERT_EQ(box.texts().size(), 6);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(box.texts().first(), c.message);
        }
        EXPECT_EQ(locks(), locksBefore);
        // Undoes whatever the case arranged, so that each refusal has one cause.
        m_data.Rights.fill(true);
        exec(QStringLiteral("update doc_acc_zag set is_fact = 0, sotr_name = 'ivanov' where id_doc = 1001"));
        holder.reset();
        exec(QStringLiteral("delete from lock_records"));
    }
    // The accessory and the job inserted at the start survived every refused delete.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt_aks")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_job")).toInt(), 1);

    // Allowed: the book opens under the order's lock, which is gone afterwards.
    journal->RefreshZagRow();
    EXPECT_TRUE(pages->AAksAddExecute());
    EXPECT_EQ(choosers, 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from lock_records")).toInt(), 0);
}

// A multiple delete is one operation: one question, one recalculation, and CAD lines go along with
// hand-made ones.
TEST_F(AccSideTest, ThreeSelectedAccessoriesGoWithOneQuestionAndOneRecalculation)
{
    for (int i = 1; i <= 4; ++i)
        aks(i, i == 2 ? "T" : "F", 10 * i);
    pages->Reopen();
    // Rows 0, 1 and 3 are accessories 1, 2 and 4, of which 2 is a CAD line. Accessory 3, priced
    // 30, remains, which makes the total 350 + 30 = 380.
    pages->QSpDocAccAks.setSelectedRows({0, 1, 3});
    box.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(pages->AAksDelExecute());
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Удалить?")});
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(rows(QStringLiteral("select id_oper from doc_acc_cnt_aks")), (QList<QVariantList>{{3}}));
    EXPECT_DOUBLE_EQ(zagSyma(), 2 * 100 + 3 * 50 + 30);
    EXPECT_EQ(pages->QSpDocAccAks.rowCount(), 1);

    // Answered No: nothing goes.
    pages->QSpDocAccAks.setSelectedRows({0});
    box.queueAnswer(MsgAnswer::No);
    EXPECT_FALSE(pages->AAksDelExecute());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt_aks")).toInt(), 1);
}

// The deletes and the recalculation have to succeed or fail together: when the totals throw, all
// three rows must still be in the table and on the page.
TEST_F(AccSideTest, AFailedMultiDeleteLeavesEveryRow)
{
    for (int i = 1; i <= 3; ++i)
        aks(i, "F", 10);
    pages->Reopen();
    pages->QSpDocAccAks.setSelectedRows({0, 1, 2});
    pages->RecalcZag = [](fb::Transaction &, int) { throw std::runtime_error("totals failed"); };
    box.queueAnswer(MsgAnswer::Yes);
    // The exception does not leave the action: it turns into a false result and a message with its
    // text, recorded beside the delete question.
    EXPECT_FALSE(pages->AAksDelExecute());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_cnt_aks")).toInt(), 3);
    EXPECT_EQ(pages->QSpDocAccAks.rowCount(), 3);
    EXPECT_TRUE(box.texts().contains(QStringLiteral("totals failed")));
}

// Enters a job by its material directly, without the chooser. It is proposed with quantity 1 and
// the order's rate 2, so a price of 7 adds 14 and the total becomes 364.
TEST_F(AccSideTest, NewJobLine)
{
    set = {{"ZENA_EXP", 7.0}};
    ASSERT_TRUE(pages->AAddJobAcc(9503));
    EXPECT_EQ(given.value("KOL").toDouble(), 1);
    EXPECT_EQ(given.value("KURS").toDouble(), 2);
    EXPECT_EQ(rows(QStringLiteral("select id_oper, id_mat, kol from doc_acc_job where id_doc = 1001")),
              (QList<QVariantList>{{1, 9503, 1.0}}));
    EXPECT_DOUBLE_EQ(zagSyma(), 2 * 100 + 3 * 50 + 14);
}

// A line written through its dialog shows at once what its row joins from
// the books (names, article, the product's number), as it shows after the
// page is read again.
TEST_F(AccSideTest, AWrittenLineShowsWhatItsRowJoins)
{
    exec(QStringLiteral("insert into spr_brig (id_brig, name) values (77, 'Бригада 7')"));
    exec(QStringLiteral("insert into spr_brig (id_brig, name) values (78, 'Бригада 8')"));
    exec(QStringLiteral("insert into spr_brig_moves (id_move, name) values (5, 'Замер')"));
    ASSERT_TRUE(journal->QSpDocAccCnt.locate(QStringLiteral("ID_STR"), 2002));
    struct Case
    {
        const char *what;
        std::function<bool()> run;
        Dataset *page;
        QVariantMap set;
        QVariantMap shown;
    };
    // The order of the cases matters: each "changed" case edits the row the "new" case before it
    // has just written and left current. Changing only the material or crew number must bring the
    // new names with it.
    const Case cases[] = {
        {"new accessory", [&] { return pages->AAksAddMat(9501); }, &pages->QSpDocAccAks,
         {{"ZENA_EXP", 10.0}, {"KOEFF", 1.0}},
         {{"ART", QStringLiteral("AK1")}, {"MAT_NAME", QStringLiteral("Откос")}, {"ORDNO", 2}}},
        {"changed accessory", [&] { return pages->AAksModExecute(); }, &pages->QSpDocAccAks, {{"ID_MAT", 9502}},
         {{"ART", QStringLiteral("AK2")}, {"MAT_NAME", QStringLiteral("Отлив")}, {"ORDNO", 2}}},
        {"new job", [&] { return pages->AAddJobAcc(9503); }, &pages->QSpDocAccJob, {{"ZENA_EXP", 7.0}},
         {{"ART", QStringLiteral("J1")}, {"MAT_NAME", QStringLiteral("Монтаж")}}},
        {"changed job", [&] { return pages->AJobModExecute(); }, &pages->QSpDocAccJob, {{"ID_MAT", 9502}},
         {{"ART", QStringLiteral("AK2")}, {"MAT_NAME", QStringLiteral("Отлив")}}},
        {"new movement", [&] { return pages->AReklZagAddExecute(); }, &pages->QSpDocMovesBrig,
         {{"ID_BRIG", 77}, {"ID_VID_MOVE", 5}},
         {{"BRIG_NAME", QStringLiteral("Бригада 7")}, {"VID_MOVE_NAME", QStringLiteral("Замер")}}},
        {"changed movement", [&] { return pages->AReklZagModExecute(); }, &pages->QSpDocMovesBrig, {{"ID_BRIG", 78}},
         {{"BRIG_NAME", QStringLiteral("Бригада 8")}, {"VID_MOVE_NAME", QStringLiteral("Замер")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set = c.set;
        ASSERT_TRUE(c.run()) << box.texts().join(QLatin1Char('|')).toStdString();
        // Compared as text, so that a number such as ORDNO matches whatever numeric type the field
        // returns.
        for (auto it = c.shown.begin(); it != c.shown.end(); ++it)
            EXPECT_EQ(c.page->field(it.key()).toString().toStdString(), it.value().toString().toStdString())
                << it.key().toStdString();
    }
    // The movements point at both books, so they are deleted before them.
    exec(QStringLiteral("delete from doc_moves_brig"));
    exec(QStringLiteral("delete from spr_brig_moves"));
    exec(QStringLiteral("delete from spr_brig"));
}

// Entering, changing and working on someone else's order each need a right of their own. The cases
// remove one right at a time; the readiness of the order is tested separately at the end.
TEST_F(AccSideTest, PaymentRightsReadinessAndOwnership)
{
    // With the orders ready, the readiness rule cannot be what refuses the payment in the cases
    // below.
    exec(QStringLiteral("update doc_acc_zag set is_fact = 1"));
    journal->RefreshZagRow();
    struct Case
    {
        const char *what;
        std::vector<int> without;
        int idDoc;
        bool change;
        QString message;
    };
    const Case cases[] = {
        {"enter without 22", {22}, 1001, false, QStringLiteral("У вас нет прав на ввод оплат.")},
        {"change without 11", {11}, 1001, true, QStringLiteral("У вас нет прав на редактирование оплат.")},
        {"someone else's order", {15}, 1002, false, QStringLiteral("Редактирование разрешено лишь для своих счетов!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_data.Rights.fill(true);
        for (int r : c.without)
            m_data.Rights[r] = false;
        journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), c.idDoc);
        box.clear();
        if (c.change) {
            // Changing and deleting need a payment to act on; without a current row they could
            // fail for a reason other than the missing right.
            exec(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat, syma, not_act) values (:d, 1, 5, 0)"),
                 {{"d", c.idDoc}});
            pages->Reopen();
            EXPECT_FALSE(pages->APlatModExecute());
            EXPECT_FALSE(pages->APlatDelExecute());
        } else {
            EXPECT_FALSE(pages->APlatAddExecute());
        }
        EXPECT_EQ(dialogs, 0);
        ASSERT_FALSE(box.texts().isEmpty());
        EXPECT_EQ(box.texts().first(), c.message);
        exec(QStringLiteral("delete from doc_acc_plat"));
    }

    // Not ready: only with right 31.
    m_data.Rights.fill(true);
    m_data.Rights[Right::EditPaymentsNotReady] = false;
    exec(QStringLiteral("update doc_acc_zag set is_fact = 0"));
    journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1001);
    // Readiness was changed behind the journal's back, so its row is read again before the action
    // checks it.
    journal->RefreshZagRow();
    box.clear();
    EXPECT_FALSE(pages->APlatAddExecute());
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Вы не можете менять оплаты для счета без статуса \"Готов\"")});
    m_data.Rights[Right::EditPaymentsNotReady] = true;
    // The order is still not ready; only the right has been given back, and that alone lets the
    // payment through.
    EXPECT_TRUE(pages->APlatAddExecute());
}

// A payment with not_act = 1 does not reduce the proposed debt: 350 - 300 = 50, not -150.
// AccDebtWithInactive does subtract it, and after the new payment comes to -200, so its result is
// not cut off at zero.
TEST_F(AccSideTest, NewPaymentProposesTheDebt)
{
    // Total 350; 300 paid, 200 more not counted: a debt of 50.
    exec(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat, syma, not_act, docdate) "
                        "values (1001, 901, 300, 0, '2026-05-01')"));
    exec(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat, syma, not_act, docdate) "
                        "values (1001, 902, 200, 1, '2026-05-02')"));
    RecalcAccZagSyma(m_data.IBTransaction1, TEventScriptHooks{}, 1001);
    m_data.CommitWork();
    pages->Reopen();
    // The journal row still shows what it read before; the payment takes today's debt.
    ASSERT_TRUE(pages->APlatAddExecute()) << box.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(given.value("SYMA").toDouble(), 50);
    EXPECT_EQ(given.value("DOCDATE").toDate(), kToday);
    EXPECT_EQ(given.value("VID").toInt(), 0);
    EXPECT_EQ(given.value("NOT_ACT").toInt(), 0);
    EXPECT_EQ(given.value("KOMMENT").toString(), QString());
    // It pays the debt off: the totals and the paid date follow at once.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select syma_dolg from doc_acc_zag where id_doc = 1001")).toDouble(), 0);
    // The order is paid in full on the day the new payment carries, which is the date proposed by
    // the Today hook.
    EXPECT_EQ(scalar(QStringLiteral("select date_full_plat from doc_acc_zag where id_doc = 1001")).toDate(), kToday);
    EXPECT_DOUBLE_EQ(journal->QSpDocAccZag.field(QStringLiteral("SYMA_DOLG")).toDouble(), 0);
    EXPECT_EQ(pages->QSpDocAccPlat.rowCount(), 3);

    // "С учетом неактивных оплат": the total less every payment.
    EXPECT_DOUBLE_EQ(AccDebtWithInactive(m_data.IBTransaction1, 1001), 350 - 300 - 200 - 50);
}

// Uses the real payment dialog on the page's own dataset. The row is put into edit or append state
// first, because the dialog writes its values into it, and is cancelled afterwards so nothing is
// stored.
TEST_F(AccSideTest, PaymentDialogButtonOnlyForANewPayment)
{
    RecalcAccZagSyma(m_data.IBTransaction1, TEventScriptHooks{}, 1001);
    exec(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat, syma, not_act) values (1001, 1, 100, 0)"));
    exec(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat, syma, not_act) values (1001, 2, 50, 1)"));
    pages->Reopen();
    Dataset &plat = pages->QSpDocAccPlat;
    ASSERT_TRUE(plat.locate(QStringLiteral("ID_PLAT"), 1));
    {
        plat.edit();
        // The last argument is 0 for an existing payment, which keeps the "pay all" button
        // disabled; a new payment passes the order's number and gets the button.
        TFrmEDocAccPlat existing(m_data, plat, 0);
        EXPECT_FALSE(existing.BtnAllPlat->isEnabled());
        EXPECT_DOUBLE_EQ(existing.ESyma->value(), 100);
        EXPECT_TRUE(existing.ChkActive->isChecked());
        plat.cancel();
    }
    m_data.Rights[Right::AnyPaymentDate] = false;
    plat.append();
    // 400 is deliberately different from the remaining debt, so the click below visibly replaces
    // it.
    plat.setField(QStringLiteral("SYMA"), 400.0);
    plat.setField(QStringLiteral("NOT_ACT"), 0);
    plat.setField(QStringLiteral("DOCDATE"), kToday);
    TFrmEDocAccPlat fresh(m_data, plat, 1001);
    EXPECT_FALSE(fresh.EDocDate->isEnabled()) << "the date needs right 94";
    ASSERT_TRUE(fresh.BtnAllPlat->isEnabled());
    fresh.BtnAllPlat->click();
    // The button counts the inactive payment of 50 too, giving 200, where the active payment alone
    // would leave 250.
    EXPECT_DOUBLE_EQ(fresh.ESyma->value(), 350 - 100 - 50);
    fresh.ChkActive->setChecked(false);
    fresh.accept();
    EXPECT_DOUBLE_EQ(plat.field(QStringLiteral("SYMA")).toDouble(), 200);
    // The check box is the reverse of the field: unchecked "active" is stored as NOT_ACT = 1.
    EXPECT_EQ(plat.field(QStringLiteral("NOT_ACT")).toInt(), 1);
    EXPECT_EQ(plat.field(QStringLiteral("DOCDATE")).toDate(), kToday);
    plat.cancel();
}

// A movement with a cloud_id_doc came from the cloud: its dialog is opened with the cloud flag
// set, and deleting it is refused. The order's own movements are free of both limits.
TEST_F(AccSideTest, CrewMovements)
{
    // A new movement: today, kind 0, the next number of the order.
    exec(QStringLiteral("insert into doc_moves_brig (id_doc, id_move, fdate, cloud_id_doc) "
                        "values (1001, 4, '2026-05-01', 77)"));
    pages->Reopen();
    ASSERT_TRUE(pages->AReklZagAddExecute());
    EXPECT_EQ(given.value("FDATE").toDateTime().date(), kToday);
    EXPECT_EQ(given.value("ID_VID_MOVE").toInt(), 0);
    EXPECT_FALSE(movedFromCloud);
    // The order already has movement 4, so the new one gets 4 + 1 = 5.
    EXPECT_EQ(scalar(QStringLiteral("select max(id_move) from doc_moves_brig where id_doc = 1001")).toInt(), 5);

    // The cloud's movement: changed without its date and kind, never deleted.
    ASSERT_TRUE(pages->QSpDocMovesBrig.locate(QStringLiteral("ID_MOVE"), 4));
    EXPECT_TRUE(pages->AReklZagModExecute());
    EXPECT_TRUE(movedFromCloud);
    box.clear();
    EXPECT_FALSE(pages->AReklZagDelExecute());
    // The only box shown is the warning, so the delete question is not asked for a movement that
    // cannot go.
    ASSERT_EQ(box.shown().size(), 1);
    EXPECT_EQ(box.shown()[0].text, QStringLiteral("Движения из облака нельзя удалить"));
    EXPECT_EQ(box.shown()[0].caption, QStringLiteral("Предупреждене"));
    EXPECT_EQ(box.shown()[0].icon, MsgIcon::Warning);

    // One of the order's own goes after the question.
    ASSERT_TRUE(pages->QSpDocMovesBrig.locate(QStringLiteral("ID_MOVE"), 5));
    box.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(pages->AReklZagDelExecute());
    // The one left is the cloud's movement 4.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_moves_brig")).toInt(), 1);

    // Someone else's order: only with right 15.
    m_data.Rights[Right::EditOthersAccounts] = false;
    journal->QSpDocAccZag.locate(QStringLiteral("ID_DOC"), 1002);
    box.clear();
    EXPECT_FALSE(pages->AReklZagAddExecute());
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Редактирование разрешено лишь для своих счетов!")});
}

// Covers three files: a real JPEG with a preview, a PDF, and bytes that are no picture under a JPG
// extension. The extensions are written in both cases, "jpg" and "JPG".
TEST_F(AccSideTest, OnlyJpegFilesAreShownAndTurned)
{
    const QByteArray body = jpeg(80, 40);
    const QByteArray preview = jpeg(20, 10);
    exec(QStringLiteral("insert into doc_acc_files (id_doc, id_file, file_name, file_ext, body, preview) "
                        "values (1001, 1, 'plan', 'jpg', :b, :p)"),
         {{"b", body}, {"p", preview}});
    exec(QStringLiteral("insert into doc_acc_files (id_doc, id_file, file_name, file_ext, body) "
                        "values (1001, 2, 'contract', 'PDF', :b)"),
         {{"b", QByteArray("%PDF-1.4")}});
    exec(QStringLiteral("insert into doc_acc_files (id_doc, id_file, file_name, file_ext, body) "
                        "values (1001, 3, 'broken', 'JPG', :b)"),
         {{"b", QByteArray("not a picture")}});
    pages->Reopen();
    Dataset &files = pages->QSpDocAccFiles;

    ASSERT_TRUE(files.locate(QStringLiteral("ID_FILE"), 2));
    EXPECT_FALSE(pages->CanViewFile());
    EXPECT_FALSE(pages->ARotateExecute(true));

    ASSERT_TRUE(files.locate(QStringLiteral("ID_FILE"), 1));
    ASSERT_TRUE(pages->CanViewFile());
    ASSERT_TRUE(pages->ARotateExecute(true));
    // Decodes the picture from the database anew on each call, so the checks see what was stored
    // and not a copy held by the page.
    const auto stored = [this](const char *column) {
        QImage image;
        image.loadFromData(scalar(QStringLiteral("select %1 from doc_acc_files where id_file = 1").arg(QLatin1String(column)))
                               .toByteArray(),
                           "JPG");
        return image;
    };
    QImage turned = stored("body");
    // A quarter turn swaps the sides: 80 x 40 becomes 40 x 80. The red block then lies at x 30..39
    // and y 0..19, which contains (35, 5).
    ASSERT_EQ(turned.size(), QSize(40, 80));
    EXPECT_TRUE(reddish(turned.pixel(35, 5))) << "clockwise: the top left corner goes to the top right";
    EXPECT_EQ(stored("preview").size(), QSize(10, 20));
    // The first turn back undoes the clockwise one, the second goes a quarter past the start. The
    // red block ends at x 0..9 and y 60..79, around (5, 75).
    ASSERT_TRUE(pages->ARotateExecute(false));
    ASSERT_TRUE(pages->ARotateExecute(false));
    turned = stored("body");
    ASSERT_EQ(turned.size(), QSize(40, 80));
    EXPECT_TRUE(reddish(turned.pixel(5, 75))) << "counter-clockwise from the start: to the bottom left";

    // Width first in the viewer's size label.
    TFrmFileView view;
    view.LoadBody(body);
    EXPECT_EQ(view.LblSize->text(), QStringLiteral("Размер: 80 x 40"));

    // Bytes that are no picture: a message, and the file stays as it was.
    ASSERT_TRUE(files.locate(QStringLiteral("ID_FILE"), 3));
    box.clear();
    EXPECT_FALSE(pages->ARotateExecute(true));
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Файл не является рисунком JPEG")});
    EXPECT_EQ(scalar(QStringLiteral("select body from doc_acc_files where id_file = 3")).toByteArray(),
              QByteArray("not a picture"));
}

// Compares the sums made by the database with those made from the rows read, then checks the owner
// filter and the texts of the footer.
TEST_F(AccSideTest, JournalFooterSums)
{
    // 1001: ivanov's, ready, lines 2 x (1.5 m², 5 m) and 3 x the same, 350
    // total; 1002: petrov's, 1 product of 2 m² and 6 m, 100 total, 40 paid;
    // 1003: ivanov's outside the period.
    RecalcAccZagSyma(m_data.IBTransaction1, TEventScriptHooks{}, 1001);
    exec(QStringLiteral("update doc_acc_zag set is_fact = 1 where id_doc = 1001"));
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, zena_exp, zena_seb, kurs, "
                        "f_sqrt, perimetr) values (1002, 2003, 1, 0, 1, 100, 0, 1, 2, 6)"));
    exec(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat, syma, not_act) values (1002, 1, 40, 0)"));
    RecalcAccZagSyma(m_data.IBTransaction1, TEventScriptHooks{}, 1002);
    order(1003, 0, 3, QStringLiteral("2025-05-10"));
    exec(QStringLiteral("update doc_acc_zag set syma = 1000 where id_doc = 1003"));
    m_data.CommitWork();

    journal->OpenPeriod(QDate(2026, 1, 1), QDate(2026, 12, 31));
    // The sums are taken over the journal's own query, so they follow its period and its owner
    // filter.
    TAccJournalTotals all = SumAccJournal(m_data.IBTransaction1, AccJournalQueryOf(journal->QSpDocAccZag));
    EXPECT_EQ(all.count, 2);
    EXPECT_DOUBLE_EQ(all.is_fact, 1);
    // The products are 2 + 3 + 1 = 6, the area 5 x 1.5 + 2 = 9.5 and the perimeter 5 x 5 + 6 = 31.
    // The debt is 350 + (100 - 40) = 410.
    EXPECT_DOUBLE_EQ(all.kol_izd, 6);
    EXPECT_DOUBLE_EQ(all.square, 5 * 1.5 + 2);
    EXPECT_DOUBLE_EQ(all.perim, 5 * 5 + 6);
    EXPECT_DOUBLE_EQ(all.syma, 450);
    EXPECT_DOUBLE_EQ(all.syma_dolg, 350 + 60);
    // A group of the rows read gives the same as the database for them.
    journal->QSpDocAccZag.fetchAll();
    // The rows are given by their index in the dataset, so they are all fetched beforehand.
    const TAccJournalTotals rowsSum = SumAccJournalRows(journal->QSpDocAccZag, {0, 1});
    EXPECT_DOUBLE_EQ(rowsSum.square, all.square);
    EXPECT_DOUBLE_EQ(rowsSum.syma_dolg, all.syma_dolg);

    // Only the user's own orders without the right to see all.
    journal->SetUser(false, m_data.UserName);
    // The wider period brings in 1003, while petrov's 1002 drops out: 350 + 1000 = 1350. Order
    // 1003 has no lines, so the products are only the 5 of order 1001.
    journal->OpenPeriod(QDate(2025, 1, 1), QDate(2026, 12, 31));
    const TAccJournalTotals own = SumAccJournal(m_data.IBTransaction1, AccJournalQueryOf(journal->QSpDocAccZag));
    EXPECT_EQ(own.count, 2);
    EXPECT_DOUBLE_EQ(own.syma, 1350);
    EXPECT_DOUBLE_EQ(own.kol_izd, 5);

    // Fixes the locale so that the texts below do not depend on the settings of the machine.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(AccMoneyText(1234567.891), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(AccMoneyText(-0.5), QStringLiteral("-0.50"));
    EXPECT_EQ(AccCountText(3), QStringLiteral("3"));
    EXPECT_EQ(AccGroupSummaryText(all), QStringLiteral("Готов: 1   Число изделий: 6   Площадь: 9.5   Периметр: 31"));
}

// Another workstation deleted the page's current row (and added one) after
// this page read it: changing it says so before any dialog opens, where the
// user's input would go nowhere, and the page reads its rows again.
TEST_F(AccSideTest, ARowDeletedElsewhereOpensNoDialog)
{
    struct Case
    {
        const char *page;
        const char *table;
        const char *key;
        const char *insert; // :k the row's key
        std::function<Dataset &()> rows;
        std::function<bool()> change;
    };
    const Case cases[] = {
        {"accessories", "doc_acc_cnt_aks", "ID_OPER",
         "insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, kol, koeff, zena_exp, zena_seb, kurs, is_cad) "
         "values (1001, :k, 2001, 9502, 1, 1, 10, 0, 1, 'F')",
         [this]() -> Dataset & { return pages->QSpDocAccAks; }, [this] { return pages->AAksModExecute(); }},
        {"jobs", "doc_acc_job", "ID_OPER",
         "insert into doc_acc_job (id_doc, id_oper, id_mat, kol, zena_exp, kurs) values (1001, :k, 9503, 1, 10, 1)",
         [this]() -> Dataset & { return pages->QSpDocAccJob; }, [this] { return pages->AJobModExecute(); }},
        {"payments", "doc_acc_plat", "ID_PLAT",
         "insert into doc_acc_plat (id_doc, id_plat, syma, not_act, docdate) values (1001, :k, 10, 0, '2026-05-01')",
         [this]() -> Dataset & { return pages->QSpDocAccPlat; }, [this] { return pages->APlatModExecute(); }},
        {"crew movements", "doc_moves_brig", "ID_MOVE",
         "insert into doc_moves_brig (id_doc, id_move, fdate, syma) values (1001, :k, '2026-05-01', 10)",
         [this]() -> Dataset & { return pages->QSpDocMovesBrig; }, [this] { return pages->AReklZagModExecute(); }},
    };
    // What the user would have typed if a dialog had opened.
    set = {{"KOMMENT", QStringLiteral("typed")}, {"KOL", 7}, {"SYMA", 70.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        const QString table = QLatin1String(c.table);
        const QString key = QString::fromLatin1(c.key).toLower();
        exec(QLatin1String(c.insert), {{"k", 1}});
        exec(QLatin1String(c.insert), {{"k", 2}});
        pages->Reopen();
        Dataset &page = c.rows();
        // Row 1 is the current one, and it is the row about to disappear.
        ASSERT_TRUE(page.locate(QLatin1String(c.key), 1));
        {
            // A connection and transaction of its own play the other workstation. The commit makes
            // the change real in the table while the page still holds rows 1 and 2.
            fb::Connection other(s_db->params());
            fb::Transaction tr(other);
            fb::Query del(tr, QStringLiteral("delete from %1 where id_doc = 1001 and %2 = 1").arg(table, key));
            del.execute();
            fb::Query add(tr, QString::fromLatin1(c.insert));
            add.setParam(QStringLiteral("k"), 3);
            add.execute();
            tr.commit();
        }
        box.clear();
        dialogs = 0;
        EXPECT_FALSE(c.change());
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(box.texts(), QStringList{msg(MsgId::MainRowNotFound)});
        // Collected from the page's dataset and not from the table: key 1 gone and key 3 present
        // prove that the page itself was read again.
        QList<int> shown;
        for (int r = 0; r < page.rowCount(); ++r)
            shown << page.value(r, QLatin1String(c.key)).toInt();
        EXPECT_EQ(shown, (QList<int>{2, 3})) << "the page read again";
        EXPECT_EQ(rows(QStringLiteral("select %1 from %2 where id_doc = 1001 order by 1").arg(key, table)),
                  (QList<QVariantList>{{2}, {3}}));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from lock_records")).toInt(), 0) << "unlocked";
        exec(QStringLiteral("delete from %1").arg(table));
    }
}
