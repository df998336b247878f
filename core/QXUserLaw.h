#pragma once

#include "core/QXUserLawRights.h"

#include <QList>
#include <QString>

#include <array>

// The rights catalogue: what the 100 right flags of a staff user mean, in
// groups, as the staff book shows them. The names come from the message
// table, so the catalogue is built again after the translation is loaded.

struct TQXUserLawItem
{
    int id = 0;
    QString name;
    int parent = 0; // the group's id; 0 for a group
    bool isGroup = false;
};

// The catalogue, empty until BuildUserLaws.
QList<TQXUserLawItem> &UserLaws();

void AddUserLaw(int id, int parent, const QString &name, bool isGroup);
// Empties the catalogue and appends the 8 groups, then the 90 rights group
// by group.
void BuildUserLaws();

// Rights strings hold one '0'/'1' per right, right 1 first.
constexpr int kUserLawLength = 100;

// The stored rights string as the program reads it: a shorter string is
// completed with '1' (granted) to 100 characters, characters beyond the
// hundredth are dropped. Strings stored by earlier installations rely on the
// completion.
QString CompleteUserLaw(const QString &law);

// Flag n (1 to 100) is true when character n of the completed string is '1';
// index 0 is unused.
std::array<bool, kUserLawLength + 1> UserLawToRights(const QString &law);
