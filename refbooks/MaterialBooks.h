#pragma once

#include <QVariant>

#include <functional>

class Dataset;
class TFrmData;
class TRefBook;

// The material list of the materials book with its rules, without a window.
// A new material goes into the group that `Group` names, with the defaults of
// a new material, and gets a zero price row for every price group of its
// colour group. A changed material that moved to another colour group gets
// the zero rows of the new one in place of its prices. A copy takes the
// source's grouping marks, and its prices while it keeps the source's colour
// group.
class TMaterialBooks
{
public:
    // Sets the rules on `mats`.
    TMaterialBooks(TFrmData &data, TRefBook &mats);
    TMaterialBooks(const TMaterialBooks &) = delete;
    TMaterialBooks &operator=(const TMaterialBooks &) = delete;

    TRefBook &Mats;
    // The group a new material goes into; 0 when unset.
    std::function<int()> Group;

    // Notes the colour group of a material about to be changed, so that a
    // move to another one renews its prices.
    void NoteColorGroup(const Dataset &row);
    // Adds a copy of the current material, its columns set before `edit`
    // (the dialog) runs; true when stored.
    bool Duplicate(const std::function<bool(Dataset &row)> &edit);

private:
    int m_copyFrom = 0;
    QVariant m_colorBefore;
};
