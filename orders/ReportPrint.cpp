/*
 * Runs stored reports from their database row to the preview or the printer. ReadReportForm()
 * loads the row, and TReportRunner::Prepare() parses it, registers the user functions and lays the
 * report out. Those functions may write to the data module's transaction, so both PrintReport()
 * and APrintReportForm() wrap Prepare() in a unit of work and commit it on success. PrintReport()
 * is reached from inside Prepare() when a report prints another one, so the two can recurse, with
 * m_depth as the limit.
 */
#include "orders/ReportPrint.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/ValueConv.h"
#include "core/Versions.h"
#include "orders/FrmReportPreview.h"
#include "orders/ReportFooter.h"
#include "orders/ReportOrderFuncs.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportVariables.h"

#include <QDir>
#include <QPrinter>


namespace {

// Reports that print reports that print reports...: a report that prints
// itself ends here instead of in a stack overflow.
constexpr int MaxPrintDepth = 8;

} // namespace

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

QString ReportWorkFolder()
{
    const QString folder = GetDataFolder() + QStringLiteral("Reports");
    QDir().mkpath(folder);
    return folder;
}

TReportRunner::TReportRunner(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine,
                             ReportContext context, QString footerText, ReportArchives archives, QLocale locale,
                             TReportPrintHooks print)
    : m_data(data), m_events(events), m_engine(engine), m_transaction(data.IBTransaction1),
      m_context(std::move(context)), m_footerText(std::move(footerText)), m_archives(std::move(archives)),
      m_locale(std::move(locale)), m_print(std::move(print))
{
}

report::PreparedReport TReportRunner::Prepare(const ReportForm &form)
{
    report::Template tmpl = report::Template::parse(form.body);
    AddReportFooter(tmpl, m_footerText);
    // Created anew for each preparation, so its memory of finished calls lasts for one report. It
    // and the map below are declared before the evaluator, whose functions refer to them, and are
    // therefore destroyed after it.
    TReportOrderFunctions orderFunctions(m_data, m_events, m_engine);
    // A report laid out twice (to number its pages) prints another report once.
    QHash<int, int> printed;
    report::SimpleEvaluator evaluator(m_locale);
    RegisterReportFunctions(evaluator);
    RegisterReportArchiveFunctions(evaluator, m_archives);
    orderFunctions.Register(evaluator);
    evaluator.addFunction(QStringLiteral("ПечатьОтчета"), [this, &printed](const QVariantList &args) -> QVariant {
        if (args.isEmpty())
            throw report::Error(msgFormat(MsgId::ReportFunctionArgumentMissing, QStringLiteral("ПечатьОтчета")));
        bool ok = false;
        // The id is read as text and must be whole: "7" passes and "7.5" is refused, where the
        // order functions would cut the fraction.
        const int id = args.at(0).toString().trimmed().toInt(&ok);
        if (!ok)
            throw report::Error(msgFormat(MsgId::ReportFunctionNotWhole, QStringLiteral("ПечатьОтчета"), args.at(0).toString()));
        // A failed print is remembered as -1 and not tried again in this preparation. The nested
        // report gets its own map, because PrintReport() calls Prepare() afresh.
        if (!printed.contains(id))
            printed.insert(id, PrintReport(id));
        return printed.value(id);
    });
    const report::Engine engine(std::move(tmpl), evaluator);
    report::Variables variables;
    SetReportVars(form.formTip, form.idForm, variables, m_transaction);
    SetReportValueHandler(variables, m_context);
    report::FbDataSource source(m_transaction.connection());
    return engine.prepare(source, variables, m_locale);
}

int TReportRunner::PrintReport(int idReport)
{
    const std::optional<ReportForm> form = ReadReportForm(m_transaction, idReport);
    // A report opened from the menu enters through Prepare() and is not counted. If it prints
    // itself, eight nested calls raise m_depth from 0 to 8, the ninth gets -1, and the eight then
    // finish from the innermost outwards.
    if (!form || m_depth >= MaxPrintDepth)
        return -1;
    ++m_depth;
    // Lowers the depth on each way out, exceptions included; otherwise failed reports would use up
    // the limit for later ones.
    struct Depth
    {
        int &depth;
        ~Depth() { --depth; }
    } depth{m_depth};
    // Covers the preparation and the printing, so a return before Commit() also drops what the
    // report's functions wrote.
    TUnitOfWork unit(m_transaction);
    report::PreparedReport prepared;
    try {
        prepared = Prepare(*form);
    } catch (const report::Error &e) {
        ShowError(e.message());
        return -1;
    }
    std::unique_ptr<QPrinter> printer =
        m_print.NewPrinter ? m_print.NewPrinter() : std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(form->name);
    if (!PrintPreparedReport(prepared, *printer)) {
        ShowError(msg(MsgId::ReportPrintFailed));
        return -1;
    }
    unit.Commit();
    return 0;
}

void RegisterInertReportFunctions(report::SimpleEvaluator &evaluator)
{
    // The names must match those registered for a real run, and each value is what the real
    // function answers on refusal: 1 for СоздатьИзделиеСкриптом, an empty text for the file list,
    // -1 for the others.
    const std::pair<const char *, QVariant> functions[] = {
        {"ПересчетСуммыИзделия", -1},   {"ПересчетСуммыСчета", -1}, {"ДобавитьКомплектАксессуаров", -1},
        {"ДобавитьМоскитнуюСетку", -1}, {"ДобавитьЗаполнение", -1}, {"СоздатьИзделиеСкриптом", 1},
        {"АрхивироватьФайлы", -1},      {"РазархивироватьФайлы", -1}, {"СписокФайловИзАрхива", QString()},
        {"ПечатьОтчета", -1},
    };
    for (const auto &[name, refusal] : functions)
        evaluator.addFunction(QString::fromUtf8(name), [refusal](const QVariantList &) { return refusal; });
}

report::PreparedReport PrepareReportForm(const ReportForm &form, TFrmData &data, const TEventScriptHooks &events,
                                         TSpecEngine *engine, const ReportContext &context, const QString &footerText,
                                         const ReportArchives &archives, const QLocale &locale)
{
    // Opens no unit of work for the report itself; committing or undoing what its functions wrote
    // is left to the caller.
    return TReportRunner(data, events, engine, context, footerText, archives, locale).Prepare(form);
}

ReportContext SessionReportContext(const TFrmData &data)
{
    ReportContext context;
    context.userName = data.UserName;
    context.userFullName = data.UserFullName;
    context.userId = data.UserId;
    return context;
}

QString DefaultReportFooterText()
{
    return ReportFooterText(InstallMakerAddress(), ProgramVersion);
}

bool APrintReportForm(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine, QWidget *parent,
                      int idForm, const ReportContext &context)
{
    fb::Transaction &transaction = data.IBTransaction1;
    const std::optional<ReportForm> form = ReadReportForm(transaction, idForm);
    if (!form) {
        ShowMessage(msg(MsgId::MainReportLoadError));
        return false;
    }
    // Passes the application's default locale explicitly, because the constructor would otherwise
    // fall back to the C locale.
    TReportRunner runner(data, events, engine, context, DefaultReportFooterText(), ReportArchives(ReportWorkFolder()),
                         QLocale());
    report::PreparedReport prepared;
    {
        // The unit ends with this block, before the modal preview opens, so it does not stay open
        // while the user reads. The prepared report is declared outside because the preview takes
        // it over.
        TUnitOfWork unit(transaction);
        try {
            prepared = runner.Prepare(*form);
        } catch (const report::Error &e) {
            ShowError(e.message());
            return false;
        }
        unit.Commit();
    }
    {
        TFrmReportPreview preview(data, std::move(prepared), form->name, parent);
        preview.exec();
    }
    // The report's user functions may have written; their work is published.
    data.CommitWork();
    // Reached once the preview closes, whether or not the user printed anything.
    return true;
}
