#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include <functional>

#include "platform/dataset/Dataset.h"

class GridView;

// A dataset's rows as a flat table, one column per field: a source model for
// GridView. Rows are read from the database as the view scrolls to them
// (canFetchMore / fetchMore). The row being inserted is not shown until it is
// posted. Dates show as dd.mm.yyyy (with hh:mm:ss for a moment), floating
// values through their field's display format (formatFloat), by default in
// fixed notation with up to six decimals: never 1.59419e+06.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

    Dataset *dataset() const { return m_dataset; }

    // Hidden, the model shows no row whatever its dataset holds; shown
    // again, it shows the dataset's rows as they are then.
    void setRowsHidden(bool hidden);
    bool rowsHidden() const { return m_hidden; }

    // The display format of a floating field ("###,###,##0.00"), by name.
    void setDisplayFormat(const QString &field, const QString &format);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // What a field's value shows as (the display role of a cell holding it).
    QVariant displayValue(int field, const QVariant &value) const;
    // The same as a function that stands alone, for use on any thread.
    std::function<QVariant(const QVariant &value)> displayFunction(int field) const;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    QPointer<Dataset> m_dataset;
    QHash<QString, QString> m_formats;
    bool m_hidden = false;
};

// Keeps a grid and its dataset together: the grid's current record is the
// dataset's current row and the other way round, and the grid's selected
// records are the dataset's selected rows. The grid's source model must be a
// DatasetModel of that dataset.
void BindGridToDataset(GridView *grid, Dataset *dataset);
