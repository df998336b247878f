/*
 * Checks the small reference books against a real database: how a new row gets its key, what a
 * cancelled edit leaves behind, when a delete is refused, and what happens when another connection
 * changes the same rows. Rules common to the books run in loops over a table of cases, while rules
 * of one book have a test of their own. A test drives the book through callbacks that fill the
 * row, or through its window and modal dialog, then compares three things: the list in memory, the
 * table read by SQL, and the messages recorded in `boxes`. Answers to questions are queued before
 * the call that asks them.
 */
#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "platform/fb/Error.h"
#include "refbooks/FrmSprBrig.h"
#include "refbooks/FrmSprBrigMoves.h"
#include "refbooks/FrmSprDep.h"
#include "refbooks/FrmSprDiff.h"
#include "refbooks/FrmSprStatus.h"
#include "refbooks/FrmSprTipDom.h"
#include "refbooks/FrmSprTipPlat.h"
#include "refbooks/FrmSprVal.h"
#include "tests/core/forms/NextModal.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>
#include <QScopeGuard>

#include <functional>
#include <memory>

namespace {

// The books that share the pattern's rules: keys, cancel, delete, usage and
// another workstation's change.
struct BookCase
{
    // Added to the failure messages, since one test runs through all the books and the line number
    // alone would not tell which of them failed.
    const char *what;
    // Makes a new window for each pass of a loop, so no list or current row is carried from one
    // test or book to the next.
    std::function<std::unique_ptr<TFrmRefBook>(TFrmData &)> make;
    // Table and key are pasted into the SQL text as they stand, so they must be plain identifiers.
    const char *table;
    const char *key;
    // Where a row's key is used: a statement with :id that makes it so, with
    // order 1 in the database.
    const char *use;
};

// Gives the window classes one common function signature, so that they fit in one table. The
// caller owns the window through the base class pointer.
template <typename W>
std::unique_ptr<TFrmRefBook> make(TFrmData &data)
{
    return std::make_unique<W>(data);
}

// The cases of a loop share one database, and each has a table of its own, so rows left by one
// case do not disturb the keys or counts of the next. A new entry needs a NAME column, because the
// tests write and read it in whichever book they run.
const BookCase kBooks[] = {
    {"house types", make<TFrmSprTipDom>, "spr_tip_doms", "ID_TIP",
     "update doc_acc_zag set typ_doma = :id"},
    {"payment types", make<TFrmSprTipPlat>, "spr_tip_plat", "ID_TIP_PLAT",
     "insert into doc_acc_plat (id_doc, id_plat, vid) values (1, 1, :id)"},
    {"currencies", make<TFrmSprVal>, "spr_val", "ID_VAL", "update doc_acc_zag set id_val = :id"},
    {"movement kinds", make<TFrmSprBrigMoves>, "spr_brig_moves", "ID_MOVE",
     "insert into doc_moves_brig (id_doc, id_move, id_vid_move) values (1, 1, :id)"},
    {"brigades", make<TFrmSprBrig>, "spr_brig", "ID_BRIG",
     "insert into doc_moves_brig (id_doc, id_move, id_brig) values (1, 1, :id)"},
    {"statuses", make<TFrmSprStatus>, "spr_status", "ID_STATUS", "update doc_acc_zag set status = :id"},
    {"difficulty", make<TFrmSprDiff>, "spr_diff", "ID_DIFF",
     "insert into doc_acc_cnt (id_doc, id_str, id_diff) values (1, 1, :id)"},
};

// The result is what an edit callback returns to accept the row. A callback that returns
// `!named(...)` therefore fills the row first and cancels afterwards, which is the harder case for
// the book to undo.
bool named(Dataset &row, const QString &name)
{
    row.setField(QStringLiteral("NAME"), name);
    return true;
}

// The settings scope is a member because adding a currency changes the global settings, which
// would otherwise leak into later tests.
class SmallBooks : public RefBookTest
{
protected:
    // All rights are granted, so that a refusal seen here comes from the rules of the book and not
    // from a missing right.
    void SetUp() override
    {
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
    }
    // Reads the keys from the table and not from the book's list, so a row that is only in memory
    // does not count. The order is fixed to let the result be compared with a literal list.
    QVariantList keys(const BookCase &c)
    {
        return column(QStringLiteral("select %1 from %2 order by 1").arg(QLatin1String(c.key), QLatin1String(c.table)));
    }

    // The settings the books change, as they were before the test.
    const TSettingsScope m_settings;
};

} // namespace

// On an empty table three rows get 1, 2 and 3. With 3 deleted the largest key is 2, so the next
// row gets 2 + 1 = 3 again: keys are not reserved for deleted rows.
TEST_F(SmallBooks, KeysAreTheLargestPlusOneAndTheHighestIsGivenAgain)
{
    for (const BookCase &c : kBooks) {
        auto w = c.make(m_data);
        TRefBook &book = *w->Book;
        book.Open();
        for (const char *name : {"первый", "второй", "третий"})
            ASSERT_TRUE(book.Add([name](Dataset &row) { return named(row, QString::fromUtf8(name)); })) << c.what;
        EXPECT_EQ(keys(c), (QVariantList{1, 2, 3})) << c.what;
        ASSERT_TRUE(book.Locate(3)) << c.what;
        boxes.queueAnswer(MsgAnswer::Yes);
        ASSERT_TRUE(book.Delete()) << c.what;
        ASSERT_TRUE(book.Add([](Dataset &row) { return named(row, QStringLiteral("четвертый")); })) << c.what;
        EXPECT_EQ(keys(c), (QVariantList{1, 2, 3})) << c.what;
        EXPECT_EQ(book.CurrentKey(), 3) << c.what;
        // Nothing may stay waiting in the list once the rows are stored.
        EXPECT_FALSE(book.List.hasPendingUpdates()) << c.what;
    }
}

TEST_F(SmallBooks, CancelLeavesTheTableAsItWas)
{
    for (const BookCase &c : kBooks) {
        auto w = c.make(m_data);
        TRefBook &book = *w->Book;
        book.Open();
        ASSERT_TRUE(book.Add([](Dataset &row) { return named(row, QStringLiteral("есть")); })) << c.what;
        // The callback has already set the name when it returns false, so the book must take the
        // half-made row out of the list as well as keep it from the table.
        EXPECT_FALSE(book.Add([](Dataset &row) { return !named(row, QStringLiteral("нет")); })) << c.what;
        EXPECT_EQ(book.List.rowCount(), 1) << c.what;
        // The same for an existing row: the old name has to come back in the list.
        EXPECT_FALSE(book.Modify([](Dataset &row) { return !named(row, QStringLiteral("нет")); })) << c.what;
        EXPECT_EQ(book.List.field(QStringLiteral("NAME")), QStringLiteral("есть")) << c.what;
        EXPECT_EQ(column(QStringLiteral("select name from %1").arg(QLatin1String(c.table))), QVariantList{QStringLiteral("есть")})
            << c.what;
    }
}

// The row goes through four states: no row at all, unused and answered No, used and answered both
// ways, and free again. The use is reported only after a Yes, so a user who declines sees one
// message and not two.
TEST_F(SmallBooks, DeleteAsksAndRefusesAUsedRow)
{
    for (const BookCase &c : kBooks) {
        auto w = c.make(m_data);
        TRefBook &book = *w->Book;
        book.Open();
        EXPECT_FALSE(book.Delete()) << "an empty list: " << c.what;
        ASSERT_TRUE(book.Add([](Dataset &row) { return named(row, QStringLiteral("строка")); })) << c.what;
        boxes.clear();
        boxes.queueAnswer(MsgAnswer::No);
        EXPECT_FALSE(book.Delete()) << c.what;
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::AskDelete)}) << c.what;
        EXPECT_EQ(keys(c).size(), 1) << c.what;

        // The order comes first because the `use` statements either update it or add rows with its
        // id_doc.
        exec(QStringLiteral("insert into doc_acc_zag (id_doc) values (1)"));
        // The key is 1 because the row was added to an empty table.
        exec(QString::fromUtf8(c.use), {{QStringLiteral("id"), 1}});
        boxes.clear();
        // No answer is queued here, and the question then counts as declined.
        EXPECT_FALSE(book.Delete()) << c.what;
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::AskDelete)}) << "a used row, answered No: " << c.what;
        boxes.clear();
        boxes.queueAnswer(MsgAnswer::Yes);
        EXPECT_FALSE(book.Delete()) << c.what;
        EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::AskDelete), msg(MsgId::BookItemInUse)}))
            << "the question first, then the refusal: " << c.what;
        EXPECT_EQ(keys(c).size(), 1) << c.what;
        // Removing the order alone has to free the row, also in the cases where the use was stored
        // in another document table.
        exec(QStringLiteral("delete from doc_acc_zag"));

        boxes.queueAnswer(MsgAnswer::Yes);
        EXPECT_TRUE(book.Delete()) << c.what;
        EXPECT_TRUE(keys(c).isEmpty()) << c.what;
    }
}

TEST_F(SmallBooks, AnotherWorkstationsChangeIsNeverOverwritten)
{
    for (const BookCase &c : kBooks) {
        auto w = c.make(m_data);
        TRefBook &book = *w->Book;
        book.Open();
        ASSERT_TRUE(book.Add([](Dataset &row) { return named(row, QStringLiteral("наше")); })) << c.what;
        // Without a where clause this changes the single row just added, behind the back of the
        // open list.
        otherWorkstation(QStringLiteral("update %1 set name = 'чужое'").arg(QLatin1String(c.table)));

        boxes.clear();
        EXPECT_FALSE(book.Modify([](Dataset &row) { return named(row, QStringLiteral("наше новое")); })) << c.what;
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::DbErrorLockConflict)}) << c.what;
        EXPECT_EQ(column(QStringLiteral("select name from %1").arg(QLatin1String(c.table))), QVariantList{QStringLiteral("чужое")})
            << c.what;
        // The refused change also brings the stored row into the list. That is why the same change
        // succeeds when it is made a second time.
        EXPECT_EQ(book.List.field(QStringLiteral("NAME")), QStringLiteral("чужое")) << "the list shows it: " << c.what;
        EXPECT_TRUE(book.Modify([](Dataset &row) { return named(row, QStringLiteral("наше новое")); })) << c.what;

        otherWorkstation(QStringLiteral("insert into %1 (%2, name) values (7, 'от соседа')")
                             .arg(QLatin1String(c.table), QLatin1String(c.key)));
        book.Refresh();
        EXPECT_EQ(book.List.rowCount(), 2) << "a refresh shows the other's row: " << c.what;
        // The refresh keeps the current row on key 1 although a row was added.
        EXPECT_EQ(book.CurrentKey(), 1) << c.what;

        otherWorkstation(QStringLiteral("delete from %1 where %2 = 7").arg(QLatin1String(c.table), QLatin1String(c.key)));
        // The list has not been read since the other side's delete, so it still finds row 7, and
        // the delete then meets a row that is gone.
        ASSERT_TRUE(book.Locate(7));
        boxes.clear();
        boxes.queueAnswer(MsgAnswer::Yes);
        EXPECT_FALSE(book.Delete()) << "a row deleted elsewhere: " << c.what;
        EXPECT_EQ(book.List.rowCount(), 1) << c.what;
        exec(QStringLiteral("delete from %1").arg(QLatin1String(c.table)));
    }
}

// Add must try again with a new key when the insert collides. The first try reads an empty table
// and takes 1, the neighbour stores 1 in between, and the second try finds 1 as the largest key
// and takes 2. The user is told nothing.
TEST_F(SmallBooks, AKeyTakenMeanwhileGivesTheNextOne)
{
    TFrmSprBrig w(m_data);
    TRefBook &book = *w.Book;
    book.Open();
    // Another workstation stores key 1 after this one read the largest key.
    const auto original = book.NewKey;
    bool first = true;
    // The original is called first, so that the key is already chosen when the neighbour's row
    // appears.
    book.NewKey = [&](Dataset &row) {
        original(row);
        // Only the first call inserts the neighbour's row; the retry calls this function again and
        // would otherwise store key 1 twice.
        if (std::exchange(first, false))
            otherWorkstation(QStringLiteral("insert into spr_brig (id_brig, name) values (1, 'сосед')"));
    };
    ASSERT_TRUE(book.Add([](Dataset &row) { return named(row, QStringLiteral("наша")); }));
    EXPECT_EQ(column(QStringLiteral("select name from spr_brig order by id_brig")),
              (QVariantList{QStringLiteral("сосед"), QStringLiteral("наша")}));
    EXPECT_EQ(book.CurrentKey(), 2);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// With 1, 2 and 5 stored the proposed number is 5 + 1 = 6; the gap at 3 is not filled.
TEST_F(SmallBooks, DepartmentsTakeTheirNumberFirstAndKeepUsedNumbers)
{
    exec(QStringLiteral("insert into spr_deps (depno, name) values (1, 'Первый')"));
    exec(QStringLiteral("insert into spr_deps (depno, name) values (2, 'Второй')"));
    exec(QStringLiteral("insert into spr_deps (depno, name) values (5, 'Пятый')"));
    TFrmSprDep w(m_data);
    TRefBook &book = *w.Book;
    book.Open();
    QVariantMap shown;
    ASSERT_TRUE(book.Add([&](Dataset &row) {
        // The values are copied before the callback changes anything, so they are what a dialog
        // would open with.
        shown = RowValues(row);
        return named(row, QStringLiteral("Новый"));
    }));
    EXPECT_EQ(shown.value(QStringLiteral("DEPNO")), 6) << "numbered before the dialog";
    EXPECT_EQ(shown.value(QStringLiteral("IS_IGNORE_PRED")), 0);
    EXPECT_EQ(shown.value(QStringLiteral("KOEFF_PRICE")), 0);
    EXPECT_EQ(shown.value(QStringLiteral("CLOUD_IS_ACT")), 0);

    // A number that another department holds.
    EXPECT_FALSE(book.Add([](Dataset &row) {
        // A number typed by the user is not replaced by the next free one, unlike a generated key:
        // the add fails with a message.
        row.setField(QStringLiteral("DEPNO"), 2);
        return named(row, QStringLiteral("Двойник"));
    }));
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::DepartmentNumbersDiffer)});
    // Four rows are the three inserted by SQL and number 6; the refused one is in neither the list
    // nor the table.
    EXPECT_EQ(book.List.rowCount(), 4) << "the list is read again";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_deps")), 4);

    // Version 0 or an invalid date gives an empty line.
    EXPECT_EQ(DepVersionLine(0, QDateTime::currentDateTime()), QString());
    EXPECT_EQ(DepVersionLine(3, QDateTime()), QString());
    EXPECT_EQ(DepVersionLine(3, QDateTime(QDate(2026, 2, 1), QTime(9, 5, 7))),
              QStringLiteral("Актуальные настройки версии 3 от 01.02.2026 09:05:07"));
}

// The row is inserted without `vid`. Accepting the dialog with nothing edited is enough to store 0
// there.
TEST_F(SmallBooks, AHouseTypeWithoutKindBecomesAHouseTypeWhenChanged)
{
    exec(QStringLiteral("insert into spr_tip_doms (id_tip, name) values (1, 'Кирпич')"));
    TFrmSprTipDom w(m_data);
    w.Book->Open();
    // The handler has to exist before the action is triggered, because the modal dialog opens
    // inside that call.
    NextModal<TFrmESprTipDom> ok([](TFrmESprTipDom &dialog) { dialog.accept(); });
    w.Pane->AMod->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select vid from spr_tip_doms")), 0);
}

TEST_F(SmallBooks, ANewDatabaseGetsItsBaseCurrencyAndTodaysRate)
{
    TFrmSprVal w(m_data);
    TRefBook &vals = *w.Book;
    vals.Open();
    w.Kurs->Open();
    ASSERT_TRUE(vals.Add([](Dataset &row) {
        row.setField(QStringLiteral("SHORT_NAME"), QStringLiteral("RUB"));
        return named(row, QStringLiteral("Рубль"));
    }));
    // The first currency becomes the base both in the database and in the settings in memory; the
    // second one must leave it alone.
    EXPECT_EQ(GetSprConstInt(m_data.IBTransaction1, QStringLiteral("VAL_BASE")), 1);
    EXPECT_EQ(Settings().VAL_BASE, 1);
    ASSERT_TRUE(vals.Add([](Dataset &row) { return named(row, QStringLiteral("Евро")); }));
    EXPECT_EQ(GetSprConstInt(m_data.IBTransaction1, QStringLiteral("VAL_BASE")), 1) << "the base stays";

    // The rates belong to the current currency. The euro was added last, so the rouble is selected
    // again before a rate is added.
    ASSERT_TRUE(vals.Locate(1));
    QVariantMap proposed;
    ASSERT_TRUE(w.Kurs->Add([&](Dataset &row) {
        proposed = RowValues(row);
        return true;
    }));
    EXPECT_EQ(proposed.value(QStringLiteral("FDATE")), QDate::currentDate());
    EXPECT_EQ(proposed.value(QStringLiteral("KURS")), 1.0);
    EXPECT_EQ(scalar(QStringLiteral("select id_val from spr_val_kurs")), 1);
    // The second rate falls on the same date and currency, and the refused row must leave the list
    // too.
    EXPECT_FALSE(w.Kurs->Add([](Dataset &) { return true; })) << "one rate a day";
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::DbErrorUniqueKey)});
    EXPECT_EQ(w.Kurs->List.rowCount(), 1);

    // Deleting a currency takes its rates along.
    boxes.queueAnswer(MsgAnswer::Yes);
    ASSERT_TRUE(vals.Delete());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from spr_val_kurs")), 0);
}

TEST_F(SmallBooks, ADepartmentNumberThatOrdersCarryIsNotChanged)
{
    exec(QStringLiteral("insert into spr_deps (depno, name) values (1, 'Офис')"));
    exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno) values (1, 1)"));
    TFrmSprDep w(m_data);
    w.Book->Open();
    // The checks run while the dialog is open. The first accept is refused because order 1 carries
    // number 1, and the dialog stays for correction; with the number restored, the new name alone
    // is stored.
    NextModal<TFrmESprDep> renumber([&](TFrmESprDep &dialog) {
        dialog.SetEditorValue(QStringLiteral("DEPNO"), 7);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::DepartmentNumberInUse)});
        dialog.SetEditorValue(QStringLiteral("DEPNO"), 1);
        dialog.SetEditorValue(QStringLiteral("NAME"), QStringLiteral("Главный офис"));
        dialog.accept();
    });
    w.Pane->AMod->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select depno || ':' || name from spr_deps")), QStringLiteral("1:Главный офис"));
}

TEST_F(SmallBooks, TheReferenceCacheIsReadAgainAfterACurrencyChangeOnly)
{
    int loads = 0;
    bool fail = false;
    // The call is counted before the throw, so a failed load counts as well.
    m_data.Hooks.LoadAllSpr = [&] {
        ++loads;
        if (fail)
            throw fb::Error(QStringLiteral("cache load failed"));
    };
    // The hook refers to local variables, so it is removed on any way out of the test, a failed
    // ASSERT included.
    const auto restore = qScopeGuard([this] { m_data.Hooks.LoadAllSpr = nullptr; });
    {
        TFrmSprTipPlat plat(m_data);
        plat.show();
        ASSERT_TRUE(plat.Book->Add([](Dataset &row) { return named(row, QStringLiteral("Наличные")); }));
        plat.close();
    }
    EXPECT_EQ(loads, 0);
    {
        TFrmSprVal val(m_data);
        val.show();
        val.close();
    }
    EXPECT_EQ(loads, 0) << "nothing changed";
    fail = true;
    {
        TFrmSprVal val(m_data);
        val.show();
        ASSERT_TRUE(val.Book->Add([](Dataset &row) { return named(row, QStringLiteral("Рубль")); }));
        val.close();
    }
    // The error is caught while the window closes and does not reach the test; the single load
    // shows that it is not tried again.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::DbErrorOther)}) << "a failed load is reported, the old cache stays";
}

// A row another workstation deleted while this list showed it: changing it
// says the row is gone (retrying could never succeed), writes nothing and
// the list drops it.
TEST_F(SmallBooks, ChangingARowDeletedElsewhereSaysItIsGone)
{
    for (const BookCase &c : kBooks) {
        auto w = c.make(m_data);
        TRefBook &book = *w->Book;
        book.Open();
        ASSERT_TRUE(book.Add([](Dataset &row) { return named(row, QStringLiteral("наше")); })) << c.what;
        otherWorkstation(QStringLiteral("delete from %1").arg(QLatin1String(c.table)));

        boxes.clear();
        EXPECT_FALSE(book.Modify([](Dataset &row) { return named(row, QStringLiteral("наше новое")); })) << c.what;
        // A missing row gets a message different from the lock conflict reported for a row that
        // was changed but still exists.
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainRowNotFound)}) << c.what;
        EXPECT_TRUE(keys(c).isEmpty()) << c.what;
        EXPECT_EQ(book.List.rowCount(), 0) << "the list drops it: " << c.what;
    }
}
