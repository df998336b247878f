#pragma once

// Accessory sets in an order: putting a whole set into an order line, and
// what the set insertion dialog works out from the chosen set and line.

#include "platform/grid/ComboItems.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace fb {
class Transaction;
}

// Writes the accessory rows of a set for an order line: the set lines that
// apply on the side angle `alp` and whose parameter conditions are all in
// `params` (lines of name "=" value, compared without regard to case), in
// the set's colour codes resolved against `idColor`, `count` sets of them,
// sized from `w` (and `h` for area materials). When any applying line has
// no price in its colour the set is refused as a whole: each missing colour
// is named in a message and nothing is written. sNot -1 takes the set's own
// no-discount flag. With the setting AKS_SPLIT_NABOR each application gets a
// number of its own. The scripts of the moment after a set is added run in
// any case. One unit of work; nothing is published (the caller commits).
// Returns whether rows were written.
bool AddAksNaborToAcc(fb::Transaction &transaction, int idDoc, int idStr, int idNabor, int count, double w, double h,
                      const QString &isCad, int alp, const QStringList &params, int idColor, double kurs, int sNot);

// The set's colour codes: -30 the chosen colour, -31 its inner colour, -32
// its outer colour (a plain colour is its own inner and outer one); any
// other value is a colour itself.
int ResolveAksNaborColor(int code, int idColor);

// The parameter names that the set's lines test, each once, in order of
// first appearance.
QStringList AksNaborParamNames(int idNabor);

// The colours a set may take: those priced for its material, only its own
// colour when it has one; by name.
ComboItems AksNaborColorItems(fb::Transaction &transaction, int idNabor);

// The default values of an order line's profile system for the named
// parameters: (row, value) for each name the system has a value of; none
// for line 0 or a line of another order.
QList<std::pair<int, QString>> LineSysParamValues(fb::Transaction &transaction, int idDoc, int idStr,
                                                  const QStringList &names);

// The sides of a set as angles: "Низ" 180, "Лево" 90, "Верх" 0, "Право" 270.
ComboItems AksNaborSideItems();

// The OK test of the set insertion: a set, a colour and every parameter
// value (blank counts as empty); else the message and false.
bool CheckAksNaborInput(int idNabor, int idColor, const QStringList &values);
