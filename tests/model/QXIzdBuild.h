#pragma once

// Reference records and products for the model's tests, built the way the
// editor builds them: a default rectangle, an impost splitting its filling, a
// sash in one opening. A stand-in engine makes every header of the product's
// system fit where its kind belongs (welded corners, fillings, sashes) and
// chooses the first one; a product made while it lives calculates with it.

#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "TestEngine.h"

#include <QString>

#include <vector>

namespace build {

constexpr double FrameWidth = 60;  // profile width of the frame bars
constexpr double ImpostWidth = 80; // of the impost
constexpr double SashWidth = 70;   // of the sash bars
constexpr double GlazingDepth = 20;
constexpr double SashOverlap = 10; // adjacency delta_w of a sash against its frame

inline TQXSpr_Mat Mat(int id, double h_prof)
{
    TQXSpr_Mat mat;
    mat.id_mat = id;
    mat.h_prof = h_prof;
    mat.l = 70;
    mat.name = QStringLiteral("profile %1").arg(id);
    return mat;
}

inline TQXSpr_Sys System()
{
    TQXSpr_Sys sys;
    sys.id_sys = 1;
    sys.name = QStringLiteral("test system");
    sys.rama1 = sys.rama2 = sys.rama3 = sys.rama4 = Mat(101, FrameWidth);
    sys.stv1 = sys.stv2 = sys.stv3 = sys.stv4 = Mat(111, SashWidth);
    sys.imp = Mat(120, ImpostWidth);
    TQXSpr_Rsh_Zapoln_Zag zapoln;
    zapoln.id_soed_zapoln = 7;
    zapoln.name = QStringLiteral("glazing 20");
    zapoln.razmer = GlazingDepth;
    sys.rsh_zapoln = {zapoln};
    TQXSpr_Rsh_Soed_Zag weld;
    weld.id_soed = 9;
    weld.tip = 11;
    weld.name = QStringLiteral("welded corner");
    weld.is_act = QStringLiteral("T");
    weld.alp_max = 360;
    sys.rsh_soed = {weld};
    TQXSpr_Rsh_Pril_Zag pril;
    pril.id_pril = 3;
    pril.name = QStringLiteral("sash overlap");
    pril.delta_w = SashOverlap;
    pril.vid = 1;
    sys.rsh_pril = {pril};
    sys.zapoln.id_zapoln = 5;
    sys.zapoln.name = QStringLiteral("4-16-4");
    return sys;
}

// A new product of the test system, as the new-product wizard leaves it.
inline void SetUpProduct(TQXIzd &izd)
{
    izd.sys = System();
    izd.mat_rama[0] = izd.sys.rama1;
    izd.mat_rama[1] = izd.sys.rama2;
    izd.mat_rama[2] = izd.sys.rama3;
    izd.mat_rama[3] = izd.sys.rama4;
    izd.mat_stv[0] = izd.sys.stv1;
    izd.mat_stv[1] = izd.sys.stv2;
    izd.mat_stv[2] = izd.sys.stv3;
    izd.mat_stv[3] = izd.sys.stv4;
    izd.mat_imp = izd.sys.imp;
    izd.zapoln = izd.sys.zapoln;
}

class StandInEngine : public TestEngine
{
public:
    StandInEngine()
    {
        zapoln_zag = [](TCadObject &, const TQXSpr_Rsh_Zapoln_Zag &zag) {
            return zag.id_soed_zapoln != 0;
        };
        soed_zag = [](TCadObject &object, const TQXSpr_Rsh_Soed_Zag &zag) {
            return zag.id_soed != 0 &&
                static_cast<TQXSoed &>(object).tip_soed == TQXSoed::TipCorner;
        };
        pril_zag = [](TCadObject &, const TQXSpr_Rsh_Pril_Zag &zag) { return zag.id_pril != 0; };
        variants = [](TCadObject &object, QString &) {
            if (object.vid != TCadObject::VidSoed)
                return 0;
            const auto &soed = static_cast<TQXSoed &>(object);
            const TQXSpr_Sys &sys = soed.izd->sys;
            if (soed.tip_soed == TQXSoed::TipCorner && !sys.rsh_soed.isEmpty())
                return sys.rsh_soed.first().id_soed;
            if (soed.tip_soed == TQXSoed::TipZapoln && !sys.rsh_zapoln.isEmpty())
                return sys.rsh_zapoln.first().id_soed_zapoln;
            if (soed.tip_soed == TQXSoed::TipKontur && !sys.rsh_pril.isEmpty())
                return sys.rsh_pril.first().id_pril;
            return 0;
        };
    }
};

inline TQXSoed *Joint(TQXKontur &k, int tip, double x, double y)
{
    auto soed = std::make_unique<TQXSoed>(tip, x, y, 0, k.izd, &k, 0);
    TQXSoed *raw = soed.get();
    k.AddSoed(std::move(soed));
    return raw;
}

inline TQXElem *Bar(TQXKontur &k, const TQXSpr_Mat &mat, TQXSoed *from, TQXSoed *to, double h = 0)
{
    TQXElem *e = k.AddElem(std::make_unique<TQXElem>(mat, k.izd->color, from, to, k.izd, &k, 0, 0));
    e->h = h;
    return e;
}

// A filling of the product's type bounded by the bars in order, with one
// element-filling joint per bar.
inline TQXZapoln *Filling(TQXKontur &k, const std::vector<TQXElem *> &bars)
{
    TQXZapoln *z = k.AddZapoln(std::make_unique<TQXZapoln>(k.izd->zapoln, k.izd, &k, 0));
    for (TQXElem *bar : bars) {
        TQXSoed *s = Joint(k, TQXSoed::TipZapoln, 0, 0);
        s->elem1 = z;
        s->elem2 = bar;
        z->AddSoed(s);
    }
    return z;
}

struct Rect
{
    TQXKontur *kontur = nullptr;
    TQXSoed *j[4] = {};
    TQXElem *e[4] = {}; // bottom, left, top, right
    TQXZapoln *zapoln = nullptr;
};

// The default rectangle of a new product: corners (w, 0), (0, 0), (0, h),
// (w, h), bars bottom, left, top, right, one filling.
inline Rect Rectangle(TQXIzd &izd, double w, double h, double top_h = 0)
{
    Rect r;
    r.kontur = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    const double xy[4][2] = {{w, 0}, {0, 0}, {0, h}, {w, h}};
    for (int i = 0; i < 4; ++i)
        r.j[i] = Joint(*r.kontur, TQXSoed::TipCorner, xy[i][0], xy[i][1]);
    for (int i = 0; i < 4; ++i)
        r.e[i] = Bar(*r.kontur, izd.mat_rama[i], r.j[i], r.j[(i + 1) % 4], i == 2 ? top_h : 0);
    r.zapoln = Filling(*r.kontur, {r.e[0], r.e[1], r.e[2], r.e[3]});
    return r;
}

// Splits the rectangle's filling by a vertical impost at x running from the
// bottom bar to the top bar, as the impost insertion does.
struct Split
{
    TQXSoed *bottom = nullptr;
    TQXSoed *top = nullptr;
    TQXElem *impost = nullptr;
    TQXZapoln *left = nullptr;
    TQXZapoln *right = nullptr;
};

inline Split SplitByImpost(TQXIzd &izd, Rect &r, double x, double h)
{
    Split s;
    TQXKontur &k = *r.kontur;
    s.bottom = Joint(k, TQXSoed::TipT, x, 0);
    s.bottom->elem2 = r.e[0];
    s.top = Joint(k, TQXSoed::TipT, x, h);
    s.top->elem2 = r.e[2];
    s.impost = Bar(k, izd.mat_imp, s.bottom, s.top);
    for (TQXSoed *joint : std::vector<TQXSoed *>(r.zapoln->soeds))
        k.RemoveSoed(joint);
    k.RemoveZapoln(r.zapoln);
    r.zapoln = nullptr;
    s.left = Filling(k, {r.e[0], r.e[1], r.e[2], s.impost});
    s.right = Filling(k, {r.e[0], s.impost, r.e[2], r.e[3]});
    return s;
}

// A sash in the opening bounded by the given frame bars (bottom, left, top,
// right), its corners first laid on the bars' joints; the recalculation
// places it by the adjacency.
struct Sash
{
    TQXKontur *kontur = nullptr;
    TQXElem *e[4] = {};
    TQXZapoln *zapoln = nullptr;
};

inline Sash AddSash(TQXIzd &izd, TQXKontur &frame, TQXElem *const around[4], double x0, double y0,
                    double x1, double y1)
{
    Sash s;
    s.kontur = izd.AddKontur(std::make_unique<TQXKontur>(&frame, &izd, 0, 0, 0, 1, 0));
    s.kontur->is_stv = true;
    s.kontur->n_pl = 2;
    const double xy[4][2] = {{x1, y0}, {x0, y0}, {x0, y1}, {x1, y1}};
    TQXSoed *j[4];
    for (int i = 0; i < 4; ++i)
        j[i] = Joint(*s.kontur, TQXSoed::TipCorner, xy[i][0], xy[i][1]);
    for (int i = 0; i < 4; ++i)
        s.e[i] = Bar(*s.kontur, izd.mat_stv[i], j[i], j[(i + 1) % 4]);
    for (int i = 0; i < 4; ++i) {
        auto pril = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, nullptr, 0);
        pril->elem1 = s.e[i];
        pril->elem2 = around[i];
        izd.AddSoed(std::move(pril));
    }
    s.zapoln = Filling(*s.kontur, {s.e[0], s.e[1], s.e[2], s.e[3]});
    return s;
}

// The product's bounds as its recalculation starts them, from the corners.
inline void SetBounds(TQXIzd &izd)
{
    bool first = true;
    for (const auto &k : izd.konturs)
        for (const auto &s : k->soeds) {
            if (s->tip_soed != TQXSoed::TipCorner)
                continue;
            if (first) {
                izd.minX = izd.maxX = s->x;
                izd.minY = izd.maxY = s->y;
                first = false;
            }
            izd.minX = std::min<double>(izd.minX, s->x);
            izd.maxX = std::max<double>(izd.maxX, s->x);
            izd.minY = std::min<double>(izd.minY, s->y);
            izd.maxY = std::max<double>(izd.maxY, s->y);
        }
}

// Recalculates the frames (and through them their sashes) as the product does.
inline void RecalcFrames(TQXIzd &izd, bool geometry_only = true)
{
    for (const auto &k : izd.konturs)
        for (const auto &e : k->elems) {
            e->CalcAngle();
            if (e->h != 0)
                e->CalcArc();
        }
    SetBounds(izd);
    for (const auto &k : izd.konturs)
        if (!k->parent_kontur)
            k->Recalc(geometry_only);
}

} // namespace build
