/*
 * Drives a cloud login run from the main window to a loopback service and back, then checks the
 * window, the state, the banners, the registry and the log. The window's action or timer goes
 * through the StartLogin hook to m_login, whose callback hands the result to ApplyResults. Each
 * test sets the service's replies with a handler or a misbehaviour, and the calls the service
 * recorded show what was sent and in which order. The client's session and the HOME variable
 * belong to the whole process, so the fixture sets them up before and resets them after each test.
 */
#include "cloud/Cloud2Client.h"
#include "cloud/CloudState.h"
#include "cloud/QXCloud2ThreadLogin.h"
#include "core/Consts.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/Versions.h"
#include "orders/FrmMainBauart.h"
#include "orders/MainImages.h"
#include "orders/ProgramWindows.h"
#include "platform/registry/Registry.h"
#include "tests/cloud/BannersFixture.h"
#include "tests/cloud/CloudServerTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// The service's answer of a settings version.
SoapValue nstrVer(int version, double koeff)
{
    return {{}, QStringLiteral("NS2:TQXCloud2_NstrVer"), {}, {},
            {SoapValue::integer(QStringLiteral("version"), version), SoapValue::real(QStringLiteral("koeff"), koeff)},
            false};
}

// The attributes of the request's root and the ids of its banner items.
struct SentRequest
{
    QXmlStreamAttributes root;
    QStringList bannerIds;
    // Set when the root has a reports element as a direct child; its content is not looked at.
    bool reports = false;
};

// Walks only the root's direct children and the items inside banners. Text without a root element
// gives an empty SentRequest, so the comparisons in a test fail instead of the parser running on.
SentRequest parseRequest(const QString &text)
{
    SentRequest sent;
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement())
        return sent;
    sent.root = xml.attributes();
    while (xml.readNextStartElement()) {
        // There is no else here on purpose of the flow: a reports element also reaches the skip at
        // the bottom, which consumes it.
        if (xml.name() == u"reports")
            sent.reports = true;
        // The inner loop ends at the closing banners tag and has consumed it by then, so the outer
        // loop goes on with the next sibling. Each item must be skipped after its id is read, or
        // the next readNextStartElement would look for children inside it.
        if (xml.name() == u"banners")
            while (xml.readNextStartElement()) {
                sent.bannerIds << xml.attributes().value(QStringLiteral("id")).toString();
                xml.skipCurrentElement();
            }
        else
            xml.skipCurrentElement();
    }
    return sent;
}

// A home and a registry of the test's own, the loopback service, and the
// main window whose cloud the runs update.
class CloudLoginRun : public CloudServerTest
{
protected:
    void SetUp() override
    {
        CloudServerTest::SetUp();
        ASSERT_TRUE(m_home.isValid());
        // Kept for TearDown, because the variable outlives this test in the process.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // The client is shared, so a login left by another test would otherwise show up in the
        // request. The database id set next is the one expected later as cloud_db.
        CloudClient().Session = {};
        CloudClient().Session.guid_db = QStringLiteral("{DB}");
        m_main = std::make_unique<TFrmMainBauart>(m_mainHooks);
        // The callback is the only way a result reaches the window and m_state here; a result that
        // is dropped leaves both as they were.
        m_login = std::make_unique<TCloudLogin>(
            m_banners, m_calls, [this](const TCloudLoginResult &r) { ApplyResults(*m_main, m_state, r, m_banners); });
        m_main->Cloud.StartLogin = [this](bool versionsOnly) { m_login->Start(versionsOnly); };
        m_main->Cloud.ShowNextStripBanner = [this](QLabel *image) { m_banners.ShowNextStrip(image); };
        // Openers that do nothing, in place before ApplyCloudActions; the tests only look at
        // whether the actions are enabled.
        m_mainHooks.Windows.CloudDoc = [](QWidget *) {};
        m_mainHooks.Windows.CloudDeps = [](QWidget *) {};
        m_main->ApplyCloudActions();
    }
    void TearDown() override
    {
        // The login goes before the window, because its callback dereferences m_main.
        m_login.reset();
        m_main.reset();
        CloudClient().Session = {};
        qputenv("HOME", m_oldHome);
        CloudServerTest::TearDown();
    }
    // Starts a run through the window's "Обновить" or its timer and waits
    // for its end.
    void run(bool versionsOnly)
    {
        // The timer asks for the settings version only, the action for the full run with the news
        // first.
        if (versionsOnly)
            m_main->tmrCloudTimer();
        else
            m_main->ACloudRefresh->trigger();
        // A fatal failure here leaves only this helper, and the calling test goes on. The action
        // must stay disabled while the run lasts, so that it cannot start a second one.
        ASSERT_TRUE(m_main->CloudRunning());
        EXPECT_FALSE(m_main->ACloudRefresh->isEnabled());
        // The wait processes events, which the result needs to get back to the window; a plain
        // sleep would block it.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_main->CloudRunning(); }, 30000));
    }
    QStringList operations() const
    {
        QStringList names;
        for (const CloudTestServer::Call &call : server->calls)
            names << call.request.name;
        return names;
    }

    QTemporaryDir m_home;
    QByteArray m_oldHome;
    TempRegistry m_registry;
    // The version 4 is what the service's answer is compared with: an answer of 5 gives the
    // settings action image 87, an answer of 4 gives 85. The code name is lower case here and is
    // expected in upper case in the request.
    const TSettingsScope m_settings{[](TSettings &s) {
        s.CodeName = QStringLiteral("zavod");
        s.NSTR_VER = 4;
    }};
    // Outlive the window.
    TMainWindowHooks m_mainHooks;
    TBanners m_banners;
    TCloudState m_state;
    TCloudCalls m_calls;
    std::unique_ptr<TFrmMainBauart> m_main;
    std::unique_ptr<TCloudLogin> m_login;
};

TEST(CloudInformationRequest, NamesTheBannersAndLeavesThePasswordOut)
{
    // The fields are filled by position. The fourth is the password, the one value that must not
    // appear in the text.
    TCloud2Session session{QStringLiteral("{WS}"), QStringLiteral("4.1.2.3"), QStringLiteral("7(900)1"),
                           QStringLiteral("secret-credential"), QStringLiteral("{DB}"), QStringLiteral("zavod")};
    TQXBannerImgs splash{{}, QStringLiteral("/b/s.png"), QStringLiteral("s1")};
    const QList<TQXBannerImgs> strip{{{}, QStringLiteral("/b/a.png"), QStringLiteral("a1")},
                                     {{}, QStringLiteral("/b/b.png"), QStringLiteral("b1")}};
    const QString text = CloudInformationRequest(session, splash, strip);
    EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << text.toStdString();
    const SentRequest sent = parseRequest(text);
    QStringList attributes;
    for (const QXmlStreamAttribute &a : sent.root)
        attributes << a.name().toString() + QLatin1Char('=') + a.value().toString();
    // Compares the order of the attributes too. cloud_pass is still sent, but empty.
    EXPECT_EQ(attributes.join(QLatin1Char(' ')).toStdString(),
              "ver=4.1.2.3 guid={WS} id_prog=0 cloud_user=7(900)1 cloud_db={DB} cloud_pass=");
    // The splash banner comes first, then the strip in its own order.
    EXPECT_EQ(sent.bannerIds, (QStringList{"s1", "a1", "b1"}));
    EXPECT_TRUE(sent.reports);

    // An empty splash adds no item at all, not one with an empty id.
    EXPECT_EQ(parseRequest(CloudInformationRequest(session, {}, {})).bannerIds, QStringList());
}

TEST_F(CloudLoginRun, AFullRunTakesTheNewsAndTheSettingsVersion)
{
    // Three colours give three different files and so three different MD5 sums, which serve as the
    // banner ids.
    const QByteArray kept = BannerPng(410, 53, 0x00ff00);
    const QByteArray gone = BannerPng(410, 53, 0x0000ff);
    const QByteArray added = BannerPng(410, 53, 0xff0000);
    PutBanner(QStringLiteral("kept.png"), kept);
    const QString goneFile = PutBanner(QStringLiteral("gone.png"), gone);
    // The link is stored under the banner's MD5, so removing the banner has to clear this value as
    // well as the file.
    reg::Key::create(QStringLiteral("Banners")).writeString(BannerMd5(gone), QStringLiteral("https://old"));
    // Reads the two files in before the run; the request names the banners that are loaded, hence
    // the two ids expected below.
    m_banners.Load();

    // Operation -1 removes a banner, 1 adds one, and the unknown 7 must be passed over without
    // failing the run. The element before banners checks that foreign siblings are skipped too.
    server->setHandler([&](const CloudTestServer::Call &call) -> CloudTestServer::Reply {
        if (call.request.name == u"GetInformations")
            return SoapValue::string({}, QStringLiteral("<Orvanex-updates><other/><banners>"
                                                        "<item vid_oper=\"-1\" id=\"%1\"/>"
                                                        "<item vid_oper=\"1\" id=\"%2\" url_link=\"https://example.org/a\" "
                                                        "file_name=\"added.png\" file_body=\"%3\"/>"
                                                        "<item vid_oper=\"7\" id=\"x\"/>"
                                                        "</banners></Orvanex-updates>")
                                                 .arg(BannerMd5(gone), BannerMd5(added), QString::fromLatin1(added.toBase64())));
        return nstrVer(5, 1.25);
    });
    run(false);
    ASSERT_EQ(operations(), (QStringList{"GetInformations", "QXCloud2_GetNstrVerByCodename"}));
    const SentRequest sent = parseRequest(server->calls.at(0).request.child(QStringLiteral("send_data")).text);
    EXPECT_EQ(sent.root.value(QStringLiteral("cloud_pass")), QString());
    EXPECT_EQ(sent.root.value(QStringLiteral("cloud_db")), QStringLiteral("{DB}"));
    EXPECT_EQ(sent.bannerIds.size(), 2);
    EXPECT_EQ(server->calls.at(1).request.child(QStringLiteral("code_name")).text, QStringLiteral("ZAVOD"));

    // The news: one banner gone with its link, one added with its link.
    EXPECT_FALSE(QFile::exists(goneFile));
    EXPECT_FALSE(reg::Key::open(QStringLiteral("Banners")).valueExists(BannerMd5(gone)));
    // Both lists are sorted, so the order of the strip does not matter. The kept banner has no
    // link, so its entry ends in the blank.
    QStringList ids;
    for (const TQXBannerImgs &b : m_banners.Strip)
        ids << b.Id + QLatin1Char(' ') + b.Link;
    ids.sort();
    QStringList expected{BannerMd5(kept) + QLatin1Char(' '), BannerMd5(added) + QStringLiteral(" https://example.org/a")};
    expected.sort();
    EXPECT_EQ(ids, expected) << "the banners are read again after the run";
    EXPECT_TRUE(m_main->tmrBanner->isActive());

    // The results.
    EXPECT_TRUE(m_state.Available);
    EXPECT_EQ(m_state.NstrVer, 5);
    EXPECT_DOUBLE_EQ(m_state.NstrKoeff, 1.25);
    EXPECT_EQ(m_state.WaitingPacks, 0);
    EXPECT_EQ(ImageIndex(m_main->BtnCloud), 105);
    EXPECT_EQ(ImageIndex(m_main->ACloudNstr), 87);
    EXPECT_EQ(ImageIndex(m_main->ACloudPack), 138);
    EXPECT_TRUE(m_main->ACloudDoc->isEnabled());
    EXPECT_TRUE(m_main->ACloudRefresh->isEnabled());
}

TEST_F(CloudLoginRun, TheMainWindowAfterARunShowsTheCloudAndTheBanner)
{
    QImage strip = QImage(410, 53, QImage::Format_RGB32);
    strip.fill(QColor(40, 90, 160));
    // The temporary painter is destroyed at the end of this statement, so painting has ended
    // before the image is saved.
    QPainter(&strip).drawText(strip.rect(), Qt::AlignCenter, QStringLiteral("Новости облака"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "PNG");
    server->setHandler([&](const CloudTestServer::Call &call) -> CloudTestServer::Reply {
        if (call.request.name == u"GetInformations")
            return SoapValue::string({}, QStringLiteral("<Orvanex-updates><banners><item vid_oper=\"1\" id=\"%1\" "
                                                        "url_link=\"https://example.org\" file_name=\"news.png\" "
                                                        "file_body=\"%2\"/></banners></Orvanex-updates>")
                                                 .arg(BannerMd5(bytes), QString::fromLatin1(bytes.toBase64())));
        return nstrVer(5, 1);
    });
    // Shown before the run, because isVisible is true for the banner label only when its window is
    // shown as well.
    m_main->resize(1200, 500);
    m_main->show();
    run(false);
    m_main->ShowCloudDocCounts(1, 2);
    // Calls the timer's handler directly instead of waiting for its interval; the picture then
    // comes through the ShowNextStripBanner hook.
    m_main->tmrBannerTimer();
    EXPECT_TRUE(m_main->imgBanner->isVisible());
    EXPECT_EQ(m_main->imgBanner->pixmap().size(), QSize(410, 53));
    const QImage shot = m_main->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (qEnvironmentVariableIsSet("ZB_SHOTS_DIR")) {
        EXPECT_TRUE(shot.save(QDir(qEnvironmentVariable("ZB_SHOTS_DIR")).filePath(QStringLiteral("main_cloud.png"))));
    }
}

TEST_F(CloudLoginRun, TheTimersRunAsksForTheVersionOnlyAndLeavesTheBannersAlone)
{
    const QString file = PutBanner(QStringLiteral("kept.png"), BannerPng(410, 53, 0x00ff00));
    m_banners.Load();
    // Equal to the fixture's NSTR_VER of 4, so the action shows 85 and not the 87 of a newer
    // version.
    server->setHandler([](const CloudTestServer::Call &) -> CloudTestServer::Reply { return nstrVer(4, 1); });
    run(true);
    EXPECT_EQ(operations(), QStringList{"QXCloud2_GetNstrVerByCodename"});
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(ImageIndex(m_main->ACloudNstr), 85);
    EXPECT_EQ(m_state.NstrVer, 4);
}

TEST_F(CloudLoginRun, AnUnreachableServiceShowsTheFailureAndFreesTheRefresh)
{
    // Starts from a successful state, so the first failure has to clear the availability and the
    // version, not merely leave them unset.
    m_state = {true, 5, 1, 0};
    const QString file = PutBanner(QStringLiteral("kept.png"), BannerPng(410, 53, 0x00ff00));
    m_banners.Load();
    struct Case
    {
        CloudTestServer::Misbehaviour misbehaviour;
        const char *reply; // of GetInformations when the service answers
    };
    // The first two cases fail in transport. The other three get an answer that cannot be used: no
    // XML, a foreign root, and a banner whose body is not Base64.
    for (const Case &c : {Case{CloudTestServer::Misbehaviour::Drop, ""},
                          Case{CloudTestServer::Misbehaviour::NotFound, ""},
                          Case{CloudTestServer::Misbehaviour::None, "no xml"},
                          Case{CloudTestServer::Misbehaviour::None, "<other/>"},
                          Case{CloudTestServer::Misbehaviour::None,
                               "<Orvanex-updates><banners><item vid_oper=\"1\" id=\"x\" file_name=\"a.png\" "
                               "file_body=\"!!!\"/></banners></Orvanex-updates>"}}) {
        server->calls.clear();
        server->setMisbehaviour(c.misbehaviour);
        server->setHandler([&](const CloudTestServer::Call &call) -> CloudTestServer::Reply {
            if (call.request.name == u"GetInformations")
                return SoapValue::string({}, QString::fromLatin1(c.reply));
            // A version request would succeed, so its absence from the operations shows that the
            // run stopped after the failed news.
            return nstrVer(5, 1);
        });
        run(false);
        EXPECT_FALSE(m_state.Available) << c.reply;
        EXPECT_EQ(m_state.NstrVer, 0);
        EXPECT_EQ(ImageIndex(m_main->BtnCloud), 107);
        EXPECT_EQ(ImageIndex(m_main->ACloudNstr), 89);
        EXPECT_FALSE(m_main->ACloudDoc->isEnabled());
        EXPECT_FALSE(m_main->ACloudDeps->isEnabled());
        EXPECT_TRUE(m_main->ACloudRefresh->isEnabled());
        EXPECT_FALSE(operations().contains(QStringLiteral("QXCloud2_GetNstrVerByCodename"))) << c.reply;
    }
    EXPECT_TRUE(QFile::exists(file));
}

// A run that fails shows no message, but the log names the call that failed
// and its reason, without the stored password a service may echo.
TEST_F(CloudLoginRun, AFailedCallIsLoggedWithItsReasonAndWithoutThePassword)
{
    // The log goes below the HOME that SetUp replaced, so the folder holds only this test's file.
    StartLog();
    TCloud2Session login;
    login.user_name = QStringLiteral("7(900)1");
    login.pass = QStringLiteral("secret-credential");
    ASSERT_TRUE(StoreCloud2Login(login));
    server->setHandler([](const CloudTestServer::Call &call) -> CloudTestServer::Reply {
        if (call.request.name == u"GetInformations")
            return SoapValue::string({}, QStringLiteral("no xml"));
        // What the handler throws comes back as the service's error, and its text carries the
        // password on into the reason to be logged.
        throw std::runtime_error("no settings for 7(900)1 / secret-credential");
    });
    // Each run leaves one line: the full run stops at the unusable news, the second gets the
    // service's error, the third finds no service.
    run(false);
    run(true);
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Drop);
    run(true);
    EXPECT_FALSE(m_state.Available);

    const QStringList logs = QDir(GetDataFolder() + QStringLiteral("LOG")).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile file(GetDataFolder() + QStringLiteral("LOG/") + logs.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(":E:"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" GetInformations: "))) << lines[0].toStdString();
    // Only the password is replaced by asterisks; the user name stays readable in the reason.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" QXCloud2_GetNstrVerByCodename: ") + msg(MsgId::CloudServerError) +
                                  QStringLiteral(": no settings for 7(900)1 / ***")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral(" QXCloud2_GetNstrVerByCodename: ") + msg(MsgId::CloudServiceUnreachable)))
        << lines[2].toStdString();
    EXPECT_FALSE(lines.join(QString()).contains(QStringLiteral("secret-credential")));
}

TEST_F(CloudLoginRun, ClosingDuringASilentCallEndsTheRunAtOnce)
{
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Silent);
    // This limit must stay well above the bound checked below, or a call that simply ran out of
    // time would pass for an aborted one.
    endpoint(60);
    m_main->ACloudRefresh->trigger();
    // The call has to have reached the service first; otherwise Stop might end a run that is not
    // yet waiting for an answer.
    ASSERT_TRUE(QTest::qWaitFor([] { return !server->calls.isEmpty(); }, 20000));
    QElapsedTimer clock;
    clock.start();
    m_login->Stop();
    EXPECT_LT(clock.elapsed(), 20000) << "the call was aborted, not left to its time limit";
    EXPECT_FALSE(m_login->Running());
    // Its result is dropped: the window closing does not hear from it.
    QCoreApplication::processEvents();
    // Still true after the pending events were processed, because no result was applied to the
    // window.
    EXPECT_TRUE(m_main->CloudRunning());
    EXPECT_FALSE(m_state.Available);
}

} // namespace
