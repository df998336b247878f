#pragma once

#include <QtGlobal>

class QByteArray;
class QXmlStreamReader;

// The one rule for every reader of XML that comes from outside (archives,
// templates, service answers, sheets): a document type declaration is refused,
// so no entity can multiply a small file into a large one, and the characters
// the reader is given to hold (text and attribute values) are bounded.
namespace xmlguard {

enum class Refusal {
    None,
    Dtd,      // a document type declaration or an entity reference
    TooLarge, // more characters than the reader's bound
};

// Watches a QXmlStreamReader token by token: call Check() after each
// readNext(). A refused token raises an error on the reader (so the caller's
// usual error path stops the walk) and is remembered in refusal().
class Guard
{
public:
    explicit Guard(qint64 maxChars) : maxChars(maxChars) {}

    // False when the current token is refused.
    bool Check(QXmlStreamReader &reader);

    Refusal refusal() const { return refused; }
    qint64 chars() const { return held; }

private:
    qint64 maxChars;
    qint64 held = 0;
    Refusal refused = Refusal::None;
};

// Reads the whole document with a Guard, for readers that build a DOM or
// hand the bytes on: None when the document may be parsed. Malformed XML is
// not judged here; the real reader reports it.
Refusal Scan(const QByteArray &xml, qint64 maxChars);

} // namespace xmlguard
