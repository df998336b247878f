#pragma once

#include "cloud/Banners.h"
#include "cloud/Cloud2Client.h"
#include "cloud/CloudState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>

class TFrmMainBauart;

// The cloud login run: in the background it asks the company-and-settings
// service for the news (banners) and for the settings version published
// under the installation's code name; its results are applied on the GUI
// thread. It is the program's only thread besides the GUI thread.

// A call of a run that failed: the operation and its reason, the stored
// password never in it.
struct TCloudLoginFailure
{
    QString Operation;
    QString Reason;
};

struct TCloudLoginResult
{
    int Status = -1; // 0 the run succeeded, -1 it failed
    // The call that failed; the run makes no call after it. Logged on the
    // GUI thread, which alone writes the log.
    QList<TCloudLoginFailure> Failures;
    int NstrVer = 0; // the settings version in the cloud, 0 for none
    double NstrKoeff = 0;
    // Shown by the main window; no run sets them.
    int Measures = 0;
    int Requests = 0;
    int WaitingPacks = 0;
};

// The information request: this program and workstation, the stored login
// and the database, and the banners this workstation has (the splash banner
// first). The stored password stays out of it: "cloud_pass" goes empty.
QString CloudInformationRequest(const TCloud2Session &session, const TQXBannerImgs &splash,
                                const QList<TQXBannerImgs> &strip);
// Carries out the banner orders of an information response: -1 deletes a
// banner of `loaded`, 1 saves one. Throws on a response that is no such document, a
// picture that is no Base64 and on file or registry errors; what was done
// before stays done.
void ApplyInformationResponse(const QString &response, const TBanners &loaded);
// The run's work on the calling thread with the calling thread's session:
// the information request (unless versions only) and the settings version.
TCloudLoginResult RunCloudLogin(bool versionsOnly, const QString &request, const TBanners &loaded);
// The same on the given client with its session.
TCloudLoginResult RunCloudLogin(TCloudClient &client, bool versionsOnly, const QString &request,
                                const TBanners &loaded);

// The worker thread of one run, with a client of its own that follows
// `calls`. It takes the GUI thread's session and a copy of the banners when
// it is made, and the result is read after it finished.
class TQXCloud2_ThreadLogin : public QThread
{
    Q_OBJECT

public:
    TQXCloud2_ThreadLogin(bool versionsOnly, const TBanners &banners, TCloudCalls &calls, QObject *parent = nullptr);

    const bool VersionsOnly;
    TCloudLoginResult Result;

protected:
    void run() override;

private:
    TCloud2Session m_session;
    const TBanners m_banners;
    QString m_request;
    TCloudCalls &m_calls;
};

// The GUI-thread step at a run's end: the program's cloud state, the main
// window's cloud button and actions, the banners read again and turned.
void ApplyResults(TFrmMainBauart &main, TCloudState &state, const TCloudLoginResult &result, TBanners &banners);

// Starts the runs, one at a time, and ends a running one when the program
// closes.
class TCloudLogin : public QObject
{
    Q_OBJECT

public:
    // `apply` gets each run's result on the GUI thread; each run starts
    // with a copy of `banners` as they are then, and its calls follow
    // `calls`. Both outlive the runs.
    TCloudLogin(const TBanners &banners, TCloudCalls &calls, std::function<void(const TCloudLoginResult &)> apply,
                QObject *parent = nullptr);
    ~TCloudLogin() override;

    // Throws std::logic_error while a run is going.
    void Start(bool versionsOnly);
    bool Running() const { return bool(m_thread); }
    // Ends a running run at once: `calls` is cancelled, so its call is
    // aborted and the cloud refuses further calls; the thread is waited for
    // and its result dropped.
    void Stop();

private:
    const TBanners &m_banners;
    TCloudCalls &m_calls;
    std::function<void(const TCloudLoginResult &)> m_apply;
    QPointer<TQXCloud2_ThreadLogin> m_thread;
};
