/*
 * Pins the wire format of the cloud calls from both ends. The tests build an envelope, wrap it for
 * a service and compare the bytes with literals, or hand them to the test server's decoder and
 * read the text back. The answers go the other way: they are built, compressed or chained by hand,
 * then parsed whole or as they inflate. The compression switches are state the calls change as
 * well as read, so a test that expects one outcome sets them or takes fresh ones first. The last
 * tests check which oversized, crowded or DTD-bearing answers are refused, and that the densest
 * legitimate ones still read.
 */
#include "cloud/Cloud2Scheme.h"
#include "cloud/CloudEnvelope.h"
#include "cloud/CloudTransport.h"
#include "cloud/OrdersPayloadPublish.h"
#include "cloud/QXCloud2ThreadLogin.h"
#include "cloud/Soap.h"
#include "core/Messages.h"
#include "tests/cloud/CloudTestServer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <functional>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Each test has its own compression switches, on at the start.
class Envelope : public ::testing::Test
{
protected:
    TCloudCompression m_switches;
    void TearDown() override
    {
        // The language code is held outside the fixture and outlives a test. TagsAndLengths sets
        // it to EN, and without this reset a later test expecting LANGRU would fail, depending on
        // the order of the run.
        Messages::setText(MsgId::LanguageCode, QStringLiteral("RU"));
    }
};

TEST_F(Envelope, XorChainAndBack)
{
    // The expected bytes fit each byte XORed with the one after it, and the last with the already
    // changed first: 01^02=03, 02^03=01, 03^03=00. Wrapping round to the old first byte would give
    // 02 at the end, so this value pins the order of the steps as well.
    QByteArray buffer = hex("010203");
    XorChain(buffer);
    EXPECT_EQ(buffer, hex("030100"));
    XorUnchain(buffer);
    EXPECT_EQ(buffer, hex("010203"));

    // Undoing the chain must also hold for an empty buffer, for zeros, for an even length and for
    // bytes that begin like a zlib stream.
    for (const char *text : {"", "0000", "0102", "78da0102ff80"}) {
        QByteArray b = hex(text);
        XorChain(b);
        XorUnchain(b);
        EXPECT_EQ(b, hex(text)) << text;
    }
}

TEST_F(Envelope, TagsAndLengths)
{
    const QString envelope = QStringLiteral("<a>Ж</a>");
    // Low byte first: Ж is U+0416 and goes out as 16 04. The eight characters make 16 bytes, with
    // no byte order mark in front.
    ASSERT_EQ(Utf16LeBytes(envelope), hex("3c0061003e0016043c002f0061003e00"));

    m_switches.setAll(false);
    const QByteArray cloud2 = Cloud2CompressRequest(envelope, m_switches);
    // The tag is the six letters LANGRU in UTF-16LE, hence 12 bytes. The orders service takes the
    // same letters as six single bytes.
    EXPECT_EQ(cloud2, Utf16LeBytes(envelope) + hex("4c0041004e00470052005500"));
    const QByteArray tasks = TasksWrapRequest(envelope, m_switches);
    EXPECT_EQ(tasks.size(), Utf16LeBytes(envelope).size() + 12);
    EXPECT_EQ(tasks.right(12), hex("4c0041004e00470052005500"));
    QByteArray chained = Utf16LeBytes(envelope);
    // Only the body is chained. The tag is added afterwards and stays readable, so the receiver
    // can cut it off before it undoes the chain.
    XorChain(chained);
    EXPECT_EQ(OrdersWrapRequest(envelope, m_switches), chained + QByteArrayLiteral("LANGRU"));

    // Compressed: n bytes of zlib, then the tag.
    m_switches.setAll(true);
    const QByteArray packed = ZlibCompress(Utf16LeBytes(envelope));
    // The server tells a compressed body from a plain one by this first byte. A plain envelope
    // starts with '<', which is 0x3c, so the two can't be confused.
    ASSERT_EQ(quint8(packed[0]), 0x78);
    EXPECT_EQ(Cloud2CompressRequest(envelope, m_switches).size(), packed.size() + 12);
    EXPECT_EQ(TasksWrapRequest(envelope, m_switches), packed + hex("4c0041004e00470052005500"));
    QByteArray packedChained = packed;
    // For orders the order is compress, then chain, then tag. Chaining first would leave the
    // server a body whose first byte is not 0x78 once it has undone the chain.
    XorChain(packedChained);
    EXPECT_EQ(OrdersWrapRequest(envelope, m_switches), packedChained + QByteArrayLiteral("LANGRU"));

    // A translation's code reaches the orders and tasks tags, not the company service's.
    Messages::setText(MsgId::LanguageCode, QStringLiteral("EN"));
    EXPECT_TRUE(OrdersWrapRequest(envelope, m_switches).endsWith("LANGEN"));
    EXPECT_EQ(TasksWrapRequest(envelope, m_switches).right(12), hex("4c0041004e00470045004e00"));
    // Still LANGRU: the last two letters are 52 00 55 00 although the language code is now EN.
    EXPECT_EQ(Cloud2CompressRequest(envelope, m_switches).right(12), hex("4c0041004e00470052005500"));
}

TEST_F(Envelope, ResponsesUnwrapAndAFailedInflateSwitchesCompressionOff)
{
    const QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\"?><x/>");
    QByteArray trailing = ZlibCompress(xml) + QByteArrayLiteral("tail");
    EXPECT_EQ(Cloud2DecompressResponse(trailing, m_switches), xml); // bytes after the stream are ignored
    QByteArray orders = ZlibCompress(xml);
    // An orders answer is chained over its compressed bytes and, unlike a request, carries no tag.
    XorChain(orders);
    EXPECT_EQ(OrdersUnwrapResponse(orders, m_switches), xml);

    QByteArray plain = xml;
    XorChain(plain);
    EXPECT_EQ(OrdersUnwrapResponse(plain, m_switches), xml); // left as it is after the chain
    // The body didn't inflate, so the switch of the service that sent it goes off. The switches
    // are separate, and the company service keeps its own.
    EXPECT_FALSE(m_switches.Orders);
    EXPECT_TRUE(m_switches.Cloud2);
    // The next request goes out unzipped, still chained and tagged.
    const QString envelope = QStringLiteral("<b/>");
    QByteArray expected = Utf16LeBytes(envelope);
    XorChain(expected);
    EXPECT_EQ(OrdersWrapRequest(envelope, m_switches), expected + QByteArrayLiteral("LANGRU"));
}

TEST_F(Envelope, PasswordHashIsUpperCaseMd5OfCp1251)
{
    const QString text = QStringLiteral("+7(912)345-6789:пароль");
    // The six bytes are the Cyrillic word in CP1251, one byte a letter. In UTF-8 it would take
    // twelve and give another digest. The comparison is case-sensitive, so the hex digits must be
    // upper case too.
    QByteArray cp1251 = QByteArrayLiteral("+7(912)345-6789:") + hex("efe0f0eeebfc");
    const QString expected = QString::fromLatin1(QCryptographicHash::hash(cp1251, QCryptographicHash::Md5).toHex().toUpper());
    EXPECT_EQ(OrdersPasswordHash(text), expected);
    EXPECT_EQ(TasksPasswordHash(text), expected);
}

TEST_F(Envelope, RequestBodyIsPinned)
{
    const QString text = SoapRequestEnvelope(CloudServiceNamespace(CloudService::Cloud2), QStringLiteral("QXCloud2_TryLogin"),
                                             {SoapValue::string(QStringLiteral("guid_work"), QStringLiteral("{W}")),
                                              SoapValue::string(QStringLiteral("prg_ver"), QStringLiteral("4.1.0.7")),
                                              SoapValue::string(QStringLiteral("user_name"), QStringLiteral("+7(912)345-6789")),
                                              SoapValue::string(QStringLiteral("pass"), QStringLiteral("p&<Ж"))});
    // The whole text is compared, so a change in attribute order, in the namespace prefixes or in
    // the closing line feed fails here. The password shows the escaping: & and < become entities,
    // while Ж stays a character.
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\"?>"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<NS1:QXCloud2_TryLogin xmlns:NS1=\"urn:IQXCloud2Intf-IIQXCloud2\">"
        "<guid_work xsi:type=\"xsd:string\">{W}</guid_work>"
        "<prg_ver xsi:type=\"xsd:string\">4.1.0.7</prg_ver>"
        "<user_name xsi:type=\"xsd:string\">+7(912)345-6789</user_name>"
        "<pass xsi:type=\"xsd:string\">p&amp;&lt;Ж</pass>"
        "</NS1:QXCloud2_TryLogin></SOAP-ENV:Body></SOAP-ENV:Envelope>\n");
    ASSERT_EQ(text, expected);

    m_switches.Cloud2 = false;
    const QByteArray body = Cloud2CompressRequest(text, m_switches);
    EXPECT_TRUE(body.startsWith(QByteArrayLiteral("<\0?\0x\0m\0l\0")));
    // Eleven UTF-16 units, "p&amp;&lt;Ж", make the 22 bytes. The expected array is given its
    // length because a plain C string would end at the first zero byte.
    EXPECT_EQ(body.mid(body.indexOf(QByteArrayLiteral("p\0&\0")), 22),
              QByteArray("p\0&\0a\0m\0p\0;\0&\0l\0t\0;\0\x16\x04", 22)); // Ж is U+0416
    // Two bytes for each UTF-16 unit and 12 for the tag.
    EXPECT_EQ(body.size(), expected.size() * 2 + 12);

    // What the server reads back is the same envelope, on every service and switch.
    for (CloudService service : {CloudService::Cloud2, CloudService::Orders, CloudService::Tasks})
        for (bool compression : {true, false}) {
            // Sets the switch of the service under test alone, as wrapping looks at that service's
            // own switch.
            m_switches[service] = compression;
            const auto call = CloudTestServer::decode(service, WrapRequest(service, text, m_switches));
            ASSERT_TRUE(call.has_value());
            EXPECT_EQ(call->envelope, expected);
            EXPECT_EQ(call->compressed, compression);
            EXPECT_EQ(call->request.name, u"QXCloud2_TryLogin");
            // The parser has undone the entities, so the parameter is the text that was passed in,
            // not its escaped form.
            EXPECT_EQ(call->request.child(QStringLiteral("pass")).text, u"p&<Ж");
        }
}

TEST_F(Envelope, ResponsesAndRecordsRoundTrip)
{
    // The third member is the item type of an array. It is written out as arrayType together with
    // the number of children, which is why two items give "NS2:TQXCloud2_Deps[2]" below. The fifth
    // holds the children and the last marks a null.
    SoapValue deps{QStringLiteral("CompanyDeps"), QStringLiteral("SOAP-ENC:Array"), QStringLiteral("NS2:TQXCloud2_Deps"), {}, {}, false};
    SoapValue dep{QStringLiteral("item"), QStringLiteral("NS2:TQXCloud2_Deps"), {}, {}, {}, false};
    dep.children = {SoapValue::integer(QStringLiteral("id_dep"), 7), SoapValue::real(QStringLiteral("koeff_price"), 1.25),
                    SoapValue::boolean(QStringLiteral("is_act"), true)};
    deps.children = {dep, dep};
    // The name given here doesn't reach the answer: the result is read back under "return".
    SoapValue company{QStringLiteral("x"), QStringLiteral("NS2:TQXCloud2_Company"), {}, {}, {deps}, false};
    const QByteArray bytes = SoapResponseEnvelope(CloudServiceNamespace(CloudService::Cloud2), QStringLiteral("QXCloud2_Login"), &company);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(bytes.contains("<NS1:QXCloud2_LoginResponse xmlns:NS1=\"urn:IQXCloud2Intf-IIQXCloud2\" xmlns:NS2=\"urn:IQXCloud2Intf\">"));
    EXPECT_TRUE(bytes.contains("<CompanyDeps xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:TQXCloud2_Deps[2]\">"));
    const SoapMessage m = ParseSoapEnvelope(bytes);
    ASSERT_TRUE(m.ok);
    EXPECT_FALSE(m.fault);
    const SoapValue &r = m.body.child(QStringLiteral("return"));
    ASSERT_EQ(r.child(QStringLiteral("CompanyDeps")).children.size(), 2);
    const SoapValue &first = r.child(QStringLiteral("CompanyDeps")).children[0];
    EXPECT_EQ(first.child(QStringLiteral("id_dep")).toInt(), 7);
    EXPECT_DOUBLE_EQ(first.child(QStringLiteral("koeff_price")).toDouble(), 1.25);
    EXPECT_TRUE(first.child(QStringLiteral("is_act")).toBool());

    const SoapMessage fault = ParseSoapEnvelope(SoapFaultEnvelope(QStringLiteral("SOAP-ENV:Server"), QStringLiteral("нет")));
    // A fault is still a well-read envelope. `ok` tells that the parsing succeeded and `fault`
    // what was found, so a caller has to look at both.
    EXPECT_TRUE(fault.ok && fault.fault);
    EXPECT_EQ(fault.faultString, u"нет");
    // Well-formed markup is not enough, since the root has to be a SOAP envelope.
    EXPECT_FALSE(ParseSoapEnvelope(QByteArrayLiteral("<html>no</html>")).ok);
    EXPECT_FALSE(ParseSoapEnvelope(QByteArrayLiteral("\x01\x02garbage")).ok);
}

// An answer holds no more values than its size warrants; the densest the
// services write, an array of small numbers, reads at any length.
TEST_F(Envelope, AnAnswerOfMoreElementsThanItsBytesWarrantIsRefused)
{
    SoapValue numbers{QStringLiteral("ids"), QStringLiteral("SOAP-ENC:Array"), QStringLiteral("xsd:int"), {}, {}, false};
    // One-digit numbers keep each item as short as it can be, which gives the most values for the
    // bytes.
    for (int i = 0; i < 300000; ++i)
        numbers.children.append(SoapValue::integer(QStringLiteral("item"), i % 10));
    const QByteArray dense =
        SoapResponseEnvelope(CloudServiceNamespace(CloudService::Cloud2), QStringLiteral("QXCloud2_Login"), &numbers);
    const SoapMessage read = ParseSoapEnvelope(dense);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.body.child(QStringLiteral("return")).children.size(), 300000);
    EXPECT_EQ(ParseSoapEnvelope(QString::fromUtf8(dense)).body.child(QStringLiteral("return")).children.size(), 300000);

    QByteArray crowded = dense;
    // A replaced length of 0 makes this an insertion before the first item. It adds 600000
    // elements in only 2.4 MB, four bytes each, and triples the number of elements from 300000 to
    // 900000.
    crowded.replace(dense.indexOf("<item"), 0, QByteArray("<a/>").repeated(600000));
    for (const SoapMessage &m : {ParseSoapEnvelope(crowded), ParseSoapEnvelope(QString::fromUtf8(crowded))}) {
        EXPECT_FALSE(m.ok);
        EXPECT_TRUE(m.crowded);
        // A refused answer leaves no part of itself behind, so a caller can't take the values read
        // before the limit for a whole result.
        EXPECT_TRUE(m.body.children.isEmpty());
    }
}

// Empty elements of distinct names, each 16 bytes: every one would be held
// as a value and a name of its own, eleven times its bytes.
TEST_F(Envelope, AnAnswerWhoseValuesWouldTakeMoreMemoryThanItsSizeWarrantsIsRefused)
{
    QByteArray crowd;
    // A fixed seed gives the same names on every run.
    QRandomGenerator letters(3);
    char element[] = "<abcdefghijklm/>";
    for (int i = 0; i < 400000; ++i) {
        // Positions 1 to 13 are the letters between '<' and "/>". Together they are 16 bytes, and
        // the append below leaves out the array's closing zero.
        for (int k = 1; k <= 13; ++k)
            element[k] = char('a' + letters.bounded(26));
        crowd.append(element, 16);
    }
    const QByteArray answer =
        "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<SOAP-ENV:Body><NS1:QXCloud2_LoginResponse xmlns:NS1=\"urn:IQXCloud2Intf-IIQXCloud2\"><return>" +
        crowd + "</return></NS1:QXCloud2_LoginResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // The third reading goes through the compressed path. Random letters pack poorly, so it is the
    // crowd of values that is refused here and not the degree of inflation.
    for (const SoapMessage &m : {ParseSoapEnvelope(answer), ParseSoapEnvelope(QString::fromUtf8(answer)),
                                 ReadSoapResponse(CloudService::Cloud2, ZlibCompress(answer), m_switches)}) {
        EXPECT_FALSE(m.ok);
        EXPECT_TRUE(m.crowded);
    }
}

// What the services write reads whatever its values: arrays of every leaf
// they write, densest first, and records of short fields.
TEST_F(Envelope, TheDensestValuesTheServicesWriteRead)
{
    // Builds an array of 400000 items, each made from its index, so that the cases below differ
    // only in the leaf they repeat.
    const auto items = [](const QString &type, const std::function<SoapValue(int)> &item) {
        SoapValue a{QStringLiteral("ids"), QStringLiteral("SOAP-ENC:Array"), type, {}, {}, false};
        for (int i = 0; i < 400000; ++i)
            a.children.append(item(i));
        return a;
    };
    const QString item = QStringLiteral("item");
    SoapValue record{item, QStringLiteral("NS2:TQXCloud2_Deps"), {}, {}, {}, false};
    record.children = {SoapValue::integer(QStringLiteral("id"), 7), SoapValue::boolean(QStringLiteral("a"), true),
                       SoapValue::string(QStringLiteral("n"), {})};
    const SoapValue arrays[] = {
        items(QStringLiteral("xsd:int"), [&](int i) { return SoapValue::integer(item, i % 10); }),
        items(QStringLiteral("xsd:int"), [&](int i) { return SoapValue::integer(item, 1000000000 + i); }),
        items(QStringLiteral("xsd:boolean"), [&](int i) { return SoapValue::boolean(item, i % 2); }),
        items(QStringLiteral("xsd:string"), [&](int) { return SoapValue{item, {}, {}, {}, {}, true}; }),
        items(QStringLiteral("NS2:TQXCloud2_Deps"), [&](int) { return record; }),
    };
    for (const SoapValue &array : arrays) {
        // A nil item is built without a type, so it is named by hand in the trace.
        SCOPED_TRACE(array.children.front().isNull ? "nil" : qPrintable(array.children.front().type));
        const QByteArray bytes =
            SoapResponseEnvelope(CloudServiceNamespace(CloudService::Cloud2), QStringLiteral("QXCloud2_Login"), &array);
        // Plain: a zlib stream of many equal items inflates past the unpackers' ratio.
        m_switches.setAll(false);
        for (const SoapMessage &m : {ParseSoapEnvelope(bytes), ReadSoapResponse(CloudService::Cloud2, bytes, m_switches)}) {
            ASSERT_TRUE(m.ok);
            const SoapValue &read = m.body.child(QStringLiteral("return"));
            ASSERT_EQ(read.children.size(), array.children.size());
            // The last item stands for the array: with the count equal and the end intact, nothing
            // was cut off on the way.
            EXPECT_EQ(read.children.back().text, array.children.back().text);
            EXPECT_EQ(read.children.back().children.size(), array.children.back().children.size());
        }
    }
}

// A body read as it inflates reads as the body inflated whole, on every
// service, and meets the same ends: compression switched off by a body that
// does not inflate, a body inflating too far refused.
TEST_F(Envelope, ABodyReadAsItInflatesReadsAsInflatedWhole)
{
    // Each Ж is two bytes in UTF-8, which makes 600000 bytes of text. A reader that takes the body
    // in pieces has to cope with a piece that ends in the middle of a character.
    SoapValue text = SoapValue::string(QStringLiteral("x"), QStringLiteral("Ж").repeated(300000));
    const QByteArray xml =
        SoapResponseEnvelope(CloudServiceNamespace(CloudService::Orders), QStringLiteral("GetOrders"), &text);
    const auto chained = [](QByteArray body) {
        XorChain(body);
        return body;
    };
    QByteArray damaged = ZlibCompress(xml);
    // A zlib stream ends with a four-byte Adler-32 checksum, and this is its second byte. XOR with
    // a non-zero value is certain to change it, while the packed data before it stays intact.
    damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 0x55); // the checksum
    const struct
    {
        const char *name;
        CloudService service;
        QByteArray body;
        bool read;
        // The expected state of the service's switch after the call. It can be off although the
        // body was read, as with a plain body.
        bool compressionAfter;
    } cases[] = {
        {"compressed", CloudService::Cloud2, ZlibCompress(xml), true, true},
        {"compressed, bytes after the stream", CloudService::Tasks, ZlibCompress(xml) + "tail", true, true},
        {"compressed and chained", CloudService::Orders, chained(ZlibCompress(xml)), true, true},
        {"plain", CloudService::Cloud2, xml, true, false},
        {"plain and chained", CloudService::Orders, chained(xml), true, false},
        {"checksum damaged", CloudService::Cloud2, damaged, false, false},
        {"cut short", CloudService::Cloud2, ZlibCompress(xml).chopped(10), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each way of reading gets switches of its own, because a body that doesn't inflate
        // changes them and the second reading would start from what the first one left.
        TCloudCompression switches;
        TCloudCompression whole;
        const SoapMessage m = ReadSoapResponse(c.service, c.body, switches);
        const SoapMessage expected = ParseSoapEnvelope(UnwrapResponse(c.service, c.body, whole));
        EXPECT_EQ(m.ok, c.read);
        EXPECT_EQ(expected.ok, c.read);
        // Compared for the failing bodies too, so both ways have to leave the same result behind.
        EXPECT_EQ(m.body.child(QStringLiteral("return")).text, expected.body.child(QStringLiteral("return")).text);
        if (c.read) {
            EXPECT_EQ(m.body.child(QStringLiteral("return")).text, text.text);
        }
        EXPECT_EQ(bool(switches[c.service]), c.compressionAfter);
        EXPECT_EQ(bool(whole[c.service]), c.compressionAfter);
    }
    // 200 MB of blanks packed into 200 KB: refused before it is all inflated.
    TCloudCompression switches;
    const SoapMessage bomb = ReadSoapResponse(CloudService::Cloud2, ZlibCompress(QByteArray(200 << 20, ' ')), switches);
    EXPECT_FALSE(bomb.ok);
    EXPECT_EQ(bomb.refusal, xmlguard::Refusal::TooLarge);
    // Being too large is not a failure to inflate, so the switch stays on and the next request is
    // still compressed.
    EXPECT_TRUE(switches.Cloud2);
}

TEST_F(Envelope, DocumentsInsideAnAnswerRefuseADocumentType)
{
    // Each would be read whole without its declaration.
    const QString entity = QStringLiteral("<!DOCTYPE r [<!ENTITY a \"1\">]>");
    EXPECT_EQ(ReadCloud2Scheme(entity + QStringLiteral("<db vid=\"&a;\"/>")), TCloud2Scheme{});
    // The same document with the value written out is read, so the refusal above comes from the
    // declaration and not from the document's shape.
    EXPECT_EQ(ReadCloud2Scheme(QStringLiteral("<db vid=\"1\"/>")).vid, 1);
    EXPECT_FALSE(ReadDepsDocument((entity + QStringLiteral("<QXCloud2><SPR_COMPANY_DEPS depno=\"&a;\"/></QXCloud2>")).toUtf8()));
    EXPECT_TRUE(ReadDepsDocument("<QXCloud2><SPR_COMPANY_DEPS depno=\"1\"/></QXCloud2>"));
    try {
        ApplyInformationResponse(entity + QStringLiteral("<Orvanex-updates ver=\"&a;\"/>"), TBanners());
        // This reader reports a refusal by throwing, so a normal return has to be made a failure
        // explicitly.
        ADD_FAILURE() << "the news were read";
    } catch (const CloudError &e) {
        EXPECT_EQ(e.text(), msg(MsgId::CloudAnswerDtd));
    }
    const SoapMessage envelope = ParseSoapEnvelope(
        entity + QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                "<SOAP-ENV:Body><x>&a;</x></SOAP-ENV:Body></SOAP-ENV:Envelope>"));
    EXPECT_FALSE(envelope.ok);
    // The reason is checked as well, because a merely malformed envelope would also leave `ok`
    // false.
    EXPECT_EQ(envelope.refusal, xmlguard::Refusal::Dtd);
}

} // namespace
