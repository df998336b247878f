#include "orders/ReportPrint.h"

#include "core/ValueConv.h"
#include "orders/ReportFooter.h"
#include "orders/ReportVars.h"
#include "orders/ReportZip.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportVariables.h"

std::optional<ReportForm> ReadReportForm(fb::Transaction &transaction, int idForm)
{
    fb::Query q(transaction,
                QStringLiteral("select ID_FORM, FORM_NAME, FORM_TIP, FORM_BODY from SPR_REP_FORMS where ID_FORM = :id_form"));
    q.setParam(QStringLiteral("id_form"), idForm);
    q.execute();
    if (!q.next())
        return std::nullopt;
    return ReportForm{q.value(0).toInt(), VarToStrDef(q.value(1)), q.value(2).toInt(), q.value(3).toByteArray()};
}

report::PreparedReport PrepareReportForm(const ReportForm &form, fb::Transaction &transaction,
                                         const ReportContext &context, const QString &footerText,
                                         const ReportArchives &archives, const QLocale &locale)
{
    report::Template tmpl = report::Template::parse(form.body);
    AddReportFooter(tmpl, footerText);
    report::SimpleEvaluator evaluator(locale);
    RegisterReportFunctions(evaluator);
    RegisterReportArchiveFunctions(evaluator, archives);
    const report::Engine engine(std::move(tmpl), evaluator);
    report::Variables variables;
    SetReportVars(form.formTip, form.idForm, variables, transaction);
    SetReportValueHandler(variables, context);
    report::FbDataSource source(transaction.connection());
    return engine.prepare(source, variables, locale);
}
