/*
 * Checks that one rounding rule for money holds from the formatting functions through the stored
 * totals to each place the main window shows a sum. A table of half-cent values drives the tests:
 * each value is formatted directly, then stored as the price of a one-line order, recalculated and
 * read back. The main window is then opened on those orders, and its journal cells, footer, sum
 * field and header editor are compared with the same expected texts. The texts depend on the
 * default locale, which the fixture fixes and later restores.
 */
#include "core/forms/LoginUser.h"
#include "orders/AccMoney.h"
#include "orders/AccSums.h"
#include "orders/AccZagEdit.h"
#include "core/forms/ComboValues.h"
#include "orders/FrmMainBauart.h"
#include "orders/dialogs/FrmEDocAccZag.h"
#include "orders/dialogs/OrderDlgLists.h"
#include "platform/dataset/Dataset.h"
#include "platform/grid/GridFooter.h"
#include "platform/grid/GridView.h"
#include "tests/orders/MainWindowFixture.h"
#include "orders/EventScripts.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

namespace {

// Half-cent sums and what every window shows and the order keeps of them:
// the cent, halves to the even one, on the value as the machine holds it
// (2.675 and 1.005 lie just below their halves, 0.005 just above).
struct HalfCent
{
    // The raw sum before rounding.
    double value;
    // The expected rounded sum, compared exactly and without a tolerance.
    double cent;
    // The expected text in the C locale, with a point for the decimals.
    const char *text;
};
// 0.125 and 10.125 are exact in binary and therefore true ties: the even cent gives 0.12 and
// 10.12, where rounding halves up would give 0.13 and 10.13.
const HalfCent kHalfCents[] = {
    {0.125, 0.12, "0.12"}, {10.125, 10.12, "10.12"}, {-0.125, -0.12, "-0.12"},
    {2.675, 2.67, "2.67"}, {1.005, 1.00, "1.00"},    {0.005, 0.01, "0.01"},
};

class MoneyRounding : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Kept for TearDown, since the default locale is global to the process and would otherwise
        // leak into other tests.
        m_locale = QLocale();
        QLocale::setDefault(QLocale::c());
        exec(QStringLiteral("delete from SPR_SOTR"));
        exec(QStringLiteral("insert into spr_pred (id_pred, name) values (1, 'ООО Окна')"));
    }
    void TearDown() override
    {
        // Orders go before the spr_pred row that their id_pred refers to.
        exec(QStringLiteral("delete from doc_acc_zag"));
        exec(QStringLiteral("delete from spr_pred"));
        QLocale::setDefault(m_locale);
        MainWindowTest::TearDown();
    }
    // Order `id` of today with one line of the given price.
    void order(int id, double price)
    {
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, id_pred, kurs) "
                            "values (:id, 0, :id, :d, 'admin', 1, 1)"),
             {{"id", id}, {"d", QDate::currentDate()}});
        // Quantity and rate are both 1, so the order's total is the price itself. The order's id
        // also serves as the line's id, which keeps the line ids distinct.
        exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, name, kol, zena_exp, kurs) "
                            "values (:id, :id, 1, 0, 'Окно', 1, :z, 1)"),
             {{"id", id}, {"z", price}});
    }
    QVariant stored(const char *field, int id)
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select %1 from doc_acc_zag where id_doc = :id").arg(QLatin1String(field)));
        q.setParam(QStringLiteral("id"), id);
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }
    QLocale m_locale;
};

} // namespace

TEST_F(MoneyRounding, OneRuleForTheFormatsAndTheLineDialog)
{
    for (const HalfCent &c : kHalfCents) {
        EXPECT_EQ(AccMoneyRound(c.value), c.cent) << c.value;
        EXPECT_EQ(AccShownTotal(c.value), c.cent) << c.value;
        EXPECT_EQ(AccMoneyText(c.value), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(AccMoneyText(c.value, QStringLiteral(",0.00")), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(PriceText(c.value), QString::fromLatin1(c.text)) << c.value;
    }
    // The fraction .125 is exact here too, so this is another tie that goes to the even cent.
    EXPECT_EQ(AccMoneyText(1234567.125), QStringLiteral("1,234,567.12"));
    EXPECT_EQ(AccMoneyText(-0.004), QStringLiteral("0.00")) << "no minus before nothing";
}

// The line dialog's price reads as every other figure in the Russian
// interface, and the edit takes its own text back, groups and all.
TEST_F(MoneyRounding, TheLineDialogsPriceReadsAsTheOtherFigures)
{
    // Replaces the C locale set by SetUp; TearDown restores the saved one whatever happens here.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString shown = PriceText(35038.33);
    EXPECT_EQ(shown, QStringLiteral("35\u00a0038,33"));
    EXPECT_EQ(shown, AccMoneyText(35038.33));
    QLineEdit edit;
    MakeNumberEdit(edit, false);
    QString text = shown;
    int pos = 0;
    EXPECT_EQ(edit.validator()->validate(text, pos), QValidator::Acceptable);
    // The same number with a no-break space, a plain space, no grouping and a decimal point, and a
    // narrow no-break space; all must give 35038.33.
    for (const QString &typed : {shown, QStringLiteral("35 038,33"), QStringLiteral("35038.33"),
                                 QStringLiteral("35\u202f038,33")}) {
        bool ok = false;
        EXPECT_DOUBLE_EQ(NumberValue(typed, &ok).toDouble(), 35038.33) << typed.toStdString();
        EXPECT_TRUE(ok);
    }
    text = QStringLiteral("1 2 3");
    EXPECT_NE(edit.validator()->validate(text, pos), QValidator::Acceptable) << "a group has three digits";
}

// The totals the order keeps, the journal's rows and footer, the header
// editor and the main window's sum all give a half cent the same cent.
TEST_F(MoneyRounding, StoredAndShownAlike)
{
    int id = 0;
    for (const HalfCent &c : kHalfCents) {
        order(++id, c.value);
        // Writes the totals into the order's row; stored() then reads them back through the same
        // transaction.
        RecalcAccZagSyma(m_data.IBTransaction1, TEventScriptHooks{}, id);
        EXPECT_EQ(stored("syma", id).toDouble(), c.cent) << c.value;
        EXPECT_EQ(stored("syma_dolg", id).toDouble(), c.cent) << c.value;
        EXPECT_EQ(AccZagTotal(m_data.IBTransaction1, id, TAccZagTerms()), c.cent) << c.value;
    }

    TMainWindowHooks mainHooks;

    TFrmMainBauart main(mainHooks);
    main.AttachData(m_data);
    main.InstallLoginHooks();
    main.resize(1200, 800);
    ASSERT_EQ(LoginWithoutWindow(m_data, main.Hooks().Login), LoginOk);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Dataset &zag = main.Journal->QSpDocAccZag;
    GridView &journal = *main.GrdSpisok;
    auto *footer = main.findChild<GridFooter *>(QStringLiteral("GrdSpisokFooter"));
    ASSERT_TRUE(footer);
    const auto cell = [&](const char *column) {
        // Finds the cell by record and column name, so the check does not rely on the grid's row
        // or column order.
        return journal.indexOfRecord(zag.currentRow()).siblingAtColumn(journal.columnByName(QLatin1String(column))).data().toString();
    };

    id = 0;
    for (const HalfCent &c : kHalfCents) {
        // Moving the dataset's current row is what makes the window's sum field follow. The ids
        // run from 1 in table order, as they were inserted.
        ASSERT_TRUE(zag.locate(QStringLiteral("ID_DOC"), ++id));
        EXPECT_EQ(cell("ColSyma"), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(cell("ColSymaDolg"), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(main.ESyma->text(), QString::fromLatin1(c.text)) << c.value;

        // The editor works on the journal's own row in edit state; reject and cancel leave it
        // unchanged before the next locate.
        zag.edit();
        TFrmEDocAccZag editor(m_data, zag, id, mainHooks.Windows);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        EXPECT_EQ(editor.ESymaAcc->text(), QString::fromLatin1(c.text)) << c.value;
        editor.reject();
        zag.cancel();
    }
    // 0.12 + 10.12 - 0.12 + 2.67 + 1.00 + 0.01
    ASSERT_TRUE(QTest::qWaitFor([footer] { return !footer->text(QStringLiteral("ColSyma")).isEmpty(); }, 5000));
    // The rounded sums add up to 13.80, while the raw values would give 13.81, so the footer must
    // add what the rows show.
    EXPECT_EQ(footer->text(QStringLiteral("ColSyma")), QStringLiteral("13.80"));

    // Sums an older version kept to the fraction are shown by the same rule,
    // one order at a time in the journal and in its footer.
    exec(QStringLiteral("delete from doc_acc_zag where id_doc > 1"));
    for (const HalfCent &c : kHalfCents) {
        // Writes the raw fraction past the recalculation, so the rounding has to happen on
        // display. With one order left, the footer must equal that order's sum.
        exec(QStringLiteral("update doc_acc_zag set syma = :v, syma_dolg = :v where id_doc = 1"), {{"v", c.value}});
        // Emptied first, or the wait below would be satisfied at once by the text of the previous
        // value.
        footer->clear();
        main.AAccRefresh->trigger();
        ASSERT_TRUE(zag.locate(QStringLiteral("ID_DOC"), 1));
        EXPECT_EQ(cell("ColSyma"), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(cell("ColSymaDolg"), QString::fromLatin1(c.text)) << c.value;
        ASSERT_TRUE(QTest::qWaitFor([footer] { return !footer->text(QStringLiteral("ColSyma")).isEmpty(); }, 5000));
        EXPECT_EQ(footer->text(QStringLiteral("ColSyma")), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(footer->text(QStringLiteral("ColSymaDolg")), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(main.ESyma->text(), QString::fromLatin1(c.text)) << c.value;
    }
}
