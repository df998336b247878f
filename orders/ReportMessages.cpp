#include "orders/ReportMessages.h"

#include "core/Messages.h"
#include "platform/report/ReportTexts.h"

namespace {

MsgId messageOf(report::Text id)
{
    switch (id) {
#define REPORT_TEXT(id, text)                                                                                          \
    case report::Text::id:                                                                                             \
        return MsgId::Report##id;
#include "platform/report/ReportTexts.def"
#undef REPORT_TEXT
    }
    return MsgId::ReportDatasetFailed;
}

} // namespace

QString NumberedPlaces(const QString &message)
{
    QString out;
    out.reserve(message.size() + 8);
    int place = 0;
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar next = i + 1 < message.size() ? message.at(i + 1) : QChar();
        if (message.at(i) == QLatin1Char('%') && (next == QLatin1Char('s') || next == QLatin1Char('d'))) {
            out += QLatin1Char('%') + QString::number(++place);
            ++i;
        } else {
            out += message.at(i);
        }
    }
    return out;
}

void InstallReportTexts()
{
    // Read at each use: the translation may change the table after this.
    report::setReportTexts([](report::Text id) { return NumberedPlaces(msg(messageOf(id))); });
}
