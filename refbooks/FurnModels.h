#pragma once

#include "core/forms/FrmRefBook.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>

#include <functional>

class Dataset;
class QAbstractItemView;

// The dataset's rows as a two-level tree: rows whose parent field is 0 (or
// whose parent is not in the list) at the top, each other row under the row
// whose key it names. Rebuilt whenever the dataset changes.
class TFurnRowsModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    TFurnRowsModel(Dataset &dataset, const QString &keyField, const QString &parentField,
                   const QList<TBookColumn> &columns, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The dataset row of an index, -1 for none; and back.
    int record(const QModelIndex &index) const;
    QModelIndex indexOfRecord(int record, int column = 0) const;

private:
    void rebuild();

    Dataset &m_dataset;
    QString m_keyField;
    QString m_parentField;
    QList<TBookColumn> m_columns;
    QList<int> m_tops;           // records at the top
    QList<QList<int>> m_children; // records under each top
    QHash<int, std::pair<int, int>> m_places; // record -> (top position, child position or -1)
};

// The dataset's rows as a flat table of the given columns; `editable`
// fields can be changed in place, each change going through `write` (which
// stores it or refuses it).
class TFurnTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    TFurnTableModel(Dataset &dataset, const QList<TBookColumn> &columns, const QStringList &editable,
                    QObject *parent = nullptr);

    std::function<bool(int record, const QString &field, const QVariant &value)> write;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    const QList<TBookColumn> &columns() const { return m_columns; }

private:
    Dataset &m_dataset;
    QList<TBookColumn> m_columns;
    QStringList m_editable;
};

// A view and its dataset keep the same current row. `record` and `index`
// map between them (the models above).
void BindViewToDataset(QAbstractItemView *view, Dataset &dataset, std::function<int(const QModelIndex &)> record,
                       std::function<QModelIndex(int)> index);
