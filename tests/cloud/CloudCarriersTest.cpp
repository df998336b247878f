/*
 * Runs the settings carrier and the package carrier against a loopback server that plays the cloud
 * service. The carriers answer through callbacks, so each call is wrapped in a helper that waits
 * for the callback and hands back a plain value. Both carriers work on one TCloudState, which a
 * test can fill by hand to stand for a finished login run. The server's handler and misbehaviour
 * setting decide what a call meets, and both stay in force until the test changes them.
 */
#include "app/CloudCarriers.h"
#include "cloud/Cloud2Client.h"
#include "tests/cloud/CloudServerTest.h"
#include "tests/support/TempRegistry.h"

#include <gtest/gtest.h>

namespace {

// The carrier is built from m_state, so m_state has to be declared before it.
class SettingsCarrier : public CloudServerTest
{
protected:
    void TearDown() override
    {
        // The client session is global, so it is emptied here to keep one test's login out of the
        // next.
        CloudClient().Session = {};
        CloudServerTest::TearDown();
    }
    TempRegistry m_registry;
    TCloudState m_state;
    TCloud2SettingsCarrier m_carrier{m_state};
};

// The carriers' calls, their end waited for.
template <typename T, typename Start>
T awaited(Start start)
{
    // The optional tells "not answered yet" from an answer that happens to be false, 0 or empty.
    // On a timeout the expectation fails and the caller gets a default value.
    std::optional<T> result;
    start([&](const T &value) { result = value; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
    return result.value_or(T{});
}

TEST_F(SettingsCarrier, ConnectsWhenTheServiceAnswersAndCarriesTheArchive)
{
    const auto connected = [this] { return awaited<bool>([&](const auto &done) { m_carrier.Connected(nullptr, done); }); };
    const auto publish = [this](const QByteArray &archive) {
        return awaited<int>([&](const auto &done) {
            // The number of calls is taken before Publish and compared right after it returns: the
            // request must go out later, while the event loop runs, and not block the caller.
            const qsizetype before = server->calls.size();
            m_carrier.Publish(archive, nullptr, done);
            EXPECT_EQ(server->calls.size(), before) << "the call returns before the service has it";
        });
    };
    const auto fetch = [this] { return awaited<QByteArray>([&](const auto &done) { m_carrier.Fetch(nullptr, done); }); };
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Drop);
    EXPECT_FALSE(connected());

    server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
    QByteArray published;
    server->setHandler([&](const CloudTestServer::Call &call) -> std::optional<SoapValue> {
        const QString op = call.request.name;
        // Connecting asks for the version and the coefficient, which the carrier then gives out as
        // Version() and PriceCoefficient() without taking them from the callback.
        if (op == u"QXCloud2_GetNstrVerByCodename")
            return SoapValue{{}, QStringLiteral("NS2:TQXCloud2_NstrVer"), {}, {},
                             {SoapValue::integer(QStringLiteral("version"), 8), SoapValue::real(QStringLiteral("koeff"), 1.2)},
                             false};
        if (op == u"QXCloud2_SendNstr") {
            published = QByteArray::fromBase64(call.request.child(QStringLiteral("nstr")).text.toLatin1());
            return SoapValue::integer({}, 9);
        }
        // Whatever is neither a version query nor a send is taken for the fetch and gets the
        // archive as Base64 text.
        return SoapValue::string({}, QString::fromLatin1(QByteArrayLiteral("PK archive").toBase64()));
    });
    EXPECT_TRUE(connected());
    EXPECT_EQ(m_carrier.Version(), 8);
    EXPECT_DOUBLE_EQ(m_carrier.PriceCoefficient(), 1.2);
    // The 9 is the number the service answered to the send, handed on as the result of Publish.
    EXPECT_EQ(publish("PK zip"), 9);
    EXPECT_EQ(published, "PK zip");
    EXPECT_EQ(fetch(), "PK archive");
    // The fetch names this workstation.
    EXPECT_EQ(server->calls.last().request.child(QStringLiteral("guid_work")).text, WorkstationId());

    server->setMisbehaviour(CloudTestServer::Misbehaviour::Fault);
    // A failed publish reports 0 and a failed fetch an empty array, so the callback still comes.
    EXPECT_EQ(publish("PK zip"), 0);
    EXPECT_EQ(fetch(), QByteArray());
}

class PackCarrier : public SettingsCarrier
{
protected:
    // The carrier's calls, their end waited for.
    template <typename T, typename Start>
    static T awaited(Start start)
    {
        // Same idea as the free awaited, which this one hides inside the class, but the waiting is
        // done by the fixture's settled.
        std::optional<T> result;
        start([&](const T &value) { result = value; });
        EXPECT_TRUE(settled([&] { return result.has_value(); }));
        return result.value_or(T{});
    }
    bool connected()
    {
        return awaited<bool>([&](const auto &done) { m_packs.Connected(nullptr, done); });
    }
    int send(const QByteArray &archive, const exchange::PackCloudInfo &info)
    {
        return awaited<int>([&](const auto &done) { m_packs.Send(archive, info, nullptr, done); });
    }
    std::optional<QStringList> list()
    {
        return awaited<std::optional<QStringList>>([&](const auto &done) { m_packs.List(nullptr, done); });
    }
    std::optional<exchange::PackCloudPacket> load(const QString &id)
    {
        return awaited<std::optional<exchange::PackCloudPacket>>([&](const auto &done) { m_packs.Load(id, nullptr, done); });
    }
    int markTaken(const QString &guid)
    {
        return awaited<int>([&](const auto &done) { m_packs.MarkTaken(guid, nullptr, done); });
    }

    // Shares m_state with the settings carrier of the base class, so what a test sets there is
    // what this carrier sees.
    TCloud2PackCarrier m_packs{m_state};
};

TEST_F(PackCarrier, APackageSentComesBackListedLoadedAndMarkedTaken)
{
    // With the state marked available, Connected answers true from it and no call reaches the
    // server.
    m_state.Available = true;
    m_state.WaitingPacks = 2;
    EXPECT_TRUE(connected());
    EXPECT_EQ(m_packs.Waiting(), 2);
    EXPECT_TRUE(server->calls.isEmpty()) << "the login run's state is enough";

    // The cloud keeps what it is sent under id 11.
    QMap<int, SoapValue> store;
    QStringList marked;
    server->setHandler([&](const CloudTestServer::Call &call) -> std::optional<SoapValue> {
        const SoapValue &r = call.request;
        if (r.name == u"QXCloud2_PackSend") {
            // The package arrives in two parts, its description and its data. The store joins them
            // as a load must return them, and sets depno_new to 4 so that the test can tell it
            // from the depno of 2 that was sent.
            SoapValue info = r.child(QStringLiteral("pack_info"));
            for (SoapValue &p : info.children)
                if (p.name == u"pack_body")
                    p.text = r.child(QStringLiteral("pack_data")).text;
                else if (p.name == u"depno_new")
                    p.text = QStringLiteral("4");
            store.insert(11, info);
            return SoapValue::integer({}, 0);
        }
        if (r.name == u"QXCloud2_PackGetList")
            return SoapValue::string({}, QStringLiteral("11, 12"));
        if (r.name == u"QXCloud2_PackLoad") {
            // An unknown id is answered with a null packet and not with an error, which is what a
            // load of 12 meets below.
            if (!store.contains(r.child(QStringLiteral("id_pack")).toInt()))
                return SoapValue{{}, QStringLiteral("NS2:TQXCloud2_PacketInfo"), {}, {}, {}, true};
            return store.value(r.child(QStringLiteral("id_pack")).toInt());
        }
        if (r.name == u"QXCloud2_PackSetStatus") {
            marked << r.child(QStringLiteral("pack_guid")).text + u' ' + r.child(QStringLiteral("id_status_new")).text;
            return SoapValue::integer({}, 0);
        }
        throw std::runtime_error("unexpected call");
    });

    // The bytes include a zero and 0xFF, so the archive survives only if it is handled as binary
    // data of known length and not as text.
    const QByteArray archive = QByteArrayLiteral("PK\x03\x04 orders\x00\xff");
    const QString guid = QStringLiteral("{0A1B2C3D-0000-4000-8000-123456789ABC}");
    EXPECT_EQ(send(archive, {5, 2, guid}), 0);
    const SoapValue &sent = server->calls.last().request;
    // The body travels in pack_data alone; the copy inside pack_info must stay empty.
    EXPECT_EQ(sent.child(QStringLiteral("pack_info")).child(QStringLiteral("pack_body")).text, QString());
    EXPECT_EQ(sent.child(QStringLiteral("pack_info")).child(QStringLiteral("nstr_ver")).toInt(), 5);
    EXPECT_EQ(sent.child(QStringLiteral("pack_info")).child(QStringLiteral("depno")).toInt(), 2);
    EXPECT_EQ(sent.child(QStringLiteral("pack_info")).child(QStringLiteral("pack_guid")).text, guid);
    EXPECT_EQ(sent.child(QStringLiteral("guid_work")).text, WorkstationId());

    // The service answers with one string, "11, 12"; the space after the comma must not end up in
    // the second id.
    EXPECT_EQ(list(), (QStringList{"11", "12"}));
    const std::optional<exchange::PackCloudPacket> packet = load(QStringLiteral("11"));
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->body, archive);
    EXPECT_EQ(packet->guid, guid);
    EXPECT_EQ(packet->depno, 2);
    EXPECT_EQ(packet->depnoNew, 4);
    EXPECT_EQ(load(QStringLiteral("12")), std::nullopt) << "an empty answer";
    EXPECT_EQ(load(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(markTaken(guid), 0);
    EXPECT_EQ(marked, QStringList{guid + QStringLiteral(" 1")});

    // A body that is no Base64 is no package.
    store[11].children[0].text = QStringLiteral("not*base64");
    EXPECT_EQ(load(QStringLiteral("11")), std::nullopt);

    server->setMisbehaviour(CloudTestServer::Misbehaviour::Drop);
    EXPECT_NE(send(archive, {5, 2, guid}), 0);
    // A list that could not be fetched is nullopt, which keeps it apart from an empty list,
    // meaning no packages.
    EXPECT_EQ(list(), std::nullopt);
    EXPECT_EQ(load(QStringLiteral("11")), std::nullopt);
    EXPECT_NE(markTaken(guid), 0);

    // Before a login run the carrier asks the service.
    m_state.Available = false;
    EXPECT_FALSE(connected());
}

} // namespace
