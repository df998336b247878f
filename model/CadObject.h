#pragma once

// Base of every construction object: its kind, its id within the product, the
// product it belongs to, the editor's selection flag and its own specification
// rows. Part classes read and write the members directly.

#include "model/QXCadSpecDetals.h"

#include <QList>

#include <cstdint>

class TQXIzd;
class TSpecEngine;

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
    // The product the object belongs to; a product is its own.
    TQXIzd *izd = nullptr;
    bool selected = false;
    QList<TQXCadSpecDetals> spec_detals;
    // Moves, to a value no object had before, whenever a calculation leaves
    // the rows other than it found them (byte for byte): a product gathering
    // its parts' rows passes over those that stayed.
    std::uint64_t rows_revision = 0;
    // Fillings only: every layer was found among the cached filling elements
    // at the last calculation.
    bool rsh_ok = false;

    // The engine of the object's product; null without a product or engine.
    TSpecEngine *Engine() const;
    // Recalculates the object's own rows through the engine; without an
    // engine the object has no rows. Moves rows_revision when they change.
    void CalcSpec();
};
