#include "platform/rtf/RtfText.h"
#include "platform/rtf/PictureDecode.h"

#include "platform/text/Cp1251.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFontMetrics>
#include <QHash>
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
#include <QUrl>
#include <QVariant>

#include <array>
#include <cctype>
#include <climits>
#include <vector>

namespace {

// Groups deeper than this are read as part of the group around them.
constexpr int kMaxDepth = 100;

// No line is longer: a text with a longer word goes to lines anywhere.
constexpr qsizetype kLongWord = 1000;

// What the boxes shown for objects may take together; past it they are
// drawn at their caption's size.
constexpr qint64 kPlaceholderBudget = qint64(16) << 20;

// No font has a longer name, no instruction a longer text; no text needs
// more fonts or colours.
constexpr qsizetype kMaxFontName = 256;
constexpr qsizetype kMaxInstruction = 65536;
constexpr qsizetype kMaxFonts = 4096;
constexpr qsizetype kMaxColors = 4096;
// Each distinct picture shown costs a decoding, a resource and a box: a
// text of more is kept whole, the ones past these shown as Qt's mark of a
// missing image.
constexpr int kShownPictures = 1024;

enum class Dest { Text, Skip, FontTable, ColorTable, FieldInst };

// How a run of text looks. Text that looks the same goes into the document
// as one run.
struct Look
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24;
    int font = 0;
    int color = 0;
    // The instruction of the field whose result this is.
    QString field;

    bool operator==(const Look &) const = default;
};

struct State
{
    Dest dest = Dest::Text;
    Look look;
    int ucSkip = 1;
};

// The character of each Windows-1251 byte.
const std::array<char16_t, 256> &codePage()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            t[size_t(b)] = cp1251::decode(QByteArrayView(&c, 1)).at(0).unicode();
        }
        return t;
    }();
    return table;
}

// Groups kept whole: pictures, embedded objects, drawn shapes.
bool isKeptGroup(QByteArrayView name)
{
    return name == "pict" || name == "object" || name == "shppict" || name == "nonshppict" || name == "shp";
}

// One control word as it stands in the text.
struct Word
{
    QByteArrayView name;
    bool hasParam = false;
    int param = 0;
    qint64 wideParam = 0; // the parameter however large (at most ten digits)
};

// Reads the control word whose name starts at `i` (after the backslash) and
// the blank that ends it; `i` moves past them. Names are cut at 32 letters,
// parameters at ten digits.
Word controlWord(QByteArrayView rtf, qsizetype &i, qsizetype end)
{
    Word w;
    const qsizetype start = i;
    while (i < end && isalpha(uchar(rtf[i])) && i - start < 32)
        ++i;
    w.name = rtf.sliced(start, i - start);
    const qsizetype sign = i;
    const bool negative = i < end && rtf[i] == '-';
    if (negative)
        ++i;
    const qsizetype digits = i;
    qint64 value = 0;
    while (i < end && isdigit(uchar(rtf[i])) && i - sign < 10) {
        value = value * 10 + (rtf[i] - '0');
        ++i;
    }
    if (i > digits) {
        w.wideParam = negative ? -value : value;
        w.hasParam = w.wideParam >= INT_MIN && w.wideParam <= INT_MAX;
        if (w.hasParam)
            w.param = int(w.wideParam);
    } else {
        i = sign;
    }
    if (i < end && rtf[i] == ' ')
        ++i;
    return w;
}

// The position of the '}' that closes the group opened at `open`, or -1.
// Escaped braces and \binN data do not count.
qsizetype groupEnd(QByteArrayView rtf, qsizetype open)
{
    qsizetype depth = 0;
    for (qsizetype i = open; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            if (--depth == 0)
                return i;
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i < rtf.size() && !isalpha(uchar(rtf[i]))) {
                ++i;
                continue;
            }
            const Word w = controlWord(rtf, i, rtf.size());
            if (w.name == "bin" && w.wideParam > 0)
                i += qsizetype(qMin<qint64>(w.wideParam, rtf.size() - i));
        } else {
            ++i;
        }
    }
    return -1;
}

struct Picture
{
    QByteArray format; // "png" or "jpeg": data that can be drawn
    QByteArray data;
    // What drawing it takes, from its header; 0 when it cannot be drawn.
    qint64 bytes = 0;
    QSize pixels;
    int widthTwips = 0;
    int heightTwips = 0;
};

// The memory an image of that header takes drawn: four bytes a pixel at the
// least, more for deeper pixels.
qint64 drawnBytes(QImageReader &reader)
{
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return 0;
    const QImage::Format format = reader.imageFormat();
    const int bits = format == QImage::Format_Invalid ? 32 : qMax(32, int(QImage::toPixelFormat(format).bitsPerPixel()));
    return qint64(size.width()) * size.height() * (bits / 8);
}

// Reads the picture group opened at `open`: its data when it is PNG or JPEG,
// the memory it takes drawn, and the size it is meant to be shown at.
Picture readPicture(QByteArrayView rtf, qsizetype open)
{
    Picture picture;
    const qsizetype end = groupEnd(rtf, open);
    if (end < 0)
        return picture;
    QByteArray data;
    QByteArray hex;
    int scaleX = 100;
    int scaleY = 100;
    int depth = 0;
    for (qsizetype i = open; i < end;) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            --depth;
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i < end && !isalpha(uchar(rtf[i]))) {
                ++i;
                continue;
            }
            const Word w = controlWord(rtf, i, end);
            if (w.name == "bin" && w.wideParam > 0) {
                const qsizetype count = qsizetype(qMin<qint64>(w.wideParam, end - i));
                if (depth == 1)
                    data = rtf.sliced(i, count).toByteArray();
                i += count;
                continue;
            }
            if (depth != 1)
                continue;
            if (w.name == "pngblip")
                picture.format = "png";
            else if (w.name == "jpegblip")
                picture.format = "jpeg";
            else if (w.name == "picwgoal" && w.hasParam)
                picture.widthTwips = qBound(0, w.param, 1000000);
            else if (w.name == "pichgoal" && w.hasParam)
                picture.heightTwips = qBound(0, w.param, 1000000);
            else if (w.name == "picscalex" && w.hasParam)
                scaleX = qBound(1, w.param, 1000);
            else if (w.name == "picscaley" && w.hasParam)
                scaleY = qBound(1, w.param, 1000);
        } else {
            if (depth == 1 && isxdigit(uchar(c)))
                hex.append(c);
            ++i;
        }
    }
    picture.widthTwips = picture.widthTwips * scaleX / 100;
    picture.heightTwips = picture.heightTwips * scaleY / 100;
    if (picture.format.isEmpty())
        return picture;
    picture.data = data.isEmpty() ? QByteArray::fromHex(hex) : data;
    QBuffer buffer(&picture.data);
    QImageReader reader(&buffer, picture.format);
    picture.bytes = drawnBytes(reader);
    picture.pixels = reader.size();
    if (picture.bytes == 0)
        picture.format.clear();
    return picture;
}

// Null when the picture cannot be read or costs more to decode than a
// picture may; decoded once for the whole program.
QImage drawPicture(const Picture &picture)
{
    return picture::Load(picture.data, picture.format);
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
        if (picture.bytes > 0)
            return picture;
        if (!found) {
            first = picture;
            found = true;
        }
    }
    return first;
}

// The box shown for an object: the size it is meant to be shown at, at
// least its caption's.
QSize placeholderSize(const QString &caption, int widthTwips, int heightTwips)
{
    const QSize text = QFontMetrics(QFont()).size(Qt::TextSingleLine, caption) + QSize(12, 8);
    const int width = widthTwips > 0 ? qBound(text.width(), widthTwips / 15, 2000) : text.width();
    const int height = heightTwips > 0 ? qBound(text.height(), heightTwips / 15, 2000) : text.height();
    return QSize(width, height);
}

QImage placeholderImage(const QString &caption, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    painter.setFont(QFont());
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

// A name stands for one group in every document: a group is named by its
// bytes, so one pasted from another letterhead never takes the place of a
// different group of this one.
QString groupName(const QByteArray &group)
{
    return QStringLiteral("rtf-image:%1")
        .arg(QLatin1String(QCryptographicHash::hash(group, QCryptographicHash::Sha1).toHex()));
}

// The inline image of a kept group, shown as `image` (the picture drawn, or
// a box), its resource added to the document.
QTextImageFormat keptImage(QTextDocument &document, const QString &name, const QByteArray &group,
                           const Picture &picture, const QImage &image, bool drawn, const QString &placeholder)
{
    QTextImageFormat f;
    f.setName(name);
    f.setProperty(rtftext::RawGroup, group);
    if (!drawn) {
        f.setToolTip(placeholder);
    } else {
        if (picture.widthTwips > 0)
            f.setWidth(qBound(1.0, picture.widthTwips / 15.0, 10000.0));
        if (picture.heightTwips > 0)
            f.setHeight(qBound(1.0, picture.heightTwips / 15.0, 10000.0));
    }
    document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    return f;
}

// The inline image of a group past the ones a text shows: kept, not drawn.
QTextImageFormat unshownImage(const QString &name, const QByteArray &group, QSize size)
{
    QTextImageFormat f;
    f.setName(name);
    f.setProperty(rtftext::RawGroup, group);
    // Sized, so that laying it out looks for no image.
    f.setWidth(size.width());
    f.setHeight(size.height());
    return f;
}

// The inline image of a picture not decoded yet: an empty place of its size.
QTextImageFormat pendingImage(QTextDocument &document, const QString &name, const QByteArray &group,
                              const Picture &picture)
{
    QTextImageFormat f;
    f.setName(name);
    f.setProperty(rtftext::RawGroup, group);
    f.setWidth(qBound(1.0, picture.widthTwips > 0 ? picture.widthTwips / 15.0 : picture.pixels.width(), 10000.0));
    f.setHeight(qBound(1.0, picture.heightTwips > 0 ? picture.heightTwips / 15.0 : picture.pixels.height(), 10000.0));
    QImage empty(1, 1, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    document.addResource(QTextDocument::ImageResource, QUrl(name), empty);
    return f;
}

const QSet<QByteArray> &skippedDestinations()
{
    static const QSet<QByteArray> names = {
        "stylesheet", "info",      "listtable",  "listoverridetable", "rsidtbl", "generator", "xmlnstbl",
        "themedata",  "latentstyles", "datastore", "filetbl",          "revtbl",  "header",    "footer",
        "headerl",    "headerr",   "footerl",    "footerr",           "fldinst", "colorschememapping"};
    return names;
}

// Reads RTF into a document, or, without one, only weighs its pictures.
class Reader
{
public:
    Reader(QTextDocument *document, const QString &placeholder, rtftext::Decoding decoding = rtftext::Decoding::Now)
        : m_document(document), m_placeholder(placeholder), m_decoding(decoding)
    {
        if (m_document)
            m_cursor = QTextCursor(m_document);
    }

    void read(const QByteArray &rtf)
    {
        m_rtf = rtf;
        for (m_at = 0; m_at < m_rtf.size();) {
            const char c = m_rtf.at(m_at++);
            if (c == '{') {
                m_skip = 0;
                if (int(m_stack.size()) < kMaxDepth) {
                    m_stack.push_back(m_state);
                    m_groupStart.push_back(m_at - 1);
                    m_groupText.push_back(m_textCount);
                } else {
                    ++m_flattened;
                }
            } else if (c == '}') {
                m_skip = 0;
                if (m_flattened > 0) {
                    --m_flattened;
                } else if (!m_stack.empty()) {
                    endGroup();
                    popGroup();
                }
            } else if (c == '\\') {
                control();
            } else if (c != '\r' && c != '\n') {
                character(codePage()[uchar(c)]);
            }
        }
        flush();
    }

    // Every kept group by its image's name.
    QVariantHash groups;
    // What the different pictures declare they take drawn, all together,
    // and how many of them cost more to decode than a picture may.
    RtfPictureWeight declared;
    // The most characters the text has between two blanks.
    qsizetype longestWord = 0;

private:
    void popGroup()
    {
        m_state = m_stack.back();
        m_stack.pop_back();
        m_groupStart.pop_back();
        m_groupText.pop_back();
        if (m_instructionEnded) {
            // The instruction belongs to the field group around it, and so
            // to the field's result that follows.
            m_state.look.field = m_instruction.trimmed();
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
    bool keepGroup(QByteArrayView name)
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
        const QString name_ = groupName(group);
        m_at = end + 1;
        const bool seen = groups.contains(name_);
        groups.insert(name_, group);
        if (!m_document) {
            if (!seen)
                weigh(pictureIn(group));
            popGroup();
            return true;
        }
        // The blanks before the group's word belong to the group, not to
        // the text.
        m_pending.chop(qMin(m_pending.size(), m_textCount - m_groupText.back()));
        flush();
        if (!seen && m_shown < kShownPictures) {
            ++m_shown;
            show(name_, group);
        } else if (!seen) {
            m_formats.insert(name_, unshownImage(name_, group, placeholderSize(m_placeholder, 0, 0)));
        }
        m_cursor.insertImage(seen ? repeated(name_, group) : m_formats.value(name_));
        popGroup();
        return true;
    }

    void weigh(const Picture &picture)
    {
        declared.bytes += picture.bytes;
        if (picture.bytes == 0)
            return;
        const std::optional<picture::Cost> cost = picture::Measure(picture.data, picture.format);
        if (cost && !picture::Within(*cost, picture::Limits{}))
            ++declared.costly;
    }

    // Draws the group's picture while the budget lasts, else a box.
    void show(const QString &name, const QByteArray &group)
    {
        const Picture picture = pictureIn(group);
        QImage image;
        if (picture.bytes > 0 && picture.bytes <= rtftext::PictureBudget - m_drawnBytes) {
            m_drawnBytes += picture.bytes;
            if (m_decoding == rtftext::Decoding::StoredOnly) {
                const std::optional<QImage> stored = picture::Stored(picture.data, picture.format);
                if (!stored) {
                    // Not decoded yet: its place stays empty until it is.
                    const QTextImageFormat pending = pendingImage(*m_document, name, group, picture);
                    // Decoded later, it takes the memory of its size.
                    m_pictureBytes.insert(name, qint64(pending.width()) * qint64(pending.height()) * 4);
                    m_formats.insert(name, pending);
                    return;
                }
                image = *stored;
            } else {
                image = drawPicture(picture);
            }
        }
        const bool drawn = !image.isNull();
        if (!drawn)
            image = placeholder(picture.widthTwips, picture.heightTwips);
        m_pictureBytes.insert(name, image.sizeInBytes());
        m_formats.insert(name, keptImage(*m_document, name, group, picture, image, drawn, m_placeholder));
    }

    // Another place of a group placed before: Qt converts its picture again
    // there. Past their budget such places keep the group under a name of
    // no picture, sized as the smallest box.
    QTextImageFormat repeated(const QString &name, const QByteArray &group)
    {
        const QTextImageFormat format = m_formats.value(name);
        const qint64 bytes = m_pictureBytes.value(name);
        if (bytes <= rtftext::RepeatedPictureBudget - m_repeatedBytes) {
            m_repeatedBytes += bytes;
            return format;
        }
        const QString unshown = name + QStringLiteral("#unshown");
        groups.insert(unshown, group);
        return unshownImage(unshown, group, placeholderSize(m_placeholder, 0, 0));
    }

    // A box of that size, one for each size; past their budget, the
    // smallest.
    QImage placeholder(int widthTwips, int heightTwips)
    {
        const QSize size = placeholderSize(m_placeholder, widthTwips, heightTwips);
        if (const auto found = m_boxes.constFind(size); found != m_boxes.constEnd())
            return *found;
        if (qint64(size.width()) * size.height() * 4 > kPlaceholderBudget - m_boxBytes) {
            if (m_smallestBox.isNull())
                m_smallestBox = placeholderImage(m_placeholder, placeholderSize(m_placeholder, 0, 0));
            return m_smallestBox;
        }
        const QImage image = placeholderImage(m_placeholder, size);
        m_boxBytes += image.sizeInBytes();
        m_boxes.insert(size, image);
        return image;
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
                    character(codePage()[uchar(value)]);
                break;
            }
            case '\\':
            case '{':
            case '}':
                character(char16_t(c));
                break;
            case '~':
                character(0x00A0);
                break;
            case '_':
                character(u'-');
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
        const qsizetype wordStart = m_at - 1;
        const Word w = controlWord(m_rtf, m_at, m_rtf.size());
        if (w.name == "bin") {
            // Binary data is never text, whatever bytes it holds.
            if (w.wideParam > 0)
                m_at += qsizetype(qMin<qint64>(w.wideParam, m_rtf.size() - m_at));
            return;
        }
        if (isKeptGroup(w.name) && opensTextGroup(wordStart) && keepGroup(w.name))
            return;
        if (w.name == "fldinst" && opensTextGroup(wordStart)) {
            m_state.dest = Dest::FieldInst;
            m_instruction.clear();
            m_instructionDepth = m_stack.size();
            return;
        }
        word(w.name, w.hasParam, w.param);
    }

    void word(QByteArrayView name, bool hasParam, int param)
    {
        State &s = m_state;
        if (name == "u" && hasParam) {
            // A character outside the code page, followed by what readers
            // without Unicode show instead; in a link's instruction too.
            if (s.dest == Dest::Text || s.dest == Dest::FieldInst) {
                character(char16_t(param < 0 ? param + 65536 : param));
                m_skip = s.ucSkip;
            }
            return;
        }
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
        Look &look = s.look;
        const bool on = !hasParam || param != 0;
        if (name == "par") {
            m_word = 0;
            flushText();
            if (m_document)
                paragraph(look);
        } else if (name == "line") {
            lineBreak();
        } else if (name == "tab") {
            character(u'\t');
        } else if (name == "b") {
            look.bold = on;
        } else if (name == "i") {
            look.italic = on;
        } else if (name == "ul") {
            look.underline = on;
        } else if (name == "ulnone") {
            look.underline = false;
        } else if (name == "plain") {
            look.bold = look.italic = look.underline = false;
            look.halfPoints = 24;
            look.font = 0;
            look.color = 0;
        } else if (name == "fs" && hasParam) {
            look.halfPoints = qBound(2, param, 3276);
        } else if (name == "f" && hasParam) {
            look.font = param;
        } else if (name == "cf" && hasParam) {
            look.color = param;
        } else if (name == "pard" || name == "ql") {
            align(Qt::AlignLeft);
        } else if (name == "qc") {
            align(Qt::AlignHCenter);
        } else if (name == "qr") {
            align(Qt::AlignRight);
        } else if (name == "qj") {
            align(Qt::AlignJustify);
        } else if (name == "uc" && hasParam) {
            s.ucSkip = qBound(0, param, 10);
        } else if (name == "object" || name == "pict") {
            for (const QChar ch : std::as_const(m_placeholder))
                character(ch.unicode());
            s.dest = Dest::Skip;
        } else if (name == "fonttbl") {
            s.dest = Dest::FontTable;
        } else if (name == "colortbl") {
            s.dest = Dest::ColorTable;
            m_color = QColor(0, 0, 0);
        } else if (skippedDestinations().contains(name.toByteArray())) {
            s.dest = Dest::Skip;
        }
    }

    // A paragraph break: a block of its own, or past the first blocks a
    // line of the block (rtftext::ParagraphBreak). Breaks of one look and
    // alignment in a row go in together.
    void paragraph(const Look &look)
    {
        if (m_blocks < rtftext::PlainParagraphs || m_breaks + 1 >= rtftext::ParagraphsPerBlock) {
            flushBreaks();
            QTextBlockFormat block = m_cursor.blockFormat();
            block.setAlignment(m_alignment);
            block.clearProperty(rtftext::LineBreakBlock);
            m_cursor.insertBlock(block, charFormat(look));
            ++m_blocks;
            m_breaks = 0;
            m_openingBreak = -1;
            m_paragraphStart = m_cursor.position();
            return;
        }
        Look plain = look;
        plain.field.clear();
        QTextCharFormat format = charFormat(plain);
        format.setProperty(rtftext::ParagraphBreak, int(m_alignment));
        if (m_pendingBreaks > 0 && format != m_breakFormat)
            flushBreaks();
        m_breakFormat = format;
        ++m_pendingBreaks;
        ++m_breaks;
    }

    // A line break: a line of the block, or past the lines a block may hold
    // the start of a block that goes on with the paragraph.
    void lineBreak()
    {
        if (!m_document || m_skip > 0 || m_state.dest != Dest::Text) {
            character(QChar::LineSeparator);
            return;
        }
        if (m_breaks + 1 < rtftext::ParagraphsPerBlock) {
            character(QChar::LineSeparator);
            ++m_breaks;
            return;
        }
        flush();
        QTextBlockFormat block = m_cursor.blockFormat();
        block.setProperty(rtftext::LineBreakBlock, true);
        m_cursor.insertBlock(block, m_cursor.charFormat());
        ++m_blocks;
        m_breaks = 0;
    }

    void flushBreaks()
    {
        if (m_pendingBreaks == 0)
            return;
        m_cursor.insertText(QString(m_pendingBreaks, QChar::LineSeparator), m_breakFormat);
        m_openingBreak = m_cursor.position() - 1;
        m_pendingBreaks = 0;
    }

    void align(Qt::Alignment alignment)
    {
        if (!m_document)
            return;
        flushText();
        if (m_pendingBreaks > 0) {
            // The last break waiting opens this paragraph.
            if (alignment != m_alignment) {
                if (m_pendingBreaks > 1) {
                    --m_pendingBreaks;
                    flushBreaks();
                    m_pendingBreaks = 1;
                }
                m_breakFormat.setProperty(rtftext::ParagraphBreak, int(alignment));
            }
        } else if (m_openingBreak >= 0) {
            if (alignment != m_alignment) {
                QTextCursor opening(m_document);
                opening.setPosition(m_openingBreak);
                opening.setPosition(m_openingBreak + 1, QTextCursor::KeepAnchor);
                QTextCharFormat format;
                format.setProperty(rtftext::ParagraphBreak, int(alignment));
                opening.mergeCharFormat(format);
            }
        } else {
            // Every block of the paragraph, where its lines were cut into several.
            QTextCursor paragraph(m_document);
            paragraph.setPosition(m_paragraphStart);
            paragraph.setPosition(m_cursor.position(), QTextCursor::KeepAnchor);
            QTextBlockFormat block;
            block.setAlignment(alignment);
            paragraph.mergeBlockFormat(block);
        }
        m_alignment = alignment;
    }

    void endFont()
    {
        if (m_fonts.size() < kMaxFonts || m_fonts.contains(m_fontNumber))
            m_fonts.insert(m_fontNumber, m_fontName.trimmed());
        m_fontName.clear();
    }

    void character(char16_t c)
    {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        switch (m_state.dest) {
        case Dest::Skip:
            return;
        case Dest::FontTable:
            if (c == u';')
                endFont();
            else if (m_fontName.size() < kMaxFontName)
                m_fontName.append(QChar(c));
            return;
        case Dest::ColorTable:
            if (c == u';') {
                if (m_colors.size() < kMaxColors)
                    m_colors.append(m_color);
                m_color = QColor(0, 0, 0);
            }
            return;
        case Dest::FieldInst:
            if (m_instruction.size() < kMaxInstruction)
                m_instruction.append(QChar(c));
            return;
        case Dest::Text:
            if (!m_document)
                return;
            // Text goes in by runs: a character at a time would cost a
            // change of the document each.
            flushBreaks();
            if (!m_pending.isEmpty() && !(m_state.look == m_pendingLook))
                flushText();
            if (m_pending.isEmpty())
                m_pendingLook = m_state.look;
            m_pending.append(QChar(c));
            ++m_textCount;
            m_word = QChar::isSpace(c) ? 0 : m_word + 1;
            longestWord = qMax(longestWord, m_word);
            return;
        }
    }

    // What waits to go in: breaks or text (never both: text puts the breaks
    // before it in first).
    void flush()
    {
        flushBreaks();
        flushText();
    }

    void flushText()
    {
        if (!m_pending.isEmpty())
            m_cursor.insertText(m_pending, charFormat(m_pendingLook));
        m_pending.clear();
    }

    QTextCharFormat charFormat(const Look &look) const
    {
        QTextCharFormat f;
        f.setFontWeight(look.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(look.italic);
        f.setFontUnderline(look.underline);
        f.setFontPointSize(look.halfPoints / 2.0);
        if (const auto font = m_fonts.constFind(look.font); font != m_fonts.constEnd())
            f.setFontFamilies({*font});
        // Entry 0 of the colour table is the automatic colour.
        if (look.color > 0 && look.color < m_colors.size())
            f.setForeground(m_colors.at(look.color));
        if (!look.field.isEmpty()) {
            f.setProperty(rtftext::FieldInstruction, look.field);
            if (const QString link = linkOf(look.field); !link.isEmpty()) {
                f.setAnchor(true);
                f.setAnchorHref(link);
                f.setFontUnderline(true);
                if (!f.hasProperty(QTextFormat::ForegroundBrush))
                    f.setForeground(QColor(Qt::blue));
            }
        }
        return f;
    }

    QTextDocument *m_document;
    QTextCursor m_cursor;
    int m_shown = 0; // distinct groups shown
    // The blocks so far, the paragraph breaks kept as lines of the last one
    // (those waiting to go in counted), the breaks waiting and their format,
    // where the break opening the paragraph being read went in (-1 when it
    // opens a block or waits), and the paragraph's alignment.
    int m_blocks = 1;
    int m_breaks = 0;
    int m_pendingBreaks = 0;
    QTextCharFormat m_breakFormat;
    int m_openingBreak = -1;
    int m_paragraphStart = 0; // where the block opening the paragraph starts
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QString m_pending;
    Look m_pendingLook;
    QString m_placeholder;
    rtftext::Decoding m_decoding = rtftext::Decoding::Now;
    QByteArray m_rtf;
    qsizetype m_at = 0;
    State m_state;
    std::vector<State> m_stack;
    std::vector<qsizetype> m_groupStart;
    // The characters of text read before each group.
    std::vector<qsizetype> m_groupText;
    qsizetype m_textCount = 0;
    QString m_instruction;
    std::size_t m_instructionDepth = 0;
    bool m_instructionEnded = false;
    int m_flattened = 0;
    int m_skip = 0;
    qsizetype m_word = 0;
    QHash<int, QString> m_fonts;
    int m_fontNumber = 0;
    QString m_fontName;
    QList<QColor> m_colors;
    QColor m_color;
    // The image of each kept group shown so far, by name.
    QHash<QString, QTextImageFormat> m_formats;
    // The memory of each group's picture shown, by name, and what the places
    // after the first of their groups took of it.
    QHash<QString, qint64> m_pictureBytes;
    qint64 m_repeatedBytes = 0;
    qint64 m_drawnBytes = 0;
    QHash<QSize, QImage> m_boxes;
    qint64 m_boxBytes = 0;
    QImage m_smallestBox;
};

// Text in the code page, with \'hh for its upper half and \uN for what it
// lacks.
QByteArray escaped(const QString &text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size());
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
            out.append("\\'").append(hexDigits[b >> 4]).append(hexDigits[b & 15]);
        } else {
            out.append("\\u").append(QByteArray::number(qint16(c))).append('?');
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
    const QSize shown(qRound(format.width() > 0 ? format.width() : image.width()),
                      qRound(format.height() > 0 ? format.height() : image.height()));
    return RtfPictureGroup(png, "png", image.size(), shown);
}

// The control word a group opens with, after blanks and an optional \\*.
QByteArrayView firstWord(QByteArrayView group)
{
    if (group.size() < 2)
        return {};
    qsizetype i = 1;
    const auto blanks = [&] {
        while (i < group.size() && isspace(uchar(group[i])))
            ++i;
    };
    blanks();
    if (group.sliced(i).startsWith("\\*")) {
        i += 2;
        blanks();
    }
    if (i >= group.size() || group[i] != '\\')
        return {};
    ++i;
    const qsizetype start = i;
    while (i < group.size() && isalpha(uchar(group[i])))
        ++i;
    return group.sliced(start, i - start);
}

// Numbers the distinct entries of a table as they first come.
template <typename T>
class Table
{
public:
    int indexOf(const T &value)
    {
        const auto found = m_index.constFind(value);
        if (found != m_index.constEnd())
            return *found;
        m_index.insert(value, int(entries.size()));
        entries.append(value);
        return int(entries.size()) - 1;
    }

    QList<T> entries;

private:
    QHash<T, int> m_index;
};

} // namespace

void RtfToDocument(const QByteArray &rtf, QTextDocument &document, const QString &placeholder,
                   rtftext::Decoding decoding)
{
    // Read as one change: a change at a time would lay the paragraph out
    // again for each, which grows with the square of its length. Nothing of
    // the reading can be undone.
    const bool undo = document.isUndoRedoEnabled();
    document.clear();
    document.setUndoRedoEnabled(false);
    Reader reader(&document, placeholder, decoding);
    {
        QTextCursor change(&document);
        change.beginEditBlock();
        reader.read(rtf);
        change.endEditBlock();
    }
    document.setProperty(kGroupsProperty, reader.groups);
    // Breaking lines at words costs a layout time that grows with the square
    // of a word longer than a line; no letterhead has one that long.
    QTextOption lines = document.defaultTextOption();
    const QTextOption::WrapMode wrap =
        reader.longestWord > kLongWord ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (lines.wrapMode() != wrap) {
        lines.setWrapMode(wrap);
        document.setDefaultTextOption(lines);
    }
    document.setUndoRedoEnabled(undo);
    document.setModified(false);
}

RtfPictureWeight RtfPictures(const QByteArray &rtf)
{
    Reader reader(nullptr, QString());
    reader.read(rtf);
    return reader.declared;
}

qint64 RtfPictureBytes(const QByteArray &rtf)
{
    return RtfPictures(rtf).bytes;
}

QByteArray RtfPictureGroup(const QByteArray &data, const QByteArray &blip, QSize pixels, QSize shown)
{
    QByteArray out = "{\\pict\\" + blip + "blip\\picw" + QByteArray::number(pixels.width()) + "\\pich" +
                     QByteArray::number(pixels.height()) + "\\picwgoal" + QByteArray::number(shown.width() * 15) +
                     "\\pichgoal" + QByteArray::number(shown.height() * 15) + '\n';
    const QByteArray hex = data.toHex();
    out.reserve(out.size() + hex.size() + hex.size() / 128 + 2);
    for (qsizetype at = 0; at < hex.size(); at += 128)
        out.append(QByteArrayView(hex).sliced(at, qMin<qsizetype>(128, hex.size() - at))).append('\n');
    out.append('}');
    return out;
}

void InsertRtfGroup(QTextCursor &cursor, const QByteArray &group, const QString &placeholder)
{
    QTextDocument &document = *cursor.document();
    const QString name = groupName(group);
    const Picture picture = pictureIn(group);
    QImage image = picture.bytes > 0 ? drawPicture(picture) : QImage();
    const bool drawn = !image.isNull();
    if (!drawn)
        image = placeholderImage(placeholder, placeholderSize(placeholder, picture.widthTwips, picture.heightTwips));
    const QTextImageFormat format = keptImage(document, name, group, picture, image, drawn, placeholder);
    QVariantHash groups = document.property(kGroupsProperty).toHash();
    groups.insert(name, group);
    document.setProperty(kGroupsProperty, groups);
    cursor.insertImage(format);
}

QByteArray DocumentToRtf(const QTextDocument &document)
{
    Table<QString> fonts;
    Table<QRgb> colors;
    QByteArray body;
    // Where the last shape group written ends.
    qsizetype shapeEnd = -1;
    const auto openParagraph = [&body](Qt::Alignment a) {
        body.append("\\pard");
        body.append(a & Qt::AlignHCenter ? "\\qc" : a & Qt::AlignRight ? "\\qr" : a & Qt::AlignJustify ? "\\qj" : "\\ql");
        body.append(' ');
    };
    QString field;
    const auto closeField = [&] {
        if (!field.isEmpty())
            body.append("}}");
        field.clear();
    };
    const auto writeRun = [&](const QTextCharFormat &f, const QString &text) {
        const QString instruction = f.property(rtftext::FieldInstruction).toString();
        if (instruction != field) {
            closeField();
            if (!instruction.isEmpty())
                body.append("{\\field{\\*\\fldinst{" + escaped(instruction) + "}}{\\fldrslt ");
            field = instruction;
        }
        QByteArray run = "{";
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty())
            run.append("\\f" + QByteArray::number(fonts.indexOf(families.first())));
        if (f.fontPointSize() > 0)
            run.append("\\fs" + QByteArray::number(qRound(f.fontPointSize() * 2)));
        if (f.fontWeight() >= QFont::Bold)
            run.append("\\b");
        if (f.fontItalic())
            run.append("\\i");
        if (f.fontUnderline())
            run.append("\\ul");
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            run.append("\\cf" + QByteArray::number(colors.indexOf(f.foreground().color().rgb()) + 1));
        // A blank ends the last control word; without one it would be text.
        if (run.size() > 1)
            run.append(' ');
        run.append(escaped(text)).append('}');
        body.append(run);
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block == document.begin()) {
            openParagraph(block.blockFormat().alignment());
        } else if (block.blockFormat().hasProperty(rtftext::LineBreakBlock)) {
            body.append("\\line ");
        } else {
            body.append("\\par\n");
            openParagraph(block.blockFormat().alignment());
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            if (f.isImageFormat()) {
                closeField();
                const QByteArray image = imageGroup(document, f.toImageFormat());
                const QByteArrayView word = firstWord(image);
                // One group per image character: a copied picture is kept twice.
                for (const QChar ch : fragment.text()) {
                    if (ch != QChar::ObjectReplacementCharacter)
                        continue;
                    // A picture for readers without shapes right after a
                    // shape would be read as the shape's own.
                    if (word == "nonshppict" && body.size() == shapeEnd)
                        body.append("{}");
                    body.append(image);
                    if (word == "shppict")
                        shapeEnd = body.size();
                }
                continue;
            }
            if (!f.hasProperty(rtftext::ParagraphBreak)) {
                writeRun(f, fragment.text());
                continue;
            }
            // Paragraph breaks kept as lines, and what was typed among them.
            const QString text = fragment.text();
            qsizetype from = 0;
            for (qsizetype at = 0; at <= text.size(); ++at) {
                if (at < text.size() && text.at(at) != QChar::LineSeparator)
                    continue;
                if (at > from)
                    writeRun(f, text.mid(from, at - from));
                if (at < text.size()) {
                    closeField();
                    body.append("\\par\n");
                    openParagraph(Qt::Alignment(f.intProperty(rtftext::ParagraphBreak)));
                }
                from = at + 1;
            }
        }
        closeField();
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
    if (fonts.entries.isEmpty())
        fonts.indexOf(QStringLiteral("Arial"));
    for (int i = 0; i < fonts.entries.size(); ++i)
        out.append("{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 " + escaped(fonts.entries.at(i)) + ";}");
    out.append("}\n{\\colortbl;");
    for (const QRgb c : std::as_const(colors.entries))
        out.append("\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
                   QByteArray::number(qBlue(c)) + ';');
    out.append("}\n").append(body).append("\n}");
    return out;
}
