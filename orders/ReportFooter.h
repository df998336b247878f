#pragma once

#include <QString>

namespace report {
class Template;
}

// "Подготовлено в системе Zelko Bauart <address>, версия <version>" (the
// message table's text with the address, a blank and the version); without
// an address "Подготовлено в системе Zelko Bauart, версия <version>".
QString ReportFooterText(const QString &makerAddress, const QString &version);

// Puts the footer line on every page of the template whose base name is
// "Page" (the report pages; datasets live outside the pages here): a page
// footer band 12 units higher, or a new one 12 units high, with the text at
// its bottom, 12 high, font size 6, over the whole width.
void AddReportFooter(report::Template &tmpl, const QString &text);
