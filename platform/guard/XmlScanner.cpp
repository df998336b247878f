/*
 * Turns XML that arrives in chunks into start, end and text tokens, refusing document types,
 * undeclared entities and input over a character bound. Bytes given to addData() wait in m_head
 * until the encoding is settled, then append() puts them into m_buf as UTF-8, and next() reads
 * tokens from m_pos onward. A token that is not yet whole leaves m_pos where it was and gives
 * NeedData, so the caller adds more or calls finish(), after which a missing rest is an error.
 * Names of open elements lie end to end in m_open with their lengths in m_sizes, which is how end
 * tags are matched. The first failure is final: from then on next() gives Invalid and added data
 * is ignored.
 */
#include "platform/guard/XmlScanner.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace xmlguard {

namespace {

// A declaration longer than this is no writer's (as Reader's prolog holds it).
constexpr qsizetype kMaxDeclaration = 4096;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Works on single bytes, so each byte of a non-ASCII character (0x80 and up) passes and the name
// is not cut in the middle of one. Whether those bytes are well-formed UTF-8 is settled later, by
// validChars() in startTag().
bool isNameChar(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.' || c >= 0x80;
}

bool isNameStart(uchar c)
{
    return isNameChar(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.';
}

// Well-formed UTF-8 of characters XML allows: no control character but tab
// and line ends, no surrogate, no U+FFFE or U+FFFF.
bool validChars(QByteArrayView text)
{
    // Bytes are read as unsigned, since the comparisons with 0x80 and above would fail on a signed
    // char.
    const auto *p = reinterpret_cast<const uchar *>(text.data());
    const uchar *const e = p + text.size();
    constexpr quint64 high = 0x8080808080808080ull;
    constexpr quint64 space = 0x2020202020202020ull;
    while (p < e) {
        // Eight plain characters at a time: no byte of 0x80 or more, none under 0x20.
        while (e - p >= 8) {
            // memcpy reads the eight bytes without asking for an aligned address. In the test, a
            // byte of 0x80 or more shows in w & high, and a byte under 0x20 borrows in the
            // subtraction and sets its top bit. Tabs and line ends trip it too, so leaving the
            // loop does not mean a bad character: the code below judges one character, and the
            // fast loop then starts again behind it.
            quint64 w;
            std::memcpy(&w, p, 8);
            if ((w & high) | ((w - space) & ~w & high))
                break;
            p += 8;
        }
        if (p == e)
            break;
        const uchar c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
            continue;
        }
        int more;
        char32_t cp;
        // 0xC0 and 0xC1 could only begin an overlong form of an ASCII character, and 0xF5 and
        // above would pass U+10FFFF, so neither counts as a lead byte; nor does a stray
        // continuation byte.
        if (c >= 0xC2 && c < 0xE0) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c < 0xF0) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c < 0xF5) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and `more` others must all be there: with more = 2 and two bytes left, 2
        // <= 2 refuses the cut sequence before p[2] is read.
        if (e - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Lengths alone do not make a sequence right. E0 80 80 gives 0, under 0x800, and is
        // overlong; ED A0 80 gives 0xD800, a surrogate. Two-byte forms need no such test, as lead
        // bytes from 0xC2 start at U+0080.
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp >= 0xFFFE)) ||
            (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += more + 1;
    }
    return true;
}

// The same set of characters as validChars() allows, for a code point that a numeric reference has
// named rather than for bytes.
bool validChar(char32_t cp)
{
    return cp == '\t' || cp == '\n' || cp == '\r' || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Expects a code point that validChar() has passed; it does not check again. U+20AC takes the
// third branch and becomes E2 82 AC.
void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

// Whether `text` holds any of `chars`, in one pass.
bool holdsAny(QByteArrayView text, QByteArrayView chars)
{
    return std::find_first_of(text.begin(), text.end(), chars.begin(), chars.end()) != text.end();
}

// The part after the prefix; empty when the name is no qualified name.
// Names are short: a plain loop finds the colon sooner than a search.
QByteArrayView localPart(QByteArrayView qualified)
{
    const auto colon = std::find(qualified.begin(), qualified.end(), ':');
    if (colon == qualified.end())
        return qualified;
    // "r:id" gives "id", while ":id", "r:", "a:b:c" and "r:1" give nothing. The first character is
    // tested again because a digit may stand inside the whole name but may not begin the local
    // part.
    const QByteArrayView local = qualified.sliced(colon - qualified.begin() + 1);
    if (colon == qualified.begin() || local.isEmpty() || std::find(local.begin(), local.end(), ':') != local.end() ||
        !isNameStart(uchar(local.front())))
        return {};
    return local;
}

// The encoding named in an XML declaration, empty when it names none.
QByteArray declaredEncoding(QByteArrayView declaration)
{
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    qsizetype p = at + 8;
    while (p < declaration.size() && isSpace(declaration[p]))
        ++p;
    if (p >= declaration.size() || declaration[p] != '=')
        return {};
    ++p;
    while (p < declaration.size() && isSpace(declaration[p]))
        ++p;
    if (p >= declaration.size() || (declaration[p] != '"' && declaration[p] != '\''))
        return {};
    const char quote = declaration[p];
    const qsizetype end = declaration.indexOf(quote, p + 1);
    return end < 0 ? QByteArray() : declaration.sliced(p + 1, end - p - 1).toByteArray();
}

} // namespace

Scanner::Scanner(qint64 maxChars) : m_maxChars(maxChars) {}

// Keeps the first failure only, so a caller may report a general error after a more exact one
// without hiding it. The pointer is stored, not the text, so `why` has to outlive the scanner, as
// a string literal does. The result is Invalid so that token readers can return the call itself.
Scanner::Token Scanner::fail(const char *why, Refusal refusal)
{
    if (!m_error) {
        m_error = why;
        m_refused = refusal;
    }
    return Token::Invalid;
}

QString Scanner::errorString() const
{
    return m_error ? QString::fromLatin1(m_error) : QString();
}

// The encoding is told by the byte order mark or the first bytes' pattern,
// else by the declaration (bytes that read as ASCII up to its end); UTF-8
// when nothing names another.
bool Scanner::decideEncoding(bool final)
{
    // Fewer than four bytes may not show the encoding's pattern, so they are held until more come
    // or the input ends. The bytes stay in m_head, and every later call judges them afresh from
    // the start.
    if (m_head.size() < 4 && !final)
        return false;
    QByteArrayView head(m_head);
    const auto found = QStringDecoder::encodingForData(head, u'<');
    // UTF-8 gets no decoder: m_decoder stays empty and append() copies the bytes as they are. They
    // are then checked by validChars() as each token is read.
    if (found && *found != QStringDecoder::Utf8) {
        m_decoder.emplace(*found);
    } else if (head.startsWith("\xEF\xBB\xBF")) {
        // The mark is dropped so that the first byte in m_buf is the document's own; left in, it
        // would be taken for text outside the root element.
        head = head.sliced(3);
    } else if (QByteArrayView("<?xml").startsWith(head.first(std::min<qsizetype>(5, head.size()))) && head.size() < 5 &&
               !final) {
        return false; // a declaration may be coming
    } else if (head.startsWith("<?xml")) {
        const qsizetype end = head.indexOf("?>");
        // Without its end the declaration might still name an encoding, so nothing is passed on
        // yet. The length bound keeps a declaration that never closes from gathering in m_head
        // without limit.
        if (end < 0 && !final) {
            if (head.size() > kMaxDeclaration)
                fail("XML declaration too long", Refusal::TooLarge);
            return false;
        }
        const QByteArray name = declaredEncoding(head.first(end < 0 ? head.size() : end));
        if (!name.isEmpty() && name.compare("UTF-8", Qt::CaseInsensitive) != 0 &&
            name.compare("UTF8", Qt::CaseInsensitive) != 0) {
            QStringDecoder named(name.constData());
            if (!named.isValid()) {
                fail("unsupported encoding");
                return false;
            }
            m_decoder.emplace(std::move(named));
        }
    }
    m_encodingKnown = true;
    // `head` is a view into m_head, so its bytes are copied before m_head is emptied.
    const QByteArray bytes = head.toByteArray();
    m_head = QByteArray();
    append(bytes);
    return true;
}

void Scanner::append(QByteArrayView bytes)
{
    // Read bytes are dropped here, once for each chunk rather than once for each token. This moves
    // everything in m_buf, so attribute offsets and views taken from the last token no longer
    // hold: a caller must be done with them before adding data.
    if (m_pos > 0) {
        m_buf.remove(0, m_pos);
        m_pos = 0;
    }
    if (m_decoder) {
        QString text = m_pendingHigh.isNull() ? QString() : QString(m_pendingHigh);
        text += (*m_decoder)(bytes);
        if (m_decoder->hasError()) {
            fail("wrongly encoded content");
            return;
        }
        // The pieces may part a pair of surrogates: its first half waits for
        // the second, so that the pair is written as one character.
        m_pendingHigh = QChar();
        // After finish() no second half can come, so nothing is held back any more.
        if (!m_finished && !text.isEmpty() && text.back().isHighSurrogate()) {
            m_pendingHigh = text.back();
            text.chop(1);
        }
        m_buf += text.toUtf8();
    } else {
        m_buf += bytes;
    }
    // Measures what is still unread, in UTF-8 bytes, so that one token that never ends cannot grow
    // the buffer past the bound. The sum over the whole document is kept apart, by hold().
    if (m_buf.size() > m_maxChars)
        fail("too large", Refusal::TooLarge);
}

void Scanner::addData(QByteArrayView bytes)
{
    if (m_error || m_finished)
        return;
    if (m_encodingKnown) {
        append(bytes);
        return;
    }
    m_head += bytes;
    decideEncoding(false);
}

// Marks the end of input and lets out what was waiting for more: bytes in m_head whose encoding
// was undecided, or half a surrogate pair. m_finished is set first because append() and next()
// both go by it. Calling it again does nothing.
void Scanner::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_error && !m_encodingKnown)
        decideEncoding(true);
    else if (!m_error && !m_pendingHigh.isNull())
        append({});
}

// Adds to a total that never goes down, in UTF-8 bytes. The token readers call it only once a
// token is whole, so one that is tried several times as chunks come in is counted once.
bool Scanner::hold(qint64 chars)
{
    m_held += chars;
    if (m_held > m_maxChars) {
        fail("too large", Refusal::TooLarge);
        return false;
    }
    return true;
}

// Where the name that starts at `at` ends.
qsizetype Scanner::name(qsizetype at) const
{
    const qsizetype size = m_buf.size();
    // Returning `at` itself means that no name starts there. A result equal to the buffer's size
    // means the name may go on in the next chunk, so callers must not take it for complete.
    if (at >= size || !isNameStart(uchar(m_buf.at(at))))
        return at;
    qsizetype p = at + 1;
    while (p < size && isNameChar(uchar(m_buf.at(p))))
        ++p;
    return p;
}

// The text of `raw` with its references and line ends resolved (attribute
// values with white space as spaces); false after a failure.
bool Scanner::decode(QByteArrayView raw, bool attribute, QByteArray &out)
{
    qsizetype p = 0;
    while (p < raw.size()) {
        const char c = raw[p];
        if (c == '&') {
            const qsizetype end = raw.indexOf(';', p + 1);
            if (end < 0) {
                fail("a reference without its end");
                return false;
            }
            const QByteArrayView ref = raw.sliced(p + 1, end - p - 1);
            if (ref == "lt")
                out.append('<');
            else if (ref == "gt")
                out.append('>');
            else if (ref == "amp")
                out.append('&');
            else if (ref == "quot")
                out.append('"');
            else if (ref == "apos")
                out.append('\'');
            else if (ref.startsWith('#')) {
                const bool hex = ref.size() > 1 && ref[1] == 'x';
                const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
                char32_t cp = 0;
                // Eight digits at most keep the value inside 32 bits: the largest are FFFFFFFF in
                // hexadecimal and 99999999 in decimal. "&#x41;" gives 4 * 16 + 1 = 65, the letter
                // A.
                bool ok = !digits.isEmpty() && digits.size() <= 8;
                for (qsizetype i = 0; ok && i < digits.size(); ++i) {
                    const char d = digits[i];
                    int v = -1;
                    if (d >= '0' && d <= '9')
                        v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        v = d - 'A' + 10;
                    ok = v >= 0;
                    cp = cp * (hex ? 16 : 10) + char32_t(std::max(v, 0));
                }
                if (!ok || !validChar(cp)) {
                    fail("a character reference to no character");
                    return false;
                }
                // The character goes straight to the output and is not looked at again, so "&#10;"
                // in an attribute stays a line end while a literal one becomes a space. In the
                // same way "&amp;lt;" gives the text "&lt;".
                appendUtf8(out, cp);
            } else {
                // Any other entity is declared in a document type declaration.
                fail(ref.isEmpty() ? "an empty reference" : "an entity reference",
                     ref.isEmpty() ? Refusal::None : Refusal::Dtd);
                return false;
            }
            p = end + 1;
        } else if (c == '\r' || (attribute && (c == '\n' || c == '\t'))) {
            // A carriage return with a line feed counts as one line end, so the pair gives a
            // single character in the output.
            if (c == '\r' && p + 1 < raw.size() && raw[p + 1] == '\n')
                ++p;
            out.append(attribute ? ' ' : '\n');
            ++p;
        } else {
            qsizetype run = p + 1;
            while (run < raw.size() && raw[run] != '&' && raw[run] != '\r' &&
                   !(attribute && (raw[run] == '\n' || raw[run] == '\t')))
                ++run;
            out.append(raw.sliced(p, run - p));
            p = run;
        }
    }
    return true;
}

// Gives the first attribute of the last start tag whose local name matches; prefixes are not
// compared, so with r:id="1" id="2" asking for "id" gives "1". The value is a view, either into
// m_buf or into m_attributeValue. The second is written anew by the next call that has to decode,
// so a caller that needs two values at once should copy the first.
std::optional<QByteArrayView> Scanner::attribute(QByteArrayView localName)
{
    for (const Attribute &a : m_attributes) {
        // The length of the local part, worked out from offsets: for "r:id" at 10, localAt is 12
        // and 10 + 4 - 12 = 2.
        const qsizetype size = a.nameAt + a.nameSize - a.localAt;
        if (size != localName.size() || std::memcmp(m_buf.constData() + a.localAt, localName.data(), size_t(size)) != 0)
            continue;
        const QByteArrayView raw(m_buf.constData() + a.valueAt, a.valueSize);
        if (!holdsAny(raw, "&\r\n\t"))
            return raw;
        m_attributeValue.resize(0);
        decode(raw, true, m_attributeValue); // checked when the tag was read
        return QByteArrayView(m_attributeValue);
    }
    return std::nullopt;
}

// The order of the first steps matters. The end of an empty element needs no input, so it is given
// before any look at the buffer, and its name is removed only on the call after that, so that it
// can still be read along with EndElement. The token readers move m_pos only when they succeed,
// which makes trying again after NeedData possible.
Scanner::Token Scanner::next()
{
    if (m_error)
        return Token::Invalid;
    if (!m_encodingKnown)
        return Token::NeedData;
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return Token::EndElement; // m_name still names the element
    }
    // The element ended by the last token leaves the open ones now, its name read.
    if (m_popped) {
        m_popped = false;
        // An element stays open until this call, so m_rootDone too becomes true only on the call
        // after the root's EndElement.
        m_open.truncate(m_open.size() - m_sizes.back());
        m_sizes.pop_back();
        if (m_sizes.empty())
            m_rootDone = true;
    }
    const qsizetype avail = m_buf.size() - m_pos;
    // An unfinished token is read again from its start, so it is not tried until the unread bytes
    // have doubled: stopped at 1000, it waits for 2000. Long tokens in small chunks thus cost time
    // in proportion to their length, not to its square. NeedData may therefore come back even
    // after data was added; finish() lifts the wait.
    if (!m_finished && avail < m_retryAt)
        return Token::NeedData;
    m_retryAt = 0;
    for (;;) {
        if (m_pos >= m_buf.size()) {
            if (!m_finished)
                return Token::NeedData;
            if (m_rootDone)
                return Token::EndDocument;
            return fail("premature end of document");
        }
        const char c = m_buf.at(m_pos);
        Token token;
        if (c != '<') {
            if (!m_sizes.empty()) {
                token = characters();
            } else {
                // Outside the root element only white space.
                if (!isSpace(c))
                    return fail("text outside the root element");
                while (m_pos < m_buf.size() && isSpace(m_buf.at(m_pos)))
                    ++m_pos;
                // White space before "<?xml" already puts the declaration out of place, so it
                // clears m_atStart as a token does.
                m_atStart = false;
                continue;
            }
        } else if (m_pos + 1 >= m_buf.size()) {
            token = m_finished ? fail("premature end of document") : Token::NeedData;
        } else {
            const char n = m_buf.at(m_pos + 1);
            if (n == '/') {
                token = endTag();
            } else if (n == '?' || n == '!') {
                bool skipped = false;
                // markup() also returns NeedData for something it has skipped, so `skipped` must
                // be looked at before the token.
                token = markup(skipped);
                if (skipped) {
                    m_atStart = false;
                    continue;
                }
            } else {
                token = startTag();
            }
        }
        if (token == Token::NeedData) {
            if (m_finished)
                return fail("premature end of document");
            m_retryAt = 2 * (m_buf.size() - m_pos);
        } else {
            m_atStart = false;
        }
        return token;
    }
}

// Reads the tag from its "<" each time and changes neither m_pos nor the open names until all of
// it has been seen and accepted. Attributes are kept as offsets into m_buf, with their values
// undecoded.
Scanner::Token Scanner::startTag()
{
    const qsizetype size = m_buf.size();
    const qsizetype nameAt = m_pos + 1;
    const qsizetype nameEnd = name(nameAt);
    if (nameEnd == nameAt)
        return fail("a tag without a name");
    // A name that touches the end of the buffer may have more letters to come.
    if (nameEnd >= size)
        return Token::NeedData;
    m_attributes.clear();
    qint64 chars = nameEnd - nameAt;
    qsizetype p = nameEnd;
    bool empty = false;
    for (;;) {
        const qsizetype before = p;
        while (p < size && isSpace(m_buf.at(p)))
            ++p;
        if (p >= size)
            return Token::NeedData;
        const char c = m_buf.at(p);
        if (c == '>') {
            ++p;
            break;
        }
        if (c == '/') {
            if (p + 1 >= size)
                return Token::NeedData;
            if (m_buf.at(p + 1) != '>')
                return fail("'/' inside a tag");
            p += 2;
            empty = true;
            break;
        }
        // No white space was passed since the name or the last value, as in a="1"b="2".
        if (p == before)
            return fail("attributes not apart");
        const qsizetype attrAt = p;
        const qsizetype attrEnd = name(p);
        if (attrEnd == attrAt)
            return fail("an attribute without a name");
        p = attrEnd;
        while (p < size && isSpace(m_buf.at(p)))
            ++p;
        if (p >= size)
            return Token::NeedData;
        if (m_buf.at(p) != '=')
            return fail("an attribute without '='");
        ++p;
        while (p < size && isSpace(m_buf.at(p)))
            ++p;
        if (p >= size)
            return Token::NeedData;
        const char quote = m_buf.at(p);
        if (quote != '"' && quote != '\'')
            return fail("an attribute value without quotes");
        const char *const valueAt = m_buf.constData() + p + 1;
        const auto *valueEnd = static_cast<const char *>(std::memchr(valueAt, quote, size - p - 1));
        if (!valueEnd)
            return Token::NeedData;
        const QByteArrayView qualified(m_buf.constData() + attrAt, attrEnd - attrAt);
        const QByteArrayView local = localPart(qualified);
        const QByteArrayView raw(valueAt, valueEnd - valueAt);
        if (local.isEmpty() || holdsAny(raw, "<") || !validChars(qualified) || !validChars(raw))
            return fail("a bad attribute");
        // Each is compared with those before it: their number is bounded as
        // the Reader bounds it.
        if (m_attributes.size() >= size_t(MaxAttributes))
            return fail("too many attributes", Refusal::TooLarge);
        // Whole names are compared, so "r:id" and "id" may stand together. With at most 256
        // attributes this makes no more than 256 * 255 / 2 = 32640 comparisons for a tag.
        for (const Attribute &a : m_attributes)
            if (QByteArrayView(m_buf.constData() + a.nameAt, a.nameSize) == qualified)
                return fail("an attribute given twice");
        // The decoded value is thrown away; the point is to find a bad reference now, so that
        // attribute() can decode later without looking for failure.
        if (holdsAny(raw, "&")) {
            m_attributeValue.resize(0);
            if (!decode(raw, true, m_attributeValue))
                return Token::Invalid;
        }
        m_attributes.push_back({attrAt, attrEnd - attrAt, qsizetype(local.data() - m_buf.constData()),
                                qsizetype(valueAt - m_buf.constData()), raw.size()});
        // Names and raw values count toward the bound; quotes, "=" and white space do not. <r:a
        // x="12"> adds 3 + 1 + 2 = 6.
        chars += qualified.size() + raw.size();
        p = valueEnd - m_buf.constData() + 1;
    }
    const QByteArrayView qualified(m_buf.constData() + nameAt, nameEnd - nameAt);
    m_name = localPart(qualified);
    if (m_name.isEmpty() || !validChars(qualified))
        return fail("a bad element name");
    if (m_sizes.empty() && m_rootDone)
        return fail("a second root element");
    if (!hold(chars))
        return Token::Invalid;
    m_pos = p;
    if (empty) {
        m_pendingEnd = true;
        // The element opens and closes at once: its name is kept where the open ones are.
        m_open.append(qualified);
        m_sizes.push_back(qualified.size());
        // Both flags are set, but next() acts on m_pendingEnd first: one call gives EndElement,
        // and the one after it takes the name off m_open. The name is read from m_open because the
        // bytes in m_buf may be dropped if data is added between the two tokens.
        m_popped = true;
        m_name = localPart(QByteArrayView(m_open).last(qualified.size()));
        return Token::StartElement;
    }
    m_open.append(qualified);
    m_sizes.push_back(qualified.size());
    return Token::StartElement;
}

// Nothing is counted here, since the same name was counted at the start tag.
Scanner::Token Scanner::endTag()
{
    const qsizetype size = m_buf.size();
    const qsizetype nameAt = m_pos + 2;
    if (nameAt >= size)
        return Token::NeedData;
    const qsizetype nameEnd = name(nameAt);
    if (nameEnd == nameAt)
        return fail("an end tag without a name");
    qsizetype p = nameEnd;
    while (p < size && isSpace(m_buf.at(p)))
        ++p;
    if (p >= size)
        return Token::NeedData;
    if (m_buf.at(p) != '>')
        return fail("a bad end tag");
    if (m_sizes.empty())
        return fail("an end tag without its start");
    const QByteArrayView qualified(m_buf.constData() + nameAt, nameEnd - nameAt);
    // m_open has no separators; the last length cuts out the innermost name. After <a><b:c> it
    // holds "ab:c" with sizes 1 and 3, so the last 3 bytes are "b:c". Prefixes must match as well,
    // byte for byte.
    if (QByteArrayView(m_open).last(m_sizes.back()) != qualified)
        return fail("an end tag that does not match its start");
    m_name = localPart(QByteArrayView(m_open).last(m_sizes.back()));
    m_popped = true;
    m_pos = p + 1;
    return Token::EndElement;
}

// "<?" and "<!": instructions and comments are skipped; character data is
// text; anything else is refused as a document type declaration would be.
Scanner::Token Scanner::markup(bool &skipped)
{
    const QByteArrayView rest = QByteArrayView(m_buf).sliced(m_pos);
    if (rest[1] == '?') {
        const qsizetype end = rest.indexOf("?>", 2);
        if (end < 0)
            return Token::NeedData;
        const qsizetype targetEnd = name(m_pos + 2) - m_pos;
        const QByteArrayView target = rest.sliced(2, targetEnd - 2);
        if (target.isEmpty() || (targetEnd < end && !isSpace(rest[targetEnd])))
            return fail("a bad processing instruction");
        // "xml" is accepted only as the very first thing in the document; other spellings such as
        // "XML" are refused everywhere.
        if (target.compare("xml", Qt::CaseInsensitive) == 0 && (!m_atStart || target != "xml"))
            return fail("an XML declaration out of place");
        const QByteArrayView data = rest.sliced(targetEnd, end - targetEnd);
        // When hold() is what failed, its TooLarge remains, as fail() does not replace an earlier
        // error.
        if (!validChars(data) || !hold(target.size() + data.size()))
            return fail("a bad processing instruction");
        m_pos += end + 2;
        skipped = true;
        return Token::NeedData;
    }
    static constexpr QByteArrayView comment("<!--");
    static constexpr QByteArrayView cdata("<![CDATA[");
    // Compares only as many bytes as have come. "<!-" may still become a comment and waits for
    // more, while "<!D" fits neither opening and is refused at once, before the rest of the
    // declaration is gathered.
    const auto opens = [&rest](QByteArrayView with) { return rest.startsWith(with.first(std::min(with.size(), rest.size()))); };
    if (opens(comment)) {
        if (rest.size() < comment.size())
            return Token::NeedData;
        // The search starts behind the opening, so its own dashes cannot serve as the end: "<!-->"
        // is still an open comment.
        const qsizetype end = rest.indexOf("--", comment.size());
        if (end < 0)
            return Token::NeedData;
        if (end + 2 >= rest.size())
            return Token::NeedData;
        if (rest[end + 2] != '>')
            return fail("'--' inside a comment");
        const QByteArrayView text = rest.sliced(comment.size(), end - comment.size());
        if (!validChars(text))
            return fail("a bad character");
        if (!hold(text.size()))
            return Token::Invalid;
        m_pos += end + 3;
        skipped = true;
        return Token::NeedData;
    }
    // Outside the root element character data is not allowed, so there "<![CDATA[" falls through
    // to the refusal below.
    if (!m_sizes.empty() && opens(cdata)) {
        if (rest.size() < cdata.size())
            return Token::NeedData;
        const qsizetype end = rest.indexOf("]]>", cdata.size());
        if (end < 0)
            return Token::NeedData;
        const QByteArrayView raw = rest.sliced(cdata.size(), end - cdata.size());
        if (!validChars(raw))
            return fail("a bad character");
        // Only line ends are changed here; "&" is plain text in character data. A carriage return
        // before a line feed is left out, a lone one becomes a line feed.
        if (raw.contains('\r')) {
            m_decoded.resize(0);
            for (qsizetype i = 0; i < raw.size(); ++i) {
                if (raw[i] != '\r')
                    m_decoded.append(raw[i]);
                else if (i + 1 >= raw.size() || raw[i + 1] != '\n')
                    m_decoded.append('\n');
            }
            m_text = m_decoded;
        } else {
            m_text = raw;
        }
        if (!hold(m_text.size()))
            return Token::Invalid;
        m_pos += end + 3;
        return Token::Characters;
    }
    return fail("a document type declaration", Refusal::Dtd);
}

// Gives text only once the "<" after it has been seen, so a run is never split by chunk borders.
// Character data sections and skipped comments do split it: a<![CDATA[b]]>c comes as three tokens,
// and a caller wanting the full text must join them.
Scanner::Token Scanner::characters()
{
    const char *const at = m_buf.constData() + m_pos;
    const qsizetype avail = m_buf.size() - m_pos;
    const auto *lt = static_cast<const char *>(std::memchr(at, '<', avail));
    if (!lt)
        return Token::NeedData;
    const QByteArrayView raw(at, lt - at);
    // Judges the raw bytes; characters that come from numeric references are judged in decode().
    if (!validChars(raw))
        return fail("a bad character");
    if (holdsAny(raw, "]") && raw.contains("]]>"))
        return fail("']]>' in text");
    // Text without references or carriage returns is given straight from m_buf, with no copy. The
    // bytes stay in place when m_pos moves past them, until append() drops them.
    if (holdsAny(raw, "&\r")) {
        m_decoded.resize(0);
        if (!decode(raw, false, m_decoded))
            return Token::Invalid;
        m_text = m_decoded;
    } else {
        m_text = raw;
    }
    if (!hold(m_text.size()))
        return Token::Invalid;
    m_pos += raw.size();
    return Token::Characters;
}

} // namespace xmlguard
