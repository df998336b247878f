#pragma once

#include <QString>

#include <functional>

class TFrmData;

// The database check: removes applicability conditions whose owner row is
// gone, brings every material's price rows in line with its colour group,
// clears stale record locks and reserved document numbers, sets missing
// exchange rates to 1, refreshes every index's statistics, clears the package
// mark of orders no package holds and fills missing user levels.
//
// The check works in a transaction of its own: it is published whole at the
// end, and an error anywhere undoes all of it and propagates (fb::Error).
// Locks and reserved numbers of workstations still attached stay: only locks
// whose attachment has ended are removed, and the reserved numbers only when
// this workstation is alone on the database.
//
// Progress goes to `log`: `add` starts a line, `replaceLast` replaces the
// last one (with the counters appended). `reloadCache` runs once the check is
// published, so that the program reads the repaired reference data.
struct TCheckDBLog
{
    std::function<void(const QString &line)> add;
    std::function<void(const QString &line)> replaceLast;
};

struct TCheckDBCounts
{
    qint64 conditionsChecked = 0;
    qint64 conditionsDeleted = 0;
    qint64 pricesChecked = 0;
    qint64 pricesDeleted = 0;
    qint64 pricesAdded = 0;
    qint64 packagesChecked = 0;
    qint64 packagesFixed = 0;
    bool reservedNumbersCleared = false;
};

TCheckDBCounts RunDatabaseCheck(TFrmData &data, const TCheckDBLog &log, const std::function<void()> &reloadCache);
