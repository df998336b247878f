/*
 * Checks the one-line header text for a number and for each kind of drawing object. The number
 * test fixes rounding and grouping; the object test builds one rectangular frame, overwrites
 * fields after the recalculation and compares whole strings, so a changed space or separator fails
 * it too.
 */
#include "QXIzdBuild.h"

#include "model/IzdHeader.h"

#include <gtest/gtest.h>

namespace {

// Both locales are fixed so that the expected texts do not depend on the machine's default locale.
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale Russian(QLocale::Russian, QLocale::Russia);

} // namespace

TEST(IzdHeader, NumbersKeepOneDecimalAndTheLocalesGrouping)
{
    // 0.25 gives 0.2 and 0.35 gives 0.4, so a half goes to the even digit. A zero decimal is
    // dropped, -0.04 loses its sign, and 999.96 carries into a new group.
    const struct
    {
        double value;
        const char *english;
    } cases[] = {
        {0, "0"},           {1234.56, "1,234.6"}, {1234.04, "1,234"},   {1500, "1,500"},
        {0.25, "0.2"},      {0.35, "0.4"},        {-12.5, "-12.5"},     {-0.04, "0"},
        {999.96, "1,000"},  {1234567.8, "1,234,567.8"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatHeaderNumber(c.value, English), QString::fromUtf8(c.english)) << c.value;
    EXPECT_EQ(FormatHeaderNumber(1234.56, Russian), QStringLiteral("1\u00a0234,6"));
    QLocale c = QLocale::c();
    EXPECT_EQ(FormatHeaderNumber(1500, c), QStringLiteral("1,500"))
        << "the pattern groups digits even where the locale would not";
}

TEST(IzdHeader, EachKindOfObjectHasItsLine)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    build::Rect r = build::Rectangle(izd, 1500, 1200);
    build::RecalcFrames(izd, false);

    EXPECT_EQ(GetCadObjectHeaderText(&izd, English), QStringLiteral("test system"));
    EXPECT_EQ(GetCadObjectHeaderText(r.kontur, English), QStringLiteral("1,500 x 1,200"));
    EXPECT_EQ(GetCadObjectHeaderText(r.kontur, Russian), QStringLiteral("1\u00a0500 x 1\u00a0200"));

    TQXElem &e = *r.e[0];
    e.mat.edit().art = QStringLiteral("A1");
    e.axis_length = 1234.56;
    e.alp1 = 45;
    e.alp2 = 90;
    e.h = 0;
    EXPECT_EQ(GetCadObjectHeaderText(&e, English), QStringLiteral("(A1) w = 1,234.6 (45; 90)0) "));
    e.h = 12.5;
    e.r = 800;
    EXPECT_EQ(GetCadObjectHeaderText(&e, English),
              QStringLiteral("(A1) w = 1,234.6 (45; 90)12.5)  r = 800"));

    TQXZapoln &z = *r.zapoln;
    z.formula = QStringLiteral("4-16-4");
    z.w = 1380;
    z.h = 1080.25;
    z.thickness = 24;
    EXPECT_EQ(GetCadObjectHeaderText(&z, English), QStringLiteral("(4-16-4) 1,380 x 1,080.2 x 24"));

    // Only the second point is set here; the first, (1,500;1,200), is the frame's own corner.
    TQXSoed &j = *r.j[3];
    j.x2 = 1440.5f;
    j.y2 = 1140;
    EXPECT_EQ(GetCadObjectHeaderText(&j, English), QStringLiteral("(1,500;1,200) - (1,440.5;1,140)"));

    z.AddRsklSoed(std::make_unique<TQXRsklSoed>(1, 10, 10, &izd, 0, &z));
    z.AddRsklElem(std::make_unique<TQXRsklElem>(&izd, &z, 0));
    // Qt treats a null and an empty QString as equal, so these checks accept either.
    EXPECT_EQ(GetCadObjectHeaderText(z.rskl_soeds.front().get(), English), QString());
    EXPECT_EQ(GetCadObjectHeaderText(z.rskl_elems.front().get(), English), QString());
    EXPECT_EQ(GetCadObjectHeaderText(nullptr, English), QString());
}
