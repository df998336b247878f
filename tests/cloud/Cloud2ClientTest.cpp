/*
 * Checks the client of the Cloud2 service against a local test server, and the storing of its
 * login. Each wrapper turns its arguments and the shared CloudClient().Session into a SOAP call;
 * the tests set an answer with reply, make the call, then look at the request the server recorded
 * or at the value returned. Some wrappers return their answer directly, while the package and Nstr
 * calls finish later through a callback, which the fixture's helpers wait for. The session
 * outlives a single test, so both fixtures clear it when they finish. The login tests need no
 * server and use a temporary home and registry instead.
 */
#include "cloud/Cloud2Client.h"
#include "core/Messages.h"
#include "core/SecretStore.h"
#include "core/Consts.h"
#include "tests/cloud/CloudServerTest.h"
#include "tests/core/TempHome.h"
#include "tests/support/TempRegistry.h"

#include <gtest/gtest.h>

namespace {

// Connects the wrappers to the test server with a filled session. The static helpers hide the
// waiting, so a test can use a callback call as if it returned its result.
class Cloud2 : public CloudServerTest
{
protected:
    void SetUp() override
    {
        CloudServerTest::SetUp();
        // The values are easy to tell apart, so a parameter filled from the wrong field shows up
        // in the lists below. In order they are sent as guid_work, prg_ver, user_name, pass,
        // guid_db and code_name.
        CloudClient().Session = {QStringLiteral("{WORK}"), QStringLiteral("4.1.0.7"), QStringLiteral("+7(912)345-6789"),
                         QStringLiteral("секрет"), QStringLiteral("{DB}"), QStringLiteral("zavod")};
    }
    void TearDown() override
    {
        // The session is shared state and has to be emptied, or the next test in the process would
        // start with this login.
        CloudClient().Session = {};
        CloudServerTest::TearDown();
    }

    // The package calls' end, waited for; each returns before it.
    template <typename T, typename Start>
    static CloudResult<T> awaited(Start start)
    {
        // Stays empty until the callback runs, which lets the code below tell "not ended yet" from
        // an end that carries a failure.
        std::optional<CloudResult<T>> result;
        start([&](const CloudResult<T> &end) { result = end; });
        // A callback that ran inside start would already have filled the result, so this proves
        // that the call does not block its caller.
        EXPECT_FALSE(result.has_value()) << "the call returns before its end";
        // If the end does not come, the caller gets a failure with its own text, so the test goes
        // on to report it instead of reading an empty optional.
        if (!settled([&] { return result.has_value(); }))
            return CloudResult<T>::failure(QStringLiteral("no end"));
        return *result;
    }
    static CloudResult<int> packSend(const QByteArray &data, const TQXCloud2_PacketInfo &info)
    {
        // The session parameters are not passed here; Cloud2PackSend takes them from the client it
        // is given.
        return awaited<int>([&](CloudDone<int> done) { Cloud2PackSend(CloudClient(), data, info, nullptr, done); });
    }
    static CloudResult<QList<int>> packList()
    {
        return awaited<QList<int>>([](CloudDone<QList<int>> done) { Cloud2PackGetList(CloudClient(), nullptr, done); });
    }
    static CloudResult<TQXCloud2_PacketInfo> packLoad(int id)
    {
        return awaited<TQXCloud2_PacketInfo>(
            [&](CloudDone<TQXCloud2_PacketInfo> done) { Cloud2PackLoad(CloudClient(), id, nullptr, done); });
    }
    static CloudResult<int> sendNstr(const QByteArray &data)
    {
        return awaited<int>([&](CloudDone<int> done) { Cloud2SendNstr(CloudClient(), data, nullptr, done); });
    }
    static CloudResult<QByteArray> getNstr()
    {
        return awaited<QByteArray>([](CloudDone<QByteArray> done) { Cloud2GetNstrByCodename(CloudClient(), nullptr, done); });
    }
    static CloudResult<int> packSetStatus(const QString &guid)
    {
        return awaited<int>([&](CloudDone<int> done) { Cloud2PackSetStatus(CloudClient(), guid, nullptr, done); });
    }

    // Answers every call with this result.
    static void reply(const SoapValue &result)
    {
        // The result is captured by value because the server keeps the handler after reply has
        // returned.
        server->setHandler([result](const CloudTestServer::Call &) -> std::optional<SoapValue> { return result; });
    }
    // The parameters of the last call as name=text, in order.
    static QStringList sent()
    {
        // Simple parameters are listed with their text and records with their type name, for
        // example id_pack=15 but company=NS2:TQXCloud2_Company.
        QStringList list;
        // Without a recorded call the list stays empty, since last() needs a non-empty list.
        if (!server->calls.isEmpty())
            for (const SoapValue &v : server->calls.last().request.children)
                list.append(v.name + u'=' + (v.children.isEmpty() ? v.text : v.type));
        return list;
    }
};

TEST_F(Cloud2, EveryOperationSendsItsParametersInOrder)
{
    // One integer answers all the operations, even those that expect a list or a record. That is
    // enough here, because only the requests are examined.
    reply(SoapValue::integer({}, 0));
    TQXCloud2_PacketInfo info{QStringLiteral("ignored"), 12, 3, 0, QStringLiteral("{P}")};
    // Each row holds a call, the operation name and the parameters in the order sent. The order is
    // not uniform: SendNstr starts with prg_ver and ends with guid_work. Binary data travels as
    // base64, so zip becomes emlw and pack becomes cGFjaw==. The session's zavod goes out in upper
    // case as code_name, and PackSetStatus adds the new status 1 by itself.
    const struct
    {
        std::function<void()> call;
        QString operation;
        QStringList parameters;
    } cases[] = {
        {[] { QXCloud2_TryLogin(QStringLiteral("u"), QStringLiteral("p")); }, QStringLiteral("QXCloud2_TryLogin"),
         {"guid_work={WORK}", "prg_ver=4.1.0.7", "user_name=u", "pass=p"}},
        {[] { QXCloud2_Register(QStringLiteral("u")); }, QStringLiteral("QXCloud2_Register"),
         {"guid_work={WORK}", "prg_ver=4.1.0.7", "user_name=u"}},
        {[] { QXCloud2_ResetPassword(QStringLiteral("u")); }, QStringLiteral("QXCloud2_ResetPassword"),
         {"guid_work={WORK}", "prg_ver=4.1.0.7", "user_name=u"}},
        {[] { QXCloud2_UpdateCompany(QStringLiteral("u"), QStringLiteral("p"), {}); }, QStringLiteral("QXCloud2_UpdateCompany"),
         {"guid_work={WORK}", "prg_ver=4.1.0.7", "user_name=u", "pass=p", "company=NS2:TQXCloud2_Company"}},
        {[] { sendNstr("zip"); }, QStringLiteral("QXCloud2_SendNstr"),
         {"prg_ver=4.1.0.7", "nstr=emlw", "user_name=+7(912)345-6789", "pass=секрет", "guid_db={DB}", "guid_work={WORK}"}},
        {[] { QXCloud2_GetNstrVerByCodename(); }, QStringLiteral("QXCloud2_GetNstrVerByCodename"),
         {"guid_work={WORK}", "prg_ver=4.1.0.7", "code_name=ZAVOD", "guid_db={DB}"}},
        {[] { getNstr(); }, QStringLiteral("QXCloud2_GetNstrByCodename"),
         {"guid_work={WORK}", "prg_ver=4.1.0.7", "code_name=ZAVOD", "guid_db={DB}"}},
        {[&] { packSend("pack", info); }, QStringLiteral("QXCloud2_PackSend"),
         {"guid_work={WORK}", "prg_ver=4.1.0.7", "user_name=+7(912)345-6789", "pass=секрет", "guid_db={DB}",
          "pack_data=cGFjaw==", "pack_info=NS2:TQXCloud2_PacketInfo"}},
        {[] { packList(); }, QStringLiteral("QXCloud2_PackGetList"),
         {"guid_work={WORK}", "prg_ver=4.1.0.7", "user_name=+7(912)345-6789", "pass=секрет", "guid_db={DB}"}},
        {[] { packLoad(15); }, QStringLiteral("QXCloud2_PackLoad"),
         {"guid_work={WORK}", "prg_ver=4.1.0.7", "user_name=+7(912)345-6789", "pass=секрет", "guid_db={DB}", "id_pack=15"}},
        {[] { packSetStatus(QStringLiteral("{P}")); }, QStringLiteral("QXCloud2_PackSetStatus"),
         {"guid_work={WORK}", "prg_ver=4.1.0.7", "user_name=+7(912)345-6789", "pass=секрет", "guid_db={DB}",
          "pack_guid={P}", "id_status_new=1"}},
        {[] { GetInformations(QStringLiteral("<x/>")); }, QStringLiteral("GetInformations"), {"send_data=<x/>"}},
        {[] {
             // Feedback gives no value at its end and has no helper in the fixture, so a flag
             // marks the end.
             bool ended = false;
             QXCloud2_Feedback(CloudClient(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                               QStringLiteral("d"), nullptr, [&](const CloudResult<std::monostate> &) { ended = true; });
             // Waiting here makes sure the request has been recorded before the loop counts the
             // calls.
             settled([&] { return ended; });
         },
         QStringLiteral("QXCloud2_Feedback"), {"ProgName=a", "GUID=b", "text=c", "MsgTxt=d"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.operation));
        // Emptied for each row, so the count of one proves that the wrapper makes a single request
        // and that calls[0] belongs to this row.
        server->calls.clear();
        c.call();
        ASSERT_EQ(server->calls.size(), 1);
        EXPECT_EQ(server->calls[0].request.name, c.operation);
        // The quotation marks are part of the header value.
        EXPECT_EQ(server->calls[0].soapAction, QStringLiteral("\"urn:IQXCloud2Intf-IIQXCloud2#") + c.operation + u'"');
        EXPECT_EQ(sent(), c.parameters);
    }
}

TEST_F(Cloud2, TheCompanyRecordTravelsWholeBothWays)
{
    // The record uses what is easily lost on the way: markup characters in a name, XML inside a
    // text field, negative numbers, fractions, both boolean values, empty dates and nested lists
    // with one or two items.
    TQXCloud2_Company company;
    company.id_company = 5;
    company.code_name = QStringLiteral("ZAVOD");
    company.name = QStringLiteral("Окна & двери <Север>");
    company.NSTR_VER = 9;
    // Times are given in UTC and whole seconds, so the final comparison does not depend on the
    // local time zone.
    company.NSTR_DATATIME = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    company.CompanyDeps = {{1, 2, 3, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), 1.15, QStringLiteral("+7(900)000-0001"),
                            true, false, 2, QStringLiteral("дилер")}};
    company.CompanyDB = {{-1, 4, QStringLiteral("{DB}"), QStringLiteral("Склад"), QStringLiteral("{W}"), {}, {},
                          QStringLiteral("<db vid=\"1\"/>")}};
    company.CompanyCondition = {{1, 1, 1, 0, 0, 0, 0, true, false, {}, {}, 0.5, QStringLiteral("Входящие настройки"), 4},
                                {2, 2, -1, 0, 0, 0, 0, false, true, {}, {}, 1, QStringLiteral("Исходящие пакеты"), 4}};
    reply(SoapValue::integer({}, 0));
    EXPECT_EQ(QXCloud2_UpdateCompany(QStringLiteral("u"), QStringLiteral("p"), company), 0);
    ASSERT_EQ(server->calls.size(), 1);
    // Copied out of the recorded request, because it becomes the answer of the next call.
    const SoapValue record = server->calls[0].request.child(QStringLiteral("company"));
    EXPECT_EQ(record.child(QStringLiteral("CompanyCondition")).itemType, u"NS2:TQXCloud2_Condition");

    // The server now returns the very record the client wrote, so writer and reader are checked
    // against each other: a field that only one of them handles makes the comparison fail.
    reply(record);
    const std::optional<TQXCloud2_Company> back = QXCloud2_Login(QStringLiteral("u"), QStringLiteral("p"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, company);

    // A login without a company.
    reply(SoapValue{QString(), QString(), QString(), QString(), {}, true});
    // The answer is marked by the last field of SoapValue, which is true here and false in the
    // answers that carry data. The result must be an empty optional, not a company with blank
    // fields.
    EXPECT_FALSE(QXCloud2_Login(QStringLiteral("u"), QStringLiteral("p")).has_value());
}

TEST_F(Cloud2, WrappersGiveTheAnswerOrTheReasonOfTheFailure)
{
    // An empty text is a valid answer with no packages. One bad entry spoils the whole list: 12,x
    // fails instead of giving just 12.
    for (const auto &[text, ok, ids] : std::initializer_list<std::tuple<const char *, bool, QList<int>>>{
             {"12,15,20", true, {12, 15, 20}}, {"", true, {}}, {"12,x", false, {}}}) {
        reply(SoapValue::string({}, QString::fromLatin1(text)));
        const CloudResult<QList<int>> list = packList();
        ASSERT_EQ(list.ok(), ok) << text;
        if (ok)
            EXPECT_EQ(*list, ids) << text;
        else
            EXPECT_EQ(list.error(), msg(MsgId::CloudServerError)) << text;
    }

    // The archive has bytes below the space character, so it travels as base64 and the wrapper
    // must return it decoded.
    reply(SoapValue::string({}, QString::fromLatin1(QByteArrayLiteral("PK\x03\x04 archive").toBase64())));
    EXPECT_EQ(getNstr().value(), QByteArrayLiteral("PK\x03\x04 archive"));
    reply(SoapValue::integer({}, 7));
    EXPECT_EQ(sendNstr("zip").value(), 7);
    reply(SoapValue{QStringLiteral("r"), QStringLiteral("NS2:TQXCloud2_NstrVer"), {}, {},
                    {SoapValue::integer(QStringLiteral("version"), 8), SoapValue::real(QStringLiteral("koeff"), 1.2)}, false});
    const TQXCloud2_NstrVer ver = QXCloud2_GetNstrVerByCodename();
    EXPECT_EQ(ver.version, 8);
    EXPECT_DOUBLE_EQ(ver.koeff, 1.2);

    // A package is sent with its bytes in pack_data and an empty pack_body.
    reply(SoapValue::integer({}, 0));
    // The stale body given here must not reach the server; the bytes passed as data are what
    // counts.
    EXPECT_EQ(packSend("bytes", {QStringLiteral("stale"), 3, 1, 0, QStringLiteral("{G}")}).value(), 0);
    const SoapValue info = server->calls.last().request.child(QStringLiteral("pack_info"));
    EXPECT_EQ(info.child(QStringLiteral("pack_body")).text, QString());
    EXPECT_EQ(info.child(QStringLiteral("pack_guid")).text, u"{G}");

    // The three numbers differ, so a mix-up of nstr_ver, depno and depno_new would be noticed. The
    // body stays base64 text in the result: QUJD is ABC encoded, and packLoad does not decode it.
    reply(SoapValue{QStringLiteral("r"), QStringLiteral("NS2:TQXCloud2_PacketInfo"), {}, {},
                    {SoapValue::string(QStringLiteral("pack_body"), QStringLiteral("QUJD")),
                     SoapValue::integer(QStringLiteral("nstr_ver"), 3), SoapValue::integer(QStringLiteral("depno"), 2),
                     SoapValue::integer(QStringLiteral("depno_new"), 4), SoapValue::string(QStringLiteral("pack_guid"), QStringLiteral("{G}"))},
                    false});
    EXPECT_EQ(packLoad(1).value(), (TQXCloud2_PacketInfo{QStringLiteral("QUJD"), 3, 2, 4, QStringLiteral("{G}")}));

    // The service unreachable or failing: every wrapper fails with the
    // transport's or the service's words, never with an answer.
    for (auto misbehaviour : {CloudTestServer::Misbehaviour::Fault, CloudTestServer::Misbehaviour::Drop,
                              CloudTestServer::Misbehaviour::Garbage}) {
        SCOPED_TRACE(int(misbehaviour));
        CloudClient().Compression.Cloud2 = true;
        server->setMisbehaviour(misbehaviour);
        // Each helper waits for its end, so the six calls run one after another under the same
        // misbehaviour.
        const QStringList reasons{packSetStatus(QStringLiteral("{G}")).error(), packLoad(1).error(),
                                  packList().error(), packSend("bytes", {}).error(),
                                  getNstr().error(), sendNstr("zip").error()};
        for (const QString &reason : reasons)
            EXPECT_FALSE(reason.isEmpty());
        // The six reasons must be identical, so the wording depends on what went wrong and not on
        // which wrapper met it.
        EXPECT_EQ(reasons.count(reasons.first()), reasons.size()) << reasons.join(u'|').toStdString();
    }
}

TEST(Cloud2ErrorTexts, CodesMapToTheirTexts)
{
    // Code 0 is the one that returns the text passed in; the codes below it have fixed texts of
    // their own.
    EXPECT_EQ(Cloud2ErrorText(0, QStringLiteral("Вход одобрен")), u"Вход одобрен");
    EXPECT_EQ(Cloud2ErrorText(1, {}), u"Не найдена компания в справочнике");
    EXPECT_EQ(Cloud2ErrorText(2, {}), u"Не правильный пароль или имя пользователя");
    EXPECT_EQ(Cloud2ErrorText(3, {}), u"Такая компания уже существует");
    EXPECT_EQ(Cloud2ErrorText(4, {}), u"Ошибка отправки сообщения");
    EXPECT_EQ(Cloud2ErrorText(5, {}), u"Не корректная строка с номером телефона");
    EXPECT_EQ(Cloud2ErrorText(6, {}), u"Внутренняя ошибка");
    EXPECT_EQ(Cloud2ErrorText(1000, {}), u"Наберитесь терпения, смс уже в пути");
    // A code without a text of its own still gives a message, and the number in it tells the user
    // which code came.
    EXPECT_EQ(Cloud2ErrorText(7, {}), u"Неизвестная ошибка (7), обновите программу");
}

// Works on storage alone, so it takes the temporary home and registry but no server. Its TearDown
// empties the shared session that loading fills.
class Cloud2Login : public TempHome
{
protected:
    void TearDown() override
    {
        CloudClient().Session = {};
        TempHome::TearDown();
    }
    TempRegistry m_registry;
};

TEST_F(Cloud2Login, ThePasswordIsStoredSealedAndReadBack)
{
    // Nothing is stored yet, so this shows the defaults: the user name is a blank phone number
    // mask and the password is empty.
    LoadCloud2Login();
    EXPECT_EQ(CloudClient().Session.user_name, u"7(   )   -    ");
    EXPECT_EQ(CloudClient().Session.pass, QString());

    CloudClient().Session.user_name = QStringLiteral("+7(912)345-6789");
    CloudClient().Session.pass = QStringLiteral("секрет");
    ASSERT_TRUE(SaveCloud2Login());
    // The session is emptied between saving and loading; otherwise the values still in memory
    // would satisfy the checks even if nothing had been stored.
    CloudClient().Session = {};
    LoadCloud2Login();
    EXPECT_EQ(CloudClient().Session.user_name, u"+7(912)345-6789");
    EXPECT_EQ(CloudClient().Session.pass, u"секрет");

    // Reads the raw registry text past LoadCloud2Login, which would hand back the opened password.
    // The stored form must be recognised as sealed and must not contain the password as plain
    // text.
    const QString stored = RegReadSubkeyStr(QStringLiteral("Cloud2"), QStringLiteral("Pass"), QString());
    EXPECT_TRUE(IsSealedSecret(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("секрет")));
}

} // namespace
