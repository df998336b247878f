#pragma once

class QObject;
class TFrmData;
class TRefBook;

// The lists of the accessory-set book with their rules, without a window:
// the groups of sets, the sets of the current group and the lines of the
// current set. Group and set keys run over their whole tables, lines are
// numbered within their set. A group that holds sets is not deleted; a
// deleted set takes its lines and their conditions, a deleted line its
// conditions, so that a set made later under the same key starts empty.
class TAccessorySetBooks
{
public:
    // Sets the rules on `groups` and makes the set and line lists, children
    // of `owner`, each following the list above it.
    TAccessorySetBooks(TFrmData &data, TRefBook &groups, QObject *owner);
    TAccessorySetBooks(const TAccessorySetBooks &) = delete;
    TAccessorySetBooks &operator=(const TAccessorySetBooks &) = delete;

    TRefBook &Groups;
    TRefBook *Zag;
    TRefBook *Cnt;
};
