/*
 * Runs the cloud login in the background: it fetches banner news, asks for the version numbers and
 * passes the outcome to the program. TCloudLogin::Start() creates a thread that takes a copy of
 * the session and builds its request while still on the starting thread, then makes its calls
 * through its own client. RunCloudLogin() turns exceptions into a failure entry in the result.
 * When the thread finishes, TCloudLogin logs the failures and calls the apply function; Stop()
 * cancels and waits instead, and that run's result is discarded.
 */
#include "cloud/QXCloud2ThreadLogin.h"

#include "cloud/CloudResult.h"
#include "cloud/CloudTransport.h"
#include "core/Messages.h"
#include "orders/FrmMainBauart.h"

#include <QAction>
#include <QXmlStreamWriter>

#include <stdexcept>

namespace {

const QString Root = QStringLiteral("Orvanex-updates");

void writeItem(QXmlStreamWriter &xml, const QString &id)
{
    xml.writeStartElement(QStringLiteral("item"));
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeEndElement();
}

// Uses the parser's message when there is one; otherwise the XML was readable but had the wrong
// root, and the expected root name serves as the message.
CloudError badResponse(const xmlguard::Reader &xml)
{
    return CloudError(xml.hasError() ? xml.errorString() : QStringLiteral("Orvanex-updates"));
}

void applyBanner(const QXmlStreamAttributes &item, const TBanners &loaded)
{
    const QString id = item.value(QStringLiteral("id")).toString();
    // -1 removes the banner and 1 stores it. Any other value, including a missing or non-numeric
    // one, which reads as 0, leaves the banners alone.
    switch (item.value(QStringLiteral("vid_oper")).toInt()) {
    case -1:
        DeleteBanner(loaded, id);
        break;
    case 1: {
        const auto body = QByteArray::fromBase64Encoding(item.value(QStringLiteral("file_body")).toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
        // The body is decoded completely before SaveBanner() is called, so a damaged one ends the
        // run without being stored.
        if (!body)
            throw CloudError(QStringLiteral("file_body"));
        SaveBanner(item.value(QStringLiteral("file_name")).toString(), *body,
                   item.value(QStringLiteral("url_link")).toString(), id);
        break;
    }
    default:
        break;
    }
}

} // namespace

// Builds the request as a bare element without an XML declaration. The banners part lists the ids
// of the banners already held, and the reports element is sent empty.
QString CloudInformationRequest(const TCloud2Session &session, const TQXBannerImgs &splash,
                                const QList<TQXBannerImgs> &strip)
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.writeStartElement(Root);
    xml.writeAttribute(QStringLiteral("ver"), session.prg_ver);
    xml.writeAttribute(QStringLiteral("guid"), session.guid_work);
    xml.writeAttribute(QStringLiteral("id_prog"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("cloud_user"), session.user_name);
    xml.writeAttribute(QStringLiteral("cloud_db"), session.guid_db);
    // The news need no password; the attribute stays for the service's reader.
    xml.writeAttribute(QStringLiteral("cloud_pass"), QString());
    xml.writeStartElement(QStringLiteral("banners"));
    // A splash without a file name counts as not present, so its id is not reported.
    if (!splash.FileName.isEmpty())
        writeItem(xml, splash.Id);
    for (const TQXBannerImgs &banner : strip)
        writeItem(xml, banner.Id);
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("reports"));
    xml.writeEndElement();
    return text;
}

void ApplyInformationResponse(const QString &response, const TBanners &loaded)
{
    // Checked before any item is applied, so a refused answer changes no banners, and each kind of
    // refusal gets its own message.
    switch (CheckCloudXml(response)) {
    case xmlguard::Refusal::Dtd:
        throw CloudError(msg(MsgId::CloudAnswerDtd));
    case xmlguard::Refusal::TooLarge:
        // The shift divides by 1048576, so a limit of 8388608 would be shown as 8.
        throw CloudError(msgFormat(MsgId::CloudAnswerUnpackedTooLarge, MaxCloudAnswerSize >> 20));
    case xmlguard::Refusal::None:
        break;
    }
    xmlguard::Reader xml(response, MaxCloudAnswerSize);
    if (!xml.readNextStartElement() || xml.name() != Root)
        throw badResponse(xml);
    while (xml.readNextStartElement()) {
        if (xml.name() != u"banners") {
            xml.skipCurrentElement();
            continue;
        }
        // Items take effect as they are read; an error further on does not undo the ones before
        // it.
        while (xml.readNextStartElement()) {
            if (xml.name() == u"item")
                applyBanner(xml.attributes(), loaded);
            xml.skipCurrentElement();
        }
    }
    // The loops stop on a parse error just as they do at a closing tag, so this test is what tells
    // a truncated answer from a complete one.
    if (xml.hasError())
        throw badResponse(xml);
}

TCloudLoginResult RunCloudLogin(bool versionsOnly, const QString &request, const TBanners &loaded)
{
    return RunCloudLogin(CloudClient(), versionsOnly, request, loaded);
}

TCloudLoginResult RunCloudLogin(TCloudClient &client, bool versionsOnly, const QString &request,
                                const TBanners &loaded)
{
    TCloudLoginResult result;
    // Set before each call so that the handler below can name the step that failed.
    QString operation;
    try {
        if (!versionsOnly) {
            operation = QStringLiteral("GetInformations");
            ApplyInformationResponse(GetInformations(client, request), loaded);
        }
        operation = QStringLiteral("QXCloud2_GetNstrVerByCodename");
        const TQXCloud2_NstrVer version = QXCloud2_GetNstrVerByCodename(client);
        result.NstrVer = version.version;
        result.NstrKoeff = version.koeff;
        // Reached after every requested call has succeeded; ApplyResults() takes 0 to mean that
        // the cloud is available.
        result.Status = 0;
    } catch (const std::exception &e) {
        // A failed run shows no message (the cloud button shows it), but the
        // log says which call failed and why. A service may echo what it
        // was sent: the stored password is taken out.
        const auto *cloud = dynamic_cast<const CloudError *>(&e);
        QString reason = cloud ? cloud->text() : QString::fromUtf8(e.what());
        // The test for empty matters: replacing an empty string would insert the stars between all
        // the characters of the reason.
        if (!client.Session.pass.isEmpty())
            reason.replace(client.Session.pass, QStringLiteral("***"));
        // Starts from a fresh result so that nothing set before the failure is passed on with it.
        result = TCloudLoginResult();
        result.Failures.append({operation, reason});
    }
    return result;
}

TQXCloud2_ThreadLogin::TQXCloud2_ThreadLogin(bool versionsOnly, const TBanners &banners, TCloudCalls &calls,
                                             QObject *parent)
    : QThread(parent), VersionsOnly(versionsOnly), m_banners(banners), m_calls(calls)
{
    // The constructor runs on the thread that creates the object, so the shared client's session
    // is refreshed and then copied here, in that order; run() works from the copy.
    Cloud2UpdateSession();
    m_session = CloudClient().Session;
    if (!versionsOnly)
        m_request = CloudInformationRequest(m_session, m_banners.Splash, m_banners.Strip);
}

void TQXCloud2_ThreadLogin::run()
{
    // The run's own client: its calls wait on this thread, not the GUI's.
    TCloudClient client;
    // Ties the client to the same TCloudCalls object that TCloudLogin::Stop() cancels, and does so
    // before the first call is made.
    client.Follow(&m_calls);
    client.Session = m_session;
    Result = RunCloudLogin(client, VersionsOnly, m_request, m_banners);
}

void ApplyResults(TFrmMainBauart &main, TCloudState &state, const TCloudLoginResult &result, TBanners &banners)
{
    // The state is filled before the main window is told. The banners are reloaded afterwards,
    // since the run may have saved or deleted some, and before the action that starts them is
    // triggered.
    state.Available = result.Status == 0;
    state.NstrVer = result.NstrVer;
    state.NstrKoeff = result.NstrKoeff;
    state.WaitingPacks = result.WaitingPacks;
    main.CloudLoginDone({state.Available, result.NstrVer, result.WaitingPacks, result.Measures, result.Requests});
    banners.Load();
    main.AStartBanners->trigger();
}

TCloudLogin::TCloudLogin(const TBanners &banners, TCloudCalls &calls,
                         std::function<void(const TCloudLoginResult &)> apply, QObject *parent)
    : QObject(parent), m_banners(banners), m_calls(calls), m_apply(std::move(apply))
{
}

TCloudLogin::~TCloudLogin()
{
    Stop();
}

void TCloudLogin::Start(bool versionsOnly)
{
    // One run at a time: m_thread stays set until the finished handler or Stop() clears it, and a
    // second Start() before then throws.
    if (m_thread)
        throw std::logic_error("cloud login run already going");
    // Created without a parent, so this class must delete it: through deleteLater() after a normal
    // finish, or directly in Stop().
    auto *thread = new TQXCloud2_ThreadLogin(versionsOnly, m_banners, m_calls);
    m_thread = thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        // A run that Stop ended is gone already.
        if (m_thread != thread)
            return;
        // The result is copied before the thread object is given up. m_thread is cleared before
        // m_apply is called, so the apply function may start another run.
        const TCloudLoginResult result = thread->Result;
        m_thread = nullptr;
        thread->deleteLater();
        for (const TCloudLoginFailure &failure : result.Failures)
            LogCloudFailure(failure.Operation, failure.Reason);
        if (m_apply)
            m_apply(result);
    });
    thread->start();
}

void TCloudLogin::Stop()
{
    if (!m_thread)
        return;
    TQXCloud2_ThreadLogin *thread = m_thread;
    // Clearing the pointer and disconnecting come first, so the finished handler does not apply a
    // stopped run.
    m_thread = nullptr;
    disconnect(thread, nullptr, this, nullptr);
    // Cancelling before the wait keeps it from lasting until the pending calls end by themselves.
    // The wait must come before the delete, because destroying a QThread that is still running
    // aborts the program.
    m_calls.Cancel();
    thread->wait();
    delete thread;
}
