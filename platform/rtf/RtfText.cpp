#include "platform/rtf/RtfText.h"

#include "platform/text/Cp1251.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <QHash>
#include <QVariant>
#include <QUrl>

#include <cctype>
#include <vector>

namespace {

// Groups deeper than this are read as part of the group around them.
constexpr int kMaxDepth = 100;

// A picture larger than this many pixels is not drawn (it is still kept).
constexpr qint64 kMaxPicturePixels = 40'000'000;

enum class Dest { Text, Skip, FontTable, ColorTable, FieldInst };

struct State
{
    Dest dest = Dest::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24;
    int font = 0;
    int color = 0;
    int ucSkip = 1;
    // The instruction of the field whose result is being read.
    QString field;
};

// Groups kept whole: pictures, embedded objects, drawn shapes.
bool isKeptGroup(const QByteArray &name)
{
    return name == "pict" || name == "object" || name == "shppict" || name == "nonshppict" || name == "shp";
}

// The position of the '}' that closes the group opened at `open`, or -1.
// Escaped braces and \binN data do not count.
qsizetype groupEnd(const QByteArray &rtf, qsizetype open)
{
    qsizetype depth = 0;
    for (qsizetype i = open; i < rtf.size();) {
        const char c = rtf.at(i);
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            if (--depth == 0)
                return i;
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i < rtf.size() && !isalpha(uchar(rtf.at(i)))) {
                ++i;
                continue;
            }
            const qsizetype start = i;
            while (i < rtf.size() && isalpha(uchar(rtf.at(i))))
                ++i;
            const bool bin = rtf.mid(start, i - start) == "bin";
            const qsizetype digits = i;
            while (i < rtf.size() && isdigit(uchar(rtf.at(i))) && i - digits < 10)
                ++i;
            const qint64 count = bin ? rtf.mid(digits, i - digits).toLongLong() : 0;
            if (i < rtf.size() && rtf.at(i) == ' ')
                ++i;
            i += qsizetype(qMin<qint64>(count, rtf.size() - i));
        } else {
            ++i;
        }
    }
    return -1;
}

struct Picture
{
    QImage image;
    int widthTwips = 0;
    int heightTwips = 0;
};

// Reads the picture group opened at `open`: its data when it is PNG or JPEG,
// and the size it is meant to be shown at.
Picture readPicture(const QByteArray &rtf, qsizetype open)
{
    Picture picture;
    const qsizetype end = groupEnd(rtf, open);
    if (end < 0)
        return picture;
    QByteArray format;
    QByteArray data;
    QByteArray hex;
    int scaleX = 100;
    int scaleY = 100;
    int depth = 0;
    for (qsizetype i = open; i < end;) {
        const char c = rtf.at(i);
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            --depth;
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i < end && !isalpha(uchar(rtf.at(i)))) {
                ++i;
                continue;
            }
            const qsizetype start = i;
            while (i < end && isalpha(uchar(rtf.at(i))) && i - start < 32)
                ++i;
            const QByteArray name = rtf.mid(start, i - start);
            const qsizetype digits = i;
            if (i < end && rtf.at(i) == '-')
                ++i;
            while (i < end && isdigit(uchar(rtf.at(i))) && i - digits < 10)
                ++i;
            bool ok = false;
            const qint64 param = rtf.mid(digits, i - digits).toLongLong(&ok);
            if (i < end && rtf.at(i) == ' ')
                ++i;
            if (depth != 1)
                continue;
            if (name == "pngblip")
                format = "png";
            else if (name == "jpegblip")
                format = "jpeg";
            else if (name == "picwgoal" && ok)
                picture.widthTwips = int(qBound(qint64(0), param, qint64(1000000)));
            else if (name == "pichgoal" && ok)
                picture.heightTwips = int(qBound(qint64(0), param, qint64(1000000)));
            else if (name == "picscalex" && ok)
                scaleX = int(qBound(qint64(1), param, qint64(1000)));
            else if (name == "picscaley" && ok)
                scaleY = int(qBound(qint64(1), param, qint64(1000)));
            else if (name == "bin" && ok && param > 0) {
                const qsizetype count = qsizetype(qMin<qint64>(param, end - i));
                data = rtf.mid(i, count);
                i += count;
            }
        } else {
            if (depth == 1 && isxdigit(uchar(c)))
                hex.append(c);
            ++i;
        }
    }
    picture.widthTwips = picture.widthTwips * scaleX / 100;
    picture.heightTwips = picture.heightTwips * scaleY / 100;
    if (format.isEmpty())
        return picture;
    if (data.isEmpty())
        data = QByteArray::fromHex(hex);
    QBuffer buffer(&data);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() <= kMaxPicturePixels)
        picture.image = reader.read();
    return picture;
}

// The picture a kept group shows: its own, or the first drawable one inside
// it (an object's result, a shape's picture).
Picture pictureIn(const QByteArray &group)
{
    Picture first;
    bool found = false;
    int tried = 0;
    for (qsizetype at = group.indexOf("{\\pict"); at >= 0 && tried < 8; at = group.indexOf("{\\pict", at + 1)) {
        const qsizetype after = at + 6;
        if (after < group.size() && isalpha(uchar(group.at(after))))
            continue;
        ++tried;
        Picture picture = readPicture(group, at);
        if (!picture.image.isNull())
            return picture;
        if (!found) {
            first = picture;
            found = true;
        }
    }
    return first;
}

QImage placeholderImage(const QString &caption, int widthTwips, int heightTwips)
{
    const QFont font;
    const QFontMetrics metrics(font);
    const QSize text = metrics.size(Qt::TextSingleLine, caption) + QSize(12, 8);
    const int width = widthTwips > 0 ? qBound(text.width(), widthTwips / 15, 2000) : text.width();
    const int height = heightTwips > 0 ? qBound(text.height(), heightTwips / 15, 2000) : text.height();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, caption);
    return image;
}

// The address a field instruction links to, or empty when it is no link.
QString linkOf(const QString &instruction)
{
    const QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QString rest = text.mid(9).trimmed();
    QString anchor;
    QString address;
    while (!rest.isEmpty()) {
        bool isSwitch = false;
        bool isAnchor = false;
        if (rest.startsWith(QLatin1Char('\\'))) {
            const QString sw = rest.left(2);
            rest = rest.mid(2).trimmed();
            isSwitch = true;
            isAnchor = sw == QLatin1String("\\l");
            if (!isAnchor && !rest.startsWith(QLatin1Char('"')))
                continue;
        }
        QString value;
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
            value = close < 0 ? rest.mid(1) : rest.mid(1, close - 1);
            rest = close < 0 ? QString() : rest.mid(close + 1).trimmed();
        } else {
            const qsizetype blank = rest.indexOf(QLatin1Char(' '));
            value = blank < 0 ? rest : rest.left(blank);
            rest = blank < 0 ? QString() : rest.mid(blank + 1).trimmed();
        }
        if (isAnchor)
            anchor = value;
        else if (!isSwitch && address.isEmpty())
            address = value;
    }
    if (!anchor.isEmpty())
        address += QLatin1Char('#') + anchor;
    return address;
}

// The document's property that holds its kept groups by image name.
constexpr char kGroupsProperty[] = "rtfKeptGroups";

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
        document.clear();
        m_cursor = QTextCursor(&document);
    }

    void read(const QByteArray &rtf)
    {
        m_rtf = rtf;
        for (m_at = 0; m_at < m_rtf.size();) {
            const char c = m_rtf.at(m_at++);
            if (c == '{') {
                if (int(m_stack.size()) < kMaxDepth) {
                    m_stack.push_back(m_state);
                    m_groupStart.push_back(m_at - 1);
                } else {
                    ++m_flattened;
                }
            } else if (c == '}') {
                if (m_flattened > 0) {
                    --m_flattened;
                } else if (!m_stack.empty()) {
                    endGroup();
                    popGroup();
                }
            } else if (c == '\\') {
                control();
            } else if (c != '\r' && c != '\n') {
                byte(uchar(c));
            }
        }
        flush();
    }

private:
    void popGroup()
    {
        m_state = m_stack.back();
        m_stack.pop_back();
        m_groupStart.pop_back();
        if (m_instructionEnded) {
            // The instruction belongs to the field group around it, and so
            // to the field's result that follows.
            m_state.field = cp1251::decode(m_instruction).trimmed();
            m_instruction.clear();
            m_instructionEnded = false;
        }
    }

    void endGroup()
    {
        // A font's name ends with its group even without the ';'.
        if (m_state.dest == Dest::FontTable && !m_fontName.isEmpty())
            endFont();
        if (m_state.dest == Dest::FieldInst && m_stack.size() == m_instructionDepth)
            m_instructionEnded = true;
    }

    // Whether the control word at `word` is the first thing in its group
    // (after an optional \*) and that group sits in the text.
    bool opensTextGroup(qsizetype word) const
    {
        if (m_flattened > 0 || m_stack.empty() || m_stack.back().dest != Dest::Text)
            return false;
        // Only a few blanks can stand before it.
        if (word - m_groupStart.back() > 64)
            return false;
        QByteArray before = m_rtf.mid(m_groupStart.back() + 1, word - m_groupStart.back() - 1);
        before.replace("\\*", "");
        return before.trimmed().isEmpty();
    }

    // Keeps the group around the control word just read as one inline
    // image; false when the group never ends.
    bool keepGroup(const QByteArray &name)
    {
        const qsizetype open = m_groupStart.back();
        qsizetype end = groupEnd(m_rtf, open);
        if (end < 0) {
            // Nothing after it is text: the rest of the input is inside it.
            m_state.dest = Dest::Skip;
            return false;
        }
        if (name == "shppict") {
            // The picture for readers without shapes goes with it.
            qsizetype next = end + 1;
            while (next < m_rtf.size() && isspace(uchar(m_rtf.at(next))))
                ++next;
            static const QByteArray fallback = "{\\nonshppict";
            if (m_rtf.mid(next, fallback.size()) == fallback && !(next + fallback.size() < m_rtf.size() && isalpha(uchar(m_rtf.at(next + fallback.size()))))) {
                if (const qsizetype fallbackEnd = groupEnd(m_rtf, next); fallbackEnd >= 0)
                    end = fallbackEnd;
            }
        }
        const QByteArray group = m_rtf.mid(open, end + 1 - open);
        const Picture picture = pictureIn(group);
        QImage image = picture.image;
        QTextImageFormat f;
        // Named by its bytes: a name stands for one group in every document,
        // so one pasted from another letterhead never takes the place of a
        // different group of this one.
        f.setName(QStringLiteral("rtf-image:%1")
                      .arg(QLatin1String(QCryptographicHash::hash(group, QCryptographicHash::Sha1).toHex())));
        f.setProperty(rtftext::RawGroup, group);
        m_groups.insert(f.name(), group);
        if (image.isNull()) {
            image = placeholderImage(m_placeholder, picture.widthTwips, picture.heightTwips);
            f.setToolTip(m_placeholder);
        } else {
            if (picture.widthTwips > 0)
                f.setWidth(qBound(1.0, picture.widthTwips / 15.0, 10000.0));
            if (picture.heightTwips > 0)
                f.setHeight(qBound(1.0, picture.heightTwips / 15.0, 10000.0));
        }
        flush();
        m_cursor.document()->addResource(QTextDocument::ImageResource, QUrl(f.name()), image);
        m_cursor.insertImage(f);
        m_at = end + 1;
        popGroup();
        return true;
    }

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
        const qsizetype wordStart = m_at - 1;
        while (m_at < m_rtf.size() && isalpha(uchar(m_rtf.at(m_at))) && m_at - start < 32)
            ++m_at;
        const QByteArray name = m_rtf.mid(start, m_at - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype digits = m_at;
        if (m_at < m_rtf.size() && m_rtf.at(m_at) == '-')
            ++m_at;
        while (m_at < m_rtf.size() && isdigit(uchar(m_rtf.at(m_at))) && m_at - digits < 10)
            ++m_at;
        if (m_at > digits) {
            param = m_rtf.mid(digits, m_at - digits).toInt(&hasParam);
        }
        if (m_at < m_rtf.size() && m_rtf.at(m_at) == ' ')
            ++m_at;
        if (name == "bin") {
            // Binary data is never text, whatever bytes it holds.
            if (hasParam && param > 0)
                m_at += qMin<qsizetype>(param, m_rtf.size() - m_at);
            return;
        }
        if (isKeptGroup(name) && opensTextGroup(wordStart) && keepGroup(name))
            return;
        if (name == "fldinst" && opensTextGroup(wordStart)) {
            m_state.dest = Dest::FieldInst;
            m_instruction.clear();
            m_instructionDepth = m_stack.size();
            return;
        }
        word(name, hasParam, param);
    }

    void word(const QByteArray &name, bool hasParam, int param)
    {
        State &s = m_state;
        if (s.dest == Dest::Skip || s.dest == Dest::FieldInst)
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
        const bool on = !hasParam || param != 0;
        if (name == "par") {
            flush();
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
        flush();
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
            if (b == ';') {
                m_colors.append(m_color);
                m_color = QColor(0, 0, 0);
            }
            return;
        case Dest::FieldInst:
            if (m_instruction.size() < 65536)
                m_instruction.append(char(b));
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
        // Text goes in by runs: a character at a time would lay the
        // paragraph out again for every one.
        const QTextCharFormat f = format();
        if (!m_pending.isEmpty() && f != m_pendingFormat)
            flush();
        m_pendingFormat = f;
        m_pending += t;
    }

    void flush()
    {
        if (!m_pending.isEmpty())
            m_cursor.insertText(m_pending, m_pendingFormat);
        m_pending.clear();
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
        if (!m_state.field.isEmpty()) {
            f.setProperty(rtftext::FieldInstruction, m_state.field);
            if (const QString link = linkOf(m_state.field); !link.isEmpty()) {
                f.setAnchor(true);
                f.setAnchorHref(link);
                f.setFontUnderline(true);
                if (!f.hasProperty(QTextFormat::ForegroundBrush))
                    f.setForeground(QColor(Qt::blue));
            }
        }
        return f;
    }

public:
    // Every kept group by its image's name.
    QVariantHash m_groups;

private:
    QTextCursor m_cursor;
    QString m_pending;
    QTextCharFormat m_pendingFormat;
    QString m_placeholder;
    QByteArray m_rtf;
    qsizetype m_at = 0;
    State m_state;
    std::vector<State> m_stack;
    std::vector<qsizetype> m_groupStart;
    QByteArray m_instruction;
    std::size_t m_instructionDepth = 0;
    bool m_instructionEnded = false;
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

// The group an inline image is written as: the one it was read from, or a
// PNG picture of an image put in by hand.
QByteArray imageGroup(const QTextDocument &document, const QTextImageFormat &format)
{
    if (format.hasProperty(rtftext::RawGroup))
        return format.property(rtftext::RawGroup).toByteArray();
    // Copied and pasted in the editor, a kept group comes back by its name.
    if (const QVariant group = document.property(kGroupsProperty).toHash().value(format.name()); group.isValid())
        return group.toByteArray();
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image = resource.value<QImage>();
    if (image.isNull())
        image = resource.value<QPixmap>().toImage();
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    const double width = format.width() > 0 ? format.width() : image.width();
    const double height = format.height() > 0 ? format.height() : image.height();
    QByteArray out = "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
                     QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(qRound(width * 15)) +
                     "\\pichgoal" + QByteArray::number(qRound(height * 15)) + '\n';
    const QByteArray hex = png.toHex();
    for (qsizetype at = 0; at < hex.size(); at += 128)
        out.append(hex.mid(at, 128)).append('\n');
    out.append('}');
    return out;
}

} // namespace

void RtfToDocument(const QByteArray &rtf, QTextDocument &document, const QString &placeholder)
{
    Reader reader(document, placeholder);
    reader.read(rtf);
    document.setProperty(kGroupsProperty, reader.m_groups);
}

QByteArray DocumentToRtf(const QTextDocument &document)
{
    QStringList fonts;
    QList<QColor> colors;
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            body.append("\\par\n");
        body.append("\\pard");
        const Qt::Alignment a = block.blockFormat().alignment();
        body.append(a & Qt::AlignHCenter ? "\\qc" : a & Qt::AlignRight ? "\\qr" : a & Qt::AlignJustify ? "\\qj" : "\\ql");
        body.append(' ');
        QString field;
        const auto closeField = [&] {
            if (!field.isEmpty())
                body.append("}}");
            field.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            if (f.isImageFormat()) {
                closeField();
                const QByteArray image = imageGroup(document, f.toImageFormat());
                // One group per image character: a copied picture is kept twice.
                for (const QChar ch : fragment.text())
                    if (ch == QChar::ObjectReplacementCharacter)
                        body.append(image);
                continue;
            }
            const QString instruction = f.property(rtftext::FieldInstruction).toString();
            if (instruction != field) {
                closeField();
                if (!instruction.isEmpty())
                    body.append("{\\field{\\*\\fldinst{" + escaped(instruction) + "}}{\\fldrslt ");
                field = instruction;
            }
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
                run.append("\\cf" + QByteArray::number(colors.indexOf(c) + 1));
            }
            // A blank ends the last control word; without one it would be text.
            if (run.size() > 1)
                run.append(' ');
            run.append(escaped(fragment.text())).append('}');
            body.append(run);
        }
        closeField();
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
