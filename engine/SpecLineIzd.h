#pragma once

// The rows of a mosquito net or a filling sold as an order line of its own,
// computed from the net's or the filling type's reference data for the
// line's width and height (mm). Prices and colours come from the reference
// cache: a material without a price in the row's colour gives a free row of
// colour 0.

#include "model/QXCadSpecDetals.h"

#include <QList>
#include <QStringList>

struct TQXSpr_mosk_zag;

// The net's content lines that apply to the area and to the parameters (a
// condition excludes a line only when the list gives its parameter another
// value), sized and counted.
QList<TQXCadSpecDetals> NetLineRows(const TQXSpr_mosk_zag &net, double w, double h, const QStringList &params);

// One specification row of a filling element of one layer of a filling type,
// with the layer's colour and the row material's cutting kind and factor.
struct ZapolnLineSpec
{
    int vid_z = 0; // element kind; 2 is a spacer frame
    int id_mat = 0;
    int id_color = 0; // a colour or a code of the layer's colour (-30, -31, -32)
    double kol = 0;
    int vid_rsh = 0;
    double razmer = 0;
    double koeff = 0;
    double step_round = 0;
    double sqrt_min = 0; // both 0: any area
    double sqrt_max = 0;
    int layer_color = 0;
    int vid_color = 0; // the layer colour's kind; 0 is one-sided
    int id_color_in = 0;
    int id_color_out = 0;
    int duble_raskr = 0;
    double koeff_mat = 0;
};

// The filling's rows, in the order of its specification rows.
QList<TQXCadSpecDetals> ZapolnLineRows(const QList<ZapolnLineSpec> &spec, double w, double h);
