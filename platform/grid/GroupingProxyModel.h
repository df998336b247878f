#pragma once

#include "platform/grid/ComboItems.h"
#include "platform/grid/GridRowFilter.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <map>

#include <memory>
#include <optional>
#include <vector>

// One column of a grid: a field of the source model shown under a caption.
struct GridColumn
{
    QString name;     // finds the column in stored layouts and translations
    QString caption;  // header text
    int field = -1;   // column of the source model
    ComboItems items; // when not empty, cells show the caption of their value
};

struct GridSortKey
{
    int column = -1; // grid column
    Qt::SortOrder order = Qt::AscendingOrder;

    bool operator==(const GridSortKey &) const = default;
};

// Shows the rows of a flat source model (one row per record, one column per
// field) as a tree: a level of group rows for each grouping column, the
// records below the last level, everything ordered by the sort keys. Group
// rows are ordered by their value, descending when their column is sorted
// descending. A change of the source rebuilds the tree (views lose their
// expansion, as on a reload), except records appended to a plain list.
//
// Records are the source model's rows; a record's key is the value of the
// key field, which identifies it across reloads.
class QTimer;

class GroupingProxyModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit GroupingProxyModel(QObject *parent = nullptr);
    ~GroupingProxyModel() override;

    void setSourceModel(QAbstractItemModel *model);
    QAbstractItemModel *sourceModel() const { return m_source; }

    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    void setColumnCaption(int column, const QString &caption);
    void setColumnItems(int column, const ComboItems &items);
    // The text a column's cells show of their values (a display format);
    // kept until the columns are replaced.
    void setColumnDisplay(int column, std::function<QString(const QVariant &value)> display);
    // A column whose cells show an image by their value (an image combo) in
    // place of its text; an invalid image shows nothing. The filter row and
    // the search still go by the value. Kept until the columns are replaced.
    void setColumnImage(int column, std::function<QVariant(const QVariant &value)> image);
    // The tooltip of a column's cells by their value (what an image means);
    // an empty text shows none. Kept until the columns are replaced.
    void setColumnToolTip(int column, std::function<QString(const QVariant &value)> toolTip);
    // The text colour of a column's cell by its record (a content style); an
    // invalid value keeps the view's. Kept until the columns are replaced.
    void setColumnForeground(int column, std::function<QVariant(int record)> foreground);
    // The grid column of that name; -1 when there is none.
    int columnByName(const QString &name) const;

    void setKeyField(int field) { m_keyField = field; }
    int keyField() const { return m_keyField; }

    // Grid columns, outermost group first. Columns that do not exist are dropped.
    void setGrouping(const QList<int> &columns);
    const QList<int> &grouping() const { return m_grouping; }
    // Most significant key first. A column appears once.
    void setSorting(const QList<GridSortKey> &keys);
    const QList<GridSortKey> &sorting() const { return m_sorting; }

    // Keeps only the records whose text in the column (as the cell shows it)
    // holds `text`, letter case aside; an empty text drops the column's
    // filter. Filters of several columns all apply. Kept until the columns
    // are replaced. A source that reads its records as they are needed is
    // read to its end in slices from the event loop, the records that pass
    // joining the list as they come, so the window answers meanwhile.
    void setColumnFilter(int column, const QString &text);
    QString columnFilter(int column) const { return m_filters.value(column); }
    bool isFiltered() const { return !m_filters.isEmpty(); }
    // The filters as a value that keeps the same records elsewhere.
    GridRowFilter rowFilter() const;
    // The text a column's cells show of a value of its field, as a function
    // that stands alone (it may run on another thread).
    std::function<QString(const QVariant &value)> textFunction(int column) const;
    // The text a record's cell shows in the column.
    QString cellText(int record, int column) const;
    // The texts a column's cells show, by record, for every record the
    // source has read: made once and kept until a record, the column's list
    // or display, or the columns change, so that the incremental search and
    // the filter row compare texts without asking the source for each cell.
    const std::vector<QString> &columnTexts(int column) const;
    // Whether any of the source's rows, read or not yet, may show a text in
    // the column that starts with `text`, letter case aside. False only when
    // the source is a dataset that reads the column's field alone
    // (Dataset::fieldValues) and no value of it shows so; those texts are
    // made once and kept as columnTexts are, and until the dataset reopens.
    bool mayStartWith(int column, const QString &text) const;

    // Reading a dataset goes on at the record (Dataset::skipTo), the records
    // before it not read until asked for: a plain list of records only.
    // Under filters, `kept` lists the records from firstUnread() up to it
    // that the filters keep (in order); they show unread, and are checked
    // against the filters when read (a disagreement rebuilds the list from
    // every record). False when it reads them all as before.
    bool skipTo(int record, const std::optional<std::vector<int>> &kept = std::nullopt);
    // The first record the source has not read: skipped over, or the next
    // to read.
    int firstUnread() const;

    // When set, text shown after a group row's caption, given the group's
    // records (group summaries).
    void setGroupSummary(std::function<QString(const QList<int> &records)> summary);

    bool isGroup(const QModelIndex &index) const;
    // Group rows have the levels 0, 1, ... of their grouping; records lie
    // one level below the last grouping level.
    int level(const QModelIndex &index) const;
    // The record of a record row; for a group row, the first record it holds
    // (the one that stands for the group). -1 for an invalid index.
    int record(const QModelIndex &index) const;
    // The records below a row, in display order (the record itself for a
    // record row).
    QList<int> groupRecords(const QModelIndex &index) const;
    QVariant recordKey(int record) const;
    // The record whose key equals the value; -1 when there is none.
    int recordByKey(const QVariant &key) const;
    // The records shown, in display order (also those of collapsed groups).
    QList<int> displayRecords() const;
    // The row of a record (first column); invalid when there is none.
    QModelIndex indexOfRecord(int record) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // A source that reads its records as they are needed is asked for more
    // when the view reaches the last row. Grouping or sorting needs every
    // record, so then the source is read to its end first.
    // A dataset is asked without holding the window (Dataset::requestMore):
    // the rows may come later, while isReadingBeside().
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool isReadingBeside() const;
    // Whether the index is a record a dataset has not read (a search
    // skipped over it): it is then read beside the window
    // (Dataset::requestRow), rowsReadBeside() telling when that ended.
    bool readUnread(const QModelIndex &index) const;
    // While held, the source is said to have no more records (see
    // GridView::doItemsLayout).
    void holdFetch(bool held) { m_fetchHeld = held; }
    // While paused, the records not read yet are not read for the filters
    // (a seeker looks among them beside the window, and the grid may skip
    // them); the reading goes on when resumed.
    void setReadingPaused(bool paused);

signals:
    // The filters changed (set, dropped, or cleared with the columns).
    void filterChanged();
    // A dataset's reading beside the window ended.
    void rowsReadBeside();

private:
    struct Node;

    void rebuild();
    void build();
    // Only filters, no grouping or sorting: records appended to the source
    // take their place at the end.
    bool appendsInPlace() const;
    // Reads the next slice of the source's records for the filters.
    void readSlice();
    // Whether records not read yet are to be read for the filters.
    bool readsForFilters() const;
    void sourceRowsInserted(const QModelIndex &parent, int first, int last);
    void forwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    // Only group rows have nodes. A record row's index names the node whose
    // records it lies among (the root when nothing groups) with the low bit
    // set, and its row there: a list of records costs no node a record.
    static bool isRecordIndex(const QModelIndex &index) { return index.internalId() & 1u; }
    // The node a row's index stands for (a group), or the one whose records
    // it lies among (a record); the root for an invalid index.
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex recordIndex(Node *holder, int row, int column) const;
    int recordAt(const QModelIndex &index) const;
    QVariant fieldValue(int record, int column) const;
    QString displayText(int column, const QVariant &value) const;
    bool usesField(int field) const;

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    QList<GridColumn> m_columns;
    QList<int> m_grouping;
    QList<GridSortKey> m_sorting;
    int m_keyField = 0;
    bool m_building = false; // reading the source to its end
    bool m_fetchHeld = false;
    bool m_readingPaused = false;
    std::unique_ptr<Node> m_root;
    std::vector<std::unique_ptr<Node>> m_nodes; // the groups
    // The records shown, in display order; a group's are a range of them.
    QList<int> m_shown;
    // By record: its row among its group's records (-1 when not shown), and
    // that group while grouping (else the root holds every record).
    std::vector<int> m_recordRow;
    std::vector<Node *> m_recordGroup;
    std::function<QString(const QList<int> &)> m_groupSummary;
    QHash<int, std::function<QString(const QVariant &)>> m_display;
    // columnTexts by column.
    mutable std::map<int, std::vector<QString>> m_columnTexts;
    // The texts of a column's field over all the dataset's rows, by column
    // (nullopt: the dataset cannot read that field alone).
    mutable std::map<int, std::optional<std::vector<QString>>> m_valueTexts;
    // The text a value of the column's field shows as, in a cell or in the
    // values a dataset reads alone.
    QString valueText(int column, const QVariant &value) const;
    QHash<int, std::function<QVariant(int)>> m_foreground;
    QHash<int, std::function<QVariant(const QVariant &)>> m_images;
    QHash<int, std::function<QString(const QVariant &)>> m_toolTips;
    QHash<int, QString> m_filters;
    // While skipTo() appends the records skipped over: those the filters keep.
    const std::vector<int> *m_keptUnread = nullptr;
    QTimer *m_slices; // reads the records not read yet for the filters
};

// Orders two field values: nulls first, texts by the locale, other values
// as QVariant compares them.
int compareGridValues(const QVariant &a, const QVariant &b);
