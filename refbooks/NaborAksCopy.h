#pragma once

// Copies of accessory sets with their lines, without the window: one unit
// of work, published on its own, part of a caller's unit inside one.

#include <QList>

class TFrmData;

// Copies the sets into the group under new keys, each with its lines and
// their conditions and its "без скидки" mark; the sources stay. The new
// keys, in the order of `sets`. A group or a set that another workstation
// deleted meanwhile throws TBookConflict (gone), and nothing is copied.
QList<int> CopyNabors(TFrmData &data, const QList<int> &sets, int idGroup);
