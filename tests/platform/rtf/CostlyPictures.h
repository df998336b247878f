#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <cstdint>

// Pictures whose headers declare little and whose decoding costs much, and
// the largest pictures the program writes itself.
namespace costlypictures {

// The pixels of the image near that colour.
inline int pixelsNear(const QImage &image, QColor color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) + qAbs(c.blue() - color.blue()) < 48;
        }
    return n;
}

inline QByteArray encoded(const QImage &image, const char *format, bool progressive = false, int quality = -1)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.write(image);
    return data;
}

// A progressive JPEG of that size and colour whose last scan stands
// `repeats` more times: a few bytes each, a pass over the whole picture each
// to decode.
inline QByteArray repeatedScanJpeg(int width, int height, int repeats, QColor color = Qt::white)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    const QByteArray jpeg = encoded(image, "jpeg", true, 75);
    // The last scan runs from its marker to the end-of-image marker.
    const qsizetype lastScan = jpeg.lastIndexOf("\xFF\xDA");
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    return jpeg.left(end) + scan.repeated(repeats) + jpeg.mid(end);
}

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray length(4, 0);
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    const QByteArray body = QByteArray(type) + data;
    QByteArray crc(4, 0);
    qToBigEndian<quint32>(crc32(body), crc.data());
    return length + body + crc;
}

// An interlaced (Adam7) RGB PNG of one colour: seven passes to decode.
inline QByteArray interlacedPng(int width, int height, QColor color)
{
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const char pixel[3] = {char(color.red()), char(color.green()), char(color.blue())};
    QByteArray raw;
    for (const auto &p : passes) {
        const int w = (width - p[0] + p[2] - 1) / p[2];
        const int h = (height - p[1] + p[3] - 1) / p[3];
        if (w <= 0 || h <= 0)
            continue;
        QByteArray row(1, 0);
        for (int x = 0; x < w; ++x)
            row.append(pixel, 3);
        raw += row.repeated(h);
    }
    QByteArray header(13, 0);
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;  // bits a sample
    header[9] = 2;  // RGB
    header[12] = 1; // Adam7
    // qCompress puts the length before the zlib stream.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", qCompress(raw, 9).mid(4)) +
           pngChunk("IEND", {});
}

// The page a letterhead's picture is narrowed to: 718 pixels. The tallest
// picture of that width the memory budget of 64 MB takes.
constexpr int PageWidth = 718;
constexpr int TallestOnPage = int((qint64(64) << 20) / 4 / PageWidth);

// The largest pictures the program writes into a letterhead: the page's
// width and as tall as the budget allows, as PNG and as JPEG (quality 90).
inline QByteArray largestOwnPicture(const char *format)
{
    QImage image(PageWidth, TallestOnPage, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return encoded(image, format, false, qstrcmp(format, "jpeg") == 0 ? 90 : -1);
}

} // namespace costlypictures
