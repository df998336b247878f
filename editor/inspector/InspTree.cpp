/*
 * Flattens the product into a list of tree nodes linked by parent index, and carries selection
 * between that list and the model. A node holds ids, not pointers, so a selection is applied by
 * looking each object up again in the product. The list position is a node's identity for callers,
 * so positions passed to ApplyTreeSelection must come from the same build as the nodes.
 */
#include "editor/inspector/InspTree.h"

#include "editor/EditorSelection.h"
#include "model/IzdHeader.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXRsklElem.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

QList<TInspNode> BuildInspTree(const TQXIzd &izd)
{
    QList<TInspNode> nodes;
    // Returns the new node's index rather than a reference, since a later append may move the
    // list's storage. A parent is added before its children, so its index is lower than theirs.
    const auto add = [&](int parent, const TCadObject *o, int image, const QString &text) {
        TInspNode n;
        n.parent = parent;
        n.vid = o->vid;
        n.id = o->id;
        n.obj = o->vid == TCadObject::VidIzd ? 0 : o->id;
        n.image = image;
        n.text = text;
        nodes.append(n);
        return int(nodes.size()) - 1;
    };
    const int root = add(-1, &izd, ImgIzd, GetCadObjectHeaderText(&izd));
    for (const auto &k : izd.konturs) {
        const int kn = add(root, k.get(), k->parent_kontur ? ImgSash : ImgFrame, GetCadObjectHeaderText(k.get()));
        for (const auto &e : k->elems) {
            const bool impost = e->soed1 && e->soed1->tip_soed == TQXSoed::TipT;
            add(kn, e.get(), impost ? ImgImpost : ImgElem, GetCadObjectHeaderText(e.get()));
        }
        for (const auto &z : k->zapolns) {
            const int zn = add(kn, z.get(), ImgZapoln, GetCadObjectHeaderText(z.get()));
            if (!z->has_rskl)
                continue;
            for (const auto &re : z->rskl_elems) {
                const int rn = add(zn, re.get(), ImgNone, re->mat->name + u' ' + re->color.name);
                // Only id is zeroed; obj keeps the bar's real id, so both lookups below still
                // reach the bar.
                nodes[rn].id = 0;
            }
        }
    }
    for (const auto &a : izd.akss)
        add(root, a.get(), ImgAks, GetCadObjectHeaderText(a.get()));
    for (const auto &s : izd.soeds)
        if (IsFrameCoupling(*s))
            add(root, s.get(), ImgKonturSoed, GetCadObjectHeaderText(s.get()));
    return nodes;
}

int InspNodeOfObject(const QList<TInspNode> &nodes, int object_id)
{
    for (int i = 0; i < nodes.size(); ++i) {
        const TInspNode &n = nodes[i];
        const bool kind = n.vid == TCadObject::VidZapoln || n.vid == TCadObject::VidElem ||
            n.vid == TCadObject::VidRsklElem || n.vid == TCadObject::VidAks;
        if (kind && n.obj == object_id)
            return i;
    }
    return -1;
}

void ApplyTreeSelection(TQXIzd &izd, const QList<TInspNode> &nodes, const QList<int> &selected_nodes)
{
    // The old flags go first, so an empty node list leaves nothing selected.
    izd.ClearSelection();
    for (int index : selected_nodes) {
        if (index < 0 || index >= nodes.size())
            continue;
        const TInspNode &n = nodes[index];
        // The product's own flag is never read: its node selects nothing.
        TCadObject *o = n.vid == TCadObject::VidIzd ? nullptr : izd.FindObjectById(n.obj);
        if (!o)
            continue;
        // A contour with four elements thus sets five flags: its own and one for each element.
        if (o->vid == TCadObject::VidKontur)
            for (const auto &e : static_cast<TQXKontur *>(o)->elems)
                e->selected = true;
        o->selected = true;
    }
}
