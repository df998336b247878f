#include "cloud/BranchSoap.h"

#include <algorithm>

namespace {

SoapValue leafToSoap(const TLeaf &leaf)
{
    return {QStringLiteral("item"), QStringLiteral("NS2:TLeaf"), {}, {},
            {SoapValue::string(QStringLiteral("LeafName"), leaf.LeafName),
             SoapValue::integer(QStringLiteral("LeafType"), leaf.LeafType),
             SoapValue::bytes(QStringLiteral("LeafBody"), leaf.LeafBody)},
            false};
}

// Sorts the items by name (ordinal UTF-16 order, as a branch keeps them) and
// drops every repeat of a name after its first.
template <typename Item, typename Name>
void sortKeepingFirst(std::vector<Item> &items, Name name)
{
    std::stable_sort(items.begin(), items.end(), [&name](const Item &a, const Item &b) {
        return QStringView(name(a)).compare(name(b), Qt::CaseSensitive) < 0;
    });
    items.erase(std::unique(items.begin(), items.end(), [&name](const Item &a, const Item &b) { return name(a) == name(b); }),
                items.end());
}

} // namespace

SoapValue BranchToSoap(const TBranch &branch, const QString &elementName)
{
    SoapValue leaves{QStringLiteral("LeafsArray"), QStringLiteral("SOAP-ENC:Array"), QStringLiteral("NS2:TLeaf"), {}, {}, false};
    for (const TLeaf &leaf : branch.LeafsArray)
        leaves.children.append(leafToSoap(leaf));
    SoapValue branches{QStringLiteral("BranchesArray"), QStringLiteral("SOAP-ENC:Array"), QStringLiteral("NS2:TBranch"), {}, {}, false};
    for (const TBranch &sub : branch.BranchesArray)
        branches.children.append(BranchToSoap(sub, QStringLiteral("item")));
    return {elementName, QStringLiteral("NS2:TBranch"), {}, {},
            {SoapValue::string(QStringLiteral("BranchName"), branch.BranchName), leaves, branches}, false};
}

TBranch BranchFromSoap(const SoapValue &value)
{
    TBranch branch(value.child(QStringLiteral("BranchName")).text);
    const QList<SoapValue> &leaves = value.child(QStringLiteral("LeafsArray")).children;
    branch.LeafsArray.reserve(size_t(leaves.size()));
    for (const SoapValue &item : leaves) {
        TLeaf &leaf = branch.LeafsArray.emplace_back();
        leaf.LeafName = item.child(QStringLiteral("LeafName")).text;
        leaf.LeafType = item.child(QStringLiteral("LeafType")).toInt();
        leaf.LeafBody = QByteArray::fromBase64(item.child(QStringLiteral("LeafBody")).text.toLatin1());
    }
    const QList<SoapValue> &branches = value.child(QStringLiteral("BranchesArray")).children;
    branch.BranchesArray.reserve(size_t(branches.size()));
    for (const SoapValue &item : branches)
        branch.BranchesArray.push_back(BranchFromSoap(item));
    // Sorted once, not kept sorted leaf by leaf (an answer of names in
    // reverse would shift every leaf read so far for each new one); of a
    // name given twice the first counts.
    sortKeepingFirst(branch.LeafsArray, [](const TLeaf &leaf) -> const QString & { return leaf.LeafName; });
    sortKeepingFirst(branch.BranchesArray, [](const TBranch &sub) -> const QString & { return sub.BranchName; });
    return branch;
}
