#pragma once

// The dimension modes a product's chains are built for (TQXIzd::BuildRazmers):
// the editor's dimension list and the CAD_RAZMER setting hold these numbers.
enum TRazmerMode {
    RazmerNone = 0,    // no dimension lines
    RazmerOverall = 1, // overall width and height
    RazmerShort = 2,   // frames' corners and T-joints, sashes' T-joints across their frame
    RazmerFull = 3,    // every contour's corners, T-joints and division points
    RazmerRskl = 4,    // glazing-bar layout of the fillings that have glazing bars
};
