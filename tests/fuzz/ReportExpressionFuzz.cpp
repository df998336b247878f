#include "platform/report/ReportExpression.h"
#include "platform/report/ReportTemplate.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as a report text with [expressions] and evaluates it
// over a row of fixed values. A refusal (report::Error) is fine; a crash, a
// sanitizer report, a leak or a hang is a fault.

namespace {

class Row : public report::Scope
{
public:
    QVariant field(const QString &dataset, const QString &field) const override
    {
        if (dataset.compare(QLatin1String("D"), Qt::CaseInsensitive) != 0)
            throw report::Error(QStringLiteral("no dataset ") + dataset);
        if (field == QLatin1String("N"))
            return qint64(9223372036854775807LL);
        if (field == QLatin1String("S"))
            return QStringLiteral("текст");
        return 1234.5;
    }
    QVariant variable(const QString &name) const override
    {
        if (name == QLatin1String("a"))
            return 7;
        if (name == QLatin1String("m"))
            return qint64(-9223372036854775807LL - 1);
        return QVariant();
    }
    QVariant aggregate(const report::Expression &, int index) const override { return index; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static report::SimpleEvaluator evaluator = [] {
        report::SimpleEvaluator e;
        e.addFunction(QStringLiteral("Echo"), [](const QVariantList &args) { return args.value(0); });
        return e;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const report::TextTemplate parsed(text, evaluator);
        const Row row;
        parsed.evaluate(row, QStringLiteral("###,##0.00"), QLocale::c());
        parsed.evaluate(row, QString(), QLocale(QLocale::Russian, QLocale::Russia));
    } catch (const report::Error &) {
    }
    return 0;
}
