#include "app/CloudCarriers.h"
#include "cloud/Cloud2Client.h"
#include "tests/cloud/CloudServerTest.h"
#include "tests/support/TempRegistry.h"

#include <gtest/gtest.h>

namespace {

class SettingsCarrier : public CloudServerTest
{
protected:
    void TearDown() override
    {
        CloudState().Available = false;
        CloudState().NstrVer = 0;
        CloudState().NstrKoeff = 0;
        Cloud2Session = {};
        CloudServerTest::TearDown();
    }
    TempRegistry m_registry;
    TCloud2SettingsCarrier m_carrier;
};

TEST_F(SettingsCarrier, ConnectsWhenTheServiceAnswersAndCarriesTheArchive)
{
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Drop);
    EXPECT_FALSE(m_carrier.Connected());

    server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
    QByteArray published;
    server->setHandler([&](const CloudTestServer::Call &call) -> std::optional<SoapValue> {
        const QString op = call.request.name;
        if (op == u"QXCloud2_GetNstrVerByCodename")
            return SoapValue{{}, QStringLiteral("NS2:TQXCloud2_NstrVer"), {}, {},
                             {SoapValue::integer(QStringLiteral("version"), 8), SoapValue::real(QStringLiteral("koeff"), 1.2)},
                             false};
        if (op == u"QXCloud2_SendNstr") {
            published = QByteArray::fromBase64(call.request.child(QStringLiteral("nstr")).text.toLatin1());
            return SoapValue::integer({}, 9);
        }
        return SoapValue::string({}, QString::fromLatin1(QByteArrayLiteral("PK archive").toBase64()));
    });
    EXPECT_TRUE(m_carrier.Connected());
    EXPECT_EQ(m_carrier.Version(), 8);
    EXPECT_DOUBLE_EQ(m_carrier.PriceCoefficient(), 1.2);
    EXPECT_EQ(m_carrier.Publish("PK zip"), 9);
    EXPECT_EQ(published, "PK zip");
    EXPECT_EQ(m_carrier.Fetch(), "PK archive");
    // The fetch names this workstation.
    EXPECT_EQ(server->calls.last().request.child(QStringLiteral("guid_work")).text, WorkstationId());

    server->setMisbehaviour(CloudTestServer::Misbehaviour::Fault);
    EXPECT_EQ(m_carrier.Publish("PK zip"), 0);
    EXPECT_EQ(m_carrier.Fetch(), QByteArray());
}

} // namespace
