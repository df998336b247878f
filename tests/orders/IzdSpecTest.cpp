#include "core/QXUserLawRights.h"
#include "orders/dialogs/FrmIzdSpec.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/FrmNstrGrid.h"
#include "core/forms/MyForm.h"
#include "tests/core/forms/NextModal.h"
#include "orders/AccJournal.h"
#include "orders/dialogs/IzdSpec.h"
#include "orders/ProgramWindows.h"
#include "orders/dialogs/OrderDlgLists.h"
#include "platform/grid/GridView.h"
#include "tests/orders/OrderDlgFixture.h"
#include "orders/EventScripts.h"

#include <QAction>
#include <QHeaderView>
#include <QTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <cmath>

namespace {

class IzdSpec : public OrderDlgTest
{
protected:
    void SetUp() override
    {
        OrderDlgTest::SetUp();
        // The windows below open on this line, 10, and the calculated row inserted next belongs to
        // it.
        line(10, 1, 0, 1);
        // A calculated row whose key is far above the manual ones.
        exec(QStringLiteral("insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, spr_vid, id_detal, id_mat, "
                            "id_color, kol, qty, koeff, zena_seb, zena_exp) values (501, 10, 1, 1, 1, 5, 803, 1, 2, 2, 1, 1, 3)"));
    }

    // What "Количество" is given for a new row: colour, length, width, count.
    struct Input
    {
        // Sizes and count stay text, as they are typed, so a case can use either a point or a
        // comma for decimals.
        int idColor;
        QString w, h, qty;
    };
    // Nothing is typed here: the callback runs later, when the window asks for a row to be edited.
    // The input is captured by value because callers pass temporaries. The dialog's own closing
    // check gives the result, so a refused input counts as a cancelled edit. Text is set even in a
    // disabled box, which lets a test prove that such a size is ignored.
    void typeInto(TFrmIzdSpec &window, const Input &in)
    {
        window.EditRow = [this, in](Dataset &row) {
            TFrmEIzdSpec dialog(row, m_data.IBTransaction1, 501, m_windows);
            SelectComboValue(*dialog.cmbColor, in.idColor);
            dialog.EW->setText(in.w);
            dialog.EH->setText(in.h);
            dialog.EQTY->setText(in.qty);
            return dialog.FormCloseQuery();
        };
    }
    // Zeros in id_cons, id_elem and spr_vid pick out the manual rows; the calculated row from
    // SetUp has 1 in each. The result is the whole row by upper-case field name, or an empty map
    // if the key is not there.
    QVariantMap manualRow(int idDetal)
    {
        fb::Query q(m_data.IBTransaction1,
                    QStringLiteral("select * from doc_acc_cnt_detals where id_doc = 501 and id_str = 10 and id_cons = 0 "
                                   "and id_elem = 0 and spr_vid = 0 and id_detal = :d"));
        q.setParam(QStringLiteral("d"), idDetal);
        q.execute();
        QVariantMap row;
        if (q.next())
            for (int i = 0; i < q.fieldCount(); ++i)
                row.insert(q.fieldName(i), q.value(i));
        return row;
    }
    // The program's windows the dialogs are given: none, so no materials book.
    const TProgramWindows m_windows{};
};

// Three materials take the three ways of measuring: by length, by length and width, and by count
// alone. Their keys must come out as 1, 2 and 3 although the table already holds key 5, so the
// highest existing key must not set the next one.
TEST_F(IzdSpec, ManualRowsArePricedByTheirMaterialsSizeKindAndNumberedFromOne)
{
    struct Case
    {
        int idMat;
        Input in;
        // Expected cost, price, coefficient and stored quantity. The quantity already includes the
        // size: 1.25 m taken 2 times gives 2.5, and 2 x 0,5 taken 3 times gives 3. The coefficient
        // 1.1 is stored beside that 3 and not multiplied into it.
        double seb, exp, koeff, kol;
        // A size the material does not use must be stored as null even when something was typed,
        // as with the 9 for material 801 and the 5 for 803.
        bool wNull, hNull;
        // Which boxes the dialog leaves open for the material: the two sizes, then angle and
        // radius together.
        bool ewOn, ehOn, angleOn;
    };
    // The sill is priced in euros (12 at 100 on the order date), with the
    // group's mark-up 1.5; the material without a price row gets nothing.
    const Case cases[] = {
        {801, {2, "1.25", "9", "2"}, 1200, 1800, 1, 2.5, false, true, true, false, true},
        {802, {1, "2", "0,5", "3"}, 5, 7.5, 1.1, 3, false, false, true, true, false},
        {803, {1, "5", "", "4"}, 2, 3, 1, 4, true, true, false, false, false},
    };
    TFrmIzdSpec window(m_data, 501, 10, m_windows);
    int detal = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.idMat);
        typeInto(window, c.in);
        bool enabled[3] = {};
        // A copy of the callback set by typeInto is needed because the next assignment replaces
        // the member, and the wrapper still has to call it.
        const auto edit = window.EditRow;
        window.EditRow = [&](Dataset &row) {
            // A second dialog on the same row reads the enabled states before anything is typed.
            // The wrapper refers to locals of this pass, so it must not be called once the pass is
            // over; typeInto replaces it at the start of the next one.
            TFrmEIzdSpec probe(row, m_data.IBTransaction1, 501, m_windows);
            enabled[0] = probe.EW->isEnabled();
            enabled[1] = probe.EH->isEnabled();
            enabled[2] = probe.EAlp1->isEnabled() && probe.ER->isEnabled();
            return edit(row);
        };
        window.AAddMatExecute(c.idMat);
        EXPECT_EQ(enabled[0], c.ewOn);
        EXPECT_EQ(enabled[1], c.ehOn);
        EXPECT_EQ(enabled[2], c.angleOn);
        const QVariantMap row = manualRow(++detal);
        // Stops the test here, since an empty map would make the checks below fail with misleading
        // zeros and nulls.
        ASSERT_FALSE(row.isEmpty()) << "key " << detal;
        EXPECT_EQ(row.value("ID_MAT").toInt(), c.idMat);
        EXPECT_NEAR(row.value("ZENA_SEB").toDouble(), c.seb, 1e-9);
        // The price is the cost times the mark-up: 12 x 100 = 1200 gives 1800, 5 gives 7.5 and 2
        // gives 3.
        EXPECT_NEAR(row.value("ZENA_EXP").toDouble(), c.exp, 1e-9);
        EXPECT_NEAR(row.value("KOEFF").toDouble(), c.koeff, 1e-9);
        EXPECT_NEAR(row.value("KOL").toDouble(), c.kol, 1e-9);
        EXPECT_EQ(row.value("W").isNull(), c.wNull);
        EXPECT_EQ(row.value("H").isNull(), c.hNull);
    }
    EXPECT_EQ(window.QSpec.rowCount(), 4) << "the calculated row and the three manual ones";
    // Adding manual rows must leave the calculated one in place.
    EXPECT_EQ(value(QStringLiteral("select count(*) from doc_acc_cnt_detals where id_detal = 5")).toInt(), 1);
}

// A missing price is not an error: the lookup returns zeros in the four fields checked. Material
// 803 does have a price in colour 1, used in the test above, so the pair with colour 2 shows that
// the lookup does not fall back to another colour.
TEST_F(IzdSpec, AColourWithoutAPriceRowPricesNothing)
{
    // The cap is priced for white only; the material without prices has none.
    for (const auto &[idMat, idColor] : {std::pair{803, 2}, std::pair{804, 1}}) {
        const TIzdSpecPrice price = GetIzdSpecPrice(m_data.IBTransaction1, 501, idMat, idColor);
        EXPECT_EQ(price.zena_seb, 0);
        EXPECT_EQ(price.zena_exp, 0);
        EXPECT_EQ(price.koeff, 0);
        EXPECT_EQ(price.tip_razmer, 0);
    }
    EXPECT_TRUE(PricedColorItems(m_data.IBTransaction1, 804).isEmpty()) << "so no colour can be chosen for it";
}

// Each lack is tried alone in one dialog, so the order of the two messages shows which check
// refused. The callback then returns false, and the new row must disappear from both the window
// and the table.
TEST_F(IzdSpec, ARowWithoutMaterialOrColourIsRefusedAndNotWritten)
{
    TFrmIzdSpec window(m_data, 501, 10, m_windows);
    MsgRecorder box;
    QStringList refusals;
    window.EditRow = [&](Dataset &row) {
        TFrmEIzdSpec dialog(row, m_data.IBTransaction1, 501, m_windows);
        dialog.cmbMat->setCurrentIndex(-1);
        EXPECT_FALSE(dialog.FormCloseQuery());
        // The material is chosen again so that the colour is the only thing left out.
        SelectComboValue(*dialog.cmbMat, 801);
        dialog.cmbColor->setCurrentIndex(-1);
        EXPECT_FALSE(dialog.FormCloseQuery());
        // Copied while the dialog is still open, so a message shown after it would not be counted.
        refusals = box.texts();
        return false;
    };
    window.AAddMatExecute(801);
    EXPECT_EQ(refusals, (QStringList{msg(MsgId::NoMaterialChosen), msg(MsgId::NoColorChosen)}));
    // The one remaining row is the calculated row from SetUp.
    EXPECT_EQ(window.QSpec.rowCount(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from doc_acc_cnt_detals")).toInt(), 1);
}

TEST_F(IzdSpec, RightsGoverneEditingAndTheCostColumnAndOthersOrdersAreRefused)
{
    // Both rights are taken away before the window is built, as the state of its actions and
    // columns is checked right after construction.
    m_data.Rights[Right::EditProductSpec] = false;
    m_data.Rights[Right::ViewPurchasePrices] = false;
    {
        TFrmIzdSpec window(m_data, 501, 10, m_windows);
        for (QAction *a : {window.AAdd, window.ADel, window.AMod, window.ASave})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        GridView *grid = window.cxGrid1DBTableView1_2;
        EXPECT_TRUE(grid->isColumnHidden(grid->columnByName(QStringLiteral("ColZenaSeb"))));
        EXPECT_EQ(window.QSpec.rowCount(), 1) << "the rows are still shown";
    }
    // Given back so that the refusals below can come only from the order having another author.
    m_data.Rights[Right::EditProductSpec] = true;
    m_data.Rights[Right::EditOthersAccounts] = false;
    exec(QStringLiteral("update doc_acc_zag set sotr_name = 'petrov' where id_doc = 501"));
    TFrmIzdSpec window(m_data, 501, 10, m_windows);
    bool chooserOpened = false;
    // Stands in for the materials chooser: it notes that it was opened and adds nothing.
    window.ChooseMaterials = [&](const std::function<void(int)> &) { chooserOpened = true; };
    MsgRecorder box;
    // If the deletion got as far as its question, this Yes would let it through and the row count
    // below would fail. The exact list of texts also shows that no question was asked.
    box.queueAnswer(MsgAnswer::Yes);
    window.AAddExecute();
    window.ADelExecute();
    EXPECT_FALSE(chooserOpened);
    EXPECT_EQ(box.texts(), (QStringList{msg(MsgId::OwnAccountsOnly), msg(MsgId::OwnAccountsOnly)}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from doc_acc_cnt_detals")).toInt(), 1);

    // Names differing only by case and blanks are the same author.
    exec(QStringLiteral("update doc_acc_zag set sotr_name = ' IVANOV ' where id_doc = 501"));
    // The same window is used after the author changed in the table, so the author has to be read
    // at the time of the action and not kept from opening.
    window.AAddExecute();
    EXPECT_TRUE(chooserOpened);
}

// The cost price stays out of sight without its right: neither the column
// choice nor a layout kept while a user who sees it worked shows it.
TEST_F(IzdSpec, WithoutTheRightToSeeCostPricesNeitherTheColumnChoiceNorAKeptLayoutShowsThem)
{
    const auto costShown = [](TFrmIzdSpec &window) {
        GridView *grid = window.cxGrid1DBTableView1_2;
        return !grid->isColumnHidden(grid->columnByName(QStringLiteral("ColZenaSeb")));
    };
    {
        TFrmIzdSpec window(m_data, 501, 10, m_windows);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(costShown(window));
        // This layout is kept with the cost column visible, which is the state the next window
        // must not restore.
        SaveFormLayout(&window);
    }
    m_data.Rights[Right::ViewPurchasePrices] = false;
    TFrmIzdSpec window(m_data, 501, 10, m_windows);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(costShown(window)) << "after the kept layout";

    QStringList offered;
    {
        // Must be in place before the action is triggered, because the column choice is modal. It
        // ticks whatever is offered, so a cost column on the list would become visible.
        NextModal<TFrmNstrGrid> answer([&](TFrmNstrGrid &nstr) {
            for (int i = 0; i < nstr.CLB->count(); ++i) {
                offered << nstr.CLB->item(i)->text();
                nstr.CLB->item(i)->setCheckState(Qt::Checked);
            }
            nstr.accept();
        });
        window.ANstr->trigger();
    }
    // Without this, an empty list would pass the next check without proving anything.
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_FALSE(offered.contains(window.cxGrid1DBTableView1_2->columnCaption(
        window.cxGrid1DBTableView1_2->columnByName(QStringLiteral("ColZenaSeb")))));
    EXPECT_FALSE(costShown(window)) << "after the column choice";
}

// A column fits when its left edge plus its width stays within the viewport: one starting at 740
// and 70 wide ends at 810 and would fail in a viewport of 800.
TEST_F(IzdSpec, TheWindowOpensWideEnoughForItsPriceColumns)
{
    // A long name among the rows, as a workshop's materials have them.
    exec(QStringLiteral("update spr_mat set name = 'Профиль подставочный усиленный для тяжелых конструкций' "
                        "where id_mat = 803"));
    TFrmIzdSpec window(m_data, 501, 10, m_windows);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    GridView *grid = window.cxGrid1DBTableView1_2;
    QHeaderView *header = grid->header();
    for (const char *column : {"ColZenaSeb", "ColZenaExp", "ColKol"}) {
        const int c = grid->columnByName(QLatin1String(column));
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), grid->viewport()->width()) << column;
    }
    window.reject();
}

class IzdSpecAction : public IzdSpec
{
protected:
    void SetUp() override
    {
        IzdSpec::SetUp();
        m_journal = std::make_unique<TAccJournal>(m_data, noWindow);
        m_journal->SetUser(true, QStringLiteral("ivanov"));
        m_journal->OpenPeriod(QDate(2024, 6, 1), QDate(2024, 6, 30));
        // The expected numbers below hold for this order and line only, so a journal standing
        // elsewhere stops the setup.
        ASSERT_EQ(m_journal->CurrentIdDoc(), 501);
        ASSERT_EQ(m_journal->CurrentIdStr(), 10);
    }
    void TearDown() override
    {
        // The journal works on the fixture's data, so it goes before the base class takes that
        // down.
        m_journal.reset();
        IzdSpec::TearDown();
    }
    // Adds a sill of 2 x 1 m in white and deletes the calculated row.
    int changeRows(TFrmIzdSpec &window, int result)
    {
        EXPECT_EQ(window.LInfo->text(), QStringLiteral("Счет № 1 Отдел № 0 Изделие № 1"));
        typeInto(window, {1, "1", "", "2"});
        window.AAddMatExecute(801);
        // Deletion acts on the current row, and after the addition that need not be the calculated
        // one.
        window.QSpec.locate(QStringLiteral("ID_DETAL"), 5);
        MsgRecorder box;
        box.queueAnswer(MsgAnswer::Yes);
        window.ADelExecute();
        // One row, plus the sill, minus the calculated row, leaves the sill alone.
        EXPECT_EQ(window.QSpec.rowCount(), 1);
        EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 1) << "locked meanwhile";
        return result;
    }
    const TEventScriptHooks noWindow; // the journal has no main window
    std::unique_ptr<TAccJournal> m_journal;
};

// The line's price is 10 x 100 = 1000, with the mark-up 1500, times 2 m = 3000. The deleted
// calculated row adds nothing, and the order's total must follow in the same save. The lock seen
// while the window was open must be gone.
TEST_F(IzdSpecAction, SaveMarksTheSpecificationManualAndRecomputesTheLineAndOrderTogether)
{
    ASSERT_TRUE(AIzdModSpecExecute(m_data, *m_journal, m_windows, nullptr,
                                   [&](TFrmIzdSpec &w) { return changeRows(w, QDialog::Accepted); }));
    // 2 m of the white sill at 10 EUR x 100 with the mark-up 1.5.
    EXPECT_EQ(published(QStringLiteral("select spec_is_manual from doc_acc_cnt where id_str = 10")).toString(),
              QStringLiteral("T"));
    EXPECT_NEAR(published(QStringLiteral("select zena_exp from doc_acc_cnt where id_str = 10")).toDouble(), 3000, 1e-6);
    EXPECT_NEAR(published(QStringLiteral("select syma from doc_acc_zag where id_doc = 501")).toDouble(), 3000, 1e-6);
    EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_cnt_detals where id_detal = 5")).toInt(), 0);
    EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 0);
}

TEST_F(IzdSpecAction, CancelLeavesNothingOfTheWindowDeletionsIncluded)
{
    EXPECT_FALSE(AIzdModSpecExecute(m_data, *m_journal, m_windows, nullptr,
                                    [&](TFrmIzdSpec &w) { return changeRows(w, QDialog::Rejected); }));
    // Commits whatever might still be pending, so a change that Cancel had failed to undo would
    // show up in the checks below.
    m_data.CommitWork();
    // The list of keys is exactly 5: the deleted row is back and the added sill is gone.
    EXPECT_EQ(published(QStringLiteral("select list(id_detal) from doc_acc_cnt_detals")).toString(), QStringLiteral("5"));
    EXPECT_EQ(published(QStringLiteral("select spec_is_manual from doc_acc_cnt where id_str = 10")).toString(),
              QStringLiteral("F"));
    EXPECT_EQ(published(QStringLiteral("select count(*) from lock_records")).toInt(), 0);
}

// The order is marked ready and the user lacks the right to edit such orders. The callback would
// accept if it were reached, so the flag proves that the refusal comes before any window.
TEST_F(IzdSpecAction, AnOrderTheUserMayNotEditIsRefusedBeforeTheWindow)
{
    exec(QStringLiteral("update doc_acc_zag set is_fact = 1 where id_doc = 501"));
    m_data.Rights[Right::EditReadyAccount] = false;
    MsgRecorder box;
    bool shown = false;
    EXPECT_FALSE(AIzdModSpecExecute(m_data, *m_journal, m_windows, nullptr, [&](TFrmIzdSpec &) {
        shown = true;
        return int(QDialog::Accepted);
    }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(box.texts(), QStringList{msg(MsgId::CanEditNoRightReady)});
}

} // namespace
