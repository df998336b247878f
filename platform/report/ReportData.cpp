#include "platform/report/ReportData.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/SqlText.h"
#include "platform/fb/Transaction.h"
#include "platform/report/ReportTemplate.h"

namespace report {

namespace {

// SELECT or WITH ... SELECT. The engine also calls an EXECUTE BLOCK that
// returns rows a select, but its body could start an autonomous transaction
// that commits on its own.
bool startsAsQuery(const QString &sql)
{
    qsizetype pos = 0;
    for (;;) {
        while (pos < sql.size() && sql.at(pos).isSpace())
            ++pos;
        const qsizetype next = fb::skipQuotedOrComment(sql, pos);
        if (next == pos)
            break;
        pos = next;
    }
    qsizetype end = pos;
    while (end < sql.size() && fb::isIdentifierChar(sql.at(end)))
        ++end;
    const QString word = sql.mid(pos, end - pos).toUpper();
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH");
}

} // namespace

int Table::fieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

FbDataSource::FbDataSource(fb::Connection &connection) : m_connection(connection) {}

FbDataSource::~FbDataSource()
{
    if (m_transaction && m_transaction->isActive()) {
        try {
            m_transaction->rollback();
        } catch (const fb::Error &) {
            // The transaction ends with its connection anyway, and nothing in it is kept.
        }
    }
}

Table FbDataSource::select(const QString &dataset, const QString &sql, const ParamResolver &param)
{
    if (!m_transaction)
        m_transaction = std::make_unique<fb::Transaction>(m_connection);
    Table table;
    try {
        fb::Query q(*m_transaction, sql);
        if (!q.isSelect() || !startsAsQuery(sql))
            throw Error(QStringLiteral("Dataset %1: a report only reads data, and its SQL is not a SELECT")
                            .arg(dataset));
        for (const QString &name : q.paramNames())
            q.setParam(name, param(name));
        q.execute();
        for (int i = 0; i < q.fieldCount(); ++i)
            table.fields << q.fieldName(i);
        while (q.next()) {
            QVariantList row;
            row.reserve(table.fields.size());
            for (int i = 0; i < q.fieldCount(); ++i)
                row << q.value(i);
            table.rows << row;
        }
    } catch (const fb::Error &e) {
        throw Error(QStringLiteral("Dataset %1: %2").arg(dataset, e.message()));
    }
    return table;
}

} // namespace report
