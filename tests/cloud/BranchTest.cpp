/*
 * Checks the named tree that the tasks service exchanges: leaves hold typed values, branches hold
 * further trees, and both are kept sorted by name without repeats. The first tests work on trees
 * in memory and pin down order, byte encoding and display texts. A large hand-built SOAP answer
 * then goes through BranchFromSoap, and the last test sends a tree to a local server that returns
 * it shuffled. The encoding matters in both directions, since a leaf carries just a type number
 * and raw bytes, and GetValue must rebuild the value from these two.
 */
#include "cloud/Soap.h"
#include "cloud/TasksClient.h"
#include "tests/cloud/CloudServerTest.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPointF>

namespace {

QStringList leafNames(const TBranch &b)
{
    QStringList names;
    // Names are taken in stored order, so comparing the result checks the array's own sorting.
    for (const TLeaf &l : b.LeafsArray)
        names.append(l.LeafName);
    return names;
}

TEST(Branch, LeavesAndBranchesStaySortedAndUnique)
{
    TBranch b(QStringLiteral("R"));
    b.SetLeaf(QStringLiteral("b"), 1);
    b.SetLeaf(QStringLiteral("a"), 2);
    b.SetLeaf(QStringLiteral("c"), 3);
    // Setting a name that exists replaces its value: b goes from 1 to 4 and the leaf count stays
    // at three.
    b.SetLeaf(QStringLiteral("b"), 4);
    EXPECT_EQ(leafNames(b), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(b.LeafValue(QStringLiteral("b")).toInt(), 4);
    // Ordinal UTF-16 order: upper case before lower, Latin before Cyrillic.
    b.SetLeaf(QStringLiteral("Я"), 0);
    b.SetLeaf(QStringLiteral("Z"), 0);
    // By code unit Z is U+005A, a is U+0061 and Я is U+042F.
    EXPECT_EQ(leafNames(b), (QStringList{"Z", "a", "b", "c", "Я"}));

    b.AddBranch(QStringLiteral("2")).SetLeaf(QStringLiteral("MAX"), 1.0);
    b.AddBranch(QStringLiteral("1"));
    // Adding an existing name keeps the branch with its contents: the count stays at two and the
    // MAX leaf set above is still found below.
    b.AddBranch(QStringLiteral("2"));
    ASSERT_EQ(b.BranchCount(), 2);
    EXPECT_EQ(b.BranchByIndex(0)->BranchName, u"1");
    EXPECT_EQ(b.FindBranch(QStringLiteral("2"))->LeafValue(QStringLiteral("MAX")).toDouble(), 1.0);
    // An index outside 0 to BranchCount() - 1 gives a null pointer, as the negative one does too.
    EXPECT_EQ(b.BranchByIndex(2), nullptr);
    EXPECT_EQ(b.BranchByIndex(-1), nullptr);
    b.DeleteBranch(QStringLiteral("1"));
    // Deleting an unknown name does nothing.
    b.DeleteBranch(QStringLiteral("missing"));
    EXPECT_EQ(b.BranchCount(), 1);
    b.Clear();
    EXPECT_TRUE(b.LeafsArray.empty() && b.BranchesArray.empty());
}

TEST(Branch, ValuesEncodeByTheirTypeLittleEndian)
{
    const QDateTime when(QDate(1900, 1, 1), QTime(6, 0));
    // Bodies are written as hex in byte order, lowest byte first: qint16 -2 is 0xfffe and so reads
    // feff, and 4010007 is 0x3d3017 and so starts 17303d. Dates are doubles counting days from 30
    // December 1899, so 1 January 1900 at 06:00 is 2.25. Text is UTF-16 without a terminator: Ж is
    // U+0416, giving 1604. A null value has a type but no body.
    const struct
    {
        QVariant value;
        int type;
        const char *body;
    } cases[] = {
        {QVariant::fromValue<qint16>(-2), 2, "feff"},
        {QVariant(0x01020304), 3, "04030201"},
        {QVariant(1.5f), 4, "0000c03f"},
        {QVariant(1.5), 5, "000000000000f83f"},
        {QVariant(when), 7, "0000000000000240"}, // 2.25 days
        {QVariant(QStringLiteral("Ж1")), 8, "16043100"},
        {QVariant(true), 11, "01"},
        {QVariant::fromValue<qint8>(-1), 16, "ff"},
        {QVariant::fromValue<quint8>(200), 17, "c8"},
        {QVariant::fromValue<quint16>(0xfffe), 18, "feff"},
        {QVariant::fromValue<quint32>(7), 19, "07000000"},
        {QVariant::fromValue<qint64>(4010007), 20, "17303d0000000000"},
        {QVariant::fromValue<quint64>(1), 21, "0100000000000000"},
        {QVariant(), 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        TLeaf leaf;
        leaf.SetValue(c.value);
        EXPECT_EQ(leaf.LeafType, c.type);
        EXPECT_EQ(leaf.LeafBody.toHex(), QByteArray(c.body));
        // Reading back must give the value that was set, so encoder and decoder are checked by the
        // same table.
        EXPECT_EQ(leaf.GetValue(), c.value);
    }
    TLeaf leaf;
    // Currency has its own setter because a plain double is stored as type 5. The amount is scaled
    // by 10000 into eight bytes: 12.3456 becomes 123456, which is 0x1e240 and is stored as 40e201
    // followed by zeros.
    leaf.SetCurrency(12.3456);
    EXPECT_EQ(leaf.LeafType, 6);
    EXPECT_EQ(leaf.LeafBody.toHex(), "40e2010000000000");
    EXPECT_DOUBLE_EQ(leaf.GetValue().toDouble(), 12.3456);

    // An empty text is a text; a kind the service lacks changes nothing.
    leaf.SetValue(QString());
    // Even a null QString is stored as text of type 8 with an empty body, not as the null type 1.
    EXPECT_EQ(leaf.LeafType, 8);
    EXPECT_TRUE(leaf.LeafBody.isEmpty());
    leaf.SetValue(QVariant(QPointF(1, 2)));
    EXPECT_EQ(leaf.LeafType, 8);
    // A body that does not fit its type reads as null.
    leaf.LeafType = 3;
    // Type 3 needs four bytes and gets two.
    leaf.LeafBody = "\x01\x02";
    EXPECT_FALSE(leaf.GetValue().isValid());
}

TEST(Branch, ResourceTexts)
{
    // Whole numbers print without decimals, and a fraction below one loses its leading zero, so
    // 0.5 becomes .5 while 0 stays 0. A second number of zero gives the words for "not defined"
    // instead of a ratio.
    EXPECT_EQ(TaskResourceText(3, 10), u"3/10");
    EXPECT_EQ(TaskResourceText(2.5, 12.75), u"2.5/12.75");
    EXPECT_EQ(TaskResourceText(0, 0.5), u"0/.5");
    EXPECT_EQ(TaskResourceText(4, 0), u"Не определено");
}

TEST(Branch, AnAnswerOfManyLeavesInReverseOrderReadsSortedFirstOneKept)
{
    // A large answer whose names come in reverse: read sorted, each name
    // once, the first of a repeated name kept, in one pass over the answer
    // rather than one shift of every leaf read so far per leaf.
    constexpr int count = 200'000;
    // Leaves and branches are separate lists in the answer, so they are filled and checked
    // separately.
    SoapValue leaves{QStringLiteral("LeafsArray"), {}, {}, {}, {}, false};
    SoapValue branches{QStringLiteral("BranchesArray"), {}, {}, {}, {}, false};
    // Runs from 199999 down to 0. Names are padded to six digits so that text order equals number
    // order; unpadded, 10 would sort before 9.
    for (int i = count; i-- > 0;) {
        const QString name = QString::number(i).rightJustified(6, u'0');
        leaves.children.append({QStringLiteral("item"), {}, {}, {},
                                {SoapValue::string(QStringLiteral("LeafName"), name),
                                 SoapValue::integer(QStringLiteral("LeafType"), LeafInt32)}, false});
        if (i % 4 == 0)
            branches.children.append({QStringLiteral("item"), {}, {}, {},
                                      {SoapValue::string(QStringLiteral("BranchName"), name)}, false});
    }
    // Repeats the 100000 even names with another type. Since LeafInt32 came first, a LeafText leaf
    // in the result would show that a later repeat had won.
    for (int i = 0; i < count; i += 2)
        leaves.children.append({QStringLiteral("item"), {}, {}, {},
                                {SoapValue::string(QStringLiteral("LeafName"), QString::number(i).rightJustified(6, u'0')),
                                 SoapValue::integer(QStringLiteral("LeafType"), LeafText)}, false});
    // The first branch in the list is 199996, so its repeat arrives at the far end and must be
    // dropped.
    branches.children.append(branches.children.front());
    const SoapValue tree{QStringLiteral("return"), {}, {}, {},
                         {SoapValue::string(QStringLiteral("BranchName"), QStringLiteral("R")), leaves, branches}, false};

    const TBranch read = BranchFromSoap(tree);
    ASSERT_EQ(read.LeafsArray.size(), size_t(count));
    // One branch was made for each fourth number, so branch i carries the name of 4 * i.
    ASSERT_EQ(read.BranchesArray.size(), size_t(count / 4));
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(read.LeafsArray[size_t(i)].LeafName, QString::number(i).rightJustified(6, u'0'));
        ASSERT_EQ(read.LeafsArray[size_t(i)].LeafType, LeafInt32) << i;
    }
    for (int i = 0; i < count / 4; ++i)
        ASSERT_EQ(read.BranchesArray[size_t(i)].BranchName, QString::number(4 * i).rightJustified(6, u'0'));
}

class TasksTree : public CloudServerTest
{
};

TEST_F(TasksTree, TreesTravelBothWaysAndComeBackSorted)
{
    // TasksRequest already supplies LOGIN, PASSWORD and EXE_VERSION, as the sorted list further
    // down shows; the test adds ID_TASK and a nested branch.
    TBranch request = TasksRequest(QStringLiteral("GET_TASK_RESOURCES_AVAILABILITY"));
    request.SetLeaf(QStringLiteral("ID_TASK"), 7);
    TBranch &resources = request.AddBranch(QStringLiteral("RESOURCES"));
    resources.SetLeaf(QStringLiteral("1"), 1.0);
    resources.SetLeaf(QStringLiteral("2"), 0.0);
    server->setHandler([](const CloudTestServer::Call &call) -> std::optional<SoapValue> {
        // Answer with the request's tree, its leaves reversed and one repeated.
        SoapValue tree = call.request.child(QStringLiteral("vInput"));
        // Only the root's leaves are disturbed; the RESOURCES branch is returned as it came.
        for (SoapValue &part : tree.children)
            if (part.name == u"LeafsArray") {
                std::reverse(part.children.begin(), part.children.end());
                part.children.append(part.children.front());
            }
        return tree;
    });
    const TBranch response = TasksCall(QStringLiteral("GetTaskResourcesAvailability"), request);
    EXPECT_EQ(leafNames(response), (QStringList{"EXE_VERSION", "ID_TASK", "LOGIN", "PASSWORD"}));
    EXPECT_EQ(response.BranchName, u"GET_TASK_RESOURCES_AVAILABILITY");
    EXPECT_EQ(response.LeafValue(QStringLiteral("ID_TASK")).toInt(), 7);
    // Type 20 is the 64-bit integer of the encoding table, so the type number survives the trip
    // along with the bytes.
    EXPECT_EQ(response.FindLeaf(QStringLiteral("EXE_VERSION"))->LeafType, 20);
    ASSERT_NE(response.FindBranch(QStringLiteral("RESOURCES")), nullptr);
    EXPECT_EQ(response.FindBranch(QStringLiteral("RESOURCES"))->LeafValue(QStringLiteral("1")).toDouble(), 1.0);
    EXPECT_EQ(server->calls.last().soapAction, u"\"urn:UQXCloudTasksIntf-IQXCloudTasks#GetTaskResourcesAvailability\"");

    // A tree nested past any sensible depth is refused, not followed.
    TBranch deep(QStringLiteral("D"));
    // The pointer steps into each new branch, giving a chain 40 levels deep below the root. The
    // handler above still echoes, so the check does not settle whether sending or reading refuses
    // it.
    TBranch *at = &deep;
    for (int i = 0; i < 40; ++i)
        at = &at->AddBranch(QStringLiteral("x"));
    EXPECT_THROW(TasksCall(QStringLiteral("Deep"), deep), CloudError);
}

} // namespace
