/*
 * Drives the product line, accessory and job dialogs over rows of order 501 and checks what they
 * show, refuse and store. A dialog is built on a dataset's current row, or reached through
 * EditAccCntLine with a callback that plays the user, and then widgets are set and FormCloseQuery
 * is called. That call checks the input and, when it returns true, has put the values into the
 * current row, where the tests read them before cancelling. Rights and settings in the shared
 * m_data and settings object are set before a dialog is built, because its enabled fields and
 * ticks are tested right after construction.
 */
#include "core/QXUserLawRights.h"
#include "orders/AccMoney.h"
#include "orders/dialogs/AccLineDlg.h"
#include "orders/dialogs/FrmEDocAccCnt2.h"
#include "orders/dialogs/FrmEDocAccCntAks.h"
#include "orders/dialogs/FrmEJobDocAcc.h"
#include "orders/ProgramWindows.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "core/Consts.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/AccJournal.h"
#include "platform/grid/ParamGrid.h"
#include "tests/orders/OrderDlgFixture.h"
#include "orders/EventScripts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

// Holds what the line tests share. In the calls to line() the third argument matches the kind
// given to the dialog (2 net, 3 filling) and the fourth is the count of products.
class AccLineDlg : public OrderDlgTest
{
protected:
    // The material and colour are fixed because the recalculation test looks only at cnt and kol.
    // The two are passed apart so that each can be seen to scale by itself.
    void aks(int idOper, int idStr, int cnt, double kol)
    {
        exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, id_color, cnt, kol, is_cad) "
                             "values (501, :o, :s, 803, 1, :c, :k, 'F')"),
             {{"o", idOper}, {"s", idStr}, {"c", cnt}, {"k", kol}});
    }
    // The journal on order 501 and its line idStr, in edit state.
    std::unique_ptr<TAccJournal> journalOn(int idStr)
    {
        // The locate leaves the lines' dataset on idStr, and that current row is what the dialogs
        // work on. Tests that build a dialog directly call edit() on the dataset themselves.
        auto journal = std::make_unique<TAccJournal>(m_data, noWindow);
        journal->SetUser(true, QStringLiteral("ivanov"));
        journal->OpenPeriod(QDate(2024, 6, 1), QDate(2024, 6, 30));
        EXPECT_TRUE(journal->QSpDocAccCnt.locate(QStringLiteral("ID_STR"), idStr));
        return journal;
    }
    // The program's windows the dialogs are given: none, so no materials book.
    const TProgramWindows m_windows{};
    const TEventScriptHooks noWindow;
};

TEST_F(AccLineDlg, AccessoryCountsFollowTheLinesCountWhenEveryCountIsAMultiple)
{
    const TSettingsScope recalc([](TSettings &s) { s.AKS_RECALC_FOR_IZD = true; });
    line(20, 1, 0, 2);
    aks(1, 20, 4, 4);
    aks(2, 20, 6, 3);
    line(21, 2, 0, 2);
    aks(3, 21, 3, 3);

    auto journal = journalOn(21);
    // Both flags start at the opposite of what is expected, so the test also fails if the callback
    // is never run.
    bool possible = true;
    bool warned = false;
    journal->Windows.EditAccCnt = [&](Dataset &cnt) {
        return EditAccCntLine(m_data, cnt, nullptr, [&](TFrmEDocAccCnt2 &d) {
            possible = d.chkChangeAksCnt->isEnabled();
            warned = !d.LErrorAksCnt->isHidden();
            return int(QDialog::Rejected);
        });
    };
    journal->AIzdModExecute();
    EXPECT_FALSE(possible);
    EXPECT_TRUE(warned);

    ASSERT_TRUE(journal->QSpDocAccCnt.locate(QStringLiteral("ID_STR"), 20));
    bool ticked = false;
    journal->Windows.EditAccCnt = [&](Dataset &cnt) {
        return EditAccCntLine(m_data, cnt, nullptr, [&](TFrmEDocAccCnt2 &d) {
            ticked = d.chkChangeAksCnt->isChecked();
            warned = !d.LErrorAksCnt->isHidden();
            EXPECT_FALSE(d.EWidth->isEnabled()) << "a constructed product keeps its sizes";
            d.cxDBSpinEdit1->setValue(3);
            // The callback asks FormCloseQuery itself and accepts only if it passes, so a refused
            // input shows up as a failed AIzdModExecute.
            return d.FormCloseQuery() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    };
    ASSERT_TRUE(journal->AIzdModExecute());
    EXPECT_TRUE(ticked) << "ticked by the setting";
    EXPECT_FALSE(warned);
    // Going from 2 products to 3 multiplies both columns by 3/2: the first row goes from 4 and 4
    // to 6 and 6, the second from 6 and 3 to 9 and 4.5. Sorting by id_oper fixes the order in the
    // list.
    EXPECT_EQ(published(QStringLiteral("select list(cnt || ':' || kol, ' ') from (select cnt, kol from doc_acc_cnt_aks "
                                       "where id_str = 20 order by id_oper)"))
                  .toString(),
              QStringLiteral("6:6.000000000000000 9:4.500000000000000"));
    EXPECT_EQ(published(QStringLiteral("select kol from doc_acc_cnt where id_str = 20")).toInt(), 3);
}

// The rule is checked first as a plain function and then through the dialog, which must refuse a
// bad size with one message and leave the row alone.
TEST_F(AccLineDlg, AFillingsSizesMustLieWithinItsTypesLimits)
{
    struct Case
    {
        int wMin, wMax;
        double w, h;
        bool fits;
    };
    // The limits hold for width and height alike: 200 is too small and a height of 2100 too large.
    // They are inclusive, and 299.6 and 2000.4 pass as they round to 300 and 2000. Limits of 0 and
    // 0 mean no restriction, so 10 x 9000 fits.
    const Case cases[] = {
        {300, 2000, 200, 1000, false}, {300, 2000, 500, 2100, false}, {300, 2000, 300, 2000, true},
        {300, 2000, 299.6, 2000.4, true}, {0, 0, 10, 9000, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZapolnSizeFits(c.wMin, c.wMax, c.w, c.h), c.fits) << c.w << " x " << c.h;

    line(30, 1, 3, 1, 7);
    auto journal = journalOn(30);
    Dataset &cnt = journal->QSpDocAccCnt;
    cnt.edit();
    TFrmEDocAccCnt2 dialog(m_data, cnt, 3);
    // The limits are put into the dialog directly, so the outcome does not hang on the limits
    // stored for the filling's type.
    dialog.Zapoln.w_min = 300;
    dialog.Zapoln.w_max = 2000;
    dialog.EWidth->setText(QStringLiteral("200"));
    MsgRecorder box;
    EXPECT_FALSE(dialog.FormCloseQuery());
    EXPECT_EQ(box.texts(), QStringList{msg(MsgId::ProductLineBadFillingSizes)});
    // The edit box says 200 while the row still has 1000, so the check runs before any field is
    // written.
    EXPECT_EQ(cnt.field(QStringLiteral("W")).toDouble(), 1000) << "nothing written on a refusal";
    cnt.cancel();
}

TEST_F(AccLineDlg, TheDifficultyFollowsTheSizesAndAHandPriceTurnsTheRecalculationOff)
{
    line(31, 1, 2, 1);
    auto journal = journalOn(31);
    Dataset &cnt = journal->QSpDocAccCnt;
    cnt.edit();
    m_data.Rights[Right::EditProductPrice] = false;
    {
        // The price right is taken into account when the dialog is built, so this one lives in its
        // own scope and a new one is made after the right is given.
        TFrmEDocAccCnt2 net(m_data, cnt, 2);
        EXPECT_FALSE(net.cxDBCalcEdit1->isEnabled());
    }
    m_data.Rights[Right::EditProductPrice] = true;
    TFrmEDocAccCnt2 net(m_data, cnt, 2);
    EXPECT_TRUE(net.cxDBCalcEdit1->isEnabled());
    // With the height of 1000 the area is 1.2 x 1.0 = 1.2 m2, which selects difficulty 1.
    net.EWidth->setText(QStringLiteral("1200"));
    EXPECT_EQ(CurrentComboValue(*net.cxDBLookupComboBox1).toInt(), 1) << "1.2 m2 of net";
    net.EHeight->setText(QStringLiteral("1x"));
    EXPECT_EQ(CurrentComboValue(*net.cxDBLookupComboBox1).toInt(), 1) << "a size with letters changes nothing";
    net.EHeight->setText(QStringLiteral("500"));
    EXPECT_EQ(CurrentComboValue(*net.cxDBLookupComboBox1).toInt(), 0) << "0.6 m2: no rule";

    // The net dialog has not been accepted, so the row still has its old sizes and this dialog
    // starts from them. The same row opened as a filling of 1.5 m2 gets difficulty 2.
    TFrmEDocAccCnt2 filling(m_data, cnt, 3);
    filling.EWidth->setText(QStringLiteral("1500"));
    EXPECT_EQ(CurrentComboValue(*filling.cxDBLookupComboBox1).toInt(), 2);

    // The tick stands for automatic recalculation; a price entered by hand has to switch it off or
    // it could be calculated over.
    net.CheckBox1->setChecked(true);
    net.cxDBCalcEdit1->setText(QStringLiteral("5"));
    EXPECT_TRUE(net.CheckBox1->isChecked()) << "only typing turns it off";
    // QLineEdit reports textEdited for key presses but not for setText, which is how typing is
    // told from a price set by code. The key is added after the 5, giving the 50 expected below.
    QTest::keyClicks(net.cxDBCalcEdit1, QStringLiteral("0"));
    EXPECT_FALSE(net.CheckBox1->isChecked());
    ASSERT_TRUE(net.FormCloseQuery());
    EXPECT_EQ(cnt.field(QStringLiteral("ZENA_EXP")).toDouble(), 50);
    EXPECT_EQ(cnt.field(QStringLiteral("ID_DIFF")).toInt(), 0);
    cnt.cancel();
}

TEST_F(AccLineDlg, ThePriceShowsAsMoneyAndOnlyATypedPriceIsStored)
{
    line(31, 1, 2, 1);
    // Must run before journalOn, which reads the lines.
    exec(QStringLiteral("update doc_acc_cnt set zena_exp = 21431.81696 where id_str = 31"));
    auto journal = journalOn(31);
    Dataset &cnt = journal->QSpDocAccCnt;
    cnt.edit();
    {
        TFrmEDocAccCnt2 dialog(m_data, cnt, 2);
        // In the locale's form, as every sum is shown.
        EXPECT_EQ(dialog.cxDBCalcEdit1->text(), AccMoneyText(21431.82));
        ASSERT_TRUE(dialog.FormCloseQuery());
        EXPECT_DOUBLE_EQ(cnt.field(QStringLiteral("ZENA_EXP")).toDouble(), 21431.81696) << "shown, not stored, rounded";
    }
    TFrmEDocAccCnt2 dialog(m_data, cnt, 2);
    // Selecting the old text makes the typed digits replace it instead of being added to it.
    dialog.cxDBCalcEdit1->selectAll();
    QTest::keyClicks(dialog.cxDBCalcEdit1, QStringLiteral("21431.5"));
    ASSERT_TRUE(dialog.FormCloseQuery());
    EXPECT_DOUBLE_EQ(cnt.field(QStringLiteral("ZENA_EXP")).toDouble(), 21431.5);
    cnt.cancel();
}

TEST_F(AccLineDlg, ANetsParametersAreEditedOnItsOwnPageAndMustAllHaveValues)
{
    line(32, 1, 2, 1, 1);
    // One name=value pair stands on each line. The blanks around the first pair must be trimmed,
    // the second has an empty value, and the last line break must not add a third row.
    exec(QStringLiteral("update doc_acc_cnt set params = :p where id_str = 32"),
         {{"p", QStringLiteral(" Подоконник=Да \nОткос=\n")}});
    auto journal = journalOn(32);
    Dataset &cnt = journal->QSpDocAccCnt;
    cnt.edit();
    MsgRecorder box;
    const std::optional<TAccCntDialogResult> result = EditAccCntLine(m_data, cnt, nullptr, [&](TFrmEDocAccCnt2 &d) {
        EXPECT_TRUE(d.cxPageControl1->isTabEnabled(1));
        EXPECT_EQ(d.cmbVarIzd->currentText(), QStringLiteral("Сетка стандартная"));
        EXPECT_EQ(d.GrdMoskParams->params(), (QList<ParamRow>{{QStringLiteral("Подоконник"), QStringLiteral("Да")},
                                                             {QStringLiteral("Откос"), QString()}}));
        // Refused because the second parameter has no value yet. The same dialog stays usable, so
        // the test goes on to fill it in and closes it again.
        EXPECT_FALSE(d.FormCloseQuery());
        d.GrdMoskParams->setParamValue(1, QStringLiteral("200"));
        SelectComboValue(*d.cmbVarIzd, 2);
        return d.FormCloseQuery() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    // One message for two close attempts: the second, with all values present, adds none.
    EXPECT_EQ(box.texts(), QStringList{msg(MsgId::ProductLineFillParams)});
    ASSERT_TRUE(result);
    // The parameters come back in the result as name=value strings, while the chosen variant goes
    // into the row as ID_SYS.
    EXPECT_EQ(result->params, (QStringList{QStringLiteral("Подоконник=Да"), QStringLiteral("Откос=200")}));
    EXPECT_EQ(cnt.field(QStringLiteral("ID_SYS")).toInt(), 2);
    cnt.cancel();
}

// Gives each test a new, unposted accessory row of order 501 with material 801 already set, so a
// dialog opens with a material to take colours and prices from.
class AksDlg : public AccLineDlg
{
protected:
    void SetUp() override
    {
        AccLineDlg::SetUp();
        m_rows = std::make_unique<Dataset>(m_data.IBTransaction1);
        m_rows->setSelectSql(QStringLiteral("select * from doc_acc_cnt_aks where id_doc = :id_doc"));
        m_rows->setParam(QStringLiteral("id_doc"), 501);
        m_rows->open();
        m_rows->append();
        m_rows->setField(QStringLiteral("ID_MAT"), 801);
    }
    void TearDown() override
    {
        // The dataset works on m_data's transaction, so it has to go before the base fixture is
        // torn down.
        m_rows.reset();
        AccLineDlg::TearDown();
    }
    QVariant field(const char *name) { return m_rows->field(QLatin1String(name)); }
    std::unique_ptr<Dataset> m_rows;
};

// One dialog is taken through three materials that differ in which sizes they use. Material 801
// has a length only, 803 has no sizes and 802 has both; the count of 3 typed at the start stays in
// its box throughout.
TEST_F(AksDlg, QuantitiesFollowTheMaterialsSizeKind)
{
    m_data.Rights[Right::AccessoryPriceManual] = false;
    TFrmEDocAccCntAks dialog(m_data, *m_rows, 501, m_windows);
    EXPECT_FALSE(dialog.EZenaExp->isEnabled());
    // A new row gets the first colour by name and its prices: antracite, 12 EUR.
    EXPECT_EQ(CurrentComboValue(*dialog.CmbColor).toInt(), 3);
    EXPECT_EQ(dialog.EZenaExp->text(), QStringLiteral("1800"));
    EXPECT_TRUE(dialog.EW->isEnabled());
    EXPECT_FALSE(dialog.EH->isEnabled());
    dialog.ECNT->setText(QStringLiteral("3"));
    dialog.EW->setText(QStringLiteral("1.5"));
    ASSERT_TRUE(dialog.FormCloseQuery());
    // Count times length: 3 x 1.5 = 4.5. The unused height is stored as null, not as zero.
    EXPECT_DOUBLE_EQ(field("KOL").toDouble(), 4.5);
    EXPECT_EQ(field("CNT").toInt(), 3);
    EXPECT_TRUE(field("H").isNull());
    EXPECT_EQ(field("KOEFF").toDouble(), 1);
    EXPECT_EQ(field("ZENA_SEB").toDouble(), 1200);

    SelectComboValue(*dialog.CmbMat, 803);
    EXPECT_FALSE(dialog.EW->isEnabled());
    EXPECT_FALSE(dialog.EH->isEnabled());
    EXPECT_EQ(dialog.CmbColor->currentIndex(), -1) << "the cap has no price in antracite";
    // The colour was emptied by the change of material, and the dialog cannot be closed without
    // one.
    SelectComboValue(*dialog.CmbColor, 1);
    ASSERT_TRUE(dialog.FormCloseQuery());
    EXPECT_EQ(field("KOL").toDouble(), 3) << "the count field";
    // The earlier close wrote W = 1.5 and CNT = 3 into this same row, so a material without sizes
    // has to clear them and keep the count in KOL alone.
    EXPECT_TRUE(field("W").isNull());
    EXPECT_TRUE(field("H").isNull());
    EXPECT_TRUE(field("CNT").isNull());

    SelectComboValue(*dialog.CmbMat, 802);
    SelectComboValue(*dialog.CmbColor, 1);
    dialog.EW->setText(QStringLiteral("2"));
    // A comma is accepted as the decimal sign as well as the dot used for the first material.
    dialog.EH->setText(QStringLiteral("0,25"));
    ASSERT_TRUE(dialog.FormCloseQuery());
    // Count times both sizes: 3 x 2 x 0.25 = 1.5. The coefficient changes with the material too,
    // from 1 to 1.1.
    EXPECT_DOUBLE_EQ(field("KOL").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(field("KOEFF").toDouble(), 1.1);
}

// Each refusal gives one message, for the first thing that is missing. In those messages EW is the
// length and EH the width.
TEST_F(AksDlg, IncompleteRowsAreRefusedAndAColourWithoutPriceKeepsTypedPrices)
{
    TFrmEDocAccCntAks dialog(m_data, *m_rows, 501, m_windows);
    MsgRecorder box;
    dialog.CmbColor->setCurrentIndex(-1);
    EXPECT_FALSE(dialog.FormCloseQuery());
    SelectComboValue(*dialog.CmbColor, 1);
    dialog.EW->setText(QString());
    EXPECT_FALSE(dialog.FormCloseQuery());
    SelectComboValue(*dialog.CmbMat, 802);
    SelectComboValue(*dialog.CmbColor, 1);
    dialog.EW->setText(QStringLiteral("1"));
    // A zero size is refused just like an empty one.
    dialog.EH->setText(QStringLiteral("0"));
    EXPECT_FALSE(dialog.FormCloseQuery());
    EXPECT_EQ(box.texts(), (QStringList{msg(MsgId::ChooseAccessoryColor), msg(MsgId::AccessoryEnterLength),
                                        msg(MsgId::AccessoryEnterWidth)}));

    // The cap has a price in white only; a new material brings its own price.
    SelectComboValue(*dialog.CmbMat, 803);
    EXPECT_EQ(dialog.EZenaExp->text(), QStringLiteral("3"));
    dialog.EZenaExp->setText(QStringLiteral("7"));
    // Colour 2 is added to the list by hand because the cap has no price for it. Choosing it finds
    // nothing to fill in, so the typed 7 must survive.
    dialog.CmbColor->addItem(QStringLiteral("коричневый"), 2);
    SelectComboValue(*dialog.CmbColor, 2);
    EXPECT_EQ(dialog.EZenaExp->text(), QStringLiteral("7"));
}

// With a single priced colour there is nothing to choose, so the dialog selects it and locks the
// list; with several, the list opens up and a choice is required.
TEST_F(AksDlg, AJobWithOneColourShowsItChosenAndTheListDisabled)
{
    Dataset jobs(m_data.IBTransaction1);
    jobs.setSelectSql(QStringLiteral("select * from doc_acc_job where id_doc = :id_doc"));
    jobs.setParam(QStringLiteral("id_doc"), 501);
    jobs.open();
    jobs.append();
    jobs.setField(QStringLiteral("ID_MAT"), 805);
    jobs.setField(QStringLiteral("KOL"), 1);
    // Without the right the price box is disabled but still filled from the price list, and the
    // price is stored on closing.
    m_data.Rights[Right::JobPriceManual] = false;
    TFrmEJobDocAcc job(m_data, jobs, m_windows);
    EXPECT_EQ(CurrentComboValue(*job.CmbColor).toInt(), 1);
    EXPECT_FALSE(job.CmbColor->isEnabled());
    EXPECT_FALSE(job.EZenaExp->isEnabled());
    EXPECT_EQ(job.EZenaExp->text(), QStringLiteral("50"));
    ASSERT_TRUE(job.FormCloseQuery());
    EXPECT_EQ(jobs.field(QStringLiteral("ZENA_SEB")).toDouble(), 50);

    // The list's state must be worked out again on each change of material, not only when the
    // dialog opens.
    SelectComboValue(*job.cmbMat, 801);
    EXPECT_TRUE(job.CmbColor->isEnabled()) << "three priced colours";
    job.CmbColor->setCurrentIndex(-1);
    MsgRecorder box;
    EXPECT_FALSE(job.FormCloseQuery());
    EXPECT_EQ(box.texts(), QStringList{msg(MsgId::ChooseAccessoryColor)});
}

} // namespace
