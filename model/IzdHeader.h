#pragma once

// The one-line summary of a construction object that the property inspector
// shows above its grid.

#include <QLocale>
#include <QString>

class TCadObject;

// Numbers in the pattern "###,##0.#": the locale's digit grouping and
// decimal separator, one decimal at most and none for a whole number.
QString FormatHeaderNumber(double value, const QLocale &locale = QLocale());

// The product's system name; a bar's article, length, cut angles and arc; a
// filling's formula and sizes; a contour's width and height; an accessory's
// set name and length; a joint's two points. Empty for glazing bars, their
// joints and null.
QString GetCadObjectHeaderText(const TCadObject *object, const QLocale &locale = QLocale());
