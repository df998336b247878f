/*
 * Fetches finished measurements from the tasks service and turns them into orders in the local
 * database. The load runs as a chain of callbacks: LoadCloudMeasures asks for the chosen ids,
 * takeMeasures writes each answered measurement through TakeCloudMeasure, and AcceptMeasurements
 * then tells the service which were taken. The request tree is shared by both calls and shrinks on
 * the way, so that it names just the measurements to confirm. The database changes wait in one
 * unit of work and the order locks in TOrderHolds, both kept alive by the last callback until the
 * service has answered.
 */
#include "cloud/CloudMeasures.h"

#include "cloud/CloudDocOps.h"
#include "cloud/ConfirmedUnit.h"
#include "cloud/CloudResult.h"
#include "cloud/CloudTransport.h"
#include "cloud/TasksClient.h"
#include "cloud/TasksProgress.h"
#include "core/DbError.h"
#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/AccLock.h"
#include "orders/AccOperations.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <memory>
#include <stdexcept>

namespace {

const QString ErrorLeaf = QStringLiteral("ERROR_MESSAGE");
const QString FilesBranch = QStringLiteral("DOC_ACC_FILES");

QString leafText(const TBranch &branch, const char *name)
{
    return branch.LeafValue(QLatin1String(name)).toString();
}

// A measurement's order: the one its crew movement belongs to (comment and
// status updated) or a new one for its customer.
int measureOrder(fb::Transaction &transaction, int cloudId, const TBranch &measure,
                 const std::function<bool(int)> &holdOrder)
{
    const QString komment = leafText(measure, "KOMMENT");
    const int status = Settings().NEW_MEASURE_STATUS;
    // FindMovesOrder gives -1 when no crew movement ties the measurement to an order; the code
    // below then makes a new one.
    const int order = FindMovesOrder(transaction, cloudId);
    if (order != -1) {
        // Asked before the update, so an order open elsewhere is not changed. An empty function
        // means the caller wants no locking, and the order is updated straight away.
        if (holdOrder && !holdOrder(order))
            throw TCloudOrderInUse();
        fb::Query q(transaction,
                    QStringLiteral("update doc_acc_zag set komment = :komment, status = :status where id_doc = :id_doc"));
        q.setParam(QStringLiteral("komment"), komment);
        // A zero setting goes in as an empty QVariant instead of the number 0. The new-order path
        // below passes the number as it is.
        q.setParam(QStringLiteral("status"), status != 0 ? QVariant(status) : QVariant());
        q.setParam(QStringLiteral("id_doc"), order);
        q.execute();
        return order;
    }
    int depno = measure.LeafValue(QStringLiteral("DEPNO")).toInt();
    // A measurement that names no department, or names 0, gets the database's own DEPNO constant.
    if (depno == 0)
        depno = GetSprConstInt(transaction, QStringLiteral("DEPNO"));
    const int idPred = FindOrAddCounterparty(transaction, leafText(measure, "PRED_NAME"), leafText(measure, "PRED_ADRES"),
                                             leafText(measure, "PRED_PHONE"));
    const QString prim = msg(MsgId::CloudDocFromMeasurement) +
                         measure.LeafValue(QStringLiteral("DATETIME_FINISH")).toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    int docnum = 0;
    return NewAccZag(transaction, komment, prim, QDateTime::currentDateTime(), 0, 0, status, depno, 0, idPred, docnum);
}

// The order a measurement went into when it was accepted before (by
// another workstation, or before the list was refreshed).
bool measureAcceptedBefore(fb::Transaction &transaction, int cloudId, TCloudMeasureTaken &taken)
{
    // The inner join leaves out a measurement row whose id_doc points to no order, so a row counts
    // as accepted before only together with an existing order.
    fb::Query q(transaction, QStringLiteral("select z.id_doc, z.docnum, z.depno from doc_acc_measures m join doc_acc_zag z "
                                            "on z.id_doc = m.id_doc where m.cloud_id_doc = :cloud_id_doc"));
    q.setParam(QStringLiteral("cloud_id_doc"), cloudId);
    q.execute();
    if (!q.next())
        return false;
    taken.order = q.toInt(0);
    taken.docnum = q.toInt(1);
    taken.depno = q.toInt(2);
    taken.acceptedBefore = true;
    return true;
}

// Takes the measurement's key before anything of it is written: another
// workstation taking it at this moment holds the key, unpublished, and this
// acceptance is turned away whole.
void claimMeasure(fb::Transaction &transaction, int cloudId)
{
    // Only the key is inserted, because the order is not known yet; setClaimOrder fills in id_doc
    // later in the same transaction.
    fb::Query q(transaction, QStringLiteral("insert into doc_acc_measures (cloud_id_doc) values (:cloud_id_doc)"));
    q.setParam(QStringLiteral("cloud_id_doc"), cloudId);
    ExecuteClaim(q);
}

// Completes the row that claimMeasure inserted. Without this the join in measureAcceptedBefore
// would not find the order, and the measurement would not be recognised as accepted next time.
void setClaimOrder(fb::Transaction &transaction, int cloudId, int order)
{
    fb::Query q(transaction,
                QStringLiteral("update doc_acc_measures set id_doc = :id_doc where cloud_id_doc = :cloud_id_doc"));
    q.setParam(QStringLiteral("id_doc"), order);
    q.setParam(QStringLiteral("cloud_id_doc"), cloudId);
    q.execute();
}

// Copies the measurement's files to the order. A measurement without the files branch is valid and
// adds nothing.
void attachFiles(fb::Transaction &transaction, int order, const TBranch &measure)
{
    const TBranch *files = measure.FindBranch(FilesBranch);
    if (!files)
        return;
    for (const TBranch &file : files->BranchesArray) {
        const QString ext = leafText(file, "EXT");
        const TLeaf *body = file.FindLeaf(QStringLiteral("BODY"));
        // The stored name is the file's id and its extension: ID_FILE 15 with EXT "jpg" gives
        // "15.jpg". The id keeps the names within one order apart.
        const QString name = QString::number(file.LeafValue(QStringLiteral("ID_FILE")).toInt()) + u'.' + ext;
        // A file without a BODY leaf is added with empty content. A refusal is thrown with the
        // file's name as its text, so one file that cannot be added fails the whole acceptance
        // instead of leaving an order with files missing.
        if (!AddAccFile(transaction, order, std::nullopt, name, ext, leafText(file, "KOMMENT"),
                        body ? body->LeafBody : QByteArray()))
            throw std::runtime_error(name.toStdString());
    }
}

} // namespace

TCloudMeasureTaken TakeCloudMeasure(fb::Transaction &transaction, int cloudId, const TBranch &measure,
                                    const std::function<bool(int order)> &holdOrder)
{
    TCloudMeasureTaken taken;
    // Looked up before anything is written, so a measurement already in an order returns with its
    // number and department and leaves the transaction untouched.
    if (measureAcceptedBefore(transaction, cloudId, taken))
        return taken;
    // The claim comes before measureOrder, so two workstations taking the same measurement collide
    // here, before either customer or order is added. What is written from here on stays in the
    // transaction if a later step throws, and the caller has to roll it back.
    claimMeasure(transaction, cloudId);
    taken.order = measureOrder(transaction, cloudId, measure, holdOrder);
    setClaimOrder(transaction, cloudId, taken.order);
    attachFiles(transaction, taken.order, measure);
    return taken;
}

// Puts both kinds of failure, a call that did not succeed and an answer that carries an error,
// into one form: the message is shown first, then done gets nullopt. Callers therefore need no
// message of their own for an empty result.
void TasksCallReported(TCloudClient &client, const QString &operation, const TBranch &request, QObject *context,
                       std::function<void(std::optional<TBranch>)> done, const CloudProgress &progress)
{
    TasksCall(
        client, operation, request, context,
        [done = std::move(done)](const CloudResult<TBranch> &response) {
            if (!response) {
                ShowError(msg(MsgId::CloudServiceUnreachable), msg(MsgId::Error));
                done(std::nullopt);
                return;
            }
            // A call can succeed and still bring an error leaf at the top of its tree. Errors of
            // single measurements sit in their own branches and are dealt with in takeMeasures.
            if (response->FindLeaf(ErrorLeaf)) {
                ShowError(msg(MsgId::CloudServerError) + QStringLiteral(": ") + response->BranchName + u'.' +
                              response->LeafValue(ErrorLeaf).toString(),
                          msg(MsgId::Error));
                done(std::nullopt);
                return;
            }
            done(*response);
        },
        progress);
}

void ReceiveCloudMeasures(TCloudClient &client, QObject *context,
                          std::function<void(std::optional<TCloudMeasures>)> done)
{
    TasksCallReported(
        client, QStringLiteral("ReceiveMeasurementsInfo"),
        TasksRequest(client.Session, QStringLiteral("RECEIVE_MEASUREMENTS_INFO")), context,
        [done = std::move(done)](std::optional<TBranch> response) {
            if (!response) {
                done(std::nullopt);
                return;
            }
            TCloudMeasures result;
            // An answer without this leaf is still a success and gives an empty table.
            if (const TLeaf *list = response->FindLeaf(QStringLiteral("DOC_ACC_ZAG"))) {
                try {
                    result.measures = ReadMemTable(list->LeafBody);
                } catch (const TMemTableError &e) {
                    WriteLog(QStringLiteral("ReceiveMeasurementsInfo: ") + e.text());
                    ShowError(msg(MsgId::CloudBadDocument), msg(MsgId::Error));
                    done(std::nullopt);
                    return;
                }
            }
            // The list leaf points into the response, so the response is moved away only after the
            // table has been read.
            result.info = std::move(*response);
            done(std::move(result));
        });
}

TMemTable CloudMeasureFiles(const TBranch &info, int idDoc)
{
    // The branch holds one leaf per document, named by its id: the files of document 42 are in
    // leaf "42".
    const TBranch *files = info.FindBranch(FilesBranch);
    const TLeaf *list = files ? files->FindLeaf(QString::number(idDoc)) : nullptr;
    if (!list)
        return {};
    try {
        return ReadMemTable(list->LeafBody);
    } catch (const TMemTableError &e) {
        // An unreadable file list is only logged, with no message, and looks like an empty one to
        // the caller.
        WriteLog(QStringLiteral("DOC_ACC_FILES %1: ").arg(idDoc) + e.text());
        return {};
    }
}

namespace {

// The record locks of the orders an acceptance changes, held until it ends
// so that nobody opens them meanwhile. A lock this session held before (the
// user's own open order) is left as it was.
class TOrderHolds
{
public:
    // Keeps a reference to the data module, which must outlive this object because the destructor
    // unlocks through it.
    explicit TOrderHolds(TFrmData &data) : m_data(data) {}
    ~TOrderHolds()
    {
        // The error is caught inside the loop: an exception leaving a destructor would end the
        // program, and the remaining orders still get their turn.
        for (int idDoc : m_taken) {
            try {
                UnlockRecord(m_data, idDoc);
            } catch (const fb::Error &) {
                // The connection is gone, and the session's locks with it.
                m_data.RefreshAllowed = true;
            }
        }
    }
    TOrderHolds(const TOrderHolds &) = delete;
    TOrderHolds &operator=(const TOrderHolds &) = delete;

    // False after the lock's message when another session holds it.
    bool Hold(int idDoc)
    {
        // Two measurements may go into one order: the first locks order 7 and records it, the
        // second finds it in m_taken and goes on. An order the user already has open also passes,
        // but is not recorded, so the destructor does not unlock it.
        if (m_taken.contains(idDoc) || heldHere(idDoc))
            return true;
        if (!LockRecord(m_data, idDoc))
            return false;
        // Recorded only once the lock is held, since the destructor releases whatever is listed
        // here.
        m_taken.append(idDoc);
        return true;
    }

private:
    bool heldHere(int idDoc)
    {
        // The att_id test narrows the search to this database connection; a lock held by another
        // session does not match and is left for LockRecord to judge.
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select 1 from lock_records where tip_record = 1 and "
                                                          "id_record = :id_record and att_id = current_connection"));
        q.setParam(QStringLiteral("id_record"), idDoc);
        q.execute();
        return q.next();
    }

    TFrmData &m_data;
    QList<int> m_taken;
};

// Used for errors while the orders are written and handed to FinishConfirmedUnit as well, so both
// are worded alike.
void reportOperationError(const std::exception &e)
{
    ReportError(e, msg(MsgId::CloudDocOperationError), msg(MsgId::Error), QStringLiteral(": "));
}

// The loaded measurements taken into orders, unpublished until the service
// confirms them; a call that never ends for the window undoes them with it.
void takeMeasures(TCloudClient &client, TFrmData &data, TBranch request, const TBranch &response,
                  QObject *context, std::function<void(const TCloudMeasuresLoaded &)> done)
{
    // Request is a copy of its own: measurements that are left out are deleted from it, and the
    // rest is sent on as the confirmation.
    fb::Transaction &transaction = data.IBTransaction1;
    TCloudMeasuresLoaded result;
    auto holds = std::make_shared<TOrderHolds>(data);
    const auto holdOrder = [&holds](int order) { return holds->Hold(order); };
    // Shared, not unique, because the final callback is stored in a std::function, which needs a
    // copyable lambda.
    std::shared_ptr<TUnitOfWork> unit;
    const auto loadError = [](const QString &name, const QString &text) {
        ShowError(msg(MsgId::CloudDocLoadError) + QStringLiteral(" №") + name + QStringLiteral(": ") + text,
                  msg(MsgId::Error));
    };
    // Undone whole, and the orders let go, before the message.
    const auto undo = [&unit, &holds] {
        // The unit goes first, so the orders are still locked while their changes are undone.
        unit.reset();
        holds.reset();
    };
    // The measurement being worked on, kept outside the try so that the handler below can name it.
    QString current;
    try {
        unit = std::make_shared<TUnitOfWork>(transaction);
        for (const TBranch &measure : response.BranchesArray) {
            // Only what was asked for: the names are the ids sent.
            if (!request.FindBranch(measure.BranchName))
                continue;
            if (measure.FindLeaf(ErrorLeaf)) {
                loadError(measure.BranchName, measure.LeafValue(ErrorLeaf).toString());
                // Dropped from the request so that AcceptMeasurements does not confirm a
                // measurement that was not taken.
                request.DeleteBranch(measure.BranchName);
                continue;
            }
            current = measure.BranchName;
            const TCloudMeasureTaken taken = TakeCloudMeasure(transaction, current.toInt(), measure, holdOrder);
            if (taken.acceptedBefore) {
                // Its order is there, confirmed by whoever made it: told like
                // a measurement the service cannot give, and left out.
                loadError(current, msgFormat(MsgId::PackOrderSkipped, taken.docnum, taken.depno));
                request.DeleteBranch(current);
                continue;
            }
            // Overwritten on each pass, so it ends as the order of the last measurement taken, and
            // stays 0 when none was.
            result.lastOrder = taken.order;
        }
    } catch (const TCloudOrderInUse &) {
        // This handler has to stand before the std::exception one: TCloudOrderInUse is a
        // runtime_error and would otherwise bring a second message after the lock's own.
        undo();
        done({});
        return;
    } catch (const TWordedError &e) {
        // One refused measurement undoes those taken before it in this run too, since they share
        // the unit.
        undo();
        loadError(current, e.words());
        done({});
        return;
    } catch (const std::exception &e) {
        undo();
        reportOperationError(e);
        done({});
        return;
    }
    // The transaction stays open while the service is asked. The callback owns the unit and the
    // locks, so they last as long as the call does.
    TasksCallReported(client, QStringLiteral("AcceptMeasurements"), request, context,
                      [unit, holds, result, done = std::move(done)](std::optional<TBranch> confirmed) mutable {
                          // The locks go before the window hears of the end, so it can open the
                          // orders at once.
                          const std::function<void(const TCloudMeasuresLoaded &)> finish =
                              [&holds, &done](const TCloudMeasuresLoaded &loaded) {
                                  holds.reset();
                                  done(loaded);
                              };
                          // Only whether an answer came matters here; its content is not read.
                          FinishConfirmedUnit(unit, confirmed.has_value(), result, finish, reportOperationError);
                      });
}

} // namespace

void LoadCloudMeasures(TCloudClient &client, TFrmData &data, const QList<int> &ids, QProgressBar *bar,
                       QObject *context, std::function<void(const TCloudMeasuresLoaded &)> done)
{
    // Ids become branch names, and takeMeasures later matches the answer against them. Ids of 0 or
    // less are skipped: 12, 0 and -3 leave the single branch "12".
    TBranch request = TasksRequest(client.Session, QStringLiteral("LOAD_MEASUREMENTS"));
    for (int id : ids)
        if (id > 0)
            request.AddBranch(QString::number(id));
    TasksCallReported(
        client, QStringLiteral("LoadMeasurements"), request, context,
        [&client, &data, request, context, done = std::move(done)](std::optional<TBranch> response) {
            if (!response) {
                done({});
                return;
            }
            // Client and data were captured by reference and must still exist when the answer
            // comes; the request was captured by value, so each run has its own copy to prune.
            takeMeasures(client, data, request, *response, context, done);
        },
        TTransferProgress(bar, nullptr));
}
