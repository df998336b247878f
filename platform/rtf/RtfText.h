#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QTextFormat>

class QTextCursor;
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
// shown result) are drawn while their pixels fit rtftext::PictureBudget, all
// of them together, and while each one's decoding costs no more than
// picture::Limits allow; anything else shows as a box captioned
// `placeholder`. Past the first 1,024 different pictures of a text a
// picture is kept but neither decoded nor boxed: it shows as Qt's mark of a
// missing image, at the size of the smallest box.
// Fields (links among them) keep their instruction and are written back as
// the same field; a link's text is shown as a link.
//
// The reader takes any bytes (settings imports bring letterheads from
// outside): nesting deeper than it follows is flattened, and it never fails.
// Its time grows with the text's length, not faster; it touches nothing but
// the document it is given, so it may run on any thread. A text with a word
// of more than a thousand characters has the document break its lines
// anywhere (its default text option), which keeps laying it out as fast.
namespace rtftext {
// Whether reading decodes the pictures that no one decoded before
// (picture::Load), or shows only those already decoded and leaves an empty
// place for the others (what a paint does: it never decodes).
enum class Decoding { Now, StoredOnly };
} // namespace rtftext
void RtfToDocument(const QByteArray &rtf, QTextDocument &document, const QString &placeholder,
                   rtftext::Decoding decoding = rtftext::Decoding::Now);
QByteArray DocumentToRtf(const QTextDocument &document);

// The memory the text's pictures take drawn, each different picture once,
// whatever the budget: what the pictures' own headers declare, read without
// drawing them.
qint64 RtfPictureBytes(const QByteArray &rtf);

// The same memory, and how many of those pictures cost more to decode than
// picture::Limits allow (every reader shows them as boxes), weighed by the
// pictures' headers and markers without decoding them.
struct RtfPictureWeight
{
    qint64 bytes = 0;
    int costly = 0;
};
RtfPictureWeight RtfPictures(const QByteArray &rtf);

// A picture group of PNG or JPEG data (`blip` "png" or "jpeg") of that many
// pixels, shown at `shown` (pixels at 96 dots per inch).
QByteArray RtfPictureGroup(const QByteArray &data, const QByteArray &blip, QSize pixels, QSize shown);

// Puts the group at the cursor as the reader would have read it.
void InsertRtfGroup(QTextCursor &cursor, const QByteArray &group, const QString &placeholder);

namespace rtftext {
// On an inline image: the picture or object group as read (QByteArray).
constexpr int RawGroup = QTextFormat::UserProperty + 0x5201;
// On a field's shown text: the field's instruction (QString).
constexpr int FieldInstruction = QTextFormat::UserProperty + 0x5202;
// On a line separator that stands for a paragraph break: the alignment of
// the paragraph it opens (int, Qt::Alignment). A document block costs some
// 550 bytes laid out, so a text of very many paragraphs keeps all but the
// first PlainParagraphs as lines of blocks of at most ParagraphsPerBlock
// (each block shows the alignment of its first); the writer writes each
// such separator as the paragraph break it was.
constexpr int ParagraphBreak = QTextFormat::UserProperty + 0x5203;
// On a block format: the block goes on with the paragraph before it after a
// line break (a block of hundreds of thousands of lines takes Qt's layout
// minutes, so a paragraph's lines are cut into blocks of at most
// ParagraphsPerBlock lines); the writer writes the line break.
constexpr int LineBreakBlock = QTextFormat::UserProperty + 0x5204;
constexpr int PlainParagraphs = 4096;
constexpr int ParagraphsPerBlock = 512;

// The most memory the pictures of one text may take drawn, all together: an
// A4 page scanned at 300 dots per inch takes some 35 MB. Pictures past it
// show as boxes; letterheads that need more are refused where they come in.
constexpr qint64 PictureBudget = qint64(64) << 20;
// Qt converts an inline picture again at every place it stands, whenever
// the text is laid out or drawn. The places of a picture after its first
// take at most this much of its memory together; past it a place keeps its
// group but shows no picture.
constexpr qint64 RepeatedPictureBudget = qint64(256) << 20;
} // namespace rtftext
