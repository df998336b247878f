#include "cloud/BranchSoap.h"
#include "cloud/MemTableStream.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reads arbitrary bytes as the body of the tasks service's answer, the way
// its client does: unwrapped and parsed as it inflates, the tree of the
// result read (names sorted, the first of a repeated one kept), every leaf
// found by its name and decoded, a leaf of bytes read as the table stream
// the service sends in it. The tree, written as an answer again and read
// back, must be the same tree. A refusal is an answer; a crash, a sanitizer
// report, a leak, a hang or memory past the run's cap is a fault.

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

void walk(const TBranch &branch)
{
    for (const TLeaf &leaf : branch.LeafsArray) {
        if (branch.FindLeaf(leaf.LeafName) != &leaf)
            fail("a leaf is not found by its name");
        const QVariant value = leaf.GetValue();
        if (leaf.LeafType == LeafBytes) {
            try {
                ReadMemTable(value.toByteArray());
            } catch (const TMemTableError &) {
            }
        }
    }
    for (const TBranch &sub : branch.BranchesArray) {
        if (branch.FindBranch(sub.BranchName) != &sub)
            fail("a branch is not found by its name");
        walk(sub);
    }
}

bool same(const TBranch &a, const TBranch &b)
{
    if (a.BranchName != b.BranchName || a.LeafsArray.size() != b.LeafsArray.size() ||
        a.BranchesArray.size() != b.BranchesArray.size())
        return false;
    for (size_t i = 0; i < a.LeafsArray.size(); ++i) {
        const TLeaf &x = a.LeafsArray[i];
        const TLeaf &y = b.LeafsArray[i];
        if (x.LeafName != y.LeafName || x.LeafType != y.LeafType || x.LeafBody != y.LeafBody)
            return false;
    }
    for (size_t i = 0; i < a.BranchesArray.size(); ++i)
        if (!same(a.BranchesArray[i], b.BranchesArray[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    TCloudCompression switches;
    const SoapMessage message = ReadSoapResponse(CloudService::Tasks, body, switches);
    if (!message.ok || message.fault)
        return 0;
    const TBranch tree = BranchFromSoap(message.body.child(QStringLiteral("return")));
    walk(tree);

    const SoapValue result = BranchToSoap(tree, QStringLiteral("return"));
    const SoapMessage again = ParseSoapEnvelope(
        SoapResponseEnvelope(QStringLiteral("urn:UQXCloudTasksIntf-IQXCloudTasks"), QStringLiteral("Op"), &result));
    if (!again.ok)
        fail("the tree written as an answer does not read");
    if (!same(BranchFromSoap(again.body.child(QStringLiteral("return"))), tree))
        fail("the tree written as an answer reads as another");
    return 0;
}
