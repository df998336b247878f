#pragma once

#include "platform/grid/GridRowFilter.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

// Finds, beside the window, where a grid's incremental search lands among
// the rows its source has not read yet: the position in the source's own
// order of the first row, from a given one on, whose cell text in the
// searched column begins with what was typed (letter case aside) and that
// the grid's filter row keeps. The grid then reads up to that row, or gives
// the key up at once when there is none, instead of reading every row on
// its way (GridView::setSeeker).
class GridSeeker
{
public:
    struct Request
    {
        QString fieldName; // the searched column's field in the source
        // The text the column's cells show of a value (it runs on another
        // thread: it holds no state of the grid).
        std::function<QString(const QVariant &value)> text;
        QString typed;
        GridRowFilter filter;
        int from = 0; // the first position not read yet
    };

    static constexpr int kNoRow = -1;   // no row from there on answers
    static constexpr int kUnknown = -2; // it could not tell: the grid reads the rows itself

    virtual ~GridSeeker() = default;

    // Whether it can tell for the source's field; a grid reads the rows
    // itself for one it cannot.
    virtual bool canSeek(const QString &fieldName) const = 0;
    // Looks for the request, giving up any before it. `found` is called on
    // the window's thread with the position, kNoRow or kUnknown; never after
    // cancel() or a later seek().
    virtual void seek(const Request &request, std::function<void(int position)> found) = 0;
    virtual void cancel() = 0;
    // While `found` runs: under a filter row, the positions from the
    // request's `from` up to the answer's that the filter keeps, in order,
    // when the seeker knows them exactly. The grid then shows them before
    // the row found unread, as the rows skipped over without a filter.
    // Nullopt: the grid reads the rows itself to learn which it keeps.
    virtual std::optional<std::vector<int>> keptBefore() const { return std::nullopt; }
};
