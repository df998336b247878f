/*
 * Passes a dataset's rows to Qt views and keeps a grid and its dataset on the same row. The
 * dataset's paired signals become the model's begin and end calls, so the two halves must arrive
 * in order around the change they tell of. Cell values are asked of the dataset when a view wants
 * them and are not stored here; for display they go through shownValue, which picks the form by
 * the value's type. BindGridToDataset links the two current rows both ways and stops once they
 * agree.
 */
#include "platform/grid/DatasetModel.h"

#include "platform/dataset/Dataset.h"
#include "platform/grid/GridView.h"
#include "platform/text/NumberFormat.h"

#include <QDateTime>
#include <QItemSelectionModel>

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent) : QAbstractTableModel(parent), m_dataset(dataset)
{
    connect(dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataset, &Dataset::reset, this, [this] { endResetModel(); });
    // While hidden the rows come and go unseen: showing resets the model.
    connect(dataset, &Dataset::rowsAboutToBeAppended, this, [this](int first, int last) {
        // Both halves of a pair test m_hidden, so it must not change between them: an end without
        // its begin breaks the model's contract with its views.
        if (!m_hidden)
            beginInsertRows(QModelIndex(), first, last);
    });
    connect(dataset, &Dataset::rowsAppended, this, [this] {
        if (!m_hidden)
            endInsertRows();
    });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) {
        if (!m_hidden)
            beginRemoveRows(QModelIndex(), row, row);
    });
    connect(dataset, &Dataset::rowRemoved, this, [this] {
        if (!m_hidden)
            endRemoveRows();
    });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (!m_hidden)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // Rows skipped over are read while a value is asked for, a view's
    // painting among them: their new values are told afterwards.
    connect(
        dataset, &Dataset::rowsRead, this,
        [this](int first, int last) {
            // The call is queued, so rows may have gone or been hidden since. With last at 9, ten
            // rows pass and nine do not; hidden, rowCount() is 0 and nothing is told.
            if (last < rowCount())
                emit dataChanged(index(first, 0), index(last, columnCount() - 1));
        },
        Qt::QueuedConnection);
}

void DatasetModel::setRowsHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    // rowCount() reads the flag, so it changes inside the reset and views ask for the rows afresh.
    beginResetModel();
    m_hidden = hidden;
    endResetModel();
}

void DatasetModel::setDisplayFormat(const QString &field, const QString &format)
{
    // Names are upper-cased here and at each lookup, so "Price" and "PRICE" share one format.
    m_formats.insert(field.toUpper(), format);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // m_dataset turns null when the dataset is destroyed, and the table is then empty. A valid
    // parent is a cell, which has no children in a flat table.
    return parent.isValid() || !m_dataset || m_hidden ? 0 : m_dataset->rowCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->fieldCount();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataset || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QVariant value = m_dataset->value(index.row(), index.column());
    return role == Qt::DisplayRole ? displayValue(index.column(), value) : value;
}

namespace {

// Takes the format rather than the model, so that displayFunction can carry it away. Values other
// than dates and floating numbers come back unchanged.
QVariant shownValue(const QString &format, const QVariant &value)
{
    // Dates in the program's one fixed form, whatever the locale.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return formatFloat(value.toDouble(), format.isEmpty() ? QStringLiteral("###,##0.######") : format, QLocale());
    return value;
}

} // namespace

QVariant DatasetModel::displayValue(int field, const QVariant &value) const
{
    return shownValue(m_dataset ? m_formats.value(m_dataset->fieldName(field).toUpper()) : QString(), value);
}

std::function<QVariant(const QVariant &)> DatasetModel::displayFunction(int field) const
{
    // The format is looked up now and copied into the function: a later setDisplayFormat does not
    // reach functions already given out.
    return [format = m_dataset ? m_formats.value(m_dataset->fieldName(field).toUpper()) : QString()](
               const QVariant &value) { return shownValue(format, value); };
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (m_dataset && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_dataset->fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataset && !m_hidden && m_dataset->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && m_dataset)
        m_dataset->fetchMore();
}

void BindGridToDataset(GridView *grid, Dataset *dataset)
{
    // As the grid's child the guard is deleted with it and takes along the dataset's connections,
    // whose functions hold a bare grid pointer.
    auto *guard = new QObject(grid);
    const auto gridToDataset = [grid, dataset] {
        if (dataset->state() != Dataset::Browse)
            return;
        // On a group row, or with nothing current, this is -1 and the dataset keeps its row.
        const int record = grid->currentRecord();
        if (record >= 0)
            dataset->setCurrentRow(record);
        QList<int> rows;
        for (const QModelIndex &index : grid->selectionModel()->selectedRows())
            rows.append(grid->gridModel()->groupRecords(index));
        dataset->setSelectedRows(rows);
    };
    const auto datasetToGrid = [grid, dataset] {
        const int row = dataset->currentRow();
        // Equal rows end the round: setting the grid's index runs gridToDataset, whose
        // setCurrentRow may signal back here.
        if (row < 0 || grid->currentRecord() == row)
            return;
        const QModelIndex index = grid->indexOfRecord(row);
        if (index.isValid())
            grid->setCurrentIndex(index);
    };
    const auto connectSelection = [grid, guard, gridToDataset] {
        QItemSelectionModel *selection = grid->selectionModel();
        QObject::connect(selection, &QItemSelectionModel::currentChanged, guard, gridToDataset);
        QObject::connect(selection, &QItemSelectionModel::selectionChanged, guard, gridToDataset);
    };
    connectSelection();
    QObject::connect(dataset, &Dataset::currentRowChanged, guard, datasetToGrid);
    // Models keep their selection model; a grid given a new source keeps it too.
    QObject::connect(grid->gridModel(), &QAbstractItemModel::modelReset, guard, datasetToGrid);
    // A dataset open already shows its current row at once.
    datasetToGrid();
}
