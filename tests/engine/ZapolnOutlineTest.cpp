// The filling outline with the glazing depth the engine chooses: the filling
// setting must fit the bars that bound the filling.

#include "../model/QXIzdBuild.h"

#include "engine/QXSpecEngine.h"

#include <gtest/gtest.h>

namespace {

QList<TCadPoint> Pts(std::initializer_list<std::pair<float, float>> xy)
{
    QList<TCadPoint> out;
    for (const auto &[x, y] : xy)
        out.append({x, y, 0});
    return out;
}

TQXSpr_Rsh_Zapoln_Elem Line(const TQXSpr_Mat &mat)
{
    TQXSpr_Rsh_Zapoln_Elem line;
    line.mat = mat;
    return line;
}

} // namespace

TEST(ZapolnOutlineEngine, GlazingDepthOfTheFittingSettingInsetsTheGlass)
{
    TQXSpecEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    // A setting for another profile comes first and must be passed over.
    TQXSpr_Rsh_Zapoln_Zag other = izd.sys.rsh_zapoln.first();
    other.id_soed_zapoln = 6;
    other.razmer = 15;
    other.w_max = 100;
    other.ugol_max = 360;
    other.elems = {Line(build::Mat(999, 60))};
    TQXSpr_Rsh_Zapoln_Zag fitting = izd.sys.rsh_zapoln.first();
    fitting.w_max = 100;
    fitting.ugol_max = 360;
    fitting.elems = {Line(izd.sys.rama1), Line(izd.sys.imp)};
    izd.sys.rsh_zapoln = {other, fitting};

    build::Rect r = build::Rectangle(izd, 1000, 1500);
    const build::Split s = build::SplitByImpost(izd, r, 500, 1500);
    build::RecalcFrames(izd);

    for (const TQXSoed *soed : s.left->soeds)
        EXPECT_EQ(soed->SprRshZapolnZag.id_soed_zapoln, 7);
    EXPECT_EQ(s.left->light_outline, Pts({{60, 60}, {60, 1440}, {460, 1440}, {460, 60}}));
    EXPECT_EQ(s.left->glass_outline, Pts({{40, 40}, {40, 1460}, {480, 1460}, {480, 40}}));
    EXPECT_EQ(s.right->glass_outline, Pts({{520, 40}, {520, 1460}, {960, 1460}, {960, 40}}));
    EXPECT_TRUE(izd.IsGeometryValid());
}
