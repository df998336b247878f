/*
 * Carries changes to a reference book from its cached list to the database. Adding, modifying and
 * deleting all go through run(), which posts or removes a row in List; the list's afterPost and
 * afterDelete hooks then call write(), which locks, checks, writes and commits. m_op and
 * m_original tell write() what it is handling, so they must be set before the post or the removal.
 * Failures travel as exceptions back to run(), which tidies the list, informs the user and resets
 * that state.
 */
#include "core/forms/RefBook.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Null equals only null, so a value that went from null to 0 counts as a change.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// Runs a read "with lock" by the row's values; true when it found the row.
bool heldRow(fb::Query &q, const QVariantMap &row)
{
    // A parameter that has no entry in the row is set to a null value, not left unset.
    for (const QString &name : q.paramNames())
        q.setParam(name, row.value(name.toUpper()));
    q.execute();
    return q.next();
}

// Attempts at a new key when another workstation keeps storing the same one.
constexpr int kKeyAttempts = 4;

} // namespace

QVariantMap RowValues(const Dataset &d)
{
    QVariantMap values;
    for (const QString &name : d.fieldNames())
        values.insert(name, d.field(name));
    return values;
}

void RunBookSql(fb::Transaction &tr, const QString &sql, const QVariantMap &params)
{
    fb::Query q(tr, sql);
    const QStringList names = q.paramNames();
    // Values the statement has no parameter for are skipped, so a whole row can be passed to a
    // statement that uses two of its columns. A parameter missing from the map is not set here.
    for (auto it = params.begin(); it != params.end(); ++it)
        if (names.contains(it.key().toUpper()))
            q.setParam(it.key(), it.value());
    q.execute();
}

std::function<void(Dataset &)> MaxKey(TRefBook &book, IdTable table, IdColumn column)
{
    // The book is captured by reference and must outlive the returned function. KeyField is read
    // at the call, so it may be assigned after MaxKey().
    return [&book, table, column](Dataset &d) {
        d.setField(book.KeyField, NextMaxId(book.Data.IBTransaction1, table, column));
    };
}

TRefBook::TRefBook(TFrmData &data, QObject *parent)
    : QObject(parent), Data(data), List(data.IBTransaction1, this)
{
    List.beforePost = [this](Dataset &d) { beforePost(d); };
    List.afterPost = [this](Dataset &d) {
        // The retry in write() posts the row again under a new key; without this test that post
        // would start a second write() inside the first.
        if (!m_rekeying)
            write(d);
    };
    List.afterDelete = [this](Dataset &d) { write(d); };
}

bool TRefBook::CanEdit() const
{
    // EditAllowed, when set, decides alone. Otherwise EditRight serves as an index only when it is
    // above 0.
    if (EditAllowed)
        return EditAllowed();
    return EditRight <= 0 || Data.Rights[size_t(EditRight)];
}

void TRefBook::SetTable(const QString &table, const QString &key, const QStringList &columns,
                        const QString &orderBy, const QStringList &readOnly)
{
    KeyField = key.toUpper();
    // The key is put in front here, so `columns` must not repeat it, or the insert would name it
    // twice.
    const QStringList written = QStringList{key} + columns;
    const QString selected = (written + readOnly).join(QStringLiteral(", "));
    QStringList params, sets;
    for (const QString &c : written) {
        params.append(QLatin1Char(':') + c);
        sets.append(c + QStringLiteral(" = :") + c);
    }
    List.setSelectSql(QStringLiteral("select %1 from %2 order by %3").arg(selected, table, orderBy));
    List.setInsertSql(QStringLiteral("insert into %1 (%2) values (%3)")
                          .arg(table, written.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    // For table T, key ID and column NAME this gives "update T set ID = :ID, NAME = :NAME where ID
    // = :OLD_ID": the row is found by the key as read, even when the key itself changes.
    List.setModifySql(QStringLiteral("update %1 set %2 where %3 = :OLD_%3").arg(table, sets.join(QStringLiteral(", ")), key));
    List.setDeleteSql(QStringLiteral("delete from %1 where %2 = :OLD_%2").arg(table, key));
    List.setRefreshSql(QStringLiteral("select %1 from %2 where %3 = :%3").arg(selected, table, key));
    // Only the written columns are read back, so another workstation's change to a `readOnly`
    // column is no conflict.
    LockSql = QStringLiteral("select %1 from %2 where %3 = :OLD_%3 with lock")
                  .arg(written.join(QStringLiteral(", ")), table, key);
}

void TRefBook::Open()
{
    List.open();
    m_changed = false;
}

void TRefBook::Refresh()
{
    // The key is taken before the reopen, because a row number may mean another row afterwards.
    // Without a current row it is null and Locate() does nothing.
    const QVariant key = CurrentKey();
    List.reopen();
    Locate(key);
}

QVariant TRefBook::CurrentKey() const
{
    return List.currentRow() >= 0 && !KeyField.isEmpty() ? List.field(KeyField) : QVariant();
}

bool TRefBook::Locate(const QVariant &key)
{
    return !key.isNull() && List.locate(KeyField, key);
}

void TRefBook::beforePost(Dataset &d)
{
    // Only an insert gets a key; a modified row keeps its own. The key is chosen at the post,
    // after the dialog, not while the user is still typing.
    if (d.state() == Dataset::Insert && NewKey)
        NewKey(d);
}

void TRefBook::checkUnchanged(const QVariantMap &original)
{
    fb::Query q(Data.IBTransaction1, LockSql);
    // OLD_ID takes its value from ID in the original row: mid(4) drops the prefix. Other names are
    // looked up as they stand.
    for (const QString &name : q.paramNames())
        q.setParam(name, original.value(name.startsWith(QLatin1String("OLD_")) ? name.mid(4) : name));
    q.execute();
    if (!q.next())
        throw TBookConflict(true);
    // Columns that the original row lacks are skipped, as there is nothing to compare them with.
    for (int i = 0; i < q.fieldCount(); ++i) {
        const QString name = q.fieldName(i).toUpper();
        if (original.contains(name) && !sameValue(original.value(name), q.value(i)))
            throw TBookConflict();
    }
}

void TRefBook::checkMaster(const QVariantMap &row)
{
    fb::Query q(Data.IBTransaction1, MasterSql);
    if (!heldRow(q, row))
        throw TBookConflict(true);
}

void TRefBook::checkRefs(const QVariantMap &row)
{
    for (const Ref &ref : std::as_const(Refs)) {
        // Text that is not a number converts to 0 and is therefore skipped like an empty field.
        const QVariant value = row.value(ref.Field.toUpper());
        if (value.isNull() || value.toInt() <= 0)
            continue;
        fb::Query q(Data.IBTransaction1, ref.Sql);
        // If the statement reads by this field alone, a colour kept at 5 is not read again, while
        // a change from 5 to 7 reads and locks row 7.
        const QStringList names = q.paramNames();
        // A change that keeps every value the row is found by names what
        // it named before.
        if (m_op == Op::Modify && std::all_of(names.begin(), names.end(), [&](const QString &name) {
                return sameValue(row.value(name.toUpper()), m_original.value(name.toUpper()));
            }))
            continue;
        if (!heldRow(q, row))
            throw TBookConflict(true);
    }
}

void TRefBook::write(Dataset &d)
{
    fb::Transaction &tr = Data.IBTransaction1;
    for (int attempt = 1;; ++attempt) {
        try {
            // The unit opens before the first lock, so that the checks, the row's write and
            // AfterWrite stand or fall together. Each retry starts a new one.
            TUnitOfWork unit(tr);
            if (m_op != Op::Insert && !LockSql.isEmpty())
                checkUnchanged(m_original);
            const QVariantMap input = m_op == Op::Delete ? QVariantMap() : RowValues(d);
            if (!MasterSql.isEmpty() && (m_op == Op::Insert || (m_op == Op::Modify && MasterOnModify)))
                checkMaster(input);
            if (m_op != Op::Delete) {
                try {
                    checkRefs(input);
                } catch (const TBookConflict &) {
                    // Saved before the exception leaves, so that the dialog can be reopened with
                    // this input; run() clears it when the next change starts.
                    m_refused = input;
                    throw;
                }
            }
            d.applyUpdates();
            // This runs before the commit, so an exception from it also undoes the row's own
            // write. A deleted row is passed as it was read.
            if (AfterWrite)
                AfterWrite(m_op == Op::Delete ? m_original : RowValues(d),
                           m_op == Op::Delete   ? Write::Deleted
                           : m_op == Op::Insert ? Write::Inserted
                                                : Write::Modified);
            unit.Commit();
            break;
        } catch (const fb::Error &e) {
            // Only a key that NewKey made can be replaced. Attempts 1 to 3 may lead to another
            // round; a failure of the fourth is passed on.
            if (m_op == Op::Insert && NewKey && e.kind() == fb::ErrorKind::UniqueKey && attempt < kKeyAttempts) {
                // Another workstation stored the key first: take the next.
                const QVariant taken = d.field(KeyField);
                m_rekeying = true;
                d.edit();
                NewKey(d);
                // If 41 was refused and NewKey now gives 42, the insert is tried again. If it
                // gives 41 again, the duplicate lies elsewhere, such as in a unique name, and
                // another try would fail the same way.
                const bool another = d.field(KeyField) != taken;
                d.post();
                m_rekeying = false;
                if (another)
                    continue;
            }
            d.cancelUpdates();
            throw;
        } catch (...) {
            d.cancelUpdates();
            throw;
        }
    }
    // Set before the refresh, so that run() still answers true when only the re-read fails.
    m_stored = true;
    m_changed = true;
    if (RefreshAfterWrite && m_op != Op::Delete)
        d.refreshRow();
    emit Stored();
}

bool TRefBook::run(const std::function<void()> &change)
{
    m_stored = false;
    m_refused.clear();
    try {
        change();
    } catch (const TBookConflict &e) {
        if (List.state() != Dataset::Browse)
            List.cancel();
        // The list shows what the other workstation stored.
        List.cancelUpdates();
        // An insert has no original row, so the key is null and the current row is left alone.
        Locate(m_original.value(KeyField.toUpper()));
        ShowMessage(msg(e.Gone ? MsgId::MainRowNotFound : MsgId::DbErrorLockConflict));
    } catch (const std::exception &e) {
        // WriteFailed gets the error first; ReportError() follows only when it is unset or answers
        // false.
        if (List.state() == Dataset::Insert || List.state() == Dataset::Edit)
            List.cancel();
        if (!WriteFailed || !WriteFailed(e))
            ReportError(e);
    }
    // An exception from NewKey or post() during the retry skips the reset in write(); left set,
    // the flag would keep later posts from being written.
    m_rekeying = false;
    m_op = Op::None;
    m_original.clear();
    return m_stored;
}

bool TRefBook::Add(const std::function<bool(Dataset &)> &edit)
{
    if (!CanEdit() || !List.isActive())
        return false;
    return run([&] {
        List.append();
        if (Defaults)
            Defaults(List);
        if (!edit(List)) {
            List.cancel();
            return;
        }
        // Set only once the dialog has agreed; the post on the next line starts write(), which
        // needs it.
        m_op = Op::Insert;
        List.post();
    });
}

bool TRefBook::Modify(const std::function<bool(Dataset &)> &edit)
{
    if (!CanEdit() || List.isEmpty())
        return false;
    return run([&] {
        // The copy must be taken before `edit` alters the row, since checkUnchanged() compares the
        // stored row with it.
        m_original = RowValues(List);
        m_op = Op::Modify;
        List.edit();
        if (!edit(List)) {
            List.cancel();
            return;
        }
        List.post();
    });
}

QList<int> TRefBook::RowsToDelete() const
{
    // Selected rows that are out of range or repeated are dropped; if none remain, the current row
    // is taken.
    QList<int> rows;
    if (MultiDelete)
        for (int row : List.selectedRows())
            if (row >= 0 && row < List.rowCount() && !rows.contains(row))
                rows.append(row);
    if (rows.isEmpty() && List.currentRow() >= 0)
        rows.append(List.currentRow());
    return rows;
}

bool TRefBook::Delete()
{
    if (!CanEdit() || List.isEmpty())
        return false;
    // The rows are fixed before the usage test, which moves the current row as it goes. One row in
    // use refuses the whole delete.
    QList<int> rows = RowsToDelete();
    auto unused = [&] {
        try {
            if (IsUnused)
                for (int row : std::as_const(rows)) {
                    List.setCurrentRow(row);
                    if (!IsUnused(List)) {
                        if (UsageMessage)
                            ShowMessage(msg(MsgId::BookItemInUse));
                        return false;
                    }
                }
        } catch (const std::exception &e) {
            ReportError(e);
            return false;
        }
        return true;
    };
    auto confirmed = [] { return AskQuestion(msg(MsgId::AskDelete)) == MsgAnswer::Yes; };
    // The usage test may lock rows to keep what it counted on until the
    // delete is stored; a refusal or "Нет" lets them go at once.
    std::optional<fb::Savepoint> check;
    try {
        check.emplace(Data.IBTransaction1);
    } catch (const std::exception &e) {
        ReportError(e);
        return false;
    }
    // The second step runs only if the first agreed: with the question first, a "no" means the
    // usage test never runs.
    if (UsageTestFirst ? !unused() || !confirmed() : !confirmed() || !unused()) {
        try {
            check->rollback();
        } catch (const std::exception &e) {
            ReportError(e);
        }
        return false;
    }
    // Releasing the savepoint keeps the locks of the usage test, which the delete below relies on.
    check->release();
    if (rows.size() == 1)
        return run([&] {
            List.setCurrentRow(rows.first());
            m_original = RowValues(List);
            m_op = Op::Delete;
            List.remove();
        });
    // From the last row up, so that the rows still to go keep their places.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    return run([&] {
        try {
            // This outer unit spans the write() that each remove() triggers, so a failure on the
            // third row also brings back the first two. m_original is renewed per row because
            // write() checks against it.
            TUnitOfWork unit(Data.IBTransaction1);
            for (int row : std::as_const(rows)) {
                List.setCurrentRow(row);
                m_original = RowValues(List);
                m_op = Op::Delete;
                List.remove();
            }
            unit.Commit();
        } catch (...) {
            // The rows deleted before the failure came back with the unit.
            List.cancelUpdates();
            throw;
        }
    });
}

// True means only that `write` returned without an exception; opening a unit of work and
// committing it are left to `write`. TBookConflict is caught first because it is itself a
// std::exception.
bool RunBookWrite(const std::function<void()> &write)
{
    try {
        write();
        return true;
    } catch (const TBookConflict &e) {
        ShowMessage(msg(e.Gone ? MsgId::MainRowNotFound : MsgId::DbErrorLockConflict));
    } catch (const std::exception &e) {
        ReportError(e);
    }
    return false;
}

// The lock belongs to the caller's transaction, so call this before the write that depends on the
// row, in the same transaction.
bool HoldBookRow(fb::Transaction &tr, const QString &table, const QString &key, int id)
{
    fb::Query q(tr, QStringLiteral("select %2 from %1 where %2 = :id with lock").arg(table, key));
    q.setParam(QStringLiteral("id"), id);
    q.execute();
    return q.next();
}
