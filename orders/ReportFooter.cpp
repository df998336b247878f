#include "orders/ReportFooter.h"

#include "core/Messages.h"
#include "platform/report/ReportTemplate.h"

namespace {

constexpr double FooterHeight = 12;

} // namespace

QString ReportFooterText(const QString &makerAddress, const QString &version)
{
    QString text;
    if (makerAddress.trimmed().isEmpty()) {
        // No address set: its place goes with the blank before it, so that no
        // blank stands before the comma.
        text = msg(MsgId::MainReportFooter);
        const qsizetype place = text.indexOf(QStringLiteral("%s"));
        if (place >= 0) {
            const qsizetype from = place > 0 && text.at(place - 1) == QLatin1Char(' ') ? place - 1 : place;
            text.remove(from, place + 2 - from);
        }
    } else {
        text = msgFormat(MsgId::MainReportFooter, makerAddress.trimmed());
    }
    return version.isEmpty() ? text : text + QLatin1Char(' ') + version;
}

void AddReportFooter(report::Template &tmpl, const QString &text)
{
    for (report::Page &page : tmpl.pages) {
        if (page.baseName() != QLatin1String("Page"))
            continue;
        report::Band *footer = page.band(report::Band::PageFooter);
        if (footer) {
            footer->height += FooterHeight;
        } else {
            report::Band band;
            band.type = report::Band::PageFooter;
            band.name = QStringLiteral("PageFooter");
            band.height = FooterHeight;
            page.bands << band;
            footer = &page.bands.last();
        }
        report::ReportObject line;
        line.kind = report::ReportObject::Text;
        line.rect = QRectF(0, footer->height - FooterHeight, page.contentWidth(), FooterHeight);
        line.fontSize = 6;
        // The text is shown as it is: brackets in an address are no expressions.
        line.text = QString(text).replace(QLatin1Char('['), QStringLiteral("[["));
        footer->objects << line;
    }
}
