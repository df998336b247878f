#pragma once

// Row calculations against the reference fixture: the cache is loaded from
// tests/fixtures/refdata.sql at the euro's rate of 90, and a product of
// "Система 60" in white calculates with the program's engine. Tests change
// the product's copy of the system (its lines) freely; the cached prices
// stay those of the fixture.
//
// Prices of the fixture at that rate (cost / sale):
//   101 frame (cut):      white 900 / 1350, brown and golden oak 1080 / 1620,
//                         white/golden oak 1350 / 2025
//   401 reinforcement (counted): white 180 / 270
//   402 angle (cutting kind 2):  white 10 / 12
//   104 bead: no prices

#include "engine/QXSpecEngine.h"

#include "tests/model/RefDataFixture.h"

#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/SprLookups.h"

#include <QDate>

#include <memory>

namespace specfixture {

constexpr int White = 1;
constexpr int Brown = 2;
constexpr int Oak = 3;
constexpr int WhiteOak = 4; // inside white, outside golden oak

constexpr int FrameMat = 101;   // cut into pieces
constexpr int Reinforce = 401;  // counted by total
constexpr int Angle = 402;      // neither
constexpr int Bead = 104;       // no prices

class SpecTest : public RefDataTest
{
protected:
    void SetUp() override
    {
        RefDataTest::SetUp();
        LoadAllSpr(*m_tr, QDate(2024, 2, 15));
        izd = std::make_unique<TQXIzd>(&engine);
        izd->sys = GetSprSysById(1);
        izd->color = GetSprColorById(White);
        kontur = izd->AddKontur(std::make_unique<TQXKontur>(nullptr, izd.get(), 0, 0, 0, 1, 0));
    }
    void TearDown() override
    {
        izd.reset();
        RefDataTest::TearDown();
    }

    TQXSoed *Joint(int tip, double x, double y)
    {
        auto soed = std::make_unique<TQXSoed>(tip, x, y, 0, izd.get(), kontur, 0);
        TQXSoed *raw = soed.get();
        kontur->AddSoed(std::move(soed));
        return raw;
    }

    // A bar of the material in the colour from one joint to another.
    TQXElem *Bar(TQXSoed *from, TQXSoed *to, int id_mat = FrameMat, int id_color = White)
    {
        return kontur->AddElem(std::make_unique<TQXElem>(GetSprMatById(id_mat), GetSprColorById(id_color),
                                                         from, to, izd.get(), kontur, 0, 0));
    }

    TQXSpecEngine engine;
    std::unique_ptr<TQXIzd> izd;
    TQXKontur *kontur = nullptr;
};

} // namespace specfixture
