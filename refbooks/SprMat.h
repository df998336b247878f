#pragma once

// The materials book without its widgets: the list's statement, the price
// rows that follow a material's colour group, the grouping-type marks, the
// group tree and the bulk writes over selected materials.
//
// Every writer here is one unit of work (TUnitOfWork): inside a caller's unit
// it joins it, alone it publishes its own work or nothing of it. A material
// never leaves price rows or marks behind, and a group never leaves its
// sub-groups and materials pointing at a key that a later group may take.

#include "platform/grid/ComboItems.h"
#include "refbooks/MatPrices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace fb {
class Transaction;
}

// A value list read by a select of the value and its caption.
ComboItems ReadComboItems(fb::Transaction &tr, const QString &sql);

// Material types in the order of every type list and of the type filter.
const QList<int> &MatTypes();

// The list of materials of the group (0: all), with the type filter: the
// checked types when some but not all are checked.
QString MatListSql(const QList<int> &checkedTypes);
// The list's columns of SPR_MAT that the window writes back (all but the key).
const QStringList &MatColumns();

// Price rows of a material.
// One row of 0 per price group of the colour group, by the groups' names
// (none for colour group 0).
void CreateZeroPrices(fb::Transaction &tr, int idMat, int idGroupColor);
// Drops the material's prices and makes zero rows for the colour group.
void ResetPrices(fb::Transaction &tr, int idMat, int idGroupColor);
// A copy's marks, and its prices when it kept the source's colour group
// (otherwise zero rows of its own colour group); the copied prices that
// differ from the source's prices its writer saw (see TMatPrices::Copy).
QList<TMatPrices::Copied> CopyMatChildren(fb::Transaction &tr, int fromMat, int toMat, bool samePrices, int idGroupColor,
                                          const QList<TSeenPrice> &seen);
// The rows that belong to a material: prices and marks.
void DeleteMatChildren(fb::Transaction &tr, int idMat);
// Deletes each material that `unused` lets go, with its prices and marks,
// each in a unit of work of its own; the ids kept.
QList<int> DeleteMaterials(fb::Transaction &tr, const QList<int> &ids, const std::function<bool(int idMat)> &unused);

// Grouping types.
// Marks (or unmarks) every material with the type where it is not (is)
// marked yet. A mark is set only while the type and every one of the
// materials are there (held under lock until the marks are stored): false,
// and nothing marked, when another workstation deleted one of them.
[[nodiscard]] bool MarkTipGroup(fb::Transaction &tr, const QList<int> &ids, int idTipGroup, bool mark);
// A new type; its key.
int AddTipGroup(fb::Transaction &tr, const QString &name);
void RenameTipGroup(fb::Transaction &tr, int idTipGroup, const QString &name);
// With its marks on every material.
void DeleteTipGroup(fb::Transaction &tr, int idTipGroup);

// The group tree.
struct TMatGroupNode
{
    int id = 0;
    QString name;
    double prcUnit = 1;
    QList<TMatGroupNode> children;
};
// Levels below the root that the tree reads; deeper groups are not shown.
constexpr int kMatTreeDepth = 10;
// The root "Все" (id 0) with every group under it, each level by name.
TMatGroupNode ReadMatGroupTree(fb::Transaction &tr, const QString &rootName);
// A new group under `upper` with markup 1; its key.
int AddMatGroup(fb::Transaction &tr, const QString &name, int upper);
// A group's name and markup as read for its dialog; none when it is gone.
struct TMatGroupRow
{
    QString name;
    QVariant prcUnit;
};
std::optional<TMatGroupRow> ReadMatGroup(fb::Transaction &tr, int idGroup);
// The group's name and markup, written only over the group as `read`: false,
// and nothing written, when another workstation changed or deleted it since.
bool ModMatGroup(fb::Transaction &tr, int idGroup, const TMatGroupRow &read, const QString &name, double prcUnit);
// Its sub-groups and materials move up to its parent.
void DelMatGroup(fb::Transaction &tr, int idGroup);
// The group under `target` (0: top level); false when the target is the
// group itself or lies in its sub-tree, and nothing changes. Either group
// deleted by another workstation meanwhile throws TBookConflict (gone).
bool MoveMatGroup(fb::Transaction &tr, int idGroup, int target);
// The group is there (0, no group, always is), read under lock: it stays
// until the caller's unit of work ends.
bool HoldMatGroup(fb::Transaction &tr, int idGroup);
void SetMarkupAll(fb::Transaction &tr, double prcUnit);

// Bulk writes over materials: one statement per chunk of ids.
// Chunk k covers positions 1000k to min(1000k + 1000, last): up to 1001 ids,
// the last of each also the first of the next.
QList<QList<int>> MatIdChunks(const QList<int> &ids);
// "<column> = <value>" for every material of the list.
void SetMatsColumn(fb::Transaction &tr, const QList<int> &ids, const QString &column, const QVariant &value);
// The supplier (0: none) of every material; false, and nothing written, when
// another workstation deleted the supplier meanwhile (held under lock until
// the materials are written).
[[nodiscard]] bool SetMatsPred(fb::Transaction &tr, const QList<int> &ids, int idPred);

// The bulk edit's assignments: lines in their fixed order, parameters by name.
struct TMatBulkEdit
{
    QStringList lines;
    QVariantMap params;
};
// Writes the assignments to every material; materials whose colour group the
// edit changed get fresh zero prices. Nothing without lines. A colour group
// or supplier that another workstation deleted meanwhile throws
// TBookConflict (gone), and nothing is written.
void ApplyMatBulkEdit(fb::Transaction &tr, const QList<int> &ids, const TMatBulkEdit &edit);

// The compared columns of the bulk edit, and the values on which all the
// materials agree (a column on which they differ is absent).
const QStringList &MatBulkColumns();
QVariantMap MatCommonValues(fb::Transaction &tr, const QList<int> &ids);
// The assignments for the changed columns (column name upper-cased to the
// value); DUBLE_RASKR and TYPEL are written as integers into their lines.
TMatBulkEdit MatBulkEdit(const QVariantMap &changed);
