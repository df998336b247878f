#pragma once

#include "cloud/CloudTransport.h"
#include "core/Consts.h"
#include "tests/cloud/CloudTestServer.h"
#include "tests/support/TempRegistry.h"

#include <QTest>

#include <gtest/gtest.h>

// A test with a registry of its own, which holds the endpoint.
class CloudRegistryTest : public ::testing::Test
{
private:
    TempRegistry m_cloudRegistry;
};

// A suite that talks to one loopback server (its certificates take a while
// to make); every test starts with the server behaving, no handler, the
// compression switches on and calls trusted to it. `Base` is the suite's
// other fixture (a database, a data module), with a registry of the test's
// own, where the endpoint is written.
template <class Base = CloudRegistryTest>
class CloudServerFixture : public Base
{
protected:
    static void SetUpTestSuite()
    {
        Base::SetUpTestSuite();
        server = new CloudTestServer;
        if (!server->start()) {
            startError = server->error();
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        Base::TearDownTestSuite();
    }
    void SetUp() override
    {
        Base::SetUp();
        ASSERT_NE(server, nullptr) << qPrintable(startError);
        CloudClient().Compression.setAll(true);
        server->calls.clear();
        server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
        server->setHandler({});
        server->setRawAnswer({});
        server->release();
        endpoint(20);
    }
    void TearDown() override
    {
        CloudClient().Compression.setAll(true);
        Base::TearDown();
    }

    // The settings of the cloud's endpoint: this server, trusted or not, and
    // the time limit of a call in seconds.
    static void endpoint(int timeoutSeconds, bool trusted = true)
    {
        const QString key = QStringLiteral("Cloud");
        RegWriteSubkeyStr(key, QStringLiteral("Url"), server->url().toString());
        RegWriteSubkeyStr(key, QStringLiteral("CaFile"), trusted ? server->caFile() : QString());
        RegWriteSubkeyInt(key, QStringLiteral("Timeout"), timeoutSeconds);
    }

    // Waits, within a deadline, until the calls a test started have come
    // back (`idle` holds).
    template <typename Idle>
    static bool settled(Idle idle)
    {
        return QTest::qWaitFor(idle, 30000);
    }

    static inline CloudTestServer *server = nullptr;
    static inline QString startError;
};

using CloudServerTest = CloudServerFixture<>;
