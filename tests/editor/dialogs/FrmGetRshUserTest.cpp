/*
 * Tests the fittings dialog from finding the sash to writing the choice back. The first tests
 * check which contour a selection leads to, which variants are offered for it and which parameter
 * values each row shows. The next ones end the dialog directly to see when OK is refused and with
 * what message. The last group runs the whole action through the controller's dialog hook and
 * checks the sash, the number of calculations and the undo count, and a separate test checks the
 * lines of a variant's picture.
 */
#include "DialogFixture.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/MTranslate.h"
#include "editor/dialogs/FrmGetRshUser.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

#include <QComboBox>
#include <QFile>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

using namespace dlgtest;

namespace {

// Turns each row into text such as "2/1 Поворотная: Стандарт", so one comparison covers ids, names
// and order. Both names go into a single arg call, so a percent sign in the first could not be
// taken for a placeholder of the second.
QStringList Offered(const QList<TFurnRow> &rows)
{
    QStringList offered;
    for (const TFurnRow &row : rows)
        offered << QStringLiteral("%1/%2 %3: %4").arg(row.id_tip_furn).arg(row.id_var).arg(row.furn_name, row.var_name);
    return offered;
}

class GetRshUserTest : public DialogTest
{
protected:
    // Selecting the glass is enough, since the search for the sash goes from a selected glass to
    // the contour it fills. Earlier selections are cleared because the last match would win.
    void SelectSashGlass()
    {
        Izd().ClearSelection();
        w.sash_glass->selected = true;
    }

    // The sash on the stand-alone variant 2/1 with a value of its locked parameter.
    void PutOnVariant21()
    {
        w.sash->stv_id_furn = 2;
        w.sash->stv_id_furn_var = 1;
        // The stored "Да" differs from the system's "Нет", so a test can tell which of the two the
        // dialog shows.
        w.sash->stv_params = {QStringLiteral("Москитная сетка=Да")};
    }
};

TEST_F(GetRshUserTest, TheSashIsTheLastSelectedContourWithAParent)
{
    EXPECT_EQ(FindFurnSash(Izd()), nullptr);
    w.fixed_glass->selected = true;
    EXPECT_EQ(FindFurnSash(Izd()), nullptr); // the frame has no parent
    // Both glasses are selected now; the one in the frame yields nothing and does not hide the
    // sash.
    w.sash_glass->selected = true;
    EXPECT_EQ(FindFurnSash(Izd()), w.sash);
    w.fixed_glass->selected = false;
    w.sash_glass->selected = false;
    w.sash->selected = true;
    EXPECT_EQ(FindFurnSash(Izd()), w.sash);
    w.frame->selected = true; // the frame comes first
    EXPECT_EQ(FindFurnSash(Izd()), w.sash);

    // Nothing selected: no dialog, nothing changes.
    Izd().ClearSelection();
    int shown = 0;
    // Would accept any dialog at once, so a dialog opened by mistake shows in the counter.
    ExecScope run(ctl, [&shown](QDialog &) { return ++shown, int(QDialog::Accepted); });
    APropFurnExecute(ctl, nullptr);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

TEST_F(GetRshUserTest, OffersTheVariantsThatFitTheSashWithItsOwnSelected)
{
    // 2/2 excludes the sash's right angle at its left side, 2/3 has three sides.
    EXPECT_EQ(Offered(FurnRows(Izd().sys, *w.sash)),
              (QStringList{"2/1 Поворотная: Стандарт", "1/1 Поворотно-откидная: Левая"}));

    TFrmGetRshUser dialog(Izd().sys, *w.sash);
    EXPECT_EQ(dialog.cxGrid1DBTableView1->rowCount(), 2);
    EXPECT_FALSE(dialog.cxGrid1DBTableView1->item(0, 0)->icon().isNull());
    // Row 1 is variant 1/1, the one the sash already has; the current row and the highlighted row
    // are checked separately because Qt keeps them apart.
    EXPECT_EQ(dialog.CurrentRow(), 1);
    EXPECT_TRUE(dialog.cxGrid1DBTableView1->selectionModel()->isRowSelected(1, {}));
    EXPECT_EQ(dialog.GrdParams->paramLines(),
              (QStringList{"Сторона открывания=Левая", "Цвет уплотнителя=Черный"}));
    EXPECT_EQ(dialog.GrdParams->horizontalHeaderItem(0)->text(), QStringLiteral("Наименование"));
    // Placed in its opening, the sash's corners span 52..618 by 52..1348; its
    // profile's overlap reads as the default 20 mm.
    EXPECT_FALSE(dialog.PnlRazmer->isEnabled());
    // Each size is the span less the overlap on both sides: 618 - 52 = 566, less 2 x 20 gives 526;
    // 1348 - 52 = 1296, less 40 gives 1256.
    EXPECT_EQ(dialog.ESSF->text(), QStringLiteral("526"));
    EXPECT_EQ(dialog.EVS->text(), QStringLiteral("1256"));
    // isHidden() tells whether the panel itself was hidden; isVisible() would be false for every
    // child while the dialog is not shown.
    EXPECT_TRUE(dialog.PnlRazdv->isHidden());
    EXPECT_EQ(dialog.EPl->value(), 1);

    // Another variant: the system's defaults, its locked parameter greyed.
    dialog.cxGrid1DBTableView1->setCurrentCell(0, 1);
    EXPECT_EQ(dialog.CurrentRow(), 0);
    EXPECT_EQ(dialog.GrdParams->paramLines(), QStringList{"Москитная сетка=Нет"});
    dialog.show();
    // Asserted, as the next checks use the list that this call opens.
    ASSERT_TRUE(dialog.GrdParams->openValueList(0));
    // A locked parameter still lists both of its values, but the list cannot be used.
    EXPECT_FALSE(dialog.GrdParams->valueList()->isEnabled());
    EXPECT_EQ(dialog.GrdParams->valueList()->count(), 2);

    // Back to its own: the stored values again.
    dialog.cxGrid1DBTableView1->setCurrentCell(1, 1);
    EXPECT_EQ(dialog.GrdParams->paramLines(),
              (QStringList{"Сторона открывания=Левая", "Цвет уплотнителя=Черный"}));
}

TEST_F(GetRshUserTest, ALockedParameterShowsTheSystemsDefault)
{
    PutOnVariant21();
    TFrmGetRshUser dialog(Izd().sys, *w.sash);
    EXPECT_EQ(dialog.CurrentRow(), 0);
    // The stored "Да" gives way: for a locked parameter the system's value wins over the sash's.
    EXPECT_EQ(dialog.GrdParams->paramLines(), QStringList{"Москитная сетка=Нет"});
    // The sash's own variant slides: its plane shows.
    EXPECT_FALSE(dialog.PnlRazdv->isHidden());
}

TEST_F(GetRshUserTest, ASashWithoutFittingsStartsOnTheFirstVariantUnselected)
{
    ClearFurn(*w.sash);
    TFrmGetRshUser dialog(Izd().sys, *w.sash);
    EXPECT_EQ(dialog.CurrentRow(), 0);
    // Row 0 is current, and its parameters show, yet nothing is highlighted, so the user sees that
    // the sash has no variant of its own.
    EXPECT_FALSE(dialog.cxGrid1DBTableView1->selectionModel()->hasSelection());
    EXPECT_EQ(dialog.GrdParams->paramLines(), QStringList{"Москитная сетка=Нет"});
}

TEST_F(GetRshUserTest, OkRefusals)
{
    MsgRecorder messages;
    // A copy without fittings, so the product's own system stays as it is.
    TQXSpr_Sys bare = Izd().sys;
    bare.furns.clear();
    TFrmGetRshUser none(bare, *w.sash);
    EXPECT_EQ(none.CurrentRow(), -1);
    EXPECT_EQ(End(none, QDialog::Accepted), 0);
    // Taking the fittings off needs no variant, so this ending passes where OK was refused, and it
    // adds no message.
    EXPECT_EQ(End(none, ResultNoFurn), ResultNoFurn);

    TFrmGetRshUser dialog(Izd().sys, *w.sash);
    dialog.GrdParams->setParamValue(1, QString());
    // Starts the cursor away from the empty value, so that its move to row 1, column 1 can be
    // seen.
    dialog.GrdParams->setCurrentCell(0, 0);
    EXPECT_EQ(End(dialog, QDialog::Accepted), 0);
    // The parameter is named and the cursor stands on its value.
    EXPECT_EQ(dialog.GrdParams->currentRow(), 1);
    EXPECT_EQ(dialog.GrdParams->currentColumn(), 1);
    EXPECT_EQ(dialog.focusWidget(), dialog.GrdParams);
    // The same dialog stays usable after a refusal and accepts once the value is filled in.
    dialog.GrdParams->setParamValue(1, QStringLiteral("Серый"));
    EXPECT_EQ(End(dialog, QDialog::Accepted), int(QDialog::Accepted));

    // Two refusals give two messages; the two endings that passed give none. The assertion guards
    // the indexing below.
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.shown()[0].text, msg(MsgId::UserFittingsNoType));
    EXPECT_EQ(messages.shown()[1].text, QStringLiteral("Заданы не все параметры\nЦвет уплотнителя"));
}

// A translation file made for the message "Заданы не все параметры" still
// translates the refusal, which names the parameter below it.
TEST_F(GetRshUserTest, AnOldTranslationLineTranslatesTheRefusal)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("program.lng"));
    {
        QFile lng(file);
        ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
        // The key is the message's first line in capitals, without the parameter name that the
        // refusal adds under it. The inner block closes the file, and so flushes it, before it is
        // read.
        lng.write(QStringEncoder("windows-1251").encode(
            QStringLiteral("RESOURCE|ЗАДАНЫ НЕ ВСЕ ПАРАМЕТРЫ|Not all parameters are set\r\n")));
    }
    InitTranslation(file);
    // The translation belongs to the whole process, so it is dropped by naming a file that was
    // never written and by restoring each default text. As a guard this also runs if the test
    // leaves early; without it later tests would meet English messages.
    const auto untranslate = qScopeGuard([&folder] {
        InitTranslation(folder.filePath(QStringLiteral("none.lng")));
        for (int i = 0; i < Messages::count(); ++i)
            Messages::setText(MsgId(i), Messages::defaultText(MsgId(i)));
    });

    MsgRecorder messages;
    TFrmGetRshUser dialog(Izd().sys, *w.sash);
    dialog.GrdParams->setParamValue(1, QString());
    EXPECT_EQ(End(dialog, QDialog::Accepted), 0);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Not all parameters are set\nЦвет уплотнителя")});
}

TEST_F(GetRshUserTest, APickedVariantGivesItsSideOverTheSystemsDefault)
{
    // The system's default side is the right one; the left variant picked
    // for a sash without fittings keeps its own side.
    TQXSpr_Sys sys = Izd().sys;
    // Shows the order of precedence for the opening side: the value the sash stored comes first,
    // then the variant's own, then the system's. The system says "Правая" and the variant "Левая",
    // so each step gives a different answer.
    const TQXRsh_Param_Name side = GetRshParamNameByName(QStringLiteral("Сторона открывания"));
    sys.params.append({99, side, GetRshParamValueByText(side, QStringLiteral("Правая"))});
    ClearFurn(*w.sash);
    TFrmGetRshUser dialog(sys, *w.sash);
    dialog.cxGrid1DBTableView1->setCurrentCell(1, 1);
    EXPECT_EQ(dialog.GrdParams->paramLines(),
              (QStringList{"Сторона открывания=Левая", "Цвет уплотнителя=Черный"}));

    // A sash on that variant keeps the side it stored.
    w.sash->stv_id_furn = 1;
    w.sash->stv_id_furn_var = 1;
    w.sash->stv_params = {QStringLiteral("Сторона открывания=Правая")};
    TFrmGetRshUser own(sys, *w.sash);
    EXPECT_EQ(own.CurrentRow(), 1);
    EXPECT_EQ(own.GrdParams->paramLines(),
              (QStringList{"Сторона открывания=Правая", "Цвет уплотнителя=Черный"}));
}

TEST_F(GetRshUserTest, OkPutsTheChosenVariantOnTheSash)
{
    SelectSashGlass();
    {
        // The hook receives a plain QDialog; the cast holds because this action opens the fittings
        // dialog. Ending it through End keeps the OK check in the path.
        ExecScope run(ctl, [](QDialog &d) {
            auto &dialog = static_cast<TFrmGetRshUser &>(d);
            dialog.cxGrid1DBTableView1->setCurrentCell(0, 1);
            dialog.EPl->setValue(2);
            return End(d, QDialog::Accepted);
        });
        APropFurnExecute(ctl, nullptr);
    }
    // One confirmed dialog means one calculation and one snapshot on top of the starting one.
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(ctl.undo.Count(), 2);
    const TQXKontur &sash = *w.sash;
    EXPECT_TRUE(sash.is_stv);
    EXPECT_EQ(sash.stv_tip, 2);
    EXPECT_EQ(sash.stv_id_furn, 2);
    EXPECT_EQ(sash.stv_id_furn_var, 1);
    EXPECT_EQ(sash.stv_id_furn_name, QStringLiteral("Поворотная"));
    EXPECT_EQ(sash.stv_id_furn_var_name, QStringLiteral("Стандарт"));
    EXPECT_EQ(sash.stv_params, QStringList{"Москитная сетка=Нет"});
    EXPECT_EQ(sash.n_pl, 2);
    // The calculation marked the hinge side of the new variant (side 2).
    EXPECT_TRUE(sash.elem_chain[1]->is_rotate);
}

TEST_F(GetRshUserTest, WithoutFittingsTheSashBecomesAPlainContour)
{
    SelectSashGlass();
    {
        ExecScope run(ctl, [](QDialog &d) { return End(d, ResultNoFurn); });
        APropFurnExecute(ctl, nullptr);
    }
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(ctl.undo.Count(), 2);
    const TQXKontur &sash = *w.sash;
    EXPECT_FALSE(sash.is_stv);
    EXPECT_EQ(sash.stv_tip, 0);
    EXPECT_EQ(sash.stv_id_furn, 0);
    EXPECT_EQ(sash.stv_id_furn_var, 0);
    EXPECT_TRUE(sash.stv_id_furn_name.isEmpty());
    EXPECT_TRUE(sash.stv_id_furn_var_name.isEmpty());
    EXPECT_TRUE(sash.stv_params.isEmpty());
    // The handle and hinge marks on the sides have to go with the fittings, not just the fields of
    // the contour.
    for (const TQXElem *e : sash.elem_chain)
        EXPECT_FALSE(e->is_ruch || e->is_rotate);
}

TEST_F(GetRshUserTest, CancelLeavesTheSashAlone)
{
    SelectSashGlass();
    // Taken after the selection is made, so the comparison covers what the dialog run does and
    // nothing else.
    const QByteArray before = Doc();
    ExecScope run(ctl, [](QDialog &d) {
        auto &dialog = static_cast<TFrmGetRshUser &>(d);
        // A different variant is picked before the cancel, so there is a pending choice that could
        // leak into the sash.
        dialog.cxGrid1DBTableView1->setCurrentCell(0, 1);
        return End(d, QDialog::Rejected);
    });
    APropFurnExecute(ctl, nullptr);
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(recalcs, 0);
    EXPECT_EQ(ctl.undo.Count(), 1);
    // A cancelled dialog still repaints once, though it neither calculates nor takes a snapshot.
    EXPECT_EQ(repaints, 1);
}

TEST(FurnPicture, SidesOnACircleAndTheHingeSidesTriangle)
{
    TQXRsh_Spr_Tip_Furn_Var var;
    var.CNT_STOR = 4;
    var.elems.resize(4);
    var.elems[1].is_rotate = true;
    // The corners lie on a circle of radius 100 around (100, 100): 100 x 0.707 rounds to 71,
    // giving 171 and 29. Side 2 is the hinge side, from (29, 171) to (29, 29), and right after it
    // come the two lines that join its ends to (171, 100), the middle of the opposite side. That
    // makes four sides and two triangle lines.
    EXPECT_EQ(FurnVarPictureLines(var),
              (QList<QLineF>{{{171, 171}, {29, 171}},
                             {{29, 171}, {29, 29}},
                             {{29, 171}, {171, 100}},
                             {{171, 100}, {29, 29}},
                             {{29, 29}, {171, 29}},
                             {{171, 29}, {171, 171}}}));
    // CNT_STOR decides, not the list of sides, which still has four entries; a single side gives
    // no picture.
    var.CNT_STOR = 1;
    EXPECT_TRUE(FurnVarPictureLines(var).isEmpty());
}

} // namespace
