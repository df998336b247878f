#pragma once

#include <QtGlobal>

#include <functional>

class Dataset;
class QObject;
class TFrmData;
class TRefBook;

// The lists of the colour book with their rules, without a window: the
// colour groups of materials, their price groups and the colour codes of each
// price group, beside the colour list itself. A new price group gets a zero
// price row for every material of its colour group; a deleted price group
// takes its prices and codes with it. A deleted colour takes its codes, a
// deleted colour group its price groups, codes and prices; a colour group
// that materials belong to stays. New keys lie above every key that rows of
// other tables still hold, so nothing of a deleted row passes to a new one.
class TColorBooks
{
public:
    // Sets the rules on `colors` and makes the three group lists, children of
    // `owner`, each following the list above it.
    TColorBooks(TFrmData &data, TRefBook &colors, QObject *owner);
    TColorBooks(const TColorBooks &) = delete;
    TColorBooks &operator=(const TColorBooks &) = delete;

    TRefBook &Colors;
    TRefBook *Group1;
    TRefBook *Group2;
    TRefBook *Kod;

    // Adds a price group to the current colour group through `edit`.
    bool AddPriceGroup(const std::function<bool(Dataset &row)> &edit);
    // Price rows made for the last price group added.
    int PricedMaterials() const { return m_priced; }

private:
    int m_priced = 0;
};
