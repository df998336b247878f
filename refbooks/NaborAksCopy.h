#pragma once

// Copies of accessory sets and of their lines, without the window. Each is
// one unit of work: published on its own, part of a caller's unit inside
// one.

#include <QList>

class TFrmData;

// Copies the sets into the group under new keys, each with its lines and
// their conditions and its "без скидки" mark; the sources stay. The new
// keys, in the order of `sets`.
QList<int> CopyNabors(TFrmData &data, const QList<int> &sets, int idGroup);

// Puts the set's lines (by ID_STR) with their conditions into the
// program's copy buffer of specification rows, replacing what it held.
void CopyNaborLines(TFrmData &data, int idNabor, const QList<int> &lines);
// Adds the buffered lines with their conditions to every set, numbered
// after the set's own lines.
void PasteNaborLines(TFrmData &data, const QList<int> &sets);
