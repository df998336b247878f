#pragma once

// What the accessory set insertion dialog works out from the chosen set and
// line; the set itself goes into the line through AddAksNaborToAcc
// (orders/AccOperations.h).

#include "platform/grid/ComboItems.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace fb {
class Transaction;
}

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
