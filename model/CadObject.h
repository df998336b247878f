#pragma once

// Base of every construction object: its kind, its id within the product, the
// editor's selection flag and its own specification rows. Part classes read and
// write the members directly.

#include "model/QXCadSpecDetals.h"

#include <QList>

#include <functional>

class TCadObject;

// The specification engine lives above the model; it installs its calculation
// here at start-up. The calculation empties the object's rows and fills them
// by the object's kind; what it returns is not used.
extern std::function<double(TCadObject &)> SpecHook;

class TCadObject
{
public:
    // Kind codes of vid, fixed by each part class's constructor.
    enum : int
    {
        VidIzd = 0,
        VidSoed = 1,
        VidElem = 2,
        VidZapoln = 3,
        VidKontur = 4,
        VidRsklElem = 6,
        VidRsklSoed = 7,
        VidAks = 8,
    };

    int vid = 0;
    int id = 0;
    bool selected = false;
    QList<TQXCadSpecDetals> spec_detals;
    // Fillings only: every layer was found among the cached filling elements
    // at the last calculation.
    bool rsh_ok = false;

    // Recalculates the object's own rows through SpecHook; without an engine
    // the object has no rows.
    void CalcSpec();
};
