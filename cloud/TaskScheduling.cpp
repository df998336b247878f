/*
 * Asks the cloud tasks service how full its days are and reserves a day for an order. Both public
 * calls build a request branch, add the order's count and area read from the database, and post it
 * through callTasks(). That helper shows the error boxes and passes on either the answer or
 * nothing, which each caller turns into its own result: a list of days or none, a reservation id
 * or 0. The database is read before the call is posted, so the transaction is not needed once the
 * routine has returned.
 */
#include "cloud/TaskScheduling.h"

#include "cloud/CloudResult.h"
#include "cloud/CloudTransport.h"
#include "cloud/TasksClient.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

namespace {

// Runs a query for a single number with the order as `id_doc`. No row gives 0, while a database
// error gives -1 and goes no further, which keeps the callers free of exceptions.
double orderSum(fb::Transaction &transaction, const QString &sql, int idDoc)
{
    try {
        fb::Query q(transaction, sql);
        q.setParam(QStringLiteral("id_doc"), idDoc);
        q.execute();
        return q.next() ? q.value(0).toDouble() : 0;
    } catch (const fb::Error &) {
        return -1;
    }
}

// Posts the call; `done` gets the service's answer, or nothing after the
// box that says why not.
void callTasks(const QString &operation, const TBranch &request, QObject *context,
               std::function<void(const std::optional<TBranch> &)> done)
{
    // The failure is logged by the call.
    TasksCall(CloudClient(), operation, request, context, [done = std::move(done)](const CloudResult<TBranch> &result) {
        // No answer arrived at all. Each branch of this handler calls `done` once, and the failing
        // ones show their box first.
        if (!result) {
            ShowError(msg(MsgId::CloudServiceUnreachable), msg(MsgId::Error));
            done(std::nullopt);
            return;
        }
        // The service answered, but reports a failure of its own in this leaf. The box then reads
        // "<server error>: <branch name>.<message>".
        if (const TLeaf *error = result->FindLeaf(QStringLiteral("ERROR_MESSAGE"))) {
            ShowError(msg(MsgId::CloudServerError) + QStringLiteral(": ") + result->BranchName + u'.' +
                          error->GetValue().toString(),
                      msg(MsgId::Error));
            done(std::nullopt);
            return;
        }
        done(*result);
    });
}

// The days of the service's answer with their load.
QList<TCloudTaskDay> taskDays(const TBranch &response)
{
    // Each sub-branch of the answer is a day with a DATE leaf, and the day's own sub-branches are
    // resources under the same names "1", "2" and "3" that AddTaskResources() sends.
    QList<TCloudTaskDay> days;
    for (const TBranch &day : response.BranchesArray) {
        TCloudTaskDay row;
        row.date = day.LeafValue(QStringLiteral("DATE")).toDateTime().date();
        for (const TBranch &resource : day.BranchesArray) {
            // Picks the field the resource's text goes to. A name other than these three gives
            // null and is skipped; a resource the day lacks leaves its field as it was
            // constructed. RESERVED 3 with MAX 10 becomes "3/10".
            QString *text = resource.BranchName == u"1"   ? &row.docsCnt
                            : resource.BranchName == u"2" ? &row.conCnt
                            : resource.BranchName == u"3" ? &row.conSqr
                                                          : nullptr;
            if (text)
                *text = TaskResourceText(resource.LeafValue(QStringLiteral("RESERVED")).toDouble(),
                                         resource.LeafValue(QStringLiteral("MAX")).toDouble());
        }
        days.append(row);
    }
    return days;
}

// Converts midnight of the day, whereas ReserveDateForTask() converts the plan with its time of
// day.
double dayNumber(const QDate &date)
{
    return DateTimeToDays(QDateTime(date, QTime(0, 0)));
}

} // namespace

double GetAccIzdCount(fb::Transaction &transaction, int idDoc)
{
    return orderSum(transaction, QStringLiteral("select sum(kol) kol from doc_acc_cnt where id_doc = :id_doc"), idDoc);
}

double GetAccIzdArea(fb::Transaction &transaction, int idDoc)
{
    // Each row's area counts once per piece: two pieces of 1.5 and one of 2 give 2 * 1.5 + 2 = 5.
    return orderSum(transaction,
                    QStringLiteral("select sum(c.f_sqrt * c.kol) f_sqrt from doc_acc_cnt c where id_doc = :id_doc"),
                    idDoc);
}

// Changes `request` in place. A failed query doesn't hold the request back: its leaf then carries
// the -1.
void AddTaskResources(fb::Transaction &transaction, TBranch &request, int idDoc)
{
    TBranch &resources = request.AddBranch(QStringLiteral("RESOURCES"));
    resources.SetLeaf(QStringLiteral("1"), 1.0);
    resources.SetLeaf(QStringLiteral("2"), GetAccIzdCount(transaction, idDoc));
    resources.SetLeaf(QStringLiteral("3"), GetAccIzdArea(transaction, idDoc));
}

void LoadTaskResourcesAvailability(fb::Transaction &transaction, int idDoc, int idTask, const QDate &fromDate,
                                   const QDate &toDate, QObject *context, TCloudTasksHooks::DaysDone done)
{
    TBranch request = TasksRequest(QStringLiteral("GET_TASK_RESOURCES_AVAILABILITY"));
    request.SetLeaf(QStringLiteral("ID_TASK"), idTask);
    request.SetLeaf(QStringLiteral("FROM_DATE"), dayNumber(fromDate));
    request.SetLeaf(QStringLiteral("TO_DATE"), dayNumber(toDate));
    AddTaskResources(transaction, request, idDoc);
    // The handler captures `done` alone and not the transaction, as it may run long after this
    // routine has returned.
    callTasks(QStringLiteral("GetTaskResourcesAvailability"), request, context,
              [done = std::move(done)](const std::optional<TBranch> &response) {
                  // Nothing means that the error box was already shown; an answer without days
                  // gives an empty list instead, so the receiver can tell the two apart.
                  if (!response)
                      done(std::nullopt);
                  else
                      done(taskDays(*response));
              });
}

void ReserveDateForTask(fb::Transaction &transaction, int idDoc, int idTask, const QDateTime &datePlan,
                        QObject *context, TCloudTasksHooks::ReserveDone done)
{
    TBranch request = TasksRequest(QStringLiteral("RESERVE_DATE_FOR_TASK"));
    request.SetLeaf(QStringLiteral("ID_TASK"), idTask);
    request.SetLeaf(QStringLiteral("DATE_PLAN"), DateTimeToDays(datePlan));
    try {
        // The left join keeps an order whose client is not found; an inner join would lose its
        // number and date as well.
        fb::Query q(transaction, QStringLiteral("select z.docnum, z.depno, z.docdate, z.komment, p.name, p.adres, p.phone "
                                                "from doc_acc_zag z left join spr_pred p on p.id_pred = z.id_pred "
                                                "where z.id_doc = :id_doc"));
        q.setParam(QStringLiteral("id_doc"), idDoc);
        q.execute();
        if (q.next()) {
            // The indexes follow the select list, where docnum comes before depno. Changing the
            // list's order means changing the numbers here.
            request.SetLeaf(QStringLiteral("DEPNO"), q.value(1).toInt());
            request.SetLeaf(QStringLiteral("DOCNUM"), q.value(0).toInt());
            request.SetLeaf(QStringLiteral("DOCDATE"), QDateTime(q.value(2).toDate(), QTime(0, 0)));
            request.SetLeaf(QStringLiteral("COMMENT"), q.value(3).toString());
            request.SetLeaf(QStringLiteral("CLIENT_NAME"), q.value(4).toString());
            request.SetLeaf(QStringLiteral("CLIENT_ADDRESS"), q.value(5).toString());
            request.SetLeaf(QStringLiteral("CLIENT_PHONE"), q.value(6).toString());
        }
    } catch (const fb::Error &) {
        // Sent without the order's details, as for an order that is gone.
    }
    // Placed after the catch, so that the resources go along even when the order's details could
    // not be read.
    AddTaskResources(transaction, request, idDoc);
    callTasks(QStringLiteral("ReserveDateForTask"), request, context,
              [done = std::move(done)](const std::optional<TBranch> &response) {
                  done(response ? response->LeafValue(QStringLiteral("ID_DOC")).toInt() : 0);
              });
}
