#pragma once

#include "cloud/Branch.h"
#include "core/CloudTasks.h"

#include <optional>

namespace fb {
class Transaction;
}

// The crew tasks' scheduling in the cloud tasks service: how much of a
// task's daily capacity is taken, and reserving a day for an order. Both
// routines read the order at once, post the call on the calling thread's
// client and return; their end shows its own error box and comes to `done`
// unless `context` is gone by then. They never throw.

// The order's count of products and their area; -1 when the query fails.
double GetAccIzdCount(fb::Transaction &transaction, int idDoc);
double GetAccIzdArea(fb::Transaction &transaction, int idDoc);
// Adds the sub-branch "RESOURCES": "1" one order, "2" its products, "3"
// their area.
void AddTaskResources(fb::Transaction &transaction, TBranch &request, int idDoc);

// One entry a day the service lists between the two dates; nothing after
// the error box.
void LoadTaskResourcesAvailability(fb::Transaction &transaction, int idDoc, int idTask, const QDate &fromDate,
                                   const QDate &toDate, QObject *context, TCloudTasksHooks::DaysDone done);
// The reservation's cloud id; 0 after the error box.
void ReserveDateForTask(fb::Transaction &transaction, int idDoc, int idTask, const QDateTime &datePlan,
                        QObject *context, TCloudTasksHooks::ReserveDone done);
