#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <optional>

class GridView;
class QModelIndex;

// What identifies a grid row across a reload: the key of its record (for a
// group row, of the record that stands for the group) and its level.
struct TRecordInfo
{
    QVariant KeyValue;
    int Level = 0;
};

using TRecordInfos = QList<TRecordInfo>;

// Keeps what a reload of a grid's records makes the grid forget: the
// expanded groups, the selected records (and columns), the focused record and
// the record in the top row. A window calls Store before it reloads the data
// and Restore after it.
class TcxGridDBTableStatus : public QObject
{
public:
    explicit TcxGridDBTableStatus(QObject *owner = nullptr);

    void setGridView(GridView *view) { m_gridView = view; }
    GridView *gridView() const { return m_gridView; }

    // Which parts Restore puts back.
    bool LoadSelection = true;
    bool LoadExpanded = true;
    bool LoadFocusedRecord = true;
    bool LoadTopRecord = true;

    TRecordInfos ExpandedInfos;
    TRecordInfos SelectedInfos;
    // Visual positions of the first and last selected column; -1 when the
    // grid selects whole rows or nothing.
    int FirstSelectedColumn = -1;
    int LastSelectedColumn = -1;
    std::optional<TRecordInfo> FocusedInfo;
    std::optional<TRecordInfo> TopInfo;

    // Replaces the stored state with the grid's.
    void Store();
    // Puts the stored state back (the parts whose flags are set) with the
    // grid's redrawing suspended; records that are gone are skipped. The
    // stored state stays.
    void Restore();
    void ClearState();

    // The visible row of the record, expanding the groups on the way to it; a
    // group row when one at the stored level or above holds the record. A
    // grid that reads its records as they are needed reads on until the
    // record turns up (to its end when the record is gone).
    QModelIndex FindRecord(const TRecordInfo &info);

private:
    class RecordKeys;

    QModelIndex findRecord(const TRecordInfo &info, RecordKeys &keys);
    TRecordInfo CreateRecordInfo(const QModelIndex &row) const;
    void CollapseAll();
    void StoreSelection();
    void RestoreSelection();
    void StoreExpanded();
    void RestoreExpanded();
    void StoreFocusedRecord();
    void RestoreFocusedRecord();
    void StoreTopRecord();
    void RestoreTopRecord();

    QPointer<GridView> m_gridView;
    // The records by key while Restore runs, so that each record is found
    // without walking the grid again.
    RecordKeys *m_keys = nullptr;
};
