/*
 * Builds the product picture as metafile bytes, with helpers that format its numbers and place its
 * points. MakeIzdPicture stores the text sizes and Y0 in the product before the contours and the
 * sketch draw. PictureLevelShift and IzdPicturePoint read that state, so their results fit the
 * picture only once it is set. Points stay in model units up to the canvas, which is given the
 * fitting scale. Failures while drawing are read from the canvas at the end.
 */
#include "model/IzdPicture.h"

#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "model/IzdSketch.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QxCadGlShared.h"
#include "platform/wmf/WmfCanvas.h"
#include "platform/wmf/WmfWriter.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace {

// Far outside the metafile's range, so that the writer refuses the record
// instead of the conversion to int overflowing.
constexpr double OutOfRange = 1e9;

int pictureRound(double value)
{
    // Clamping lets NaN through and converting NaN to int is undefined, so it is given the refused
    // value here.
    if (std::isnan(value))
        return int(OutOfRange);
    return int(std::nearbyint(std::clamp(value, -OutOfRange, OutOfRange)));
}

QString grouped(const QString &digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A space goes in where the digits still to come are a multiple of three: 1234567 becomes
        // 1 234 567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.append(u' ');
        out.append(digits.at(i));
    }
    return out;
}

} // namespace

QString FormatPictureNumber(double value, bool grouping)
{
    // Adding 0 turns the negative zero of a small negative value into 0.
    const double tenths = std::nearbyint(value * 10) + 0.0;
    // Infinity, NaN and values that overflow when multiplied by ten have no digits to split, so
    // they take Qt's own text.
    if (!std::isfinite(tenths))
        return QString::number(value);
    // The sign is added back from tenths, since the whole part of -0.5 is 0 and would lose it.
    // 1234.56 gives tenths 12346, whole 1234 and decimal 6: 1 234,6.
    const double magnitude = std::fabs(tenths);
    const double whole = std::floor(magnitude / 10);
    const int decimal = int(magnitude - whole * 10);
    const QString digits = QString::number(whole, 'f', 0);
    QString text = tenths < 0 ? QStringLiteral("-") : QString();
    text += grouping ? grouped(digits) : digits;
    if (decimal != 0)
        text += u',' + QString::number(decimal);
    return text;
}

QString FormatPictureReal(double value)
{
    return QString::number(value + 0.0, 'g', 15).replace(u'.', u',');
}

int PictureLevelShift(const TQXIzd &izd)
{
    return Settings().CAD_LEVEL_LINE == 1 || Settings().CAD_LEVEL_LINE == 2 ? 2 * izd.picture.font_height : 0;
}

QPoint IzdPicturePoint(const TQXIzd &izd, double x, double y, int shift)
{
    // With Y0 1400 and shift 160, the model point (0, 1400) lands on (160, 160).
    return QPoint(pictureRound(x) + shift, pictureRound(izd.Y0 - y) + shift);
}

double FitPictureScale(int width, int height)
{
    const int larger = std::max(width, height);
    if (larger <= MaxPictureExtent)
        return 1;
    const double scale = double(MaxPictureExtent) / larger;
    WriteLogCode(u'I', msgFormat(MsgId::IzdPictureScaled, width, height, scale));
    return scale;
}

int PictureTextPercent(int razmerWmf)
{
    return razmerWmf == 0 ? 5 : razmerWmf;
}

double IzdPictureTextHeight(const TQXIzd &izd, int percent)
{
    const double extent = std::max(izd.maxX - izd.minX, izd.maxY - izd.minY);
    return RoundDec(1, RoundDec(1, extent / 1000) * percent);
}

QByteArray MakeIzdPicture(TQXIzd &izd, int dimMode, double dimTextHeightWmf, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = msgFormat(MsgId::IzdPictureNotWritten, why);
        return QByteArray();
    };

    izd.picture.text_height = dimTextHeightWmf;
    izd.picture.font_height = pictureRound(7 * dimTextHeightWmf);
    const int font = izd.picture.font_height;
    const bool levels = Settings().CAD_LEVEL_LINE == 1 || Settings().CAD_LEVEL_LINE == 2;
    const double a = levels ? font + 20 : 0;
    const double b = levels ? 2.0 * font : 0;
    izd.BuildRazmers(dimMode);
    // The row counts are read after BuildRazmers has built the chains. With level lines, font 80,
    // width 2000 and two rows, w is 100 + 2000 + 160 + 50 + 160 = 2470.
    const double w = std::nearbyint(a + std::fabs(izd.maxX - izd.minX) + double(font) * izd.rows_v + 50 + b);
    const double h = std::nearbyint(a + std::fabs(izd.maxY - izd.minY) + double(font) * izd.rows_h + 50 + b);
    izd.Y0 = izd.maxY;
    izd.picture.outline_colors = 0;
    // Negating the whole condition refuses NaN as well, and the bounds keep the conversions to int
    // below in range.
    if (!(w > 0 && h > 0 && w < OutOfRange && h < OutOfRange))
        return fail(msgFormat(MsgId::IzdPictureBadSize, FormatPictureNumber(w), FormatPictureNumber(h)));

    const int width = int(w);
    const int height = int(h);
    const double scale = FitPictureScale(width, height);
    // Scaling a long, thin picture could round its short side to 0, so each side keeps at least
    // one unit.
    const QSize extent(std::max(1, pictureRound(width * scale)), std::max(1, pictureRound(height * scale)));
    WmfWriter writer;
    if (!writer.setPlaceableHeader(QRect(QPoint(0, 0), extent), 96) || !writer.setMapMode(wmf::MmAnisotropic)
        || !writer.setWindowOrg(QPoint(0, 0)) || !writer.setWindowExt(extent))
        return fail(writer.errorString());

    WmfCanvas canvas(writer, scale);
    MetafileComment(canvas, QStringLiteral("IB"));
    for (size_t i = 0; i < izd.konturs.size(); ++i)
        izd.konturs[i]->DrawWmf(canvas, int(i));
    MetafileComment(canvas, QStringLiteral("IE"));
    canvas.pen = WmfCanvas::Pen();
    DrawIzdSketch(&izd, canvas, dimTextHeightWmf);
    if (!canvas.ok())
        return fail(canvas.errorString());
    return writer.data();
}

bool SaveIzdPicture(TQXIzd &izd, int dimMode, double dimTextHeightWmf, QIODevice &stream, QString *error)
{
    const QByteArray bytes = MakeIzdPicture(izd, dimMode, dimTextHeightWmf, error);
    if (bytes.isEmpty())
        return false;
    // A short write is a failure too; the stream's position is then not set back.
    if (stream.write(bytes) != bytes.size()) {
        if (error)
            *error = msgFormat(MsgId::IzdPictureNotWritten, stream.errorString());
        return false;
    }
    stream.seek(0);
    return true;
}
