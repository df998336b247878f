#pragma once

// What the editor keeps between presses for its glazing-bar tools: the
// checked states of the glazing-bar switches, the line being drawn, the star
// centre that follows the mouse, the coordinates a dragged joint snaps to,
// and the two dialogs the tools ask (the window fills them, tests answer
// them). Objects are named by id, never by pointer: an undo replaces every
// object of the product.

#include "model/Geometry.h"
#include "model/QXRsklLayout.h"

#include <QList>

#include <functional>

class TQXIzd;

// One end of the line tool's line. An existing joint of the filling (id not
// 0), or a joint the press makes when it draws the line: its kind, point and
// the ids of its bars.
struct TRsklLinePoint
{
    int id = 0;
    int zapoln = 0; // the filling the line is drawn in
    int tip_soed = 0;
    float x = 0;
    float y = 0;
    int elem1 = 0;
    int elem2 = 0;
};

// A crossing of the line's preview: with a glazing bar (its id), or with the
// filling's edge (elem 0).
struct TRsklLineHit
{
    TCadPoint p;
    double dist = 0;
    int elem = 0;
};

// What the layout dialog is shown with: the thinnest spacer frame of the
// fillings, and whether the joint kind, cell counts and steps may be edited.
struct TRsklLayoutAsk
{
    int frame_thickness = 0;
    bool geometry = true;
};

// The star dialog's values: the number of bars, the centre and the sector
// from alp_min to alp_max degrees, counter-clockwise from the x axis.
struct TRsklStarValues
{
    int cnt = 2;
    double x = 0;
    double y = 0;
    int alp_min = 0;
    int alp_max = 360;
};

struct TRsklState
{
    // The dialogs: true on OK with the values filled in.
    std::function<bool(const TRsklLayoutAsk &ask, TRsklLayoutParams &params)> ask_layout;
    std::function<bool(TRsklStarValues &values)> ask_star;
    // "Раскладка. Новый объект", shown for the product; nothing comes back.
    std::function<void(const TQXIzd &izd)> show_new_elem_coord;

    // Checked states of "Редактирование раскладки", "Линия", "Раскладка. Звезда".
    bool edit = false;
    bool line = false;
    bool star = false;
    // The dimension mode chosen before glazing-bar editing was switched on.
    int FSavedDimMode = 0;

    // Start and end of the line; the end only after a move found one.
    QList<TRsklLinePoint> FLinePoints;
    QList<TRsklLineHit> FLineHits;
    bool FLineSnapped = false;
    // The provisional star centre (a joint of kind -1 in a filling), 0: none.
    int FStarCentre = 0;
    // Distinct rounded x and y of every glazing-bar joint, in the order met.
    QList<double> FSnapXs;
    QList<double> FSnapYs;
};
