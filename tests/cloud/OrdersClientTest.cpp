/*
 * Calls the order service's client functions against a local test server and checks both what goes
 * out and what comes back. Each test first sets the server's answer or misbehaviour, then makes
 * the call, then looks at the last recorded request or at the caller's buffer. The result codes
 * are kept apart: OrdersDone for an answer of true, OrdersRefused for false, OrdersFailed when no
 * usable answer came.
 */
#include "cloud/OrdersClient.h"
#include "tests/cloud/CloudServerTest.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

const QString Login = QStringLiteral("+7(912)345-6789");
const QString Pass = QStringLiteral("секрет");

// The size is given apart from the bytes, so that a test can state one that does not match them.
SoapValue stream(const char *name, const QByteArray &bytes, qsizetype size)
{
    return {QString::fromLatin1(name), QStringLiteral("NS2:TStreamContainer"), {}, {},
            {SoapValue::bytes(QStringLiteral("Storage"), bytes), SoapValue::integer(QStringLiteral("Size"), size)}, false};
}

class Orders : public CloudServerTest
{
protected:
    // Answers `answer`, with the out container `name` holding `bytes`.
    static void reply(bool answer, const char *name = nullptr, const QByteArray &bytes = {}, qsizetype size = -1)
    {
        // The handler runs after reply has returned, so it captures by copy. The name is copied as
        // a pointer only and has to outlive the handler, as the literals passed here do. A
        // negative size stands for the real one.
        server->setHandler([=](const CloudTestServer::Call &) -> CloudTestServer::Reply {
            QList<SoapValue> outs;
            if (name)
                outs.append(stream(name, bytes, size < 0 ? bytes.size() : size));
            return {SoapValue::boolean({}, answer), outs};
        });
    }
    // Needs at least one recorded call, and refers into that record, so it is read before the next
    // call is made.
    static const SoapValue &sent(const char *name)
    {
        return server->calls.last().request.child(QString::fromLatin1(name));
    }
    static QByteArray sentBytes(const char *name)
    {
        return QByteArray::fromBase64(sent(name).child(QStringLiteral("Storage")).text.toLatin1());
    }
};

TEST_F(Orders, SendersCarryTheHashAndTheirPayload)
{
    reply(true);
    const struct
    {
        std::function<int()> call;
        const char *operation;
        const char *container;
    } cases[] = {
        {[] { return OrdersSendSprBlanks(Login, Pass, "<QXCloud2/>"); }, "SendSprBlanks", "SprStream"},
        {[] { return OrdersSendCancelled(Login, Pass, "<QXCloud2/>"); }, "SendCancelled", "DocsStream"},
        {[] { return OrdersSendDeps(Login, Pass, "<QXCloud2/>"); }, "SendDeps", "DepsStream"},
        {[] { return OrdersAcceptNewDocs(Login, Pass, "<QXCloud2/>"); }, "AcceptNewDocs", "DocsStream"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(c.call(), OrdersDone);
        const SoapValue &request = server->calls.last().request;
        EXPECT_EQ(request.name, QString::fromLatin1(c.operation));
        // Exactly three parts are expected: login, password and container.
        ASSERT_EQ(request.children.size(), 3);
        EXPECT_EQ(request.children[0].name, u"Login");
        EXPECT_EQ(request.children[0].text, Login);
        EXPECT_EQ(request.children[1].name, u"Password");
        // What travels as the password is a hash over login, colon and password; the plain
        // password must not appear anywhere in the envelope.
        EXPECT_EQ(request.children[1].text, OrdersPasswordHash(Login + u':' + Pass));
        EXPECT_FALSE(server->calls.last().envelope.contains(Pass));
        EXPECT_EQ(sentBytes(c.container), "<QXCloud2/>");
        // The size counts the raw bytes, 11 for "<QXCloud2/>", and not the longer Base64 text.
        EXPECT_EQ(sent(c.container).child(QStringLiteral("Size")).toInt(), 11);
    }

    // Filling variants: lines ended by CR LF, in Windows-1251.
    EXPECT_EQ(OrdersSendSprConsts(Login, Pass, 0, {QStringLiteral("4М1-16-4М1"), QStringLiteral("Сэндвич")}), OrdersDone);
    EXPECT_EQ(sent("Sort").text, u"0");
    // The last line is ended by CR LF too. The literal is split after \xcc because the digit 1
    // would otherwise join the escape.
    EXPECT_EQ(sentBytes("ConstStream"), QByteArray("4\xcc" "1-16-4\xcc" "1\r\n\xd1\xfd\xed\xe4\xe2\xe8\xf7\r\n"));

    // The service was reached and said no, which must not look like a failed connection.
    reply(false);
    EXPECT_EQ(OrdersSendDeps(Login, Pass, "x"), OrdersRefused);
}

TEST_F(Orders, ReceiversCopyBackOnlyWhatTheServiceGaveOnTrue)
{
    const QByteArray docs = "<QXCloud2><DOC_ACC_ZAG id_doc=\"5\"/></QXCloud2>";
    const struct
    {
        std::function<int(QByteArray &)> call;
        const char *container;
    } cases[] = {
        {[](QByteArray &s) { return OrdersReceiveNewDocs(Login, Pass, s); }, "DocsStream"},
        {[](QByteArray &s) { return OrdersReceiveDeps(Login, Pass, s); }, "DepsStream"},
        {[](QByteArray &s) { return OrdersReceiveSprBlanks(Login, Pass, s); }, "SprStream"},
    };
    // The buffer starts as "old" so that an untouched one can be told from an emptied one. An
    // answer of true replaces it, even with nothing; after false it stays, although the container
    // came filled; and a size 5 above the real one counts as a failure and leaves it alone as
    // well.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.container);
        QByteArray s = "old";
        reply(true, c.container, docs);
        EXPECT_EQ(c.call(s), OrdersDone);
        EXPECT_EQ(s, docs);
        reply(true, c.container, {}); // nothing new
        EXPECT_EQ(c.call(s), OrdersDone);
        EXPECT_EQ(s, QByteArray());
        // The step before emptied the buffer, so the mark is set again.
        s = "old";
        reply(false, c.container, docs);
        EXPECT_EQ(c.call(s), OrdersRefused);
        EXPECT_EQ(s, "old");
        reply(true, c.container, docs, docs.size() + 5); // a size that lies
        EXPECT_EQ(c.call(s), OrdersFailed);
        EXPECT_EQ(s, "old");
    }

    QStringList lines{QStringLiteral("old")};
    reply(true, "ConstStream", QByteArray("\xd1\xfd\xed\xe4\xe2\xe8\xf7\r\n4M1\r\n"));
    EXPECT_EQ(OrdersReceiveSprConsts(Login, Pass, QStringLiteral("zavod"), 0, lines), OrdersDone);
    // The old line is replaced, not added to, and the closing CR LF makes no empty third line.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Сэндвич"), QStringLiteral("4M1")}));
    // The code name is sent in capitals; an empty one is sent empty.
    EXPECT_EQ(sent("Codename").text, u"ZAVOD");
    EXPECT_EQ(OrdersReceiveSprConsts(Login, Pass, QString(), 0, lines), OrdersDone);
    EXPECT_EQ(sent("Codename").text, QString());
}

TEST_F(Orders, AnUnreachableServiceGivesTheFailureCodeEverywhere)
{
    // From here on the server drops the calls, so all nine functions have to report the failure
    // themselves.
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Drop);
    QByteArray s = "old";
    QStringList lines{QStringLiteral("old")};
    EXPECT_EQ(OrdersSendSprConsts(Login, Pass, 0, {}), OrdersFailed);
    EXPECT_EQ(OrdersSendSprBlanks(Login, Pass, "x"), OrdersFailed);
    EXPECT_EQ(OrdersSendCancelled(Login, Pass, "x"), OrdersFailed);
    EXPECT_EQ(OrdersSendDeps(Login, Pass, "x"), OrdersFailed);
    EXPECT_EQ(OrdersAcceptNewDocs(Login, Pass, "x"), OrdersFailed);
    EXPECT_EQ(OrdersReceiveNewDocs(Login, Pass, s), OrdersFailed);
    EXPECT_EQ(OrdersReceiveDeps(Login, Pass, s), OrdersFailed);
    EXPECT_EQ(OrdersReceiveSprBlanks(Login, Pass, s), OrdersFailed);
    EXPECT_EQ(OrdersReceiveSprConsts(Login, Pass, QString(), 0, lines), OrdersFailed);
    EXPECT_EQ(s, "old");
    EXPECT_EQ(lines, QStringList{QStringLiteral("old")});
    // A null cursor means that no override is left on Qt's stack: a failed call must not leave a
    // wait cursor behind.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
