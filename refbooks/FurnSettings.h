#pragma once

// The fittings calculation settings without the window: the side rows of a
// variant, the copies of a variant's content and of a group, and the
// removal of what belongs to a deleted type, variant, group or row.
//
// A variant is always named by its type and its own number together.
// Every routine that writes several statements is one unit of work; inside
// a caller's unit (the window's post of a row) it joins that unit.

#include <QList>
#include <QString>

namespace fb {
class Transaction;
}

struct TFurnVarKey
{
    int idTipFurn = 0;
    int idVar = 0;

    bool operator==(const TFurnVarKey &) const = default;
};

// Side rows 1 .. cntStor of the variant: missing sides are added with the
// defaults (length 0 .. 10000, angle 90 .. 90, radius 0 .. 0, no axis),
// sides above cntStor deleted; the others keep their values.
void SyncFurnVarSides(fb::Transaction &tr, TFurnVarKey var, int cntStor);

// The content of one variant copied into another of the same type: its side
// rows (replacing the target's), its calculation rows with their numbers,
// and each row's per-side applicability, extra materials, kits and
// parameter conditions.
void CopyFurnVarContent(fb::Transaction &tr, int idTipFurn, int source, int target);

// The group (its header first, then its rows) copied into the target
// variant under the target's next group and row numbers, each row with its
// extra materials, kits and conditions; per-side applicability stays
// behind. The new group's number; 0 when the group has no rows. A target
// that another workstation deleted meanwhile throws TBookConflict (gone).
int CopyGroupTo(fb::Transaction &tr, TFurnVarKey source, int idGroup, TFurnVarKey target);

// What hangs on a calculation row: extra materials, kits, conditions and
// per-side applicability. Publishes nothing: the caller's unit does.
void DeleteFurnRowDetails(fb::Transaction &tr, TFurnVarKey var, int idx);
// The rows of a group (not its header) with what hangs on them. Publishes
// nothing.
void DeleteFurnGroupRows(fb::Transaction &tr, TFurnVarKey var, int idGroup);
// Side rows, calculation rows and their details of the variant. Publishes
// nothing.
void DeleteFurnVarContent(fb::Transaction &tr, TFurnVarKey var);
// The type's variants and their content. Publishes nothing.
void DeleteTipFurnContent(fb::Transaction &tr, int idTipFurn);

// An entry of the group-copy menu: a variant of some type.
struct TFurnCopyTarget
{
    TFurnVarKey var;
    int idTip = 0;   // picks the icon
    QString caption; // "... в <type> - <variant>"
};
// Every variant of every type, by type name and variant name.
QList<TFurnCopyTarget> FurnCopyTargets(fb::Transaction &tr);
