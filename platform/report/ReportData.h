#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

namespace fb {
class Connection;
class Transaction;
}

namespace report {

// The rows of one dataset, read whole.
struct Table
{
    QStringList fields;
    QList<QVariantList> rows;

    // Without regard to case; -1 when absent.
    int fieldIndex(const QString &name) const;
};

// Where datasets get their rows. The report engine hands over the dataset's
// SQL and a resolver that gives the value of each parameter by name (it
// throws report::Error for a name it cannot resolve).
class DataSource
{
public:
    using ParamResolver = std::function<QVariant(const QString &name)>;

    virtual ~DataSource() = default;
    // Throws report::Error when the rows cannot be read.
    virtual Table select(const QString &dataset, const QString &sql, const ParamResolver &param) = 0;
};

// Reads datasets on a Firebird connection without ever changing the
// database: each statement must be a SELECT (or WITH ... SELECT; no
// EXECUTE BLOCK, whose body could write outside the transaction), may not
// move a generator or set a context variable (GEN_ID, NEXT VALUE FOR,
// RDB$SET_CONTEXT: neither is undone by a rollback), and all of them run in
// one read-only transaction of their own that is rolled back, never
// committed. A dataset stops with an error past kMaxDatasetRows rows, past
// kMaxDatasetBytes of values, or when its statement runs past the time limit
// (the engine cancels it).
class FbDataSource : public DataSource
{
public:
    static constexpr int kMaxDatasetRows = 200000;
    static constexpr qint64 kMaxDatasetBytes = 256LL * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{120000};

    explicit FbDataSource(fb::Connection &connection, std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
    ~FbDataSource() override;

    Table select(const QString &dataset, const QString &sql, const ParamResolver &param) override;

private:
    fb::Connection &m_connection;
    std::chrono::milliseconds m_timeLimit;
    std::unique_ptr<fb::Transaction> m_transaction;
};

} // namespace report
