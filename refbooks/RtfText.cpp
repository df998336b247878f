/*
 * Turns RTF bytes into a QTextDocument and back. Reader goes over the bytes once: braces save and
 * restore a State, control() cuts out escapes and control words, word() changes the State or the
 * paragraph, and byte() and text() send characters where the State's destination points. Runs are
 * inserted with the format of that moment, so a font or colour has to be in its table before text
 * uses it. The writer builds the paragraphs first, collecting fonts and colours as it meets them,
 * then puts the finished tables in front.
 */
#include "refbooks/RtfText.h"

#include "platform/text/Cp1251.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <QHash>

#include <cctype>
#include <vector>

namespace {

// Groups deeper than this are read as part of the group around them.
constexpr int kMaxDepth = 100;

enum class Dest { Text, Skip, FontTable, ColorTable };

// What a '{' saves and the matching '}' brings back, so a change inside a group, the destination
// included, ends with it.
struct State
{
    Dest dest = Dest::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // In half points, as \fs gives it: 24 is 12 pt.
    int halfPoints = 24;
    int font = 0;
    int color = 0;
    int ucSkip = 1;
};

// Control words, without the backslash, whose group is dropped. A field's instruction (fldinst) is
// listed but its result is not, so the result is read as ordinary text.
const QSet<QByteArray> &skippedDestinations()
{
    static const QSet<QByteArray> names = {
        "stylesheet", "info",      "listtable",  "listoverridetable", "rsidtbl", "generator", "xmlnstbl",
        "themedata",  "latentstyles", "datastore", "filetbl",          "revtbl",  "header",    "footer",
        "headerl",    "headerr",   "footerl",    "footerr",           "fldinst", "colorschememapping"};
    return names;
}

class Reader
{
public:
    Reader(QTextDocument &document, const QString &placeholder) : m_cursor(&document), m_placeholder(placeholder)
    {
        // The old contents go before the cursor is set, so reading starts at the first block of an
        // empty document.
        document.clear();
        m_cursor = QTextCursor(&document);
    }

    void read(const QByteArray &rtf)
    {
        m_rtf = rtf;
        for (m_at = 0; m_at < m_rtf.size();) {
            const char c = m_rtf.at(m_at++);
            if (c == '{') {
                // Past the limit the group is counted and its state is not saved; the matching '}'
                // then lowers the count instead of popping a state that belongs to an outer group.
                if (int(m_stack.size()) < kMaxDepth)
                    m_stack.push_back(m_state);
                else
                    ++m_flattened;
            } else if (c == '}') {
                if (m_flattened > 0) {
                    --m_flattened;
                } else if (!m_stack.empty()) {
                    // Comes before the pop, because endGroup() looks at the destination of the
                    // group that is closing. A '}' with nothing on the stack is ignored.
                    endGroup();
                    m_state = m_stack.back();
                    m_stack.pop_back();
                }
            } else if (c == '\\') {
                control();
            } else if (c != '\r' && c != '\n') {
                byte(uchar(c));
            }
        }
    }

private:
    void endGroup()
    {
        // A font's name ends with its group even without the ';'.
        if (m_state.dest == Dest::FontTable && !m_fontName.isEmpty())
            endFont();
    }

    // Reads what follows a backslash, with m_at on the first character after it: a symbol, or a
    // word of letters with an optional number.
    void control()
    {
        if (m_at >= m_rtf.size())
            return;
        const char c = m_rtf.at(m_at);
        if (!isalpha(uchar(c))) {
            ++m_at;
            switch (c) {
            case '\'': {
                bool ok = false;
                // Two hex digits are one Windows-1251 byte: \'c0 is U+0410. At the end of the
                // input m_at may pass the size, which the size checks here and in read() allow
                // for.
                const int value = m_rtf.mid(m_at, 2).toInt(&ok, 16);
                m_at += 2;
                if (ok)
                    byte(uchar(value));
                break;
            }
            case '\\':
            case '{':
            case '}':
                byte(uchar(c));
                break;
            case '~':
                text(QString(QChar(0x00A0)));
                break;
            case '_':
                text(QStringLiteral("-"));
                break;
            case '*':
                // An optional destination: none of them is read here.
                m_state.dest = Dest::Skip;
                break;
            case '\r':
            case '\n':
                word("par", false, 0);
                break;
            default:
                break;
            }
            return;
        }
        const qsizetype start = m_at;
        // A word is cut at 32 letters; the rest of a longer one is read as text.
        while (m_at < m_rtf.size() && isalpha(uchar(m_rtf.at(m_at))) && m_at - start < 32)
            ++m_at;
        const QByteArray name = m_rtf.mid(start, m_at - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype digits = m_at;
        if (m_at < m_rtf.size() && m_rtf.at(m_at) == '-')
            ++m_at;
        // The limit counts the minus sign too. A number that does not fit an int, or a minus
        // without digits, leaves hasParam false and param 0.
        while (m_at < m_rtf.size() && isdigit(uchar(m_rtf.at(m_at))) && m_at - digits < 10)
            ++m_at;
        if (m_at > digits) {
            param = m_rtf.mid(digits, m_at - digits).toInt(&hasParam);
        }
        // One blank after the word belongs to it; a second one is text.
        if (m_at < m_rtf.size() && m_rtf.at(m_at) == ' ')
            ++m_at;
        word(name, hasParam, param);
    }

    void word(const QByteArray &name, bool hasParam, int param)
    {
        State &s = m_state;
        if (s.dest == Dest::Skip)
            return;
        if (s.dest == Dest::FontTable) {
            if (name == "f")
                m_fontNumber = param;
            return;
        }
        if (s.dest == Dest::ColorTable) {
            if (name == "red")
                m_color.setRed(qBound(0, param, 255));
            else if (name == "green")
                m_color.setGreen(qBound(0, param, 255));
            else if (name == "blue")
                m_color.setBlue(qBound(0, param, 255));
            return;
        }
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParam || param != 0;
        if (name == "par") {
            // The new paragraph takes over the alignment of the last one until \pard or another
            // alignment word changes it.
            m_cursor.insertBlock(m_cursor.blockFormat(), format());
        } else if (name == "line") {
            text(QString(QChar(QChar::LineSeparator)));
        } else if (name == "tab") {
            text(QStringLiteral("\t"));
        } else if (name == "b") {
            s.bold = on;
        } else if (name == "i") {
            s.italic = on;
        } else if (name == "ul") {
            s.underline = on;
        } else if (name == "ulnone") {
            s.underline = false;
        } else if (name == "plain") {
            s.bold = s.italic = s.underline = false;
            s.halfPoints = 24;
            s.font = 0;
            s.color = 0;
        } else if (name == "fs" && hasParam) {
            // Keeps the size between 1 and 1638 pt.
            s.halfPoints = qBound(2, param, 3276);
        } else if (name == "f" && hasParam) {
            s.font = param;
        } else if (name == "cf" && hasParam) {
            s.color = param;
        } else if (name == "pard") {
            align(Qt::AlignLeft);
        } else if (name == "ql") {
            align(Qt::AlignLeft);
        } else if (name == "qc") {
            align(Qt::AlignHCenter);
        } else if (name == "qr") {
            align(Qt::AlignRight);
        } else if (name == "qj") {
            align(Qt::AlignJustify);
        } else if (name == "uc" && hasParam) {
            s.ucSkip = qBound(0, param, 10);
        } else if (name == "u" && hasParam) {
            text(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
            m_skip = s.ucSkip;
        } else if (name == "object" || name == "pict") {
            // The placeholder has to be written first, as text() ignores everything once the
            // destination is Skip.
            text(m_placeholder);
            s.dest = Dest::Skip;
        } else if (name == "fonttbl") {
            s.dest = Dest::FontTable;
        } else if (name == "colortbl") {
            s.dest = Dest::ColorTable;
            m_color = QColor(0, 0, 0);
        } else if (skippedDestinations().contains(name)) {
            s.dest = Dest::Skip;
        }
    }

    void align(Qt::Alignment alignment)
    {
        QTextBlockFormat block = m_cursor.blockFormat();
        block.setAlignment(alignment);
        m_cursor.setBlockFormat(block);
    }

    void endFont()
    {
        m_fonts.insert(m_fontNumber, cp1251::decode(m_fontName).trimmed());
        m_fontName.clear();
    }

    void byte(uchar b)
    {
        switch (m_state.dest) {
        case Dest::Skip:
            return;
        case Dest::FontTable:
            if (b == ';')
                endFont();
            else
                m_fontName.append(char(b));
            return;
        case Dest::ColorTable:
            // Each ';' closes an entry, an empty one too: in ";\red255;" black becomes entry 0 and
            // red entry 1.
            if (b == ';') {
                m_colors.append(m_color);
                m_color = QColor(0, 0, 0);
            }
            return;
        case Dest::Text:
            text(cp1251::decode(QByteArrayView(reinterpret_cast<const char *>(&b), 1)));
            return;
        }
    }

    void text(const QString &t)
    {
        if (m_state.dest != Dest::Text)
            return;
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        m_cursor.insertText(t, format());
    }

    QTextCharFormat format() const
    {
        QTextCharFormat f;
        f.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(m_state.italic);
        f.setFontUnderline(m_state.underline);
        f.setFontPointSize(m_state.halfPoints / 2.0);
        if (m_fonts.contains(m_state.font))
            f.setFontFamilies({m_fonts.value(m_state.font)});
        // Entry 0 of the colour table is the automatic colour.
        if (m_state.color > 0 && m_state.color < m_colors.size())
            f.setForeground(m_colors.at(m_state.color));
        return f;
    }

    QTextCursor m_cursor;
    QString m_placeholder;
    QByteArray m_rtf;
    qsizetype m_at = 0;
    State m_state;
    std::vector<State> m_stack;
    // Open groups beyond kMaxDepth, whose states were not saved.
    int m_flattened = 0;
    int m_skip = 0;
    QHash<int, QString> m_fonts;
    int m_fontNumber = 0;
    QByteArray m_fontName;
    QList<QColor> m_colors;
    QColor m_color;
};

QByteArray escaped(const QString &text)
{
    QByteArray out;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out.append('\\').append(char(c));
        } else if (c == '\t') {
            // The blank ends the word and is read as part of it; without one, a letter that
            // follows would join the word.
            out.append("\\tab ");
        } else if (c == QChar::LineSeparator || c == '\n') {
            out.append("\\line ");
        } else if (c < 0x80) {
            out.append(char(c));
        } else if (const int b = cp1251::byteOf(c); b >= 0) {
            out.append(QStringLiteral("\\'%1").arg(b, 2, 16, QLatin1Char('0')).toLatin1());
        } else {
            out.append("\\u" + QByteArray::number(qint16(c)) + '?');
        }
    }
    return out;
}

} // namespace

void RtfToDocument(const QByteArray &rtf, QTextDocument &document, const QString &placeholder)
{
    Reader reader(document, placeholder);
    reader.read(rtf);
}

QByteArray DocumentToRtf(const QTextDocument &document)
{
    QStringList fonts;
    QList<QColor> colors;
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // \par stands between paragraphs, not after the last one, where it would add an empty
        // paragraph on reading.
        if (block != document.begin())
            body.append("\\par\n");
        body.append("\\pard");
        const Qt::Alignment a = block.blockFormat().alignment();
        body.append(a & Qt::AlignHCenter ? "\\qc" : a & Qt::AlignRight ? "\\qr" : a & Qt::AlignJustify ? "\\qj" : "\\ql");
        body.append(' ');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            // Each run is a group of its own, so its bold, colour and the rest end at '}' and need
            // no switching off.
            QByteArray run = "{";
            const QStringList families = f.fontFamilies().toStringList();
            if (!families.isEmpty()) {
                if (!fonts.contains(families.first()))
                    fonts.append(families.first());
                run.append("\\f" + QByteArray::number(fonts.indexOf(families.first())));
            }
            if (f.fontPointSize() > 0)
                run.append("\\fs" + QByteArray::number(qRound(f.fontPointSize() * 2)));
            if (f.fontWeight() >= QFont::Bold)
                run.append("\\b");
            if (f.fontItalic())
                run.append("\\i");
            if (f.fontUnderline())
                run.append("\\ul");
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor c = f.foreground().color();
                if (!colors.contains(c))
                    colors.append(c);
                // Plus one, because the leading ';' of the colour table makes an empty entry 0:
                // the first colour is \cf1.
                run.append("\\cf" + QByteArray::number(colors.indexOf(c) + 1));
            }
            // A blank ends the last control word; without one it would be text.
            if (run.size() > 1)
                run.append(' ');
            run.append(escaped(fragment.text())).append('}');
            body.append(run);
        }
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
    if (fonts.isEmpty())
        fonts.append(QStringLiteral("Arial"));
    for (int i = 0; i < fonts.size(); ++i)
        out.append("{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 " + escaped(fonts.at(i)) + ";}");
    out.append("}\n{\\colortbl;");
    for (const QColor &c : std::as_const(colors))
        out.append("\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                   QByteArray::number(c.blue()) + ';');
    out.append("}\n").append(body).append("\n}");
    return out;
}
