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
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "orders/AccOperations.h"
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
int measureOrder(fb::Transaction &transaction, int cloudId, const TBranch &measure)
{
    const QString komment = leafText(measure, "KOMMENT");
    const int status = Settings().NEW_MEASURE_STATUS;
    const int order = FindMovesOrder(transaction, cloudId);
    if (order != -1) {
        fb::Query q(transaction,
                    QStringLiteral("update doc_acc_zag set komment = :komment, status = :status where id_doc = :id_doc"));
        q.setParam(QStringLiteral("komment"), komment);
        q.setParam(QStringLiteral("status"), status != 0 ? QVariant(status) : QVariant());
        q.setParam(QStringLiteral("id_doc"), order);
        q.execute();
        return order;
    }
    int depno = measure.LeafValue(QStringLiteral("DEPNO")).toInt();
    if (depno == 0)
        depno = GetSprConstInt(transaction, QStringLiteral("DEPNO"));
    const int idPred = FindOrAddCounterparty(transaction, leafText(measure, "PRED_NAME"), leafText(measure, "PRED_ADRES"),
                                             leafText(measure, "PRED_PHONE"));
    const QString prim = msg(MsgId::CloudDocFromMeasurement) +
                         measure.LeafValue(QStringLiteral("DATETIME_FINISH")).toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    int docnum = 0;
    return NewAccZag(transaction, komment, prim, QDateTime::currentDateTime(), 0, 0, status, depno, 0, idPred, docnum);
}

void attachFiles(fb::Transaction &transaction, int order, const TBranch &measure)
{
    const TBranch *files = measure.FindBranch(FilesBranch);
    if (!files)
        return;
    for (const TBranch &file : files->BranchesArray) {
        const QString ext = leafText(file, "EXT");
        const TLeaf *body = file.FindLeaf(QStringLiteral("BODY"));
        const QString name = QString::number(file.LeafValue(QStringLiteral("ID_FILE")).toInt()) + u'.' + ext;
        if (!AddAccFile(transaction, order, std::nullopt, name, ext, leafText(file, "KOMMENT"),
                        body ? body->LeafBody : QByteArray()))
            throw std::runtime_error(name.toStdString());
    }
}

} // namespace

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
            result.info = std::move(*response);
            done(std::move(result));
        });
}

TMemTable CloudMeasureFiles(const TBranch &info, int idDoc)
{
    const TBranch *files = info.FindBranch(FilesBranch);
    const TLeaf *list = files ? files->FindLeaf(QString::number(idDoc)) : nullptr;
    if (!list)
        return {};
    try {
        return ReadMemTable(list->LeafBody);
    } catch (const TMemTableError &e) {
        WriteLog(QStringLiteral("DOC_ACC_FILES %1: ").arg(idDoc) + e.text());
        return {};
    }
}

namespace {

void reportOperationError(const std::exception &e)
{
    ReportError(e, msg(MsgId::CloudDocOperationError), msg(MsgId::Error), QStringLiteral(": "));
}

// The loaded measurements taken into orders, unpublished until the service
// confirms them; a call that never ends for the window undoes them with it.
void takeMeasures(TCloudClient &client, fb::Transaction &transaction, TBranch request, const TBranch &response,
                  QObject *context, std::function<void(const TCloudMeasuresLoaded &)> done)
{
    TCloudMeasuresLoaded result;
    std::shared_ptr<TUnitOfWork> unit;
    try {
        unit = std::make_shared<TUnitOfWork>(transaction);
        for (const TBranch &measure : response.BranchesArray) {
            // Only what was asked for: the names are the ids sent.
            if (!request.FindBranch(measure.BranchName))
                continue;
            if (measure.FindLeaf(ErrorLeaf)) {
                ShowError(msg(MsgId::CloudDocLoadError) + QStringLiteral(" №") + measure.BranchName + QStringLiteral(": ") +
                              measure.LeafValue(ErrorLeaf).toString(),
                          msg(MsgId::Error));
                request.DeleteBranch(measure.BranchName);
                continue;
            }
            const int order = measureOrder(transaction, measure.BranchName.toInt(), measure);
            attachFiles(transaction, order, measure);
            result.lastOrder = order;
        }
    } catch (const std::exception &e) {
        unit.reset();
        reportOperationError(e);
        done({});
        return;
    }
    TasksCallReported(client, QStringLiteral("AcceptMeasurements"), request, context,
                      [unit, result, done = std::move(done)](std::optional<TBranch> confirmed) mutable {
                          FinishConfirmedUnit(unit, confirmed.has_value(), result, done, reportOperationError);
                      });
}

} // namespace

void LoadCloudMeasures(TCloudClient &client, fb::Transaction &transaction, const QList<int> &ids, QProgressBar *bar,
                       QObject *context, std::function<void(const TCloudMeasuresLoaded &)> done)
{
    TBranch request = TasksRequest(client.Session, QStringLiteral("LOAD_MEASUREMENTS"));
    for (int id : ids)
        if (id > 0)
            request.AddBranch(QString::number(id));
    TasksCallReported(
        client, QStringLiteral("LoadMeasurements"), request, context,
        [&client, &transaction, request, context, done = std::move(done)](std::optional<TBranch> response) {
            if (!response) {
                done({});
                return;
            }
            takeMeasures(client, transaction, request, *response, context, done);
        },
        TTransferProgress(bar, nullptr));
}
