#include "cloud/TasksClient.h"

#include "cloud/Cloud2Client.h"
#include "cloud/CloudTransport.h"
#include "core/Messages.h"
#include "core/Versions.h"

#include <QLocale>

#include <algorithm>

namespace {

SoapValue leafToSoap(const TLeaf &leaf)
{
    return {QStringLiteral("item"), QStringLiteral("NS2:TLeaf"), {}, {},
            {SoapValue::string(QStringLiteral("LeafName"), leaf.LeafName),
             SoapValue::integer(QStringLiteral("LeafType"), leaf.LeafType),
             SoapValue::bytes(QStringLiteral("LeafBody"), leaf.LeafBody)},
            false};
}

// "#": digits without padding; `wholeDigit` keeps one whole digit for 0.x.
QString formatNumber(double value, bool wholeDigit)
{
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!wholeDigit && (text.startsWith(u"0.") || text == u"0"))
        text.remove(0, 1);
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

SoapValue BranchToSoap(const TBranch &branch, const QString &elementName)
{
    SoapValue leaves{QStringLiteral("LeafsArray"), QStringLiteral("SOAP-ENC:Array"), QStringLiteral("NS2:TLeaf"), {}, {}, false};
    for (const TLeaf &leaf : branch.LeafsArray)
        leaves.children.append(leafToSoap(leaf));
    SoapValue branches{QStringLiteral("BranchesArray"), QStringLiteral("SOAP-ENC:Array"), QStringLiteral("NS2:TBranch"), {}, {}, false};
    for (const TBranch &sub : branch.BranchesArray)
        branches.children.append(BranchToSoap(sub, QStringLiteral("item")));
    return {elementName, QStringLiteral("NS2:TBranch"), {}, {},
            {SoapValue::string(QStringLiteral("BranchName"), branch.BranchName), leaves, branches}, false};
}

TBranch BranchFromSoap(const SoapValue &value)
{
    TBranch branch(value.child(QStringLiteral("BranchName")).text);
    for (const SoapValue &item : value.child(QStringLiteral("LeafsArray")).children) {
        const QString name = item.child(QStringLiteral("LeafName")).text;
        if (branch.FindLeaf(name))
            continue;
        TLeaf &leaf = branch.SetLeaf(name, {});
        leaf.LeafType = item.child(QStringLiteral("LeafType")).toInt();
        leaf.LeafBody = QByteArray::fromBase64(item.child(QStringLiteral("LeafBody")).text.toLatin1());
    }
    for (const SoapValue &item : value.child(QStringLiteral("BranchesArray")).children) {
        TBranch sub = BranchFromSoap(item);
        if (branch.FindBranch(sub.BranchName))
            continue;
        branch.AddBranch(sub.BranchName) = std::move(sub);
    }
    return branch;
}

TBranch TasksRequest(const TCloud2Session &session, const QString &name)
{
    TBranch request(name);
    request.SetLeaf(QStringLiteral("LOGIN"), session.user_name);
    request.SetLeaf(QStringLiteral("PASSWORD"), TasksPasswordHash(session.user_name + u':' + session.pass));
    request.SetLeaf(QStringLiteral("EXE_VERSION"), QVariant::fromValue<qint64>(VersionToNumber(ProgramVersion)));
    return request;
}

TBranch TasksRequest(const QString &name)
{
    return TasksRequest(CloudClient().Session, name);
}

TBranch TasksCall(const QString &operation, const TBranch &input, const CloudProgress &progress)
{
    return BranchFromSoap(
        CloudCall(CloudService::Tasks, operation, {BranchToSoap(input, QStringLiteral("vInput"))}, progress));
}

void TasksCall(TCloudClient &client, const QString &operation, const TBranch &input, QObject *context,
               CloudDone<TBranch> done, const CloudProgress &progress)
{
    CloudPost<TBranch>(
        client, CloudService::Tasks, operation, {BranchToSoap(input, QStringLiteral("vInput"))}, context,
        [](const SoapValue &response) { return BranchFromSoap(response.child(QStringLiteral("return"))); },
        std::move(done), progress);
}

QString TaskResourceText(double reserved, double maximum)
{
    if (maximum == 0)
        return msg(MsgId::CloudTaskResourceUndefined);
    return formatNumber(reserved, true) + u'/' + formatNumber(maximum, false);
}
