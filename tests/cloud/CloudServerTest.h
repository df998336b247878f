#pragma once

#include "cloud/CloudTransport.h"
#include "tests/cloud/CloudTestServer.h"

#include <gtest/gtest.h>

// A suite that talks to one loopback server (its certificates take a while
// to make); every test starts with the server behaving, no handler, the
// compression switches on and calls trusted to it.
class CloudServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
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
    }
    void SetUp() override
    {
        ASSERT_NE(server, nullptr) << qPrintable(startError);
        Cloud2Compression = OrdersCompression = TasksCompression = true;
        server->calls.clear();
        server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
        server->setHandler({});
        endpoint(20000);
    }
    void TearDown() override { Cloud2Compression = OrdersCompression = TasksCompression = true; }

    static void endpoint(int timeoutMs, bool trusted = true)
    {
        SetCloudEndpoint({server->url(), trusted ? server->caFile() : QString(), timeoutMs});
    }

    static inline CloudTestServer *server = nullptr;
    static inline QString startError;
};
