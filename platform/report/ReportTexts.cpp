/*
 * Looks up a report text in two steps: the function installed through setReportTexts() is asked
 * first, and the default built from ReportTexts.def answers when there is none or it returns an
 * empty string.
 */
#include "platform/report/ReportTexts.h"

namespace report {

namespace {

// Constructed on the first call, so it is usable even during static initialisation.
std::function<QString(Text)> &source()
{
    static std::function<QString(Text)> texts;
    return texts;
}

} // namespace

QString defaultReportText(Text id)
{
    switch (id) {
#define REPORT_TEXT(id, text)                                                                                          \
    case Text::id:                                                                                                     \
        return QStringLiteral(text);
#include "platform/report/ReportTexts.def"
#undef REPORT_TEXT
    }
    return {};
}

QString reportText(Text id)
{
    if (const auto &texts = source()) {
        if (QString text = texts(id); !text.isEmpty())
            return text;
    }
    return defaultReportText(id);
}

void setReportTexts(std::function<QString(Text)> texts)
{
    source() = std::move(texts);
}

} // namespace report
