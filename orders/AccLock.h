#pragma once

// Record locks of orders and the checks that come before changing one.

#include <QDate>
#include <QString>

#include <array>
#include <functional>

class TFrmData;

namespace fb {
class Transaction;
}

// Takes the lock of an order (record type 1) for this session (the
// database attachment), shown to others with the session's user name and the
// current time. While it is held the journal's periodic refresh is off. A
// lock whose session is gone is free. Refused (another live session holds it,
// under whatever user name): "С этим документом работает
// пользователь", the holder and " с " the time of the lock are shown, the
// refresh is on again and the result is false. The lock is published at
// once, and nothing else of the program's transaction with it.
bool LockRecord(TFrmData &data, int idDoc);
// Releases this session's lock (harmless when not held; another session's
// lock stays) and turns the refresh on.
bool UnlockRecord(TFrmData &data, int idDoc);

// A lock held for one action: taken on construction, released when the
// action ends on any path.
class TAccLock
{
public:
    TAccLock(TFrmData &data, int idDoc);
    ~TAccLock();
    TAccLock(const TAccLock &) = delete;
    TAccLock &operator=(const TAccLock &) = delete;

    bool locked() const { return m_locked; }

private:
    TFrmData &m_data;
    int m_idDoc;
    bool m_locked;
};

// Whether the session's user may change the order's content: the order
// exists, right 13, own order or right 15, ready only with right 8, never in
// a package, paid only with right 28. A refusal shows its message first.
bool CanEditAcc(fb::Transaction &transaction, int idDoc, const std::array<bool, 101> &rights, const QString &userName);

// Own order: the author's name and the user's, trimmed and upper-cased, are equal.
bool IsOwnAcc(const QString &sotrName, const QString &userName);

// What the header checks read of the journal row.
struct TAccZagState
{
    int id_doc = 0;
    QString sotr_name;
    int is_fact = 0;
    int is_pack = 0;
};

// The checks before changing (forDelete false) or deleting an order header:
// own order or right 15, ready only with right 8, paid only with right 28;
// a header in a package needs right 95 to change and is never deleted (no
// message for a delete: the caller just stops). A refusal shows its message.
bool CanChangeAccZag(fb::Transaction &transaction, const TAccZagState &zag, const std::array<bool, 101> &rights,
                     const QString &userName, bool forDelete);

// The next order number of the department and year, reserved in DOCNUM_LOCK
// and published: one above the highest of the year's orders and of the
// reservations. A number another workstation reserves at the same moment is
// skipped for the next one.
int ReserveAccDocNum(fb::Transaction &transaction, int depno, int year);
// Drops the department's reservations of sessions that are gone without
// releasing them (a program killed with its new order open), so that their
// numbers are given again; a reservation belongs to the session that made it.
void FreeGoneAccDocNums(fb::Transaction &transaction, int depno);
// Frees a reservation and publishes that.
void ReleaseAccDocNum(fb::Transaction &transaction, int depno, int docnum);
