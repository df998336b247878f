/*
 * Keeps the product tree, the property grid and the details table in step with the model's
 * selection. RefreshOIZag rebuilds m_nodes and m_items as parallel lists, so an index found in one
 * is used in the other. TVHChange turns the current node and selection into m_rows, which the
 * grid's model reads in place. A click or key release first writes the tree's selection to the
 * model and then refills the grid. An edit goes through m_edit and rebuilds the tree only if its
 * nodes would differ; m_change_detached mutes the tree's change signal while the code itself
 * alters the tree or selection.
 */
#include "editor/inspector/Inspector.h"

#include "core/Messages.h"
#include "editor/SpecGrid.h"
#include "editor/inspector/InspCalc.h"
#include "editor/inspector/PropGrid.h"
#include "model/QXIzd.h"
#include "platform/fb/Query.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Rows as tall as their text wrapped to the column's width: the tree view
// measures its rows without a width, which would keep every message on one
// cut-off line.
class WrappedRowDelegate : public QStyledItemDelegate
{
public:
    explicit WrappedRowDelegate(QTreeView *view) : QStyledItemDelegate(view), m_view(view) {}
    // Lends the base class a rectangle as wide as the column, so its text measurement wraps there.
    // The width is read from the header on each call, so a resize needs only a new layout to take
    // effect.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem wrapped = option;
        // The style wraps only within a valid rectangle; its height plays no part.
        wrapped.rect = QRect(0, 0, m_view->header()->sectionSize(index.column()), 1);
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }

private:
    QTreeView *m_view;
};

// The pictures of the tree: a small sketch for each kind of node.
QIcon TreeIcon(int image)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor frame(90, 90, 90);
    const QColor glass(120, 180, 230);
    switch (image) {
    case ImgIzd:
        p.setPen(frame);
        p.setBrush(glass);
        p.drawRect(1, 1, 13, 13);
        p.drawLine(8, 1, 8, 14);
        break;
    case ImgFrame:
        p.setPen(QPen(frame, 2));
        p.drawRect(2, 2, 11, 11);
        break;
    case ImgSash:
        p.setPen(QPen(frame, 2));
        p.drawRect(2, 2, 11, 11);
        p.setPen(QPen(frame, 1));
        p.drawRect(5, 5, 5, 5);
        break;
    case ImgImpost:
        p.fillRect(6, 1, 4, 14, frame);
        p.fillRect(1, 13, 14, 2, frame);
        break;
    case ImgElem:
        p.fillRect(1, 6, 14, 4, frame);
        break;
    case ImgZapoln:
        p.setPen(frame);
        p.setBrush(glass);
        p.drawRect(2, 2, 11, 11);
        break;
    case ImgAks:
        p.fillRect(1, 9, 14, 3, QColor(160, 120, 60));
        break;
    case ImgKonturSoed:
        p.setPen(QPen(frame, 2));
        p.drawLine(3, 8, 13, 8);
        p.drawEllipse(QPoint(3, 8), 2, 2);
        p.drawEllipse(QPoint(13, 8), 2, 2);
        break;
    default:
        // An image number with no sketch, such as ImgNone, gives a null icon, so the item shows
        // text alone.
        return {};
    }
    return QIcon(pixmap);
}

// Whether two builds of the tree show the same nodes.
bool SameNodes(const QList<TInspNode> &a, const QList<TInspNode> &b)
{
    // The form of std::equal with both end iterators also compares lengths, so an added or removed
    // node counts as a difference. Order matters too, because parent is an index into the list.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TInspNode &x, const TInspNode &y) {
        return x.parent == y.parent && x.vid == y.vid && x.id == y.id && x.obj == y.obj && x.image == y.image &&
            x.text == y.text;
    });
}

} // namespace

QList<TCmbItem> LoadProductColors(fb::Transaction &transaction, int id_color_group)
{
    // The grouping returns a colour once even if the group lists it several times. Column 0 is the
    // id and column 1 the name, while an item takes the name first and the integer value second.
    fb::Query query(transaction,
                    QStringLiteral("select c.id_color, c.name from spr_color_group3 g3 left join spr_color c on "
                                   "g3.id_color = c.id_color  where g3.id_group = :id_color_group group by "
                                   "c.id_color, c.name order by c.name"));
    query.setParam(QStringLiteral("id_color_group"), id_color_group);
    query.execute();
    QList<TCmbItem> items;
    while (query.next())
        items.append({query.value(1).toString(), query.value(0).toInt()});
    query.close();
    return items;
}

TInspector::TInspector(TEditorCtl &ctl, QWidget *window)
    : QObject(window), m_ctl(ctl), m_window(window), m_edit(ctl)
{
    PageInspector = new QWidget;
    PageInspector->setObjectName(QStringLiteral("TabInspector"));
    TVH = new QTreeWidget;
    TVH->setObjectName(QStringLiteral("TVH"));
    TVH->setHeaderHidden(true);
    TVH->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TVH->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVH->setAllColumnsShowFocus(true);
    TVH->setIndentation(19);
    TVH->setMinimumHeight(100);
    cxPageControl2 = new QTabWidget;
    cxPageControl2->setObjectName(QStringLiteral("cxPageControl2"));
    GrdProp = new TPropGrid;
    GrdProp->setObjectName(QStringLiteral("GrdProp"));
    // The model is given the address of m_rows, not a copy. Code that refills m_rows must
    // therefore notify the model afterwards, as TVHChange and ClearProps do with RowsReset.
    GrdProp->Model()->SetRows(&m_rows);
    cxPageControl2->addTab(GrdProp, QStringLiteral("Свойства"));
    grd2 = new QTableView;
    grd2->setObjectName(QStringLiteral("grd2"));
    grd2Model = new QStandardItemModel(0, 11, grd2);
    grd2Model->setHorizontalHeaderLabels({QStringLiteral("Артикул"), QStringLiteral("Наименование"),
                                          QStringLiteral("Цвет"), QStringLiteral("Ед."), QStringLiteral("Кол."),
                                          QStringLiteral("Длина"), QStringLiteral("Ширина"),
                                          QStringLiteral("Радиус"), QStringLiteral("Угол 1"),
                                          QStringLiteral("Угол 2"), QStringLiteral("Всего")});
    grd2->setModel(grd2Model);
    cxPageControl2->addTab(grd2, QStringLiteral("Детали"));
    auto *splitter = new QSplitter(Qt::Vertical, PageInspector);
    splitter->setObjectName(QStringLiteral("cxSplitter1"));
    splitter->addWidget(TVH);
    splitter->addWidget(cxPageControl2);
    // When the panel grows, the tabs take two parts of the extra height for each one the tree
    // takes: of 90 extra pixels, about 60 against 30.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(PageInspector);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    LBMessage = new QTreeWidget;
    LBMessage->setObjectName(QStringLiteral("LBMessage"));
    LBMessage->setHeaderLabels({QStringLiteral("Ошибки")});
    LBMessage->setRootIsDecorated(false);
    LBMessage->setWordWrap(true);
    LBMessage->setItemDelegate(new WrappedRowDelegate(LBMessage));
    // A wider or narrower column wraps the messages anew.
    connect(LBMessage->header(), &QHeaderView::sectionResized, LBMessage, [this] { LBMessage->doItemsLayout(); });
    LBAks = new QListWidget;
    LBAks->setObjectName(QStringLiteral("LBAks"));
    LBAks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Label4 = new QLabel;
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignCenter);
    L0 = new QLabel;
    L0->setObjectName(QStringLiteral("L0"));

    // Code that rebuilds the tree or applies its selection sets the flag and calls TVHChange
    // itself once the state is consistent.
    connect(TVH, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (!m_change_detached)
            TVHChange(current);
    });
    // Both objects need the filter: mouse releases arrive at the viewport, while key releases and
    // the Enter event are watched on the tree itself.
    TVH->installEventFilter(this);
    TVH->viewport()->installEventFilter(this);

    TPropGridModel *model = GrdProp->Model();
    connect(model, &TPropGridModel::editing, this, &TInspector::GrdPropEditing);
    // The edit is applied once the editor has closed: the calculation may
    // rebuild the grid under it.
    connect(model, &TPropGridModel::edited, this, &TInspector::GrdPropEdited, Qt::QueuedConnection);
    // The callback is tested at each press, so prop_furn may be assigned after construction; the
    // row number is not used.
    GrdProp->Delegate()->button_clicked = [this](int) {
        if (prop_furn)
            prop_furn();
    };
}

TInspector::~TInspector() = default;

// Reacts to the events without consuming them: the base call returns false, so the tree still
// processes each one.
bool TInspector::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TVH->viewport() && event->type() == QEvent::MouseButtonRelease)
        TVHClick();
    else if (watched == TVH && event->type() == QEvent::KeyRelease)
        TVHKeyUp();
    else if (watched == TVH && event->type() == QEvent::Enter && m_ctl.repaint)
        m_ctl.repaint();
    return QObject::eventFilter(watched, event);
}

// Turns the -1 of a failed node search into a null pointer, which callers test.
QTreeWidgetItem *TInspector::Item(int node) const
{
    return node >= 0 && node < m_items.size() ? m_items[node] : nullptr;
}

// Read from the tree at the moment of an edit, not remembered from the last fill. With no current
// item, or one not in m_items, the returned reference keeps valid as false.
TInspNodeRef TInspector::CurrentNode() const
{
    TInspNodeRef ref;
    QTreeWidgetItem *item = TVH->currentItem();
    const int node = item ? m_items.indexOf(item) : -1;
    if (node < 0)
        return ref;
    ref.valid = true;
    ref.selected = item->isSelected();
    ref.vid = m_nodes[node].vid;
    ref.obj = m_nodes[node].obj;
    return ref;
}

void TInspector::RefreshOIZag()
{
    if (!m_ctl.shown)
        return;
    // Clearing the tree and setting current items emit currentItemChanged while m_items and
    // m_nodes are only partly rebuilt, so the handler stays off until both match again.
    m_change_detached = true;
    TVH->setUpdatesEnabled(false);
    // This deletes the items m_items points to, so that list is emptied before anything can look
    // into it.
    TVH->clear();
    m_items.clear();
    m_nodes = m_ctl.FIzd ? BuildInspTree(*m_ctl.FIzd) : QList<TInspNode>();
    for (int i = 0; i < m_nodes.size(); ++i) {
        const TInspNode &n = m_nodes[i];
        // Parents come before children in m_nodes, so the parent's item already exists at
        // m_items[n.parent].
        auto *item = n.parent < 0 ? new QTreeWidgetItem(TVH) : new QTreeWidgetItem(m_items[n.parent]);
        item->setText(0, n.text);
        // The selected-state picture is the picture itself.
        item->setIcon(0, TreeIcon(n.image));
        m_items.append(item);
    }
    TVH->expandAll();
    // A command may have cleared flags since the list was last made.
    m_ctl.UpdateSelection();
    const QList<int> &selection = m_ctl.Selection();
    if (!selection.isEmpty()) {
        // The first object replaces the tree's selection and later ones add to it. With ids 4 and
        // 9, both nodes end up selected and the node of 9 is current, which is the one the grid is
        // then filled for.
        for (int i = 0; i < selection.size(); ++i)
            SelectedObjInSelOI(selection[i], i > 0);
    } else if (!m_items.isEmpty()) {
        TVH->setCurrentItem(m_items.first());
    }
    TVH->setUpdatesEnabled(true);
    m_change_detached = false;
    // The grid follows the node selected last.
    TVHChange(TVH->currentItem());
}

// Objects without a node of the searched kinds, such as contours, are skipped and leave the tree's
// selection as it was.
void TInspector::SelectedObjInSelOI(int object_id, bool add)
{
    QTreeWidgetItem *item = Item(InspNodeOfObject(m_nodes, object_id));
    if (!item)
        return;
    TVH->setCurrentItem(item, 0,
                        add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
}

// Gathers what the rebuild needs, refills m_rows and then the details table. A null node leaves
// context.node invalid.
void TInspector::TVHChange(QTreeWidgetItem *node)
{
    TInspContext context;
    context.izd = m_ctl.FIzd.get();
    context.selection = m_ctl.Selection();
    const int index = node ? m_items.indexOf(node) : -1;
    if (index >= 0) {
        context.node.valid = true;
        context.node.selected = node->isSelected();
        context.node.vid = m_nodes[index].vid;
        context.node.obj = m_nodes[index].obj;
    }
    for (int i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].vid == TCadObject::VidKontur && m_items[i]->isSelected())
            context.selected_konturs.append(m_nodes[i].obj);
    context.product_colors = product_colors;
    // Removes only the rows; clearing the whole model would drop the column headings as well.
    grd2Model->removeRows(0, grd2Model->rowCount());
    BuildPropRows(context, m_rows);
    // BuildPropRows can leave earlier rows in place, so spec_object may come from a previous fill.
    // It is looked up anew, and the details stay empty if the product no longer has that object.
    if (m_rows.spec_object && context.izd)
        if (const TCadObject *o = context.izd->FindObjectById(m_rows.spec_object))
            ShowCadSpecInGrid(*o, *grd2Model);
    GrdProp->Model()->RowsReset();
}

// The order matters: the flags are set on the objects first, then UpdateSelection brings the
// controller's list in line with them, and only then does refresh_after_select run.
void TInspector::ApplyTreeToModel()
{
    if (!m_ctl.FIzd)
        return;
    QList<int> selected;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->isSelected())
            selected.append(i);
    ApplyTreeSelection(*m_ctl.FIzd, m_nodes, selected);
    if (m_ctl.repaint)
        m_ctl.repaint();
    m_ctl.UpdateSelection();
    if (refresh_after_select)
        refresh_after_select();
}

void TInspector::TVHClick()
{
    // Current-item changes raised while the selection is being applied are ignored; the grid is
    // filled once, below.
    m_change_detached = true;
    ApplyTreeToModel();
    m_change_detached = false;
    QTreeWidgetItem *first = nullptr;
    // The grid follows the topmost selected node, not the one clicked last: with nodes 2 and 5
    // selected, node 2 is used. With nothing selected, TVHChange receives null.
    for (QTreeWidgetItem *item : m_items)
        if (item->isSelected()) {
            first = item;
            break;
        }
    TVHChange(first);
}

void TInspector::TVHKeyUp()
{
    // The tree's own change event filled the grid before the selection
    // followed the key: it is filled again for what is now chosen.
    TVHClick();
}

void TInspector::ClearProps()
{
    // Clear also raises the generation, so an edit still waiting in the event queue is dropped
    // instead of landing on an emptied grid.
    m_rows.Clear();
    GrdProp->Model()->RowsReset();
}

void TInspector::FillAks()
{
    LBAks->clear();
    if (m_ctl.FIzd)
        LBAks->addItems(AksLines(*m_ctl.FIzd));
}

// Shows the result of a full calculation. The window title changes only when there is a product,
// while the price, messages and time are replaced regardless.
void TInspector::ShowCalc(double price, const QStringList &messages)
{
    Label4->setText(PriceText(price, val_name));
    if (m_ctl.FIzd)
        m_window->setWindowTitle(SystemCaption(m_ctl.FIzd->sys.name));
    LBMessage->clear();
    for (const QString &m : messages)
        new QTreeWidgetItem(LBMessage, {m});
    FillAks();
    // The second page is brought forward only when there are messages, so a calculation without
    // any leaves the user's page alone.
    if (!messages.isEmpty() && cxPageControl3)
        cxPageControl3->setCurrentIndex(1);
    if (m_ctl.repaint)
        m_ctl.repaint();
    L0->setText(CalcTimeText(m_ctl.CalcSeconds()));
}

// Unlike ShowCalc, this leaves the price and window title as they were and empties the message
// list without adding to it.
void TInspector::ShowGeometryCalc()
{
    LBMessage->clear();
    FillAks();
    if (m_ctl.repaint)
        m_ctl.repaint();
    L0->setText(CalcTimeText(m_ctl.CalcSeconds()));
}

void TInspector::GrdPropEditing(int row)
{
    m_edit.Editing(m_rows, row, CurrentNode());
}

void TInspector::GrdPropEdited(int row, int generation)
{
    // The signal is queued, so the rows may be replaced before it arrives. An edit raised at
    // generation 7 is dropped if a rebuild has made it 8, since the row index could now mean
    // another property.
    if (generation != m_rows.generation)
        return;
    m_edit.Edited(m_rows, row, CurrentNode());
    // An edit that changes what the tree shows (glazing bars taken away, a
    // node's material, colour or composition) rebuilds the tree and with it
    // the grid; any other leaves the grid as it is, on the row just edited.
    if (m_ctl.FIzd && !SameNodes(BuildInspTree(*m_ctl.FIzd), m_nodes))
        RefreshOIZag();
    // The handler works on m_rows behind the model's back, so the model is told even when the tree
    // did not need rebuilding.
    GrdProp->Model()->RowsChanged();
    if (changed)
        changed();
}

// Takes the same path as typing in the grid but without an editor, and synchronously: the edit has
// been applied when this returns. An index outside the rows is ignored.
void TInspector::EditRow(int row, const QVariant &value)
{
    if (row < 0 || row >= m_rows.rows.size())
        return;
    GrdPropEditing(row);
    m_rows.rows[row].value = value;
    // The generation is read after GrdPropEditing has run, so the check for replaced rows passes.
    GrdPropEdited(row, m_rows.generation);
}
