#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <optional>

namespace fb {
class Transaction;
}
namespace report {
struct PreparedReport;
}
class ReportArchives;
struct ReportContext;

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

// Prepares a stored report the way printing from a menu does: the template
// from its body with the footer line on its report pages, its variables with
// the main window's values, the user functions, and its datasets read (only
// read) on the transaction's connection. Throws report::Error for a template
// that cannot run, with what is wrong.
report::PreparedReport PrepareReportForm(const ReportForm &form, fb::Transaction &transaction,
                                         const ReportContext &context, const QString &footerText,
                                         const ReportArchives &archives, const QLocale &locale);
