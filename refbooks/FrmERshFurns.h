#pragma once

#include "core/forms/FrmRefBook.h"
#include "refbooks/FurnSettings.h"

#include <functional>
#include <memory>

class QMenu;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeView;
class TFurnRowsModel;
class TFurnTableModel;
class TFurnBooks;
struct TMatTreeState;

// "Настройки фурнитуры": fitting types, the variants of the current type,
// and of the current variant its side limits (edited in place, one row per
// side, following the variant's side count) and its tree of calculation
// groups and rows, with each row's extra materials, kits, parameter
// conditions and per-side applicability.
//
// Every change is one unit of work with what it entails: a variant's side
// rows, a copy's whole content, a deleted type's variants, a variant's or
// group's rows, a row's details. Types and variants that profile systems
// offer are not deleted. Copies carry the type and the variant together.
// The reference cache is read again when the window closes after a change.
class TFrmERshFurns : public TFrmRefBook
{
    Q_OBJECT

public:
    // `materials`: the materials book's tree, which outlives the window.
    TFrmERshFurns(TFrmData &data, TMatTreeState &materials, QWidget *parent = nullptr);
    ~TFrmERshFurns() override;

    // The lists and their rules; the members below are its lists.
    std::unique_ptr<TFurnBooks> Books;

    TRefBook *Var;    // variants of the current type
    TRefBook *Side;   // side limits of the current variant
    TRefBook *Str;    // calculation rows of the current variant
    TRefBook *Elems;  // details of the current row
    TRefBook *Kompl;
    TRefBook *Params;
    TRefBook *Prim;
    TBookPane *VarPane;
    TBookPane *ElemsPane;
    TBookPane *KomplPane;
    TBookPane *ParamsPane;
    TBookPane *PrimPane;
    QTabWidget *PageControl1; // side limits, calculation rows
    QTabWidget *PageControl2; // the current row's details
    QTableView *GrdSides;
    QTreeView *TreeStr;
    TFurnTableModel *SidesModel;
    TFurnRowsModel *StrModel;
    QAction *AVarCopy;
    QAction *ARshAddGroup;
    QAction *ARshAdd;
    QAction *ARshDel;
    QAction *ARshMod;
    QToolButton *BtnCopy;
    QMenu *PMCopy;

    // The materials book in its choose mode: `chosen` runs for each material
    // the user chooses while the book is open.
    std::function<void(const std::function<void(int idMat)> &chosen)> ChooseMaterials;
    // The dialog of a calculation row or group header; true on OK.
    std::function<bool(Dataset &row, bool header)> EditStr;

    TFurnVarKey CurrentVar() const;

    void AVarCopyExecute();
    void ARshAddGroupExecute();
    // A row of the chosen material in the current row's group.
    void AAddMatInSpec(int idMat);
    void ARshModExecute();
    void ARshDelExecute();
    // An extra material of the current row.
    void AElemAddMat(int idMat);
    // The copy menu: every variant, when a group header is current.
    void BuildCopyMenu();
    // The current group copied into the variant.
    void CopyGroupTo(TFurnVarKey target);
    // A side limit changed in place.
    bool WriteSide(int record, const QString &field, const QVariant &value);
    bool ChangedCachedData() const override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void setupTypes();
    void setupVariants();
    void setupSides();
    void setupRows();
    void setupDetails();
    QWidget *rowsPage();
    bool strIsHeader() const;
    // The rows read again after a change that alters them or their counts.
    void rowsChanged();
};
