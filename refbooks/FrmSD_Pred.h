#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"
#include "refbooks/CounterpartyBooks.h"

class QTreeWidget;
class QTreeWidgetItem;

// "Контрагенты": the counterparties of the group chosen in the group tree
// (the root lists all), with the requisites of the current counterparty
// below the tree. Groups are added, renamed and deleted in the tree;
// counterparties are edited in their dialog and moved to another group
// ("Перенести", or dragged onto a group). The lists and their rules are in
// TCounterpartyBooks.
class TFrmSD_Pred : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSD_Pred(TFrmData &data, QWidget *parent = nullptr);

    TCounterpartyBooks Books;
    QTreeWidget *TV;
    TRefBook *Rekv;
    TBookPane *RekvPane;
    QAction *AddZag;
    QAction *DelZag;
    QAction *ModZag;
    QAction *TVRequery;
    QAction *AMove;

    // Rebuilds the tree from the stored groups; the selection goes to the
    // root.
    void TVRequeryExecute();
    // The key of the selected node; -1 when none is selected.
    int SelectedGroup() const;
    void SelectGroup(int key);

    void AddZagExecute();
    void ModZagExecute();
    void DelZagExecute();
    void ARecDelExecute();
    // Moves the current counterparty into the group; the list is read again
    // when a group is shown.
    void MovePred(int idGroup);
    void AMoveExecute();

protected:
    void FormShow() override;

private:
    void showGroup();
};

// "Атрибуты организации".
class TFrmD_Pred : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmD_Pred(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};

// "Реквизит клиента".
class TFrmESprPredRekv : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprPredRekv(TFrmData &data, Dataset &row, QWidget *parent = nullptr);
};
