#pragma once

#include <QAbstractTableModel>

#include <algorithm>

#include <functional>

// The rows of a window's own list (a memory table) as a flat source model
// for GridView: the window keeps the records, the model asks it for their
// count and cells, and reload() shows what changed.
class TCloudRecordsModel : public QAbstractTableModel
{
public:
    using Count = std::function<int()>;
    // A cell's value for a role; an invalid value for roles it has none for.
    using Cell = std::function<QVariant(int row, int field, int role)>;

    TCloudRecordsModel(int fields, Count count, Cell cell, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_fields(fields), m_count(std::move(count)), m_cell(std::move(cell))
    {
    }

    void reload()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_count();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_fields;
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.row() >= m_count())
            return QVariant();
        return m_cell(index.row(), index.column(), role);
    }

private:
    int m_fields;
    Count m_count;
    Cell m_cell;
};

// A Boolean cell: a check mark and no text; the edit role holds the value
// (for sorting and the filter row).
inline QVariant CloudCheckCell(bool value, int role)
{
    if (role == Qt::CheckStateRole)
        return value ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::EditRole)
        return value;
    return QVariant();
}

class GridView;
class QAction;
class QBoxLayout;
class QLabel;
class QDoubleSpinBox;
class QSpinBox;
class TMyForm;

// Makes the record current in the grid (nothing when it is not shown).
void CloudGridGoTo(GridView *grid, int record);
// The grid's current record; -1 when there is none.
int CloudGridRecord(GridView *grid);
// "Удалить?": true when the user says yes.
bool CloudAskDelete();

// Adding, deleting and editing the records of a window's own list that a
// grid shows. `edit` runs the record's dialog and is false when it was
// cancelled: the list is then left as it was.
template <typename T, typename Edit>
void CloudListAdd(QList<T> &rows, TCloudRecordsModel *model, GridView *grid, T row, Edit edit)
{
    if (!edit(row))
        return;
    rows.append(row);
    model->reload();
    CloudGridGoTo(grid, int(rows.size()) - 1);
}

template <typename T>
void CloudListDelete(QList<T> &rows, TCloudRecordsModel *model, GridView *grid)
{
    const int record = CloudGridRecord(grid);
    if (record < 0 || !CloudAskDelete())
        return;
    rows.removeAt(record);
    model->reload();
    CloudGridGoTo(grid, std::min(record, int(rows.size()) - 1));
}

template <typename T, typename Edit>
void CloudListEdit(QList<T> &rows, TCloudRecordsModel *model, GridView *grid, Edit edit)
{
    const int record = CloudGridRecord(grid);
    if (record < 0)
        return;
    T row = rows[record];
    if (!edit(row))
        return;
    rows[record] = row;
    model->reload();
    CloudGridGoTo(grid, record);
}
// An action of a window's grid, named for the window's layout and texts.
QAction *CloudGridAction(QWidget *window, const char *name, const QString &caption);
// A page of a grid under a tool bar of its actions; a double click on a
// record runs `edit`.
QWidget *NewCloudGridPage(QWidget *parent, GridView *grid, const QList<QAction *> &actions, QAction *edit);

// The caption of a named editor, named after it for the translation.
QLabel *CloudCaption(const QString &text, QWidget *editor);

// The editors of the cloud windows' numbers: departments and coefficients.
QSpinBox *NewCloudDepnoEdit(QWidget *parent);
QDoubleSpinBox *NewCloudKoeffEdit(QWidget *parent);
// OK and Cancel under a dialog's editors.
void AddCloudDialogButtons(TMyForm *dialog, QBoxLayout *layout);
