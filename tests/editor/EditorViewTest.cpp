/*
 * Checks the editor view's arithmetic on plain numbers, without opening a window: text height,
 * extent, wheel steps, grid spacing, click box and line snap. The SpecGridTest cases then pass a
 * TCadObject's spec_detals through ShowCadSpecInGrid into a QStandardItemModel and read the cells
 * back. Row builds their records, with sizes picked to show the rounding.
 */
#include "editor/EditorView.h"
#include "editor/SpecGrid.h"
#include "model/CadObject.h"

#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(EditorViewTest, DimensionTextHeightFollowsTheLargerSides)
{
    // The larger product side over the larger view side gives the scale, whichever way each lies:
    // 3000 / 1000 = 3 units per pixel, times 5 is 15.
    EXPECT_EQ(DimTextHeightFor(3000, 1000, 1000, 600, 5), 15.0);
    EXPECT_EQ(DimTextHeightFor(1000, 3000, 600, 1000, 5), 15.0);
    // 1400 / 1000 = 1.4 units per pixel, 7 % of it.
    EXPECT_DOUBLE_EQ(DimTextHeightFor(1400, 900, 1000, 700, 7), 9.8);
    // A view without size yet must give 0 rather than divide by it.
    EXPECT_EQ(DimTextHeightFor(1000, 1000, 0, 0, 5), 0);
}

TEST(EditorViewTest, ExtentMakesRoomForTheBandsAndCentres)
{
    // 3000 x 1000 with one horizontal and two vertical chain levels, text 15.
    const TViewExtent e = ViewExtentFor(3000, 1000, 0, 1, 15, 1000, 600, 0, 100);
    // 105 is seven text heights of 15. The width becomes 3000 + 441 = 3441 and the height 1000 +
    // 336 = 1336.
    EXPECT_DOUBLE_EQ(e.band_x, 105 * 1.1);
    EXPECT_DOUBLE_EQ(e.band_y, 105 * 2.1);
    EXPECT_DOUBLE_EQ(e.view_w, 3000 + 105 * 4.2);
    EXPECT_DOUBLE_EQ(e.view_h, 1000 + 105 * 3.2);
    // The width decides the scale: 3441 / 1000 is more than 1336 / 600. The height left over is
    // shared out by origin_y, which centres the product.
    EXPECT_DOUBLE_EQ(e.units_per_pixel, e.view_w / 1000);
    EXPECT_DOUBLE_EQ(e.origin_x, 0);
    EXPECT_DOUBLE_EQ(e.origin_y, 600 * e.units_per_pixel / 2 - e.view_h / 2);
    // Level lines move the product right and up by two sketch font heights.
    for (int mode : {1, 2}) {
        const TViewExtent l = ViewExtentFor(3000, 1000, 0, 1, 15, 1000, 600, mode, 100);
        EXPECT_DOUBLE_EQ(l.origin_x, e.origin_x + 200);
        EXPECT_DOUBLE_EQ(l.origin_y, e.origin_y + 200);
    }
}

TEST(EditorViewTest, CtrlWheelWrapsTheAngle)
{
    struct Case
    {
        double angle;
        bool down;
        double after;
    };
    // A step is 10 degrees, and passing an end lands exactly on the other one: 175 + 10 = 185
    // gives -180, not -175. Reaching 180 from 170 does not wrap yet.
    for (const Case &c : {Case{175, true, -180}, Case{180, true, -180}, Case{170, true, 180},
                          Case{-175, false, 180}, Case{-180, false, 180}, Case{0, false, -10}})
        EXPECT_EQ(WheelAngle(c.angle, c.down), c.after) << c.angle << " " << c.down;
    EXPECT_DOUBLE_EQ(WheelZoom(1, true), 1.05);
    EXPECT_DOUBLE_EQ(WheelZoom(1, false), 0.95);
}

TEST(EditorViewTest, GridStepMustBeAPositiveWholeNumber)
{
    int step = 50;
    // Refused text must leave the step as it was; "12.5" is refused too, not rounded.
    for (const char *bad : {"abc", "0", "-20", "", "12.5"}) {
        EXPECT_FALSE(ParseGridStep(QString::fromLatin1(bad), step)) << bad;
        EXPECT_EQ(step, 50);
    }
    EXPECT_TRUE(ParseGridStep(QStringLiteral("25"), step));
    EXPECT_EQ(step, 25);
}

TEST(EditorViewTest, FineGridOverALargeProductDrawsEveryKthLine)
{
    // Up to 500 lines keep the step, beyond that it is multiplied: 30000 / 10 = 3000 lines, six
    // times too many, so the spacing is 60.
    EXPECT_EQ(GridSpacingFor(50, 1500), 50);
    EXPECT_EQ(GridSpacingFor(1, 500), 1);
    EXPECT_EQ(GridSpacingFor(1, 501), 2);
    EXPECT_EQ(GridSpacingFor(10, 30000), 60);
}

TEST(EditorViewTest, ClickBoxAndLineSnap)
{
    // The box reaches 2 to each side, edge included; 3 is outside.
    EXPECT_TRUE(InClickBox(100, 100, 102, 98));
    EXPECT_FALSE(InClickBox(100, 100, 103, 100));
    EXPECT_FALSE(InClickBox(100, 100, 100, 97));
    double x = 100 * std::cos(20 * M_PI / 180), y = 100 * std::sin(20 * M_PI / 180);
    // 20 degrees is nearer to 15 than to 30; the line turns about its start and keeps its length
    // of 100.
    SnapTo15Degrees(0, 0, x, y);
    EXPECT_NEAR(x, 100 * std::cos(15 * M_PI / 180), 1e-3);
    EXPECT_NEAR(y, 100 * std::sin(15 * M_PI / 180), 1e-3);
    // 358 degrees must round up across the full circle to 0, which puts the end at (10 + 50, 10).
    x = 10 + 50 * std::cos(358 * M_PI / 180);
    y = 10 + 50 * std::sin(358 * M_PI / 180);
    SnapTo15Degrees(10, 10, x, y);
    EXPECT_NEAR(x, 60, 1e-3);
    EXPECT_NEAR(y, 10, 1e-3);
}

TQXCadSpecDetals Row(const QString &art, double w, double kol)
{
    TQXCadSpecDetals row;
    row.mat.edit().art = art;
    row.mat.edit().name = art + QStringLiteral(" name");
    row.mat.edit().unit2 = QStringLiteral("м");
    row.color.name = QStringLiteral("белый");
    row.qty = 2;
    row.w = w;
    row.h = 0.25;
    row.r = 0.35;
    row.alp1 = 45;
    row.alp2 = 44.95;
    row.kol = kol;
    row.vid_name = QStringLiteral("Элемент");
    row.obj_name = QStringLiteral("Рама");
    row.row_name = QStringLiteral("Профиль");
    return row;
}

TEST(SpecGridTest, FillsColumnsByPosition)
{
    TCadObject object;
    object.spec_detals = {Row("A-1", 1234.56, 2.46), Row("B-2", 0.05, 1)};
    QStandardItemModel view(0, 14);
    QSignalSpy inserted(&view, &QStandardItemModel::rowsInserted);
    ShowCadSpecInGrid(object, view);
    ASSERT_EQ(view.rowCount(), 2);
    // Both rows must arrive in a single insertion, so the model signals once rather than per row.
    EXPECT_EQ(inserted.count(), 1);
    // Numbers are rounded to one decimal with ties going to the even digit: 0.25 shows as 0.2 but
    // 0.35 as 0.4. By the same rule the second row's 0.05 becomes 0.
    const QVariantList first = {"A-1", "A-1 name", "белый", "м", 2, 1234.6, 0.2, 0.4, 45.0, 45.0, 2.5,
                                "Элемент", "Рама", "Профиль"};
    for (int c = 0; c < 14; ++c)
        EXPECT_EQ(view.data(view.index(0, c)), first[c]) << c;
    EXPECT_EQ(view.data(view.index(1, 5)).toDouble(), 0.0);
}

TEST(SpecGridTest, ObjectDialogsGetElevenValuesAndKeepTheirRecords)
{
    TCadObject object;
    object.spec_detals = {Row("A-1", 10, 1)};
    // With fewer than 14 columns the three trailing names are left out, even where 12 or 13
    // columns would hold some of them. The new record goes below the row already there.
    for (int columns : {11, 12, 13}) {
        QStandardItemModel view(1, columns);
        view.setItem(0, 0, new QStandardItem(QStringLiteral("kept")));
        ShowCadSpecInGrid(object, view);
        ASSERT_EQ(view.rowCount(), 2) << columns;
        EXPECT_EQ(view.data(view.index(0, 0)).toString(), u"kept");
        EXPECT_EQ(view.data(view.index(1, 10)).toDouble(), 1.0);
        for (int c = 11; c < columns; ++c)
            EXPECT_FALSE(view.data(view.index(1, c)).isValid()) << columns << " " << c;
    }
    TCadObject empty;
    QStandardItemModel view(0, 14);
    ShowCadSpecInGrid(empty, view);
    EXPECT_EQ(view.rowCount(), 0);
}

} // namespace
