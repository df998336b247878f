#pragma once

#include "core/forms/FrmRefBook.h"
#include "platform/grid/ComboItems.h"
#include "refbooks/MaterialBooks.h"

#include <QList>

#include <functional>

class GridView;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TcxGridDBTableStatus;

// Which branches of the materials' group tree were open, by the nodes'
// positions: the book keeps them as it closes and opens them again as it is
// shown. The program keeps one, shared by every book that shows the tree.
struct TMatTreeState
{
    QList<bool> Expanded;
};

// "Материалы": the materials of the group chosen in the group tree (the root
// "Все" lists all, a group only its own), filtered by the checked material
// types, with the grouping types and the purchase prices of the current
// material below the tree. The list is read from the database as the grid
// shows it.
//
// Book mode (EditMode, the main window): "Выбрать" changes the current
// material. Choose mode: each "Выбрать" runs SelectAction and the window
// stays open; without an action "Выбрать" closes with OK.
//
// A material's price rows follow its colour group (TMaterialBooks). A deleted
// material takes its prices and marks with it.
//
// Whenever the list is read again (after a change, a bulk change, a price
// load, "Обновить" and the other writes over the list) the material grid
// keeps its open groups, selected rows, focused row and top row.
class TFrmSprMat : public TFrmRefBook
{
    Q_OBJECT

public:
    TFrmSprMat(TFrmData &data, TMatTreeState &tree, QWidget *parent = nullptr);

    bool EditMode = false;
    std::function<void()> SelectAction;

    TMaterialBooks Books;
    QTreeWidget *TV;
    QListWidget *TipList;
    QTabWidget *PagesTop;
    QTabWidget *PagesBottom;
    Dataset *QSprMatZena;
    Dataset *QSpTipMat;
    GridView *GrdZena;
    GridView *GrdTip;
    QCheckBox *ChkSeb;
    QDoubleSpinBox *ECalcKoeff;
    QLabel *LPred;
    // Keeps the material grid's state while the list is read again.
    TcxGridDBTableStatus *GridStatus;

    QAction *ADuble;
    QAction *ALoadPrice;
    QAction *ASavePrice;
    QAction *AAddZag;
    QAction *ADelZag;
    QAction *AModZag;
    QAction *AGroupPrcUnitAll;
    QAction *AAddTyp;
    QAction *ADelTyp;
    QAction *ATipGroupMod;
    QAction *ATipGroupSetAct;
    QAction *ATipGroupUnAct;
    QAction *APredSelect;
    QAction *APredClear;
    QAction *APredItem;
    QAction *APredList;

    // The supplier chosen in " Назначить поставщика " (0: none).
    int IdPred() const { return m_idPred; }
    void SetPred(int idPred);

    // The type filter: the types checked (all when empty).
    void SetTypeFilter(const QList<int> &tipMats);
    QList<int> CheckedTypes() const;

    // The group of the selected node (0 for the root); -1 with none selected.
    int SelectedGroup() const;
    void SelectGroup(int idGroup);
    // The ids of the selected materials, in the order selected.
    QList<int> SelectedIds() const;
    // Reads the list again for the group and type filter shown.
    void ShowGroup();
    // Runs `change` (true when it wrote something), reads the list and the
    // current material's lists again, and puts the grid's open groups,
    // selection, focused row and top row back as they were before `change`,
    // when the grid had records and has records.
    void ReopenList(const std::function<bool()> &change = {});
    // Rebuilds the tree from the stored groups.
    void TVRequery();

    void SelectExecute();
    void AAddExecute();
    void AModExecute();
    void ADelExecute();
    void ADubleExecute();
    void AAddZagExecute();
    void AModZagExecute();
    void ADelZagExecute();
    void AGroupPrcUnitAllExecute();
    void AAddTypExecute();
    void ADelTypExecute();
    void ATipGroupModExecute();
    void ATipGroupMark(bool mark);
    void ATipGroupInvertExecute();
    void APredSelectExecute();
    void APredItemExecute();
    void APredListExecute();
    // "Загрузить прайс" and "Выгрузить прайс": the file asked for, then the
    // load or the save of that file.
    void ALoadPriceExecute();
    void ASavePriceExecute();
    // Reads the price list off the GUI thread (a progress window with
    // "Отмена"), shows what it would do and loads it on OK; false when
    // nothing was written.
    bool LoadPriceFile(const QString &fileName);
    // Writes the prices of the listed materials; the rows written.
    int SavePriceFile(const QString &fileName);
    // The tree's groups in tree order, three blanks per level before each name.
    ComboItems GroupItems() const;
    // A price of the current material, as "Закуп" (right 73); false when
    // another workstation changed it since the list was read.
    bool SetPrice(int row, double zena);
    // The selected materials into the group (dragged onto its node).
    void MoveMaterials(int idGroup);
    // The group under the target (dragged onto its node).
    void MoveGroup(int idGroup, int target);

    // Something feeding the reference cache was written.
    bool Dirty() const;
    bool ChangedCachedData() const override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    // The constructor's steps, in its order.
    void setUpList();
    void setUpPricesAndTypes();
    void createActions();
    void layOut();
    void setUpGroupTree();

    QAction *action(const char *name, const QString &text, void (TFrmSprMat::*slot)());
    void addNodes(QTreeWidgetItem *parent, const struct TMatGroupNode &node);
    void applyRights();
    // Typing in the list searches the articles.
    void searchInArticle();
    void reopenDetails();
    void markDirty() { m_dirty = true; }
    void keepExpanded();
    void restoreExpanded();

    TMatTreeState &m_tree;
    int m_idPred = 0;
    bool m_dirty = false;
};

// "Материалы" in choose mode: `choose` runs with the id of each material
// chosen while the window stays open; with `once` the window closes with the
// first. `tipMat` above 0 checks only that type in the filter.
void ChooseMaterials(TFrmData &data, TMatTreeState &tree, QWidget *parent, int tipMat,
                     const std::function<void(int idMat)> &choose, bool once);
