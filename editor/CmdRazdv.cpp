/*
 * Replaces a selected filling by n sashes of equal width and ties them to the bars that bordered
 * it. Classify must find a straight bar on all four sides; the dialog then gives n and the sash
 * settings, and after that the model is changed inside a TEditScope. Sashes are built from left to
 * right, because the left bar of a sash is joined to the right bar of the one before it.
 */
#include "editor/CmdRazdv.h"

#include "core/Messages.h"
#include "editor/CmdObjectDialogs.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

namespace {

// The straight sides of a filling by direction: bottom (toward smaller x),
// left (toward larger y), top (toward larger x), right (toward smaller y).
struct Sides
{
    TQXElem *e[4] = {};
    bool Complete() const { return e[0] && e[1] && e[2] && e[3]; }
};

// Goes by the direction from soed1 to soed2: a bar from (1000, 0) to (0, 0) is the bottom one.
// Curved or slanted bars are passed over, so a filling with such a side stays incomplete and is
// not replaced.
Sides Classify(const TQXKontur &k, const TQXZapoln *z)
{
    Sides sides;
    for (const auto &s : k.soeds) {
        if (s->tip_soed != TQXSoed::TipZapoln || s->elem1 != z || !s->elem2)
            continue;
        TQXElem *e = s->elem2;
        if (!e->soed1 || !e->soed2 || e->h != 0)
            continue;
        const TQXSoed *a = e->soed1;
        const TQXSoed *b = e->soed2;
        if (a->y == b->y && a->x > b->x)
            sides.e[0] = e;
        else if (a->x == b->x && a->y < b->y)
            sides.e[1] = e;
        else if (a->y == b->y && a->x < b->x)
            sides.e[2] = e;
        else if (a->x == b->x && a->y > b->y)
            sides.e[3] = e;
    }
    return sides;
}

TQXSoed *AddKonturSoed(TQXIzd &izd, TQXElem *sash_elem, TQXElem *other)
{
    auto s = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, nullptr, 0);
    s->elem1 = sash_elem;
    s->elem2 = other;
    s->ClearCalc();
    return izd.AddSoed(std::move(s));
}

} // namespace

void AInsRazdvExecute(TEditorCtl &ctl, TObjectCmdDialogs &dialogs)
{
    if (!ctl.FIzd)
        return;
    TQXIzd &izd = *ctl.FIzd;
    TQXKontur *k = nullptr;
    TQXZapoln *z = nullptr;
    Sides sides;
    for (const auto &kk : izd.konturs) {
        for (const auto &zz : kk->zapolns)
            if (zz->selected) {
                sides = Classify(*kk, zz.get());
                if (sides.Complete()) {
                    k = kk.get();
                    z = zz.get();
                    break;
                }
            }
        if (z)
            break;
    }
    if (!z)
        return;

    TRazdvAnswer answer;
    if (!dialogs.InsertRazdv(izd.sys, answer) || answer.n < 1)
        return;
    const int n = answer.n;
    // The extents are read now because the filling is destroyed once the result of RemoveZapoln is
    // dropped. With x from 0 to 1800 and n = 3, w is 600 and the second sash spans 600 to 1200.
    const double x0 = z->x_min;
    const double w = (z->x_max - z->x_min) / n;
    const double y0 = z->y_min;
    const double y1 = z->y_max;

    TEditScope scope(ctl);
    for (TQXSoed *s : std::vector<TQXSoed *>(z->soeds))
        k->RemoveSoed(s);
    k->RemoveZapoln(z);

    const TQXSpr_Mat mats[4] = {izd.sys.stv1, izd.sys.stv2, izd.sys.stv3, izd.sys.stv4};
    TQXElem *previous_right = nullptr;
    for (int i = 1; i <= n; ++i) {
        TQXKontur *sash = izd.AddKontur(std::make_unique<TQXKontur>(k, &izd, 0, 0, 0, 1, 0));
        // The corners run bottom right, bottom left, top left, top right, so bar c has the
        // direction of side c in Sides and can be joined to it by index.
        const double xy[4][2] = {{x0 + i * w, y0}, {x0 + (i - 1) * w, y0}, {x0 + (i - 1) * w, y1}, {x0 + i * w, y1}};
        TQXSoed *j[4];
        for (int c = 0; c < 4; ++c) {
            auto s = std::make_unique<TQXSoed>(TQXSoed::TipCorner, xy[c][0], xy[c][1], 0, &izd, sash, 0);
            j[c] = s.get();
            sash->AddSoed(std::move(s));
        }
        TQXElem *e[4];
        for (int c = 0; c < 4; ++c)
            e[c] = sash->AddElem(
                std::make_unique<TQXElem>(mats[c], izd.color, j[c], j[(c + 1) % 4], &izd, sash, 0, 0));
        // At a corner elem1 is the bar that ends there and elem2 the bar that starts there; for c
        // = 3 the modulo closes the ring at j[0].
        for (int c = 0; c < 4; ++c) {
            j[(c + 1) % 4]->elem1 = e[c];
            j[(c + 1) % 4]->elem2 = e[(c + 1) % 4];
        }
        TQXZapoln *glass = sash->AddZapoln(std::make_unique<TQXZapoln>(izd.sys.zapoln, &izd, sash, 0));
        for (TQXElem *bar : e) {
            auto s = std::make_unique<TQXSoed>(TQXSoed::TipZapoln, 0, 0, 0, &izd, sash, 0);
            s->elem1 = glass;
            s->elem2 = bar;
            s->ClearCalc();
            glass->AddSoed(s.get());
            sash->AddSoed(std::move(s));
        }
        AddKonturSoed(izd, e[0], sides.e[0]);
        AddKonturSoed(izd, e[1], i == 1 ? sides.e[1] : previous_right);
        AddKonturSoed(izd, e[2], sides.e[2]);
        previous_right = e[3];

        sash->is_stv = true;
        // Column 0 holds the key and column i the value for sash i. A missing cell reads as empty
        // text here and as 0 for n_pl.
        for (qsizetype r = 2; r < answer.grid.size(); ++r)
            sash->stv_params.append(answer.grid[r].value(0) + u'=' + answer.grid[r].value(i));
        sash->stv_tip = 4;
        sash->stv_id_sys = izd.sys.id_sys;
        sash->stv_id_furn = answer.id_furn;
        sash->stv_id_furn_var = answer.id_furn_var;
        sash->stv_id_furn_name = msg(MsgId::EditorSliding);
        sash->stv_id_furn_var_name = izd.sys.name;
        sash->n_pl = answer.grid.value(1).value(i).toInt();
    }
    AddKonturSoed(izd, previous_right, sides.e[3]);

    izd.ClearSelection();
    scope.Commit(msg(MsgId::EditorActionImpossible));
}
