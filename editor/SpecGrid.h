#pragma once

// The page "Спецификация" of the inspector and the property dialogs: an
// object's specification rows as records of a grid whose columns the window
// defines.

class QStandardItemModel;
class TCadObject;

// Appends one record per specification row of the object, in row order, to
// the model, which must hold its columns already; records already there
// stay. Columns 0-10: article, name, colour, unit, pieces, length, width,
// radius, angle 1, angle 2, total (the six reals rounded to 0.1, halves to
// even); columns 11-13 (kind, object, name) only when the model has exactly
// 14 columns. The views see one insertion and one change for the whole fill.
void ShowCadSpecInGrid(const TCadObject &object, QStandardItemModel &view);
