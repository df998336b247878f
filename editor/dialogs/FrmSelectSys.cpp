/*
 * Loads the choices for moving a product to another profile system, shows them and applies the
 * result. The constructor ends in TVRequery, which builds the tree and selects the current system;
 * selecting a system node runs TVSysChange, which reloads the defaults, the combo boxes and the
 * parameter rows. Result packs the controls into a TSelectSysResult, and the free function
 * ApplySelectSys rewrites the product from it, while the dialog only reads the product. m_id_sys
 * follows the last system node selected, and m_chosen records that there was one, without which
 * done refuses OK.
 */
#include "editor/dialogs/FrmSelectSys.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditorCtl.h"
#include "editor/dialogs/IzdDialogSupport.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "platform/fb/Query.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The null test is needed because in SQL a null compared with 'T' is not true, so a system without
// the flag would drop out.
const QString kSystemsOfGroup = QStringLiteral(
    "select * from SPR_PR_SYS where id_group = :id_group and ((is_hide <> 'T') or (is_hide is null)) "
    "order by name");

// Both halves group by parameter id, value id, name and value text; the
// system's default value is joined to each parameter.
const QString kSysParams = QStringLiteral(
    "select pn.id_param_name, pv.id_param_value, pn.name as param_name, pv.fvalue as param_value "
    "from spr_pr_sys_vst_zag vz "
    "join SPR_PR_SYS_VST_PARAMS vp on vp.id_sys = vz.id_sys and vp.id_vst = vz.id_vst "
    "join rsh_param_name pn on pn.id_param_name = vp.id_param_name "
    "left join spr_pr_sys_params sp on sp.id_sys = vz.id_sys and sp.id_param_name = pn.id_param_name "
    "left join rsh_param_value pv on pv.id_param_name = pn.id_param_name and pv.id_param_value = sp.id_param_value "
    "where vz.id_sys = :id_sys "
    "group by pn.id_param_name, pv.id_param_value, pn.name, pv.fvalue "
    "union "
    "select pn.id_param_name, pv.id_param_value, pn.name as param_name, pv.fvalue as param_value "
    "from SPR_RSH_PARAM_PRIM pp "
    "join rsh_param_name pn on pn.id_param_name = pp.id_param_name "
    "left join spr_pr_sys_params sp on sp.id_sys = pp.id_sys and sp.id_param_name = pn.id_param_name "
    "left join rsh_param_value pv on pv.id_param_name = pn.id_param_name and pv.id_param_value = sp.id_param_value "
    "where pp.id_sys = :id_sys "
    "group by pn.id_param_name, pv.id_param_value, pn.name, pv.fvalue "
    "order by 1, 2");

// Sorts groups and systems together by name at each level. The sort is stable, so for equal names
// the order of loading stays: groups before systems.
void SortTree(TSysNode &node)
{
    std::stable_sort(node.children.begin(), node.children.end(), [](const TSysNode &a, const TSysNode &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    for (TSysNode &child : node.children)
        SortTree(child);
}

QList<TSysNode> SystemsOfGroup(fb::Transaction &tr, int id_group)
{
    QList<TSysNode> systems;
    fb::Query q(tr, kSystemsOfGroup);
    q.setParam(QStringLiteral("id_group"), id_group);
    q.execute();
    while (q.next())
        systems.append({q.value(QStringLiteral("name")).toString().trimmed(), q.value(QStringLiteral("id_sys")).toInt(),
                        true, {}});
    return systems;
}

// One row of the group table; an id_upper of 0 puts the group under the root.
struct GroupRow
{
    int id_upper = 0;
    int id_group = 0;
    QString name;
};

// The group's subgroups and then its systems.
void FillGroup(TSysNode &node, const QList<GroupRow> &groups, const QHash<int, QList<TSysNode>> &systems)
{
    for (const GroupRow &g : groups) {
        // The second test stops endless recursion: a row with both ids 0 would match the root and
        // then itself again and again.
        if (g.id_upper != node.id || g.id_group == g.id_upper)
            continue;
        TSysNode child{g.name, g.id_group, false, {}};
        // The child is filled before it is appended, because append stores a copy.
        FillGroup(child, groups, systems);
        node.children.append(child);
    }
    // The root is left out here; LoadSysTree appends the systems of group 0 itself.
    if (node.id != 0)
        node.children.append(systems.value(node.id));
}

// The text before the first equals sign: "A=B=C" gives "A", and a line without the sign is taken
// whole as the name.
QString ParamName(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// A tree item carries its id and whether it is a system. The flag is needed because group and
// system ids come from different columns and may be equal.
const int RoleId = Qt::UserRole;
const int RoleIsSys = Qt::UserRole + 1;

} // namespace

// Reads the groups, moves orphans to the root, reads the systems group by group and only then
// nests them. Sorting comes last, when the tree is complete.
TSysNode LoadSysTree(fb::Transaction &tr)
{
    QList<GroupRow> groups;
    {
        fb::Query q(tr, QStringLiteral("select sg.id_upper, sg.id_group, sg.name from SPR_PR_SYS_GROUP sg "
                                       "order by sg.id_upper, sg.id_group"));
        q.execute();
        while (q.next())
            groups.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString().trimmed()});
    }
    // A group whose upper group does not exist hangs under the root.
    QSet<int> ids;
    // The ids are collected in full before the test, because rows sorted by id_upper can put a
    // group ahead of its upper one: group 3 under 7 comes before group 7 under 9.
    for (const GroupRow &g : groups)
        ids.insert(g.id_group);
    for (GroupRow &g : groups)
        if (g.id_upper != 0 && !ids.contains(g.id_upper))
            g.id_upper = 0;

    QHash<int, QList<TSysNode>> systems;
    for (const GroupRow &g : groups)
        if (!systems.contains(g.id_group))
            systems.insert(g.id_group, SystemsOfGroup(tr, g.id_group));

    TSysNode root{msg(MsgId::SelectSystemProfileSystems), 0, false, {}};
    FillGroup(root, groups, systems);
    root.children.append(SystemsOfGroup(tr, 0));
    SortTree(root);
    return root;
}

// found is set only when the system has a row; TVSysChange skips ARefresh without it. A default id
// of 0 matches the "keep" entry of the combo boxes.
TSysDefaults LoadSysDefaults(fb::Transaction &tr, int id_sys)
{
    TSysDefaults d;
    fb::Query q(tr, QStringLiteral("select * from SPR_PR_SYS where id_sys = :id_sys"));
    q.setParam(QStringLiteral("id_sys"), id_sys);
    q.execute();
    if (q.next()) {
        d.found = true;
        d.id_zapoln = q.value(QStringLiteral("id_zapoln")).toInt();
        d.id_color_group = q.value(QStringLiteral("id_color_group")).toInt();
        d.id_color = q.value(QStringLiteral("id_color")).toInt();
    }
    return d;
}

// Starts with the "keep" entry of value 0, which ApplySelectSys leaves without effect, then lists
// the fillings whose thickness the system accepts.
ComboItems SysZapolnItems(fb::Transaction &tr, const TQXSpr_Sys &sys)
{
    ComboItems items{{msg(MsgId::SelectSystemKeep), 0}};
    fb::Query q(tr, QStringLiteral("select * from spr_zapoln_zag order by name"));
    q.execute();
    while (q.next()) {
        const int id = q.value(QStringLiteral("id_zapoln")).toInt();
        if (SysAcceptsZapolnWidth(sys, GetSprZapolnZagById(id).thickness))
            items.append({q.value(QStringLiteral("name")).toString(), id});
    }
    return items;
}

ComboItems SysColorItems(fb::Transaction &tr, int id_color_group)
{
    ComboItems items{{msg(MsgId::SelectSystemKeep), 0}};
    // The grouping lists a colour once even if the group holds it in several rows.
    fb::Query q(tr, QStringLiteral("select c.id_color, c.name from spr_color_group3 g3 left join spr_color c on "
                                   "g3.id_color = c.id_color  where g3.id_group = :id_color_group group by "
                                   "c.id_color, c.name order by c.name"));
    q.setParam(QStringLiteral("id_color_group"), id_color_group);
    q.execute();
    while (q.next())
        items.append({q.value(1).toString(), q.value(0).toInt()});
    return items;
}

// The rows start with the system's default values. For the product's present system these give way
// to the product's own; a parameter the product does not have becomes empty instead of keeping the
// default, so CloseQueryOk asks for it.
QList<ParamRow> SysParamRows(fb::Transaction &tr, int id_sys, const TQXIzd &izd)
{
    QList<ParamRow> rows;
    fb::Query q(tr, kSysParams);
    q.setParam(QStringLiteral("id_sys"), id_sys);
    q.execute();
    while (q.next())
        rows.append({q.value(QStringLiteral("param_name")).toString(), q.value(QStringLiteral("param_value")).toString()});
    if (id_sys == izd.sys.id_sys) {
        const QList<ParamRow> own = paramRowsFromLines(izd.params);
        for (ParamRow &row : rows) {
            const auto it = std::find_if(own.cbegin(), own.cend(), [&](const ParamRow &p) { return p.name == row.name; });
            row.value = it != own.cend() ? it->value : QString();
        }
    }
    return rows;
}

// Turns a bar's angle into a side number from 1 to 4: 90 gives 2, 180 gives 1, 270 gives 4, and 0
// to 44 or 316 to 359 give 3. The angle is expected within one turn and is not wrapped: 450 gives
// 3, not the 2 of 90.
int SysSideOfAngle(int angle)
{
    if (angle >= 45 && angle <= 134)
        return 2;
    if (angle >= 135 && angle <= 224)
        return 1;
    if (angle >= 225 && angle <= 315)
        return 4;
    return 3;
}

// Changes the product in place. The system goes first, since sys refers to izd.sys and the rest
// reads from it; the colour is set before the bars copy it.
void ApplySelectSys(TQXIzd &izd, const TSelectSysResult &r, TLastImpost &lastImpost)
{
    izd.sys = GetSprSysById(r.id_sys);
    const TQXSpr_Sys &sys = izd.sys;

    QStringList locked;
    for (const TQXSpr_Sys_Params &p : sys.params) {
        const TQXRsh_Param_Name *name = SprCache::current().findParamName(p.param_name.id_param_name);
        // The flag in the cache wins over the copy in the system's record, which counts only when
        // the cache does not know the parameter.
        if ((name ? name->is_hide : p.param_name.is_hide) == QLatin1String("T"))
            locked.append(p.param_name.name + QLatin1Char('=') + p.param_value.fvalue);
    }

    if (r.id_color > 0)
        izd.color = GetSprColorById(r.id_color);
    // The product's list is replaced as a whole, so a parameter of the former system that is not
    // in r.params disappears.
    izd.params.clear();
    for (const QString &line : r.params)
        izd.AddParam(line);

    // Indexed by side less one. A corner bar at 90 degrees has side 2 and takes rama2 in an outer
    // contour, or stv2 in a contour that has a parent.
    const TQXSpr_Mat rama[4] = {sys.rama1, sys.rama2, sys.rama3, sys.rama4};
    const TQXSpr_Mat stv[4] = {sys.stv1, sys.stv2, sys.stv3, sys.stv4};
    // Stays empty for id 0; the loop below tests the same condition before it copies the layers.
    const TQXSpr_Zapoln_Zag zapoln = r.id_zapoln > 0 ? GetSprZapolnZagById(r.id_zapoln) : TQXSpr_Zapoln_Zag();
    for (const auto &k : izd.konturs) {
        for (const auto &e : k->elems) {
            // Only the first joint decides: a bar whose soed1 is a corner gets a frame or sash
            // material, while one with another joint type, or with no first joint, gets the impost
            // material.
            if (e->soed1 && e->soed1->tip_soed == TQXSoed::TipCorner) {
                const int side = SysSideOfAngle(e->alp_gor);
                e->mat = k->parent_kontur ? stv[side - 1] : rama[side - 1];
            } else {
                e->mat = sys.imp;
            }
            if (r.id_color > 0)
                e->color = izd.color;
            // Runs for each bar, even when the colour is kept, because the material is assigned
            // anew in either case.
            e->ClearCalc();
        }
        for (const auto &s : k->soeds)
            s->ClearCalc();
        if (r.id_zapoln > 0)
            for (const auto &z : k->zapolns)
                z->layers = zapoln.layers;
        // Sash lines keep their values except for locked parameters: with "A=1" locked, "A=2"
        // becomes "A=1" and "B=3" stays. A locked parameter without a line in the sash is not
        // added.
        for (QString &line : k->stv_params) {
            const QString name = ParamName(line);
            for (const QString &fixed : locked)
                if (ParamName(fixed) == name && fixed != line)
                    line = fixed;
        }
        std::stable_sort(k->stv_params.begin(), k->stv_params.end(),
                         [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    }

    izd.vst = GetSysVstZag(sys, r.id_vst);
    izd.mont = GetSysMontZag(sys, r.id_mont);
    // Read after the colour step above, so it holds the new colour, or the product's former one if
    // the colour was kept.
    lastImpost = {sys.imp.id_mat, izd.color.id_color};
}

// id_sys is the system to select at the start. The transaction is kept for the queries made at
// each later selection, so it must outlive the dialog.
TFrmSelectSys::TFrmSelectSys(fb::Transaction &transaction, const TQXIzd &izd, int id_sys, QWidget *parent)
    : TMyForm(parent)
    , m_tr(transaction)
    , m_izd(izd)
    , m_id_sys(id_sys)
{
    setWindowTitle(QStringLiteral("Смена профильной системы"));
    resize(720, 520);

    TVSys = new QTreeWidget(this);
    TVSys->setObjectName(QStringLiteral("TVSys"));
    TVSys->setHeaderHidden(true);
    TVSys->setIndentation(19);

    GrdParams = new ParamGrid(this);
    GrdParams->setObjectName(QStringLiteral("GrdParams"));
    GrdParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::ParamValueCaption)});
    GrdParams->setColumnWidth(0, 121);
    GrdParams->setColumnWidth(1, 134);
    SetUpParamGrid(*GrdParams, databaseValueSource(transaction));

    const auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    CMBZapoln = combo("CMBZapoln");
    CMBColor = combo("CMBColor");
    cmbVst = combo("cmbVst");
    cmbMont = combo("cmbMont");
    BtnZapolnDefault = new QPushButton(QStringLiteral("По умолчанию"), this);
    BtnZapolnDefault->setObjectName(QStringLiteral("BtnZapolnDefault"));
    BtnColorDefault = new QPushButton(QStringLiteral("По умолчанию"), this);
    BtnColorDefault->setObjectName(QStringLiteral("BtnColorDefault"));
    BitBtn1 = new QPushButton(QStringLiteral("Выбрать"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *defaults = new QGroupBox(this);
    auto *form = new QGridLayout(defaults);
    form->addWidget(new QLabel(QStringLiteral("Заполнение"), defaults), 0, 0);
    form->addWidget(CMBZapoln, 0, 1);
    form->addWidget(BtnZapolnDefault, 0, 2);
    form->addWidget(new QLabel(QStringLiteral("Цвет изделия"), defaults), 1, 0);
    form->addWidget(CMBColor, 1, 1);
    form->addWidget(BtnColorDefault, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Вставка"), defaults), 2, 0);
    form->addWidget(cmbVst, 2, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Монтаж"), defaults), 3, 0);
    form->addWidget(cmbMont, 3, 1, 1, 2);
    form->setColumnStretch(1, 1);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(GrdParams, 1);
    rightLayout->addWidget(defaults);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(TVSys);
    splitter->addWidget(right);
    splitter->setSizes({300, 400});

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    // Nothing to apply until a system is chosen: a hidden current system
    // selects no node.
    BitBtn1->setEnabled(false);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(TVSys, &QTreeWidget::currentItemChanged, this, [this] { TVSysChange(); });
    // The default buttons read m_defaults when clicked, so they follow the system selected last.
    connect(BtnZapolnDefault, &QPushButton::clicked, this,
            [this] { SetComboValue(*CMBZapoln, m_defaults.id_zapoln); });
    connect(BtnColorDefault, &QPushButton::clicked, this, [this] { SetComboValue(*CMBColor, m_defaults.id_color); });
    // Has to come last: selecting the node runs TVSysChange through the connection above, and that
    // uses the combo boxes, the grid and the OK button.
    TVRequery();
}

// Adds a node and, by recursion, all below it; a null parent makes a top-level item. The
// constructor attaches the item to the tree, so the returned pointer is not the caller's to
// delete.
QTreeWidgetItem *TFrmSelectSys::addNode(QTreeWidgetItem *parent, const TSysNode &node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TVSys);
    item->setText(0, node.name);
    item->setData(0, RoleId, node.id);
    item->setData(0, RoleIsSys, node.is_sys);
    for (const TSysNode &child : node.children)
        addNode(item, child);
    return item;
}

void TFrmSelectSys::TVRequery()
{
    {
        // Keeps TVSysChange from running while the tree is cleared and rebuilt. The block must end
        // before SelectSys, or the selection would load nothing.
        const QSignalBlocker quiet(TVSys);
        TVSys->clear();
        addNode(nullptr, LoadSysTree(m_tr))->setExpanded(true);
    }
    // Making the current system's node current loads it.
    SelectSys(m_id_sys);
}

// Selects the first system node with this id and opens the groups above it. If there is none it
// returns false and leaves the current item alone.
bool TFrmSelectSys::SelectSys(int id_sys)
{
    QTreeWidgetItemIterator it(TVSys);
    for (; *it; ++it) {
        QTreeWidgetItem *item = *it;
        if (!item->data(0, RoleIsSys).toBool() || item->data(0, RoleId).toInt() != id_sys)
            continue;
        for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        // Unless the item was current already, this emits currentItemChanged, so TVSysChange has
        // run before the method returns.
        TVSys->setCurrentItem(item);
        return true;
    }
    return false;
}

void TFrmSelectSys::TVSysChange()
{
    QTreeWidgetItem *item = TVSys->currentItem();
    // A click on a group changes nothing: the system selected before it stays in force, with its
    // lists and the enabled OK button.
    if (!item || !item->data(0, RoleIsSys).toBool())
        return;
    m_id_sys = item->data(0, RoleId).toInt();
    m_chosen = true;
    BitBtn1->setEnabled(true);
    // Loaded before ARefresh, which takes the colour group from it.
    m_defaults = LoadSysDefaults(m_tr, m_id_sys);
    if (m_defaults.found)
        ARefresh();

    const TQXSpr_Sys sys = GetSprSysById(m_id_sys);
    const bool same = m_id_sys == m_izd.sys.id_sys;
    TCmbItemList vsts;
    FillCmbSysVsts(vsts, sys, true);
    setComboItems(*cmbVst, ToComboItems(vsts));
    TCmbItemList monts;
    FillCmbSysMonts(monts, sys, true);
    setComboItems(*cmbMont, ToComboItems(monts));
    // For the product's present system the boxes show its own insert and mounting; ids of one
    // system are not looked up in another, which starts on the first entry.
    if (same) {
        SetComboValue(*cmbVst, m_izd.vst.id_vst);
        SetComboValue(*cmbMont, m_izd.mont.id_mont);
    } else {
        cmbVst->setCurrentIndex(0);
        cmbMont->setCurrentIndex(0);
    }
    GrdParams->setParams(SysParamRows(m_tr, m_id_sys, m_izd));
    // The names read whole: their column widens past its design width to the
    // longest of them.
    GrdParams->resizeColumnToContents(0);
    // 121 is the width set in the constructor: contents of 90 still give 121, contents of 160 give
    // 160.
    GrdParams->setColumnWidth(0, std::max(121, GrdParams->columnWidth(0)));
}

// Both boxes start on "keep", not on the system's defaults; those are put in by the default
// buttons.
void TFrmSelectSys::ARefresh()
{
    setComboItems(*CMBZapoln, SysZapolnItems(m_tr, GetSprSysById(m_id_sys)));
    SetComboValue(*CMBZapoln, 0);
    setComboItems(*CMBColor, SysColorItems(m_tr, m_defaults.id_color_group));
    SetComboValue(*CMBColor, 0);
    GrdParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::ParamValueCaption)});
}

bool TFrmSelectSys::CloseQueryOk()
{
    // A negative row number means that no parameter is empty.
    if (GrdParams->firstEmptyRow() < 0)
        return true;
    ShowMessage(msg(MsgId::SelectSystemSetAllParams));
    return false;
}

// A colour or filling id of 0 stands for "keep" and is passed on as it is; ApplySelectSys acts on
// ids above 0.
TSelectSysResult TFrmSelectSys::Result() const
{
    TSelectSysResult r;
    r.id_sys = m_id_sys;
    r.id_color = ComboValue(*CMBColor);
    r.id_zapoln = ComboValue(*CMBZapoln);
    r.id_vst = ComboValue(*cmbVst);
    r.id_mont = ComboValue(*cmbMont);
    r.params = GrdParams->paramLines();
    return r;
}

// QDialog's accept and reject both arrive here, so the check holds however OK was given, and a
// cancel passes without it. m_chosen is tested first, so no message about parameters appears while
// no system is selected.
void TFrmSelectSys::done(int result)
{
    if (result == QDialog::Accepted && (!m_chosen || !CloseQueryOk()))
        return;
    TMyForm::done(result);
}
