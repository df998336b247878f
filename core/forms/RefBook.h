#pragma once

// One reference book without its widgets: its list query and the steps by
// which a row is added, changed and deleted.
//
// Every change is one unit of work: the row is posted into the list's cache
// and written at once through the list's statements, then published with a
// retaining commit; a failure leaves nothing in the database and reads the
// list again, so no half-done change waits for a later commit. A changed or
// deleted row is first read back from the database under a record lock
// (LockSql): when another workstation has changed or deleted it since the
// list was read, nothing is written, the user is told and the list shows the
// other workstation's row. A new key is the largest plus one; when another
// workstation stored the same key first, the next one is taken.
//
//   TRefBook book(data);
//   book.List.setSelectSql("select * from spr_brig order by name");
//   ... insert, modify, delete, refresh statements ...
//   book.KeyField = "ID_BRIG";
//   book.NewKey = MaxKey(book, IdTable::SPR_BRIG, IdColumn::ID_BRIG);
//   book.Add([](Dataset &row) { row.setField("NAME", "Бригада 1"); return true; });

#include "core/DbUtils.h"
#include "platform/dataset/Dataset.h"

#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>

class TFrmData;

namespace fb {
class Transaction;
}

// The row changed or vanished on another workstation since it was read.
class TBookConflict : public std::runtime_error
{
public:
    explicit TBookConflict(bool gone = false)
        : std::runtime_error(gone ? "reference row deleted by another workstation"
                                  : "reference row changed by another workstation"),
          Gone(gone)
    {
    }
    // Deleted rather than changed: trying again cannot succeed.
    bool Gone;
};

class TRefBook : public QObject
{
    Q_OBJECT

public:
    explicit TRefBook(TFrmData &data, QObject *parent = nullptr);

    TFrmData &Data;
    // The list, on the data module's transaction.
    Dataset List;

    // The key column of the list; the key that the current row is found by
    // after the list is read again.
    QString KeyField;
    // Gives a row being inserted its key, when it is stored (BeforePost).
    std::function<void(Dataset &row)> NewKey;
    // Sets the defaults of a new row before its dialog opens.
    std::function<void(Dataset &row)> Defaults;
    // Reads the stored row "with lock" by the row's :OLD_ values; its
    // columns are compared with the row as the list read it. Empty: no test.
    QString LockSql;
    // Reads "with lock" the master row a new row is stored under, by the new
    // row's values: another workstation may have deleted it since it was
    // read, and the lock keeps it until the row is stored. Empty: no master.
    QString MasterSql;
    // A change is tested against MasterSql too: for lists whose stored
    // record a change may create ("update or insert").
    bool MasterOnModify = false;
    // A row of another book that the row names by `Field` (a colour, a
    // parameter value): `Sql` reads it "with lock" by the row's values when
    // the row is added or a value it is read by is changed, so that a row
    // another workstation deleted meanwhile is not named, and the lock keeps
    // it until the row is stored. A field that is empty, 0 or below (a
    // special code) names no row.
    struct Ref {
        QString Field;
        QString Sql;
    };
    QList<Ref> Refs;
    // "Удалить" takes every row selected in the list (the current row when
    // none is), after one question, all in one unit of work.
    bool MultiDelete = false;
    // The usage test of a delete: true when the row may go. Empty: always.
    std::function<bool(const Dataset &row)> IsUnused;
    // A refused delete says "Удаление запрещено, элемент справочника
    // используется"; off for a test that gives its own message.
    bool UsageMessage = true;
    // The usage test comes before "Удалить?" (the books whose own rules say
    // so); otherwise the question is asked first.
    bool UsageTestFirst = false;
    // Further writes of the same unit of work, after the row's own: the row
    // as stored, or as it was before it was deleted.
    enum class Write { Inserted, Modified, Deleted };
    std::function<void(const QVariantMap &row, Write what)> AfterWrite;
    // Re-read the current row after it is stored (values the database sets).
    bool RefreshAfterWrite = false;
    // A failed write that the book answers itself (true); otherwise the
    // error is reported as the program reports database errors.
    std::function<bool(const std::exception &error)> WriteFailed;
    // The right that allows adding, changing and deleting; 0: none needed.
    int EditRight = 0;
    // Decides instead of EditRight when set.
    std::function<bool()> EditAllowed;
    // The reference cache holds this book: it is read again when the window
    // closes after a change.
    bool FeedsCache = false;

    bool CanEdit() const;

    // The list of a table keyed by one column: selects the key, `columns`
    // and `readOnly` ordered by `orderBy`; writes the key and `columns` by
    // the key as read; locks the row by it. Names come from the book's code.
    void SetTable(const QString &table, const QString &key, const QStringList &columns, const QString &orderBy,
                  const QStringList &readOnly = {});

    void Open();
    // Reads the list again, keeping the current row by its key.
    void Refresh();
    bool IsEmpty() const { return List.isEmpty(); }
    QVariant CurrentKey() const;
    bool Locate(const QVariant &key);

    // Append a row, set the defaults, run `edit` (the dialog); on true the
    // row is stored, otherwise dropped. True when stored.
    bool Add(const std::function<bool(Dataset &row)> &edit);
    // The current row through `edit`; nothing on an empty list.
    bool Modify(const std::function<bool(Dataset &row)> &edit);
    // "Удалить?" and the usage test (in the order UsageTestFirst says),
    // then the delete; nothing on an empty list.
    bool Delete();
    // The rows Delete() takes: the selected ones with MultiDelete, else the
    // current one.
    QList<int> RowsToDelete() const;
    // The row as the last Add or Modify was to store it, when it was refused
    // because a row it names (Refs) was gone; empty otherwise. The dialog
    // can open again with it for another choice.
    const QVariantMap &RefusedInput() const { return m_refused; }

    // Something was published since the list was opened.
    bool Changed() const { return m_changed; }
    // Something that the list's own steps did not write was published for
    // it (a paste of lines, say), so the cache it feeds is read again.
    void MarkChanged() { m_changed = true; }

signals:
    // A change was published.
    void Stored();

private:
    // Runs the change with the book's error handling; true when published.
    bool run(const std::function<void()> &change);
    void beforePost(Dataset &d);
    void write(Dataset &d);
    void checkUnchanged(const QVariantMap &original);
    void checkMaster(const QVariantMap &row);
    void checkRefs(const QVariantMap &row);

    enum class Op { None, Insert, Modify, Delete };
    Op m_op = Op::None;
    QVariantMap m_original; // the row as read, while it is changed or deleted
    QVariantMap m_refused;
    bool m_stored = false;
    bool m_changed = false;
    bool m_rekeying = false;
};

// A NewKey that gives the key field the largest key of the table plus one.
std::function<void(Dataset &)> MaxKey(TRefBook &book, IdTable table, IdColumn column);

// The row's values by field name.
QVariantMap RowValues(const Dataset &d);

// Runs a statement with the values of `params` whose names it takes.
void RunBookSql(fb::Transaction &tr, const QString &sql, const QVariantMap &params);

// Runs a write of a book outside its list (a paste, a drop, a copy, a bulk
// edit). A row another workstation deleted or changed meanwhile is told as
// the lists tell it, any other failure is reported; false when the write did
// not go through.
bool RunBookWrite(const std::function<void()> &write);

// Reads the row of `table` whose `key` is `id` "with lock", so that it stays
// until the transaction ends; false when another workstation deleted it.
// The names come from the program's code, never from input.
bool HoldBookRow(fb::Transaction &tr, const QString &table, const QString &key, int id);
