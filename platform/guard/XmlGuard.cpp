#include "platform/guard/XmlGuard.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace xmlguard {

// Reads the prolog (what comes before the root element) ahead of the parser,
// decoded as the parser will decode it: by the byte order mark or the width
// of the first '<', and, where the XML declaration names an encoding, by that
// one as well (the parser decodes the document again from its start in it).
// A "<!" in the prolog that opens no comment is a document type declaration
// or malformed, and is refused either way.
class Prolog
{
public:
    enum class Verdict { Reading, Clean, Dtd, TooLarge };

    // Bytes as they come, in pieces of any size: read a slice at a time, so
    // that what is kept stays small however much is given at once.
    Verdict feed(QByteArrayView bytes)
    {
        constexpr qsizetype Slice = 4096;
        while (!bytes.isEmpty() && m_verdict == Verdict::Reading) {
            feedSlice(bytes.first(qMin(Slice, bytes.size())));
            bytes = bytes.sliced(qMin(Slice, bytes.size()));
        }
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
            m_base.emplace(View{QStringDecoder(encoding.value_or(QStringDecoder::Utf8))});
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
                m_declared.emplace(View{std::move(named)});
                walk(*m_declared, QString(m_declared->decoder(m_head)), false);
            }
            m_head = QByteArray();
        }
        return settle();
    }

    enum class State { Between, Open, Bang, BangDash, Comment, Instruction, Root };
    struct View {
        QStringDecoder decoder;
        State state = State::Between;
        int run = 0; // dashes or a question mark just read
    };

    // A declaration longer than this is no writer's: its bytes are not kept.
    static constexpr qsizetype MaxDeclaration = 4096;

    Verdict settle()
    {
        if (m_verdict == Verdict::Reading && m_declKnown && m_base && m_base->state == State::Root &&
            (!m_declared || m_declared->state == State::Root))
            m_verdict = Verdict::Clean;
        return m_verdict;
    }

    void walk(View &view, QStringView text, bool base)
    {
        if (base && !m_declKnown)
            declaration(text);
        for (const QChar c : text) {
            switch (view.state) {
            case State::Between:
                if (c == u'<')
                    view.state = State::Open;
                break;
            case State::Open:
                view.state = c == u'!' ? State::Bang : c == u'?' ? State::Instruction : State::Root;
                view.run = 0;
                break;
            case State::Bang:
                if (c != u'-') {
                    m_verdict = Verdict::Dtd;
                    return;
                }
                view.state = State::BangDash;
                break;
            case State::BangDash:
                // "<!-" without its second dash: the parser stops there.
                view.state = c == u'-' ? State::Comment : State::Root;
                break;
            case State::Comment:
                if (c == u'-') {
                    ++view.run;
                } else {
                    if (c == u'>' && view.run >= 2)
                        view.state = State::Between;
                    view.run = 0;
                }
                break;
            case State::Instruction:
                if (c == u'?') {
                    view.run = 1;
                } else {
                    if (c == u'>' && view.run)
                        view.state = State::Between;
                    view.run = 0;
                }
                break;
            case State::Root:
                return;
            }
        }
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
};

namespace {

Refusal refusalOf(Prolog::Verdict verdict)
{
    switch (verdict) {
    case Prolog::Verdict::Dtd:
        return Refusal::Dtd;
    case Prolog::Verdict::TooLarge:
        return Refusal::TooLarge;
    default:
        return Refusal::None;
    }
}

Refusal judged(const QString &data, qint64 maxChars)
{
    if (data.size() > maxChars)
        return Refusal::TooLarge;
    return refusalOf(Prolog().read(data));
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
Reader::Reader(qint64 maxChars) : m_prolog(std::make_unique<Prolog>()), m_maxChars(maxChars) {}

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
    if (m_prolog) {
        const Prolog::Verdict verdict = m_prolog->feed(data);
        if (verdict == Prolog::Verdict::Clean)
            m_prolog.reset();
        else if (const Refusal why = refusalOf(verdict); why != Refusal::None) {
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
