#include "platform/rtf/PictureDecode.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QHash>
#include <QIODevice>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace picture {

namespace {

int be16(QByteArrayView d, qsizetype at)
{
    return (uchar(d[at]) << 8) | uchar(d[at + 1]);
}

// The scans of a JPEG (its start-of-scan markers, each followed by its
// entropy-coded data) up to the end of the image, and whether the file ran
// out before that end.
struct JpegWalk
{
    int scans = 0;
    bool cut = false;
};

JpegWalk jpegWalk(QByteArrayView d)
{
    JpegWalk walk;
    if (d.size() < 4 || uchar(d[0]) != 0xFF || uchar(d[1]) != 0xD8)
        return walk;
    qsizetype i = 2;
    while (true) {
        if (i + 1 >= d.size()) {
            walk.cut = true;
            break;
        }
        if (uchar(d[i]) != 0xFF)
            break;
        const uchar marker = uchar(d[i + 1]);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0xD9)
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (i + 1 >= d.size()) {
            walk.cut = true;
            break;
        }
        const int length = be16(d, i);
        if (length < 2)
            break;
        i += length;
        if (marker != 0xDA)
            continue;
        ++walk.scans;
        // The scan's data runs to the next marker that is neither a
        // stuffed byte nor a restart.
        while (i + 1 < d.size()) {
            if (uchar(d[i]) == 0xFF) {
                const uchar next = uchar(d[i + 1]);
                if (next != 0 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                    break;
            }
            ++i;
        }
    }
    return walk;
}

// Whether a PNG's chunks run out before its end chunk.
bool pngCut(QByteArrayView d)
{
    qsizetype i = 8; // the signature
    while (i + 8 <= d.size()) {
        const qint64 length = (qint64(be16(d, i)) << 16) | be16(d, i + 2);
        if (d.sliced(i + 4, 4) == "IEND")
            return false;
        i += 12 + length; // length, type, data, check sum
    }
    return true;
}

// Whether a PNG's header says it is interlaced (seven passes).
bool pngInterlaced(QByteArrayView d)
{
    return d.size() > 28 && d.sliced(12, 4) == "IHDR" && d[28] != 0;
}

// The picture's bytes, given out until the deadline; past it, nothing, as
// if the file ended there, and the decoder's picture is not taken.
class DeadlineDevice : public QIODevice
{
public:
    DeadlineDevice(const QByteArray &data, std::chrono::milliseconds time) : m_data(data), m_deadline(time) {}

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool cut() const { return m_cut; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        if (m_deadline.hasExpired()) {
            m_cut = true;
            return -1;
        }
        const qint64 at = pos();
        const qint64 n = std::clamp<qint64>(m_data.size() - at, 0, max);
        if (n > 0)
            memcpy(out, m_data.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    QDeadlineTimer m_deadline;
    bool m_cut = false;
};

// The picture in 32 bits a pixel, so that smoothing mixes its colours
// rather than dithering them back into its palette.
QImage trueColour(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    }
}

// Decoded pictures by their bytes, the least recently used let go first.
class Store
{
public:
    std::optional<QImage> find(const QByteArray &key)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return std::nullopt;
        it->used = ++m_clock;
        return it->image;
    }

    void keep(const QByteArray &key, const QImage &image)
    {
        const qint64 bytes = image.sizeInBytes() + 64;
        if (bytes > StoreBudget)
            return;
        QMutexLocker lock(&m_mutex);
        if (m_entries.contains(key))
            return;
        while (!m_entries.isEmpty() && (m_bytes + bytes > StoreBudget || m_entries.size() >= kMaxEntries)) {
            const auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                                 [](const Entry &a, const Entry &b) { return a.used < b.used; });
            m_bytes -= oldest->bytes;
            m_entries.erase(oldest);
        }
        m_entries.insert(key, Entry{image, bytes, ++m_clock});
        m_bytes += bytes;
    }

private:
    struct Entry
    {
        QImage image; // null: refused
        qint64 bytes;
        quint64 used;
    };
    static constexpr qsizetype kMaxEntries = 4096;

    QMutex m_mutex;
    QHash<QByteArray, Entry> m_entries;
    qint64 m_bytes = 0;
    quint64 m_clock = 0;
};

Store &store()
{
    static Store s;
    return s;
}

QByteArray keyOf(const QByteArray &data, const QByteArray &format)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1) + format;
}

} // namespace

std::optional<Cost> Measure(const QByteArray &data, const QByteArray &format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    if (format.isEmpty())
        reader.setDecideFormatFromContent(true);
    Cost cost;
    cost.format = reader.format();
    cost.size = reader.size();
    if (cost.format.isEmpty() || !cost.size.isValid() || cost.size.isEmpty())
        return std::nullopt;
    const QImage::Format pixels = reader.imageFormat();
    const int bits =
        pixels == QImage::Format_Invalid ? 32 : std::max(32, int(QImage::toPixelFormat(pixels).bitsPerPixel()));
    cost.bytes = qint64(cost.size.width()) * cost.size.height() * (bits / 8);
    if (cost.format == "jpeg") {
        const JpegWalk walk = jpegWalk(data);
        cost.passes = std::max(1, walk.scans);
        cost.cut = walk.cut;
    } else if (cost.format == "png") {
        cost.passes = pngInterlaced(data) ? 7 : 1;
        cost.cut = pngCut(data);
    }
    return cost;
}

bool Within(const Cost &cost, const Limits &limits)
{
    return cost.bytes <= limits.bytes && cost.passes <= limits.passes && cost.pixelPasses() <= limits.pixelPasses;
}

QImage Decode(const QByteArray &data, const QByteArray &format, const Limits &limits, int maxWidth, Refusal *why)
{
    Refusal ignored;
    Refusal &refusal = why ? *why : ignored;
    refusal = Refusal::Unreadable;
    std::optional<Cost> cost = Measure(data, format);
    if (!cost)
        return {};
    const bool narrowed = maxWidth > 0 && cost->size.width() > maxWidth;
    QSize scaled;
    if (narrowed && cost->format == "jpeg") {
        // The decoder scales the blocks down by up to eight first: the
        // memory is that of the smaller picture.
        scaled = cost->size.scaled(maxWidth, cost->size.height(), Qt::KeepAspectRatio);
        int denominator = 1;
        while (denominator < 8 && cost->size.width() / (denominator * 2) >= maxWidth)
            denominator *= 2;
        cost->bytes = qint64(cost->size.width() / denominator + 1) * (cost->size.height() / denominator + 1) * 4;
    }
    if (!Within(*cost, limits)) {
        refusal = Refusal::Costly;
        return {};
    }
    // The decoder would fill in what is missing and complain on stderr.
    if (cost->cut) {
        refusal = Refusal::Cut;
        return {};
    }
    DeadlineDevice device(data, limits.time);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QImageReader reader(&device, cost->format);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    QImage image = reader.read();
    if (device.cut()) {
        refusal = Refusal::Costly;
        return {};
    }
    if (image.isNull())
        return {};
    refusal = Refusal::None;
    return narrowed ? Narrowed(image, maxWidth) : image;
}

QImage Narrowed(const QImage &image, int maxWidth)
{
    if (image.width() <= maxWidth)
        return image;
    return trueColour(image).scaledToWidth(maxWidth, Qt::SmoothTransformation);
}

QImage Load(const QByteArray &data, const QByteArray &format)
{
    const QByteArray key = keyOf(data, format);
    if (std::optional<QImage> kept = store().find(key))
        return *kept;
    const QImage image = Decode(data, format);
    store().keep(key, image);
    return image;
}

std::optional<QImage> Stored(const QByteArray &data, const QByteArray &format)
{
    return store().find(keyOf(data, format));
}

} // namespace picture
