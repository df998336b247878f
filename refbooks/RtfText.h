#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Letterheads keep their text as RTF. These read the part of RTF that
// letterheads use (paragraphs with their alignment, bold, italic and
// underlined runs, font names and sizes, text colours, line breaks, tabs;
// Windows-1251 text with \'hh and \uN escapes) into a rich-text document and
// write a document back in the same subset. Everything else is skipped:
// style sheets, document information, unknown destinations; an embedded
// object or picture shows as `placeholder`. The reader takes any bytes
// (settings imports bring letterheads from outside): nesting deeper than it
// follows is flattened, and it never fails.
void RtfToDocument(const QByteArray &rtf, QTextDocument &document, const QString &placeholder);
QByteArray DocumentToRtf(const QTextDocument &document);
