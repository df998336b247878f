#pragma once

#include "platform/grid/GridSeeker.h"
#include "platform/grid/GroupingProxyModel.h"

#include <QHash>
#include <QColor>
#include <QTreeView>

class GridFilterRow;
class GridHeader;
class QMenu;
class QTimer;

// The texts the grid shows of its own. They start in English; the program
// puts its own texts here once, before its windows open.
struct GridTexts
{
    QString sortAscending = QStringLiteral("Sort Ascending");
    QString sortDescending = QStringLiteral("Sort Descending");
    QString sortNone = QStringLiteral("None");
    QString groupByField = QStringLiteral("Group By This Field");
    QString removeColumn = QStringLiteral("Remove This Column");
    QString bestFit = QStringLiteral("Best Fit");
    QString bestFitAll = QStringLiteral("Best Fit (all columns)");
    QString noData = QStringLiteral("<No data to display>");
    QString filterRowHint = QStringLiteral("Click here to define a filter");
};

GridTexts &gridTexts();

// What a stored layout keeps of one column.
struct GridColumnState
{
    QString name;
    int position = 0; // visual position among all columns
    int width = 0;    // also kept while the column is hidden
    bool visible = true;
    int groupIndex = -1; // place among the grouping columns, -1 when not grouping
    int sortIndex = -1;  // place among the sort keys, -1 when not sorted
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    bool operator==(const GridColumnState &) const = default;
};

// A read-only grid of records over a flat source model: named columns that
// the user can move, size, hide, sort (header click, header menu) and group
// by (header menu). Groups show as expandable rows (GroupingProxyModel).
// Typing while the grid has the focus searches the current column for the
// next row whose text begins with what was typed (incremental search;
// Backspace takes a letter back, Escape or a move ends the search). Rows of
// the source not read yet are read for it in slices from the event loop, so
// the window answers while it looks; keys typed meanwhile lengthen what it
// looks for. Given a seeker, the grid asks it first where the row lies,
// reads no row for a key that none continues, and has a dataset go on
// reading at the row found, the rows on its way read only when shown
// (Dataset::skipTo); under a filter row too, when the seeker tells which of
// them the filter keeps. A filter row under the header can be shown.
//
//   GridView *grid = new GridView(this);
//   grid->setObjectName("GrdMat");
//   grid->setColumns({{"ColName", "Наименование", 1}, {"ColArt", "Артикул", 2}});
//   grid->setKeyField(0);
//   grid->setSourceModel(materials);
class GridView : public QTreeView
{
    Q_OBJECT

public:
    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    GroupingProxyModel *gridModel() const { return m_model; }
    void setSourceModel(QAbstractItemModel *model);
    QAbstractItemModel *sourceModel() const { return m_model->sourceModel(); }
    void setKeyField(int field) { m_model->setKeyField(field); }

    // Replaces the columns; grouping and sorting are cleared.
    void setColumns(const QList<GridColumn> &columns);
    int columnCount() const { return int(m_model->columns().size()); }
    QString columnName(int column) const;
    QString columnCaption(int column) const;
    void setColumnCaption(int column, const QString &caption);
    int columnByName(const QString &name) const { return m_model->columnByName(name); }

    void setGrouping(const QList<int> &columns);
    QList<int> grouping() const { return m_model->grouping(); }
    void setSorting(const QList<GridSortKey> &keys);
    QList<GridSortKey> sorting() const { return m_model->sorting(); }

    QList<GridColumnState> columnStates() const;
    // Applies the states of the columns it names; other names are skipped.
    // Grouping and sorting become what the states say.
    void setColumnStates(const QList<GridColumnState> &states);

    // The record of the current row; -1 on a group row or without one.
    int currentRecord() const;
    QModelIndex indexOfRecord(int record) const { return m_model->indexOfRecord(record); }

    // The menu of a column header (shown on a right click there).
    QMenu *createHeaderMenu(int column, QWidget *parent);

    void setFilterRowVisible(bool visible);
    // Null while the filter row was never shown.
    GridFilterRow *filterRow() const;

    void setIncrementalSearch(bool on);
    // What the incremental search has found so far; empty when none runs.
    QString incrementalSearchText() const { return m_searchText; }
    void keyboardSearch(const QString &text) override;
    // Where the search lands among the rows not read yet comes from it
    // (not owned; nullptr reads them all on the way).
    void setSeeker(GridSeeker *seeker);
    // A search reads rows not read yet; it shows what it finds when it does.
    bool searching() const { return !m_pending.isEmpty(); }
    // QTreeView reads one more block of a source that reads its records as
    // they are needed at every layout, whether or not the rows read fill the
    // view. Once there are rows, a layout reads none: the view's own check
    // after it reads more when the last row is in sight.
    void doItemsLayout() override;
    // The colour of the rows that alternating colours leave plain (the odd
    // ones take AlternateBase); the area below the last row keeps Base. An
    // invalid colour leaves those rows in Base.
    void setRowColor(const QColor &color);
    QColor rowColor() const { return m_rowColor; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // A row a search skipped over and not read yet shows empty while it is
    // read beside the window (GroupingProxyModel::readUnread).
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void afterReset();
    void spanGroups(const QModelIndex &parent);
    void showSortIndicator();
    // Moves to the first row from the current one on (wrapping) whose text
    // in the search column begins with `text` among the rows read; false
    // when there is none there. When rows not read yet may hold one, they
    // are searched in slices (searching()).
    bool searchFor(const QString &text);
    void searchSlice();
    // Compares the rows read since the pending text was last compared; true
    // when one begins with it (then shown).
    bool comparePending();
    // Asks the seeker where the pending text lands after the rows read.
    void requestSeek();
    void seekAnswered(int position);
    void endPending();
    void showFound(int record, int column);
    int searchColumn() const;

    GroupingProxyModel *m_model;
    QHash<int, int> m_widths; // last width of each column while it was shown
    bool m_settingIndicator = false;
    GridHeader *m_header;
    bool m_incrementalSearch = true;
    bool m_searching = false;
    QString m_searchText;
    // The text a search through the rows not read yet looks for, its column,
    // and how many of the records shown it has compared.
    QString m_pending;
    int m_pendingColumn = -1;
    qsizetype m_pendingCompared = 0;
    GridSeeker *m_seeker = nullptr;
    // The seeker's part in the pending search: none, awaited, or answered
    // (the rows are read and compared).
    enum class Seek { None, Awaiting, Reading };
    Seek m_seek = Seek::None;
    QTimer *m_searchSlices;
    QColor m_rowColor;
};
