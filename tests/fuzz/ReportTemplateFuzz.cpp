#include "platform/report/ReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportVariables.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as a report template, compiles it and prepares it
// over a few rows of every dataset it names. A refusal (report::Error) is
// fine; a crash, a sanitizer report, a leak or a hang is a fault.

namespace {

class Rows : public report::DataSource
{
public:
    report::Table select(const QString &, const QString &, const ParamResolver &param) override
    {
        param(QStringLiteral("ID"));
        report::Table t;
        t.fields = {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("SUMMA"), QStringLiteral("GRP")};
        for (int i = 0; i < 5; ++i)
            t.rows << QVariantList{i, QStringLiteral("Строка %1").arg(i), i * 10.25, i / 2};
        return t;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        report::Template t = report::Template::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        report::SimpleEvaluator evaluator;
        report::Engine engine(std::move(t), evaluator);
        Rows rows;
        report::Variables variables;
        variables.add(QStringLiteral("ID"), 17);
        engine.prepare(rows, variables);
    } catch (const report::Error &) {
    }
    return 0;
}
