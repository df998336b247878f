/*
 * Serves one in-memory table to item views. The whole table is swapped in at once, and after that
 * each cell is answered from the stored value: the edit role gets it raw, the display role gets
 * text made on request.
 */
#include "cloud/MemTableModel.h"

#include "platform/text/NumberFormat.h"

#include <QDateTime>
#include <QLocale>

void TMemTableModel::setTable(TMemTable table)
{
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int TMemTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.recordCount();
}

int TMemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.fields.size());
}

QVariant TMemTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // The list's value() gives a null QVariant when the column is out of range, so a record
    // shorter than the field list shows blank cells.
    const QVariant value = m_table.records[index.row()].value(index.column());
    if (role == Qt::EditRole)
        return value;
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    if (value.typeId() == QMetaType::Double)
        return formatFloat(value.toDouble(), QStringLiteral("###,##0.##"), QLocale());
    // Bytes have no readable form, so their cell is blank; the edit role has already returned them
    // above.
    if (value.typeId() == QMetaType::QByteArray)
        return {};
    return value;
}

QVariant TMemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return m_table.fields[section].name;
    return QAbstractTableModel::headerData(section, orientation, role);
}
