#include "app/CloudCarriers.h"
#include "cloud/Cloud2Client.h"
#include "core/DbUtils.h"
#include "core/MsgBox.h"
#include "exchange/FrmMailObmen.h"
#include "exchange/FrmPackExport.h"
#include "exchange/PackArchive.h"
#include "tests/cloud/CloudServerTest.h"
#include "tests/orders/MainWindowFixture.h"
#include "orders/EventScripts.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QAction>
#include <QComboBox>
#include <QTemporaryDir>

#include <optional>

using namespace exchange;

namespace {

// A package of order 90000 (department 3) sent through the cloud by one
// workstation comes into the inbox of another.
class PackCloudRoundTrip : public CloudServerFixture<MainWindowTest>
{
protected:
    void SetUp() override
    {
        CloudServerFixture::SetUp();
        m_data.Rights.fill(true);
        m_state.Available = true;
        exec(QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DEPNO, DOCNUM, DOCDATE, KURS, SYMA) values "
                            "(90000, 3, 15, '2026-03-01', 1, 100)"));
        exec(QStringLiteral("insert into DOC_PACK_ZAG (ID_DOC, DOCDATE, VID_SEND) values (1, '2026-03-10', 0)"));
        exec(QStringLiteral("insert into DOC_PACK_CNT (ID_DOC, ID_STR, ID_DOC_ACC) values (1, 1, 90000)"));
        // The cloud: what PackSend takes waits under id 21 until it is marked taken.
        server->setHandler([this](const CloudTestServer::Call &call) -> std::optional<SoapValue> {
            const SoapValue &r = call.request;
            m_calls << r.name;
            if (m_again)
                m_again(r.name);
            if (r.name == u"QXCloud2_PackSend") {
                m_waiting = r.child(QStringLiteral("pack_info"));
                m_waiting.children[0].text = r.child(QStringLiteral("pack_data")).text;
                return SoapValue::integer({}, 0);
            }
            if (r.name == u"QXCloud2_PackGetList")
                return SoapValue::string({}, m_waiting.children.isEmpty() ? QString() : QStringLiteral("21"));
            if (r.name == u"QXCloud2_PackLoad")
                return m_waiting;
            if (r.name == u"QXCloud2_PackSetStatus") {
                if (r.child(QStringLiteral("pack_guid")).text == m_waiting.child(QStringLiteral("pack_guid")).text)
                    m_waiting = {};
                return SoapValue::integer({}, 0);
            }
            throw std::runtime_error("unexpected call");
        });
    }
    void TearDown() override
    {
        for (const char *table : {"doc_pack_zag", "doc_acc_zag", "mail_inbox"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        CloudClient().Session = {};
        CloudServerFixture::TearDown();
    }

    SoapValue m_waiting;
    QStringList m_calls;
    std::function<void(const QString &operation)> m_again;
    TCloudState m_state;
    TCloud2PackCarrier m_cloud{m_state};
    QTemporaryDir m_temp;
    MsgRecorder m_boxes;
};

TEST_F(PackCloudRoundTrip, AnExportedPackageArrivesInTheInboxAndLeavesTheCloud)
{
    TFrmExportPack2 window(m_data, {1, QDate(2026, 3, 10), 3, m_temp.filePath(QStringLiteral("p.zip"))}, &m_cloud);
    const TEventScriptHooks noWindow;
    TFrmMailObmen inbox(m_data, noWindow, &m_cloud, nullptr);
    // The windows keep answering during a call: a second click then is
    // no second package and no second fetch.
    // Closing the sending window then waits for the cloud's answer.
    m_again = [&](const QString &operation) {
        if (operation == u"QXCloud2_PackSend") {
            window.BtnSendClick();
            window.reject();
        } else if (operation == u"QXCloud2_PackLoad") {
            inbox.ACloudLoadExecute();
        }
    };
    window.cmbVidExport->setCurrentIndex(2);
    window.BtnSendClick();
    EXPECT_TRUE(m_calls.isEmpty()) << "the click returns before the cloud hears of the package";
    EXPECT_TRUE(window.Sending());
    ASSERT_TRUE(settled([&] { return !window.Sending(); }));
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Выгрузка успешно завершена")});
    ASSERT_FALSE(m_waiting.children.isEmpty());
    EXPECT_EQ(m_waiting.child(QStringLiteral("depno")).toInt(), 3);
    EXPECT_EQ(m_waiting.child(QStringLiteral("pack_guid")).text, window.SentGuid());
    EXPECT_EQ(m_calls.count(QStringLiteral("QXCloud2_PackSend")), 1);

    ASSERT_TRUE(inbox.ACloudLoad->isEnabled());
    m_state.WaitingPacks = 1;
    QList<int> shown;
    m_cloud.ShowWaiting = [&shown](int waiting) { shown << waiting; };
    inbox.ACloudLoadExecute();
    EXPECT_TRUE(inbox.Fetching()) << "the fetch returns before the cloud answers";
    ASSERT_TRUE(settled([&] { return !inbox.Fetching(); }));
    EXPECT_EQ(shown, QList<int>{0}) << "the main window's action shows that none wait";
    EXPECT_EQ(m_state.WaitingPacks, 0);
    EXPECT_EQ(m_boxes.texts().size(), 2);
    EXPECT_TRUE(m_waiting.children.isEmpty()) << "marked as taken";
    EXPECT_EQ(m_calls.count(QStringLiteral("QXCloud2_PackLoad")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MAIL_INBOX")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select PACK_GUID from MAIL_INBOX")).toString(), window.SentGuid());
    EXPECT_EQ(scalar(QStringLiteral("select DEPNO_OLD from MAIL_INBOX")).toInt(), 3);
    const std::vector<PackXmlEntry> entries = UnpackPackXml(scalar(QStringLiteral("select BODY from MAIL_INBOX")).toByteArray());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.front().xml.contains("docnum=\"15\""));

    // Nothing waits any more: a second fetch adds nothing.
    inbox.ACloudLoadExecute();
    ASSERT_TRUE(settled([&] { return !inbox.Fetching(); }));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MAIL_INBOX")).toInt(), 1);
}

// Another workstation stores a package of its own at the same moment and
// still holds the inbox row under the key this one takes: this one goes on
// under the next key, and both packages are in the inbox.
TEST_F(PackCloudRoundTrip, TwoWorkstationsReceivingAtOnceBothStoreTheirPackages)
{
    TFrmExportPack2 window(m_data, {1, QDate(2026, 3, 10), 3, m_temp.filePath(QStringLiteral("p.zip"))}, &m_cloud);
    window.cmbVidExport->setCurrentIndex(2);
    window.BtnSendClick();
    ASSERT_TRUE(settled([&] { return !window.Sending(); }));
    m_boxes.clear();

    const TEventScriptHooks noWindow;
    TFrmMailObmen inbox(m_data, noWindow, &m_cloud, nullptr);
    fb::Connection other(s_db->params());
    fb::Transaction elsewhere(other);
    fb::Query(elsewhere, QStringLiteral("insert into MAIL_INBOX (ID_MAIL, FDATE, VID) values (1, current_date, 0)"))
        .execute();
    inbox.ACloudLoadExecute();
    ASSERT_TRUE(settled([&] { return !inbox.Fetching(); }));
    elsewhere.commit();
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Прием пакетов завершен успешно")});
    EXPECT_TRUE(m_waiting.children.isEmpty()) << "marked as taken";
    EXPECT_EQ(scalar(QStringLiteral("select list(ID_MAIL || ':' || coalesce(PACK_GUID, '-'), ' ') from "
                                    "(select ID_MAIL, PACK_GUID from MAIL_INBOX order by ID_MAIL)"))
                  .toString(),
              QStringLiteral("1:- 2:") + window.SentGuid());
}

// Two workstations fetch at once: both were given the same waiting package,
// and the other stored it while this one was loading it. It is in the inbox
// once, and it leaves the cloud.
TEST_F(PackCloudRoundTrip, APackageAnotherWorkstationStoredMeanwhileIsNotStoredTwice)
{
    TFrmExportPack2 window(m_data, {1, QDate(2026, 3, 10), 3, m_temp.filePath(QStringLiteral("p.zip"))}, &m_cloud);
    window.cmbVidExport->setCurrentIndex(2);
    window.BtnSendClick();
    ASSERT_TRUE(settled([&] { return !window.Sending(); }));
    m_boxes.clear();

    const TEventScriptHooks noWindow;
    TFrmMailObmen inbox(m_data, noWindow, &m_cloud, nullptr);
    bool stored = false;
    m_again = [&](const QString &operation) {
        if (operation != u"QXCloud2_PackLoad" || stored)
            return;
        stored = true;
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        fb::Query q(tr, QStringLiteral("insert into MAIL_INBOX (ID_MAIL, FDATE, VID, PACK_GUID) values (1, current_date, 0, "
                                       ":g)"));
        q.setParam(QStringLiteral("g"), window.SentGuid());
        q.execute();
        tr.commit();
    };
    inbox.ACloudLoadExecute();
    ASSERT_TRUE(settled([&] { return !inbox.Fetching(); }));
    m_again = {};
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Прием пакетов завершен успешно")});
    EXPECT_TRUE(m_waiting.children.isEmpty()) << "marked as taken";
    EXPECT_EQ(scalar(QStringLiteral("select list(ID_MAIL || ':' || PACK_GUID, ' ') from MAIL_INBOX")).toString(),
              QStringLiteral("1:") + window.SentGuid());
}

// Two workstations fetch at once and store the same package in the same
// moment: the other's row is not yet committed when this one stores it.
// This one stores nothing and leaves the package waiting in the cloud, which
// the other marks taken once its row is committed; should the other's row
// never be committed, the next fetch takes the package in. Either way it is
// in the inbox once, and no error is shown.
TEST_F(PackCloudRoundTrip, APackageAnotherWorkstationIsStoringAtTheSameMomentIsStoredOnce)
{
    const struct
    {
        const char *other;
        bool commits;
        int kept; // the inbox row the package ends in
    } cases[] = {{"commits", true, 50}, {"rolls back", false, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other);
        exec(QStringLiteral("delete from MAIL_INBOX"));
        exec(QStringLiteral("update DOC_PACK_ZAG set DATE_SEND = null, VID_SEND = 0"));
        TFrmExportPack2 window(m_data, {1, QDate(2026, 3, 10), 3, m_temp.filePath(QString::number(c.kept) + QStringLiteral(".zip"))},
                               &m_cloud);
        window.cmbVidExport->setCurrentIndex(2);
        window.BtnSendClick();
        ASSERT_TRUE(settled([&] { return !window.Sending(); }));
        ASSERT_FALSE(m_waiting.children.isEmpty()) << m_boxes.texts().join(QLatin1Char(',')).toStdString();
        m_boxes.clear();
        m_calls.clear();

        const TEventScriptHooks noWindow;
        TFrmMailObmen inbox(m_data, noWindow, &m_cloud, nullptr);
        fb::Connection other(s_db->params());
        std::optional<fb::Transaction> elsewhere;
        m_again = [&](const QString &operation) {
            if (operation != u"QXCloud2_PackLoad" || elsewhere)
                return;
            elsewhere.emplace(other);
            fb::Query q(*elsewhere, QStringLiteral("insert into MAIL_INBOX (ID_MAIL, FDATE, VID, PACK_GUID) values "
                                                   "(50, current_date, 0, :g)"));
            q.setParam(QStringLiteral("g"), window.SentGuid());
            q.execute();
        };
        inbox.ACloudLoadExecute();
        ASSERT_TRUE(settled([&] { return !inbox.Fetching(); }));
        m_again = {};
        ASSERT_TRUE(elsewhere.has_value()) << m_calls.join(QLatin1Char(',')).toStdString() << " "
                                           << m_boxes.texts().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Прием пакетов завершен успешно")});
        EXPECT_EQ(m_calls.count(QStringLiteral("QXCloud2_PackSetStatus")), 0);
        EXPECT_FALSE(m_waiting.children.isEmpty()) << "still waiting in the cloud";
        if (c.commits)
            elsewhere->commit();
        else
            elsewhere->rollback();

        m_boxes.clear();
        inbox.ACloudLoadExecute();
        ASSERT_TRUE(settled([&] { return !inbox.Fetching(); }));
        EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Прием пакетов завершен успешно")});
        EXPECT_TRUE(m_waiting.children.isEmpty()) << "marked as taken";
        EXPECT_EQ(scalar(QStringLiteral("select list(ID_MAIL || ':' || PACK_GUID, ' ') from MAIL_INBOX")).toString().toStdString(),
                  (QString::number(c.kept) + QLatin1Char(':') + window.SentGuid()).toStdString());
    }
}

// Every key this one tries is held by rows another workstation is storing:
// the package that could not be stored counts as an error and stays waiting
// in the cloud, so that the next fetch takes it in; it is not marked as taken
// and lost.
TEST_F(PackCloudRoundTrip, APackageThatCouldNotBeStoredStaysInTheCloud)
{
    TFrmExportPack2 window(m_data, {1, QDate(2026, 3, 10), 3, m_temp.filePath(QStringLiteral("p.zip"))}, &m_cloud);
    window.cmbVidExport->setCurrentIndex(2);
    window.BtnSendClick();
    ASSERT_TRUE(settled([&] { return !window.Sending(); }));
    ASSERT_FALSE(m_waiting.children.isEmpty());
    m_boxes.clear();

    const TEventScriptHooks noWindow;
    TFrmMailObmen inbox(m_data, noWindow, &m_cloud, nullptr);
    {
        fb::Connection other(s_db->params());
        fb::Transaction elsewhere(other);
        fb::Query held(elsewhere,
                       QStringLiteral("insert into MAIL_INBOX (ID_MAIL, FDATE, VID) values (:id, current_date, 0)"));
        for (int id = 1; id <= KeyAttempts; ++id) {
            held.setParam(QStringLiteral("id"), id);
            held.execute();
        }
        inbox.ACloudLoadExecute();
        ASSERT_TRUE(settled([&] { return !inbox.Fetching(); }));
        elsewhere.rollback();
    }
    ASSERT_FALSE(m_boxes.texts().isEmpty());
    EXPECT_EQ(m_boxes.texts().last(), QStringLiteral("Загрузка пакетов выполнена с ошибками, количество = 1"));
    EXPECT_EQ(m_calls.count(QStringLiteral("QXCloud2_PackSetStatus")), 0);
    EXPECT_FALSE(m_waiting.children.isEmpty()) << "still waiting in the cloud";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MAIL_INBOX")).toInt(), 0);

    // The next fetch takes it in.
    m_boxes.clear();
    inbox.ACloudLoadExecute();
    ASSERT_TRUE(settled([&] { return !inbox.Fetching(); }));
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Прием пакетов завершен успешно")});
    EXPECT_TRUE(m_waiting.children.isEmpty()) << "marked as taken";
    EXPECT_EQ(scalar(QStringLiteral("select PACK_GUID from MAIL_INBOX")).toString(), window.SentGuid());
}

} // namespace
