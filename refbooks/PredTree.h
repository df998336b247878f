#pragma once

#include <QList>
#include <QString>

// The group tree of the counterparties book, without its widget.

// A stored group, in the order groups are read: by ID_UPPER, then ID_GROUP.
struct TPredGroupRow
{
    int id_group = 0;
    int id_upper = 0;
    QString name;
};

struct TPredTreeNode
{
    int key = 0;
    QString name;    // as stored
    QString caption; // trimmed
    QList<TPredTreeNode> children;
};

// The top level: the root "Контрагенты" (key 0) and every group whose parent
// is not in the tree before it. Each group hangs under the last node already
// placed whose key is its ID_UPPER; every level is sorted by caption.
QList<TPredTreeNode> BuildPredTree(const QList<TPredGroupRow> &groups, const QString &rootCaption);
