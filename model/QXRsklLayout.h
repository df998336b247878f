#pragma once

// A complete glazing-bar layout laid over fillings: a regular grid of
// vertical and horizontal glazing bars, by cell counts or by spacings, cut at
// each filling's light opening and replacing any layout it had.

#include <QString>

#include <vector>

class TQXIzd;
class TQXZapoln;

struct TRsklLayoutParams
{
    // How the bars cross.
    enum : int
    {
        Cross = 0,      // every bar runs from one grid point to the next, nodes where they meet
        Vertical = 1,   // vertical bars run through, horizontal pieces between them
        Horizontal = 2, // horizontal bars run through, vertical pieces between them
    };

    int id_sys = 0; // the glazing-bar system
    int id_mat_vert = 0;
    int id_color_vert = 0;
    int id_mat_hor = 0;
    int id_color_hor = 0;
    int vid_soed = Cross;
    int cnt_hor = 0;  // cells across
    int cnt_vert = 0; // cells upwards
    // Spacing of the vertical and of the horizontal bars in mm; both above 0
    // lay the bars by spacing instead of by cells.
    int step_vert = 0;
    int step_gor = 0;

    bool BySteps() const { return step_vert > 0 && step_gor > 0; }
};

// Column or row positions over [low, high] at the given spacing: the bars
// centred with the leftover split at both ends, one bar in the middle when
// only one fits, and low and high themselves first and last.
std::vector<double> RsklStepPositions(double low, double high, double step);

// Replaces the filling's layout by the grid of the parameters over its light
// opening as it stands; nothing is recalculated. The parameters must have
// passed RsklLayoutRefusal for this filling.
void LayRsklGrid(TQXZapoln &zapoln, const TRsklLayoutParams &params);

// The message that refuses the parameters for these fillings, empty when they
// can be laid: a mode without cells or spacings, or a spacing wider than a
// filling.
QString RsklLayoutRefusal(const std::vector<TQXZapoln *> &fillings, const TRsklLayoutParams &params);

// Lays the layout over each filling in order and recalculates the product
// with its specification (twice, so that the joints' settings reach their
// bars' allowances). Refused parameters, or a product whose geometry the
// layout makes invalid, leave the product as it was and give the message;
// the result is then false.
bool RsklLayoutNew(TQXIzd &izd, const std::vector<TQXZapoln *> &fillings,
                   const TRsklLayoutParams &params, QString &message);
