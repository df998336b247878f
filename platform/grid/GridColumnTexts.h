#pragma once

#include <QString>

#include <vector>

class GroupingProxyModel;

// The texts a grid column's cells show (GroupingProxyModel::cellText), by
// record, for every record the model's source has read: made once and kept
// until a record, the column's list or display, or the columns change, so
// that the incremental search and the filter row compare texts without
// asking the source for each cell again. Kept with the model and dropped
// with it.
const std::vector<QString> &GridColumnTexts(const GroupingProxyModel &model, int column);
