#pragma once

#include "refbooks/MatPrices.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>

class Dataset;
class QObject;
class TFrmData;
class TRefBook;

// The material list of the materials book with its rules, without a window.
// A new material goes into the group that `Group` names, with the defaults of
// a new material, and gets a zero price row for every price group of its
// colour group; it is not stored when another workstation deleted its group,
// its colour group or its supplier meanwhile. A changed material that moved to another colour group gets
// the zero rows of the new one in place of its prices. A copy takes the
// source's grouping marks, and its prices while it keeps the source's colour
// group. Prices are changed one by one; a material that orders, fittings or
// other books use is not deleted.
// What came of copying a material.
struct TMatCopy
{
    bool stored = false;
    // A price of the copy that is not the one the source's price list
    // showed: another workstation changed or deleted it meanwhile.
    struct Difference
    {
        QString group; // the price group's name
        TPriceWrite write;
    };
    QList<Difference> differing;
    explicit operator bool() const { return stored; }
};

class TMaterialBooks
{
public:
    // Sets the rules on `mats` and makes the price and grouping type lists,
    // children of `owner` that follow the current material.
    TMaterialBooks(TFrmData &data, TRefBook &mats, QObject *owner);
    TMaterialBooks(const TMaterialBooks &) = delete;
    TMaterialBooks &operator=(const TMaterialBooks &) = delete;

    TRefBook &Mats;
    // The current material's prices, one row per price group.
    Dataset *Zena;
    // Every grouping type, with the current material's mark (CNT 1).
    Dataset *Tips;
    // The group a new material goes into; 0 when unset.
    std::function<int()> Group;

    // Notes the colour group of a material about to be changed, so that a
    // move to another one renews its prices.
    void NoteColorGroup(const Dataset &row);
    // Adds a copy of the current material, its columns set before `edit`
    // (the dialog) runs. The copy takes the prices stored when it is stored;
    // those that are not the ones its price list showed are named.
    TMatCopy Duplicate(const std::function<bool(Dataset &row)> &edit);
    // Stores the price of the price list's row and reads the list again.
    // The price is written only over the price the row shows: when another
    // workstation changed or deleted it since the list was read, nothing is
    // written, and the list shows the price stored now. Both mark the
    // material list changed when they wrote something.
    TPriceWrite SetPrice(int row, double zena);
    // Deletes the unused of the materials, each with its prices and marks;
    // the ids kept.
    QList<int> Delete(const QList<int> &ids);

private:
    TFrmData &m_data;
    int m_copyFrom = 0;
    // The source's prices the list showed, by the price group.
    QList<TSeenPrice> m_seen;
    QStringList m_seenNames;
    QList<TMatPrices::Copied> m_copied;
    QVariant m_colorBefore;
};
