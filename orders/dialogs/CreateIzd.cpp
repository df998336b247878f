/*
 * Supplies the new-product wizard with its data and tests its input. BuildSysTree gives the
 * systems and a fallback id, which ReadNewIzdDefaults uses when the registry holds no complete set
 * of values; a chosen system then drives the lists of inserts, mountings, parameters and fillings.
 * The queries run in the caller's transaction, while system visibility for groups and filling
 * thickness come from the directory cache. CheckNewIzdInput judges the collected input and shows
 * the refusal itself, so a caller only has to react to false.
 */
#include "orders/dialogs/CreateIzd.h"

#include "core/Consts.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "orders/dialogs/AccLineDlg.h"

#include "platform/fb/Query.h"
#include "platform/registry/Registry.h"

#include <QRect>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QString kDefaultsKey = QStringLiteral("Default_New_Izd");
// Bounds the recursion of holdsVisible, which also ends it when groups refer to each other in a
// circle.
constexpr int kMaxGroupDepth = 10;

struct GroupRow
{
    int idUpper;
    int idGroup;
    QString name;
};

// A tree node while the tree is built: children by pointer, so that nodes
// keep their places as others are added.
struct BuildNode
{
    TSysTreeNode value;
    std::vector<std::unique_ptr<BuildNode>> children;

    // The parent owns the new node; the returned pointer is valid for as long as the parent lives.
    BuildNode *add(TSysTreeNode node)
    {
        children.push_back(std::make_unique<BuildNode>());
        children.back()->value = std::move(node);
        return children.back().get();
    }
};

// Must agree with the conditions of the systems query in BuildSysTree. If the two differ, a group
// could appear without systems or be left out although it has some.
bool visibleInCache(const TQXSpr_Sys &sys)
{
    return sys.is_hide != QLatin1String("T") && sys.vid == 0;
}

// Looks at the group's own systems first, then goes down through its subgroups. The depth starts
// at 0, so a group ten levels down still has its own systems tested, but its subgroups are not
// entered.
bool holdsVisible(int idGroup, const QList<GroupRow> &groups, int depth)
{
    for (const TQXSpr_Sys &sys : SprCache::current().books().systems)
        if (sys.id_group == idGroup && visibleInCache(sys))
            return true;
    if (depth >= kMaxGroupDepth)
        return false;
    // A group entered as its own upper group is skipped, or it would call itself until the depth
    // limit.
    for (const GroupRow &g : groups)
        if (g.idUpper == idGroup && g.idGroup != idGroup && holdsVisible(g.idGroup, groups, depth + 1))
            return true;
    return false;
}

// Turns the pointer-linked node into a plain value, children first, so every level below is
// already sorted when it is appended. The stable sort keeps names that differ only in case in the
// order they were added.
TSysTreeNode finish(BuildNode &node)
{
    TSysTreeNode out = node.value;
    for (const auto &child : node.children)
        out.children.append(finish(*child));
    std::stable_sort(out.children.begin(), out.children.end(), [](const TSysTreeNode &a, const TSysTreeNode &b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

bool treeHas(const QList<TSysTreeNode> &nodes, int idSys)
{
    // The kind is compared as well as the id, because groups and systems are numbered in separate
    // tables and a group may carry the same number as a system.
    for (const TSysTreeNode &n : nodes)
        if ((n.kind == 1 && n.id == idSys) || treeHas(n.children, idSys))
            return true;
    return false;
}

// The statement must select the id first and the name second, since the item takes its text from
// column 1 and its value from column 0. Each key of params has to name a parameter of the
// statement.
ComboItems readItems(fb::Transaction &tr, const QString &sql, const QVariantMap &params)
{
    fb::Query q(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
    ComboItems items;
    while (q.next())
        items.append({q.value(1).toString(), q.value(0)});
    return items;
}

// Spaces around the number are accepted, but empty text or a fraction such as "12.5" is not; the
// value is then 0.
bool toInt(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

TSysTree BuildSysTree(fb::Transaction &transaction)
{
    // The groups are read completely before the tree is built, because holdsVisible searches the
    // whole list for each of them.
    QList<GroupRow> groups;
    {
        fb::Query q(transaction, QStringLiteral("select sg.id_upper, sg.id_group, sg.name from SPR_PR_SYS_GROUP sg "
                                                "order by sg.id_upper, sg.id_group"));
        q.execute();
        while (q.next())
            groups.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
    }
    fb::Query systems(transaction, QStringLiteral("select id_sys, name from SPR_PR_SYS where (is_hide <> 'T' or is_hide "
                                                  "is null) and (vid = 0 or vid is null) and id_group = :id_group "
                                                  "order by name"));
    TSysTree tree;
    // A holder that is never shown: its children become the top level of the tree.
    BuildNode top;
    BuildNode *root = top.add({msg(MsgId::CreateProductProfileSystems), 0, 0, 0, {}});
    QHash<int, BuildNode *> groupNodes;
    // Runs the one systems query again for each group, closing it after use. The fallback is the
    // first system met in this order and not the first by display: a system without a group can
    // supply it only when no group did, since those are added last.
    const auto addSystems = [&](BuildNode *under, int idGroup) {
        systems.setParam(QStringLiteral("id_group"), idGroup);
        systems.execute();
        while (systems.next()) {
            const int id = systems.value(0).toInt();
            under->add({systems.value(1).toString(), id, 1, 0, {}});
            if (tree.fallbackSys == 0)
                tree.fallbackSys = id;
        }
        systems.close();
    };
    for (const GroupRow &g : groups) {
        if (!holdsVisible(g.idGroup, groups, 0))
            continue;
        // Upper group 0 means the root. An upper group that has no node at this point puts the
        // group on the top level, beside the root.
        BuildNode *upper = g.idUpper == 0 ? root : groupNodes.value(g.idUpper, &top);
        BuildNode *node = upper->add({g.name.trimmed(), g.idGroup, 0, 1, {}});
        groupNodes.insert(g.idGroup, node);
        addSystems(node, g.idGroup);
    }
    addSystems(root, 0);
    for (const auto &child : top.children)
        tree.topLevel.append(finish(*child));
    // The root takes part in this sort too, so its place among the top nodes depends on its name.
    std::stable_sort(tree.topLevel.begin(), tree.topLevel.end(), [](const TSysTreeNode &a, const TSysTreeNode &b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return tree;
}

bool SysTreeHasSystem(const TSysTree &tree, int idSys)
{
    // Id 0 stands for no system and is refused before the search.
    return idSys != 0 && treeHas(tree.topLevel, idSys);
}

TNewIzdDefaults ReadNewIzdDefaults(int fallbackSys)
{
    TNewIzdDefaults d;
    d.id_sys = fallbackSys;
    const reg::Key key = reg::Key::open(kDefaultsKey);
    if (!key.isOpen())
        return d;
    // One value to read: exactly one of the two pointers is set and tells whether the number is
    // stored as it is or as text.
    struct Slot
    {
        QString name;
        int *integer;
        QString *text;
    };
    // Kept apart from the result until everything has been read, so an early return leaves the
    // fallback system in place. Values read before the gap stay: if Height is missing, the
    // materials and Width come from the registry, the height stays "1000", id_color stays 0 and
    // id_sys is the fallback.
    int idSys = 0;
    const QList<Slot> order = {
        {QStringLiteral("id_sys"), &idSys, nullptr},
        {QStringLiteral("id_mat_rama1"), &d.id_mat_rama[0], nullptr},
        {QStringLiteral("id_mat_rama2"), &d.id_mat_rama[1], nullptr},
        {QStringLiteral("id_mat_rama3"), &d.id_mat_rama[2], nullptr},
        {QStringLiteral("id_mat_rama4"), &d.id_mat_rama[3], nullptr},
        {QStringLiteral("id_mat_stv1"), &d.id_mat_stv[0], nullptr},
        {QStringLiteral("id_mat_stv2"), &d.id_mat_stv[1], nullptr},
        {QStringLiteral("id_mat_stv3"), &d.id_mat_stv[2], nullptr},
        {QStringLiteral("id_mat_stv4"), &d.id_mat_stv[3], nullptr},
        {QStringLiteral("id_mat_imp"), &d.id_mat_imp, nullptr},
        {QStringLiteral("id_zapoln"), &d.id_zapoln, nullptr},
        {QStringLiteral("Width"), nullptr, &d.width},
        {QStringLiteral("Height"), nullptr, &d.height},
        {QStringLiteral("id_color"), &d.id_color, nullptr},
    };
    for (const Slot &s : order) {
        // A value of another type counts as missing.
        if (key.valueType(s.name) != reg::ValueType::Integer)
            return d;
        const int value = key.readInteger(s.name);
        if (s.integer)
            *s.integer = value;
        else
            *s.text = QString::number(value);
    }
    d.id_sys = idSys;
    return d;
}

bool WriteNewIzdDefaults(const TNewIzdDefaults &d, int width, int height, const QRect &form)
{
    reg::Key key = reg::Key::create(kDefaultsKey);
    bool stored = true;
    // The write stands to the left of && so that it is carried out even when an earlier one
    // failed. With the operands swapped, the first failure would skip all the values after it.
    stored = key.writeInteger(QStringLiteral("id_sys"), d.id_sys) && stored;
    // Array places 0 to 3 are stored under names ending in 1 to 4, the same names
    // ReadNewIzdDefaults looks for.
    for (int i = 0; i < 4; ++i)
        stored = key.writeInteger(QStringLiteral("id_mat_rama%1").arg(i + 1), d.id_mat_rama[i]) && stored;
    for (int i = 0; i < 4; ++i)
        stored = key.writeInteger(QStringLiteral("id_mat_stv%1").arg(i + 1), d.id_mat_stv[i]) && stored;
    stored = key.writeInteger(QStringLiteral("id_mat_imp"), d.id_mat_imp) && stored;
    stored = key.writeInteger(QStringLiteral("id_zapoln"), d.id_zapoln) && stored;
    stored = key.writeInteger(QStringLiteral("id_color"), d.id_color) && stored;
    stored = key.writeInteger(QStringLiteral("Width"), width) && stored;
    stored = key.writeInteger(QStringLiteral("Height"), height) && stored;
    stored = key.writeInteger(QStringLiteral("Form_Width"), form.width()) && stored;
    stored = key.writeInteger(QStringLiteral("Form_Height"), form.height()) && stored;
    stored = key.writeInteger(QStringLiteral("Form_Left"), form.left()) && stored;
    stored = key.writeInteger(QStringLiteral("Form_Top"), form.top()) && stored;
    // The sync also comes first, so the values that were accepted are still flushed after a failed
    // write.
    return key.sync() && stored;
}

TNewIzdSys ReadNewIzdSys(fb::Transaction &transaction, int idSys)
{
    // Without a matching row this goes back unchanged, with found false and all ids 0; callers
    // must test found to tell that from a system with no materials set.
    TNewIzdSys s;
    fb::Query q(transaction, QStringLiteral("select * from SPR_PR_SYS where id_sys = :id_sys"));
    q.setParam(QStringLiteral("id_sys"), idSys);
    q.execute();
    if (!q.next())
        return s;
    const auto i = [&q](const QString &f) { return q.value(f).toInt(); };
    s.found = true;
    s.name = q.value(QStringLiteral("NAME")).toString();
    for (int k = 0; k < 4; ++k) {
        s.id_mat_rama[k] = i(QStringLiteral("ID_RAMA%1").arg(k + 1));
        s.id_mat_stv[k] = i(QStringLiteral("ID_STV%1").arg(k + 1));
    }
    s.id_mat_imp = i(QStringLiteral("ID_IMP"));
    s.id_zapoln = i(QStringLiteral("ID_ZAPOLN"));
    s.id_color = i(QStringLiteral("ID_COLOR"));
    s.id_color_group = i(QStringLiteral("ID_COLOR_GROUP"));
    return s;
}

ComboItems SysVstItems(fb::Transaction &transaction, int idSys)
{
    // The leading item has value 0, which CheckNewIzdInput takes as no insert chosen.
    ComboItems items{{msg(MsgId::NoInsert), 0}};
    items += readItems(transaction, QStringLiteral("select id_vst, name from SPR_PR_SYS_VST_ZAG where id_sys = :id_sys "
                                                   "order by id_por,name"),
                       {{QStringLiteral("id_sys"), idSys}});
    return items;
}

ComboItems SysMontItems(fb::Transaction &transaction, int idSys)
{
    // Value 0 plays the same part here for the mounting.
    ComboItems items{{msg(MsgId::NoMounting), 0}};
    items += readItems(transaction, QStringLiteral("select id_mont, name from SPR_RSH_SYS_MONT where id_sys = :id_sys "
                                                   "order by idx,name"),
                       {{QStringLiteral("id_sys"), idSys}});
    return items;
}

// Joins two sources, the parameters of the system's inserts and those of its own conditions. The
// left joins keep a parameter for which the system has no value, and the outer grouping reduces
// one that several inserts share to a single row. The ids take part in the grouping, so different
// parameters of the same name stay separate. The query sets no order.
QList<ParamRow> SysParamRows(fb::Transaction &transaction, int idSys)
{
    fb::Query q(transaction,
                QStringLiteral(
                    "select id_param_name, id_param_value, name, fvalue from ("
                    "select pn.id_param_name, pv.id_param_value, pn.name, pv.fvalue from spr_pr_sys_vst_zag vz "
                    "join SPR_PR_SYS_VST_PARAMS vp on vp.id_sys = vz.id_sys and vp.id_vst = vz.id_vst "
                    "join rsh_param_name pn on pn.id_param_name = vp.id_param_name "
                    "left join spr_pr_sys_params sp on sp.id_sys = :id_sys and sp.id_param_name = pn.id_param_name "
                    "left join rsh_param_value pv on pv.id_param_name = sp.id_param_name and "
                    "pv.id_param_value = sp.id_param_value "
                    "where vz.id_sys = :id_sys "
                    "union all "
                    "select pn.id_param_name, pv.id_param_value, pn.name, pv.fvalue from SPR_RSH_PARAM_PRIM p "
                    "join rsh_param_name pn on pn.id_param_name = p.id_param_name "
                    "left join spr_pr_sys_params sp on sp.id_sys = :id_sys and sp.id_param_name = pn.id_param_name "
                    "left join rsh_param_value pv on pv.id_param_name = sp.id_param_name and "
                    "pv.id_param_value = sp.id_param_value "
                    "where p.id_sys = :id_sys) "
                    "group by id_param_name, id_param_value, name, fvalue"));
    q.setParam(QStringLiteral("id_sys"), idSys);
    q.execute();
    QList<ParamRow> rows;
    while (q.next())
        rows.append({q.value(2).toString(), q.value(3).toString()});
    return rows;
}

ComboItems SysZapolnItems(fb::Transaction &transaction, int idSys)
{
    const TQXSpr_Sys sys = GetSprSysById(idSys);
    ComboItems items;
    // All filling types are read and then filtered here, since the thickness test works on cached
    // records; the order by name survives the filter.
    for (const ComboItem &item :
         readItems(transaction, QStringLiteral("select id_zapoln, name from spr_zapoln_zag order by name"), {}))
        if (SysAcceptsZapolnWidth(sys, GetSprZapolnZagById(item.value.toInt()).thickness))
            items.append(item);
    return items;
}

ComboItems ColorGroupItems(fb::Transaction &transaction, int idColorGroup)
{
    // The grouping lists a colour once even if the group holds it several times.
    return readItems(transaction,
                     QStringLiteral("select c.id_color, c.name from spr_color_group3 g3 left join spr_color c on "
                                    "g3.id_color = c.id_color where g3.id_group = :id_color_group group by c.id_color, "
                                    "c.name order by c.name"),
                     {{QStringLiteral("id_color_group"), idColorGroup}});
}

// Works in two steps: first the distinct parameters of the net, then one query for each
// parameter's value. A parameter with several values therefore still gives one row, holding
// whichever value the second query returns first.
QList<ParamRow> MoskParamRows(fb::Transaction &transaction, int idMosk)
{
    fb::Query names(transaction, QStringLiteral("select distinct pn.name, pn.id_param_name from spr_rsh_param_prim p "
                                                "left join rsh_param_name pn on p.id_param_name = pn.id_param_name "
                                                "where p.id_sys = 0 and p.vid =7 and p.id_obj_zag = :id_mosk"));
    names.setParam(QStringLiteral("id_mosk"), idMosk);
    names.execute();
    QList<std::pair<QString, QVariant>> found;
    while (names.next())
        found.append({names.value(0).toString(), names.value(1)});
    fb::Query value(transaction, QStringLiteral("select pv.fvalue from spr_rsh_param_prim p left join rsh_param_value pv "
                                                "on pv.id_param_name = p.id_param_name and "
                                                "pv.id_param_value = p.id_param_value where p.id_sys = 0 and p.vid = 7 "
                                                "and p.id_obj_zag = :id_mosk and p.id_param_name = :id_param_name"));
    QList<ParamRow> rows;
    for (const auto &[name, id] : found) {
        value.setParam(QStringLiteral("id_mosk"), idMosk);
        value.setParam(QStringLiteral("id_param_name"), id);
        value.execute();
        // No row leaves the value empty, but the parameter stays in the list.
        rows.append({name, value.next() ? value.value(0).toString() : QString()});
        value.close();
    }
    return rows;
}

bool NewIzdSizes(const TNewIzdInput &input, int &w, int &h, int &kol)
{
    // All three texts are converted before the results are combined, so every output is set even
    // on failure: "1000", "abc" and "2" give 1000, 0, 2 and false.
    const bool okW = toInt(input.width, w);
    const bool okH = toInt(input.height, h);
    const bool okKol = toInt(input.kol, kol);
    return okW && okH && okKol;
}

bool CheckNewIzdInput(const TNewIzdInput &input, int &emptyParam)
{
    emptyParam = -1;
    int w = 0;
    int h = 0;
    int kol = 0;
    // Worked out early but reported later: on page 0 a missing filling, insert or mounting is
    // named before a bad number.
    const bool wrong = !NewIzdSizes(input, w, h, kol);
    if (input.page == 0) {
        if (input.idZapoln == 0) {
            ShowMessage(msg(MsgId::CreateProductNoFilling));
            return false;
        }
        // A missing insert is refused only when the system offers inserts and the setting demands
        // a choice; the mounting follows the same pattern.
        if (input.idVst == 0 && input.sysHasVst && Settings().RSH_CHECK_VST) {
            ShowMessage(msg(MsgId::NoInsertChosen));
            return false;
        }
        if (input.idMont == 0 && input.sysHasMont && Settings().RSH_CHECK_MONT) {
            ShowMessage(msg(MsgId::NoMountingChosen));
            return false;
        }
    }
    if (wrong) {
        ShowMessage(msg(MsgId::CreateProductBadParams));
        return false;
    }
    if (input.page == 0) {
        // Stops at the first blank parameter, so the user is led through them one at a time.
        for (int row = 0; row < input.params.size(); ++row)
            if (input.params.at(row).value.trimmed().isEmpty()) {
                emptyParam = row;
                ShowMessage(msgFormat(MsgId::CreateProductParamMissing, input.params.at(row).name));
                return false;
            }
    }
    if (input.page == 3) {
        if (!input.zapolnChosen) {
            ShowMessage(msg(MsgId::CreateProductNoFilling));
            return false;
        }
        // Width and height are valid numbers by now, as unreadable ones were refused above.
        if (!ZapolnSizeFits(input.zapolnMin, input.zapolnMax, w, h)) {
            ShowMessage(msg(MsgId::CreateProductBadFillingSizes));
            return false;
        }
    }
    return true;
}
