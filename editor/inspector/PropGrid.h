#pragma once

// The inspector's vertical property grid: a two-column tree view (caption,
// value) over the rows of TInspRows, categories as parent rows. Each row
// edits its value with the editor its kind names; a combo's choice takes
// effect at once. The grid raises `editing` when an edit starts and `edited`
// once the row holds its new value, after the editor has closed. The name
// column takes the width of the longest name, up to half the grid.

#include "editor/inspector/InspRows.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>

class TPropGridModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TPropGridModel(QObject *parent = nullptr);

    // Shows these rows; the caller keeps them alive and says when they change.
    void SetRows(TInspRows *rows);
    // The rows changed in place (values, items, editability).
    void RowsChanged();
    // The rows were built anew.
    void RowsReset();
    TInspRows *Rows() const { return m_rows; }

    // The grid row of a model index and back.
    int RowOf(const QModelIndex &index) const;
    QModelIndex IndexOf(int row, int column) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Whether the row takes edits now.
    bool IsEditable(int row) const;

signals:
    void editing(int row);
    // The rows' generation goes with it, so that a receiver drops an edit
    // of rows already replaced.
    void edited(int row, int generation);

private:
    QList<int> ChildrenOf(int parent) const;

    TInspRows *m_rows = nullptr;
};

class TPropGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TPropGridDelegate(TPropGridModel &model, QObject *parent = nullptr);

    // The ellipsis button of a button row.
    std::function<void(int row)> button_clicked;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TPropGridModel &m_model;
};

class TPropGrid : public QTreeView
{
    Q_OBJECT

public:
    explicit TPropGrid(QWidget *parent = nullptr);

    TPropGridModel *Model() const { return m_model; }
    TPropGridDelegate *Delegate() const { return m_delegate; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The name column as wide as its longest name, at most half the grid;
    // a longer name is cut short there and shows whole as the cell's tip.
    void FitNameColumn();
    // The width the name column needs to show its longest name whole.
    int NameWidthNeeded() const;

    TPropGridModel *m_model;
    TPropGridDelegate *m_delegate;
};
