#pragma once

#include "core/DBStructure.h"

#include <QString>
#include <QStringList>

#include <vector>

// One step of an upgrade: its statements run in one transaction and are
// committed together. A stop between two steps (a kill, a power cut) leaves
// no step half done, and the next comparison takes up from there.
struct TUpdateStep
{
    QStringList statements;
};

struct TUpdatePlan
{
    std::vector<TUpdateStep> steps;
    // What the live database has beyond the master (tables, columns and other
    // objects a user added): kept, never dropped.
    QStringList kept;
};

// The statements that bring `target` to `master`, in dependency order:
// domains, generators, exceptions, new tables, new and changed columns,
// keys, indices (each new or changed one with the rows it needs made to fit it,
// TDbIndex::prepare, before it), foreign keys, views, procedures (stubs first, so that bodies
// may call each other), triggers (each new or changed one with the rows it
// keeps, TDbNamed::fill). Nothing of the target is dropped but what
// a changed column or object is rebuilt from: a column whose type cannot be
// altered in place, or whose NOT NULL flag changes, is rebuilt in two steps:
// a new column of the master's definition is added (the engine knows a
// column only once its addition is committed), then in one step the values
// are copied into it (NULLs taking the column's default), the old column
// dropped and the new one given its name and place. A new column that an
// interrupted rebuild left behind is taken up where the rebuild stopped.
// Equal structures give no steps.
TUpdatePlan CompareStructures(const TDbStructure &master, const TDbStructure &target);
