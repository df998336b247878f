#pragma once

#include "cloud/CloudTransport.h"
#include "tests/cloud/CloudTestServer.h"

#include <QTest>

#include <gtest/gtest.h>

// A suite that talks to one loopback server (its certificates take a while
// to make); every test starts with the server behaving, no handler, the
// compression switches on and calls trusted to it. `Base` is the suite's
// other fixture (a database, a data module).
template <class Base = ::testing::Test>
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
        endpoint(20000);
    }
    void TearDown() override
    {
        CloudClient().Compression.setAll(true);
        Base::TearDown();
    }

    static void endpoint(int timeoutMs, bool trusted = true)
    {
        SetCloudEndpoint({server->url(), trusted ? server->caFile() : QString(), timeoutMs});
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
