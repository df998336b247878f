#pragma once

#include "core/HookTable.h"
#include "orders/ReportVars.h"
#include "orders/ReportZip.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;
class TFrmData;
struct TEventScriptHooks;
class TSpecEngine;

namespace fb {
class Transaction;
}
namespace report {
struct PreparedReport;
class SimpleEvaluator;
}

// A stored report as a report menu item names it.
struct ReportForm
{
    int idForm = 0;
    QString name;
    int formTip = 0;
    QByteArray body;
};

// The row of SPR_REP_FORMS; none when the report was deleted since the menu
// was built (the caller says "Ошибка загрузки отчета").
std::optional<ReportForm> ReadReportForm(fb::Transaction &transaction, int idForm);

// Where printing without preview prints; a runner holds its own copy.
struct TReportPrintHooks
{
    // The printer that printing without preview uses; the system's default
    // printer when empty.
    std::function<std::unique_ptr<QPrinter>()> NewPrinter;

    // Every member above, once; see core/HookTable.h.
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TReportPrintHooks, NewPrinter)};
    }
};

// The folder the archive functions of reports work in: "Reports" in the
// per-user data folder, made when missing.
QString ReportWorkFolder();

// Runs stored reports with what they are given: the main window's values,
// the footer line, the archive folder and every user function, ПечатьОтчета
// included, which prints another stored report through this runner. The
// reports read and the order functions work in the data module's transaction;
// the event scripts those run call `events`, which outlives the runner; a
// product they make calculates with `engine`.
class TReportRunner
{
public:
    TReportRunner(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine, ReportContext context,
                  QString footerText, ReportArchives archives, QLocale locale = QLocale::c(),
                  TReportPrintHooks print = {});

    // Prepares a stored report the way printing from a menu does: the
    // template from its body with the footer line on its report pages, its
    // variables with the main window's values, the user functions, and its
    // datasets read (only read) on the transaction's connection. Throws
    // report::Error for a template that cannot run, with what is wrong.
    // What the user functions wrote stays in the transaction, unpublished.
    report::PreparedReport Prepare(const ReportForm &form);

    // ПечатьОтчета: prepares the report and prints it without preview as one
    // unit of work. -1 when the report does not exist, cannot be prepared
    // (the error is shown and what its functions wrote is undone), cannot be
    // printed, or nests deeper than reports reasonably print each other.
    int PrintReport(int idReport);

private:
    TFrmData &m_data;
    const TEventScriptHooks &m_events;
    TSpecEngine *const m_engine;
    fb::Transaction &m_transaction;
    ReportContext m_context;
    QString m_footerText;
    ReportArchives m_archives;
    QLocale m_locale;
    TReportPrintHooks m_print;
    int m_depth = 0;
};

// The user functions that change orders, files or the printer, as stand-ins
// that do nothing and answer their refusal, for previews of a template that
// is being written.
void RegisterInertReportFunctions(report::SimpleEvaluator &evaluator);

// TReportRunner::Prepare for one report.
report::PreparedReport PrepareReportForm(const ReportForm &form, TFrmData &data, const TEventScriptHooks &events,
                                         TSpecEngine *engine, const ReportContext &context, const QString &footerText,
                                         const ReportArchives &archives, const QLocale &locale);

// The session's part of a report's values: the logged-in user's name, full
// name and id; the caller adds the orders and the package.
ReportContext SessionReportContext(const TFrmData &data);

// The footer line of printed reports: the maker's address and the program's version.
QString DefaultReportFooterText();

// Prints the report of a menu item: "Ошибка загрузки отчета" when its row
// is gone; else the report is prepared as one unit of work (a report that
// fails shows why, and what its user functions wrote is undone), shown in
// the modal preview, and then the work is published with a retaining commit.
// False when the report did not run; after true the caller refreshes what
// the report may have changed.
bool APrintReportForm(TFrmData &data, const TEventScriptHooks &events, TSpecEngine *engine, QWidget *parent,
                      int idForm, const ReportContext &context);
