#pragma once

// What the order dialogs need of the cloud tasks service. The cloud client
// fills these once it is connected; while they are empty the user counts as
// not logged in to the cloud. The table sits below both: the orders use it,
// the cloud fills it.

#include "core/HookTable.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// One day of a task's load in the cloud.
struct TCloudTaskDay
{
    QDate date;
    QString docsCnt; // orders
    QString conCnt;  // products
    QString conSqr;  // products' area
};

struct TCloudTasksHooks
{
    // Whether the cloud login has succeeded.
    std::function<bool()> LoggedIn;
    // Both calls return at once; their `done` is called later on the
    // caller's thread, unless `context` is gone by then.
    //
    // The task's load per day from `first` to `last`, one entry a day;
    // nothing when the client could not get it (it has said why).
    using DaysDone = std::function<void(const std::optional<QList<TCloudTaskDay>> &days)>;
    std::function<void(int idDoc, int idTask, const QDate &last, const QDate &first, QObject *context, DaysDone done)>
        LoadTaskResourcesAvailability;
    // Reserves the date for the order's task: the reservation's id (above
    // 0), or 0 after the client has shown its own error.
    using ReserveDone = std::function<void(int idReservation)>;
    std::function<void(int idDoc, int idTask, const QDateTime &date, QObject *context, ReserveDone done)>
        ReserveDateForTask;

    // Every member above, once; see core/HookTable.h.
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TCloudTasksHooks, LoggedIn),
                          ZB_HOOK(TCloudTasksHooks, LoadTaskResourcesAvailability),
                          ZB_HOOK(TCloudTasksHooks, ReserveDateForTask)};
    }
};

// The cloud login has succeeded (false while the cloud client is not there).
bool CloudLoggedIn(const TCloudTasksHooks &tasks);
