#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "platform/dataset/ColumnStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fb {
class Query;
class Transaction;
}

// The rows of one select kept in memory and read from the database as they
// are needed, with changes held in a cache until they are applied through
// fixed insert, modify and delete statements.
//
// Statements take named parameters. The select's parameters are set with
// setParam(); a detail dataset bound to a master takes every parameter whose
// name is a field of the master from the master's current row, and reopens
// when that row changes. The update and refresh statements take the row's
// values by field name (:NAME) and the values as read (:OLD_NAME).
//
//   Dataset lines(transaction);
//   lines.setSelectSql("select * from doc_acc_cnt where id_doc = :id_doc order by ordno");
//   lines.setModifySql("update doc_acc_cnt set kol = :kol where id_doc = :old_id_doc and id_str = :old_id_str");
//   lines.setMaster(&orders);
//   lines.edit(); lines.setField("KOL", 3); lines.post(); lines.applyUpdates();
//
// Field names are upper-cased; lookups ignore case. Hooks run inside the
// calls that name them; an exception from a Before hook stops the call and
// leaves the dataset as it was.
class Dataset : public QObject
{
    Q_OBJECT

public:
    enum State { Inactive, Browse, Insert, Edit };

    explicit Dataset(fb::Transaction &transaction, QObject *parent = nullptr);
    ~Dataset() override;

    fb::Transaction &transaction() const { return m_transaction; }

    void setSelectSql(const QString &sql);
    void setInsertSql(const QString &sql) { m_insertSql = sql; }
    void setModifySql(const QString &sql) { m_modifySql = sql; }
    void setDeleteSql(const QString &sql) { m_deleteSql = sql; }
    // Reads one row again, with the current row's values as parameters.
    void setRefreshSql(const QString &sql) { m_refreshSql = sql; }

    // A select of one field's values over every row the select gives, in any
    // order, with the same parameters, cheaper than the select itself: a
    // search over the rows not read yet asks it first and reads no row when
    // none of its values answers. Empty for a field it cannot read so.
    void setFieldValuesSql(std::function<QString(const QString &field)> sql) { m_fieldValuesSql = std::move(sql); }
    // That select's values of the field; nullopt when there is none for it.
    std::optional<QVariantList> fieldValues(const QString &field) const;

    // A field the select gives empty and that is read for one row when its
    // value is first asked for: `sql` selects it with the row's values as
    // parameters (:NAME). For a costly value that no list shows, such as a
    // long note. Rows inserted, or read again through the refresh statement
    // when that names the field, hold their own.
    void setDeferredField(const QString &name, const QString &sql);

    // The select's rows from :ZB_ROWS_FIRST to :ZB_ROWS_LAST (counted from
    // 1), in its order and with its parameters, for skipTo(): cheaper for
    // the database than the select itself with ROWS, which goes through
    // every row before them. Empty: the select with ROWS.
    void setRowsSql(const QString &sql) { m_rowsSql = sql; }

    // Rows read at a time when more are needed (open, fetchMore).
    void setFetchBlock(int rows) { m_fetchBlock = rows > 0 ? rows : 1; }
    int fetchBlock() const { return m_fetchBlock; }

    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    // Binds the select's parameters to the master's fields of the same names.
    // nullptr unbinds.
    void setMaster(Dataset *master);
    Dataset *master() const { return m_master; }

    // Runs the select and reads the first block of rows; the first row
    // becomes current. Closes first when open.
    void open();
    // Drops the rows and any pending changes.
    void close();
    // Closes and opens again, keeping the parameters.
    void reopen();
    bool isActive() const { return m_state != Inactive; }
    State state() const { return m_state; }

    // Rows read so far (the row being inserted not included).
    int rowCount() const { return int(m_order.size()); }
    bool isEmpty() const { return m_order.empty(); }
    bool canFetchMore() const;
    // Reads up to `rows` more rows (a block when not above 0). A reading
    // beside that runs is waited for and stands for this one.
    void fetchMore(int rows = 0);
    // Reads a block more without holding the caller: where skipTo() left a
    // cursor that the database must first pass the rows before it for (or
    // for any block, when `anyBlock`: then a few blocks while they come
    // quickly), it runs on a thread of its own and its rows are appended
    // when it answers (readBesideEnded); meanwhile
    // isReadingBeside() and the call does nothing but take the answer once
    // there. Otherwise as fetchMore().
    void requestMore(bool anyBlock = false);
    bool isReadingBeside() const { return m_flight != nullptr; }
    // Reads the rows skipped over around the row, as a value asked for
    // would, without holding the caller: on a thread of its own, the values
    // held when it answers (rowsRead, readBesideEnded) unless rows were
    // removed or read here meanwhile. Nothing (but taking its answer once
    // there) while another reading beside runs, and nothing for a row read.
    void requestRow(int row);
    // Every row read, those skipped over too.
    void fetchAll();
    // Goes on reading at `row` (a block before it and one from it on),
    // without holding the rows before that: they count among the rows, and
    // their values are read by the same select with ROWS when first asked
    // for, a block around the row asked, so that a search that found its
    // row elsewhere does not read every row on its way. False (nothing
    // changed) outside Browse, with pending changes, when the rows up to
    // `row` are read already, or when the select cannot be read by rows.
    bool skipTo(int row);
    // Rows of the select from `first` (from 0) on, each with the select's
    // fields in order, read beside the window for the next skipTo(): when
    // they hold its rows from the block before the row to the row, it shows
    // them and reads nothing then; the rows after them are read from the
    // database when asked for. Any other call of skipTo() drops them.
    void offerRows(int first, std::vector<QVariantList> rows);
    // Whether the row's values are held (not skipped over and unread).
    bool isRowRead(int row) const { return row >= 0 && row < rowCount() && m_order[size_t(row)] != kUnread; }
    // The first row skipped over and not read yet; -1 when none.
    int firstSkipped() const;
    // Reads every row skipped over, a stretch at a time: for what needs the
    // values of all rows (sorting, grouping, a filter).
    void readSkippedRows();

    int fieldCount() const { return int(m_fields.size()); }
    const QStringList &fieldNames() const { return m_fields; }
    QString fieldName(int field) const { return m_fields.value(field); }
    // -1 when the select has no such field.
    int fieldIndex(const QString &name) const;

    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &name) const;

    // -1 when empty; changing it outside Browse state is refused.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    // The current row's field, or the edited row's while inserting or editing.
    // Throws fb::Error for a field the select does not have.
    QVariant field(const QString &name) const;
    // Only while inserting or editing.
    void setField(const QString &name, const QVariant &value);

    // A new row at the end, every field NULL, in Insert state.
    void append();
    // The current row into Edit state.
    void edit();
    // Keeps the edited or inserted row in the cache; beforePost runs first.
    void post();
    // Drops the edited or inserted row's changes.
    void cancel();
    // Removes the current row into the cache of deletions; beforeDelete runs
    // first, afterDelete last.
    void remove();

    // Changes posted and not yet applied.
    bool hasPendingUpdates() const;
    // Writes the pending changes in the order they were made inside a savepoint of the transaction, so they join a unit
    // of work that the caller has begun and publish with it. On an error
    // nothing is written and the changes stay pending; the error is thrown.
    // Publishing is the caller's: a unit rolled back later leaves rows that
    // reopen() reads again. A modification is refused (fb::Error of kind
    // LockConflict) when a column it writes was changed by another
    // transaction since the row was read, or the row is gone: the other
    // change is not written over. The row is read again through the refresh
    // statement; without one, the modify statement must be a plain UPDATE,
    // whose table and condition read the row under a record lock and whose
    // "column = :column" assignments name what is compared. The rows written
    // then take the stored values of those columns.
    void applyUpdates();
    // Drops the pending changes and reads the rows again, keeping the
    // position of the current row: also after changes applied inside a unit
    // of work that was then undone.
    void cancelUpdates();

    // Reads the current row again through the refresh statement; when the row
    // is gone it is dropped and false is returned.
    bool refreshRow();
    // Makes the first row whose field equals the value current, reading more
    // rows as needed; false (current row kept) when there is none.
    bool locate(const QString &name, const QVariant &value);

    // The rows the user has selected, in the order selected; views set them.
    void setSelectedRows(const QList<int> &rows) { m_selected = rows; }
    const QList<int> &selectedRows() const { return m_selected; }
    // Makes each selected row current in turn and calls `fn`; the current row
    // is restored afterwards.
    void forEachSelected(const std::function<void()> &fn);

    std::function<void(Dataset &)> beforeOpen;
    std::function<void(Dataset &)> afterInsert;
    std::function<void(Dataset &)> beforePost;
    std::function<void(Dataset &)> afterPost;
    std::function<void(Dataset &)> beforeDelete;
    std::function<void(Dataset &)> afterDelete;

signals:
    void aboutToReset();
    void reset();
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended(int first, int last);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    // Rows skipped over were read (by a value asked for, or fetchMore).
    void rowsRead(int first, int last);
    // A reading beside ended; the rows it read are appended right after
    // (none when it failed: the next reading runs here, where its error
    // shows).
    void readBesideEnded();
    void currentRowChanged(int row);
    void stateChanged(Dataset::State state);

private:
    struct Change
    {
        enum Kind { None, Delete, Modify, Insert } kind;
        QVariantList values;
        QVariantList original; // as read; empty for an insertion
    };

    void setState(State state);
    void masterMoved();
    void readRows(int count);
    // Takes the reading beside when it is done (or waits for it): its rows
    // appended, or its cursor left to run again here. False when none was
    // taken.
    bool landBeside(bool wait);
    // Waits for the reading beside and drops what it read.
    void dropBeside();
    // Appends the rows of the slots, announced.
    void appendRows(const std::vector<quint32> &added);
    void dropRow(int index);
    void bind(fb::Query &query, const QVariantList &values, const QVariantList &original) const;
    // The select's parameters: set ones, and a master's fields of their names.
    void bindSelectParams(fb::Query &query) const;
    // A plain update's row read under a record lock: the columns it sets to
    // fields of their own names, and those fields.
    struct StoredRow
    {
        QString sql;
        QList<int> fields;
    };
    std::optional<StoredRow> storedRow() const;
    // Refuses a modification of a row that another transaction changed
    // since it was read (read again through the refresh statement, or else
    // through `stored`).
    void checkUnchanged(const Change &c, const fb::Query &modify, const std::optional<StoredRow> &stored) const;
    void readBack(quint32 slot, const StoredRow &stored);
    static constexpr quint32 kUnread = 0xffffffffu; // the slot of a row skipped over
    quint32 slotOf(int row) const
    {
        if (m_order[size_t(row)] == kUnread)
            readSkipped(row, false);
        return m_order[size_t(row)];
    }
    // Reads the rows skipped over around the row: a block, or the whole
    // stretch it lies in.
    void readSkipped(int row, bool wholeStretch) const;
    // The rows skipped over that such a reading gives values (first to
    // last), and the select's rows it reads for them (from to to).
    struct Stretch
    {
        int first, last, from, to;
    };
    Stretch skippedStretch(int row, bool wholeStretch) const;
    // Gives the stretch its rows among those read (slots, in the select's
    // order from `from`); the others read are let go.
    void placeSkipped(const Stretch &stretch, std::vector<quint32> read) const;
    // Whether two slots hold the same values (the deferred fields aside).
    bool sameRow(quint32 a, quint32 b) const;
    // Prepares the select's rows `first` to `last` (from 0), its parameters
    // bound.
    void prepareRows(fb::Query &query, int first, int last) const;
    // Reads the slot's deferred fields when that was not done yet.
    void readDeferred(quint32 slot) const;
    void setDeferredRead(quint32 slot) const;
    // A slot's values, its deferred fields read.
    QVariantList rowOf(quint32 slot) const
    {
        readDeferred(slot);
        return m_store.row(slot);
    }
    // The pending insertion or modification of a slot's row; -1 for none.
    int changeOf(quint32 slot) const { return slot < m_changeOf.size() ? m_changeOf[slot] : -1; }
    void setChangeOf(quint32 slot, int change);
    int checkedField(const QString &name) const;

    fb::Transaction &m_transaction;
    QString m_selectSql, m_rowsSql, m_insertSql, m_modifySql, m_deleteSql, m_refreshSql;
    std::function<QString(const QString &field)> m_fieldValuesSql;
    int m_fetchBlock = 100;
    QVariantMap m_params;
    Dataset *m_master = nullptr;
    QMetaObject::Connection m_masterMoved;

    State m_state = Inactive;
    struct Cursor;
    std::unique_ptr<Cursor> m_cursor;
    // The cursor's first block read on another thread (requestMore); the
    // cursor is not touched here meanwhile.
    struct Flight;
    // Reads on the reader's thread; the answer lands on the window's thread.
    void fly(std::unique_ptr<Flight> flight, std::function<void()> read);
    // The rows readings beside read, by turns; each keeps the texts it
    // decoded from one reading to the next.
    ColumnStore m_besideRows[2];
    struct Reader;
    std::unique_ptr<Reader> m_reader; // started by the first reading beside
    std::unique_ptr<Flight> m_flight;
    quint64 m_flights = 0; // numbers them, so a late answer finds its own
    quint64 m_removals = 0; // rows removed since opened
    struct Offer
    {
        int first;
        std::vector<QVariantList> rows;
    };
    std::optional<Offer> m_offer; // for the next skipTo()
    QStringList m_fields;
    QList<QMetaType::Type> m_types; // of the fields, as the select gives them
    QHash<QString, int> m_fieldIndexes; // by upper-cased name
    struct Deferred
    {
        QString name;
        QString sql;
        int field = -1; // in the open select
    };
    std::vector<Deferred> m_deferred;
    // By slot, as far as any was set: its deferred fields are read.
    mutable std::vector<bool> m_deferredRead;
    // The rows' values, and the slot of each row in the order shown; a
    // deferred value read completes a row, whatever the constness.
    mutable ColumnStore m_store;
    // Rows skipped over hold kUnread until read, whatever the constness.
    mutable std::vector<quint32> m_order;
    mutable int m_unread = 0; // rows skipped over, not read yet
    std::vector<int> m_changeOf; // by slot, as far as any was set
    int m_current = -1;
    QVariantList m_buffer; // the row being inserted or edited
    std::vector<Change> m_changes;
    QList<int> m_selected;
};
