// The layout and star dialogs: what they offer from the reference books, how
// cell counts and spacings exclude each other, and what OK refuses.

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/dialogs/FrmCADRasklProperty.h"
#include "editor/dialogs/FrmRsklStar.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Only the id and the name are filled in; the tests compare colours by id and show them by name.
TQXSpr_Color Color(int id, const char *name)
{
    TQXSpr_Color c;
    c.id_color = id;
    c.name = QString::fromUtf8(name);
    return c;
}

// Each colour passed in becomes one price row, so the price list is what tells in which colours a
// bar can be had. Repeated colours are kept: bar B, given black twice, gets two black rows.
TQXSpr_Mat Mat(int id, const char *art, const char *name, std::initializer_list<TQXSpr_Color> colors)
{
    TQXSpr_Mat m;
    m.id_mat = id;
    m.art = QString::fromUtf8(art);
    m.name = QString::fromUtf8(name);
    for (const TQXSpr_Color &c : colors) {
        TQXSpr_Mat_Zena price;
        price.color = c;
        m.prices.append(price);
    }
    return m;
}

// Builds a visible system by default, with is_hide "F"; a caller that wants a hidden one
// overwrites the flag. Each joint tip also serves as the joint's id, so a tip may stand only once
// in a list.
TQXSpr_Sys Glazing(int id, const char *name, int min_w, std::initializer_list<int> joint_tips)
{
    TQXSpr_Sys s;
    s.id_sys = id;
    s.vid = 1;
    s.is_hide = QStringLiteral("F");
    s.name = QString::fromUtf8(name);
    s.rskl_min_w = min_w;
    for (int tip : joint_tips) {
        TQXSpr_Rsh_Soed_Zag j;
        j.id_soed = tip;
        j.tip = tip;
        s.rsh_soed.append(j);
    }
    return s;
}

// An id_color of 0 leaves the choice to the material's own prices, while any other id narrows it
// to that colour.
TQXSpr_Pr_Sys_Profils Profil(const TQXSpr_Mat &mat, int id_color)
{
    TQXSpr_Pr_Sys_Profils p;
    p.mat = mat;
    p.id_color = id_color;
    return p;
}

// White, brown and black; bar A priced in all three, bar B only in black.
// "Шпрос 18" offers bar A in any colour and bar B only in white, so bar B
// has no colour to choose.
SprBooks Books()
{
    SprBooks b;
    const TQXSpr_Color white = Color(1, "белый"), brown = Color(2, "коричневый"), black = Color(3, "черный");
    b.colors = {white, brown, black};
    const TQXSpr_Mat a = Mat(201, "A-18", "шпрос A", {white, brown, black});
    const TQXSpr_Mat bb = Mat(202, "B-18", "шпрос B", {black, black});
    b.mats = {a, bb};
    // The window system gets no vid of 1 and must not turn up among the glazing-bar systems.
    TQXSpr_Sys window;
    window.id_sys = 1;
    window.name = QStringLiteral("окна");
    // Tip 14 alone gives the vertical and horizontal joint kinds, as system 11 shows; with tip 15
    // beside it there are three.
    TQXSpr_Sys both = Glazing(10, "Шпрос 18", 18, {15, 14});
    both.id_color = 2;
    // The two default materials differ on purpose: the dialog takes rama2 for the vertical bars
    // and rama1 for the horizontal ones, so a mix-up of the two would show.
    both.rama1 = bb;
    both.rama2 = a;
    // Bar A stands here twice, yet the material list must name it once.
    both.profils = {Profil(a, 0), Profil(bb, 1), Profil(a, 0)};
    TQXSpr_Sys through = Glazing(11, "Шпрос 10", 10, {14});
    through.profils = {Profil(a, 0)};
    // With a minimum width of 0 this system would fit any frame, so only the hidden flag can keep
    // it out of the lists.
    TQXSpr_Sys hidden = Glazing(12, "скрытая", 0, {15});
    hidden.is_hide = QStringLiteral("T");
    TQXSpr_Sys thick = Glazing(13, "Шпрос 30", 30, {15});
    b.systems = {window, both, through, hidden, thick};
    return b;
}

class RsklDialogs : public ::testing::Test
{
protected:
    // The books are in place before a test body runs, and every test gets a fresh set because the
    // fixture is built anew for each one.
    SprCacheScope books_{Books()};
    MsgRecorder boxes;
};

} // namespace

TEST_F(RsklDialogs, SystemsThatFitTheSpacerFrame)
{
    // A 20 mm frame takes the systems that need 18 and 10 mm but not the one that needs 30. The
    // entry for no layout comes first with the value 0, and the rest keep the order of the books.
    EXPECT_EQ(RsklSystemItems(20), (QList<TRsklItem>{{QStringLiteral("Без раскладки"), 0},
                                                     {QStringLiteral("Шпрос 18"), 10},
                                                     {QStringLiteral("Шпрос 10"), 11}}));
    EXPECT_EQ(RsklSystemItems(12), (QList<TRsklItem>{{QStringLiteral("Без раскладки"), 0},
                                                     {QStringLiteral("Шпрос 10"), 11}}));
    // Too thin for every system: only "Без раскладки", OK is never accepted.
    EXPECT_EQ(RsklSystemItems(0).size(), 1);
}

TEST_F(RsklDialogs, MaterialsColoursAndJointKindsOfASystem)
{
    const TQXSpr_Sys both = GetSprSysById(10);
    EXPECT_EQ(RsklMaterialItems(both), (QList<TRsklItem>{{QStringLiteral("(A-18) шпрос A"), 201},
                                                         {QStringLiteral("(B-18) шпрос B"), 202}}));
    // Starts at a value that is neither an index nor the -1 for nothing selected, so the check
    // below proves that the call wrote it.
    int selected = -2;
    EXPECT_EQ(RsklColorItems(both, 201, selected),
              (QList<TRsklItem>{{QStringLiteral("белый"), 1}, {QStringLiteral("коричневый"), 2},
                                {QStringLiteral("черный"), 3}}));
    // This is a position in the list, not a colour id: index 1 is brown, whose id 2 is the
    // system's id_color.
    EXPECT_EQ(selected, 1); // the system's colour
    // Bar B is priced only in black and its profile allows only white, so no colour is left and
    // the selection falls to -1.
    EXPECT_TRUE(RsklColorItems(both, 202, selected).isEmpty());
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(RsklJointKindItems(both).size(), 3);
    EXPECT_EQ(RsklJointKindItems(GetSprSysById(11)),
              (QList<TRsklItem>{{msg(MsgId::GlazingBarsVertical), 1}, {msg(MsgId::GlazingBarsHorizontal), 2}}));
}

TEST_F(RsklDialogs, OkNeedsASystemMaterialsColoursAndAWholeGeometry)
{
    // A complete set of answers that OK accepts; each refused case below spoils it in one respect,
    // so the message can be traced to that change.
    TRsklLayoutParams full;
    full.id_sys = 10;
    full.id_mat_vert = full.id_mat_hor = 201;
    full.id_color_vert = full.id_color_hor = 1;
    full.cnt_hor = full.cnt_vert = 2;
    // Works on a copy, so the cases do not affect one another.
    const auto with = [&](auto change) {
        TRsklLayoutParams p = full;
        change(p);
        return p;
    };
    const QString variant = msg(MsgId::GlazingBarsChooseVariant), specify = msg(MsgId::GlazingBarsSpecifyParams);
    const struct
    {
        TRsklLayoutParams params;
        // When false, zero counts without steps are accepted, but a missing material is still
        // refused.
        bool geometry;
        // Empty means that OK goes through. A single row of cells is refused with the default
        // joint kind and accepted with vid_soed 1, and two steps can stand in for both counts.
        QString refusal;
    } cases[] = {
        {full, true, {}},
        {with([](auto &p) { p.id_sys = 0; }), true, variant},
        {with([](auto &p) { p.id_color_hor = 0; }), true, specify},
        {with([](auto &p) { p.id_mat_vert = 0; }), false, specify},
        {with([](auto &p) { p.cnt_vert = 1; }), true, specify},
        {with([](auto &p) { p.cnt_vert = 1, p.vid_soed = 1; }), true, {}},
        {with([](auto &p) { p.cnt_hor = p.cnt_vert = 0; }), true, specify},
        {with([](auto &p) { p.cnt_hor = p.cnt_vert = 0; }), false, {}},
        {with([](auto &p) { p.cnt_hor = p.cnt_vert = 0, p.step_vert = 300, p.step_gor = 200; }), true, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RsklPropertyRefusal(c.params, c.geometry), c.refusal)
            << c.params.id_sys << ' ' << c.params.cnt_hor << ' ' << c.params.cnt_vert;
}

TEST_F(RsklDialogs, LayoutDialogKeepsCountsAndStepsApartAndRefusesWithoutColours)
{
    TFrmCADRasklProperty dialog;
    // At 20 mm the list holds the entry for no layout and systems 10 and 11, which makes the three
    // items counted below.
    dialog.frame_thickness = 20;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.PnlInfo->text(), QStringLiteral("Максимальная толщина рамки в заполнении 20 мм"));
    EXPECT_EQ(dialog.cmbSprRaskl->count(), 3);
    EXPECT_FALSE(dialog.GrpProperty->isVisible());

    // Entries are looked up by id, so the test does not depend on their order. The change is
    // handled at once, and the checks can follow directly.
    dialog.cmbSprRaskl->setCurrentIndex(dialog.cmbSprRaskl->findData(10));
    EXPECT_TRUE(dialog.GrpProperty->isVisible());
    EXPECT_EQ(dialog.CmbElemVertMat->currentData().toInt(), 201);
    EXPECT_EQ(dialog.CmbElemHorMat->currentData().toInt(), 202);
    EXPECT_EQ(dialog.CmbElemVertColor->currentData().toInt(), 2);
    EXPECT_EQ(dialog.CmbElemHorColor->count(), 0);

    // Bar B has no allowed colour: OK stays refused until bar A is chosen.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::GlazingBarsSpecifyParams)});
    dialog.CmbElemHorMat->setCurrentIndex(dialog.CmbElemHorMat->findData(201));
    EXPECT_EQ(dialog.CmbElemHorColor->currentData().toInt(), 2);

    // "Вертикальная" allows one row of cells and stays with the next system.
    dialog.cmbVidSoed->setCurrentIndex(dialog.cmbVidSoed->findData(TRsklLayoutParams::Vertical));
    // One is accepted here because the joint kind is vertical; the same value under the cross kind
    // further down ends as 2.
    dialog.Cnt_Vert->setValue(1);
    EXPECT_EQ(dialog.Cnt_Vert->value(), 1);
    dialog.cmbSprRaskl->setCurrentIndex(dialog.cmbSprRaskl->findData(11));
    EXPECT_EQ(dialog.cmbVidSoed->currentData().toInt(), TRsklLayoutParams::Vertical);
    dialog.cmbSprRaskl->setCurrentIndex(dialog.cmbSprRaskl->findData(10));
    dialog.cmbVidSoed->setCurrentIndex(dialog.cmbVidSoed->findData(TRsklLayoutParams::Cross));
    dialog.Cnt_Vert->setValue(1);
    EXPECT_EQ(dialog.Cnt_Vert->value(), 2);

    // Steps and counts exclude each other.
    dialog.Cnt_Hor->setValue(3);
    // One step is enough to clear both counts, while the second step set afterwards leaves the
    // first alone. In the other direction, one count clears both steps.
    dialog.Step_Vert->setValue(300);
    EXPECT_EQ(dialog.Cnt_Hor->value(), 0);
    EXPECT_EQ(dialog.Cnt_Vert->value(), 0);
    dialog.Step_gor->setValue(250);
    EXPECT_EQ(dialog.Step_Vert->value(), 300);
    dialog.Cnt_Vert->setValue(3);
    EXPECT_EQ(dialog.Step_Vert->value(), 0);
    EXPECT_EQ(dialog.Step_gor->value(), 0);
    // The horizontal count was lost when the step was entered, so it is set again to make a whole
    // 3 x 3 layout.
    dialog.Cnt_Hor->setValue(3);
    // Choosing a system again set its default materials: bar A once more.
    EXPECT_EQ(dialog.CmbElemHorMat->currentData().toInt(), 202);
    // Without this the horizontal bar would have no colour again and the OK below would be
    // refused.
    dialog.CmbElemHorMat->setCurrentIndex(dialog.CmbElemHorMat->findData(201));

    // Taken before OK, which hides the dialog.
    QImage shot = dialog.grab().toImage();
    ASSERT_TRUE(shot.save(QDir(qEnvironmentVariable("ZB_BINARY_DIR")).filePath(QStringLiteral("rskl-layout-dialog.png"))));

    // Drops the refusal recorded earlier, so the empty list below speaks for the second OK alone.
    boxes.clear();
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(boxes.texts().isEmpty());
    // The dialog is only hidden, not destroyed, so its values can still be read.
    const TRsklLayoutParams p = dialog.Values();
    EXPECT_EQ(p.id_sys, 10);
    EXPECT_EQ(p.id_mat_hor, 201);
    EXPECT_EQ(p.id_color_hor, 2);
    EXPECT_EQ(p.vid_soed, TRsklLayoutParams::Cross);
    EXPECT_EQ(p.cnt_hor, 3);
    EXPECT_EQ(p.cnt_vert, 3);
    EXPECT_FALSE(p.BySteps());
}

TEST_F(RsklDialogs, StarDialogHoldsAtLeastTwoBarsAndUpTo720Degrees)
{
    TFrmRsklStar dialog;
    TRsklStarValues v;
    // Below the minimum on purpose: 1 comes back as 2, and the 900 degrees below as 720, while the
    // coordinates pass through unchanged.
    v.cnt = 1;
    v.x = 500;
    v.y = 701;
    v.alp_max = 900;
    dialog.SetValues(v);
    const TRsklStarValues back = dialog.Values();
    EXPECT_EQ(back.cnt, 2);
    EXPECT_EQ(back.x, 500);
    EXPECT_EQ(back.y, 701);
    EXPECT_EQ(back.alp_min, 0);
    EXPECT_EQ(back.alp_max, 720);
}
