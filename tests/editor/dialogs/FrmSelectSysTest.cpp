/*
 * Drives the system selection dialog and checks what accepting it does to a product. Some tests
 * build the dialog directly and work its widgets, while others install a lambda through ExecScope
 * that plays the user while ASysExecute runs. One calls ApplySelectSys with a hand-made result.
 * The fixture's product, reached through Izd() and w, is shared by the dialog and the checks, and
 * recalcs, repaints and ctl.undo show the side effects.
 */
#include "DialogFixture.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/dialogs/FrmSelectSys.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

#include <QComboBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

using namespace dlgtest;

namespace {

// The tree as "name" and "name[child, ...]", systems marked with "*".
QString Outline(const TSysNode &node)
{
    // A node without children returns here with no brackets, so a group with nothing in it would
    // read as a bare name without "*".
    QString text = node.name + (node.is_sys ? QStringLiteral("*") : QString());
    if (node.children.isEmpty())
        return text;
    QStringList children;
    for (const TSysNode &child : node.children)
        children << Outline(child);
    return text + u'[' + children.join(QStringLiteral(", ")) + u']';
}

// Keeps the item order, so comparing the result checks the sorting of a list as well as its
// content.
QStringList Captions(const QComboBox &combo)
{
    QStringList captions;
    for (int i = 0; i < combo.count(); ++i)
        captions << combo.itemText(i);
    return captions;
}

QStringList Rows(const ParamGrid &grid)
{
    return grid.paramLines();
}

using SelectSysTest = DialogTest;

TEST_F(SelectSysTest, TreeHoldsGroupsAndVisibleSystemsSortedByName)
{
    // Groups and systems are sorted together: the system "Дерево 68" stands between two groups.
    EXPECT_EQ(Outline(LoadSysTree(Tr())),
              QStringLiteral("Профильные системы[Алюминий[Тёплые[Алюм 70*]], Дерево 68*, "
                             "ПВХ системы[Раскладка 18*, Система 60*]]"));
}

TEST_F(SelectSysTest, TheProductsSystemOpensWithTheProductsChoices)
{
    TFrmSelectSys dialog(Tr(), Izd(), Izd().sys.id_sys);
    // Stops the test here, since the next lines dereference the current item.
    ASSERT_NE(dialog.TVSys->currentItem(), nullptr);
    EXPECT_EQ(dialog.TVSys->currentItem()->text(0), QStringLiteral("Система 60"));
    EXPECT_TRUE(dialog.TVSys->currentItem()->parent()->isExpanded());
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());

    EXPECT_EQ(Captions(*dialog.cmbVst), (QStringList{"Без вставки", "Расширитель 20", "Подставочный профиль",
                                                     "Подставочный профиль в цвет"}));
    EXPECT_EQ(dialog.cmbVst->currentText(), QStringLiteral("Подставочный профиль в цвет"));
    EXPECT_EQ(Captions(*dialog.cmbMont), (QStringList{"Без монтажа", "Монтаж на пену", "Монтаж стандарт"}));
    EXPECT_EQ(dialog.cmbMont->currentText(), QStringLiteral("Монтаж стандарт"));
    // Filling types the system takes (24 mm units), and the colour group.
    EXPECT_EQ(Captions(*dialog.CMBZapoln), (QStringList{"Не менять", "4-16-4", "4-16-4 белый"}));
    EXPECT_EQ(Captions(*dialog.CMBColor),
              (QStringList{"Не менять", "белый", "белый/золотой дуб", "золотой дуб", "коричневый"}));
    // 0 is the data of "Не менять". A list with no current item would give an invalid QVariant, so
    // this also shows that something is selected.
    EXPECT_EQ(dialog.CMBZapoln->currentData(), QVariant(0));
    EXPECT_EQ(dialog.CMBColor->currentData(), QVariant(0));

    // The system's parameters carry the product's values, not the defaults
    // ("Цвет уплотнителя" defaults to "Черный", "Москитная сетка" to "Нет").
    EXPECT_EQ(Izd().params,
              (QStringList{"Москитная сетка=Да", "Сторона открывания=", "Цвет уплотнителя=Черный"}));
    // The grid has its own order, unlike the name order of Izd().params, so row numbers given to
    // setParamValue count in this order: row 1 is "Цвет уплотнителя".
    EXPECT_EQ(Rows(*dialog.GrdParams),
              (QStringList{"Сторона открывания=", "Цвет уплотнителя=Черный", "Москитная сетка=Да"}));

    // The defaults buttons.
    dialog.BtnColorDefault->click();
    EXPECT_EQ(dialog.CMBColor->currentText(), QStringLiteral("белый"));
    dialog.BtnZapolnDefault->click();
    EXPECT_EQ(dialog.CMBZapoln->currentText(), QStringLiteral("4-16-4"));
}

TEST_F(SelectSysTest, AnotherSystemStartsWithItsDefaultsAndWantsEveryValue)
{
    // Has to exist before the first refused OK, because the counts below include each message from
    // that point on.
    MsgRecorder messages;
    TFrmSelectSys dialog(Tr(), Izd(), Izd().sys.id_sys);
    ASSERT_TRUE(dialog.SelectSys(3));
    EXPECT_EQ(dialog.ChosenSys(), 3);
    EXPECT_EQ(Captions(*dialog.cmbVst), (QStringList{"Без вставки", "Вставка А"}));
    // Insert and mounting fall back to the "without" item here, where the product's own system
    // opened with the product's choices.
    EXPECT_EQ(dialog.cmbVst->currentIndex(), 0);
    EXPECT_EQ(Captions(*dialog.cmbMont), (QStringList{"Без монтажа", "Монтаж А"}));
    EXPECT_EQ(dialog.cmbMont->currentIndex(), 0);
    EXPECT_EQ(Captions(*dialog.CMBZapoln), QStringList{"Не менять"});
    EXPECT_EQ(Rows(*dialog.GrdParams),
              (QStringList{"Сторона открывания=Правая", "Цвет уплотнителя=", "Москитная сетка=Да"}));
    dialog.BtnColorDefault->click();
    EXPECT_EQ(dialog.CMBColor->currentText(), QStringLiteral("коричневый"));

    // A group node changes nothing.
    dialog.TVSys->setCurrentItem(dialog.TVSys->topLevelItem(0)->child(0));
    // The item just made current is "Алюминий", the first child of the root in the outline above.
    EXPECT_EQ(dialog.ChosenSys(), 3);

    // Row 1, "Цвет уплотнителя", is still empty, so OK is refused: End gives 0 and one message
    // appears.
    EXPECT_EQ(End(dialog, QDialog::Accepted), 0);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, msg(MsgId::SelectSystemSetAllParams));
    // A value of spaces alone counts as empty and is refused like the first.
    dialog.GrdParams->setParamValue(1, QStringLiteral("   "));
    EXPECT_EQ(End(dialog, QDialog::Accepted), 0);
    dialog.GrdParams->setParamValue(1, QStringLiteral("Серый"));
    EXPECT_EQ(End(dialog, QDialog::Accepted), int(QDialog::Accepted));
    // Two refusals gave two messages; the accepted OK added none.
    EXPECT_EQ(messages.shown().size(), 2);
}

// At the dialog's own size every parameter name reads whole, for the
// product's system and for another one.
TEST_F(SelectSysTest, ParameterNamesReadWhole)
{
    TFrmSelectSys dialog(Tr(), Izd(), Izd().sys.id_sys);
    dialog.show();
    for (const int sys : {Izd().sys.id_sys, 3}) {
        ASSERT_TRUE(dialog.SelectSys(sys));
        const ParamGrid &grid = *dialog.GrdParams;
        // Without rows the loop below would pass without checking anything.
        ASSERT_GT(grid.paramCount(), 0);
        // A cell's text keeps the style's margin on both sides and the grid line.
        const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 1;
        for (int row = 0; row < grid.paramCount(); ++row) {
            const QString name = grid.paramName(row);
            // With a style margin of 2 the allowance is 2 * (2 + 1) + 1 = 7 pixels, so a name 100
            // pixels wide needs a column of at least 107.
            EXPECT_GE(grid.columnWidth(0) - margins, grid.fontMetrics().horizontalAdvance(name)) << qPrintable(name);
        }
        EXPECT_GE(grid.columnWidth(1), 134);
        // Both columns must fit the visible width, so widening the names may not push the values
        // out of view.
        EXPECT_LE(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width());
    }
}

TEST_F(SelectSysTest, AHiddenCurrentSystemSelectsNothingAndCannotBeApplied)
{
    // Set before the dialog is built, so the product and the id passed in agree on system 4, which
    // the tree does not show.
    Izd().sys.id_sys = 4;
    TFrmSelectSys dialog(Tr(), Izd(), 4);
    EXPECT_EQ(dialog.TVSys->currentItem(), nullptr);
    EXPECT_EQ(dialog.GrdParams->paramCount(), 0);
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    EXPECT_EQ(End(dialog, QDialog::Accepted), 0);
    // Choosing a visible system makes OK work again, with no parameter filled in by hand.
    ASSERT_TRUE(dialog.SelectSys(5));
    EXPECT_EQ(End(dialog, QDialog::Accepted), int(QDialog::Accepted));
}

TEST(SelectSysSides, SideOfABarByItsAngle)
{
    // The cases sit on the sector edges: 45, 135 and 225 begin a new side, but 315 still belongs
    // to side 4. Side 3 therefore runs from 316 through 0 to 44.
    const std::pair<int, int> cases[] = {{0, 3},   {44, 3},  {45, 2},  {90, 2},  {134, 2}, {135, 1}, {180, 1},
                                         {224, 1}, {225, 4}, {270, 4}, {315, 4}, {316, 3}, {359, 3}};
    for (auto [angle, side] : cases)
        EXPECT_EQ(SysSideOfAngle(angle), side) << angle;
}

TEST_F(SelectSysTest, OkMovesEveryBarToTheNewSystemInOneStep)
{
    // Differs from the new system's locked "Да", so the check of stv_params below can see it
    // replaced. The sash's other two values must stay, although the product's become "Правая" and
    // "Серый".
    w.sash->stv_params.append(QStringLiteral("Москитная сетка=Нет"));
    const QList<TQXSpr_Zapoln_Cnt> glass = w.sash_glass->layers;
    const TQXSpr_Color white = Izd().color;
    // One entry before the change makes the later count of 2 mean exactly one new undo step.
    ASSERT_EQ(ctl.undo.Count(), 1);
    {
        ExecScope run(ctl, [](QDialog &d) {
            auto &dialog = static_cast<TFrmSelectSys &>(d);
            // Comes first because choosing a system refills the lists and the grid; choices made
            // earlier would be lost.
            dialog.SelectSys(3);
            dialog.cmbVst->setCurrentIndex(1);
            dialog.cmbMont->setCurrentIndex(1);
            // System 3 leaves this row empty, and OK would be refused without a value.
            dialog.GrdParams->setParamValue(1, QStringLiteral("Серый"));
            return End(d, QDialog::Accepted);
        });
        // Must run while the ExecScope above is alive, as its lambda answers the dialog.
        ASysExecute(ctl, Tr(), nullptr);
    }
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(ctl.undo.Count(), 2);

    TQXIzd &izd = Izd();
    EXPECT_EQ(izd.sys.id_sys, 3);
    // Frame bars bottom, left, top, right take sides 1, 2, 3, 4; the sash's
    // the sash materials; the impost starts at a T-joint.
    const int frame[4] = {101, 102, 103, 104};
    const int sash[4] = {105, 203, 502, 703};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.frame_bars[i]->mat->id_mat, frame[i]) << i;
        EXPECT_EQ(w.sash_bars[i]->mat->id_mat, sash[i]) << i;
    }
    EXPECT_EQ(w.impost->mat->id_mat, 901);
    // "Не менять": colours and fillings stay.
    EXPECT_EQ(izd.color, white);
    EXPECT_EQ(w.frame_bars[0]->color.id_color, white.id_color);
    EXPECT_EQ(w.sash_glass->layers, glass);

    EXPECT_EQ(izd.params,
              (QStringList{"Москитная сетка=Да", "Сторона открывания=Правая", "Цвет уплотнителя=Серый"}));
    // The new system's locked default goes into the sash's fittings parameters.
    EXPECT_EQ(w.sash->stv_params,
              (QStringList{"Москитная сетка=Да", "Сторона открывания=Левая", "Цвет уплотнителя=Черный"}));
    EXPECT_EQ(izd.vst.id_vst, 5);
    EXPECT_EQ(izd.mont.id_mont, 7);
    EXPECT_EQ(ctl.last_impost.id_mat, 901);
}

TEST_F(SelectSysTest, ChosenColourAndFillingReachEveryBarAndFilling)
{
    // Filled by hand, without the dialog; insert and mounting are deliberately left unset for the
    // checks at the end.
    TSelectSysResult r;
    r.id_sys = 1;
    r.id_color = 3;
    r.id_zapoln = 1;
    r.params = Izd().params;
    ApplySelectSys(Izd(), r, ctl.last_impost);
    EXPECT_EQ(Izd().color.id_color, 3);
    // Samples the frame, the impost and the sash, so a colour that stopped at the outer contour
    // would be noticed.
    for (TQXElem *e : {w.frame_bars[0], w.frame_bars[3], w.impost, w.sash_bars[2]})
        EXPECT_EQ(e->color.id_color, 3);
    const QList<TQXSpr_Zapoln_Cnt> layers = GetSprZapolnZagById(1).layers;
    // Two empty lists would compare equal, so the reference layers must hold something first.
    ASSERT_FALSE(layers.isEmpty());
    EXPECT_EQ(w.sash_glass->layers, layers);
    EXPECT_EQ(w.fixed_glass->layers, layers);
    // An unset insert or mounting clears the product's own, whereas "Не менять" keeps a colour or
    // filling.
    EXPECT_EQ(Izd().vst.id_vst, 0);
    EXPECT_EQ(Izd().mont.id_mont, 0);
    EXPECT_EQ(ctl.last_impost.id_color, 3);
}

TEST_F(SelectSysTest, CancelLeavesTheProductAlone)
{
    // The whole document is compared byte for byte, which covers any saved field the dialog might
    // touch.
    const QByteArray before = Doc();
    ExecScope run(ctl, [](QDialog &d) {
        auto &dialog = static_cast<TFrmSelectSys &>(d);
        dialog.SelectSys(3);
        // Real changes are made before cancelling; otherwise an unchanged document would prove
        // little.
        dialog.CMBColor->setCurrentIndex(2);
        return End(d, QDialog::Rejected);
    });
    ASysExecute(ctl, Tr(), nullptr);
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(recalcs, 0);
    EXPECT_EQ(ctl.undo.Count(), 1);
    // Even a cancelled dialog is followed by one repaint.
    EXPECT_EQ(repaints, 1);
}

} // namespace
