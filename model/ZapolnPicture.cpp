// The picture of a filling on its own with its dimensions, stored with the
// filling's row of a saved order line.

#include "core/Messages.h"
#include "model/IzdPicture.h"
#include "model/QXIzd.h"
#include "model/QXZapoln.h"
#include "platform/wmf/WmfCanvas.h"
#include "platform/wmf/WmfWriter.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 Black = 0x000000;
constexpr quint32 White = 0xFFFFFF;
constexpr double OutOfRange = 1e9;

// NaN becomes the limit itself, so a size that is not a number is turned down by the range check
// in SavePictureToStream. Clamping comes before the conversion because 1e9 still fits an int,
// while converting a larger double could be undefined.
int r(double value)
{
    if (std::isnan(value))
        return int(OutOfRange);
    return int(std::nearbyint(std::clamp(value, -OutOfRange, OutOfRange)));
}

QPoint at(double x, double y)
{
    return QPoint(r(x), r(y));
}

void line(WmfCanvas &c, double x1, double y1, double x2, double y2)
{
    c.moveTo(at(x1, y1));
    c.lineTo(at(x2, y2));
}

// Positions of the dimensions along one axis: the filling's own and, with a
// glazing-bar layout, each bar joint's rounded position unless one lies
// closer than 1 to it; ascending.
QList<double> dimensionPositions(const QList<double> &own, double origin, bool withBars,
                                 const std::vector<std::unique_ptr<TQXRsklSoed>> &joints, bool alongX)
{
    QList<double> out;
    for (double p : own)
        out.append(p - origin);
    if (withBars) {
        for (const auto &joint : joints) {
            const double v = (alongX ? joint->x : joint->y) - origin;
            // The test runs against out, which already holds the bars added so far, so two bar
            // joints less than 1 apart give one dimension. With own positions 0 and 500, a bar at
            // 500.6 is dropped and one at 250.4 enters as 250.
            const bool near = std::any_of(out.cbegin(), out.cend(), [&](double p) { return std::fabs(p - v) < 1; });
            if (!near)
                out.append(std::nearbyint(v));
        }
    }
    // The drawing loops start at index 1 and rely on the lowest position being first.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

bool TQXZapoln::SavePictureToStream(QIODevice &stream, QString *error) const
{
    const double W = x_max - x_min;
    const double H = y_max - y_min;
    const int Wr = r(W);
    const int Hr = r(H);
    const QList<double> xs = dimensionPositions(pos_x, x_min, has_rskl, rskl_soeds, true);
    const QList<double> ys = dimensionPositions(pos_y, y_min, has_rskl, rskl_soeds, false);
    // The dimension rows take the text height of the product's picture.
    const int u = r(7 * (izd ? izd->picture.text_height : 0.0));
    // Every y position but the lowest takes a column u wide to the right, and every such x
    // position a row below. A shape 1000 wide with three y positions and u 70 needs 1140. Empty
    // lists count as no columns, not as minus one.
    const double width = double(std::max<qsizetype>(ys.size() - 1, 0)) * u + Wr;
    const double height = double(std::max<qsizetype>(xs.size() - 1, 0)) * u + Hr;

    const auto fail = [&](const QString &why) {
        if (error)
            *error = msgFormat(MsgId::ZapolnPictureNotWritten, why);
        return false;
    };
    // This has to precede the conversions to int below, which need values in range.
    if (!(width > 0 && height > 0 && width < OutOfRange && height < OutOfRange))
        return fail(msgFormat(MsgId::IzdPictureBadSize, FormatPictureNumber(width), FormatPictureNumber(height)));

    const double scale = FitPictureScale(int(width), int(height));
    const QSize extent(std::max(1, r(width * scale)), std::max(1, r(height * scale)));
    WmfWriter writer;
    if (!writer.setPlaceableHeader(QRect(QPoint(0, 0), extent), 96) || !writer.setMapMode(wmf::MmAnisotropic)
        || !writer.setWindowOrg(QPoint(0, 0)) || !writer.setWindowExt(extent))
        return fail(writer.errorString());
    WmfCanvas c(writer, scale);

    // The shape, filled with the front colour of the last layer.
    QList<QPoint> shape;
    // Model y grows upwards and picture y downwards, so y_max becomes the top edge at 0.
    for (const TCadPoint &p : glass_outline)
        shape.append(at(p.x - x_min, y_max - p.y));
    int fill = 0;
    if (!layers.isEmpty()) {
        const TQXSpr_Color &color = layers.last().color;
        fill = color.vid != 0 ? color.color_in : color.color;
    }
    c.pen = WmfCanvas::Pen();
    c.brush.color = quint32(fill) & 0xFFFFFF;
    if (!shape.isEmpty())
        c.polygon(shape);

    // The base point is its middle and dx, dy half of the base, so horizontal arrows pass dx as 0.
    // The current brush fills the head, which is why black is set before the first one of each
    // row.
    const auto triangle = [&](double tipX, double tipY, double baseX, double baseY, double dx, double dy) {
        c.polygon({at(tipX, tipY), at(baseX + dx, baseY + dy), at(baseX - dx, baseY - dy)});
    };
    const int fontHeight = r(0.85 * u);

    // Rows below the shape: each position's distances from both sides.
    for (qsizetype i = 1; i < xs.size(); ++i) {
        const double x = xs[i];
        c.font.faceName = "Arial";
        c.font.height = fontHeight;
        c.font.escapement = c.font.orientation = 0;
        c.brush.color = White;
        if (std::fabs(x) > 1) {
            const QString t = FormatPictureNumber(std::fabs(x));
            c.textOut(at(x / 2 - c.textWidth(t) / 2.0, H + (i - 0.1) * u - c.textHeight(t)), t);
        }
        if (std::fabs(W - x) > 1) {
            const QString t = FormatPictureNumber(std::fabs(W - x));
            // Each text is centred on its own stretch: with W 1000 and x 400 the label 400 sits at
            // 200 and the label 600 at 700.
            c.textOut(at(W / 2 + x / 2 - c.textWidth(t) / 2.0, H + (i - 0.1) * u - c.textHeight(t)), t);
        }
        c.brush.color = Black;
        line(c, 0, Hr, 0, Hr + i * u);
        line(c, r(x), Hr + (i - 1) * u, r(x), Hr + i * u);
        line(c, Wr, Hr, Wr, Hr + i * u);
        const int yL = r(H + (i - 0.05) * u);
        line(c, 0, yL, Wr, yL);
        const double side = 0.05 * u;
        triangle(0, yL, r(u / 2.0), yL, 0, side);
        triangle(Wr, yL, r(W - u / 2.0), yL, 0, side);
        if (x != 0)
            triangle(r(x), yL, r(x - u / 2.0), yL, 0, side);
        if (x != W)
            triangle(r(x), yL, r(x + u / 2.0), yL, 0, side);
    }

    // Columns right of the shape, texts running upwards.
    for (qsizetype i = 1; i < ys.size(); ++i) {
        const double y = ys[i];
        const int xL = r(W + (i - 0.05) * u);
        c.brush.color = White;
        c.font.faceName = "Arial";
        c.font.height = fontHeight;
        // The angle is in tenths of a degree, so this is a quarter turn.
        c.font.escapement = c.font.orientation = 900;
        {
            const QString t = FormatPictureNumber(y);
            // The turned text runs upwards from its anchor, so half its width is added below the
            // middle of the stretch. With H 800 and y 300 the label 300 is centred at 650 from the
            // top and the label 500 at 250.
            c.textOut(at(W + (i - 0.05) * u - c.textHeight(t), c.textWidth(t) / 2.0 + H - y / 2), t);
        }
        if (y != H) {
            const QString t = FormatPictureNumber(H - y);
            c.textOut(at(W + (i - 0.05) * u - c.textHeight(t), c.textWidth(t) / 2.0 + (H - y) / 2), t);
        }
        c.brush.color = Black;
        line(c, Wr + (i - 1) * u, 0, Wr + i * u, 0);
        line(c, Wr + (i - 1) * u, r(H - y), Wr + i * u, r(H - y));
        line(c, Wr + (i - 1) * u, Hr, Wr + i * u, Hr);
        line(c, xL, 0, xL, Hr);
        const double side = 0.05 * u;
        triangle(xL, 0, xL, r(u / 2.0), side, 0);
        triangle(xL, Hr, xL, r(H - u / 2.0), side, 0);
        if (y != H) {
            if (std::fabs(y - H) > 1)
                triangle(xL, r(H - y), xL, r(H - y - u / 2.0), side, 0);
            if (std::fabs(y) > 1)
                triangle(xL, r(H - y), xL, r(H - y + u / 2.0), side, 0);
        }
    }

    // Radius labels of the arc edges, at the outline point in the middle of
    // the edge; for the edge that runs past the end of the outline back to
    // its start, the middle is counted along that run.
    const qsizetype n = glass_outline.size();
    for (const TQXZapolnEdge &edge : edges) {
        if (edge.elem_r <= 0 || n == 0)
            continue;
        qsizetype index = 0;
        // From point 90 to point 10 of 100 the run covers 20 steps: (90 + 10 + 100) / 2 is 100,
        // which wraps to 0.
        if (edge.last_pt >= edge.first_pt)
            index = r(edge.first_pt / 2.0 + edge.last_pt / 2.0);
        else
            index = r((edge.first_pt + edge.last_pt + n) / 2.0) % n;
        if (index < 0 || index >= n)
            continue;
        const TCadPoint p = glass_outline[index];
        const QString t = QStringLiteral("R") + FormatPictureNumber(edge.glass_r, false);
        c.font.faceName = "Arial";
        c.font.height = fontHeight;
        c.font.escapement = c.font.orientation = 0;
        c.brush.color = White;
        c.pen = WmfCanvas::Pen();
        const double px = p.x - x_min;
        const double py = y_max - p.y;
        const int tw = c.textWidth(t);
        c.textOut(at(px - u - tw - 10, py + 0.1 * u), t);
        c.moveTo(at(px, py));
        c.lineTo(at(px - u, py + u));
        c.lineTo(at(px - u - tw - 20, py + u));
    }

    for (const auto &bar : rskl_elems)
        bar->DrawWmfAt(c, x_min, y_max);

    // Drawing errors are asked for once, after everything is drawn. The picture is complete in
    // memory before the stream is touched, so a failed drawing writes nothing; a short write
    // counts as failure but may leave some bytes behind.
    if (!c.ok())
        return fail(c.errorString());
    const QByteArray bytes = writer.data();
    if (stream.write(bytes) != bytes.size())
        return fail(stream.errorString());
    return true;
}
