#pragma once

// Products built in code for the engine's tests, calculating with the program's
// engine: a frame is the default rectangle (corners (w, 0), (0, 0),
// (0, h), (w, h); bars bottom, left, top, right, running clockwise).

#include "engine/QXSpecEngine.h"

#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace fixture {

inline TQXSpr_Mat Mat(int id, double h_prof)
{
    TQXSpr_Mat mat;
    mat.id_mat = id;
    mat.h_prof = h_prof;
    mat.l = 70;
    return mat;
}

inline TQXSpr_Color Color(int id)
{
    TQXSpr_Color color;
    color.id_color = id;
    return color;
}

// A content line of a joint header.
inline TQXSpr_Rsh_Soed_Cnt Line(int id_mat, int idx_art, int ugol = 45, double delta_w = 0,
                                int id_color = 0, const char *is_vert = "F")
{
    TQXSpr_Rsh_Soed_Cnt line;
    line.mat.id_mat = id_mat;
    line.idx_art = idx_art;
    line.ugol = ugol;
    line.delta_w = delta_w;
    line.color.id_color = id_color;
    line.is_vert = QLatin1String(is_vert);
    return line;
}

// An active joint header taking every angle, as the cache loads one stored
// with 0 and 0.
inline TQXSpr_Rsh_Soed_Zag SoedZag(int id, int tip, std::initializer_list<TQXSpr_Rsh_Soed_Cnt> lines,
                                   double delta_w_default = 0)
{
    TQXSpr_Rsh_Soed_Zag zag;
    zag.id_soed = id;
    zag.tip = tip;
    zag.name = QStringLiteral("joint %1").arg(id);
    zag.is_act = QStringLiteral("T");
    zag.alp_min = 0;
    zag.alp_max = 360;
    zag.w_min = 0;
    zag.w_max = 1000;
    zag.cnt_elem_max = 100;
    zag.delta_w_default = delta_w_default;
    zag.cnt = lines;
    return zag;
}

struct Frame
{
    TQXKontur *kontur = nullptr;
    TQXSoed *corner[4] = {};
    TQXElem *bar[4] = {}; // bottom, left, top, right
};

class ProductTest : public ::testing::Test
{
protected:
    ProductTest() { izd.sys.id_sys = 1; }

    TQXSoed *Joint(TQXKontur *k, int tip, double x, double y)
    {
        auto soed = std::make_unique<TQXSoed>(tip, x, y, 0, &izd, k, 0);
        TQXSoed *raw = soed.get();
        k->AddSoed(std::move(soed));
        return raw;
    }

    TQXElem *Bar(TQXKontur *k, const TQXSpr_Mat &mat, TQXSoed *from, TQXSoed *to)
    {
        return k->AddElem(std::make_unique<TQXElem>(mat, izd.color, from, to, &izd, k, 0, 0));
    }

    // Pass a parent for a sash.
    Frame Rectangle(double x0, double y0, double x1, double y1, const TQXSpr_Mat &mat,
                    TQXKontur *parent = nullptr)
    {
        Frame f;
        f.kontur = izd.AddKontur(std::make_unique<TQXKontur>(parent, &izd, 0, 0, 0, 1, 0));
        const double xy[4][2] = {{x1, y0}, {x0, y0}, {x0, y1}, {x1, y1}};
        for (int i = 0; i < 4; ++i)
            f.corner[i] = Joint(f.kontur, TQXSoed::TipCorner, xy[i][0], xy[i][1]);
        for (int i = 0; i < 4; ++i)
            f.bar[i] = Bar(f.kontur, mat, f.corner[i], f.corner[(i + 1) % 4]);
        return f;
    }

    TQXSoed *Pril(TQXElem *e1, TQXElem *e2)
    {
        auto soed = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, nullptr, 0);
        soed->elem1 = e1;
        soed->elem2 = e2;
        return izd.AddSoed(std::move(soed));
    }

    static void RecalcBars(const Frame &f)
    {
        for (TQXElem *e : f.bar)
            e->Recalc(true);
    }

    static void RecalcCorners(const Frame &f)
    {
        for (TQXSoed *s : f.corner)
            s->Recalc(true);
    }

    TQXSpecEngine engine;
    TQXIzd izd{&engine};
};

} // namespace fixture
