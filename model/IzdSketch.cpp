/*
 * Draws level lines and dimension chains round a product onto a metafile canvas. DrawIzdSketch
 * sets the font and colours, derives the text height and the shift s that makes room for level
 * lines, then drives a Sketch: level lines if asked for, then the horizontal and vertical chains.
 * Sketch takes its heights and widths from the contours without a parent and from elements ending
 * in T joints. The canvas's font and brush are shared state that the helpers switch as they go.
 */
#include "model/IzdSketch.h"

#include "core/Consts.h"
#include "model/Geometry.h"
#include "model/IzdPicture.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "platform/wmf/WmfCanvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 Black = 0x000000;
constexpr quint32 White = 0xFFFFFF;

// Far outside the metafile's range: the writer refuses such a record.
constexpr double OutOfRange = 1e9;

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// The clamp keeps the cast within int, since it would otherwise be undefined.
int roundEven(double value)
{
    // NaN has to be caught first: clamp would pass it on to the cast.
    if (std::isnan(value))
        return int(OutOfRange);
    return int(std::nearbyint(std::clamp(value, -OutOfRange, OutOfRange)));
}

QPoint at(double x, double y)
{
    return QPoint(roundEven(x), roundEven(y));
}

// Keeps the first of equal values and the order of the rest. The comparison is exact, so 100 and
// 100.01 both stay.
void dropRepeated(QList<double> &values)
{
    QList<double> kept;
    for (double v : values)
        if (!kept.contains(v))
            kept.append(v);
    values = kept;
}

enum class Direction { Up, Down, Left, Right };

class Sketch
{
public:
    Sketch(const TQXIzd &izd, WmfCanvas &canvas, int f) : izd(izd), c(canvas), F(f) {}

    void levelLines(int mode, int s);
    void horizontalChains(int s);
    void verticalChains(int s);

private:
    void line(double x1, double y1, double x2, double y2)
    {
        c.moveTo(at(x1, y1));
        c.lineTo(at(x2, y2));
    }
    // A filled triangle with its tip at (x, y) pointing the given way.
    void arrow(double x, double y, Direction towards)
    {
        // With F = 70 the arrow is 35 long and 14 wide, 7 to either side of its axis.
        const double back = F / 2.0;
        const double side = 0.1 * F;
        c.brush.color = Black;
        switch (towards) {
        case Direction::Up:
            c.polygon({at(x, y), at(x - side, y + back), at(x + side, y + back)});
            break;
        case Direction::Down:
            c.polygon({at(x, y), at(x - side, y - back), at(x + side, y - back)});
            break;
        case Direction::Left:
            c.polygon({at(x, y), at(x + back, y - side), at(x + back, y + side)});
            break;
        case Direction::Right:
            c.polygon({at(x, y), at(x - back, y - side), at(x - back, y + side)});
            break;
        }
    }
    // Texts stand on an opaque white background; the brush is black again after.
    void text(double x, double y, const QString &t)
    {
        c.brush.color = White;
        c.textOut(at(x, y), t);
        c.brush.color = Black;
    }
    void setVertical(bool vertical)
    {
        // The escapement is in tenths of a degree, so 900 makes the text run upwards. It stays set
        // on the canvas, so a drawing method has to call this before its first text.
        c.font.escapement = vertical ? 900 : 0;
        c.font.orientation = c.font.escapement;
    }
    QList<double> heights(int s) const;
    QList<double> widths(int s) const;

    const TQXIzd &izd;
    WmfCanvas &c;
    const int F;
};

const TQXElem *elemOf(const TCadObject *object)
{
    // A joint's side may hold something other than an element, so vid is tested before the cast.
    return object && object->vid == TCadObject::VidElem ? static_cast<const TQXElem *>(object) : nullptr;
}

bool hasTEnd(const TQXElem &e)
{
    return (e.soed1 && e.soed1->tip_soed == TQXSoed::TipT) || (e.soed2 && e.soed2->tip_soed == TQXSoed::TipT);
}

// Coupled frames: the product-level adjacency joints between two contours
// of which neither lies in the other, through their first element when it
// runs along the given axis.
template <typename Along, typename Coord>
void mergeCoupled(const TQXIzd &izd, QList<double> &values, Along along, Coord coord)
{
    for (const auto &joint : izd.soeds) {
        if (joint->tip_soed != TQXSoed::TipKontur)
            continue;
        const TQXElem *e1 = elemOf(joint->elem1);
        const TQXElem *e2 = elemOf(joint->elem2);
        if (!e1 || !e2 || !e1->soed1 || !e1->soed2 || !e2->soed1)
            continue;
        if (e1->kontur && e1->kontur->parent_kontur == e2->kontur)
            continue;
        if (!along(*e1))
            continue;
        // Values exactly equal to either coordinate become the mean: edges at 100 and 104 both
        // turn into 102, and the dropRepeated that follows the merge folds them into one mark.
        const double a = coord(*e1->soed1);
        const double b = coord(*e2->soed1);
        const double mean = std::fabs((a + b) / 2);
        for (double &v : values)
            if (v == a || v == b)
                v = mean;
    }
}

// Two sources feed the list: the lowest and highest y of contours without a parent, and the ends
// of T-jointed elements that are not vertical. Repeats are dropped again after the merge, because
// it makes new equal values.
QList<double> Sketch::heights(int s) const
{
    QList<double> h;
    for (const auto &k : izd.konturs)
        if (!k->parent_kontur) {
            h.append(k->y_min);
            h.append(k->y_max);
        }
    for (const auto &k : izd.konturs)
        for (const auto &e : k->elems)
            if (e->soed1 && e->soed2 && hasTEnd(*e) && e->soed1->x != e->soed2->x) {
                h.append(e->soed1->y);
                h.append(e->soed2->y);
            }
    std::sort(h.begin(), h.end());
    dropRepeated(h);
    mergeCoupled(
        izd, h, [](const TQXElem &e) { return e.soed1->y == e.soed2->y; },
        [](const TQXSoed &j) { return double(j.y); });
    dropRepeated(h);
    // The shift comes last because mergeCoupled looks for the joints' own coordinates by exact
    // equality.
    for (double &v : h)
        v += s;
    return h;
}

QList<double> Sketch::widths(int s) const
{
    QList<double> k;
    for (const auto &kontur : izd.konturs)
        if (!kontur->parent_kontur) {
            k.append(kontur->x_min);
            k.append(kontur->x_max);
        }
    for (const auto &kontur : izd.konturs)
        for (const auto &e : kontur->elems)
            if (e->soed1 && e->soed2 && hasTEnd(*e) && e->soed1->y != e->soed2->y) {
                k.append(e->soed1->x);
                k.append(e->soed2->x);
            }
    std::sort(k.begin(), k.end());
    dropRepeated(k);
    mergeCoupled(
        izd, k, [](const TQXElem &e) { return e.soed1->x == e.soed2->x; },
        [](const TQXSoed &j) { return double(j.x); });
    dropRepeated(k);
    for (double &v : k)
        v += s;
    return k;
}

// Mode 1 writes the coordinates of the marks, another mode the gaps between neighbours: marks 0,
// 400 and 1000 give 400 and 1000 in the first case, 400 and 600 in the second. Fewer than two
// marks in a direction draw nothing there.
void Sketch::levelLines(int mode, int s)
{
    const double b = 2.0 * F - 20;
    const double minX = izd.minX;
    const double minY = izd.minY;
    const QList<double> H = heights(s);
    const QList<double> K = widths(s);
    const bool absolute = mode == 1;

    // Heights along the left edge, texts running upwards.
    if (H.size() > 1) {
        setVertical(true);
        const double top = H.last();
        // Flips the height so that the highest mark lands at s. With F = 70, b is 120 and s is
        // 140: heights 0 and 1000, shifted to 140 and 1140, are drawn at y 1140 and 140. So top is
        // also the drawn y of the lowest mark when that mark is 0.
        const auto Y = [&](qsizetype i) { return double(roundEven(top - H[i]) + roundEven(b) + 20); };
        const double x0 = minX + 0.6 * b;
        if (absolute) {
            for (qsizetype i = 1; i < H.size(); ++i) {
                c.moveTo(at(x0, top));
                c.lineTo(at(x0, Y(i)));
                c.lineTo(at(minX + 0.4 * b, Y(i)));
                c.lineTo(at(minX + 1.2 * b, Y(i)));
                arrow(x0, Y(i), Direction::Up);
                const QString t = QString::number(roundEven(H[i] - s));
                // Text running upwards starts at its lower end, so half its width is added to y to
                // centre it on the mark.
                text(minX - 0.2 * F, top - H[i] + s + c.textWidth(t) / 2.0, t);
            }
        } else {
            for (qsizetype i = 0; i + 1 < H.size(); ++i) {
                c.moveTo(at(x0, top));
                c.lineTo(at(x0, Y(i + 1)));
                c.lineTo(at(minX + 1.2 * b, Y(i + 1)));
                line(x0, top, minX + 1.2 * b, top);
                arrow(x0, Y(i + 1), Direction::Up);
                arrow(x0, Y(i), Direction::Down);
                const QString t = FormatPictureReal(RoundToStep(H[i + 1] - H[i], 0.1));
                const double m = (H[i] + H[i + 1]) / 2 - s;
                text(minX - 0.2 * F, top - m + c.textWidth(t) / 2.0, t);
            }
        }
    }

    // Widths along the top edge.
    if (K.size() > 1) {
        setVertical(false);
        const double y0 = minY + 0.6 * b;
        for (qsizetype i = 1; i < K.size(); ++i) {
            if (absolute) {
                c.moveTo(at(K[i - 1], y0));
                c.lineTo(at(K[i], y0));
                c.lineTo(at(K[i], minY + 1.2 * b));
                arrow(K[i], y0, Direction::Right);
                const QString t = QString::number(roundEven(K[i] - s));
                text(K[i] - c.textWidth(t) / 2.0, minY - 0.2 * F, t);
            } else {
                line(K[i - 1], y0, K[i], y0);
                line(K[i], y0, K[i], minY + 1.2 * b);
                line(K[i - 1], y0, K[i - 1], minY + 1.2 * b);
                arrow(K[i], y0, Direction::Right);
                arrow(K[i - 1], y0, Direction::Left);
                const QString t = FormatPictureReal(RoundToStep(K[i] - K[i - 1], 0.1));
                text(K[i - 1] + (K[i] - K[i - 1]) / 2 - c.textWidth(t) / 2.0, minY - 0.2 * F, t);
            }
        }
    }
}

void Sketch::horizontalChains(int s)
{
    setVertical(false);
    const double yb = izd.Y0 + s;
    // A row is the text height plus 10. With F = 70 and level 0 the text starts 40 below yb, the
    // dimension line runs at 110 and the ticks span 40 to 120; level 1 moves these down by 80.
    const auto R = [&](int k) { return double(k) * (F + 10); };
    for (const TConsRazmer &chain : izd.razmers_h) {
        // A chain of n + 1 positions makes n dimensions, so one with fewer than two positions is
        // passed over.
        const qsizetype n = chain.positions.size() - 1;
        if (n < 1)
            continue;
        const int L = chain.level;
        const auto P = [&](qsizetype j) { return chain.positions[j] + s; };
        const double yd = yb + R(L + 1) + 30;
        for (qsizetype j = 1; j <= n; ++j) {
            line(P(0), yb + R(L + 1) + 40, P(0), yb + R(L) + 40);
            arrow(P(j - 1), yd, Direction::Left);
            arrow(P(j), yd, Direction::Right);
            line(P(j), yb + R(L + 1) + 40, P(j), yb + R(L) + 40);
            const QString t = FormatPictureNumber(P(j) - P(j - 1));
            text((P(j) + P(j - 1)) / 2 - c.textWidth(t) / 2.0, yb + R(L) + 40, t);
            line(P(0), yd, P(n), yd);
        }
    }
}

void Sketch::verticalChains(int s)
{
    setVertical(true);
    const double xb = izd.maxX + s;
    const auto R = [&](int k) { return double(k) * (F + 10); };
    // Positions are measured upwards while y grows downwards, so the flip puts maxY at s.
    const auto Yg = [&](double p) { return izd.maxY - p + s; };
    for (const TConsRazmer &chain : izd.razmers_v) {
        const qsizetype n = chain.positions.size() - 1;
        if (n < 1)
            continue;
        const int L = chain.level;
        const auto &P = chain.positions;
        const double xd = xb + R(L + 1) + 20;
        for (qsizetype j = 1; j <= n; ++j) {
            line(xb + R(L) + 20, Yg(P[j - 1]), xb + R(L + 1) + 30, Yg(P[j - 1]));
            arrow(xd, Yg(P[j]), Direction::Up);
            arrow(xd, Yg(P[j - 1]), Direction::Down);
            line(xb + R(L + 1) + 30, Yg(P[j]), xb + R(L) + 20, Yg(P[j]));
            const QString t = FormatPictureNumber(P[j] - P[j - 1]);
            // The turned text spreads to the right from x by its height; taking that height off
            // makes it end 10 short of the dimension line.
            text(xb + R(L + 1) + 10 - c.textHeight(t), Yg((P[j] + P[j - 1]) / 2) + c.textWidth(t) / 2.0, t);
            line(xd, Yg(P[j]), xd, Yg(P[j - 1]));
        }
    }
}

} // namespace

void DrawIzdSketch(const TQXIzd *izd, WmfCanvas &canvas, double dimTextHeightWmf)
{
    if (!izd)
        return;
    const int f = roundEven(7 * dimTextHeightWmf);
    const bool levels = Settings().CAD_LEVEL_LINE == 1 || Settings().CAD_LEVEL_LINE == 2;
    // Leaves two text heights of room for the level lines. The chains get the same shift so that
    // they stay in line with them. With dimTextHeightWmf = 10, f is 70 and s is 140.
    const int s = levels ? 2 * f : 0;

    canvas.font.faceName = "Arial";
    canvas.font.height = f;
    canvas.font.escapement = 0;
    canvas.font.orientation = 0;
    canvas.pen.color = Black;
    canvas.brush.color = Black;

    Sketch sketch(*izd, canvas, f);
    if (levels)
        sketch.levelLines(Settings().CAD_LEVEL_LINE, s);
    sketch.horizontalChains(s);
    sketch.verticalChains(s);
}
