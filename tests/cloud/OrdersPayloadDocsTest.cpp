/*
 * Checks the XML documents exchanged about orders: requests read into structures, and
 * confirmations and rejections written out. Reading is lenient with single values but strict with
 * the document, so a bad number costs one field while broken XML costs the whole answer through
 * TPayloadError. Writing is compared byte for byte, including the way numbers are put into text.
 */
#include "cloud/CloudEnvelope.h"
#include "cloud/OrdersPayloadDocs.h"

#include <gtest/gtest.h>

namespace {

TEST(OrdersPayloadDocs, NewRequestsAreReadWithTheirLinesAndForgivingNumbers)
{
    const QByteArray document = R"(<?xml version="1.0" encoding="UTF-8"?>
<QXCloud2>
  <DOC_ACC_ZAG id_doc="501" company_sender="Дилер 1" depno="3" docdate="01.03.2026 14:05:00" summ="1234,5"
               cnt_izd="2" f_sqrt="0.96" komment="срочно" id_blank="4">
    <DOC_ACC_CNT id_str="1" vid="3" id="11" cnt="2" width="600" height="800" zena="100.25" summ="200,5"
                 form_name="4-16-4" komment="к1"/>
    <OTHER/>
    <DOC_ACC_CNT id_str="2" cnt="x" width="12.5" form_name="Триплекс"/>
  </DOC_ACC_ZAG>
  <DOC_ACC_ZAG id_doc="502" docdate="02.03.2026"/>
  <DOC_ACC_ZAG id_doc="503" docdate="31.02.2026" summ="abc"/>
</QXCloud2>)";
    const std::vector<TCloudDoc> docs = ParseReceiveNewDocs(document);
    ASSERT_EQ(docs.size(), 3u);
    const TCloudDoc &first = docs[0];
    EXPECT_EQ(first.id_doc, 501);
    EXPECT_EQ(first.company_sender, u"Дилер 1");
    EXPECT_EQ(first.depno, 3);
    EXPECT_EQ(first.docdate, QDateTime(QDate(2026, 3, 1), QTime(14, 5)));
    // Both a comma and a point are taken as the decimal sign: "1234,5" here and "0.96" below.
    EXPECT_DOUBLE_EQ(first.summ, 1234.5);
    EXPECT_EQ(first.cnt_izd, 2);
    EXPECT_DOUBLE_EQ(first.f_sqrt, 0.96);
    EXPECT_EQ(first.komment, u"срочно");
    EXPECT_EQ(first.id_blank, 4);
    // The unknown element between the two lines is skipped and does not end the reading of the
    // request.
    ASSERT_EQ(first.lines.size(), 2u);
    const TCloudDocLine &line = first.lines[0];
    // The line element carries no id_doc of its own; the value comes from the request around it.
    EXPECT_EQ(line.id_doc, 501);
    EXPECT_EQ(line.id_str, 1);
    EXPECT_EQ(line.vid, 3);
    EXPECT_EQ(line.id, 11);
    EXPECT_EQ(line.cnt, 2);
    EXPECT_EQ(line.width, 600);
    EXPECT_EQ(line.height, 800);
    EXPECT_DOUBLE_EQ(line.zena, 100.25);
    EXPECT_DOUBLE_EQ(line.summ, 200.5);
    EXPECT_EQ(line.form_name, u"4-16-4");
    EXPECT_EQ(line.komment, u"к1");
    // Integers through their text: "x" and "12.5" are no integers.
    EXPECT_EQ(first.lines[1].cnt, 0);
    // "12.5" gives 0 and not 12: the text is not cut at the point.
    EXPECT_EQ(first.lines[1].width, 0);
    EXPECT_EQ(first.lines[1].height, 0);
    // A date without a time is read as midnight.
    EXPECT_EQ(docs[1].docdate, QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    EXPECT_TRUE(docs[1].lines.empty());
    // There is no 31 February, so the date is invalid, yet the request itself is kept.
    EXPECT_FALSE(docs[2].docdate.isValid());
    EXPECT_EQ(docs[2].summ, 0);

    EXPECT_TRUE(ParseReceiveNewDocs({}).empty()) << "an empty stream is no requests";
    EXPECT_TRUE(ParseReceiveNewDocs("<QXCloud2/>").empty());
}

TEST(OrdersPayloadDocs, ADocumentThatIsNotOneIsRefusedWhole)
{
    // The declared entity is well-formed XML and is refused all the same, so a parser's own
    // verdict is not enough. In the last case the attribute alone has the full permitted size, and
    // the markup around it takes the document over the limit.
    const struct
    {
        const char *what;
        QByteArray document;
    } cases[] = {
        {"not XML", "garbage \x01\x02"},
        {"another root", "<Orvanex><DOC_ACC_ZAG id_doc=\"1\"/></Orvanex>"},
        {"an entity of the sender's",
         "<!DOCTYPE QXCloud2 [<!ENTITY a \"aaaaaaaaaa\">]><QXCloud2><DOC_ACC_ZAG komment=\"&a;\"/></QXCloud2>"},
        {"an element left open", "<QXCloud2><DOC_ACC_ZAG id_doc=\"1\">"},
        {"an undeclared entity", "<QXCloud2><DOC_ACC_ZAG komment=\"&x;\"/></QXCloud2>"},
        {"something after the root", "<QXCloud2/><QXCloud2/>"},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
        {"larger than an answer", "<QXCloud2><DOC_ACC_ZAG komment=\"" + QByteArray(MaxCloudAnswerSize, 'x') +
                                      "\"/></QXCloud2>"},
    };
    for (const auto &c : cases)
        EXPECT_THROW(ParseReceiveNewDocs(c.document), TPayloadError) << c.what;
}

TEST(OrdersPayloadDocs, ConfirmationsAndRejectionsAreWrittenAsTheServiceReadsThem)
{
    // Line numbers are not passed in: id_str counts the prices from 1 in the order given. Without
    // prices the request is written as an empty element.
    EXPECT_EQ(AcceptNewDocsDocument({{501, 17, 2230.5, {1000.25, 1230.25}}, {502, 18, 0, {}}}),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<QXCloud2><DOC_ACC_ZAG id_doc=\"501\" docnum=\"17\" summ=\"2230.5\">"
                         "<DOC_ACC_CNT id_str=\"1\" zena=\"1000.25\"/><DOC_ACC_CNT id_str=\"2\" zena=\"1230.25\"/>"
                         "</DOC_ACC_ZAG><DOC_ACC_ZAG id_doc=\"502\" docnum=\"18\" summ=\"0\"/></QXCloud2>\n"));
    EXPECT_EQ(SendCancelledDocument({7, 9}),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<QXCloud2><DOC_ACC_ZAG id_doc=\"7\"/><DOC_ACC_ZAG id_doc=\"9\"/></QXCloud2>\n"));
    // Numbers keep at most six decimals, drop trailing zeros and use no exponent, so 1e15 is
    // written out in full. The value -1e-9 rounds to zero and must lose its minus sign as well.
    for (const auto &[value, text] : {std::pair{12.0, "12"}, {0.5, "0.5"}, {-3.25, "-3.25"}, {1e15, "1000000000000000"},
                                       {1.0 / 3, "0.333333"}, {-1e-9, "0"}, {0.0, "0"}})
        EXPECT_EQ(PayloadNumber(value), QLatin1String(text)) << value;
}

} // namespace
