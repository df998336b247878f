#include "engine/QXSpecEngine.h"

#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"

#include <gtest/gtest.h>

// A product given the program's engine calculates with it: a new bar takes
// the engine's colour choice, and an object's rows are the engine's.
TEST(QXSpecEngine, ProductsCalculateWithTheEngineTheyAreGiven)
{
    TQXSpecEngine engine;

    TQXIzd izd{&engine};
    EXPECT_EQ(izd.engine, &engine);
    TQXKontur *kontur = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    TQXSpr_Mat mat;
    mat.id_mat = 1;
    TQXSpr_Mat_Zena price;
    price.color.edit().id_color = 5;
    mat.prices = {price};
    TQXSpr_Color asked;
    asked.id_color = 3;
    TQXElem *bar = kontur->AddElem(
        std::make_unique<TQXElem>(mat, asked, nullptr, nullptr, &izd, kontur, 0, 0));
    EXPECT_EQ(bar->color.id_color, 5) << "the material's first priced colour";

    bar->spec_detals.append(TQXCadSpecDetals{});
    bar->CalcSpec();
    EXPECT_TRUE(bar->spec_detals.isEmpty());
}
