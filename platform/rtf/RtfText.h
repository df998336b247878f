#pragma once

#include <QByteArray>
#include <QString>
#include <QTextFormat>

class QTextDocument;

// Letterheads keep their text as RTF. These read the part of RTF that
// letterheads use (paragraphs with their alignment, bold, italic and
// underlined runs, font names and sizes, text colours, line breaks, tabs;
// Windows-1251 text with \'hh and \uN escapes) into a rich-text document and
// write a document back in the same subset. Style sheets, document
// information and unknown destinations are skipped.
//
// Pictures and embedded objects are kept as they came: each becomes one
// inline image in the document that carries its group's bytes, and the writer
// puts those bytes back unchanged. PNG and JPEG pictures (also an object's
// shown result) are drawn; anything else shows as a box captioned
// `placeholder`. Fields (links among them) keep their instruction and are
// written back as the same field; a link's text is shown as a link.
//
// The reader takes any bytes (settings imports bring letterheads from
// outside): nesting deeper than it follows is flattened, and it never fails.
void RtfToDocument(const QByteArray &rtf, QTextDocument &document, const QString &placeholder);
QByteArray DocumentToRtf(const QTextDocument &document);

namespace rtftext {
// On an inline image: the picture or object group as read (QByteArray).
constexpr int RawGroup = QTextFormat::UserProperty + 0x5201;
// On a field's shown text: the field's instruction (QString).
constexpr int FieldInstruction = QTextFormat::UserProperty + 0x5202;
} // namespace rtftext
