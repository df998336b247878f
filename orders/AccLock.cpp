/*
 * Guards changes to orders in three ways: a record lock per order, checks of the user's rights,
 * and reserved order numbers. Taking a lock switches the periodic refresh off through the data
 * module's flag, and releasing it switches it on. The checks read but write nothing, and stop at
 * the first refusal. A reservation is a row in docnum_lock that stays until it is released or its
 * session is found gone.
 */
#include "orders/AccLock.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"
#include "platform/fb/Transaction.h"

#include <QLocale>
#include <QTime>

namespace {

constexpr int kTipRecordAcc = 1;
// Numbers tried past the first before a reservation gives up.
constexpr int kReserveAttempts = 100;

// One row is enough, whether or not that payment counts towards the order's total.
bool hasPayments(fb::Transaction &transaction, int idDoc)
{
    fb::Query q(transaction, QStringLiteral("select first 1 1 from doc_acc_plat where id_doc = :id_doc"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.execute();
    return q.next();
}

// A maximum over no rows is a single null row, read here as 0, so that numbering starts at 1. Year
// 0 stands for a statement without a docyear parameter.
int maxNumber(fb::Transaction &transaction, const QString &sql, int depno, int year)
{
    fb::Query q(transaction, sql);
    q.setParam(QStringLiteral("depno"), depno);
    if (year != 0)
        q.setParam(QStringLiteral("docyear"), year);
    q.execute();
    return q.next() && !q.isNull(0) ? q.value(0).toInt() : 0;
}

} // namespace

// The refresh goes off before the lock is asked for and, once it is granted, stays off until
// UnlockRecord.
bool LockRecord(TFrmData &data, int idDoc)
{
    data.RefreshAllowed = false;
    const QString time = QLocale().toString(QTime::currentTime(), QLocale::LongFormat);
    const TLockStatus status = data.SpLockSet(kTipRecordAcc, idDoc, data.UserName, time);
    if (status.id_status == -1) {
        ShowMessage(msg(MsgId::MainDocumentInUse) + QLatin1Char('\n') + status.user_name_ + QStringLiteral(" с ")
                    + status.time_lock_);
        data.RefreshAllowed = true;
        return false;
    }
    return true;
}

bool UnlockRecord(TFrmData &data, int idDoc)
{
    data.SpLockUnset(kTipRecordAcc, idDoc);
    data.RefreshAllowed = true;
    return true;
}

// A refusal has already been shown by LockRecord; the caller has to ask locked() before it goes
// on.
TAccLock::TAccLock(TFrmData &data, int idDoc) : m_data(data), m_idDoc(idDoc), m_locked(LockRecord(data, idDoc))
{
}

TAccLock::~TAccLock()
{
    if (!m_locked)
        return;
    // An exception that leaves a destructor ends the program, so a database error stops here.
    try {
        UnlockRecord(m_data, m_idDoc);
    } catch (const fb::Error &) {
        // The connection is gone; so is the lock's meaning for this session.
        m_data.RefreshAllowed = true;
    }
}

bool IsOwnAcc(const QString &sotrName, const QString &userName)
{
    return sotrName.trimmed().toUpper() == userName.trimmed().toUpper();
}

// Reads the order's state from the table rather than from a journal row, so it sees what the
// transaction sees now.
bool CanEditAcc(fb::Transaction &transaction, int idDoc, const std::array<bool, 101> &rights, const QString &userName)
{
    fb::Query q(transaction, QStringLiteral("select sotr_name, is_fact, is_pack from doc_acc_zag where id_doc = :id_doc"));
    q.setParam(QStringLiteral("id_doc"), idDoc);
    q.execute();
    if (!q.next()) {
        ShowMessage(msg(MsgId::CanEditAccountNotFound));
        return false;
    }
    if (!rights[13]) {
        ShowMessage(msg(MsgId::CanEditNoRight));
        return false;
    }
    if (!rights[15] && !IsOwnAcc(q.value(0).toString(), userName)) {
        ShowMessage(msg(MsgId::OwnAccountsOnly));
        return false;
    }
    if (q.value(1).toInt() == 1 && !rights[8]) {
        ShowMessage(msg(MsgId::CanEditNoRightReady));
        return false;
    }
    // No right lifts this refusal, unlike the header's check, where right 95 does for a change.
    if (q.value(2).toInt() == 1) {
        ShowMessage(msg(MsgId::CanEditInPackage));
        return false;
    }
    // With right 28 the payments are not queried at all.
    if (!rights[28] && hasPayments(transaction, idDoc)) {
        ShowMessage(msg(MsgId::CanEditNoRightPaid));
        return false;
    }
    return true;
}

bool CanChangeAccZag(fb::Transaction &transaction, const TAccZagState &zag, const std::array<bool, 101> &rights,
                     const QString &userName, bool forDelete)
{
    if (!IsOwnAcc(zag.sotr_name, userName) && !rights[15]) {
        ShowMessage(msg(MsgId::MainOwnAccountsOnly));
        return false;
    }
    if (zag.is_fact == 1 && !rights[8]) {
        ShowMessage(msg(MsgId::MainNoRightReady));
        return false;
    }
    // Deleting is refused even with right 95, and without a message; changing is refused just when
    // that right is missing.
    if (zag.is_pack == 1 && (forDelete || !rights[95])) {
        if (!forDelete)
            ShowMessage(msg(MsgId::MainNoRightPackedHeader));
        return false;
    }
    if (!rights[28] && hasPayments(transaction, zag.id_doc)) {
        ShowMessage(msg(MsgId::MainNoRightPaid));
        return false;
    }
    return true;
}

void FreeGoneAccDocNums(fb::Transaction &transaction, int depno)
{
    // A transaction of its own: the engine's list of sessions is read once
    // per transaction, and the program's long one would keep an old list.
    fb::Transaction own(transaction.connection(), transaction.options());
    try {
        // A row goes when its session is missing from the engine's list. Rows with no session
        // noted stay, and so do those of this connection.
        fb::Query q(own, QStringLiteral("delete from docnum_lock l where l.depno = :depno and l.att_id is not null "
                                        "and l.att_id <> current_connection and not exists(select 1 from "
                                        "mon$attachments a where a.mon$attachment_id = l.att_id)"));
        q.setParam(QStringLiteral("depno"), depno);
        q.execute();
        q.close();
        own.commit();
    } catch (const fb::Error &e) {
        // Another workstation is dropping the same rows: they go either way.
        own.rollback();
        if (e.kind() != fb::ErrorKind::LockConflict)
            throw;
    }
}

// With orders up to 41 and a reservation of 43, the first number tried is 44; if that is taken, 45
// follows.
int ReserveAccDocNum(fb::Transaction &transaction, int depno, int year)
{
    FreeGoneAccDocNums(transaction, depno);
    const int inOrders = maxNumber(
        transaction, QStringLiteral("select max(docnum) docnum from doc_acc_zag where depno = :depno and docyear = :docyear"),
        depno, year);
    // Reservations carry no year, so the highest of the department counts for whatever year is
    // asked.
    const int reserved =
        maxNumber(transaction, QStringLiteral("select max(docnum) docnum from docnum_lock where depno = :depno"), depno, 0);
    int docnum = qMax(inOrders, reserved) + 1;
    fb::Query insert(transaction, QStringLiteral("insert into docnum_lock (depno,docnum,att_id) values (:depno,:docnum,current_connection)"));
    for (int attempt = 0;; ++attempt, ++docnum) {
        try {
            // Lives inside the try, so it is gone before the catch runs and the next number starts
            // with a new one.
            TUnitOfWork unit(transaction);
            insert.setParam(QStringLiteral("depno"), depno);
            insert.setParam(QStringLiteral("docnum"), docnum);
            insert.execute();
            unit.Commit();
            return docnum;
        } catch (const fb::Error &e) {
            // Either kind means another session has the number. Other errors go to the caller at
            // once, and so does a clash on the 101st try.
            const bool taken = e.kind() == fb::ErrorKind::UniqueKey || e.kind() == fb::ErrorKind::LockConflict;
            if (!taken || attempt >= kReserveAttempts)
                throw;
        }
    }
}

void ReleaseAccDocNum(fb::Transaction &transaction, int depno, int docnum)
{
    TUnitOfWork unit(transaction);
    // The row is found by department and number, not by session, so the number must be one the
    // caller reserved.
    fb::Query q(transaction, QStringLiteral("delete from docnum_lock where depno = :depno and docnum = :docnum"));
    q.setParam(QStringLiteral("depno"), depno);
    q.setParam(QStringLiteral("docnum"), docnum);
    q.execute();
    unit.Commit();
}
