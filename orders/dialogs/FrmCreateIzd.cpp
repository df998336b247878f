/*
 * Runs the dialog that creates a new order line in one of four ways, one per tab: a construction
 * from a system, a typical construction, a mosquito net or a filling. Choosing a system in the
 * tree reloads its materials, lists and parameters, over which the input last confirmed for the
 * same order and system is laid. OK checks the choice and the sizes, stores the defaults, runs
 * FormCloseQuery and records that input. Result then builds the answer from fields that
 * FormCloseQuery has set, so it is meaningful after an accepted dialog. The tab index (0 to 3)
 * selects the branch throughout, so the order in which the pages are added matters.
 */
#include "orders/dialogs/FrmCreateIzd.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/SprLookups.h"
#include "orders/dialogs/AccLineDlg.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "platform/fb/Query.h"
#include "platform/grid/ParamGrid.h"
#include "platform/wmf/WmfPlayer.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The roles are reused per column. RoleId in column 0 is the record's id, but in GrdZapoln columns
// 1 and 2 it holds the smallest and largest size, and in GrdTipBauart columns 4 and 5 the width
// and height. RoleBody is the picture in column 0 and the construction's body in column 1.
constexpr int RoleId = Qt::UserRole;
constexpr int RoleKind = Qt::UserRole + 1;
constexpr int RoleBody = Qt::UserRole + 2;

// Marks a label whose value was replaced by a remembered one.
const QString kChanged = QStringLiteral("color: green");

// A typical construction's picture, fitted into its cell.
class PictureDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The invalid index makes the base class draw the cell without any item data; the picture
        // is painted over that.
        QStyledItemDelegate::paint(painter, option, QModelIndex());
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        WmfPlayer player;
        // An entry whose picture is missing or unreadable keeps just its background.
        if (!player.load(index.data(RoleBody).toByteArray()) || player.bounds().isEmpty())
            return;
        // The margin of 3 pixels per side turns a 120 by 100 cell into a 114 by 94 picture. In a
        // selected row the highlight stays visible around the white ground as a frame.
        const QRectF target = QRectF(option.rect).adjusted(3, 3, -3, -3);
        // The painter is shared with the other cells, so whatever state the player changes has to
        // be put back.
        painter->save();
        painter->fillRect(target, Qt::white);
        player.play(*painter, target);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(120, 100); }
};

// Builds the item with its whole subtree by recursion. The item returned has no owner yet; the
// caller passes it to the tree or to a parent item. Kind 1 marks a system that can be chosen, as
// SelectSys and TVSysChange test it.
QTreeWidgetItem *treeItem(const TSysTreeNode &node)
{
    auto *item = new QTreeWidgetItem(QStringList{node.name});
    item->setData(0, RoleId, node.id);
    item->setData(0, RoleKind, node.kind);
    for (const TSysTreeNode &child : node.children)
        item->addChild(treeItem(child));
    return item;
}

QTreeWidget *listView(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *view = new QTreeWidget(parent);
    view->setObjectName(QLatin1String(name));
    view->setRootIsDecorated(false);
    view->setHeaderLabels(headers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    return view;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &text = {})
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

TFrmCreateIzd::TFrmCreateIzd(TFrmData &data, int idDoc, TLastNewIzd &memory, QWidget *parent)
    : TMyForm(parent), m_data(data), m_idDoc(idDoc), m_memory(memory)
{
    setWindowTitle(QStringLiteral("Новое изделие"));
    setMinimumSize(652, 492);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The four calls add their tabs in this order, which gives the page numbers 0 to 3 that the
    // other methods compare with.
    buildSystemPage();
    buildTypicalPage();
    buildNetPage();
    buildFillingPage();
    QWidget *panel = buildBottomPanel();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(panel);

    // Connected before the data is loaded, because AInitExecute relies on the tree's signal to run
    // TVSysChange for the system it selects.
    connectSignals();

    // The window as it opens: page 0 with the systems, the nets with the
    // first one's parameters, the fillings and the typical constructions.
    PageControl1->setCurrentIndex(0);
    AInitExecute();
    loadNets();
    loadFillings();
    loadTypicalConstructions();
    // ARefreshExecute may have shown the first filling in place of one that the list lacks. This
    // refill goes back to id_zapoln, and sets it to 0 if the list does not have it.
    FillCmbZapoln();
    EWidth->setFocus();
    resize(760, 560);
}

// The system page's filling, colour, insert and mounting with their labels.
QGroupBox *TFrmCreateIzd::buildBasics(QWidget *tab1)
{
    auto *basics = new QGroupBox(QStringLiteral(" Основные элементы "), tab1);
    const auto combo = [&](const char *name) {
        auto *c = new QComboBox(basics);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    const auto label = [&](const char *name, const QString &text) {
        auto *l = new QLabel(text, basics);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    LZapoln = label("LZapoln", QStringLiteral("Заполнение"));
    CMBZapoln = combo("CMBZapoln");
    LColor = label("LColor", QStringLiteral("Цвет изделия"));
    CMBColor = combo("CMBColor");
    LVst = label("LVst", QStringLiteral("Вставка"));
    cmbVst = combo("cmbVst");
    LMont = label("LMont", QStringLiteral("Монтаж"));
    cmbMont = combo("cmbMont");
    BtnSetDefault = new QPushButton(QStringLiteral("По умолчанию"), basics);
    BtnSetDefault->setObjectName(QStringLiteral("BtnSetDefault"));
    auto *basicsLayout = new QGridLayout(basics);
    int row = 0;
    // Label and list share a row, since the counter moves on in the second call. After four pairs
    // it stands at 4, the row of the button.
    for (const auto &[l, c] : {std::pair{LZapoln, CMBZapoln}, std::pair{LColor, CMBColor}, std::pair{LVst, cmbVst},
                               std::pair{LMont, cmbMont}}) {
        basicsLayout->addWidget(l, row, 0);
        basicsLayout->addWidget(c, row++, 1);
    }
    basicsLayout->addWidget(BtnSetDefault, row, 1, Qt::AlignRight);
    basicsLayout->setColumnStretch(1, 1);
    return basics;
}

void TFrmCreateIzd::buildSystemPage()
{
    // Page 0: a new construction.
    auto *tab1 = new QWidget;
    tab1->setObjectName(QStringLiteral("TabSheet1"));
    TVSys = new QTreeWidget(tab1);
    TVSys->setObjectName(QStringLiteral("TVSys"));
    TVSys->setHeaderHidden(true);
    TVSys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QGroupBox *basics = buildBasics(tab1);
    PnlParamsInfo = new QLabel(QStringLiteral("Параметры изделия"), tab1);
    PnlParamsInfo->setObjectName(QStringLiteral("PnlParamsInfo"));
    PnlParamsInfo->setFrameShape(QFrame::Panel);
    GrdParams = new ParamGrid(tab1);
    GrdParams->setObjectName(QStringLiteral("GrdParams"));
    GrdParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::ParamValueCaption)});
    GrdParams->setColumnWidth(0, 160);
    GrdParams->setColumnWidth(1, 183);
    auto *right = new QVBoxLayout;
    right->addWidget(basics);
    right->addWidget(PnlParamsInfo);
    right->addWidget(GrdParams, 1);
    auto *tab1Layout = new QHBoxLayout(tab1);
    tab1Layout->addWidget(TVSys, 1);
    tab1Layout->addLayout(right, 1);
    PageControl1->addTab(tab1, QStringLiteral("Новое изделие"));
}

void TFrmCreateIzd::buildTypicalPage()
{
    // Page 1: a typical construction.
    auto *tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("TabSheet2"));
    GrdTipBauart = listView(tab2, "GrdTipBauart", {QStringLiteral("Рисунок"), QStringLiteral("Система"),
                                                   QStringLiteral("Наименование"), QStringLiteral("Комментарий"),
                                                   QStringLiteral("Ширина"), QStringLiteral("Высота")});
    // The view does not take ownership of a delegate, so the view is also given as its parent to
    // have it deleted along with it.
    GrdTipBauart->setItemDelegateForColumn(0, new PictureDelegate(GrdTipBauart));
    GrdTipBauart->setColumnWidth(0, 120);
    (new QVBoxLayout(tab2))->addWidget(GrdTipBauart);
    PageControl1->addTab(tab2, QStringLiteral("Выбор из типовых схем"));
}

void TFrmCreateIzd::buildNetPage()
{
    // Page 2: a mosquito net.
    auto *tab3 = new QWidget;
    tab3->setObjectName(QStringLiteral("TabSheet3"));
    GrdMosk = listView(tab3, "GrdMosk", {QStringLiteral("Наименование москитной сетки")});
    GrdMoskParams = new ParamGrid(tab3);
    GrdMoskParams->setObjectName(QStringLiteral("GrdMoskParams"));
    GrdMoskParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::ParamValueCaption)});
    GrdMoskParams->setColumnWidth(0, 203);
    GrdMoskParams->setColumnWidth(1, 225);
    auto *tab3Layout = new QHBoxLayout(tab3);
    tab3Layout->addWidget(GrdMosk, 1);
    tab3Layout->addWidget(GrdMoskParams, 1);
    PageControl1->addTab(tab3, QStringLiteral("Москитная сетка"));
}

void TFrmCreateIzd::buildFillingPage()
{
    // Page 3: a filling.
    auto *tab4 = new QWidget;
    tab4->setObjectName(QStringLiteral("TabSheet4"));
    GrdZapoln = listView(tab4, "GrdZapoln", {QStringLiteral("Наименование"), QStringLiteral("Размер min"),
                                             QStringLiteral("Размер max")});
    (new QVBoxLayout(tab4))->addWidget(GrdZapoln);
    PageControl1->addTab(tab4, QStringLiteral("Стеклопакет"));
}

// These fields serve all four pages. The texts for width and height are placeholders that
// AInitExecute replaces with the stored defaults, while the count stays at 1. CmbDiff is left
// empty here; RunCreateIzd fills it.
QWidget *TFrmCreateIzd::buildBottomPanel()
{
    // The bottom panel.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    EWidth = lineEdit(panel, "EWidth", QStringLiteral("1000"));
    EHeight = lineEdit(panel, "EHeight", QStringLiteral("1000"));
    EKol = lineEdit(panel, "EKol", QStringLiteral("1"));
    EName = lineEdit(panel, "EName");
    EKomment = lineEdit(panel, "EKomment");
    CmbDiff = new QComboBox(panel);
    CmbDiff->setObjectName(QStringLiteral("CmbDiff"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), panel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), panel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *panelLayout = new QGridLayout(panel);
    panelLayout->addWidget(new QLabel(QStringLiteral("Ширина, мм:"), panel), 0, 0);
    panelLayout->addWidget(EWidth, 0, 1);
    panelLayout->addWidget(new QLabel(QStringLiteral("Высота, мм:"), panel), 0, 2);
    panelLayout->addWidget(EHeight, 0, 3);
    panelLayout->addWidget(new QLabel(QStringLiteral("Кол., шт:"), panel), 0, 4);
    panelLayout->addWidget(EKol, 0, 5);
    panelLayout->addWidget(new QLabel(QStringLiteral("Сложность"), panel), 0, 6);
    panelLayout->addWidget(CmbDiff, 0, 7);
    panelLayout->addWidget(new QLabel(QStringLiteral("Наименование"), panel), 1, 0);
    panelLayout->addWidget(EName, 1, 1, 1, 3);
    panelLayout->addWidget(new QLabel(QStringLiteral("Комментарий"), panel), 1, 4);
    panelLayout->addWidget(EKomment, 1, 5, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    panelLayout->addLayout(buttons, 2, 0, 1, 8);
    return panel;
}

void TFrmCreateIzd::connectSignals()
{
    fb::Transaction &tr = m_data.IBTransaction1;
    GrdParams->setValueSource(databaseValueSource(tr));
    GrdMoskParams->setValueSource(databaseValueSource(tr));
    for (ParamGrid *grid : {GrdParams, GrdMoskParams})
        connect(grid, &ParamGrid::valueListFailed, this, [](const QString &message) { ShowError(message); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmCreateIzd::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmCreateIzd::reject);
    connect(BtnSetDefault, &QPushButton::clicked, this, &TFrmCreateIzd::BtnSetDefaultClick);
    connect(TVSys, &QTreeWidget::currentItemChanged, this, &TFrmCreateIzd::TVSysChange);
    // This signal comes from clicks and not from setCurrentItem, which is why loadNets calls
    // GetMoskParams itself.
    connect(GrdMosk, &QTreeWidget::itemClicked, this, &TFrmCreateIzd::GetMoskParams);
    connect(EWidth, &QLineEdit::textChanged, this, &TFrmCreateIzd::AChangeDiffExecute);
    connect(EHeight, &QLineEdit::textChanged, this, &TFrmCreateIzd::AChangeDiffExecute);
    // The difficulty depends on the page as well as on the sizes, so changing the tab recomputes
    // it too.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFrmCreateIzd::AChangeDiffExecute);
    connect(GrdZapoln, &QTreeWidget::currentItemChanged, this, &TFrmCreateIzd::AChangeDiffExecute);
}

void TFrmCreateIzd::loadNets()
{
    fb::Transaction &tr = m_data.IBTransaction1;
    fb::Query q(tr, QStringLiteral("select id_mosk, name from SPR_MOSK_ZAG order by name"));
    q.execute();
    while (q.next()) {
        auto *item = new QTreeWidgetItem(GrdMosk, {q.value(1).toString()});
        item->setData(0, RoleId, q.value(0));
    }
    if (GrdMosk->topLevelItemCount() > 0)
        GrdMosk->setCurrentItem(GrdMosk->topLevelItem(0));
    GetMoskParams();
}

void TFrmCreateIzd::loadFillings()
{
    fb::Transaction &tr = m_data.IBTransaction1;
    fb::Query q(tr, QStringLiteral("select id_zapoln, name from SPR_ZAPOLN_ZAG order by name"));
    q.execute();
    while (q.next()) {
        const TQXSpr_Zapoln_Zag z = GetSprZapolnZagById(q.value(0).toInt());
        auto *item = new QTreeWidgetItem(GrdZapoln, {q.value(1).toString(), QString::number(z.w_min),
                                                     QString::number(z.w_max)});
        // The sizes are stored as numbers beside their text, so FormCloseQuery can take the limits
        // without parsing what is displayed.
        item->setData(0, RoleId, q.value(0));
        item->setData(1, RoleId, z.w_min);
        item->setData(2, RoleId, z.w_max);
    }
    if (GrdZapoln->topLevelItemCount() > 0)
        GrdZapoln->setCurrentItem(GrdZapoln->topLevelItem(0));
}

void TFrmCreateIzd::loadTypicalConstructions()
{
    fb::Transaction &tr = m_data.IBTransaction1;
    // The left join keeps constructions whose system is not found; they are listed with an empty
    // system name.
    fb::Query q(tr, QStringLiteral("select k.*, s.name sys_name from SPR_TIP_BAUART k left join spr_pr_sys s on "
                                   "k.id_sys = s.id_sys order by k.NAME"));
    q.execute();
    while (q.next()) {
        auto *item = new QTreeWidgetItem(
            GrdTipBauart, {QString(), q.value(QStringLiteral("SYS_NAME")).toString(),
                           q.value(QStringLiteral("NAME")).toString(), q.value(QStringLiteral("KOMMENT")).toString(),
                           NumberText(q.value(QStringLiteral("W"))), NumberText(q.value(QStringLiteral("H")))});
        item->setData(0, RoleId, q.value(QStringLiteral("ID_BAUART")));
        // The picture goes to column 0, where PictureDelegate looks for it, and the body to column
        // 1, where Result reads it.
        item->setData(0, RoleBody, q.value(QStringLiteral("SHEMA")));
        item->setData(1, RoleBody, q.value(QStringLiteral("BODY")));
        item->setData(4, RoleId, q.value(QStringLiteral("W")));
        item->setData(5, RoleId, q.value(QStringLiteral("H")));
        item->setSizeHint(0, QSize(120, 100));
    }
    // With the first row chosen, OK on this page is refused for want of a choice only if nothing
    // is current, as in an empty list.
    if (GrdTipBauart->topLevelItemCount() > 0)
        GrdTipBauart->setCurrentItem(GrdTipBauart->topLevelItem(0));
}

// Fills the system tree and selects the stored system, or the fallback when the tree does not
// offer it. The materials, filling and colour read from the defaults are provisional: selecting a
// system runs TVSysChange, which overwrites them with the system's own values if its record is
// found.
void TFrmCreateIzd::AInitExecute()
{
    // While this is set, TVSysChange ignores the signals that clearing and refilling the tree may
    // raise.
    m_initialising = true;
    TVSys->clear();
    m_tree = BuildSysTree(m_data.IBTransaction1);
    for (const TSysTreeNode &node : m_tree.topLevel)
        TVSys->addTopLevelItem(treeItem(node));
    const TNewIzdDefaults d = ReadNewIzdDefaults(m_tree.fallbackSys);
    id_sys = d.id_sys;
    std::copy(std::begin(d.id_mat_rama), std::end(d.id_mat_rama), id_mat_rama);
    std::copy(std::begin(d.id_mat_stv), std::end(d.id_mat_stv), id_mat_stv);
    id_mat_imp = d.id_mat_imp;
    id_zapoln = d.id_zapoln;
    id_color = d.id_color;
    {
        // Without the blockers, setting the two texts would run AChangeDiffExecute.
        const QSignalBlocker blockW(EWidth);
        const QSignalBlocker blockH(EHeight);
        EWidth->setText(d.width);
        EHeight->setText(d.height);
    }
    // Must be cleared before SelectSys, or TVSysChange would return at once and the chosen system
    // would not be loaded.
    m_initialising = false;
    // A remembered system that is hidden or gone now (or of another
    // database) leaves the first system chosen, as a missing one does.
    if (!SelectSys(id_sys))
        SelectSys(m_tree.fallbackSys);
    // Also fills the filling and colour lists when no system could be selected and TVSysChange has
    // not run. Otherwise the colour list is filled again from id_color, and a matching remembered
    // colour is put back over it.
    ARefreshExecute();
}

// Takes the first node of kind 1 with this id; the kind is tested so that another sort of node
// with the same number does not match. Making the node current runs TVSysChange through its
// signal, unless it was current already. On false the current node is unchanged.
bool TFrmCreateIzd::SelectSys(int idSys)
{
    for (QTreeWidgetItemIterator it(TVSys); *it; ++it)
        if ((*it)->data(0, RoleKind).toInt() == 1 && (*it)->data(0, RoleId).toInt() == idSys) {
            for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
                up->setExpanded(true);
            TVSys->setCurrentItem(*it);
            return true;
        }
    return false;
}

// Enables the button but does not disable it: it is called once per field, and an unchanged field
// must not cancel what a changed one before it did. TVSysChange and BtnSetDefaultClick do the
// disabling.
void TFrmCreateIzd::markDefault(QLabel *label, bool changed)
{
    label->setStyleSheet(changed ? kChanged : QString());
    if (changed)
        BtnSetDefault->setEnabled(true);
}

// Lays the last confirmed input over the system's defaults. It applies to the same order and the
// same system, and an order id of 0 counts as nothing remembered. ARefreshExecute asks for the
// colour alone, as it has just refilled that list, while TVSysChange asks for everything.
void TFrmCreateIzd::applyMemory(bool colourOnly)
{
    if (m_memory.idDoc != m_idDoc || m_memory.idSys != id_sys || m_memory.idDoc == 0)
        return;
    if (!colourOnly) {
        for (int r = 0; r < GrdParams->paramCount() && r < m_memory.params.size(); ++r) {
            const ParamRow &remembered = m_memory.params.at(r);
            // A value is taken over if position and name both agree. Remembered rows A, B against
            // grid rows A, C restore A and leave C alone; the loop ends with the shorter list.
            if (remembered.name == GrdParams->paramName(r) && remembered.value != GrdParams->paramValue(r)) {
                GrdParams->setParamValue(r, remembered.value);
                PnlParamsInfo->setStyleSheet(kChanged);
                BtnSetDefault->setEnabled(true);
            }
        }
    }
    // Compares the remembered value with the current selection, selects it if they differ, with
    // the list's signals blocked, and marks the label to match. The return value tells whether
    // there was a difference.
    const auto apply = [this](QComboBox *combo, QLabel *label, int remembered) {
        const bool changed = CurrentComboValue(*combo).toInt() != remembered;
        if (changed) {
            const QSignalBlocker block(combo);
            SelectComboValue(*combo, remembered);
        }
        markDefault(label, changed);
        return changed;
    };
    // Only the filling takes its field along; the colour is read from its
    // list at OK.
    apply(CMBColor, LColor, m_memory.idColor);
    if (colourOnly)
        return;
    // The field has to follow the list here, because TVSysChange calls FillCmbZapoln afterwards,
    // which selects by id_zapoln and would otherwise undo the remembered filling.
    if (apply(CMBZapoln, LZapoln, m_memory.idZapoln))
        id_zapoln = m_memory.idZapoln;
    apply(cmbVst, LVst, m_memory.idVst);
    apply(cmbMont, LMont, m_memory.idMont);
}

// Makes the current node's system the chosen one and reloads what depends on it. On a node that is
// not a system it returns early, so the previous system and its values stay in force.
void TFrmCreateIzd::TVSysChange()
{
    QTreeWidgetItem *node = TVSys->currentItem();
    if (m_initialising || !node || node->data(0, RoleKind).toInt() != 1)
        return;
    fb::Transaction &tr = m_data.IBTransaction1;
    id_sys = node->data(0, RoleId).toInt();
    const TNewIzdSys sys = ReadNewIzdSys(tr, id_sys);
    if (sys.found) {
        std::copy(std::begin(sys.id_mat_rama), std::end(sys.id_mat_rama), id_mat_rama);
        std::copy(std::begin(sys.id_mat_stv), std::end(sys.id_mat_stv), id_mat_stv);
        id_mat_imp = sys.id_mat_imp;
        id_zapoln = sys.id_zapoln;
        id_color_group = sys.id_color_group;
        id_color = sys.id_color;
        ARefreshExecute();
    }
    const ComboItems inserts = SysVstItems(tr, id_sys);
    // With more than one entry the second is preselected: values 0, 7, 9 give 7. The first does
    // not count as a real insert, which is also why FormCloseQuery asks for a count above 1.
    FillCombo(*cmbVst, inserts, inserts.size() > 1 ? inserts.at(1).value : QVariant(0));
    FillCombo(*cmbMont, SysMontItems(tr, id_sys), 0);
    GrdParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::NameCaption)});
    GrdParams->setParams(SysParamRows(tr, id_sys));
    // The marks are cleared before applyMemory, which sets them again for the values it restores;
    // in the reverse order they would be lost.
    PnlParamsInfo->setStyleSheet(QString());
    BtnSetDefault->setEnabled(false);
    for (QLabel *l : {LZapoln, LColor, LVst, LMont})
        l->setStyleSheet(QString());
    applyMemory(false);
    FillCmbZapoln();
}

// Selects the filling held in id_zapoln. If the system's list does not contain it, nothing is put
// in its place and the field becomes 0, unlike in ARefreshExecute, which shows the first entry.
void TFrmCreateIzd::FillCmbZapoln()
{
    FillCombo(*CMBZapoln, SysZapolnItems(m_data.IBTransaction1, id_sys), id_zapoln);
    if (CMBZapoln->currentIndex() < 0)
        id_zapoln = 0;
}

void TFrmCreateIzd::ARefreshExecute()
{
    fb::Transaction &tr = m_data.IBTransaction1;
    FillCombo(*CMBZapoln, SysZapolnItems(tr, id_sys), id_zapoln);
    // An id of 0 means no filling was set, so the first entry is displayed. id_zapoln itself is
    // not changed here; FormCloseQuery reads the selection back at OK.
    if ((CMBZapoln->currentIndex() < 0 || id_zapoln == 0) && CMBZapoln->count() > 0)
        CMBZapoln->setCurrentIndex(0);
    FillCombo(*CMBColor, ColorGroupItems(tr, id_color_group), id_color);
    applyMemory(true);
    GrdParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::ParamValueCaption)});
}

// Reads the system's record again and puts its filling, colour and parameters back, with insert
// and mounting at value 0. The remembered input is not erased: selecting another system and
// returning to this one applies it again, until an accepted OK replaces it.
void TFrmCreateIzd::BtnSetDefaultClick()
{
    fb::Transaction &tr = m_data.IBTransaction1;
    const TNewIzdSys sys = ReadNewIzdSys(tr, id_sys);
    id_zapoln = sys.id_zapoln;
    id_color = sys.id_color;
    SelectComboValue(*CMBZapoln, id_zapoln);
    SelectComboValue(*CMBColor, id_color);
    SelectComboValue(*cmbVst, 0);
    SelectComboValue(*cmbMont, 0);
    for (QLabel *l : {LZapoln, LColor, LVst, LMont})
        l->setStyleSheet(QString());
    GrdParams->setHeaders({msg(MsgId::ParamCaption), msg(MsgId::NameCaption)});
    GrdParams->setParams(SysParamRows(tr, id_sys));
    BtnSetDefault->setEnabled(false);
    PnlParamsInfo->setStyleSheet(QString());
}

// Replaces the parameter rows, so values typed for the previous net are dropped. With no net
// chosen, or a net without parameters, the grid is hidden.
void TFrmCreateIzd::GetMoskParams()
{
    QTreeWidgetItem *net = GrdMosk->currentItem();
    const QList<ParamRow> rows = net ? MoskParamRows(m_data.IBTransaction1, net->data(0, RoleId).toInt())
                                     : QList<ParamRow>();
    GrdMoskParams->setParams(rows);
    GrdMoskParams->setVisible(!rows.isEmpty());
}

// Proposes a difficulty for nets and fillings; on pages 0 and 1 the user's choice is left alone.
// If LineIzdDiff has no answer, the selection also stays. As it runs on each change of the size
// texts, it can overwrite a difficulty picked by hand.
void TFrmCreateIzd::AChangeDiffExecute()
{
    const int page = PageControl1->currentIndex();
    if (page != 2 && page != 3)
        return;
    if (const std::optional<int> diff = LineIzdDiff(m_data.IBTransaction1, EWidth->text(), EHeight->text(), page))
        SelectComboValue(*CmbDiff, *diff);
}

// The checks run from cheap to full: a choice on the page, sizes that are whole numbers, then
// FormCloseQuery. A missing choice returns false without a message. True means the dialog was
// accepted.
bool TFrmCreateIzd::BitBtn1Click()
{
    const int page = PageControl1->currentIndex();
    if (page == 1 && !GrdTipBauart->currentItem())
        return false;
    // Only a system the tree offers makes a construction: a remembered id of
    // a system hidden or deleted since is no choice.
    if (page == 0 && !SysTreeHasSystem(m_tree, id_sys))
        return false;
    bool okW = false;
    bool okH = false;
    // Surrounding blanks are allowed, so " 1200 " gives 1200, while an empty text or "1200.5" is
    // refused. This applies on all pages.
    const int width = EWidth->text().trimmed().toInt(&okW);
    const int height = EHeight->text().trimmed().toInt(&okH);
    if (!okW || !okH) {
        ShowMessage(msg(MsgId::CreateProductBadParamsExcl));
        return false;
    }
    TNewIzdDefaults d;
    d.id_sys = id_sys;
    std::copy(std::begin(id_mat_rama), std::end(id_mat_rama), d.id_mat_rama);
    std::copy(std::begin(id_mat_stv), std::end(id_mat_stv), d.id_mat_stv);
    d.id_mat_imp = id_mat_imp;
    d.id_zapoln = id_zapoln;
    d.id_color = id_color;
    // Written before FormCloseQuery, so the defaults are stored even if that test then keeps the
    // dialog open.
    CheckSettingsSaved(WriteNewIzdDefaults(d, width, height, geometry()));
    if (!FormCloseQuery())
        return false;
    // Recorded after the input has passed, and just for a construction whose system node is
    // current. The parameter rows keep their names, which applyMemory needs to match them.
    if (page == 0 && TVSys->currentItem() && TVSys->currentItem()->data(0, RoleKind).toInt() == 1) {
        m_memory.idDoc = m_idDoc;
        m_memory.idSys = id_sys;
        m_memory.params = GrdParams->params();
        m_memory.idZapoln = CurrentComboValue(*CMBZapoln).toInt();
        m_memory.idColor = CurrentComboValue(*CMBColor).toInt();
        m_memory.idVst = CurrentComboValue(*cmbVst).toInt();
        m_memory.idMont = CurrentComboValue(*cmbMont).toInt();
    }
    TMyForm::accept();
    return true;
}

// Besides testing the input, this sets w, h, kol and id_diff, and on page 0 also id_color and
// id_zapoln, all of which Result returns. It therefore has to run before Result.
bool TFrmCreateIzd::FormCloseQuery()
{
    TNewIzdInput input;
    input.page = PageControl1->currentIndex();
    input.width = EWidth->text();
    input.height = EHeight->text();
    input.kol = EKol->text();
    NewIzdSizes(input, w, h, kol);
    id_diff = CurrentComboValue(*CmbDiff).toInt();
    if (input.page == 0) {
        id_color = CurrentComboValue(*CMBColor).toInt();
        id_zapoln = CurrentComboValue(*CMBZapoln).toInt();
        input.idZapoln = id_zapoln;
        input.idVst = CurrentComboValue(*cmbVst).toInt();
        input.idMont = CurrentComboValue(*cmbMont).toInt();
        input.sysHasVst = cmbVst->count() > 1;
        input.sysHasMont = cmbMont->count() > 1;
        input.params = GrdParams->params();
    }
    // The limits of the current filling are handed over whatever the page is; input.page tells the
    // check which page it is judging.
    if (QTreeWidgetItem *zapoln = GrdZapoln->currentItem()) {
        input.zapolnChosen = true;
        input.zapolnMin = zapoln->data(1, RoleId).toInt();
        input.zapolnMax = zapoln->data(2, RoleId).toInt();
    }
    // Stays at -1 unless the check reports a parameter without a value. The number can be used as
    // a grid row because input.params was taken from the grid in the same order.
    int emptyParam = -1;
    if (CheckNewIzdInput(input, emptyParam))
        return true;
    if (emptyParam >= 0) {
        // The cursor on the value to give, its list at hand.
        GrdParams->setCurrentCell(emptyParam, 1);
        GrdParams->setFocus();
    }
    return false;
}

// Sets the common fields and then those of the current page, leaving the others as
// TIzdWizardResult initialises them. Pages 0 and 3 both use id_zapoln: the first from the system's
// filling list, the last from the row chosen in GrdZapoln.
TIzdWizardResult TFrmCreateIzd::Result() const
{
    TIzdWizardResult r;
    r.page = PageControl1->currentIndex();
    r.line.name = EName->text();
    r.line.kol = kol;
    r.line.komment = EKomment->text();
    r.id_diff = id_diff;
    r.w = w;
    r.h = h;
    switch (r.page) {
    case 0:
        r.id_sys = id_sys;
        r.id_color = id_color;
        std::copy(std::begin(id_mat_rama), std::end(id_mat_rama), r.id_mat_rama);
        std::copy(std::begin(id_mat_stv), std::end(id_mat_stv), r.id_mat_stv);
        r.id_mat_imp = id_mat_imp;
        r.id_zapoln = id_zapoln;
        r.id_vst = CurrentComboValue(*cmbVst).toInt();
        r.id_mont = CurrentComboValue(*cmbMont).toInt();
        r.params = GrdParams->paramLines();
        break;
    case 1:
        if (const QTreeWidgetItem *t = GrdTipBauart->currentItem()) {
            // The stored size of the typical construction travels beside the size the user entered
            // in w and h.
            r.typical_body = t->data(1, RoleBody).toByteArray();
            r.typical_w = t->data(4, RoleId).toDouble();
            r.typical_h = t->data(5, RoleId).toDouble();
        }
        break;
    case 2:
        if (const QTreeWidgetItem *net = GrdMosk->currentItem())
            r.id_mosk = net->data(0, RoleId).toInt();
        r.mosk_params = GrdMoskParams->paramLines();
        break;
    case 3:
        if (const QTreeWidgetItem *z = GrdZapoln->currentItem())
            r.id_zapoln = z->data(0, RoleId).toInt();
        break;
    default:
        break;
    }
    return r;
}

// Fills the difficulty list, whose first entry is "none" with value 0, and runs the dialog through
// show if one is given, else modally. Anything but acceptance yields nullopt. The result is taken
// while the wizard still exists, since it is read from its widgets.
std::optional<TIzdWizardResult> RunCreateIzd(TFrmData &data, int idDoc, TLastNewIzd &memory, QWidget *parent,
                                             const std::function<int(TFrmCreateIzd &)> &show)
{
    TFrmCreateIzd wizard(data, idDoc, memory, parent);
    wizard.EName->clear();
    ComboItems diffs{{msg(MsgId::MainNoDifficulty), 0}};
    fb::Query q(data.IBTransaction1, QStringLiteral("select * from SPR_DIFF order by name"));
    q.execute();
    while (q.next())
        diffs.append({q.value(QStringLiteral("NAME")).toString(), q.value(QStringLiteral("ID_DIFF"))});
    FillCombo(*wizard.CmbDiff, diffs, 0);
    const int result = show ? show(wizard) : wizard.exec();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return wizard.Result();
}
