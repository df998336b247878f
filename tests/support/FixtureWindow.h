#pragma once

// The fixture window that tests and benchmarks share: a frame of 1300 x 1400
// of "Система 60" in white, split by a vertical impost at 650; a left sash
// with tilt-and-turn fittings and a window net in the left opening; glass
// units 4-16-4 in the sash and in the right opening; a sill-support insert
// and the mounting variant "Монтаж стандарт" (tests/fixtures/window.sql); a
// sill under the whole frame and a second piece of the same set behind the
// right opening, from an anchor at the impost's foot to the corner.
//
//   fixturewindow::Books books;             // once per suite: the cache
//   fixturewindow::Window w = fixturewindow::Build();
//
// The window is built from the reference cache the way the editor builds one
// and recalculated with its specification by the program's engine, which
// Engine() hands to whatever else a test makes.
//
// Its glazing-bar variant lays over the right opening's glass unit a 3 x 2
// layout of "Раскладка 18" crossing at nodes, its bars of "Рама 60" in white;
// its books add tests/fixtures/rskl.sql:
//
//   fixturewindow::Books books(fixturewindow::RsklScripts());
//   fixturewindow::Window w = fixturewindow::BuildRskl();

#include "model/QXIzd.h"

#include <QDate>
#include <QStringList>

#include <memory>

class TQXAks;
class TQXElem;
class TQXKontur;
class TQXSoed;
class TQXZapoln;
class TSpecEngine;

namespace fixturewindow {

// Scripts under tests/fixtures/ that hold the window's reference data, to
// run after the creation script in this order.
QStringList Scripts();
// The same with the glazing-bar system's profiles and joint settings.
QStringList RsklScripts();
// The day whose currency rates price the window.
QDate RateDate();

// The program's specification engine for the products of a test. It keeps
// nothing between calculations, so one serves every test.
TSpecEngine *Engine();

// A temporary database with the window's reference data, its books loaded
// into the current cache for as long as the object lives. Throws fb::Error when the database cannot
// be made.
class Books
{
public:
    explicit Books(const QStringList &scripts = Scripts());
    ~Books();
    Books(const Books &) = delete;
    Books &operator=(const Books &) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Ids of the window's parts in the built product.
struct Window
{
    std::unique_ptr<TQXIzd> izd;
    TQXKontur *frame = nullptr;
    TQXKontur *sash = nullptr;
    TQXElem *frame_bars[4] = {}; // bottom, left, top, right
    TQXElem *impost = nullptr;
    TQXElem *sash_bars[4] = {}; // bottom, left, top, right
    TQXZapoln *sash_glass = nullptr;
    TQXZapoln *fixed_glass = nullptr; // the right opening's
    TQXSoed *anchor = nullptr;        // where the impost's axis meets the bottom bar's
    TQXAks *sill = nullptr;
    TQXAks *right_piece = nullptr;
};

// Builds the window under the current cache, calculating with Engine(), and
// recalculates it with its specification.
Window Build();
// The window with the 3 x 2 layout in its right opening's glass unit, laid
// the way the editor's layout command lays one and recalculated with its
// specification; throws std::runtime_error when the layout is refused.
Window BuildRskl();

} // namespace fixturewindow
