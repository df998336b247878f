#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

// Letterhead texts and what the tests read out of them.
namespace rtfsamples {

// Every inline image of the document, once for each time it stands there.
inline QList<QTextImageFormat> imagesOf(const QTextDocument &doc)
{
    QList<QTextImageFormat> out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    out.append(it.fragment().charFormat().toImageFormat());
    return out;
}

// The images drawn as pictures (a box for an object has a tooltip).
inline int drawnImages(const QTextDocument &doc)
{
    int drawn = 0;
    for (const QTextImageFormat &image : imagesOf(doc))
        drawn += image.toolTip().isEmpty() ? 1 : 0;
    return drawn;
}

// The picture, object and shape groups of an RTF text in order, each with
// its bytes (a shape picture together with its fallback picture).
inline QList<QByteArray> keptGroups(const QByteArray &rtf)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < rtf.size(); ++at) {
        if (rtf.at(at) != '{')
            continue;
        const QByteArray head = rtf.mid(at, 14);
        if (!(head.startsWith("{\\pict") || head.startsWith("{\\object") || head.startsWith("{\\*\\shppict") ||
              head.startsWith("{\\nonshppict")))
            continue;
        int depth = 0;
        qsizetype end = at;
        for (; end < rtf.size(); ++end) {
            if (rtf.at(end) == '\\') {
                // Binary data is skipped whole.
                if (rtf.mid(end + 1, 3) == "bin") {
                    qsizetype digits = end + 4;
                    while (digits < rtf.size() && isdigit(uchar(rtf.at(digits))))
                        ++digits;
                    end = digits - 1 + rtf.mid(end + 4, digits - end - 4).toLongLong();
                }
                ++end;
                continue;
            }
            if (rtf.at(end) == '{')
                ++depth;
            else if (rtf.at(end) == '}' && --depth == 0)
                break;
        }
        out.append(rtf.mid(at, end + 1 - at));
        at = end;
    }
    return out;
}

inline QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray pngHex(int width, int height, QColor color = QColor(10, 120, 200))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return png(image).toHex();
}

// A letterhead as a word processor writes it: a picture, an embedded object
// (shown by a metafile), a link, and text around them.
inline QByteArray letterhead()
{
    return "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}"
           "{\\colortbl ;\\red0\\green0\\blue255;}\n"
           "\\pard\\qc\\f0\\fs24 \\'ce\\'ce\\'ce {\\pict\\pngblip\\picw4\\pich3\\picwgoal900\\pichgoal675\n" +
           pngHex(4, 3) +
           "\n} \\'ce\\'ea\\'ed\\'e0\\par\n"
           "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw600\\objh300{\\*\\objdata 01050000\n"
           "020000000f000000}{\\result{\\pict\\wmetafile8\\picw10\\pich10\\picwgoal600\\pichgoal300 0100090000}}}"
           " \\'f2\\'e5\\'eb.\\par\n"
           "{\\field{\\*\\fldinst{HYPERLINK \"http://okna.example/kontakty\"}}{\\fldrslt{\\ul\\cf1 okna.example}}} end\n}";
}

// Ten different pictures of 5,600 by 5,600 pixels in 600 KB of text: drawn,
// they would take more than a gigabyte.
inline QByteArray tenLargePictures()
{
    static const QByteArray rtf = [] {
        QImage image(5600, 5600, QImage::Format_Grayscale8);
        image.fill(0);
        const QByteArray hex = png(image).toHex();
        QByteArray out = "{\\rtf1\\ansi \\'c1\\'eb\\'e0\\'ed\\'ea ";
        // The same pixels, each time meant for another size: ten groups.
        for (int i = 0; i < 10; ++i)
            out += "{\\pict\\pngblip\\picw5600\\pich5600\\picwgoal" + QByteArray::number(3000 + i) + "\\pichgoal3000\n" +
                   hex + "}";
        return out + "}";
    }();
    return rtf;
}

} // namespace rtfsamples
