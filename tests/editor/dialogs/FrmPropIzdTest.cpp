/*
 * Tests the product properties dialog: the insert and mounting choices, the parameter grid and the
 * specification table. One test reads a dialog built straight from the product; the others run the
 * action through the controller's hook, change the controls and end the dialog. OK has to write
 * parameters, insert and mounting back in one undo step, while a cancel has to leave the saved
 * form as it was. Column setup is a second dialog that goes through the same hook.
 */
#include "DialogFixture.h"

#include "core/forms/FrmNstrGrid.h"
#include "editor/dialogs/FrmPropIzd.h"

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

using namespace dlgtest;

namespace {

QStringList Captions(const QComboBox &combo)
{
    QStringList captions;
    for (int i = 0; i < combo.count(); ++i)
        captions << combo.itemText(i);
    return captions;
}

using PropIzdTest = DialogTest;

TEST_F(PropIzdTest, ShowsTheProductsChoicesParametersAndSpecification)
{
    // A blank parameter line between real ones, to show that it neither becomes a row nor shifts
    // the others.
    Izd().params.insert(1, QStringLiteral("  "));
    TFrmPropIzd dialog(Izd(), {});
    EXPECT_EQ(Captions(*dialog.cmbVst), (QStringList{"Без вставки", "Расширитель 20", "Подставочный профиль",
                                                     "Подставочный профиль в цвет"}));
    // The combo opens on what the product already has, not on its first entry.
    EXPECT_EQ(dialog.cmbVst->currentText(), QStringLiteral("Подставочный профиль в цвет"));
    EXPECT_EQ(Captions(*dialog.cmbMont), (QStringList{"Без монтажа", "Монтаж на пену", "Монтаж стандарт"}));
    EXPECT_EQ(dialog.cmbMont->currentText(), QStringLiteral("Монтаж стандарт"));
    // The blank line is no row.
    EXPECT_EQ(dialog.GrdParams->paramLines(),
              (QStringList{"Москитная сетка=Да", "Сторона открывания=", "Цвет уплотнителя=Черный"}));
    EXPECT_FALSE(dialog.GrdParams->isHidden());
    EXPECT_EQ(dialog.grd2Model->columnCount(), 14);
    EXPECT_EQ(dialog.grd2Model->rowCount(), Izd().spec_detals.size());
    // Without this check two empty tables would satisfy the comparison above.
    EXPECT_GT(dialog.grd2Model->rowCount(), 0);
    EXPECT_EQ(dialog.PageControl1->tabText(1), QStringLiteral("Спецификация"));
}

TEST_F(PropIzdTest, OkWritesParametersInsertAndMounting)
{
    int resized = 0;
    // The fixture leaves this hook alone, so the test counts for itself that a confirmed dialog
    // resizes once.
    ctl.resize = [&resized] { ++resized; };
    {
        ExecScope run(ctl, [](QDialog &d) {
            auto &dialog = static_cast<TFrmPropIzd &>(d);
            // Row 0 is left untouched and must come back as "Москитная сетка=Да"; the empty side
            // in row 1 gets its first value.
            dialog.GrdParams->setParamValue(1, QStringLiteral("Левая"));
            dialog.GrdParams->setParamValue(2, QStringLiteral("Серый"));
            dialog.cmbVst->setCurrentIndex(0);
            dialog.cmbMont->setCurrentIndex(1);
            return End(d, QDialog::Accepted);
        });
        ASpecIzdExecute(ctl, {}, nullptr);
    }
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(ctl.undo.Count(), 2);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(Izd().params,
              (QStringList{"Москитная сетка=Да", "Сторона открывания=Левая", "Цвет уплотнителя=Серый"}));
    // Entry 0 is "Без вставки" and stands for id 0; mounting entry 1, "Монтаж на пену", has id 1.
    EXPECT_EQ(Izd().vst.id_vst, 0);
    EXPECT_EQ(Izd().mont.id_mont, 1);
}

TEST_F(PropIzdTest, WithoutParametersTheGridHidesAndOkStillAppliesInsertAndMounting)
{
    Izd().params.clear();
    ExecScope run(ctl, [](QDialog &d) {
        auto &dialog = static_cast<TFrmPropIzd &>(d);
        EXPECT_TRUE(dialog.GrdParams->isHidden());
        dialog.cmbVst->setCurrentIndex(1);
        dialog.cmbMont->setCurrentIndex(0);
        return End(d, QDialog::Accepted);
    });
    ASpecIzdExecute(ctl, {}, nullptr);
    EXPECT_TRUE(Izd().params.isEmpty());
    // The entry's id is stored, not its position: entry 1, "Расширитель 20", has id 2.
    EXPECT_EQ(Izd().vst.id_vst, 2);
    EXPECT_EQ(Izd().mont.id_mont, 0);
    EXPECT_EQ(ctl.undo.Count(), 2);
}

TEST_F(PropIzdTest, ColumnSetupChangesOnlyWhatShowsAndCancelChangesNothing)
{
    const QByteArray before = Doc();
    int setups = 0;
    ExecScope run(ctl, [&setups](QDialog &d) {
        // Both dialogs arrive at this one runner, the setup while the product dialog is still
        // open, so the type tells them apart.
        if (auto *setup = qobject_cast<TFrmNstrGrid *>(&d)) {
            ++setups;
            EXPECT_EQ(setup->CLB->count(), 14);
            EXPECT_EQ(setup->CLB->item(0)->text(), QStringLiteral("Артикул"));
            EXPECT_EQ(setup->CLB->item(0)->checkState(), Qt::Checked);
            setup->CLB->item(0)->setCheckState(Qt::Unchecked);
            return End(d, QDialog::Accepted);
        }
        auto &dialog = static_cast<TFrmPropIzd &>(d);
        // Comes back after the setup was accepted inside the nested call, so the hidden column can
        // be checked straight away.
        dialog.ANstrExecute();
        EXPECT_TRUE(dialog.grd2->horizontalHeader()->isSectionHidden(0));
        EXPECT_FALSE(dialog.grd2->horizontalHeader()->isSectionHidden(1));
        // Pending edits made before the cancel; if they reached the product, the saved form would
        // differ.
        dialog.GrdParams->setParamValue(0, QStringLiteral("Нет"));
        dialog.cmbVst->setCurrentIndex(0);
        return End(d, QDialog::Rejected);
    });
    ASpecIzdExecute(ctl, {}, nullptr);
    // Proves that the setup branch ran; otherwise its checks would be skipped without a failure.
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(recalcs, 0);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

} // namespace
