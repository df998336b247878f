#include "cloud/CloudTransport.h"
#include "core/Messages.h"
#include "orders/FrmMainBauart.h"
#include "tests/app/wiring/ProgramFixture.h"
#include "tests/cloud/CloudServerTest.h"

#include <QAction>

#include <optional>

namespace {

// The program on the loopback service, which only a cancel ends a call of.
class ProgramCloudCalls : public CloudServerFixture<ProgramTest>
{
protected:
    void SetUp() override
    {
        CloudServerFixture<ProgramTest>::SetUp();
        startProgram();
        endpoint(600); // the program's own points at a closed port
    }
};

TEST_F(ProgramCloudCalls, TheProgramEndsEveryRunningCallAndTheNextOneCallsAgain)
{
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Silent);
    TFrmMainBauart &main = m_program->MainWindow();
    main.ACloudRefresh->trigger();
    ASSERT_TRUE(main.CloudRunning());
    std::optional<QString> guiEnd;
    CloudClient().Post(CloudService::Cloud2, QStringLiteral("QXCloud2_Register"), {},
                       [&](bool ok, const SoapValue &, const QString &error) { guiEnd = ok ? QString() : error; });
    // The login run's call on its thread and this one on the GUI thread.
    ASSERT_TRUE(settled([] { return server->calls.size() == 2; }));

    // Going with its login run still running, the program ends both.
    m_program.reset();
    ASSERT_TRUE(settled([&] { return guiEnd.has_value(); }));
    EXPECT_TRUE(guiEnd->startsWith(msg(MsgId::CloudServiceUnreachable))) << qPrintable(*guiEnd);

    // The program's cancel is its own: another program calls again.
    m_program = std::make_unique<TProgram>();
    server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
    server->setHandler([](const CloudTestServer::Call &) -> std::optional<SoapValue> {
        return SoapValue::integer({}, 0);
    });
    EXPECT_EQ(CloudCall(CloudService::Cloud2, QStringLiteral("QXCloud2_Register"), {}).toInt(), 0);
}

} // namespace
