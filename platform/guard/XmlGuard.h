#pragma once

#include <QXmlStreamReader>

#include <memory>

class QByteArray;
class QIODevice;
class QString;

// The one door for every reader of XML that comes from outside (archives,
// templates, service answers, sheets, documents): a document type
// declaration is refused, so no entity can multiply a small file into a large
// one, and what the reader is given to hold is bounded. No code of the
// program reads XML but through xmlguard::Reader, or through its light twin
// for large machine-written parts, xmlguard::Scanner (XmlScanner.h), which
// refuses the same (a test of the guard scans the sources for any other
// reader).
namespace xmlguard {

enum class Refusal {
    None,
    Dtd,      // a document type declaration or an entity reference
    TooLarge, // more characters than the reader's bound
};

// The most attributes one element may have, and the most namespace
// declarations in scope at once. The parser compares each attribute with
// every one before it and looks names up through every declaration in scope,
// so its time grows by their square; writers put a few dozen on an element.
constexpr int MaxAttributes = 256;
constexpr int MaxNamespaces = 128;
// The most elements open at once: the parser keeps some 160 bytes for each,
// fifty times what "<a>" takes. The readers' own documents go a few dozen deep.
constexpr int MaxDepth = 1024;

class Markup;

// A QXmlStreamReader whose every step is judged: a document type declaration
// is refused from the bytes, before the parser is given them (the parser
// would read the whole internal subset before telling of it); readNext() and
// the walks built on it refuse an entity reference, a document given whole (bytes or text) longer
// than the bound, and a document whose text, attribute values, names,
// comments and instructions together pass the bound. A refused token raises
// an error on the reader, so that the caller's usual error path stops the
// walk, and is remembered in refusal(). Only the reading half of
// QXmlStreamReader is offered: nothing here reads past the guard.
class Reader : private QXmlStreamReader
{
public:
    // A reader fed by addData().
    explicit Reader(qint64 maxChars);
    Reader(const QByteArray &data, qint64 maxChars);
    Reader(const QString &data, qint64 maxChars);
    // The device is read in chunks, each judged before the parser sees it.
    Reader(QIODevice *device, qint64 maxChars);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    using QXmlStreamReader::TokenType;
    using enum QXmlStreamReader::TokenType;
    using QXmlStreamReader::Error;
    using enum QXmlStreamReader::Error;

    TokenType readNext();
    // As QXmlStreamReader's, each step through readNext().
    bool readNextStartElement();
    void skipCurrentElement();

    // The chunk is judged first: a refused one never reaches the parser.
    void addData(const QByteArray &data);

    using QXmlStreamReader::atEnd;
    using QXmlStreamReader::attributes;
    using QXmlStreamReader::characterOffset;
    using QXmlStreamReader::columnNumber;
    using QXmlStreamReader::error;
    using QXmlStreamReader::errorString;
    using QXmlStreamReader::hasError;
    using QXmlStreamReader::isCharacters;
    using QXmlStreamReader::isEndElement;
    using QXmlStreamReader::isStartElement;
    using QXmlStreamReader::isWhitespace;
    using QXmlStreamReader::lineNumber;
    using QXmlStreamReader::name;
    using QXmlStreamReader::namespaceUri;
    using QXmlStreamReader::raiseError;
    using QXmlStreamReader::text;
    using QXmlStreamReader::tokenType;

    Refusal refusal() const { return m_refused; }
    // The characters held so far.
    qint64 chars() const { return m_held; }

private:
    bool refuse(Refusal why);
    bool pull();

    std::unique_ptr<Markup> m_markup; // what the parser is about to read, judged ahead of it
    QIODevice *m_device = nullptr;
    qint64 m_maxChars;
    qint64 m_held = 0;
    Refusal m_refused = Refusal::None;
};

// Reads the whole document through a Reader: None when it may be parsed.
// Malformed XML is not judged here; the real reader reports it.
Refusal Scan(const QByteArray &xml, qint64 maxChars);

} // namespace xmlguard
