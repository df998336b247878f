#pragma once

// Shared ground of the picture tests: the drawing settings put back after
// each test, and a window built as the editor builds one.

#include "../QXIzdBuild.h"

#include "core/Consts.h"
#include "model/QxCadGlShared.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Puts the drawing settings back after each test.
class PictureGlobals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings_.emplace([](TSettings &s) {
            s.CAD_LEVEL_LINE = 0;
            s.SHEMA_WIDTH_LINE = 0;
        });
    }
    void TearDown() override
    {
        settings_.reset();
    }

    // The level-line mode of the settings, until the test ends.
    static void SetLevelLine(int mode)
    {
        ChangeSettings([mode](TSettings &s) { s.CAD_LEVEL_LINE = mode; });
    }

private:
    std::optional<TSettingsScope> settings_;
};

// Products of the model's test system under a stand-in engine.
class PictureTest : public PictureGlobals
{
protected:
    // A frame 1500 × 1400 split by an impost at x 700, a sash in the right
    // opening, recalculated: two contours, three fillings, a handle.
    std::unique_ptr<TQXIzd> ImpostAndSash()
    {
        auto izd = std::make_unique<TQXIzd>(&engine_);
        build::SetUpProduct(*izd);
        build::Rect r = build::Rectangle(*izd, 1500, 1400);
        const build::Split split = build::SplitByImpost(*izd, r, 700, 1400);
        TQXElem *const around[4] = {r.e[0], split.impost, r.e[2], r.e[3]};
        const build::Sash sash = build::AddSash(*izd, *r.kontur, around, 700, 0, 1500, 1400);
        build::RecalcFrames(*izd);
        // What the fittings calculation marks: hinges on the left, the
        // handle on the right.
        sash.e[1]->is_rotate = true;
        sash.e[3]->is_ruch = true;
        sash.e[3]->Recalc(true);
        Colour(*izd);
        return izd;
    }

    // White bars, fillings of light blue glass.
    static void Colour(TQXIzd &izd)
    {
        TQXSpr_Zapoln_Cnt glass;
        glass.vid = 1;
        glass.color.color = 0xFFE0C0;
        for (const auto &k : izd.konturs) {
            for (const auto &e : k->elems)
                e->color.color = e->color.color_in = e->color.color_out = 0xFFFFFF;
            for (const auto &z : k->zapolns)
                z->layers = {glass};
        }
    }

    // The default rectangle of w × h, recalculated.
    std::unique_ptr<TQXIzd> Rect(double w, double h)
    {
        auto izd = std::make_unique<TQXIzd>(&engine_);
        build::SetUpProduct(*izd);
        build::Rectangle(*izd, w, h);
        build::RecalcFrames(*izd);
        return izd;
    }

    build::StandInEngine engine_;
};
