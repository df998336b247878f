#include "core/DbBackup.h"
#include "core/ServerRestore.h"
#include "core/Versions.h"
#include "core/forms/AdminDBBackup.h"
#include "core/forms/LoginUser.h"
#include "orders/AccJournalSeeker.h"
#include "orders/AccJournal.h"
#include "orders/AccJournalSql.h"
#include "orders/AccMoney.h"
#include "orders/FrmMainBauart.h"
#include "platform/dataset/Dataset.h"
#include "platform/grid/GridView.h"
#include "orders/EventScripts.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/core/forms/LoginWithoutWindow.h"
#include "tests/orders/MainWindowFixture.h"

#include <QDateTimeEdit>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>

namespace {

constexpr int kWaitMs = 20000;
constexpr int kOrders = 200;

// The data module on a database of a private server, as a workstation.
class AccJournalSeekOnServer : public ServerDataModuleTest
{
protected:
    void SetUp() override
    {
        ServerDataModuleTest::SetUp();
        m_data.UserName = QStringLiteral("admin");
    }
};

// The main window's journal over 200 orders of March, read in blocks of 40
// (more than the window shows, so it reads no more by itself): the numbers
// 1..200, three customers in turn, one order in four ready.
class AccJournalSeek : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("delete from SPR_SOTR"));
        const char *names[] = {"Иванов", "Петрова", "ООО Рассвет"};
        for (int id = 1; id <= 3; ++id)
            exec(QStringLiteral("insert into spr_pred (id_pred, name) values (:id, :name)"),
                 {{"id", id}, {"name", QString::fromUtf8(names[id - 1])}});
        for (int id = 1; id <= kOrders; ++id)
            exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, is_fact, "
                                "id_pred, syma) values (:id, 0, :id, :d, 'admin', 1, :f, :p, :s)"),
                 {{"id", id}, {"d", QDate(2026, 3, 1 + id % 28)}, {"f", id % 4 == 0 ? 1 : 0}, {"p", 1 + id % 3},
                  {"s", id * 1000.5}});
        writeMoreOrders();
        m_main = std::make_unique<TFrmMainBauart>(m_hooks);
        m_main->AttachData(m_data);
        m_main->InstallLoginHooks();
        m_main->resize(1200, 700);
        ASSERT_EQ(LoginWithoutWindow(m_data, m_main->Hooks().Login), LoginOk);
        m_main->Journal->QSpDocAccZag.setFetchBlock(40);
        m_main->CalBeg->setDate(QDate(2026, 3, 1));
        m_main->CalEnd->setDate(QDate(2026, 3, 31));
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        grid = m_main->GrdSpisok;
        seeker = grid->findChild<TAccJournalSeeker *>();
        ASSERT_TRUE(seeker);
    }
    void TearDown() override
    {
        if (m_main)
            m_main->Ending = true;
        m_main.reset();
        MainWindowTest::TearDown();
        // Each test on a database of its own: the journal shows orders in the
        // order they are stored, and orders deleted by one test would leave
        // room that the next one's orders fill out of their numbers' order.
        TearDownTestSuite();
    }
    // Orders a test writes before the window opens.
    virtual void writeMoreOrders() {}
    Dataset &zag() const { return m_main->Journal->QSpDocAccZag; }
    // The order headers the window's attachment (or the others: `beside`)
    // has read so far, as the engine counts them.
    qint64 windowsOrderReads(bool beside = false)
    {
        fb::Transaction tr(m_data.BASA, {fb::TransactionOptions::ReadCommitted, false, true});
        fb::Query q(tr, QStringLiteral("select coalesce(sum(r.mon$record_seq_reads + r.mon$record_idx_reads), 0) "
                                       "from mon$attachments a join mon$table_stats t on t.mon$stat_id = a.mon$stat_id "
                                       "join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id "
                                       "where (a.mon$attachment_id = current_connection) = :own and t.mon$table_name = 'DOC_ACC_ZAG'"));
        q.setParam(QStringLiteral("own"), !beside);
        q.execute();
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    // The first row from `from` on whose cell in the column begins with the
    // typed text, compared as the grid compares: the seeker's expected answer.
    int shownFirst(int column, const QString &typed, int from) const
    {
        for (int row = from; row < kOrders; ++row)
            if (grid->gridModel()->cellText(row, column).startsWith(typed, Qt::CaseInsensitive))
                return row;
        return GridSeeker::kNoRow;
    }
    // Each text, its first letters and the text with one more, and the
    // given keys, typed from the first row and from the 95th: the seeker
    // answers with the grid's own first row each time.
    void expectSeeksAsShown(const char *columnName, const QStringList &texts, QStringList keys,
                            std::initializer_list<qsizetype> beginnings)
    {
        const int column = grid->columnByName(QLatin1String(columnName));
        ASSERT_GE(column, 0);
        for (const QString &t : texts) {
            for (const qsizetype n : beginnings)
                if (n <= t.size())
                    keys << t.left(n);
            keys << t << t + QLatin1Char('1');
        }
        keys.removeDuplicates();
        for (const QString &typed : std::as_const(keys)) {
            if (typed.isEmpty())
                continue;
            for (const int from : {0, 95}) {
                SCOPED_TRACE(std::string(columnName) + " " + typed.toStdString() + " from " + std::to_string(from));
                EXPECT_EQ(seek(columnName, typed, from), shownFirst(column, typed, from));
            }
        }
    }
    // The journal's own select over the window's period, read whole: the
    // order the grid must show.
    void readJournalsOwnSelect(Dataset &whole)
    {
        whole.setSelectSql(AccJournalZagSelect());
        for (const char *name : {"dat_beg", "dat_end", "filter", "sotrname"})
            whole.setParam(QLatin1String(name), zag().param(QLatin1String(name)));
        whole.open();
        whole.fetchAll();
    }
    // The seeker's answer to a request for the column.
    int seek(const char *column, const QString &typed, int from, const GridRowFilter &filter = {})
    {
        const int c = grid->columnByName(QLatin1String(column));
        const int field = grid->gridModel()->columns().at(c).field;
        int position = GridSeeker::kUnknown - 1;
        seeker->seek({zag().fieldName(field), grid->gridModel()->textFunction(c), typed, filter, from}, [&](int p) {
            position = p;
            lastKept = seeker->keptBefore();
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return position != GridSeeker::kUnknown - 1; }, kWaitMs));
        return position;
    }

    // The seeker's clock stands still from here on (the attachment it keeps
    // is let go only when the test says), and the window's other readers
    // have ended.
    void pinClockUntilOwnReadersEnd()
    {
        const auto start = std::chrono::steady_clock::now();
        seeker->SetClock([start] { return start; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_data.OwnReaders() == 0; }, kWaitMs));
    }
    // Types `typed` in the column from row `from` with a text rule that, at
    // the first value `holdsAt` accepts, holds until the next key is typed;
    // `whileHeld` runs while it holds. The next key is "x" in the numbers'
    // column, which no order's number begins with: refused without a look
    // at the orders. It answers no row, the first key never answers, the
    // hold ends by the next key and not by its deadline, and the seeker
    // keeps its one attachment.
    void supersedeWithX(const char *columnName, const QString &typed, int from,
                        const std::function<bool(const QVariant &)> &holdsAt,
                        const std::function<void()> &whileHeld = {})
    {
        const int column = grid->columnByName(QLatin1String(columnName));
        ASSERT_GE(column, 0);
        const auto text = grid->gridModel()->textFunction(column);
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false, superseded = false, timedOut = false;
        const auto held = [&](const QVariant &value) {
            std::unique_lock lock(mutex);
            if (!entered && holdsAt(value)) {
                entered = true;
                changed.notify_all();
                timedOut = !changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return superseded; });
            }
            return text(value);
        };
        int first = GridSeeker::kUnknown - 1, next = GridSeeker::kUnknown - 1;
        seeker->seek({zag().fieldName(grid->gridModel()->columns().at(column).field), held, typed, {}, from},
                     [&](int p) { first = p; });
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return entered; }));
        }
        if (whileHeld)
            whileHeld();
        const int number = grid->columnByName(QStringLiteral("ColDocNum"));
        seeker->seek({zag().fieldName(grid->gridModel()->columns().at(number).field),
                      grid->gridModel()->textFunction(number), QStringLiteral("x"), {}, 40},
                     [&](int p) { next = p; });
        {
            const std::lock_guard lock(mutex);
            superseded = true;
        }
        changed.notify_all();
        ASSERT_TRUE(QTest::qWaitFor([&] { return next != GridSeeker::kUnknown - 1; }, kWaitMs));
        EXPECT_EQ(next, GridSeeker::kNoRow);
        EXPECT_EQ(first, GridSeeker::kUnknown - 1) << "the first key's answer is not taken";
        EXPECT_FALSE(timedOut);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_data.OwnReaders() == 1; }, kWaitMs));
    }

    TMainWindowHooks m_hooks;
    std::unique_ptr<TFrmMainBauart> m_main;
    GridView *grid = nullptr;
    TAccJournalSeeker *seeker = nullptr;
    // What the last seek() said the filter row keeps on the way.
    std::optional<std::vector<int>> lastKept;
};

TEST_F(AccJournalSeek, TheSeekerFindsTheRowTheJournalReadsThereByTheColumnsOwnText)
{
    zag().fetchAll();
    ASSERT_EQ(zag().rowCount(), kOrders);
    struct Case
    {
        const char *column;
        QString typed;
        int from;
    };
    const Case cases[] = {
        {"ColDocNum", QStringLiteral("97"), 10},
        {"ColDocNum", QStringLiteral("1"), 50},
        {"ColPredName", QStringLiteral("ооо"), 30},    // letter case aside
        {"ColPredName", QStringLiteral("ооо рАССВЕТ"), 0},
        {"ColPredName", QStringLiteral("пЕТРОВА"), 40},
        {"ColDocDate", QStringLiteral("28.03"), 40},  // the date as the cell shows it
        {"ColSyma", AccMoneyText(100050).left(5), 20}, // the money as the cell shows it
        {"ColKolIzd", QStringLiteral("0"), 30},        // the order's lines: through the journal's own select
        {"ColIdDoc", QStringLiteral("15"), 20},        // the header's other numbers
        {"ColIdDoc", QStringLiteral("2"), 150},
        {"ColDepNo", QStringLiteral("0"), 10},
        {"ColDepNo", QStringLiteral("1"), 0},
        {"ColDepNo", QStringLiteral("-"), 0},
        {"ColDocNum", QStringLiteral("12"), 190},      // none from the 191st on
        {"ColDocNum", QStringLiteral("x"), 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.typed.toStdString());
        const int position = seek(c.column, c.typed, c.from);
        // The first row from `from` on whose text begins so, as the grid shows it.
        EXPECT_EQ(position, shownFirst(grid->columnByName(QLatin1String(c.column)), c.typed, c.from));
    }
    // Under the filter row: only the orders it keeps answer.
    GridRowFilter ready;
    const int isFact = grid->columnByName(QStringLiteral("ColIsFact"));
    ready.add({grid->gridModel()->columns().at(isFact).field, QStringLiteral("IS_FACT"),
               grid->gridModel()->textFunction(isFact), QStringLiteral("1")});
    const int position = seek("ColDocNum", QStringLiteral("9"), 0, ready);
    ASSERT_GE(position, 0);
    EXPECT_EQ(zag().value(position, QStringLiteral("DOCNUM")).toInt(), 92);
}

// The journal shows orders where the database reads them, neither by
// number nor by date (orders written later with lower numbers, dates in
// turn): the seeker finds each where the grid shows it.
TEST_F(AccJournalSeek, TheSeekerFindsOrdersWhereTheJournalShowsThemWhateverTheirNumbersAndDates)
{
    for (int id = 340; id >= 301; --id)
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, id_pred) "
                            "values (:id, 0, :id, :d, 'admin', 1, 1)"),
             {{"id", id}, {"d", QDate(2026, 3, 1 + id % 28)}});
    zag().reopen();
    zag().fetchAll();
    const int rows = zag().rowCount();
    ASSERT_EQ(rows, kOrders + 40);
    const auto rowOf = [&](int number) {
        for (int row = 0; row < rows; ++row)
            if (zag().value(row, QStringLiteral("DOCNUM")).toInt() == number)
                return row;
        return -1;
    };
    ASSERT_LT(rowOf(340), rowOf(301));
    for (const int number : {301, 320, 340, 150, 33}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(seek("ColDocNum", QString::number(number), 0), rowOf(number));
    }
}

// Thousands of orders over many pages, a third of them deleted and their
// room taken by orders written later: the journal shows them neither by key
// nor by number. For orders all along the journal the seeker answers the
// row the journal shows them at, and the rows it offers around it are the
// journal's own rows there.
class AccJournalSeekAfterDeletes : public AccJournalSeek
{
protected:
    void writeMoreOrders() override
    {
        exec(QStringLiteral("execute block as declare i integer = 1001; begin while (i <= 7000) do begin "
                            "insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, id_pred, komment) "
                            "values (:i, 0, :i, dateadd(mod(:i, 31) day to date '2026-03-01'), 'admin', 1, "
                            "1 + mod(:i, 3), 'Окна в кухню и зал ' || :i); i = i + 1; end end"));
        exec(QStringLiteral("delete from doc_acc_zag where id_doc > 1000 and mod(id_doc, 3) = 0"));
        // Once no transaction sees them, a reading through lets the deleted
        // records go.
        m_data.IBTransaction1.commit();
        {
            fb::Transaction tr(m_data.BASA);
            fb::Query q(tr, QStringLiteral("select count(*) from doc_acc_zag where komment is not null"));
            q.execute();
            ASSERT_TRUE(q.next());
            ASSERT_EQ(q.toInt(0), 4000);
            tr.commit();
        }
        exec(QStringLiteral("execute block as declare i integer = 8001; begin while (i <= 10000) do begin "
                            "insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, id_pred) "
                            "values (:i, 0, 18001 - :i, dateadd(mod(:i, 31) day to date '2026-03-01'), 'admin', 1, "
                            "1 + mod(:i, 3)); i = i + 1; end end"));
    }
};

TEST_F(AccJournalSeekAfterDeletes, TheSeekerFindsOrdersAndTheRowsAroundThemWhereTheJournalShowsThem)
{
    Dataset whole(m_data.IBTransaction1);
    readJournalsOwnSelect(whole);
    const int rows = whole.rowCount();
    ASSERT_EQ(rows, kOrders + 4000 + 2000);
    // The room of the deleted orders was taken by later ones.
    int laterFirst = -1;
    for (int row = 0; row < rows && laterFirst < 0; ++row)
        if (whole.value(row, QStringLiteral("ID_DOC")).toInt() > 8000)
            laterFirst = row;
    ASSERT_GE(laterFirst, 0);
    int earlierLast = -1;
    for (int row = 0; row < rows; ++row)
        if (whole.value(row, QStringLiteral("ID_DOC")).toInt() <= 7000)
            earlierLast = row;
    ASSERT_LT(laterFirst, earlierLast);
    const int around = zag().fetchBlock();
    for (int pick = 0; pick < rows; pick += 97) {
        const QString typed = whole.value(pick, QStringLiteral("DOCNUM")).toString();
        SCOPED_TRACE(typed.toStdString());
        int expected = GridSeeker::kNoRow;
        for (int row = 0; row < rows && expected < 0; ++row)
            if (whole.value(row, QStringLiteral("DOCNUM")).toString().startsWith(typed))
                expected = row;
        const int position = seek("ColDocNum", typed, 0);
        ASSERT_EQ(position, expected);
        // The rows offered for the jump (the grid's first screen aside),
        // read beside the window: the window reads none of them.
        const qint64 readBefore = windowsOrderReads();
        if (!zag().skipTo(position))
            continue;
        for (int row = std::max(0, position - around); row < std::min(rows, position + around); ++row)
            ASSERT_EQ(zag().value(row, QStringLiteral("ID_DOC")), whole.value(row, QStringLiteral("ID_DOC"))) << row;
        EXPECT_EQ(windowsOrderReads() - readBefore, 0);
        zag().reopen();
    }
    // Customers and dates, from a row on, as the cells show them.
    struct Case
    {
        const char *column, *field, *typed;
        int from;
    };
    const Case cases[] = {
        {"ColPredName", "PRED_NAME", "Петрова", 0}, {"ColPredName", "PRED_NAME", "Иванов", 3000},
        {"ColPredName", "PRED_NAME", "ооо", 5000},  {"ColDocDate", "DOCDATE", "15", 0},
        {"ColDocDate", "DOCDATE", "3", 2500},       {"ColDocDate", "DOCDATE", "31.03.2026", 4000},
        {"ColDocDate", "DOCDATE", "01.0", 6100},    {"ColDocDate", "DOCDATE", "29.02", 0},
        {"ColDocDate", "DOCDATE", "1", 6199},       {"ColDocDate", "DOCDATE", "x", 0},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(std::string(c.column) + " " + c.typed);
        const auto text = grid->gridModel()->textFunction(grid->columnByName(QLatin1String(c.column)));
        int expected = GridSeeker::kNoRow;
        for (int row = c.from; row < rows && expected < 0; ++row)
            if (text(whole.value(row, QLatin1String(c.field))).startsWith(typed, Qt::CaseInsensitive))
                expected = row;
        EXPECT_EQ(seek(c.column, typed, c.from), expected);
    }
}

// The comments (and the header's other texts shown as written) are looked
// for by the database, in capitals: its capitals of every letter it holds
// make the same letters alike as the grid's rule of letter case.
TEST_F(AccJournalSeek, TheDatabasesCapitalsMakeTheSameLettersAlikeAsTheGrid)
{
    QStringDecoder decode("windows-1251");
    QString letters;
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        const char c = char(byte);
        const QString letter = decode(QByteArrayView(&c, 1));
        if (letter.size() == 1 && letter != QChar(QChar::ReplacementCharacter))
            letters += letter;
    }
    ASSERT_GT(letters.size(), 200);
    const QString capitals =
        scalar(QStringLiteral("select upper(cast(:s as type of column doc_acc_zag.komment)) from rdb$database"),
               {{"s", letters}})
            .toString();
    ASSERT_EQ(capitals.size(), letters.size());
    for (int a = 0; a < letters.size(); ++a)
        for (int b = 0; b < letters.size(); ++b)
            ASSERT_EQ(letters[a].toCaseFolded() == letters[b].toCaseFolded(), capitals[a] == capitals[b])
                << int(letters[a].unicode()) << " " << int(letters[b].unicode());
}

TEST_F(AccJournalSeek, TheSeekerFindsCommentsAsTheGridComparesThem)
{
    const char *comments[] = {"Окна в кухню", "ОКНА НА ДАЧУ", "окна в зал", "Ёлочные игрушки", "ёж", " пробел впереди",
                              "", "Dverь ПВХ", "Їжак", "1 200,50 аванс", "Замена окон", "замер 12.03"};
    for (int i = 0; i < int(std::size(comments)); ++i)
        exec(QStringLiteral("update doc_acc_zag set komment = :k where id_doc = :id"),
             {{"k", QString::fromUtf8(comments[i])}, {"id", 20 + 13 * i}});
    zag().reopen();
    zag().fetchAll();
    const int column = grid->columnByName(QStringLiteral("ColKomment"));
    ASSERT_GE(column, 0);
    struct Case
    {
        const char *typed;
        int from;
    };
    const Case cases[] = {
        {"окна", 0},   {"окна н", 0}, {"ОКНА В З", 0}, {"Окна", 50},   {"ё", 0},      {"Ё", 70},
        {"Ел", 0},     {"ЁЛ", 0},     {"ЁЖ", 0},      {" п", 0},      {"п", 0},      {"dVERЬ п", 0},
        {"ї", 0},      {"1 2", 0},    {"ЗАМ", 150},   {"замер 12.", 0}, {"окна в кухню ", 0}, {"Ъ", 0},
        {"µ", 0},      {"α", 0},      {"окна", 190},
    };
    // The customer's address too, through the join.
    exec(QStringLiteral("update spr_pred set adres = iif(id_pred = 2, 'г. Орёл, ул. Ленина', 'Г. ОРЁЛ, пр. Мира')"));
    zag().reopen();
    zag().fetchAll();
    const int address = grid->columnByName(QStringLiteral("ColPredAdres"));
    ASSERT_GE(address, 0);
    for (const Case &c : {Case{"г. орёл, у", 0}, Case{"Г. ОРЁЛ, П", 10}, Case{"г. орел", 0}, Case{"г", 150}}) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(std::string(c.typed) + " from " + std::to_string(c.from));
        const int expected = shownFirst(address, typed, c.from);
        EXPECT_EQ(seek("ColPredAdres", typed, c.from), expected);
    }
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(std::string(c.typed) + " from " + std::to_string(c.from));
        const int expected = shownFirst(column, typed, c.from);
        EXPECT_EQ(seek("ColKomment", typed, c.from), expected);
    }
}

// The sums are looked for by the database among the numbers whose text,
// as the cell shows it, begins so: zero, tiny negatives shown as zero,
// roundings, thousands, no sum.
TEST_F(AccJournalSeek, TheSeekerFindsSumsAsTheCellsShowThem)
{
    const QVariant sums[] = {0.0,          -0.0000001,  -5.5,        0.0000005,      999.9999996, 1000.0,
                             2604.857142857, 12.3456789, QVariant(), 1e9 + 0.5,      1234567.125, 0.1 + 0.2,
                             -1234.5,      99.995,      7e15,        0.0000004,      10.0,        1e6};
    for (int i = 0; i < int(std::size(sums)); ++i)
        exec(QStringLiteral("update doc_acc_zag set syma = :s where id_doc = :id"), {{"s", sums[i]}, {"id", 10 + 10 * i}});
    zag().reopen();
    zag().fetchAll();
    const auto text = grid->gridModel()->textFunction(grid->columnByName(QStringLiteral("ColSyma")));
    // Each sum's text and its beginnings, and texts no sum's begins with.
    QStringList texts;
    for (const QVariant &sum : sums)
        texts << text(sum);
    expectSeeksAsShown("ColSyma", texts, {QStringLiteral("-"), QStringLiteral("x"), QStringLiteral("0"), QStringLiteral("9")},
                       {1, 2, 3, 5, 8});
}

// The count of products, area and perimeter the journal sums from each
// order's lines: some orders with no lines, some with several.
TEST_F(AccJournalSeek, TheSeekerFindsTheTotalsOfTheLinesAsTheCellsShowThem)
{
    struct Line
    {
        int order, count;
        QVariant area, perimeter;
    };
    const Line lines[] = {{7, 1, 1.5, 5.0},      {7, 2, 0.25, 2.0},   {30, 12, 2.0, 6.0},     {31, 1, QVariant(), 3.3},
                          {60, 3, 0.333333, 1.0}, {61, 120, 0.5, 2.9}, {99, 2, 12.3456789, 0.0}, {150, 7, 1.0, 4.0},
                          {150, 5, 1.0, 4.0},    {151, 0, 9.0, 9.0},  {190, 1000, 0.001, 0.01}};
    int line = 0;
    for (const Line &l : lines)
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, f_sqrt, perimetr) "
                            "values (:id, :str, :str, 0, :kol, :a, :p)"),
             {{"id", l.order}, {"str", ++line}, {"kol", l.count}, {"a", l.area}, {"p", l.perimeter}});
    // Areas and perimeters at the edges of the cells' rounding (to six
    // places), one line an order.
    const double edges[] = {0.0000005, 0.0000015, 1.0000005, 2.6749995, 9.9999995, 99.9999995, 0.1234565,
                            0.0000004999999, 1234.5678905, 0.1 + 0.2, 19.9999999, 999999.9999995, 0.125, 1e-7};
    // Two units of the last place off, one way or the other.
    const auto off = [](double v, double toward) { return std::nextafter(std::nextafter(v, toward), toward); };
    for (int i = 0; i < int(std::size(edges)); ++i)
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, f_sqrt, perimetr) "
                            "values (:id, :str, :str, 0, 1, :a, :a)"),
             {{"id", 40 + i}, {"str", ++line}, {"a", edges[i]}});
    // A total kept in another order than the journal sums the lines may
    // differ from the cell's in its last bits, either way.
    for (int i = 0; i < int(std::size(edges)); ++i)
        exec(QStringLiteral("update doc_acc_totals set square = :a, perim = :p where id_doc = :id"),
             {{"id", 40 + i}, {"a", off(edges[i], i % 2 ? 0.0 : 1e9)}, {"p", off(edges[i], i % 2 ? 1e9 : 0.0)}});
    zag().reopen();
    zag().fetchAll();
    for (const char *columnName : {"ColKolIzd", "ColSquare", "ColPerim"}) {
        const int column = grid->columnByName(QLatin1String(columnName));
        ASSERT_GE(column, 0);
        // Each order's text and its beginnings, the texts of the totals kept
        // off the cells', and texts none begins with.
        QStringList texts;
        for (int row = 0; row < kOrders; ++row)
            texts << grid->gridModel()->cellText(row, column);
        const auto text = grid->gridModel()->textFunction(column);
        for (const double edge : edges)
            for (const double toward : {0.0, 1e9})
                texts << text(off(edge, toward));
        expectSeeksAsShown(columnName, texts,
                           {QStringLiteral("x"), QStringLiteral("-"), QStringLiteral("9"), QStringLiteral("99999")},
                           {1, 2, 3, 5, 8});
    }
}

// Lines written, edited, moved and deleted by another workstation after the
// journal opened, each committed: the journal read anew shows the totals
// the lines give, and the seeker finds them where it shows them.
TEST_F(AccJournalSeek, TheSeekerFindsTheTotalsOfLinesAnotherWorkstationChanged)
{
    for (const auto &[order, line, count, area] : {std::tuple(20, 1, 3, 1.25), std::tuple(20, 2, 1, 0.5),
                                                  std::tuple(21, 3, 7, 2.0), std::tuple(150, 4, 12, 0.1)})
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (:id, :str, :kol, :a, :a)"),
             {{"id", order}, {"str", line}, {"kol", count}, {"a", area}});
    zag().reopen();
    zag().fetchAll();
    fb::Connection other(s_db->params());
    const char *const changes[] = {
        "update doc_acc_cnt set kol = 40, f_sqrt = 1.375 where id_doc = 20 and id_str = 1",
        "update doc_acc_cnt set id_doc = 170 where id_str = 3",
        "delete from doc_acc_cnt where id_doc = 150",
        "insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (120, 5, 9, 3.5, 7.25)",
        "delete from doc_acc_zag where id_doc = 20",
    };
    for (const char *change : changes) {
        SCOPED_TRACE(change);
        {
            fb::Transaction tr(other);
            fb::Query(tr, QString::fromUtf8(change)).execute();
            tr.commit();
        }
        zag().reopen();
        zag().fetchAll();
        const int orders = zag().rowCount();
        for (const char *columnName : {"ColKolIzd", "ColSquare", "ColPerim"}) {
            const int column = grid->columnByName(QLatin1String(columnName));
            ASSERT_GE(column, 0);
            for (const QString typed : {"4", "40", "1", "1,", "1.", "7", "9", "3", "2", "12"}) {
                SCOPED_TRACE(std::string(columnName) + " " + typed.toStdString());
                int shown = GridSeeker::kNoRow;
                for (int row = 0; row < orders && shown < 0; ++row)
                    if (grid->gridModel()->cellText(row, column).startsWith(typed, Qt::CaseInsensitive))
                        shown = row;
                EXPECT_EQ(seek(columnName, typed, 0), shown);
            }
        }
    }
}

// The first package that holds the order, as the journal shows it: orders in
// no package, in one, in two.
TEST_F(AccJournalSeek, TheSeekerFindsTheOrdersFirstPackageAsTheCellsShowIt)
{
    for (const int pack : {3, 12, 250, 1250})
        exec(QStringLiteral("insert into doc_pack_zag (id_doc) values (:id)"), {{"id", pack}});
    const std::pair<int, int> held[] = {{250, 20}, {12, 20}, {1250, 21}, {3, 60}, {250, 61}, {12, 140}, {1250, 141}, {3, 199}};
    int line = 0;
    for (const auto &[pack, order] : held)
        exec(QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (:pack, :str, :order)"),
             {{"pack", pack}, {"str", ++line}, {"order", order}});
    zag().reopen();
    zag().fetchAll();
    const int column = grid->columnByName(QStringLiteral("ColIdPack"));
    ASSERT_GE(column, 0);
    for (const char *typed : {"1", "12", "125", "1250", "2", "25", "250", "3", "4", "x", "-", "0"}) {
        for (const int from : {0, 21, 95}) {
            SCOPED_TRACE(std::string(typed) + " from " + std::to_string(from));
            const int expected = shownFirst(column, QLatin1String(typed), from);
            EXPECT_EQ(seek("ColIdPack", QLatin1String(typed), from), expected);
        }
    }
}

// The moment the order's first package was sent, as the journal shows it:
// orders in no package, in one never sent, in two (the first one's), moments
// with parts of a second, several in one second, across days and years.
TEST_F(AccJournalSeek, TheSeekerFindsWhenTheOrdersFirstPackageWasSentAsTheCellsShowIt)
{
    const std::pair<int, const char *> packs[] = {
        {3, "2026-03-05 10:20:30.9999"}, {12, "2026-03-05 10:20:30.1"}, {250, nullptr},
        {1250, "2025-12-31 23:59:59.5"},  {1300, "2026-03-15 08:00:00"},  {1400, "2026-03-05 10:20:31"},
        {1500, "2027-01-01 00:00:00"},    {1600, "2026-03-05 10:20:29.9999"}};
    for (const auto &[pack, sent] : packs)
        exec(QStringLiteral("insert into doc_pack_zag (id_doc, date_send) values (:id, cast(:sent as timestamp))"),
             {{"id", pack}, {"sent", sent ? QVariant(QString::fromLatin1(sent)) : QVariant()}});
    const std::pair<int, int> held[] = {{250, 20}, {12, 20},  {1250, 21}, {3, 60},    {250, 61},  {12, 140},
                                        {1250, 141}, {3, 199}, {1300, 30}, {1400, 90}, {1500, 91}, {1600, 120},
                                        {1400, 170}, {1300, 5}};
    int line = 0;
    for (const auto &[pack, order] : held)
        exec(QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (:pack, :str, :order)"),
             {{"pack", pack}, {"str", ++line}, {"order", order}});
    // A package of many orders (for some not their first).
    exec(QStringLiteral("insert into doc_pack_zag (id_doc, date_send) values (1800, '2026-03-20 12:00:00')"));
    exec(QStringLiteral("execute block as declare i integer = 101; begin while (i <= 150) do begin "
                        "insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (1800, :i, :i); i = i + 1; end end"));
    // Packages of orders apart from each other, their only one: 46 even
    // numbers, and 24 odd ones.
    std::vector<int> even, odd;
    for (int order = 22; order <= 168; order += 2)
        if (order % 30 != 0 && (order < 101 || order > 150))
            even.push_back(order);
    for (int order = 151; order <= 197; order += 2)
        odd.push_back(order);
    ASSERT_EQ(even.size(), 46u);
    for (const auto &[pack, sent, orders] :
         {std::tuple(1900, "2026-03-25 14:00:00", even), std::tuple(2000, "2026-03-27 16:00:00", odd)}) {
        exec(QStringLiteral("insert into doc_pack_zag (id_doc, date_send) values (:id, cast(:sent as timestamp))"),
             {{"id", pack}, {"sent", QString::fromLatin1(sent)}});
        for (const int order : orders)
            exec(QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (:pack, :order, :order)"),
                 {{"pack", pack}, {"order", order}});
    }
    zag().reopen();
    zag().fetchAll();
    const int column = grid->columnByName(QStringLiteral("ColDateExp"));
    ASSERT_GE(column, 0);
    QStringList texts;
    for (int row = 0; row < kOrders; ++row)
        texts << grid->gridModel()->cellText(row, column);
    texts.removeAll(QString());
    ASSERT_GE(texts.size(), 10);
    expectSeeksAsShown("ColDateExp", texts, {QStringLiteral("x"), QStringLiteral("3"), QStringLiteral("05.03.2026 10:20:3")},
                       {1, 2, 4, 7, 11, 13, 17, 18});
}

// The names of the order's blank, house type, currency and status are
// looked for among their books' rows first; the orders by their keys.
TEST_F(AccJournalSeek, TheSeekerFindsTheNamesOfTheSmallBooksAsTheCellsShowThem)
{
    for (const auto &[id, name] : {std::pair(1, "Бланк договора"), std::pair(2, "бланк заказа"), std::pair(3, "Счёт")})
        exec(QStringLiteral("insert into spr_blank (id_blank, idx, name) values (:id, :id, :name)"),
             {{"id", id}, {"name", QString::fromUtf8(name)}});
    for (const auto &[id, vid, name] : {std::tuple(1, 0, "Панельный"), std::tuple(2, 1, "Панельный другой"),
                                        std::tuple(3, 0, "Кирпичный")})
        exec(QStringLiteral("insert into spr_tip_doms (id_tip, vid, name) values (:id, :vid, :name)"),
             {{"id", id}, {"vid", vid}, {"name", QString::fromUtf8(name)}});
    exec(QStringLiteral("update doc_acc_zag set id_blank = 1 + mod(id_doc, 7), typ_doma = 1 + mod(id_doc, 5) "
                        "where mod(id_doc, 3) = 0"));
    zag().reopen();
    zag().fetchAll();
    struct Case
    {
        const char *column, *typed;
        int from;
    };
    const Case cases[] = {
        {"ColBlank", "бланк", 0},      {"ColBlank", "БЛАНК З", 10},  {"ColBlank", "Счё", 100}, {"ColBlank", "Сч", 198},
        {"ColBlank", "Ж", 0},          {"ColTipDom", "панельный", 0}, {"ColTipDom", "Панельный д", 0},
        {"ColTipDom", "к", 50},        {"ColStatusName", "x", 0},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(std::string(c.column) + " " + c.typed + " from " + std::to_string(c.from));
        const int column = grid->columnByName(QLatin1String(c.column));
        ASSERT_GE(column, 0);
        const int expected = shownFirst(column, typed, c.from);
        EXPECT_EQ(seek(c.column, typed, c.from), expected);
    }
}

// Under the filter row the search answers with the row the grid's own walk
// finds: the first from `from` on whose cell begins with the key among
// those whose filtered cells hold their texts (letter case aside), for
// filters on texts, names, numbers, dates, sums, several at once, and
// letters the database cannot hold.
TEST_F(AccJournalSeek, UnderTheFilterRowTheSeekerFindsTheRowTheGridsWalkFinds)
{
    const char *comments[] = {"Окна в кухню", "ОКНА НА ДАЧУ", "окна в зал", "Ёлочные игрушки", "замер 12.03", "Дверь"};
    for (int i = 0; i < int(std::size(comments)); ++i)
        exec(QStringLiteral("update doc_acc_zag set komment = :k where mod(id_doc, 6) = :i and id_doc > 40"),
             {{"k", QString::fromUtf8(comments[i])}, {"i", i}});
    exec(QStringLiteral("insert into spr_blank (id_blank, idx, name) values (1, 1, 'Бланк договора')"));
    exec(QStringLiteral("update doc_acc_zag set id_blank = 1, findate = docdate + 40 where mod(id_doc, 5) = 0"));
    // Lines of a few orders, ready and not.
    int line = 0;
    for (const auto &[order, count, area, perimeter] :
         {std::tuple(12, 3, 2.25, 7.5), std::tuple(13, 3, 2.5, 7.0), std::tuple(96, 30, 0.75, 1.0),
          std::tuple(150, 3, 2.0, 7.25), std::tuple(151, 99, 7.5, 2.0)})
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (:id, :str, :kol, :a, :p)"),
             {{"id", order}, {"str", ++line}, {"kol", count}, {"a", area}, {"p", perimeter}});
    zag().reopen();
    zag().fetchAll();
    struct Term
    {
        const char *column, *typed;
    };
    struct Case
    {
        const char *column, *typed;
        std::vector<Term> filter;
    };
    const Case cases[] = {
        {"ColDocNum", "9", {{"ColIsFact", "1"}}},
        {"ColDocNum", "1", {{"ColDocNum", "3"}}},
        {"ColDocNum", "1", {{"ColDocNum", "-"}}},
        {"ColDocNum", "1", {{"ColIdDoc", "0"}, {"ColDepNo", "0"}}},
        {"ColDocNum", "2", {{"ColKomment", "окна в"}}},
        {"ColDocNum", "2", {{"ColKomment", "В К"}}},
        {"ColDocNum", "1", {{"ColKomment", "Ё"}, {"ColIsFact", "0"}}},
        {"ColDocNum", "1", {{"ColKomment", "α"}}},
        {"ColDocNum", "1", {{"ColKomment", "12.03"}}},
        {"ColDocNum", "1", {{"ColKomment", ""}}},
        {"ColPredName", "п", {{"ColKomment", "дверь"}}},
        {"ColPredName", "ооо", {{"ColPredName", "рассв"}}},
        {"ColPredName", "и", {{"ColPredName", "ОВ"}, {"ColDocDate", "03.2026"}}},
        {"ColKomment", "окна", {{"ColDocDate", "1"}}},
        {"ColKomment", "окна", {{"ColDocDate", "2.0"}}},
        {"ColKomment", "окна", {{"ColDocDate", "x"}}},
        {"ColDocDate", "1", {{"ColFinDate", "04"}}},
        {"ColDocDate", "2", {{"ColBlank", "договор"}}},
        {"ColSyma", "1", {{"ColBlank", "БЛАНК"}}},
        {"ColSyma", "2", {{"ColSyma", "5"}}},
        {"ColDocNum", "4", {{"ColSyma", "0,5"}, {"ColKomment", "окна"}}},
        {"ColKomment", "Ъ", {{"ColIsFact", "1"}}},
        {"ColKolIzd", "3", {{"ColIsFact", "1"}}},
        {"ColKolIzd", "3", {{"ColIsFact", "0"}}},
        {"ColSquare", "2", {{"ColKomment", "окна"}}},
        {"ColPerim", "7", {{"ColDocNum", "1"}}},
        {"ColKolIzd", "99", {{"ColDocNum", "2"}}},
    };
    for (const Case &c : cases) {
        GridRowFilter filter;
        std::vector<std::pair<int, QString>> cells;
        std::string trace = std::string(c.column) + " " + c.typed + " under";
        for (const Term &t : c.filter) {
            const int column = grid->columnByName(QLatin1String(t.column));
            ASSERT_GE(column, 0) << t.column;
            const int field = grid->gridModel()->columns().at(column).field;
            filter.add({field, zag().fieldName(field), grid->gridModel()->textFunction(column), QString::fromUtf8(t.typed)});
            cells.emplace_back(column, QString::fromUtf8(t.typed));
            trace += std::string(" ") + t.column + " " + t.typed;
        }
        const int column = grid->columnByName(QLatin1String(c.column));
        ASSERT_GE(column, 0);
        const QString typed = QString::fromUtf8(c.typed);
        for (const int from : {0, 95}) {
            SCOPED_TRACE(trace + " from " + std::to_string(from));
            int expected = GridSeeker::kNoRow;
            // The rows on the way the filter keeps, as the grid's own walk.
            std::vector<int> keptOnTheWay;
            for (int row = from; row < kOrders && expected == GridSeeker::kNoRow; ++row) {
                bool kept = true;
                for (const auto &[cell, held] : cells)
                    kept = kept && GridRowFilter::holds(grid->gridModel()->cellText(row, cell), held);
                if (kept && grid->gridModel()->cellText(row, column).startsWith(typed, Qt::CaseInsensitive))
                    expected = row;
                else if (kept)
                    keptOnTheWay.push_back(row);
            }
            EXPECT_EQ(seek(c.column, typed, from, filter), expected);
            if (expected >= 0) {
                ASSERT_TRUE(lastKept);
                EXPECT_EQ(*lastKept, keptOnTheWay);
            }
        }
    }
}

TEST_F(AccJournalSeek, TheJournalsSearchReadsRowsOnlyUpToTheOrderAndNoneForAKeyNoOrderContinues)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->gridModel()->index(0, grid->columnByName(QStringLiteral("ColDocNum"))));
    QCoreApplication::processEvents();
    const int first = zag().rowCount();
    ASSERT_LT(first, 100);
    const qint64 readBefore = windowsOrderReads();
    // The keys return at once; the order comes from the event loop.
    grid->keyboardSearch(QStringLiteral("10"));
    grid->keyboardSearch(QStringLiteral("3"));
    EXPECT_TRUE(grid->searching());
    EXPECT_EQ(zag().rowCount(), first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->searching(); }, kWaitMs));
    EXPECT_EQ(grid->incrementalSearchText(), QStringLiteral("103"));
    EXPECT_EQ(zag().field(QStringLiteral("DOCNUM")).toInt(), 103);
    EXPECT_LT(zag().rowCount(), kOrders) << "the rows after it stay unread";
    EXPECT_FALSE(zag().isRowRead(60)) << "the rows on its way are skipped over";
    // Nor were the orders there read on the window's thread: the rows
    // shown were read beside it.
    EXPECT_LT(windowsOrderReads() - readBefore, 10);
    // Read when asked for, they hold what the journal's own select gives.
    Dataset whole(m_data.IBTransaction1);
    readJournalsOwnSelect(whole);
    zag().fetchAll();
    ASSERT_EQ(zag().rowCount(), whole.rowCount());
    for (int row = 0; row < whole.rowCount(); ++row)
        for (const char *field : {"ID_DOC", "PRED_NAME", "KOL_IZD", "IDPACK", "SYMA"})
            ASSERT_EQ(zag().value(row, QLatin1String(field)), whole.value(row, QLatin1String(field))) << row << field;

    // No customer's name continues so: the key is refused, no row read.
    zag().reopen();
    grid->setCurrentIndex(grid->gridModel()->index(0, grid->columnByName(QStringLiteral("ColPredName"))));
    QCoreApplication::processEvents();
    const int reopened = zag().rowCount();
    grid->keyboardSearch(QStringLiteral("Ж"));
    EXPECT_TRUE(grid->searching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->searching(); }, kWaitMs));
    EXPECT_TRUE(grid->incrementalSearchText().isEmpty());
    EXPECT_EQ(zag().rowCount(), reopened);
}

// A number no order's number begins with is refused through the index on
// the numbers, a name no customer's begins with through the customers, a
// date no day of the period is shown as by the days, a comment or sum by
// its index: the seeker reads next to none of the orders.
TEST_F(AccJournalSeek, AKeyNoOrderContinuesIsRefusedWithoutReadingTheOrders)
{
    seeker->SetClock([now = std::chrono::steady_clock::now()] { return now; });
    // The footer's totals, read as the journal opened, are done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_data.OwnReaders() == 0; }, kWaitMs));
    // A package sent only with an order of April, another with one of the journal's.
    exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs) "
                        "values (500, 0, 500, '2026-04-10', 'admin', 1)"));
    for (const auto &[pack, sent, order] : {std::tuple(1, "2026-04-11 09:00:00", 500), std::tuple(2, "2026-03-02 10:00:00", 10)}) {
        exec(QStringLiteral("insert into doc_pack_zag (id_doc, date_send) values (:id, :sent)"),
             {{"id", pack}, {"sent", QDateTime::fromString(QLatin1String(sent), QStringLiteral("yyyy-MM-dd hh:mm:ss"))}});
        exec(QStringLiteral("insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (:id, :id, :order)"),
             {{"id", pack}, {"order", order}});
    }
    // Lines of two orders: the others show no products, area or perimeter.
    for (const auto &[order, line, count, area, perimeter] :
         {std::tuple(10, 1, 3, 1.25, 4.5), std::tuple(10, 2, 1, 0.5, 2.0), std::tuple(11, 3, 40, 0.75, 3.5)})
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (:id, :str, :kol, :a, :p)"),
             {{"id", order}, {"str", line}, {"kol", count}, {"a", area}, {"p", perimeter}});
    zag().reopen();
    const qint64 before = windowsOrderReads(true);
    const std::pair<const char *, const char *> keys[] = {
        {"ColKolIzd", "99999"}, {"ColKolIzd", "5"}, {"ColKolIzd", "-"}, {"ColKolIzd", "41"},
        {"ColSquare", "99999"}, {"ColSquare", "2"}, {"ColSquare", "31"}, {"ColPerim", "99999"}, {"ColPerim", "7"},
        {"ColDateExp", "11.04"}, {"ColDateExp", "1"}, {"ColDateExp", "x"}, {"ColDateExp", "02.03.2026 10:00:01"},
        {"ColDocNum", "x"},  {"ColDocNum", "999"}, {"ColDocNum", "0"},           {"ColDocNum", "1030"},
        {"ColDocNum", "-"},  {"ColDocNum", "-1"},  {"ColDocNum", "-0"},          {"ColDocNum", "12345678901"},
        {"ColDocNum", "1x"}, {"ColPredName", "Ж"}, {"ColPredName", "Иванова"}, {"ColPredName", "ооо рассвет "},
        {"ColDocDate", "32"}, {"ColDocDate", "29.02"}, {"ColDocDate", "01.03.2025"}, {"ColDocDate", "1.03"},
        {"ColPredAdres", "Ж"}, {"ColPredAdres", "г. Орёл"}, {"ColPredPhone", "8"},
        {"ColKomment", "Ъ"}, {"ColKomment", "Окно"}, {"ColSyma", "0"}, {"ColSyma", "0,"},
    };
    for (const auto &[column, typed] : keys) {
        SCOPED_TRACE(std::string(column) + " " + typed);
        EXPECT_EQ(seek(column, QString::fromUtf8(typed), 0), GridSeeker::kNoRow);
    }
    EXPECT_LT(windowsOrderReads(true) - before, kOrders / 4);
}

// A key typed while the seeker works out the last one's values beside the
// window, between its statements: the last one's walk is not run any more.
TEST_F(AccJournalSeek, AKeyTypedWhileTheLastOneIsWorkedOutStopsItBeforeItsWalk)
{
    // The order the first key finds lies far down the journal.
    exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, f_sqrt, perimetr) "
                        "values (190, 1, 1, 0, 1, 4.123457, 1)"));
    zag().reopen();
    // The seeker's attachment stays, with what it read; the footer's goes.
    ASSERT_NO_FATAL_FAILURE(pinClockUntilOwnReadersEnd());
    const qint64 readsBefore = windowsOrderReads(true);
    // The first key's text rule holds its first use until the next key is
    // typed.
    ASSERT_NO_FATAL_FAILURE(supersedeWithX("ColSquare", QStringLiteral("4."), 40, [](const QVariant &) { return true; }));
    // Its order found through the kept totals may be read alone.
    EXPECT_LE(windowsOrderReads(true) - readsBefore, 1) << "the first key's walk passed over the orders";
}

// A key typed while the seeker looks at the orders an index gave for the
// last one, between two of their rows (the engine then runs nothing to
// cancel): the last one reads no further row.
TEST_F(AccJournalSeek, AKeyTypedWhileTheLastOnesOrdersAreLookedAtStopsItsReading)
{
    exec(QStringLiteral("update doc_acc_zag set komment = 'Заказ ' || id_doc"));
    zag().reopen();
    ASSERT_NO_FATAL_FAILURE(pinClockUntilOwnReadersEnd());
    // The first order's comment holds its reading until the next key.
    qint64 readsBefore = -1;
    ASSERT_NO_FATAL_FAILURE(supersedeWithX(
        "ColKomment", QStringLiteral("заказ 1"), 0,
        [](const QVariant &value) { return value.toString().startsWith(QStringLiteral("Заказ ")); },
        [&] { readsBefore = windowsOrderReads(true); }));
    EXPECT_EQ(windowsOrderReads(true) - readsBefore, 0) << "the first key's orders were read on";
}

// The seeker's attachment outlives a seek by a few seconds on its clock:
// the next key reads on the same attachment; once the time is up, or when
// the database closes, none of it is left.
TEST_F(AccJournalSeek, TheSeekersAttachmentIsKeptBetweenKeysAndLetGoAfterAWhile)
{
    std::atomic<std::chrono::steady_clock::duration> moved{};
    const auto start = std::chrono::steady_clock::now();
    seeker->SetClock([&] { return start + moved.load(); });
    const auto move = [&](std::chrono::milliseconds by) {
        moved = moved.load() + by;
        seeker->ClockMoved();
    };
    // The attachments beside the data module's and the test database's, as
    // the engine counts them.
    QList<qint64> fixture;
    const auto others = [&] {
        fb::Transaction tr(m_data.BASA, {fb::TransactionOptions::ReadCommitted, false, true});
        fb::Query q(tr, QStringLiteral("select mon$attachment_id from mon$attachments "
                                       "where mon$attachment_id <> current_connection and mon$system_flag = 0"));
        q.execute();
        QList<qint64> ids;
        while (q.next())
            if (!fixture.contains(q.value(0).toLongLong()))
                ids << q.value(0).toLongLong();
        return ids;
    };
    // The footer's totals, read as the journal opened, are done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_data.OwnReaders() == 0; }, kWaitMs));
    fixture = others();

    ASSERT_GE(seek("ColDocNum", QStringLiteral("97"), 10), 0);
    const QList<qint64> first = others();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(m_data.OwnReaders(), 1);
    move(TAccJournalSeeker::kKeepAttachment / 2);
    EXPECT_GE(seek("ColPredName", QStringLiteral("ооо"), 0), 0);
    EXPECT_EQ(others(), first) << "the next key reads on the same attachment";

    // Time runs from the last seek.
    move(TAccJournalSeeker::kKeepAttachment * 3 / 4);
    EXPECT_EQ(m_data.OwnReaders(), 1);
    move(TAccJournalSeeker::kKeepAttachment / 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_data.OwnReaders() == 0; }, kWaitMs));
    EXPECT_EQ(others(), QList<qint64>());

    // Closing the database lets a kept one go at once.
    ASSERT_GE(seek("ColDocNum", QStringLiteral("97"), 10), 0);
    EXPECT_EQ(m_data.OwnReaders(), 1);
    m_data.CloseBasa(false);
    EXPECT_EQ(m_data.OwnReaders(), 0);
    ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOk);
}

// A restore of the server's database started while a search's attachment
// is kept: letting the program's connection go lets the search's go too,
// and the server replaces the database.
TEST_F(AccJournalSeekOnServer, ARestoreStartedWhileASearchsAttachmentIsKeptProceeds)
{
    fb::Query(m_data.IBTransaction1, QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs) "
                                                    "values (1, 0, 41, '2026-03-02', 1)"))
        .execute();
    m_data.CommitWork();
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(BackupConnectionParams(m_data), zip, QStringLiteral("pw"));

    TAccJournal journal(m_data, TEventScriptHooks{});
    journal.SetUser(true, m_data.UserName);
    journal.OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    TAccJournalSeeker seeker(m_data, journal.QSpDocAccZag);
    // Its clock stands: only the closing lets the attachment go.
    seeker.SetClock([now = std::chrono::steady_clock::now()] { return now; });
    int position = GridSeeker::kUnknown - 1;
    seeker.seek({QStringLiteral("DOCNUM"), [](const QVariant &v) { return v.toString(); }, QStringLiteral("4"), {}, 0},
                [&](int p) { position = p; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return position != GridSeeker::kUnknown - 1; }, kWaitMs));
    ASSERT_EQ(position, 0);
    ASSERT_EQ(m_data.OwnReaders(), 1);
    ASSERT_EQ(m_data.AttachedUsers().size(), 1) << "the restore's check sees the program alone";

    const TServerRestoreFiles files{dir.filePath(QStringLiteral("restore.journal")), dir.filePath(QStringLiteral("kept"))};
    journal.QSpDocAccZag.close();
    EXPECT_NO_THROW(RestoreOnServer(zip, QStringLiteral("pw"), BackupConnectionParams(m_data), ProgramVersionNumber, files,
                                    {}, [&] { m_data.CloseBasa(false); }));
    EXPECT_EQ(m_data.OwnReaders(), 0);
    ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOk);
}

} // namespace
