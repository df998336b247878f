// The main window's cloud: the cloud tool bar and its actions, the login
// runs with the wait for them, and the strip banner.

#include "core/QXUserLawRights.h"
#include "orders/FrmMainBauart.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/FrmSprConst.h"
#include "orders/MainImages.h"
#include "orders/ProgramWindows.h"
#include "orders/dialogs/FrmWait.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

bool IsWebLink(const QString &link)
{
    const QString text = link.trimmed();
    if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

// Shows the refusal itself, so callers just return. They test their window hook first, so a
// missing window does not bring up a message about rights. Without a data module no right is
// granted.
bool TFrmMainBauart::hasRight(int right) const
{
    if (m_data && m_data->Rights[right])
        return true;
    ShowMessage(msg(MsgId::NoRightForOperation));
    return false;
}

// Needs the ACloud... actions to exist already, since it gives them pictures and handlers. It
// starts neither timer: tmrBanner waits for AStartBanners, and tmrCloud gets no interval here. The
// banner label is returned, still hidden, for the caller to place.
QWidget *TFrmMainBauart::buildCloud()
{
    BtnCloud = new QAction(QStringLiteral("Облако"), this);
    BtnCloud->setObjectName(QStringLiteral("BtnCloud"));
    BtnCloud->setCheckable(true);
    BtnCloud->setChecked(true);
    SetImageIndex(BtnCloud, CloudButtonImage(false));
    // Connected only after setChecked, as the toggled signal would otherwise run BtnCloudClick
    // before CBCloud is created further down.
    connect(BtnCloud, &QAction::toggled, this, &TFrmMainBauart::BtnCloudClick);

    ACloudOnline->setVisible(false);
    AStartBanners = new QAction(this);
    AStartBanners->setObjectName(QStringLiteral("AStartBanners"));
    // The state before any login run: 89 for no published settings, 138 and 127 for nothing
    // waiting.
    SetImageIndex(ACloudNstr, CloudNstrImage(0, 0));
    SetImageIndex(ACloudPack, CloudPackImage(0));
    SetImageIndex(ACloudDoc, CloudDocImage(0));
    connect(ACloudRefresh, &QAction::triggered, this, &TFrmMainBauart::ACloudRefreshExecute);
    connect(ACloudProperties, &QAction::triggered, this, &TFrmMainBauart::ACloudPropertiesExecute);
    connect(ACloudDeps, &QAction::triggered, this, &TFrmMainBauart::ACloudDepsExecute);
    connect(ACloudNstr, &QAction::triggered, this, &TFrmMainBauart::ACloudNstrExecute);
    connect(ACloudPack, &QAction::triggered, this, &TFrmMainBauart::ACloudPackExecute);
    connect(ACloudDoc, &QAction::triggered, this, &TFrmMainBauart::ACloudDocExecute);
    connect(ACloudOnline, &QAction::triggered, this, &TFrmMainBauart::ACloudOnlineExecute);
    connect(AStartBanners, &QAction::triggered, this, &TFrmMainBauart::AStartBannersExecute);

    CBCloud = new QToolBar(this);
    CBCloud->setObjectName(QStringLiteral("CBCloud"));
    CBCloud->addActions({ACloudRefresh, ACloudProperties, ACloudDeps, ACloudNstr, ACloudPack, ACloudDoc, ACloudOnline});

    imgBanner = new QLabel(this);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setCursor(Qt::PointingHandCursor);
    imgBanner->hide();
    // A QLabel has no click signal, so eventFilter watches for the mouse release.
    imgBanner->installEventFilter(this);

    tmrCloud = new QTimer(this);
    tmrCloud->setObjectName(QStringLiteral("tmrCloud"));
    connect(tmrCloud, &QTimer::timeout, this, &TFrmMainBauart::tmrCloudTimer);
    tmrBanner = new QTimer(this);
    tmrBanner->setObjectName(QStringLiteral("tmrBanner"));
    // 180000 ms, a banner every three minutes.
    tmrBanner->setInterval(180000);
    connect(tmrBanner, &QTimer::timeout, this, &TFrmMainBauart::tmrBannerTimer);
    return imgBanner;
}

// Must be called after each change of m_cloudRunning or m_cloudAvailable. Refresh and the login's
// properties need only that no run is going, so a failed login can be corrected and tried again;
// the other four need a successful login too. An action whose hook is empty stays disabled.
void TFrmMainBauart::ApplyCloudActions()
{
    const bool idle = !m_cloudRunning;
    const bool online = idle && m_cloudAvailable;
    ACloudRefresh->setEnabled(idle && bool(Cloud.StartLogin));
    ACloudProperties->setEnabled(idle && bool(m_hooks.Windows.CloudUser));
    ACloudDeps->setEnabled(online && bool(m_hooks.Windows.CloudDeps));
    ACloudDoc->setEnabled(online && bool(m_hooks.Windows.CloudDoc));
    ACloudNstr->setEnabled(online && bool(m_hooks.Windows.ObmenCloud));
    ACloudPack->setEnabled(online && bool(m_hooks.Windows.MailObmen));
    ApplyCloudOnline();
}

void TFrmMainBauart::ApplyCloudOnline()
{
    // The conveyor serves the web front end's queue and edits its typical
    // constructions: it is offered only on the workstation set up for that,
    // and only where its window is there.
    const bool offered = bool(m_hooks.Windows.CloudOnline) && ServesNetConveyor();
    ACloudOnline->setVisible(offered);
    ACloudOnline->setEnabled(offered);
}

void TFrmMainBauart::startCloudLogin(bool versionsOnly)
{
    if (!Cloud.StartLogin || m_cloudRunning)
        return;
    // Set before the start, so that a second request during the run is turned away above.
    // CloudLoginDone clears it.
    m_cloudRunning = true;
    ApplyCloudActions();
    try {
        Cloud.StartLogin(versionsOnly);
    } catch (const std::exception &e) {
        WriteLogCode(QLatin1Char('E'), QString::fromUtf8(e.what()));
        // A run that failed to start will not report its end, so the flag is cleared here;
        // otherwise the cloud actions would stay disabled.
        m_cloudRunning = false;
        ApplyCloudActions();
    }
}

void TFrmMainBauart::ACloudRefreshExecute()
{
    startCloudLogin(false);
}

namespace {

const QString IdleWaitName = QStringLiteral("CloudIdleWait");

// A tick's wait for the running login run: the wait window on screen and
// what follows the run's end. "Отмена" drops both and leaves the run going.
class TCloudIdleWait : public QObject
{
public:
    // Being a child of the main window under a fixed name is what lets of() find the wait; no
    // member points to it.
    TCloudIdleWait(QWidget *main, std::function<void()> then) : QObject(main), m_then(std::move(then))
    {
        setObjectName(IdleWaitName);
        m_wait = new TFrmWait(main);
        QObject::connect(m_wait, &TFrmWait::cancelled, this, [this] { end(false); });
        m_wait->show();
    }
    // Covers a main window closing during a wait. The wait window is a child of the same parent
    // and may be gone first; the QPointer is then null and the delete does nothing.
    ~TCloudIdleWait() override { delete m_wait; }

    void end(bool go)
    {
        // Taken out of the member before the clean-up and called as the last step, so the
        // continuation finds this wait already closed.
        const std::function<void()> then = std::move(m_then);
        m_wait->hide();
        // Deferred, because "Отмена" gets here from a signal of this very window, which must
        // survive until its handler returns.
        m_wait->deleteLater();
        m_wait = nullptr;
        deleteLater();
        // The object lives on until the event loop deletes it. Without its name of() no longer
        // finds it, so the continuation may open a new wait at once.
        setObjectName(QString());
        if (go && then)
            then();
    }

    static TCloudIdleWait *of(QObject *main)
    {
        // The class has no Q_OBJECT, so findChild cannot look for its type. The cast relies on
        // IdleWaitName being used for nothing else among the direct children.
        return static_cast<TCloudIdleWait *>(main->findChild<QObject *>(IdleWaitName, Qt::FindDirectChildrenOnly));
    }

private:
    std::function<void()> m_then;
    QPointer<TFrmWait> m_wait;
};

} // namespace

void TFrmMainBauart::tmrCloudTimer()
{
    if (!Cloud.StartLogin)
        return;
    // The periodic run asks for the settings version only, without the news. If another run is
    // still going, this one follows it.
    WhenCloudIdle([this] { startCloudLogin(true); });
}

// Calls `then` at once when no run is going, otherwise from CloudLoginDone. With a wait already on
// screen the new `then` is dropped, not queued, and "Отмена" drops the waiting one.
void TFrmMainBauart::WhenCloudIdle(std::function<void()> then)
{
    if (!m_cloudRunning) {
        then();
        return;
    }
    // A wait already on screen (a tick during a wait) is not doubled.
    if (TCloudIdleWait::of(this))
        return;
    new TCloudIdleWait(this, std::move(then));
}

void TFrmMainBauart::CloudLoginDone(const TCloudLoginOutcome &outcome)
{
    m_cloudAvailable = outcome.LoggedIn;
    SetImageIndex(BtnCloud, CloudButtonImage(outcome.LoggedIn));
    SetImageIndex(ACloudNstr, CloudNstrImage(outcome.NstrVer, Settings().NSTR_VER));
    ShowCloudPackCount(outcome.WaitingPacks);
    ShowCloudDocCounts(outcome.Measures, outcome.Requests);
    // "Обновить" enabled again is the end of the run.
    m_cloudRunning = false;
    ApplyCloudActions();
    // Comes after the flag is cleared: the continuation may start the next run, which
    // startCloudLogin would refuse while m_cloudRunning is still set.
    if (TCloudIdleWait *wait = TCloudIdleWait::of(this))
        wait->end(true);
}

void TFrmMainBauart::ShowCloudPackCount(int waiting)
{
    SetImageIndex(ACloudPack, CloudPackImage(waiting));
}

void TFrmMainBauart::ShowCloudDocCounts(int measures, int requests)
{
    // The picture shows the sum, the hint the parts: 3 measurements and 8 requests give index 137
    // with "9+", while the hint names 8 and 3 on separate lines.
    SetImageIndex(ACloudDoc, CloudDocImage(measures + requests));
    QString hint;
    if (requests > 0)
        hint = msg(MsgId::CloudDocRequestsHint) + QString::number(requests);
    if (measures > 0) {
        if (!hint.isEmpty())
            hint += QLatin1Char('\n');
        hint += msg(MsgId::CloudDocMeasuresHint) + QStringLiteral(": ") + QString::number(measures);
    }
    // An empty hint would show the caption instead.
    ACloudDoc->setToolTip(hint.isEmpty() ? ACloudDoc->text() : hint);
}

void TFrmMainBauart::ACloudPropertiesExecute()
{
    if (!m_hooks.Windows.CloudUser || !hasRight(Right::LoginSetup))
        return;
    m_hooks.Windows.CloudUser(this);
    // A full run follows, so that the pictures, counts and enabled actions match the login as it
    // is now.
    ACloudRefresh->trigger();
}

void TFrmMainBauart::ACloudDepsExecute()
{
    if (m_hooks.Windows.CloudDeps && hasRight(Right::CompanySetup))
        m_hooks.Windows.CloudDeps(this);
}

void TFrmMainBauart::ACloudNstrExecute()
{
    if (!m_hooks.Windows.ObmenCloud || !hasRight(Right::LoadUpdatedSettings))
        return;
    // Zero stands both for an absent hook and for a run that found no version; either way there is
    // nothing to compare with.
    const int cloud = Cloud.NstrVer ? Cloud.NstrVer() : 0;
    if (cloud == 0) {
        ShowMessage(msg(MsgId::MainSettingsServerMissing));
        return;
    }
    // With 12 in the database and 15 in the cloud the user is asked; with 15 in both, the two
    // versions are shown and nothing is loaded.
    if (Settings().NSTR_VER < cloud) {
        if (AskQuestion(msg(MsgId::MainAskUpdateSettings)) != MsgAnswer::Yes)
            return;
        m_hooks.Windows.ObmenCloud(this);
        // Compares the versions anew, so that picture 87 can give way to 85 once the settings are
        // loaded.
        ACloudRefresh->trigger();
        return;
    }
    ShowMessage(msgFormat(MsgId::MainSettingsVersions, Settings().NSTR_VER, cloud) + QLatin1Char('\n') +
                msg(MsgId::MainNoUpdateNeeded));
}

void TFrmMainBauart::ACloudPackExecute()
{
    // Takes the path of AMailObmen and keeps to its limits: where that action is disabled or
    // hidden, this one does nothing.
    if (AMailObmen->isEnabled() && AMailObmen->isVisible())
        AMailObmen->trigger();
}

void TFrmMainBauart::ACloudDocExecute()
{
    if (m_hooks.Windows.CloudDoc)
        m_hooks.Windows.CloudDoc(this);
}

void TFrmMainBauart::ACloudOnlineExecute()
{
    // Repeats the conditions of ApplyCloudOnline, as the action may be triggered after they have
    // changed.
    if (!m_hooks.Windows.CloudOnline || !ServesNetConveyor() || !hasRight(Right::CompanySetup))
        return;
    WriteLogCode(QLatin1Char('I'), msg(MsgId::MainOpeningDotNetPipeline));
    m_hooks.Windows.CloudOnline(this);
}

void TFrmMainBauart::BtnCloudClick()
{
    CBCloud->setVisible(BtnCloud->isChecked());
}

void TFrmMainBauart::AStartBannersExecute()
{
    // Only starts the timer, so the first banner appears after one full interval.
    tmrBanner->start();
}

void TFrmMainBauart::tmrBannerTimer()
{
    // Stopped while the next banner is fetched, so a slow fetch cannot overlap with another tick
    // and the banner then stays for a whole interval.
    tmrBanner->stop();
    if (Cloud.ShowNextStripBanner)
        Cloud.ShowNextStripBanner(imgBanner);
    tmrBanner->start();
}

void TFrmMainBauart::imgBannerClick()
{
    if (!Cloud.StripBannerLink)
        return;
    const QString link = Cloud.StripBannerLink();
    // The link comes from the cloud: only a web address goes to the browser.
    if (IsWebLink(link))
        QDesktopServices::openUrl(QUrl(link.trimmed(), QUrl::StrictMode));
}

bool TFrmMainBauart::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the banner is consumed; whatever else arrives must still reach
    // the base form's filter.
    if (watched == imgBanner && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        imgBannerClick();
        return true;
    }
    return TMyForm::eventFilter(watched, event);
}
