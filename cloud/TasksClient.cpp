/*
 * Builds the signed-in request branches of the tasks service, sends them and formats resource
 * loads for display. Both TasksCall() forms wrap the input as "vInput" and turn the answer back
 * into a branch; one returns it, the other posts the call and hands it to `done`.
 */
#include "cloud/TasksClient.h"

#include "cloud/Cloud2Client.h"
#include "cloud/CloudTransport.h"
#include "core/Messages.h"
#include "core/Versions.h"

#include <QLocale>

namespace {

// "#": digits without padding; `wholeDigit` keeps one whole digit for 0.x.
QString formatNumber(double value, bool wholeDigit)
{
    // Two decimals, then cut: 0.5 goes "0.50", "0.5" and, without `wholeDigit`, ".5". The zero
    // loop stops at the point, so 100 stays "100".
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!wholeDigit && (text.startsWith(u"0.") || text == u"0"))
        text.remove(0, 1);
    // Comes last, because the tests above look for a plain point.
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

TBranch TasksRequest(const TCloud2Session &session, const QString &name)
{
    TBranch request(name);
    request.SetLeaf(QStringLiteral("LOGIN"), session.user_name);
    // The hash covers name and password joined by a colon, so the password itself is not put into
    // the request.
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
    // A maximum of zero gets a text of its own, as formatNumber() would leave nothing after the
    // slash.
    if (maximum == 0)
        return msg(MsgId::CloudTaskResourceUndefined);
    return formatNumber(reserved, true) + u'/' + formatNumber(maximum, false);
}
