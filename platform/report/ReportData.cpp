/*
 * Reads report datasets through one read-only Firebird transaction, which is created on the first
 * select and rolled back by the destructor. select() refuses statements found to change data
 * lastingly, fills the parameters through the caller's resolver and copies the rows into a Table,
 * counting rows and bytes as it goes. Firebird errors leave it as report errors that name the
 * dataset. The connection must outlive the data source, which keeps a reference to it.
 */
#include "platform/report/ReportData.h"
#include "platform/report/ReportTexts.h"

#include "platform/fb/Error.h"
#include "platform/fb/OperationTimer.h"
#include "platform/fb/Query.h"
#include "platform/fb/SqlText.h"
#include "platform/fb/Transaction.h"
#include "platform/report/ReportTemplate.h"

namespace report {

namespace {

// SELECT or WITH ... SELECT. The engine also calls an EXECUTE BLOCK that
// returns rows a select, but its body could start an autonomous transaction
// or reach another database.
bool startsAsQuery(const QString &sql)
{
    const auto words = fb::leadingWords(sql);
    return words && !words->isEmpty() && (words->first() == u"SELECT" || words->first() == u"WITH");
}

// An estimate for the size limit, not exact memory: a flat 16 per value, plus two bytes per UTF-16
// unit of text or one per byte of binary data. A 10-character string counts 36, an integer 16.
qint64 valueBytes(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return 16 + 2 * qint64(value.toString().size());
    case QMetaType::QByteArray:
        return 16 + value.toByteArray().size();
    default:
        return 16;
    }
}

} // namespace

int Table::fieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

FbDataSource::FbDataSource(fb::Connection &connection, std::chrono::milliseconds timeLimit)
    : m_connection(connection), m_timeLimit(timeLimit)
{
}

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
    if (const QString call = fb::persistentChange(sql, fb::GeneratorUse::None); !call.isEmpty())
        throw Error(reportText(Text::DatasetChangesData)
                        .arg(dataset, call));
    if (!m_transaction) {
        fb::TransactionOptions options;
        options.readOnly = true;
        m_transaction = std::make_unique<fb::Transaction>(m_connection, options);
    }
    Table table;
    fb::OperationTimer timer(m_connection, m_timeLimit);
    try {
        fb::Query q(*m_transaction, sql);
        if (!q.isSelect() || !startsAsQuery(sql))
            throw Error(reportText(Text::DatasetNotSelect)
                            .arg(dataset));
        // All parameters are set before the statement executes. The resolver may itself read
        // another dataset through this object, so select() can be entered again at this point.
        for (const QString &name : q.paramNames())
            q.setParam(name, param(name));
        q.execute();
        for (int i = 0; i < q.fieldCount(); ++i)
            table.fields << q.fieldName(i);
        qint64 bytes = 0;
        while (q.next()) {
            // Checked before the row is added: row 200,000 is kept and a further one throws.
            if (table.rows.size() >= kMaxDatasetRows)
                throw Error(reportText(Text::DatasetTooManyRows)
                                .arg(dataset)
                                .arg(kMaxDatasetRows));
            QVariantList row;
            row.reserve(table.fields.size());
            for (int i = 0; i < q.fieldCount(); ++i) {
                row << q.value(i);
                bytes += valueBytes(row.last());
            }
            if (bytes > kMaxDatasetBytes)
                throw Error(reportText(Text::DatasetTooMuchData)
                                .arg(dataset)
                                .arg(kMaxDatasetBytes / (1024 * 1024)));
            table.rows << row;
        }
    } catch (const fb::Error &e) {
        // A statement stopped by the limit surfaces as a Firebird error too, so the timer is asked
        // which message fits; a limit of 120000 ms is shown as 120.
        if (timer.stop())
            throw Error(reportText(Text::DatasetStopped).arg(dataset).arg(m_timeLimit.count() / 1000.0));
        throw Error(reportText(Text::DatasetFailed).arg(dataset, e.message()));
    }
    return table;
}

} // namespace report
