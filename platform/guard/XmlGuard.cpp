#include "platform/guard/XmlGuard.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace xmlguard {

// Reads the markup ahead of the parser, decoded as the parser will decode
// it: by the byte order mark or the width of the first '<', and, where the
// XML declaration names an encoding, by that one as well (the parser decodes
// the document again from its start in it). In the prolog (what comes before
// the root element) a "<!" that opens no comment is a document type
// declaration or malformed, and is refused either way. Past it, the start
// tags' attributes, the namespace declarations in scope and the open
// elements are counted, and a tag past MaxAttributes, MaxNamespaces or
// MaxDepth is refused.
class Markup
{
public:
    // Clean: the prolog was read and nothing refused so far.
    enum class Verdict { Reading, Clean, Dtd, TooLarge };

    // Bytes as they come, in pieces of any size: read a slice at a time, so
    // that what is kept stays small however much is given at once.
    Verdict feed(QByteArrayView bytes)
    {
        constexpr qsizetype Slice = 4096;
        if (m_body) {
            if (m_bytes)
                walkBytes(*m_body, bytes);
            else
                walk(*m_body, QString(m_body->decoder(bytes)), false);
            return m_verdict;
        }
        while (!bytes.isEmpty() && m_verdict == Verdict::Reading) {
            const qsizetype n = qMin(Slice, bytes.size());
            feedSlice(bytes.first(n));
            bytes = bytes.sliced(n);
        }
        // The rest of the document, once the prolog is read.
        if (!bytes.isEmpty() && m_body)
            return feed(bytes);
        return m_verdict;
    }

    // Text already decoded: the declaration names no encoding for it.
    Verdict read(QStringView text)
    {
        View view;
        m_declKnown = true;
        walk(view, text, false);
        m_base.emplace(std::move(view));
        return settle();
    }

private:
    Verdict feedSlice(QByteArrayView bytes)
    {
        if (!m_base) {
            m_head += bytes;
            // The width of "<?" or "<!" is known from the first four bytes.
            if (m_head.size() < 4)
                return m_verdict;
            const auto encoding = QStringDecoder::encodingForData(m_head, u'<');
            m_base.emplace(QStringDecoder(encoding.value_or(QStringDecoder::Utf8)));
            walk(*m_base, QString(m_base->decoder(m_head)), true);
        } else {
            if (!m_declKnown)
                m_head += bytes;
            walk(*m_base, QString(m_base->decoder(bytes)), true);
            if (m_declared && m_verdict == Verdict::Reading)
                walk(*m_declared, QString(m_declared->decoder(bytes)), false);
        }
        if (m_declKnown && !m_head.isEmpty()) {
            if (QStringDecoder named(m_declaredName.constData()); named.isValid() && m_verdict == Verdict::Reading) {
                m_declared.emplace(std::move(named));
                walk(*m_declared, QString(m_declared->decoder(m_head)), false);
            }
            m_head = QByteArray();
        }
        return settle();
    }

    enum class State {
        // the prolog
        Between, Open, Bang, BangDash, Comment, Instruction,
        // the rest, from the root element's name on
        Text, Tag, DoubleQuoted, SingleQuoted, EndTag, CData, Other
    };
    struct View {
        explicit View(QStringDecoder d = {}) : decoder(std::move(d)) {}

        QStringDecoder decoder;
        State state = State::Between;
        int run = 0; // dashes, brackets, a question mark or a slash just read
        bool body = false;
        // The start tag being read: its attributes, the namespace
        // declarations among them, and the first characters of the
        // attribute name being read.
        int attributes = 0;
        int declared = 0;
        char16_t name[6] = {};
        int nameSize = 0;
        bool inName = false;
        // Open elements, and those among them that declare namespaces.
        qint64 depth = 0;
        std::vector<std::pair<qint64, int>> scopes;
        int inScope = 0;
    };

    // A declaration longer than this is no writer's: its bytes are not kept.
    static constexpr qsizetype MaxDeclaration = 4096;

    Verdict settle()
    {
        if (m_verdict == Verdict::Reading && m_declKnown && m_base && m_base->body &&
            (!m_declared || m_declared->body)) {
            m_verdict = Verdict::Clean;
            // The parser decodes as declared where the declaration names an
            // encoding; bytes of UTF-8 are read as they are, since no byte
            // of a longer sequence is one of the markup's.
            m_body = m_declared ? &*m_declared : &*m_base;
            m_bytes = m_body->decoder.name() == QByteArrayView("UTF-8");
        }
        return m_verdict;
    }

    void walk(View &view, QStringView text, bool base)
    {
        if (base && !m_declKnown)
            declaration(text);
        for (const QChar c : text) {
            if (!step(view, c.unicode()))
                return;
        }
    }

    // Bytes of UTF-8: text, quoted values and end tags are skipped to the
    // next character that ends them.
    void walkBytes(View &view, QByteArrayView bytes)
    {
        const char *p = bytes.data();
        const char *const end = p + bytes.size();
        while (p < end) {
            char stop = 0;
            switch (view.state) {
            case State::Text:
                stop = '<';
                break;
            case State::DoubleQuoted:
                stop = '"';
                break;
            case State::SingleQuoted:
                stop = '\'';
                break;
            case State::EndTag:
            case State::Other:
                stop = '>';
                break;
            default:
                break;
            }
            if (stop) {
                p = static_cast<const char *>(std::memchr(p, stop, size_t(end - p)));
                if (!p)
                    return;
            }
            if (!step(view, char16_t(uchar(*p++))))
                return;
        }
    }

    // False once the verdict is in.
    bool step(View &view, char16_t c)
    {
        switch (view.state) {
        case State::Between:
            if (c == u'<')
                view.state = State::Open;
            break;
        case State::Text:
            if (c == u'<')
                view.state = State::Open;
            break;
        case State::Open:
            view.run = 0;
            if (c == u'!') {
                view.state = State::Bang;
            } else if (c == u'?') {
                view.state = State::Instruction;
            } else if (c == u'/' && view.body) {
                view.state = State::EndTag;
            } else {
                // An element's name begins: the root's ends the prolog.
                view.body = true;
                view.state = State::Tag;
                view.attributes = 0;
                view.declared = 0;
                view.inName = false;
            }
            break;
        case State::Bang:
            if (c == u'-') {
                view.state = State::BangDash;
            } else if (view.body) {
                view.state = c == u'[' ? State::CData : State::Other;
            } else {
                m_verdict = Verdict::Dtd;
                return false;
            }
            break;
        case State::BangDash:
            // "<!-" without its second dash: the parser stops there.
            if (c == u'-') {
                view.state = State::Comment;
            } else {
                view.body = true;
                view.state = State::Other;
            }
            break;
        case State::Comment:
            if (c == u'-') {
                ++view.run;
            } else {
                if (c == u'>' && view.run >= 2)
                    view.state = view.body ? State::Text : State::Between;
                view.run = 0;
            }
            break;
        case State::Instruction:
            if (c == u'?') {
                view.run = 1;
            } else {
                if (c == u'>' && view.run)
                    view.state = view.body ? State::Text : State::Between;
                view.run = 0;
            }
            break;
        case State::CData:
            if (c == u']') {
                ++view.run;
            } else {
                if (c == u'>' && view.run >= 2)
                    view.state = State::Text;
                view.run = 0;
            }
            break;
        case State::Other:
            if (c == u'>')
                view.state = State::Text;
            break;
        case State::EndTag:
            if (c == u'>') {
                if (!view.scopes.empty() && view.scopes.back().first == view.depth) {
                    view.inScope -= view.scopes.back().second;
                    view.scopes.pop_back();
                }
                view.depth = qMax<qint64>(0, view.depth - 1);
                view.state = State::Text;
            }
            break;
        case State::DoubleQuoted:
        case State::SingleQuoted:
            if (c == (view.state == State::DoubleQuoted ? u'"' : u'\''))
                view.state = State::Tag;
            break;
        case State::Tag:
            return tag(view, c);
        }
        return true;
    }

    bool tag(View &view, char16_t c)
    {
        const bool slash = view.run != 0;
        view.run = 0;
        switch (c) {
        case u'"':
            view.state = State::DoubleQuoted;
            view.inName = false;
            break;
        case u'\'':
            view.state = State::SingleQuoted;
            view.inName = false;
            break;
        case u'=': {
            const QStringView name(view.name, qMin(view.nameSize, 6));
            if ((view.nameSize == 5 && name == u"xmlns") || (view.nameSize > 5 && name == u"xmlns:"))
                ++view.declared;
            view.inName = false;
            if (++view.attributes > MaxAttributes || view.inScope + view.declared > MaxNamespaces) {
                m_verdict = Verdict::TooLarge;
                return false;
            }
            break;
        }
        case u'/':
            view.run = 1;
            view.inName = false;
            break;
        case u'>':
            // The declarations of an element that is not empty stay in scope
            // until it ends.
            if (!slash) {
                if (++view.depth > MaxDepth) {
                    m_verdict = Verdict::TooLarge;
                    return false;
                }
                if (view.declared > 0) {
                    view.scopes.emplace_back(view.depth, view.declared);
                    view.inScope += view.declared;
                }
            }
            view.state = State::Text;
            break;
        case u' ':
        case u'\t':
        case u'\r':
        case u'\n':
            view.inName = false;
            break;
        default:
            if (!view.inName) {
                view.inName = true;
                view.nameSize = 0;
            }
            if (view.nameSize < 6)
                view.name[view.nameSize] = c;
            ++view.nameSize;
            break;
        }
        return true;
    }

    // Collects the XML declaration, if the document opens with one, and the
    // encoding it names.
    void declaration(QStringView text)
    {
        m_declaration += text;
        QStringView seen(m_declaration);
        if (seen.startsWith(QChar(0xFEFF)))
            seen = seen.mid(1);
        const QStringView opening = u"<?xml";
        if (!opening.startsWith(seen.left(opening.size()))) {
            m_declKnown = true;
        } else if (const qsizetype end = seen.indexOf(u"?>"); end >= 0) {
            static const QRegularExpression named(QStringLiteral("\\sencoding\\s*=\\s*[\"']([^\"']*)[\"']"));
            if (const auto m = named.match(seen.left(end).toString()); m.hasMatch())
                m_declaredName = m.captured(1).toLatin1();
            m_declKnown = true;
        } else if (seen.size() > MaxDeclaration) {
            m_verdict = Verdict::TooLarge;
        }
        if (m_declKnown)
            m_declaration = QString();
    }

    QByteArray m_head; // the bytes read while the declaration is not yet known
    std::optional<View> m_base;
    std::optional<View> m_declared;
    QString m_declaration;
    QByteArray m_declaredName;
    bool m_declKnown = false;
    Verdict m_verdict = Verdict::Reading;
    View *m_body = nullptr; // the view the rest is read in, once the prolog is
    bool m_bytes = false;   // and whether it reads the bytes themselves
};

namespace {

Refusal refusalOf(Markup::Verdict verdict)
{
    switch (verdict) {
    case Markup::Verdict::Dtd:
        return Refusal::Dtd;
    case Markup::Verdict::TooLarge:
        return Refusal::TooLarge;
    default:
        return Refusal::None;
    }
}

Refusal judged(const QString &data, qint64 maxChars)
{
    if (data.size() > maxChars)
        return Refusal::TooLarge;
    return refusalOf(Markup().read(data));
}

// The error the parser is given for a refusal.
QString refusalText(Refusal why)
{
    return why == Refusal::Dtd ? QStringLiteral("DTD") : QStringLiteral("too large");
}

// What a device gives the parser at a time.
constexpr qint64 DeviceChunk = 16 * 1024;

} // namespace

// A document longer than the bound is not even handed to the parser.
Reader::Reader(qint64 maxChars) : m_markup(std::make_unique<Markup>()), m_maxChars(maxChars) {}

Reader::Reader(const QByteArray &data, qint64 maxChars) : Reader(maxChars)
{
    if (data.size() > maxChars)
        refuse(Refusal::TooLarge);
    else
        addData(data);
}

Reader::Reader(const QString &data, qint64 maxChars)
    : QXmlStreamReader(judged(data, maxChars) == Refusal::None ? data : QString()), m_maxChars(maxChars)
{
    if (const Refusal why = judged(data, maxChars); why != Refusal::None)
        refuse(why);
}

Reader::Reader(QIODevice *device, qint64 maxChars) : Reader(maxChars)
{
    m_device = device;
}

Reader::~Reader() = default;

void Reader::addData(const QByteArray &data)
{
    if (m_refused != Refusal::None)
        return;
    if (m_markup) {
        if (const Refusal why = refusalOf(m_markup->feed(data)); why != Refusal::None) {
            refuse(why);
            return;
        }
    }
    QXmlStreamReader::addData(data);
}

bool Reader::pull()
{
    const QByteArray chunk = m_device->read(DeviceChunk);
    if (chunk.isEmpty())
        return false;
    addData(chunk);
    return m_refused == Refusal::None;
}

bool Reader::refuse(Refusal why)
{
    m_refused = why;
    // Refused before the first step (a document judged whole): the error is
    // raised by that step, so a walk that asks atEnd() first still meets it.
    if (tokenType() != NoToken)
        raiseError(refusalText(why));
    return false;
}

Reader::TokenType Reader::readNext()
{
    if (m_refused != Refusal::None) {
        if (!QXmlStreamReader::hasError())
            raiseError(refusalText(m_refused));
        return Invalid;
    }
    TokenType token = QXmlStreamReader::readNext();
    // The parser asks for more: the device gives it the next judged chunk.
    while (token == Invalid && m_device && QXmlStreamReader::error() == PrematureEndOfDocumentError && pull())
        token = QXmlStreamReader::readNext();
    if (m_refused != Refusal::None)
        return Invalid;
    switch (token) {
    case DTD:
    case EntityReference:
        refuse(Refusal::Dtd);
        return Invalid;
    case StartElement: {
        m_held += name().size();
        // Held const, so the walk shares the reader's list instead of copying it.
        const QXmlStreamAttributes list = attributes();
        for (const QXmlStreamAttribute &a : list)
            m_held += a.name().size() + a.value().size();
        break;
    }
    case Characters:
    case Comment:
        m_held += text().size();
        break;
    case ProcessingInstruction:
        m_held += processingInstructionTarget().size() + processingInstructionData().size();
        break;
    default:
        break;
    }
    if (m_held > m_maxChars) {
        refuse(Refusal::TooLarge);
        return Invalid;
    }
    return token;
}

bool Reader::readNextStartElement()
{
    while (readNext() != Invalid) {
        if (isEndElement() || tokenType() == EndDocument)
            return false;
        if (isStartElement())
            return true;
    }
    return false;
}

void Reader::skipCurrentElement()
{
    if (!isStartElement())
        return;
    int depth = 1;
    while (depth > 0 && readNext() != Invalid) {
        if (isEndElement())
            --depth;
        else if (isStartElement())
            ++depth;
    }
}

Refusal Scan(const QByteArray &xml, qint64 maxChars)
{
    Reader reader(xml, maxChars);
    while (!reader.atEnd())
        reader.readNext();
    return reader.refusal();
}

} // namespace xmlguard
