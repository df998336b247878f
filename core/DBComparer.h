#pragma once

#include "core/DBStructure.h"

#include <QString>
#include <QStringList>

#include <vector>

// One statement of an upgrade, as it is executed and committed on its own.
struct TUpdateStatement
{
    QString text;
};

struct TUpdatePlan
{
    std::vector<TUpdateStatement> statements;
    // What the live database has beyond the master (tables, columns and other
    // objects a user added): kept, never dropped.
    QStringList kept;
};

// The statements that bring `target` to `master`, in dependency order:
// domains, generators, exceptions, new tables, new and changed columns,
// keys, indices, foreign keys, views, procedures (stubs first, so that bodies
// may call each other), triggers. Nothing of the target is dropped but what
// a changed column or object is rebuilt from: a column whose type cannot be
// altered in place, or whose NOT NULL flag changes, is copied into a new
// column with its values (NULLs taking the column's default), and only then
// the old one goes. Equal structures give no statements.
TUpdatePlan CompareStructures(const TDbStructure &master, const TDbStructure &target);
