/*
 * Two item models show one Dataset to Qt views, as a two-level tree and as a flat table, and a
 * binder keeps a view and the dataset on the same current row. Neither model stores cell values:
 * both read the dataset when a view asks. The tree keeps lists of record numbers and rebuilds them
 * inside a model reset, while the table passes dataset signals on as matching row notifications.
 * In the tree an index's internal id tells its level: 0 for a top row, the top's position plus one
 * for a child. The dataset is held by reference and has to outlive its use here.
 */
#include "refbooks/FurnModels.h"

#include "platform/dataset/Dataset.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace {

QVariant shown(const TBookColumn &c, const QVariant &value)
{
    // The caption list comes first, so a column that has both items and a display function never
    // reaches the function.
    if (!c.items.isEmpty())
        return comboCaption(c.items, value);
    if (c.display)
        return c.display(value);
    return value;
}

QVariant header(const QList<TBookColumn> &columns, int section, Qt::Orientation orientation, int role)
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns.size())
        return columns.at(section).caption;
    return QVariant();
}

} // namespace

TFurnRowsModel::TFurnRowsModel(Dataset &dataset, const QString &keyField, const QString &parentField,
                               const QList<TBookColumn> &columns, QObject *parent)
    : QAbstractItemModel(parent), m_dataset(dataset), m_keyField(keyField), m_parentField(parentField),
      m_columns(columns)
{
    // Every change of the rows may move a row to another parent: the tree is
    // built again. While the dataset drops its rows the tree shows none.
    const auto begin = [this] {
        // The reset is announced before the lists are emptied. Until `end` runs, a view that asks
        // gets no rows, not record numbers the dataset may have dropped.
        beginResetModel();
        m_tops.clear();
        m_children.clear();
        m_places.clear();
    };
    const auto end = [this] {
        rebuild();
        endResetModel();
    };
    connect(&dataset, &Dataset::aboutToReset, this, begin);
    connect(&dataset, &Dataset::reset, this, end);
    connect(&dataset, &Dataset::rowAboutToBeRemoved, this, begin);
    connect(&dataset, &Dataset::rowRemoved, this, end);
    // These two signals come without an earlier one to open the reset, so both halves run at once.
    const auto again = [begin, end] {
        begin();
        end();
    };
    connect(&dataset, &Dataset::rowsAppended, this, again);
    connect(&dataset, &Dataset::rowChanged, this, again);
    rebuild();
}

void TFurnRowsModel::rebuild()
{
    m_tops.clear();
    m_children.clear();
    m_places.clear();
    // An inactive dataset or an unknown field name leaves the three lists empty, which the views
    // see as a tree without rows.
    if (!m_dataset.isActive())
        return;
    const int key = m_dataset.fieldIndex(m_keyField);
    const int parent = m_dataset.fieldIndex(m_parentField);
    if (key < 0 || parent < 0)
        return;
    // Tops are gathered in a first pass, so a child listed before its header still finds it. With
    // (key, parent) rows 0: (5, 2), 1: (2, 0), 2: (7, 9), the first pass puts record 1 at top 0;
    // the second puts record 0 under it at {0, 0} and record 2, whose parent 9 is absent, at top
    // 1. The result is m_tops [1, 2] and m_children [[0], []].
    QHash<int, int> topOfKey;
    const int n = m_dataset.rowCount();
    for (int r = 0; r < n; ++r)
        if (m_dataset.value(r, parent).toInt() == 0) {
            topOfKey.insert(m_dataset.value(r, key).toInt(), int(m_tops.size()));
            m_places.insert(r, {int(m_tops.size()), -1});
            m_tops.append(r);
            // Each top gets its child list in the same step, so one position serves both m_tops
            // and m_children.
            m_children.append(QList<int>());
        }
    for (int r = 0; r < n; ++r) {
        const int up = m_dataset.value(r, parent).toInt();
        if (up == 0)
            continue;
        // Only rows with parent 0 are in topOfKey. A row that names another child therefore lands
        // at the top too, and the tree never grows a third level.
        const auto top = topOfKey.constFind(up);
        if (top == topOfKey.cend()) {
            // A row whose group is gone stays in sight at the top.
            m_places.insert(r, {int(m_tops.size()), -1});
            m_tops.append(r);
            m_children.append(QList<int>());
            continue;
        }
        m_places.insert(r, {*top, int(m_children[*top].size())});
        m_children[*top].append(r);
    }
}

QModelIndex TFurnRowsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= m_columns.size() || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_tops.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0)
        return {};
    // The id is the top's position plus one because 0 already marks top rows: children of top 0
    // carry 1.
    return row < m_children.value(parent.row()).size() ? createIndex(row, column, quintptr(parent.row() + 1))
                                                       : QModelIndex();
}

QModelIndex TFurnRowsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int TFurnRowsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_tops.size());
    // By Qt convention children hang on column 0 only, which is also the column parent() returns.
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return int(m_children.value(parent.row()).size());
}

int TFurnRowsModel::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

int TFurnRowsModel::record(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    if (index.internalId() == 0)
        return m_tops.value(index.row(), -1);
    return m_children.value(int(index.internalId() - 1)).value(index.row(), -1);
}

// The reverse of record(): a place {2, 1} becomes row 1 with id 3, and {2, -1} becomes top row 2
// with id 0.
QModelIndex TFurnRowsModel::indexOfRecord(int record, int column) const
{
    const auto place = m_places.constFind(record);
    if (place == m_places.cend())
        return {};
    if (place->second < 0)
        return createIndex(place->first, column, quintptr(0));
    return createIndex(place->second, column, quintptr(place->first + 1));
}

QVariant TFurnRowsModel::data(const QModelIndex &index, int role) const
{
    const int r = record(index);
    if (r < 0 || role != Qt::DisplayRole)
        return QVariant();
    const TBookColumn &c = m_columns.at(index.column());
    return shown(c, m_dataset.value(r, c.field));
}

QVariant TFurnRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return header(m_columns, section, orientation, role);
}

TFurnTableModel::TFurnTableModel(Dataset &dataset, const QList<TBookColumn> &columns, const QStringList &editable,
                                 QObject *parent)
    : QAbstractTableModel(parent), m_dataset(dataset), m_columns(columns), m_editable(editable)
{
    connect(&dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(&dataset, &Dataset::reset, this, [this] { endResetModel(); });
    connect(&dataset, &Dataset::rowsAboutToBeAppended, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&dataset, &Dataset::rowsAppended, this, [this] { endInsertRows(); });
    connect(&dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(&dataset, &Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    // The whole row is reported, since the signal does not say which field changed.
    connect(&dataset, &Dataset::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
}

int TFurnTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_dataset.rowCount();
}

int TFurnTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TFurnTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const TBookColumn &c = m_columns.at(index.column());
    const QVariant value = m_dataset.value(index.row(), c.field);
    // A value shown by its caption is edited by it too.
    return role == Qt::EditRole && c.items.isEmpty() ? value : shown(c, value);
}

QVariant TFurnTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return header(m_columns, section, orientation, role);
}

Qt::ItemFlags TFurnTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Without a `write` function no cell is editable. setData() relies on this check and so never
    // calls an empty function.
    if (index.isValid() && write && m_editable.contains(m_columns.at(index.column()).field))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TFurnTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The value goes on as the editor gave it, so for a column with items `write` has to expect a
    // caption. No dataChanged is emitted here: the view hears of a stored value through the
    // dataset's rowChanged.
    return write(index.row(), m_columns.at(index.column()).field, value);
}

void BindViewToDataset(QAbstractItemView *view, Dataset &dataset, std::function<int(const QModelIndex &)> record,
                       std::function<QModelIndex(int)> index)
{
    const auto toDataset = [view, &dataset, record] {
        // Outside Browse the view may move, but the dataset stays on its row.
        if (dataset.state() != Dataset::Browse)
            return;
        const int r = record(view->currentIndex());
        if (r >= 0 && r != dataset.currentRow())
            dataset.setCurrentRow(r);
    };
    const auto toView = [view, &dataset, record, index] {
        const int r = dataset.currentRow();
        // This equality test and the one in toDataset end the loop: each side's move signals the
        // other, which then finds the rows equal and stops.
        if (r < 0 || record(view->currentIndex()) == r)
            return;
        const QModelIndex i = index(r);
        if (i.isValid())
            view->setCurrentIndex(i);
    };
    // The selection model and the model are taken as they are now, so the view needs its model set
    // before this call.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view, toDataset);
    QObject::connect(&dataset, &Dataset::currentRowChanged, view, toView);
    // A reset drops the view's current index, so it is taken from the dataset again.
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, view, toView);
}
