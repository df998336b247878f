#pragma once

// The construction editor's inspector: the product tree `TVH` with the
// property grid `GrdProp` and the details grid `grd2` under it, the message
// list `LBMessage`, the accessory list `LBAks`, the price label `Label4` and
// the calculation time `L0`. It rebuilds itself when the editor asks
// (TEditorPanels), turns clicks and keys in the tree into the model's
// selection, and applies the values changed in the grid. It keeps the ids of
// the objects it shows, never the objects.

#include "editor/EditorCtl.h"
#include "editor/inspector/InspApply.h"
#include "editor/inspector/InspRows.h"
#include "editor/inspector/InspTree.h"

#include <QObject>

#include <functional>

class QLabel;
class QListWidget;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TPropGrid;

namespace fb {
class Transaction;
}

// The colours of a colour group for the product's colour row, by name.
QList<TCmbItem> LoadProductColors(fb::Transaction &transaction, int id_color_group);

class TInspector : public QObject, public TEditorPanels
{
    Q_OBJECT

public:
    // The widgets are made without a parent; the window lays them out.
    TInspector(TEditorCtl &ctl, QWidget *window);
    ~TInspector() override;

    // The page "Инспектор": the tree above the pages "Свойства" and "Детали".
    QWidget *PageInspector;
    QTreeWidget *TVH;
    QTabWidget *cxPageControl2;
    TPropGrid *GrdProp;
    QTableView *grd2;
    QStandardItemModel *grd2Model;
    QTreeWidget *LBMessage;
    QListWidget *LBAks;
    QLabel *Label4;
    QLabel *L0;
    // The page control whose page 1 holds the message list.
    QTabWidget *cxPageControl3 = nullptr;

    // The currency name of the product's order, after the price.
    QString val_name;
    // The colour list of the product's colour row (the database's).
    std::function<QList<TCmbItem>(int id_color_group)> product_colors;
    // ARefreshAfterSelect: the commands follow the selection.
    std::function<void()> refresh_after_select;
    // After an edit of the grid: the commands and the view follow the product.
    std::function<void()> changed;
    // APropFurn, run by the ellipsis of the fittings rows.
    std::function<void()> prop_furn;

    // TEditorPanels.
    void RefreshOIZag() override;
    void ClearProps() override;
    void ShowCalc(double price, const QStringList &messages) override;
    void ShowGeometryCalc() override;

    // TVHChange: the grid for the selection and the node that became selected.
    void TVHChange(QTreeWidgetItem *node);
    // TVHClick, TVHKeyUp: the tree's selection into the model, and the grid
    // for it.
    void TVHClick();
    void TVHKeyUp();
    // Selects the node of a filling, element, glazing bar or accessory.
    void SelectedObjInSelOI(int object_id, bool add);

    const QList<TInspNode> &Nodes() const { return m_nodes; }
    // The tree's item of a node.
    QTreeWidgetItem *Item(int node) const;
    TInspRows &Rows() { return m_rows; }
    // What the tree's selected node stands for.
    TInspNodeRef CurrentNode() const;

    // GrdPropEditing, GrdPropEdited.
    void GrdPropEditing(int row);
    void GrdPropEdited(int row, int generation);
    // An edit of a row as the grid makes one: its start, the new value, its end.
    void EditRow(int row, const QVariant &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyTreeToModel();
    void FillAks();

    TEditorCtl &m_ctl;
    QWidget *m_window;
    QList<TInspNode> m_nodes;
    QList<QTreeWidgetItem *> m_items;
    TInspRows m_rows;
    TInspEdit m_edit;
    // The tree's change event leaves the grid alone while set.
    bool m_change_detached = false;
};
