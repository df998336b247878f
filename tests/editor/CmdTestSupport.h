/*
 * Answers the object commands' dialogs from values a test sets beforehand, and builds a product of
 * two frames. Each dialog call counts itself in asked. Three of them also record what the command
 * offered before writing the answer over it. An answer left empty acts as a cancelled dialog: the
 * call returns false and the command's arguments stay untouched.
 */
#pragma once

// Scripted answers for the object commands' dialogs, and the products the
// commands' tests start from.

#include "EditorFixture.h"

#include "editor/CmdObjectDialogs.h"
#include "model/QXAks.h"

#include <optional>

namespace edtest {

class ScriptedDialogs : public TObjectCmdDialogs
{
public:
    bool GetKoord(double &x1, double &y1, double &x2, double &y2) override
    {
        offered_koord = {x1, y1, x2, y2};
        ++asked;
        if (!koord)
            return false;
        x1 = (*koord)[0];
        y1 = (*koord)[1];
        x2 = (*koord)[2];
        y2 = (*koord)[3];
        return true;
    }
    bool InsertRazdv(const TQXSpr_Sys &sys, TRazdvAnswer &answer) override
    {
        offered_sys = sys.id_sys;
        ++asked;
        if (!razdv)
            return false;
        answer = *razdv;
        return true;
    }
    bool SelectAks(const TQXIzd &, TSelectAksAnswer &answer) override
    {
        ++asked;
        if (!aks)
            return false;
        answer = *aks;
        return true;
    }
    bool SelectMosk(const TQXIzd &, int &id_mosk, QStringList &params) override
    {
        // The offer is copied first because id_mosk and params are both input and output, and the
        // answer below overwrites them.
        offered_mosk = id_mosk;
        offered_params = params;
        ++asked;
        if (!mosk_id)
            return false;
        id_mosk = *mosk_id;
        params = mosk_params;
        return true;
    }

    int asked = 0;
    std::optional<std::array<double, 4>> koord;
    std::array<double, 4> offered_koord{};
    std::optional<TRazdvAnswer> razdv;
    int offered_sys = 0;
    std::optional<TSelectAksAnswer> aks;
    std::optional<int> mosk_id;
    QStringList mosk_params;
    int offered_mosk = -1;
    QStringList offered_params;
};

// Two frames side by side: the first 0..1000 x 0..1500, the second
// 1000..2000 x y0..y1, joined along their common side when they touch.
inline void TwoFrames(TQXIzd &izd, double y0 = 0, double y1 = 1500, bool join = true)
{
    build::Rect a = build::Rectangle(izd, 1000, 1500);
    build::Rect b = build::Rectangle(izd, 1000, y1 - y0);
    // Both rectangles are built at the origin, so the second is moved into place by its corners.
    // With y0 = 200 and y1 = 1200 it is 1000 high and is raised by 200.
    for (TQXSoed *j : b.j) {
        j->x += 1000;
        j->y += float(y0);
    }
    if (join) {
        auto s = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 1000, y0, 0, &izd, nullptr, 0);
        s->x2 = 1000;
        s->y2 = float(y1);
        // The joint names one bar of each frame, which is how a command finds the neighbour across
        // the common side.
        s->elem1 = a.e[3];
        s->elem2 = b.e[1];
        izd.AddSoed(std::move(s));
    }
}

inline QByteArray Doc(const TQXIzd &izd)
{
    return SaveIzdDocument(izd);
}

} // namespace edtest
