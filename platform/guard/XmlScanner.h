#pragma once

#include "platform/guard/XmlGuard.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringDecoder>

#include <optional>
#include <vector>

namespace xmlguard {

// The guard's second door: a light tokenizer for large machine-written parts
// (a workbook's sheets), several times faster than Reader. It refuses what
// Reader refuses: any "<!" that opens no comment or character data, so no
// document type declaration; an entity reference other than the five of
// XML; more characters than its bound. What is not well-formed (tags that do
// not match, a second root, bad names, characters or encoding) is an error.
// The bytes are decoded as the byte order mark, the first bytes or the XML
// declaration say; any encoding but UTF-8 is decoded to UTF-8 first.
// Namespaces are not resolved: a name is told by its local part, as Reader's
// name() tells it. Names, attributes and text are UTF-8 views, valid until
// the next call of next() or addData().
class Scanner
{
public:
    enum class Token {
        NeedData, // the bytes given end inside a token: add more, or finish()
        StartElement,
        EndElement,
        Characters, // text or character data inside the root element
        EndDocument,
        Invalid, // an error or refusal: see refusal() and errorString()
    };

    explicit Scanner(qint64 maxChars);

    void addData(QByteArrayView bytes);
    // No more bytes come: a document that is not whole is an error.
    void finish();

    Token next();

    // The local part of the element's name (StartElement, EndElement).
    QByteArrayView name() const { return m_name; }
    // An attribute of the element just started by its local name, entity
    // references and white space normalized; nullopt when it has none. A
    // value that needed resolving is valid until the next call.
    std::optional<QByteArrayView> attribute(QByteArrayView localName);
    // The text (Characters), references and line ends resolved.
    QByteArrayView text() const { return m_text; }

    bool hasError() const { return m_error != nullptr; }
    QString errorString() const;
    Refusal refusal() const { return m_refused; }
    // What was held so far (names, attribute values, text), counted in UTF-8
    // bytes, never fewer than Reader's characters: the bound holds the same.
    qint64 chars() const { return m_held; }

private:
    struct Attribute {
        qsizetype nameAt, nameSize; // the qualified name in m_buf
        qsizetype localAt;          // where its local part starts
        qsizetype valueAt, valueSize;
    };

    Token fail(const char *why, Refusal refusal = Refusal::None);
    bool decideEncoding(bool final);
    void append(QByteArrayView utf8);
    Token startTag();
    Token endTag();
    Token markup(bool &skipped);
    Token characters();
    bool hold(qint64 chars);
    bool decode(QByteArrayView raw, bool attribute, QByteArray &out);
    qsizetype name(qsizetype at) const;

    QByteArray m_head; // bytes kept until the encoding is known
    std::optional<QStringDecoder> m_decoder; // set when the bytes are not UTF-8
    QChar m_pendingHigh; // decoded, waiting for the second half of its pair
    bool m_encodingKnown = false;
    bool m_finished = false;

    QByteArray m_buf;   // UTF-8 not yet tokenized, from m_pos
    qsizetype m_pos = 0;
    bool m_atStart = true; // nothing tokenized yet: the declaration may come
    qint64 m_maxChars;
    qint64 m_held = 0;

    QByteArray m_open;              // the qualified names of the open elements, one after another
    std::vector<qsizetype> m_sizes; // their sizes
    bool m_rootDone = false;
    bool m_pendingEnd = false; // an empty element's end comes next
    bool m_popped = false;     // the element just ended leaves m_open at the next call
    qsizetype m_retryAt = 0;   // a token cut short is tried again with this many bytes

    QByteArrayView m_name;
    QByteArrayView m_text;
    std::vector<Attribute> m_attributes;
    QByteArray m_decoded; // texts and attribute values with references
    QByteArray m_attributeValue;

    const char *m_error = nullptr;
    Refusal m_refused = Refusal::None;
};

} // namespace xmlguard
