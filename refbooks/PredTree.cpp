/*
 * Turns a flat list of groups into a sorted tree in two passes: the first gives each group the
 * index of its parent, the second copies the nodes together from the top down.
 */
#include "refbooks/PredTree.h"

#include <algorithm>
#include <vector>

namespace {

struct Flat
{
    TPredTreeNode node;
    int parent = -1; // index into the flat list; -1 at the top level
};

// Recursion ends because a parent's index is always lower than its child's.
TPredTreeNode assemble(const std::vector<Flat> &flat, int index)
{
    TPredTreeNode node = flat[size_t(index)].node;
    for (int i = 0; i < int(flat.size()); ++i)
        if (flat[size_t(i)].parent == index)
            node.children.append(assemble(flat, i));
    std::stable_sort(node.children.begin(), node.children.end(),
                     [](const TPredTreeNode &a, const TPredTreeNode &b) { return a.caption < b.caption; });
    return node;
}

} // namespace

QList<TPredTreeNode> BuildPredTree(const QList<TPredGroupRow> &groups, const QString &rootCaption)
{
    std::vector<Flat> flat;
    flat.push_back({{0, rootCaption, rootCaption, {}}, -1});
    for (const TPredGroupRow &g : groups) {
        int parent = -1;
        // The group itself is not in the list yet, so one that names itself cannot become its own
        // parent. With rows (1, upper 0) and (2, upper 1), the parents are indexes 0 and 1.
        for (int i = int(flat.size()) - 1; i >= 0; --i) {
            if (flat[size_t(i)].node.key == g.id_upper) {
                parent = i;
                break;
            }
        }
        flat.push_back({{g.id_group, g.name, g.name.trimmed(), {}}, parent});
    }
    QList<TPredTreeNode> top;
    for (int i = 0; i < int(flat.size()); ++i)
        if (flat[size_t(i)].parent < 0)
            top.append(assemble(flat, i));
    std::stable_sort(top.begin(), top.end(),
                     [](const TPredTreeNode &a, const TPredTreeNode &b) { return a.caption < b.caption; });
    return top;
}
