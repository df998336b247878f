// The dialogs of the editor's geometry commands: the impost lines of the
// impost insertion dialog, the formulas of the move dialog and the checks of
// the coordinate and dimension entry dialogs.

#include "EditorFixture.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/dialogs/FrmEMove.h"
#include "editor/dialogs/FrmEnterRazmer.h"
#include "editor/dialogs/FrmGetKoord.h"
#include "editor/dialogs/FrmKoordImpostStep.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace edtest;

namespace {

// Reduces each line to its place on the axis: a vertical impost has one x for both ends, a
// horizontal one has one y, so the first end is enough. The order of the lines is kept.
QList<double> Positions(const QList<TImpostLine> &lines, bool vertical)
{
    QList<double> out;
    for (const TImpostLine &l : lines)
        out.append(vertical ? l.x1 : l.y1);
    return out;
}

// One row of the table below. The page lists direction, offset at the low end, offset at the high
// end, count, step and placement; expected is compared in order, not as a set.
struct SeveralCase
{
    const char *name;
    TImpostSeveral page;
    QList<double> expected;
};

TEST(ImpostDialogLines, SeveralImpostsAlongTheAxis)
{
    const TImpostExtent extent{0, 1000, 0, 1000};
    // Even placement divides the span by count + 1: 1000 / 4 = 250. A count of 0 with a step fills
    // the span, and a line that would land on the far end is left out. From the middle, an even
    // count straddles the centre by half a step (500 + 50, 500 - 50), while an odd one starts on
    // it and then goes up before down. Offsets of 100 and 300 leave 100 to 700, whose middle is
    // 400.
    const SeveralCase cases[] = {
        {"evenly", {true, 0, 0, 3, 0, PlaceEvenly}, {250, 500, 750}},
        {"as many as fit, none on the far end", {true, 0, 0, 0, 250, PlaceFromLow}, {250, 500, 750}},
        {"as many as fit, step 300", {true, 0, 0, 0, 300, PlaceFromLow}, {300, 600, 900}},
        {"from the high end", {true, 0, 0, 2, 100, PlaceFromHigh}, {900, 800}},
        {"from the middle, even", {true, 0, 0, 2, 100, PlaceFromMiddle}, {550, 450}},
        {"from the middle, odd", {true, 0, 0, 3, 100, PlaceFromMiddle}, {500, 600, 400}},
        {"from the middle with offsets", {true, 100, 100, 3, 100, PlaceFromMiddle}, {500, 600, 400}},
        {"offsets narrow the span", {true, 100, 300, 1, 0, PlaceEvenly}, {400}},
        {"step 0 makes no line", {true, 0, 0, 2, 0, PlaceFromLow}, {}},
        {"count 0 evenly makes no line", {true, 0, 0, 0, 100, PlaceEvenly}, {}},
        // Horizontal imposts run the same rules from the bottom upwards.
        {"horizontal from the top", {false, 0, 0, 0, 300, PlaceFromHigh}, {700, 400, 100}},
        {"horizontal with offsets", {false, 200, 0, 0, 400, PlaceFromLow}, {600}},
    };
    for (const SeveralCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TImpostLine> lines = SeveralImposts(c.page, extent);
        EXPECT_EQ(Positions(lines, c.page.is_vert), c.expected);
        for (const TImpostLine &l : lines) {
            // Every line spans the whole extent across the axis.
            if (c.page.is_vert) {
                // Offsets narrow only the axis along which the imposts are spread, so the ends are
                // checked against the full extent.
                EXPECT_EQ(l.y1, 0);
                EXPECT_EQ(l.y2, 1000);
            } else {
                EXPECT_EQ(l.x1, 0);
                EXPECT_EQ(l.x2, 1000);
            }
        }
    }
    // Lines and extents both list the x pair before the y pair. A vertical impost at 420 thus
    // repeats 420 and takes 20 and 1380 from the extent; a horizontal one keeps 10 and 990.
    EXPECT_EQ(StraightImpost(true, 420, {10, 990, 20, 1380}), (TImpostLine{420, 420, 20, 1380}));
    EXPECT_EQ(StraightImpost(false, 420, {10, 990, 20, 1380}), (TImpostLine{10, 990, 420, 420}));
}

TEST(ImpostDialogLines, FitAnglesAndRotation)
{
    // The fit test measures the usable span, wherever the extent starts.
    EXPECT_TRUE(SeveralImpostsFit({true, 0, 0, 3, 300, PlaceFromLow}, {0, 1000, 0, 1000}));
    // Four steps of 300 need 1200 of the 1000 available.
    EXPECT_FALSE(SeveralImpostsFit({true, 0, 0, 4, 300, PlaceFromLow}, {0, 1000, 0, 1000}));
    // The extent ends at 2500, but only 500 of it is usable, too little for 900.
    EXPECT_FALSE(SeveralImpostsFit({true, 0, 0, 3, 300, PlaceFromLow}, {2000, 2500, 0, 1000}));
    // The offset leaves 800, and three steps of 300 count as 900 even though the outer lines would
    // stand only 600 apart.
    EXPECT_FALSE(SeveralImpostsFit({true, 200, 0, 3, 300, PlaceFromMiddle}, {0, 1000, 0, 1000}));
    // Even placement works out its own spacing, so the step of 300 is ignored and nine imposts
    // fit.
    EXPECT_TRUE(SeveralImpostsFit({true, 0, 0, 9, 300, PlaceEvenly}, {0, 1000, 0, 1000}));

    EXPECT_NEAR(ImpostAngle(0, 0, 100, 100), 45, 1e-4);
    // The angle is the acute one to the horizontal: this line falls to the right, yet gives 45
    // like the rising one.
    EXPECT_NEAR(ImpostAngle(100, 0, 0, 100), 45, 1e-4);
    EXPECT_NEAR(ImpostAngle(0, 0, 0, 100), 90, 1e-4);

    double x1 = 0, y1 = 0, x2 = 100, y2 = 0;
    // The end points are passed by reference and overwritten, which is why they are set anew
    // before each rotation. Positive angles turn counter-clockwise, so (100, 0) goes to (0, 100)
    // around the first end.
    RotateImpost(PivotFirst, 90, x1, y1, x2, y2);
    EXPECT_NEAR(x1, 0, 1e-9);
    EXPECT_NEAR(x2, 0, 1e-4);
    EXPECT_NEAR(y2, 100, 1e-4);
    x1 = 0, y1 = 0, x2 = 100, y2 = 0;
    RotateImpost(PivotMiddle, 90, x1, y1, x2, y2);
    // Around the middle (50, 0) the first end lies 50 to the left, and a quarter turn puts it 50
    // below, at (50, -50).
    EXPECT_NEAR(x1, 50, 1e-4);
    EXPECT_NEAR(y1, -50, 1e-4);
    EXPECT_NEAR(x2, 50, 1e-4);
    EXPECT_NEAR(y2, 50, 1e-4);
    x1 = 0, y1 = 0, x2 = 100, y2 = 0;
    RotateImpost(PivotSecond, -90, x1, y1, x2, y2);
    // A negative angle turns clockwise: the first end, 100 to the left of the pivot, comes to
    // stand 100 above it.
    EXPECT_NEAR(x1, 100, 1e-4);
    EXPECT_NEAR(y1, 100, 1e-4);
}

TEST(ImpostDialogLines, RefusalsOfOk)
{
    const TImpostSeveral evenly_none{true, 0, 0, 0, 100, PlaceEvenly};
    const TImpostSeveral ok{true, 0, 0, 2, 0, PlaceEvenly};
    // An id of 0 means that nothing is chosen, and an empty expected text means that OK goes
    // through. Red fields and an endless even spread block OK on page 2; the fifth row has both on
    // page 0, where they are of no concern.
    struct Case
    {
        int mat, color, page;
        bool warning;
        TImpostSeveral several;
        QString expected;
    } cases[] = {
        {0, 1, 0, false, ok, msg(MsgId::ChooseMaterial)},
        {120, 0, 0, false, ok, msg(MsgId::ChooseColor)},
        {120, 1, 2, true, ok, msg(MsgId::ImpostFixRedFields)},
        {120, 1, 2, false, evenly_none, msg(MsgId::ImpostInfiniteEvenly)},
        {120, 1, 0, true, evenly_none, QString()},
        {120, 1, 2, false, ok, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImpostRefusal(c.mat, c.color, c.page, c.warning, c.several), c.expected);
}

// Input for the impost dialog with a recorder that lives as long as the test, so boxes pile up in
// it until clear() is called.
class ImpostDialogTest : public EditorTest
{
protected:
    TImpostDlgInput Input(bool vert) const
    {
        TImpostDlgInput in;
        in.is_vert = vert;
        in.x_min = 0, in.x_max = 1000, in.y_min = 0, in.y_max = 1400;
        // The light opening lies 60 inside the extent on each side, so a result shows at once
        // which of the two was used.
        in.light_x_min = 60, in.light_x_max = 940, in.light_y_min = 60, in.light_y_max = 1340;
        in.sys = build::System();
        TQXSpr_Pr_Sys_Profils imp;
        imp.mat = in.sys.imp;
        imp.mat.art = QStringLiteral("I-80");
        imp.id_color = 1;
        TQXSpr_Pr_Sys_Profils frame;
        frame.mat = in.sys.rama1;
        frame.mat.art = QStringLiteral("R-60");
        frame.id_color = 1;
        // The frame profile is listed twice so that a test can see the material list drop the
        // repeat.
        in.sys.profils = {frame, imp, frame};
        in.color = SprCache::current().books().colors.first();
        // The remembered material is the frame's and not the system's impost, so the dialog opens
        // with the deviation marked.
        in.id_mat = 101;
        in.id_color = 1;
        in.x1 = QStringLiteral("0");
        in.x2 = QStringLiteral("1000");
        in.y1 = in.y2 = QStringLiteral("700");
        in.default_value = 700;
        return in;
    }
    MsgRecorder boxes;
};

TEST_F(ImpostDialogTest, HorizontalImpostsSpeakOfBottomAndTopAndStepZeroIsRefused)
{
    TFrmKoordImpostStep dlg;
    dlg.SetInput(Input(false));
    EXPECT_EQ(dlg.Label9->text(), "Снизу");
    EXPECT_EQ(dlg.Label10->text(), "Сверху");
    EXPECT_EQ(dlg.RadioGroupType->button(PlaceFromLow)->text(), "С шагом снизу");
    EXPECT_EQ(dlg.RadioGroupType->button(PlaceFromHigh)->text(), "С шагом сверху");
    // Each material once, in the system's order; the remembered one chosen
    // and shown as not the system's impost material.
    ASSERT_EQ(dlg.CmbMat->count(), 2);
    EXPECT_EQ(dlg.CmbMat->itemText(0), "(R-60) profile 101");
    EXPECT_EQ(dlg.CmbMat->currentData().toInt(), 101);
    EXPECT_FALSE(dlg.Label1->styleSheet().isEmpty());
    EXPECT_EQ(dlg.CmbColor->currentData().toInt(), 1);
    // Button1 goes back to the system's own impost material, which also clears the mark on the
    // label.
    dlg.Button1->click();
    EXPECT_EQ(dlg.CmbMat->currentData().toInt(), 120);
    EXPECT_TRUE(dlg.Label1->styleSheet().isEmpty());

    // Page 0 opens with one horizontal impost through the middle.
    EXPECT_EQ(dlg.Pages->currentIndex(), 0);
    EXPECT_EQ(dlg.BuildLines(), (QList<TImpostLine>{{0, 1000, 700, 700}}));

    dlg.Pages->setCurrentIndex(2);
    dlg.RadioGroupType->button(PlaceFromLow)->click();
    dlg.SpinEditStep->setValue(0);
    // The style sheet on the label is the red mark, and accept() refuses as long as it is there.
    EXPECT_FALSE(dlg.Label12->styleSheet().isEmpty());
    dlg.accept();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::ImpostFixRedFields)});
    // A refused accept() leaves the dialog as it was, so the same one can be corrected and
    // accepted below.
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    boxes.clear();
    dlg.SpinEditStep->setValue(400);
    dlg.SpinEditCNT->setValue(3);
    EXPECT_TRUE(dlg.Label12->styleSheet().isEmpty());
    dlg.accept();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const TImpostDlgResult r = dlg.Result();
    // Three steps of 400 reach 1200 and stay inside the height of 1400. The material is the one
    // Button1 chose, not the remembered one.
    EXPECT_EQ(Positions(r.lines, false), (QList<double>{400, 800, 1200}));
    EXPECT_EQ(r.id_mat, 120);
    EXPECT_EQ(r.id_color, 1);
}

TEST_F(ImpostDialogTest, InclinedImpostByPointsAndLightOpening)
{
    TFrmKoordImpostStep dlg;
    dlg.SetInput(Input(true));
    // A vertical impost starts from the middle of the width, 1000 / 2, and not from the
    // default_value of 700 in the input.
    EXPECT_EQ(dlg.cxCalcDefaultEdit->value(), 500);
    dlg.Pages->setCurrentIndex(1);
    dlg.cxCalcX1->setText(QStringLiteral("100"));
    dlg.cxCalcY1->setText(QStringLiteral("0"));
    dlg.cxCalcX2->setText(QStringLiteral("900"));
    dlg.cxCalcY2->setText(QStringLiteral("800"));
    EXPECT_EQ(dlg.BuildLines(), (QList<TImpostLine>{{100, 900, 0, 800}}));

    dlg.Pages->setCurrentIndex(2);
    // Button 1 of this group switches from the full extent to the light opening. The middle of 60
    // to 940 is still 500, so the change shows only in the ends, 60 and 1340.
    dlg.RadioGroupGab->button(1)->click();
    dlg.SpinEditCNT->setValue(1);
    EXPECT_EQ(dlg.BuildLines(), (QList<TImpostLine>{{500, 500, 60, 1340}}));
    // With a count of 0 the even placement is disabled but stays chosen, so accept() still has to
    // catch it. The step of 100 set next makes sure that no step of 0 is the cause of the refusal.
    dlg.SpinEditCNT->setValue(0);
    EXPECT_FALSE(dlg.RadioGroupType->button(PlaceEvenly)->isEnabled());
    dlg.SpinEditStep->setValue(100);
    dlg.accept();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::ImpostInfiniteEvenly)});
}

TEST_F(ImpostDialogTest, Screenshot)
{
    TFrmKoordImpostStep dlg;
    dlg.SetInput(Input(true));
    dlg.Pages->setCurrentIndex(2);
    dlg.SpinEditCNT->setValue(3);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QImage shot = dlg.grab().toImage();
    EXPECT_GT(shot.width(), 300);
    // The picture is left in the directory named by the environment, or in the temporary one. Only
    // its width and the saving are checked, not its contents.
    const QString dir = qEnvironmentVariable("ZB_BINARY_DIR");
    ASSERT_TRUE(shot.save(QDir(dir.isEmpty() ? QDir::tempPath() : dir).filePath(QStringLiteral("impost-dialog.png"))));
    dlg.hide();
}

TEST(MoveDialog, DistancesGiveTheShift)
{
    TMoveDlgData d;
    // The distances already include the shift: 573 from the left with dx = 73 means 500 before the
    // move. Vertically, 200 from the bottom goes with dy = -20.
    d.gl = 573, d.gr = 427, d.dx = 73;
    d.gb = 200, d.gt = 1200, d.dy = -20;
    struct Case
    {
        TMoveGauge gauge;
        const char *typed;
        const char *shift;
    } cases[] = {
        {TMoveGauge::Left, "600", "100"},   {TMoveGauge::Right, "400", "100"},
        {TMoveGauge::Bottom, "250", "30"},  {TMoveGauge::Top, "1150", "30"},
        {TMoveGauge::Right, "426.5", "73.5"},
    };
    for (const Case &c : cases) {
        QString shift = QStringLiteral("keep");
        EXPECT_TRUE(MoveGaugeShift(d, c.gauge, QString::fromUtf8(c.typed), shift));
        EXPECT_EQ(shift, QString::fromUtf8(c.shift)) << c.typed;
    }
    QString shift = QStringLiteral("keep");
    EXPECT_FALSE(MoveGaugeShift(d, TMoveGauge::Left, QStringLiteral("6o0"), shift));
    // Text that is no number must leave the shift untouched, so that half-typed input does not
    // overwrite it.
    EXPECT_EQ(shift, "keep");
}

TEST(MoveDialog, OnlyTheDraggedDirectionIsOpenAndOkNeedsNumbers)
{
    MsgRecorder boxes;
    TMoveDlgData d;
    d.gl = 573, d.gr = 427, d.dx = 73;
    d.ex = QStringLiteral("73"), d.egl = QStringLiteral("573"), d.egr = QStringLiteral("427");
    TFrmEMove dlg;
    dlg.SetData(d);
    EXPECT_TRUE(dlg.Ex->isEnabled());
    EXPECT_TRUE(dlg.EGR->isEnabled());
    // Nothing was dragged vertically, so these fields show 0 and are closed to input.
    for (QLineEdit *e : {dlg.Ey, dlg.EGB, dlg.EGT}) {
        EXPECT_EQ(e->text(), "0");
        EXPECT_FALSE(e->isEnabled());
    }
    // A smaller distance from the right edge moves further to the right.
    QTest::keyClick(dlg.EGR, Qt::Key_Backspace);
    EXPECT_EQ(dlg.EGR->text(), "42");
    // Deleting the last digit turns 427 into 42, and the shift follows at once: 73 + (427 - 42) =
    // 458.
    EXPECT_EQ(dlg.Ex->text(), "458");
    dlg.Ex->setText(QStringLiteral("abc"));
    dlg.accept();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MoveBadValues)});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.Ex->setText(QStringLiteral("80"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The numbers are taken from the text fields on OK; the closed vertical direction gives 0.
    EXPECT_EQ(dlg.dx, 80);
    EXPECT_EQ(dlg.dy, 0);
}

TEST(EntryDialogs, DimensionAndCoordinatesAreChecked)
{
    // An empty answer means that the text is accepted. Zero is a valid size; a negative number and
    // text that is no number, the empty one included, are refused with different messages.
    EXPECT_EQ(RazmerRefusal(QStringLiteral("0")), QString());
    EXPECT_EQ(RazmerRefusal(QStringLiteral("1500.5")), QString());
    EXPECT_EQ(RazmerRefusal(QStringLiteral("-5")), msg(MsgId::SizeNegative));
    EXPECT_EQ(RazmerRefusal(QStringLiteral("15a")), msg(MsgId::SizeBadValue));
    EXPECT_EQ(RazmerRefusal(QString()), msg(MsgId::SizeBadValue));

    MsgRecorder boxes;
    TFrmEnterRazmer razmer;
    razmer.ERazmer->setText(QStringLiteral("-5"));
    razmer.accept();
    EXPECT_NE(razmer.result(), QDialog::Accepted);
    // Only accept() checks the text, so the dialog can be cancelled with the bad value still in
    // it.
    razmer.reject();
    EXPECT_EQ(razmer.result(), QDialog::Rejected);

    TFrmGetKoord koord;
    // The points are shown rounded to whole units: 0.4 becomes 0 and 749.6 becomes 750.
    koord.SetPoints(0.4, 749.6, 1000, 750);
    EXPECT_EQ(koord.EX1->text(), "0");
    EXPECT_EQ(koord.EY1->text(), "750");
    koord.EY2->setText(QStringLiteral("sev"));
    koord.accept();
    EXPECT_NE(koord.result(), QDialog::Accepted);
    // The recorder serves both dialogs, so the refusal of the dimension comes first and that of
    // the coordinate second.
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::SizeNegative), msg(MsgId::SizeBadValue)}));
    koord.EY2->setText(QStringLiteral("760"));
    koord.accept();
    EXPECT_EQ(koord.result(), QDialog::Accepted);
    double x1, y1, x2, y2;
    // The variables have no value until Points() succeeds, so its result is asserted before y2 is
    // read.
    ASSERT_TRUE(koord.Points(x1, y1, x2, y2));
    EXPECT_EQ(y2, 760);
}

} // namespace
