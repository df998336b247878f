#pragma once

#include <QString>

namespace fb {

class Transaction;

// A unit of work inside a longer transaction: a savepoint set on
// construction (starting the transaction when needed). release() keeps the
// work done since, for the enclosing unit or the transaction to publish;
// rollback() undoes it. A savepoint still set when it goes out of scope is
// rolled back when the scope is left by an exception and released otherwise.
//
// Savepoints nest, each under a name of its own, and are released or rolled
// back innermost first. While one is set its transaction refuses to commit
// or to roll back retaining: a helper called inside a caller's unit can
// neither publish nor drop the caller's half-done work. A full rollback of
// the transaction (or its connection going) leaves the savepoint unset.
//
//   fb::Savepoint unit(transaction);
//   ... statements ...
//   unit.release();
//   transaction.commitRetaining();
class Savepoint
{
public:
    explicit Savepoint(Transaction &transaction);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    void release();
    void rollback();

    bool isSet() const { return m_transaction != nullptr; }
    const QString &name() const { return m_name; }

private:
    friend class Transaction;
    void execute(const QString &sql);
    void checkInnermost() const;
    void discard() noexcept;
    void abandonTransaction() noexcept;
    void unset();

    Transaction *m_transaction;
    QString m_name;
    int m_uncaught;
};

} // namespace fb
