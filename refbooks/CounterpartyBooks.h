#pragma once

#include "refbooks/PredTree.h"

#include <QList>
#include <QString>

class QObject;
class TFrmData;
class TRefBook;

// The lists of the counterparties book with their rules, without a window:
// the counterparties of the group shown (all of them for the root, key 0),
// the requisites of the current counterparty and the group tree's stored
// groups. A new counterparty goes into the group shown; one that orders name
// stays; a deleted one takes its requisite values. Requisite names are every
// counterparty's, their values each one's own. A deleted group's sub-groups
// and counterparties move to its parent group, so that a group stored later
// under the same key does not take them over.
class TCounterpartyBooks
{
public:
    // Sets the rules on `preds` and makes the requisite list, a child of
    // `owner` that follows the current counterparty.
    TCounterpartyBooks(TFrmData &data, TRefBook &preds, QObject *owner);
    TCounterpartyBooks(const TCounterpartyBooks &) = delete;
    TCounterpartyBooks &operator=(const TCounterpartyBooks &) = delete;

    TRefBook &Preds;
    TRefBook *Rekv;

    // The group whose counterparties the list holds; 0: all.
    int ShownGroup() const;
    // Lists the group's own counterparties (not its sub-groups'), or all for
    // 0; an open list is read again when the group changes.
    void ShowGroup(int group);

    // The stored groups, in the order the tree is built from.
    QList<TPredGroupRow> Groups() const;
    // The stored groups by name, for choosing where to move a counterparty.
    QList<TPredGroupRow> GroupsByName() const;
    // Stores a group under `parent`; its key. When another workstation takes
    // the key first, the next one is taken. Throws TBookConflict when the
    // parent (or, renamed, the group) is no longer stored, fb::Error when
    // another workstation is deleting it.
    int AddGroup(int parent, const QString &name);
    void RenameGroup(int group, const QString &name);
    // Deletes the group, its contents moving a level up; false when it is
    // no longer stored.
    bool DeleteGroup(int group);

    // Deletes the current requisite's name with every counterparty's value
    // and reads the requisites again.
    void DeleteRequisite();
    // Moves the current counterparty into the group; moved out of the group
    // shown, it leaves the list. False when nothing was stored.
    bool MovePred(int group);

private:
    TFrmData &m_data;
};
