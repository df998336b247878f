#include "cloud/CloudTransport.h"
#include "core/Messages.h"
#include "tests/cloud/CloudServerTest.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <QThread>
#include <QPointer>
#include <QScopeGuard>

#include <functional>
#include <memory>

#include <sys/resource.h>
#include <zlib.h>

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
            CloudClient().Compression[service] = compression;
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
            EXPECT_EQ(CloudClient().Compression[service].load(), compression);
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
        int timeout; // seconds
        QString expected; // the text the error starts with
    } cases[] = {
        {M::Silent, 1, unreachable + QStringLiteral(" (") + msg(MsgId::CloudTimeout) + u')'},
        {M::Fault, 20, serverError + QStringLiteral(": Сбой службы")},
        {M::Drop, 20, unreachable + QStringLiteral(" (")},
        {M::Garbage, 20, serverError},
        {M::LongerLength, 20, unreachable + QStringLiteral(" (")},
        {M::ShorterLength, 20, serverError},
        {M::NotFound, 20, QStringLiteral("Not Found (404) - '") + url + u'\''},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.misbehaviour));
        CloudClient().Compression.Cloud2 = true;
        server->setMisbehaviour(c.misbehaviour);
        endpoint(c.timeout);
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

// A zlib stream standing for `size` zero bytes, made without deflating them
// all: after a full flush the compressor starts afresh, so one flushed
// megabyte stands for every other. Its end is left off: a reader that gets
// that far has already failed.
QByteArray zeroBomb(qint64 size)
{
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray block(qsizetype(deflateBound(&z, uLong(zeros.size()))) + 64, Qt::Uninitialized);
    const auto flushed = [&] {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = uInt(zeros.size());
        z.next_out = reinterpret_cast<Bytef *>(block.data());
        z.avail_out = uInt(block.size());
        deflate(&z, Z_FULL_FLUSH);
        return block.left(block.size() - qsizetype(z.avail_out));
    };
    QByteArray out = flushed(); // the header and the first megabyte
    const QByteArray megabyte = flushed();
    EXPECT_EQ(flushed(), megabyte);
    deflateEnd(&z);
    for (qint64 done = 1 << 20; done < size; done += 1 << 20)
        out += megabyte;
    return out;
}

qint64 peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

TEST_F(Transport, AnAnswerPastItsBoundsIsRefusedByNameWithoutBeingHeld)
{
    // One entity of 4,000 characters referenced 200,000 times: 604 KB that
    // would expand to 800 million characters.
    QByteArray entities;
    for (int i = 0; i < 200000; ++i)
        entities += "&a;";
    const QByteArray entityAnswer =
        "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY a \"" + QByteArray(4000, 'x') +
        "\">]><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
        "<NS1:QXCloud2_RegisterResponse xmlns:NS1=\"urn:IQXCloud2Intf-IIQXCloud2\"><return>" +
        entities + "</return></NS1:QXCloud2_RegisterResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    ASSERT_EQ(entityAnswer.size() / 1000, 604);
    // Two million empty elements in 12 MB: each would be held as a value of
    // its own, twenty-five times its bytes. Their names differ, so that the
    // answer packs no better than answers do.
    QByteArray crowded;
    QRandomGenerator names(7);
    for (int i = 0; i < 2000000; ++i) {
        crowded += '<';
        for (int letter = 0; letter < 3; ++letter)
            crowded += char('a' + names.bounded(26));
        crowded += "/>";
    }
    const QByteArray crowdedAnswer =
        "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<SOAP-ENV:Body><NS1:QXCloud2_RegisterResponse xmlns:NS1=\"urn:IQXCloud2Intf-IIQXCloud2\"><return>" +
        crowded + "</return></NS1:QXCloud2_RegisterResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const QByteArray bomb = zeroBomb(qint64(4) << 30);
    ASSERT_EQ(bomb.size() >> 20, 4) << bomb.size();

    using M = CloudTestServer::Misbehaviour;
    const struct
    {
        const char *name;
        M misbehaviour;
        QByteArray answer;
        QString expected;
    } cases[] = {
        {"endless body", M::Flood, {}, msgFormat(MsgId::CloudAnswerTooLarge, 64)},
        {"4 MB inflating to 4 GiB", M::None, bomb, msgFormat(MsgId::CloudAnswerUnpackedTooLarge, 128)},
        {"604 KB with an entity", M::None, CloudTestServer::encode(CloudService::Cloud2, true, entityAnswer),
         msg(MsgId::CloudAnswerDtd)},
        {"12 MB of empty elements", M::None, CloudTestServer::encode(CloudService::Cloud2, true, crowdedAnswer),
         msg(MsgId::CloudAnswerCrowded)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->setMisbehaviour(c.misbehaviour);
        server->setRawAnswer(c.answer);
        EXPECT_EQ(failure(), c.expected);
        // The answer inflated or was cut off: it did not fail to inflate.
        EXPECT_TRUE(CloudClient().Compression.Cloud2);
    }
    // Reading stopped at the bound; the server would have gone on for ever.
    // Over the loopback the network's thread reads on at memory speed until
    // the window's thread takes the progress report that cuts the answer
    // off, the longer the busier the machine: the margin allows for that.
    EXPECT_LT(server->flooded(), MaxCloudReplySize + (qint64(256) << 20));
    // Room for a sanitizer's own; an answer held whole would take gigabytes.
    EXPECT_LT(peakMegabytes(), 1536);
}

TEST_F(Transport, AServerOutsideTheTrustedAuthoritiesIsRefused)
{
    endpoint(20, false);
    const QString text = failure();
    EXPECT_TRUE(text.startsWith(msg(MsgId::CloudServiceUnreachable))) << qPrintable(text);
    EXPECT_TRUE(server->calls.isEmpty());
}

TEST_F(Transport, TheCallersThreadKeepsItsEventsAndCancellingEndsTheCall)
{
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Silent);
    endpoint(600);
    TCloudCalls calls;
    CloudClient().Follow(&calls);
    const auto unfollow = qScopeGuard([] { CloudClient().Follow(nullptr); });
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 5)
            calls.Cancel(); // the program closes during the call
    });
    ticker.start(10);
    const QString text = failure();
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(text.startsWith(msg(MsgId::CloudServiceUnreachable))) << qPrintable(text);
    // Closing refuses new calls at once.
    server->calls.clear();
    EXPECT_EQ(failure(), msg(MsgId::CloudServiceUnreachable));
    EXPECT_TRUE(server->calls.isEmpty());
    calls.Allow();
    server->setMisbehaviour(CloudTestServer::Misbehaviour::None);
    EXPECT_EQ(failure(), QString());
}

TEST_F(Transport, ACallReturnsAtOnceAndItsEndComesOnTheCallersThread)
{
    server->setHandler([](const CloudTestServer::Call &call) -> std::optional<SoapValue> {
        return SoapValue::integer(QString(), call.request.child(QStringLiteral("n")).toInt() + 1);
    });
    TCloudClient &client = CloudClient();
    int ends = 0;
    int answer = 0;
    QThread *endThread = nullptr;
    client.Post(
        CloudService::Tasks, QStringLiteral("Next"), {SoapValue::integer(QStringLiteral("n"), 41)},
        [&](bool ok, const SoapValue &response, const QString &error) {
            ++ends;
            EXPECT_TRUE(ok) << qPrintable(error);
            answer = response.child(QStringLiteral("return")).toInt();
            endThread = QThread::currentThread();
        });
    EXPECT_EQ(ends, 0) << "the call returned before its end";
    EXPECT_EQ(client.Running(), 1);
    ASSERT_TRUE(settled([&] { return ends > 0; }));
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(endThread, QThread::currentThread());
    EXPECT_EQ(client.Running(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Transport, ACallWhoseContextGoesEndsUnheard)
{
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Silent);
    endpoint(600);
    const struct
    {
        const char *what;
        std::function<void(TCloudClient &, std::unique_ptr<QObject> &)> leave;
    } cases[] = {
        {"the context is destroyed", [](TCloudClient &, std::unique_ptr<QObject> &context) { context.reset(); }},
        {"the context's calls are aborted",
         [](TCloudClient &client, std::unique_ptr<QObject> &context) { client.Abort(context.get()); }},
        {"the client is destroyed", [](TCloudClient &client, std::unique_ptr<QObject> &) { delete &client; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server->calls.clear();
        // A client of the test's own, so that destroying it leaves the
        // thread's client alone.
        auto *client = new TCloudClient(QCoreApplication::instance());
        QPointer<TCloudClient> alive(client);
        auto context = std::make_unique<QObject>();
        bool heard = false;
        client->Post(
            CloudService::Cloud2, QStringLiteral("Never"), {},
            [&heard](bool, const SoapValue &, const QString &) { heard = true; }, context.get());
        ASSERT_TRUE(settled([] { return server->calls.size() == 1; })) << "the request reached the server";
        c.leave(*client, context);
        EXPECT_TRUE(settled([&] { return !alive || alive->Running() == 0; }));
        // Events after the end deliver nothing either.
        QCoreApplication::processEvents();
        EXPECT_FALSE(heard);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        delete alive.data();
    }
}

} // namespace
