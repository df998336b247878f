#include "cloud/CloudMeasures.h"

#include "cloud/CloudDocOps.h"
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

std::optional<TBranch> TasksCallReported(const QString &operation, const TBranch &request,
                                         const CloudProgress &progress)
{
    TBranch response;
    try {
        response = TasksCall(operation, request, progress);
    } catch (const CloudError &e) {
        LogCloudFailure(operation, e.text());
        ShowError(msg(MsgId::CloudServiceUnreachable), msg(MsgId::Error));
        return std::nullopt;
    }
    if (response.FindLeaf(ErrorLeaf)) {
        ShowError(msg(MsgId::CloudServerError) + QStringLiteral(": ") + response.BranchName + u'.' +
                      response.LeafValue(ErrorLeaf).toString(),
                  msg(MsgId::Error));
        return std::nullopt;
    }
    return response;
}

std::optional<TCloudMeasures> ReceiveCloudMeasures()
{
    std::optional<TBranch> response =
        TasksCallReported(QStringLiteral("ReceiveMeasurementsInfo"), TasksRequest(QStringLiteral("RECEIVE_MEASUREMENTS_INFO")));
    if (!response)
        return std::nullopt;
    TCloudMeasures result;
    if (const TLeaf *list = response->FindLeaf(QStringLiteral("DOC_ACC_ZAG"))) {
        try {
            result.measures = ReadMemTable(list->LeafBody);
        } catch (const TMemTableError &e) {
            WriteLog(QStringLiteral("ReceiveMeasurementsInfo: ") + e.text());
            ShowError(msg(MsgId::CloudBadDocument), msg(MsgId::Error));
            return std::nullopt;
        }
    }
    result.info = std::move(*response);
    return result;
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

TCloudMeasuresLoaded LoadCloudMeasures(fb::Transaction &transaction, const QList<int> &ids, QProgressBar *bar)
{
    TBranch request = TasksRequest(QStringLiteral("LOAD_MEASUREMENTS"));
    for (int id : ids)
        if (id > 0)
            request.AddBranch(QString::number(id));
    const std::optional<TBranch> response =
        TasksCallReported(QStringLiteral("LoadMeasurements"), request, TTransferProgress(bar, nullptr));
    if (!response)
        return {};
    TCloudMeasuresLoaded result;
    try {
        TUnitOfWork unit(transaction);
        for (const TBranch &measure : response->BranchesArray) {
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
        if (!TasksCallReported(QStringLiteral("AcceptMeasurements"), request))
            return {};
        unit.Commit();
        result.done = true;
        return result;
    } catch (const std::exception &e) {
        ReportError(e, msg(MsgId::CloudDocOperationError), msg(MsgId::Error), QStringLiteral(": "));
        return {};
    }
}
