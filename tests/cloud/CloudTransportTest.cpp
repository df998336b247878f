#include "cloud/CloudTransport.h"
#include "core/Messages.h"
#include "tests/cloud/CloudServerTest.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace {

class Transport : public CloudServerTest
{
protected:
    // The error text of a call, empty when it succeeded.
    static QString failure(CloudService service = CloudService::Cloud2)
    {
        try {
            CloudCall(service, QStringLiteral("QXCloud2_Register"),
                      {SoapValue::string(QStringLiteral("guid_work"), QStringLiteral("{W}"))});
        } catch (const CloudError &e) {
            return e.text();
        }
        return {};
    }
};

TEST_F(Transport, EachServiceRoundTripsThroughTheLoopbackServer)
{
    Qt::CursorShape cursorDuringCall = Qt::ArrowCursor;
    server->setHandler([&](const CloudTestServer::Call &call) -> std::optional<SoapValue> {
        if (QCursor *c = QGuiApplication::overrideCursor())
            cursorDuringCall = c->shape();
        return SoapValue::integer(QString(), call.request.child(QStringLiteral("n")).toInt() * 2);
    });
    for (CloudService service : {CloudService::Cloud2, CloudService::Orders, CloudService::Tasks})
        for (bool compression : {true, false}) {
            SCOPED_TRACE(int(service) * 10 + compression);
            CloudCompression(service) = compression;
            server->calls.clear();
            cursorDuringCall = Qt::ArrowCursor;
            const SoapValue r = CloudCall(service, QStringLiteral("Twice"), {SoapValue::integer(QStringLiteral("n"), 21)});
            EXPECT_EQ(r.toInt(), 42);
            EXPECT_EQ(r.type, u"xsd:int");
            ASSERT_EQ(server->calls.size(), 1);
            const CloudTestServer::Call &call = server->calls[0];
            EXPECT_EQ(call.service, service);
            EXPECT_EQ(call.compressed, compression);
            EXPECT_EQ(call.soapAction, u'"' + CloudServiceNamespace(service) + QStringLiteral("#Twice\""));
            EXPECT_EQ(call.tag, service == CloudService::Orders ? QByteArrayLiteral("LANGRU")
                                                                : QByteArray::fromHex("4c0041004e00470052005500"));
            EXPECT_EQ(cursorDuringCall, Qt::WaitCursor);
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_EQ(CloudCompression(service).load(), compression);
        }
}

TEST_F(Transport, EveryMisbehaviourEndsTheCallWithItsMessage)
{
    using M = CloudTestServer::Misbehaviour;
    const QString unreachable = msg(MsgId::CloudServiceUnreachable);
    const QString serverError = msg(MsgId::CloudServerError);
    const QString url = CloudServiceUrl(CloudService::Cloud2).toString();
    const struct
    {
        M misbehaviour;
        int timeoutMs;
        QString expected; // the text the error starts with
    } cases[] = {
        {M::Silent, 300, unreachable + QStringLiteral(" (") + msg(MsgId::CloudTimeout) + u')'},
        {M::Fault, 20000, serverError + QStringLiteral(": Сбой службы")},
        {M::Drop, 20000, unreachable + QStringLiteral(" (")},
        {M::Garbage, 20000, serverError},
        {M::LongerLength, 20000, unreachable + QStringLiteral(" (")},
        {M::ShorterLength, 20000, serverError},
        {M::NotFound, 20000, QStringLiteral("Not Found (404) - '") + url + u'\''},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.misbehaviour));
        Cloud2Compression = true;
        server->setMisbehaviour(c.misbehaviour);
        endpoint(c.timeoutMs);
        const QString text = failure();
        EXPECT_TRUE(text.startsWith(c.expected)) << qPrintable(text);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // A handler's own fault reaches the caller with its text.
    server->setMisbehaviour(M::None);
    server->setHandler([](const CloudTestServer::Call &) -> std::optional<SoapValue> {
        throw std::runtime_error("нет такой компании");
    });
    EXPECT_EQ(failure(CloudService::Orders), serverError + QStringLiteral(": нет такой компании"));
}

TEST_F(Transport, AServerOutsideTheTrustedAuthoritiesIsRefused)
{
    endpoint(20000, false);
    const QString text = failure();
    EXPECT_TRUE(text.startsWith(msg(MsgId::CloudServiceUnreachable))) << qPrintable(text);
    EXPECT_TRUE(server->calls.isEmpty());
}

TEST_F(Transport, TheCallersThreadKeepsItsEventsAndCancellingEndsTheCall)
{
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Silent);
    endpoint(600000);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 5)
            CancelCloudCalls(); // the program closes during the call
    });
    ticker.start(10);
    const QString text = failure();
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(text.startsWith(msg(MsgId::CloudServiceUnreachable))) << qPrintable(text);
    // Closing refuses new calls at once.
    server->calls.clear();
    EXPECT_EQ(failure(), msg(MsgId::CloudServiceUnreachable));
    EXPECT_TRUE(server->calls.isEmpty());
    AllowCloudCalls();
    server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
    EXPECT_EQ(failure(), QString());
}

} // namespace
