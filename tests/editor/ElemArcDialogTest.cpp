#include "PropDialogsFixture.h"

#include <QCheckBox>
#include <QLineEdit>

#include <cmath>

using namespace propdlg;

namespace {

// The arc controls of a bar with a chord of 1000.
TEST(ElemArcArithmetic, RadiusHeightAndTheCheckBoxesStayConsistent)
{
    const double c2 = 1000.0 * 1000.0;
    enum Handler { Height, Radius, Over180, AntiClock };
    struct Case
    {
        Handler handler;
        TArcFields before;
        TArcFields after;
    };
    const QList<Case> cases = {
        // A height gives the radius; its sign the direction; a height above
        // the radius an arc of more than 180 degrees.
        {Height, {"0", "250", false, false}, {"625", "250", false, false}},
        {Height, {"0", "-250", false, false}, {"625", "-250", false, true}},
        {Height, {"0", "800", false, false}, {"556.25", "800", true, false}},
        {Height, {"5", "0", true, true}, {"0", "0", true, true}},
        {Height, {"5", "x", false, false}, {"0", "0", false, false}},
        {Height, {"0", "250,5", false, false}, {"624.251996007984", "250,5", false, false}},
        // A radius gives the height the boxes ask for.
        {Radius, {"625", "0", false, false}, {"625", "250", false, false}},
        {Radius, {"625", "0", true, false}, {"625", "1000", true, false}},
        {Radius, {"625", "0", false, true}, {"625", "-250", false, true}},
        {Radius, {"-625", "0", true, true}, {"625", "-1000", true, true}},
        // A half circle clears both boxes; a radius below half the chord
        // leaves the height; 0 straightens the bar.
        {Radius, {"500", "7", true, true}, {"500", "500", false, false}},
        {Radius, {"400", "7", true, false}, {"400", "7", true, false}},
        {Radius, {"0", "250", true, true}, {"0", "0", false, false}},
        // Toggling "more than 180" keeps the side; a straight bar stays
        // straight, a radius below half the chord changes nothing.
        {Over180, {"625", "250", true, false}, {"625", "1000", true, false}},
        {Over180, {"625", "-1000", false, true}, {"625", "-250", false, true}},
        {Over180, {"625", "0", true, false}, {"625", "0", true, false}},
        {Over180, {"400", "7", true, false}, {"400", "7", true, false}},
        {AntiClock, {"625", "250", false, true}, {"625", "-250", false, true}},
        {AntiClock, {"625", "-250", false, false}, {"625", "250", false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1: r %2 h %3").arg(c.handler).arg(c.before.r, c.before.h).toStdString());
        TArcFields f = c.before;
        switch (c.handler) {
        case Height:
            ArcHeightEntered(f, c2);
            break;
        case Radius:
            ArcRadiusEntered(f, c2);
            break;
        case Over180:
            ArcOver180Clicked(f, c2);
            break;
        case AntiClock:
            ArcAntiClockClicked(f);
            break;
        }
        EXPECT_EQ(f.r, c.after.r);
        EXPECT_EQ(f.h, c.after.h);
        EXPECT_EQ(f.over180, c.after.over180);
        EXPECT_EQ(f.anticlock, c.after.anticlock);
    }
}

using ElemArcDialogTest = PropDialogsTest;

TEST_F(ElemArcDialogTest, ShowsTheFixtureWindowsBottomBar)
{
    TElemArcEdit e(ctl);
    ASSERT_TRUE(e.OpenElem(frame[0]));
    EXPECT_EQ(e.info, QStringLiteral("Свойства элемента № %1").arg(frame[0]));
    // The system's profile materials in the system's order, the bar's own
    // selected; its priced colours; the variants that fit it.
    EXPECT_EQ(Texts(e.mats), QStringList({"(S60) Створка 60=102", "(R60) Рама 60=101", "(I60) Импост 60=103"}));
    EXPECT_EQ(e.mat_index, 1);
    EXPECT_EQ(Texts(e.colors),
              QStringList({"белый=1", "белый/золотой дуб=4", "золотой дуб=3", "коричневый=2"}));
    EXPECT_EQ(e.color_index, 0);
    EXPECT_EQ(Texts(e.vars), QStringList{"Рама=1"});
    EXPECT_EQ(e.var_index, 0);
    EXPECT_EQ(QStringList({e.x1, e.y1, e.x2, e.y2}), QStringList({"1300", "0", "0", "0"}));
    EXPECT_EQ(QStringList({e.alp1, e.alp2}), QStringList({"45", "45"}));
    EXPECT_EQ(e.stor, "Сторона № 1");
    EXPECT_EQ(e.ugol, "Угол наклона 180");
    EXPECT_EQ(e.arc, (TArcFields{"0", "0", false, false}));
    EXPECT_TRUE(e.arc_enabled);

    // A sash bar: arcs are bent on frames only.
    ASSERT_TRUE(e.OpenElem(sash[2]));
    EXPECT_FALSE(e.arc_enabled);
    EXPECT_FALSE(e.checks_enabled);
}

TEST_F(ElemArcDialogTest, OkRefusesWithoutMaterialOrColour)
{
    TElemArcEdit e(ctl);
    ASSERT_TRUE(e.OpenElem(frame[0]));
    EXPECT_EQ(e.CheckOk(), QString());
    e.color_index = -1;
    EXPECT_EQ(e.CheckOk(), "Не выбран цвет");
    e.mat_index = -1;
    EXPECT_EQ(e.CheckOk(), "Не выбран материал");

    // The window stays open with its message.
    ASSERT_TRUE(e.OpenElem(frame[0]));
    TFrmElemArc dialog(e);
    dialog.CmbColor->setCurrentIndex(-1);
    MsgRecorder boxes;
    dialog.done(1);
    EXPECT_EQ(boxes.texts(), QStringList{"Не выбран цвет"});
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(ElemArcDialogTest, MaterialIsPreviewedAndCancelPutsItBack)
{
    const int snapshots = ctl.undo.Count();
    answer = [&](QDialog &d) {
        auto &f = dynamic_cast<TFrmElemArc &>(d);
        f.CmbMat->setCurrentIndex(2); // "(I60) Импост 60"
        // The bar carries the new material at once, its colours none chosen.
        EXPECT_EQ(As<TQXElem>(frame[0])->mat->id_mat, 103);
        EXPECT_EQ(f.CmbColor->currentIndex(), -1);
        EXPECT_GT(f.CmbColor->count(), 0);
        return 2;
    };
    Select({frame[0], frame[2]});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_EQ(opened, QStringList{"FrmElemArc"});
    EXPECT_EQ(As<TQXElem>(frame[0])->mat->id_mat, 101);
    EXPECT_EQ(As<TQXElem>(frame[2])->mat->id_mat, 101);
    EXPECT_EQ(ctl.undo.Count(), snapshots);
}

TEST_F(ElemArcDialogTest, OkGivesTheValuesToEverySelectedElementWithOneSnapshot)
{
    const int snapshots = ctl.undo.Count();
    answer = [](QDialog &d) {
        auto &f = dynamic_cast<TFrmElemArc &>(d);
        f.CmbColor->setCurrentIndex(f.CmbColor->findData(3)); // "золотой дуб"
        f.done(1);
        return f.result();
    };
    Select({frame[0], frame[2]});
    ASelectPropertyExecute(ctl, dialogs);
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
    for (int id : {frame[0], frame[2]}) {
        EXPECT_EQ(As<TQXElem>(id)->color.id_color, 3);
        EXPECT_EQ(As<TQXElem>(id)->mat->id_mat, 101);
        EXPECT_EQ(As<TQXElem>(id)->sys_profil->ID_SYS_STR, 1);
    }
    EXPECT_EQ(As<TQXElem>(frame[1])->color.id_color, 1);
    EXPECT_TRUE(ctl.FIzd->IsGeometryValid());
    EXPECT_FALSE(ctl.FDblClickPending);
}

TEST_F(ElemArcDialogTest, ArcFromARadius)
{
    const int snapshots = ctl.undo.Count();
    answer = [](QDialog &d) {
        auto &f = dynamic_cast<TFrmElemArc &>(d);
        // Shown: until then the arc handlers stay quiet.
        f.show();
        f.ER->setText("1000");
        f.ER->setModified(true);
        f.done(1);
        EXPECT_EQ(f.ERH->text().left(6), "240.06");
        return f.result();
    };
    dialogs.EditElemProperties(ctl, frame[2]);
    const TQXElem *top = As<TQXElem>(frame[2]);
    EXPECT_NEAR(top->h, 1000 - std::sqrt(4e6 - 1300.0 * 1300.0) / 2, 1e-6);
    EXPECT_NEAR(top->r, 1000, 1e-6);
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
}

TEST_F(ElemArcDialogTest, AnArcThatBreaksTheProductIsTakenBack)
{
    const int snapshots = ctl.undo.Count();
    answer = [](QDialog &d) {
        auto &f = dynamic_cast<TFrmElemArc &>(d);
        f.show();
        // Bent down through the whole window.
        f.ERH->setText("-2000");
        f.ERH->setModified(true);
        f.done(1);
        return f.result();
    };
    MsgRecorder boxes;
    dialogs.EditElemProperties(ctl, frame[2]);
    EXPECT_EQ(boxes.texts(), QStringList{"Операция не выполнима"});
    EXPECT_EQ(As<TQXElem>(frame[2])->h, 0);
    EXPECT_EQ(ctl.undo.Count(), snapshots);
    EXPECT_TRUE(ctl.FIzd->IsGeometryValid());
}

} // namespace
