#pragma once

#include "refbooks/FurnSettings.h"

#include <QList>

#include <functional>

class Dataset;
class QObject;
class TFrmData;
class TRefBook;

// The lists of the fittings settings with their rules, without a window:
// fitting types, the variants of the current type, the current variant's
// side limits and calculation rows, and of the current row its extra
// materials, kits, parameter conditions and per-side applicability.
//
// Keys are numbered within their owner. A variant's side rows follow its side
// count in the same unit of work; a copied variant brings the source's
// content. A deleted type takes its variants, a deleted variant its content,
// a deleted group header its group's rows and a deleted row its details.
// Types and variants that profile systems offer are not deleted.
class TFurnBooks
{
public:
    // Sets the rules on `types` and makes the other lists, children of
    // `owner`, each following the list above it.
    TFurnBooks(TFrmData &data, TRefBook &types, QObject *owner);
    TFurnBooks(const TFurnBooks &) = delete;
    TFurnBooks &operator=(const TFurnBooks &) = delete;

    TRefBook &Types;
    TRefBook *Var;    // variants of the current type
    TRefBook *Side;   // side limits of the current variant
    TRefBook *Str;    // calculation rows of the current variant
    TRefBook *Elems;  // details of the current row
    TRefBook *Kompl;
    TRefBook *Params;
    TRefBook *Prim;

    // The current variant; zeros when there is none.
    TFurnVarKey CurrentVar() const;
    // The current calculation row is a group header.
    bool StrIsHeader() const;

    // A copy of the current variant through `edit`, which sees every value of
    // the source and the copy's name; stored with the source's content.
    bool CopyVariant(const std::function<bool(Dataset &row)> &edit);
    // A group header in the current variant through `edit`.
    bool AddGroup(const std::function<bool(Dataset &row)> &edit);
    // A row of material `idMat` in the current row's group through `edit`.
    bool AddMaterialRow(int idMat, const std::function<bool(Dataset &row)> &edit);
    // An extra material `idMat` of the current row through `edit`.
    bool AddDetailMaterial(int idMat, const std::function<bool(Dataset &row)> &edit);
    // The variants the current group can be copied into, and the copy.
    QList<TFurnCopyTarget> CopyTargets() const;
    void CopyGroupTo(TFurnVarKey target);

    // A detail was stored since the last call: the rows' counts are stale.
    bool TakeRowsStale();
    // Something the reference cache holds was changed through these lists
    // (beyond the types list, which the window's own book reports).
    bool Changed() const;

private:
    void setupTypes();
    void setupVariants();
    void setupSides();
    void setupRows();
    void setupDetails();

    TFrmData &m_data;
    // The variant a copy comes from while its copy is stored.
    TFurnVarKey m_copySource;
    bool m_rowsStale = false;
    bool m_copied = false;
};
