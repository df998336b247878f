#pragma once

#include <QString>

#include <functional>

namespace report {

// The texts of the report layer's errors and refusals. Each has an English
// default; the program gives the layer its own texts (the message table's,
// translated like the rest of its messages), so that the user reads them in
// the program's language. Arguments take the places %1, %2, ... in order.
enum class Text {
#define REPORT_TEXT(id, text) id,
#include "platform/report/ReportTexts.def"
#undef REPORT_TEXT
};

// The text with its places still open, for QString::arg().
QString reportText(Text id);
QString defaultReportText(Text id);
// Where the layer's texts come from; an empty function, or one that answers
// an empty text, leaves the default.
void setReportTexts(std::function<QString(Text)> texts);

} // namespace report
