#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <chrono>
#include <optional>

// Pictures that come from outside (a letterhead's, a report's) are weighed
// by what decoding them costs before they are decoded. A header can declare
// a small picture that still keeps its decoder busy for minutes: a
// progressive JPEG decodes every one of its scans over the whole picture, an
// interlaced PNG makes seven passes. So the memory of the pixels, the passes
// times the pixels and, for what the bounds let through, a clock all have a
// bound, and a picture past one is not decoded.
namespace picture {

struct Cost
{
    QByteArray format; // "png", "jpeg", "bmp", ... as Qt reads it
    QSize size;
    qint64 bytes = 0; // memory drawn: four bytes a pixel at the least
    int passes = 1;   // JPEG scans, PNG interlace passes
    bool cut = false; // a JPEG or PNG that ends before its end marker
    qint64 pixelPasses() const { return qint64(size.width()) * size.height() * passes; }
};

// A pixel of a picture takes at least four bytes drawn.
constexpr qint64 MemoryBudget = qint64(64) << 20;

struct Limits
{
    qint64 bytes = MemoryBudget;
    // No encoder writes this many scans; a photo has about ten.
    int passes = 256;
    // Thirty-two passes over the largest picture the memory allows.
    qint64 pixelPasses = MemoryBudget / 4 * 32;
    std::chrono::milliseconds time{5000};
};

// What decoding costs, from the header and, for a JPEG, its markers (read
// without decoding, in time that grows with the file's length); nothing
// when Qt reads no picture in it. An empty format is found from the data.
std::optional<Cost> Measure(const QByteArray &data, const QByteArray &format = {});
bool Within(const Cost &cost, const Limits &limits);

// Why a picture was not decoded: a JPEG or PNG cut short (a copy or a
// download not finished) is not taken as far as it goes.
enum class Refusal { None, Unreadable, Costly, Cut };

// The picture decoded within the limits; null when it costs more, cannot be
// read or is not read within the limits' time (`why`, when given, says
// which). With `maxWidth`, a wider picture is narrowed to it in true colour
// (two-colour and palette pictures keep their colours); a JPEG is decoded
// at about that size.
QImage Decode(const QByteArray &data, const QByteArray &format = {}, const Limits &limits = {}, int maxWidth = 0,
              Refusal *why = nullptr);

// The picture narrowed to `maxWidth` when it is wider, smoothed in true
// colour.
QImage Narrowed(const QImage &image, int maxWidth);

// Decodes once per process with the default limits: a picture decoded (or
// refused) before comes from a store bounded by the memory of its pictures.
// Any thread may call these.
QImage Load(const QByteArray &data, const QByteArray &format = {});
// Only what the store holds, decoding nothing; nothing when the picture was
// never loaded (or has been let go).
std::optional<QImage> Stored(const QByteArray &data, const QByteArray &format = {});
// The memory the store may keep.
constexpr qint64 StoreBudget = qint64(192) << 20;

} // namespace picture
