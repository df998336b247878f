#pragma once

#include "cloud/MemTableStream.h"

#include <QAbstractTableModel>

// A memory table as a flat source model for a grid: one row per record, one
// column per field. Dates show as dd.mm.yyyy, date-times with hh:mm, numbers in fixed
// notation with up to two decimals.
class TMemTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TMemTableModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    const TMemTable &table() const { return m_table; }
    // Replaces the table (fields and records) and resets the views.
    void setTable(TMemTable table);
    void clear() { setTable({}); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TMemTable m_table;
};
