#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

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
// EXECUTE BLOCK, whose body could commit on its own), and all of them run in one
// transaction of their own that is rolled back, never committed, so that
// nothing a selectable procedure might write survives the report.
class FbDataSource : public DataSource
{
public:
    explicit FbDataSource(fb::Connection &connection);
    ~FbDataSource() override;

    Table select(const QString &dataset, const QString &sql, const ParamResolver &param) override;

private:
    fb::Connection &m_connection;
    std::unique_ptr<fb::Transaction> m_transaction;
};

} // namespace report
