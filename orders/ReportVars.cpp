/*
 * Prepares what a report can ask for: the list of its variables, a handler that answers the
 * program's own variables by name, and functions that put numbers into words. The list carries
 * placeholders for the program's variables and stored rows for the report's own; the handler
 * supplies the real values and passes on names it does not know. The functions read their
 * arguments through two shared helpers, which throw report::Error with the function's name, so the
 * message shows which call in the template failed.
 */
#include "orders/ReportVars.h"

#include "core/AmountWords.h"
#include "core/Messages.h"
#include "core/ValueConv.h"
#include "platform/fb/Query.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportVariables.h"

#include <cmath>
#include <limits>

namespace {

const QString Placeholder = QStringLiteral("''");

// A number argument truncated towards zero; text that is no number, or a
// number beyond 64 bits, stops the report with the function's name.
qint64 wholeArgument(const QString &function, const QVariantList &args, int index)
{
    if (index >= args.size())
        throw report::Error(msgFormat(MsgId::ReportFunctionArgumentMissing, function));
    const QVariant &v = args.at(index);
    // Starts out true with d at 0, so a null argument counts as 0; only text and other non-null
    // values go through a conversion that can clear the flag.
    bool ok = true;
    double d = 0;
    if (v.typeId() == QMetaType::QString)
        d = v.toString().trimmed().toDouble(&ok);
    else if (!v.isNull())
        d = v.toDouble(&ok);
    // 9.2e18 lies just under the qint64 limit of about 9.223e18, so the cast below stays in range.
    // Text such as "nan" or "inf" converts without an error and is stopped by isfinite.
    if (!ok || !std::isfinite(d) || std::fabs(d) >= 9.2e18)
        throw report::Error(msgFormat(MsgId::ReportFunctionNotWhole, function, v.toString()));
    return qint64(std::trunc(d));
}

QString textArgument(const QString &function, const QVariantList &args, int index)
{
    if (index >= args.size())
        throw report::Error(msgFormat(MsgId::ReportFunctionArgumentMissing, function));
    return args.at(index).toString();
}

} // namespace

void SetReportVars(int formTip, int idForm, report::Variables &variables, fb::Transaction &transaction)
{
    variables.clear();
    variables.add(QStringLiteral(" Общие"));
    variables.add(QStringLiteral("Пользователь_Имя"), Placeholder);
    variables.add(QStringLiteral("Пользователь_Код"), Placeholder);
    variables.add(QStringLiteral("Пользователь_ПолноеИмя"), Placeholder);
    variables.add(QStringLiteral(" Контекстные"));
    if (formTip == ReportKindPackages) {
        variables.add(QStringLiteral("Код_Пакета"), Placeholder);
    } else {
        variables.add(QStringLiteral("Код_Счета"), Placeholder);
        variables.add(QStringLiteral("Список_Счетов"), Placeholder);
    }
    fb::Query q(transaction, QStringLiteral("select NAME, ID from SPR_REP_FORMS_VAL where ID_FORM = :id_form order by NAME"));
    q.setParam(QStringLiteral("id_form"), idForm);
    q.execute();
    bool first = true;
    while (q.next()) {
        // Waits for the first row, so a report without variables of its own gets no empty heading.
        if (first)
            variables.add(QStringLiteral(" Пользовательские"));
        first = false;
        variables.add(VarToStrDef(q.value(0)), q.value(1));
    }
}

void SetReportValueHandler(report::Variables &variables, const ReportContext &context)
{
    // The context is captured by copy: the handler answers with the values of this moment, and a
    // later change of user or order needs a new call.
    variables.setValueHandler([context](const QString &name, QVariant *value) {
        const auto is = [&name](const char *variable) {
            return name.compare(QString::fromUtf8(variable), Qt::CaseInsensitive) == 0;
        };
        if (is("Код_Пакета")) {
            *value = context.packageId;
        } else if (is("Пользователь_Имя")) {
            *value = context.userName;
        } else if (is("Пользователь_ПолноеИмя")) {
            *value = context.userFullName;
        } else if (is("Пользователь_Код")) {
            *value = context.userId;
        } else if (is("Код_Счета")) {
            *value = context.accId;
        } else if (is("Список_Счетов")) {
            QStringList ids;
            for (int id : context.selectedAccIds)
                ids << QString::number(id);
            *value = ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
        } else {
            // Leaves *value untouched; false says that the name was not answered here.
            return false;
        }
        return true;
    });
}

void RegisterReportFunctions(report::SimpleEvaluator &evaluator)
{
    evaluator.addFunction(QStringLiteral("Пропись"), [](const QVariantList &args) -> QVariant {
        QString words = NumberToWords(wholeArgument(QStringLiteral("Пропись"), args, 0));
        // An empty string has no first character to index.
        if (!words.isEmpty())
            words[0] = words[0].toUpper();
        return words;
    });
    evaluator.addFunction(QStringLiteral("Рубль"), [](const QVariantList &args) -> QVariant {
        QString form;
        WordFormForInt64(textArgument(QStringLiteral("Рубль"), args, 1), wholeArgument(QStringLiteral("Рубль"), args, 0),
                         form);
        return form;
    });
    evaluator.addFunction(QStringLiteral("Копейка"), [](const QVariantList &args) -> QVariant {
        const qint64 n = wholeArgument(QStringLiteral("Копейка"), args, 0);
        // WordFormFor takes an int, so the range is checked before the narrowing cast: 3000000000
        // stops the report here, while Рубль hands it to the 64-bit function.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            throw report::Error(msgFormat(MsgId::ReportFunctionBeyondInteger, QStringLiteral("Копейка"), QString::number(n)));
        QString form;
        WordFormFor(int(n), textArgument(QStringLiteral("Копейка"), args, 1), form);
        return form;
    });
}
