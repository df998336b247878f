/*
 * Works out the dimensioning as plain items, each with a line record, a pick area, segments and a
 * label, then draws them or registers them for picking. RazmerLayout has the product rebuild its
 * chains and lets a Layouter append items to one list, in an order that depends on the mode.
 * RazmerLines and DrawRazmersGl both go through it and so agree on that order, which matters
 * because a selection name is an item's place in the list. Rows, arrowheads and labels scale with
 * the text size, while the gaps and ticks of level marks are in model units.
 */
#include "model/DrawRazmers.h"

#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/StrokeDigits.h"
#include "platform/gl/GlApi.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows of dimension lines lie this many text sizes apart.
constexpr double RowStep = 7;
// Arrowheads reach this far back along the line and to either side of it.
constexpr double ArrowBack = 3.5;
// At a text size of 10 an arrowhead is 35 long and 14 wide.
constexpr double ArrowSide = 0.7;
// Level marks, in model units whatever the text size.
constexpr double MarkGap = 60;
constexpr double MarkLabelGap = 80;
// A tick crosses the mark's line unevenly: the long end points towards the product, the short one
// away from it.
constexpr double TickShort = 20;
constexpr double TickLong = 40;
// Depth of the glazing-bar level labels, in front of the fillings.
constexpr double RsklLabelZ = 63;

// 1 gives absolute levels, 2 the distances between neighbouring levels; with other values no marks
// are laid out.
bool IsLevelLines(int level_line)
{
    return level_line == 1 || level_line == 2;
}

// Collects the items of one layout in call order. Bounds, text size and margins are fixed at
// construction, while the chains are read from the product when a method runs, so they must have
// been built for the current mode by then.
class Layouter
{
public:
    Layouter(TQXIzd &izd, const TGlDrawState &state, const TRazmerMargins &m)
        : m_izd(izd)
        , s(state.text_size)
        , m(m)
        , X0(izd.minX)
        , X1(izd.maxX)
        , Y0(izd.minY)
        , Y1(izd.maxY)
        , m_relative(state.level_line == 2)
    {
    }

    QList<TRazmerItem> items;

    void Chains(bool rskl);
    void Overall();
    void LevelMarks();
    void RsklLevelMarks();

private:
    // Estimated text lengths, used to centre labels: for "1500" at text size 10, W3 gives 120 and
    // W4 gives 150, which is four sizes per character less one.
    double W3(const QString &text) const { return 3 * text.size() * s; }
    double W4(const QString &text) const { return (4 * text.size() - 1) * s; }

    static void Seg(TRazmerItem &item, double x1, double y1, double x2, double y2)
    {
        item.segments.append({x1, y1, x2, y2});
    }
    // Arrowheads of horizontal lines at their right (end) or left (start)
    // point, and of vertical lines at their top or bottom point.
    void ArrowRight(TRazmerItem &item, double x, double y) const
    {
        Seg(item, x - ArrowBack * s, y - ArrowSide * s, x, y);
        Seg(item, x - ArrowBack * s, y + ArrowSide * s, x, y);
    }
    void ArrowLeft(TRazmerItem &item, double x, double y) const
    {
        Seg(item, x + ArrowBack * s, y - ArrowSide * s, x, y);
        Seg(item, x + ArrowBack * s, y + ArrowSide * s, x, y);
    }
    void ArrowTop(TRazmerItem &item, double x, double y) const
    {
        Seg(item, x - ArrowSide * s, y - ArrowBack * s, x, y);
        Seg(item, x + ArrowSide * s, y - ArrowBack * s, x, y);
    }
    void ArrowBottom(TRazmerItem &item, double x, double y) const
    {
        Seg(item, x - ArrowSide * s, y + ArrowBack * s, x, y);
        Seg(item, x + ArrowSide * s, y + ArrowBack * s, x, y);
    }
    // The corners go round the rectangle because a selection pass draws them as one quad; a
    // crossed order would fold it.
    static void Area(TRazmerItem &item, double xa, double ya, double xb, double yb)
    {
        item.area = {QPointF(xa, ya), QPointF(xb, ya), QPointF(xb, yb), QPointF(xa, yb)};
    }

    void LeftMark(double h, double hp, bool rskl);
    void TopMark(double x, double xp, bool rskl);
    void LevelLists(QList<double> &heights, QList<double> &widths) const;

    TQXIzd &m_izd;
    const double s;
    const TRazmerMargins m;
    const double X0;
    const double X1;
    const double Y0;
    const double Y1;
    const bool m_relative;
};

// Turns each pair of neighbouring positions into one dimension: 0, 600, 1400 give 600 and 800. The
// arrowheads take the later position as the right or top end, so positions must ascend. A chain
// with fewer than two positions gives nothing.
void Layouter::Chains(bool rskl)
{
    const QList<TConsRazmer> &horz = m_izd.razmers_h;
    for (qsizetype i = 0; i < horz.size(); ++i) {
        const TConsRazmer &chain = horz[i];
        // At text size 10 and without a margin, level 0 lies 70 below the product and level 1 lies
        // 140 below.
        const double y = Y0 - RowStep * s * (chain.level + 1) - m.mB;
        // The first and the last chain run their extension lines up to the product's edge. Chains
        // between them, and those of the glazing-bar layout, reach back just one row.
        const bool outer = !rskl && (i == 0 || i == horz.size() - 1);
        const double reach = outer ? Y0 : y + RowStep * s;
        for (qsizetype k = 1; k < chain.positions.size(); ++k) {
            const double a = chain.positions[k - 1];
            const double b = chain.positions[k];
            // Coinciding positions would give a dimension of 0 with both arrowheads on one point.
            if (a == b)
                continue;
            TRazmerItem item;
            // The record takes 2 for a horizontal measure or 1 for a vertical one, then the length
            // and the far coordinate.
            item.line = {2, b - a, b};
            Area(item, a, y, b, y + RowStep * s);
            Seg(item, a, y, b, y);
            ArrowRight(item, b, y);
            ArrowLeft(item, a, y);
            Seg(item, a, y, a, reach);
            Seg(item, b, y, b, reach);
            item.label.text = FormatRazmer(b - a);
            if (rskl) {
                item.label.x = X0 + (a + b) / 2 - W4(item.label.text) / 2;
                item.label.y = y + 4 * s;
            } else {
                item.label.x = a + (b - a) / 2 - W3(item.label.text) / 2;
                item.label.y = y + 3 * s;
            }
            items.append(item);
        }
    }
    const QList<TConsRazmer> &vert = m_izd.razmers_v;
    for (qsizetype i = 0; i < vert.size(); ++i) {
        const TConsRazmer &chain = vert[i];
        const double x = X1 + RowStep * s * (chain.level + 1) + m.mR;
        const bool outer = !rskl && (i == 0 || i == vert.size() - 1);
        const double reach = outer ? X1 : x - RowStep * s;
        for (qsizetype k = 1; k < chain.positions.size(); ++k) {
            const double a = chain.positions[k - 1];
            const double b = chain.positions[k];
            if (a == b)
                continue;
            TRazmerItem item;
            item.line = {1, b - a, b};
            item.area = {QPointF(x, a), QPointF(x, b), QPointF(x - RowStep * s, b),
                         QPointF(x - RowStep * s, a)};
            Seg(item, x, a, x, b);
            ArrowTop(item, x, b);
            ArrowBottom(item, x, a);
            Seg(item, x, a, reach, a);
            Seg(item, x, b, reach, b);
            item.label.text = FormatRazmer(b - a);
            // The turned number reads upwards: its length is centred along y, and its digits
            // extend to the left of label.x, between the dimension line and the product.
            item.label.rotated = true;
            const double w4 = W4(item.label.text);
            if (rskl) {
                item.label.x = x - 4 * s;
                item.label.y = (a + b) / 2 - w4 / 2;
            } else {
                item.label.x = x - 3 * s;
                item.label.y = a + (b - a) / 2 - w4 / 2;
            }
            items.append(item);
        }
    }
}

// The labels stand on the product's extents, not on its minimum coordinates.
void Layouter::Overall()
{
    // This is the row a chain of level 0 would take, so the two must not be laid out together;
    // RazmerLayout uses them in different modes.
    const double y = Y0 - RowStep * s - m.mB;
    TRazmerItem width;
    width.line = {2, X1 - X0, X1};
    Area(width, X0, y, X1, Y0 - m.mB);
    Seg(width, X0, y, X1, y);
    ArrowRight(width, X1, y);
    ArrowLeft(width, X0, y);
    width.label.text = FormatRazmer(X1 - X0);
    width.label.x = (X1 - X0) / 2 - W4(width.label.text) / 2;
    width.label.y = Y0 - 3 * s - m.mB;
    items.append(width);

    const double x = X1 + RowStep * s + m.mR;
    TRazmerItem height;
    height.line = {1, Y1 - Y0, Y1};
    height.area = {QPointF(x, Y0), QPointF(x, Y1), QPointF(X1 + m.mR, Y1), QPointF(X1 + m.mR, Y0)};
    Seg(height, x, Y0, x, Y1);
    ArrowTop(height, x, Y1);
    ArrowBottom(height, x, Y0);
    height.label.text = FormatRazmer(Y1 - Y0);
    height.label.x = X1 + 3 * s + m.mR;
    height.label.y = (Y1 - Y0) / 2 - W4(height.label.text) / 2;
    height.label.rotated = true;
    items.append(height);
}

// Marks the step from level h up to hp on the left of the product. For 600 and 1400 an absolute
// mark shows 1400 with one arrowhead at the top, a relative one shows 800 with an arrowhead at
// both ends.
void Layouter::LeftMark(double h, double hp, bool rskl)
{
    const double x0 = X0 - MarkGap - m.mL;
    TRazmerItem item;
    const double value = m_relative ? hp - h : hp;
    item.line = {1, value, hp};
    Seg(item, x0, h, x0, hp);
    ArrowTop(item, x0, hp);
    if (m_relative)
        ArrowBottom(item, x0, h);
    // Just the upper level gets a tick here. The lower one has its tick from the mark below, and
    // the lowest level of all has none.
    Seg(item, x0 - TickShort, hp, x0 + TickLong, hp);
    item.label.text = FormatRazmer(value);
    const double w4 = W4(item.label.text);
    const double mid = (h + hp) / 2;
    if (!rskl) {
        item.label.x = x0 - 5 * s;
        item.label.y = (m_relative ? mid : hp) - w4 / 2;
        item.label.rotated = true;
    } else if (!m_relative) {
        item.label.x = X0 - MarkLabelGap - m.mL - 1.2 * w4;
        item.label.y = hp;
        item.label.z = RsklLabelZ;
    } else {
        item.label.x = x0 - w4 / 2;
        item.label.y = mid - RowStep * s;
        item.label.z = RsklLabelZ;
        item.label.rotated = true;
    }
    const double xa = X0 - MarkLabelGap - m.mL - 1.2 * w4;
    const double xb = X0 - MarkLabelGap - m.mL;
    // The pick area is 1.2 label lengths wide and stays left of the mark's line. It is one row
    // high, starting at hp for an absolute mark and at the middle for a relative one; a relative
    // glazing-bar mark takes the whole step and a row more.
    if (!m_relative)
        Area(item, xa, hp, xb, hp + RowStep * s);
    else if (!rskl)
        Area(item, xa, mid, xb, mid + RowStep * s);
    else
        Area(item, xa, h, xb, hp + RowStep * s);
    items.append(item);
}

// The counterpart of LeftMark above the product, where x and xp are neighbouring levels from left
// to right. The label is not turned in either layout, so its length is centred along x.
void Layouter::TopMark(double x, double xp, bool rskl)
{
    const double y0 = Y1 + MarkGap + m.mT;
    TRazmerItem item;
    const double value = m_relative ? xp - x : xp;
    item.line = {2, value, xp};
    Seg(item, x, y0, xp, y0);
    ArrowRight(item, xp, y0);
    if (m_relative)
        ArrowLeft(item, x, y0);
    Seg(item, xp, y0 - TickLong, xp, y0 + TickShort);
    item.label.text = FormatRazmer(value);
    const double w4 = W4(item.label.text);
    const double mid = (x + xp) / 2;
    // At text size 10 and without a margin the label starts 120 above the product and its area
    // ends at 190, clear of the line at 60 and of the tick, which ends at 80.
    const double ya = Y1 + MarkLabelGap + 4 * s + m.mT;
    const double yb = Y1 + MarkLabelGap + 11 * s + m.mT;
    item.label.x = (m_relative ? mid : xp) - w4 / 2;
    item.label.y = ya;
    if (!m_relative)
        Area(item, xp - w4 / 2, ya, xp + w4, yb);
    else if (!rskl)
        Area(item, mid - w4 / 2, ya, mid + w4, yb);
    else
        Area(item, x, ya, xp, yb);
    items.append(item);
}

// The comparison is exact, which suits levels taken from the same coordinates; values that differ
// by a rounding error stay separate levels.
void AddUnique(QList<double> &list, double value)
{
    if (!list.contains(value))
        list.append(value);
}

// Two frames coupled by a contour-to-contour joint stand a joint's width
// apart; their facing edges become one level at the middle.
void Couple(QList<double> &list, double a, double b)
{
    // Levels 1000 and 1060, for instance, both become 1030.
    const double mid = std::abs(a + b) / 2;
    for (double &v : list)
        if (v == a || v == b)
            v = mid;
}

// Levels come from the bounds of contours without a parent and from the ends of bars with at least
// one T joint, in whatever contour they lie. A sash thus adds no bounds of its own, but its
// T-jointed bars count.
void Layouter::LevelLists(QList<double> &heights, QList<double> &widths) const
{
    for (const auto &k : m_izd.konturs) {
        if (!k->parent_kontur) {
            AddUnique(heights, k->y_min);
            AddUnique(heights, k->y_max);
            AddUnique(widths, k->x_min);
            AddUnique(widths, k->x_max);
        }
        for (const auto &e : k->elems) {
            const TQXSoed *s1 = e->soed1;
            const TQXSoed *s2 = e->soed2;
            if (!s1 || !s2 || (s1->tip_soed != TQXSoed::TipT && s2->tip_soed != TQXSoed::TipT))
                continue;
            // A horizontal bar adds heights, a vertical one widths, and a slanted one adds both.
            if (s1->x != s2->x) {
                AddUnique(heights, s1->y);
                AddUnique(heights, s2->y);
            }
            if (s1->y != s2->y) {
                AddUnique(widths, s1->x);
                AddUnique(widths, s2->x);
            }
        }
    }
    // The second argument is the last index, -1 for an empty list. Sorting comes before coupling:
    // putting the middle in place of two neighbours keeps the order as long as no other level lies
    // between them.
    SortRealsAscending(heights, int(heights.size()) - 1);
    SortRealsAscending(widths, int(widths.size()) - 1);
    for (const auto &joint : m_izd.soeds) {
        // The vid test has to precede the cast below: elem1 can be another kind of object, while
        // elem2 is already typed as a bar.
        if (joint->tip_soed != TQXSoed::TipKontur || !joint->elem1 || !joint->elem2 ||
            joint->elem1->vid != TCadObject::VidElem)
            continue;
        const auto *e1 = static_cast<const TQXElem *>(joint->elem1);
        const TQXElem *e2 = joint->elem2;
        // A sash joined to its own parent contour is not a pair of frames side by side, so such a
        // joint couples nothing.
        if (!e1->kontur || !e2->kontur || e2->kontur == e1->kontur->parent_kontur ||
            !e1->soed1 || !e1->soed2 || !e2->soed1)
            continue;
        if (e1->soed1->y == e1->soed2->y)
            Couple(heights, e1->soed1->y, e2->soed1->y);
        if (e1->soed1->x == e1->soed2->x)
            Couple(widths, e1->soed1->x, e2->soed1->x);
    }
}

void Layouter::LevelMarks()
{
    QList<double> heights;
    QList<double> widths;
    LevelLists(heights, widths);
    // Each mark needs a pair of neighbours, so n levels make n - 1 marks, and a list of one or
    // none makes no marks.
    for (qsizetype i = 0; i + 1 < heights.size(); ++i)
        LeftMark(heights[i], heights[i + 1], false);
    for (qsizetype i = 0; i + 1 < widths.size(); ++i)
        TopMark(widths[i], widths[i + 1], false);
}

// Sorted by exchanges, repeats dropped (the first kept), the far bound last
// even when it repeats the value before it. Only the far bound when no
// glazing-bar joint counts.
QList<double> RsklLevels(double from, QList<double> joints, double to)
{
    // A single level has no neighbour to pair with, so the caller lays out no marks for it.
    if (joints.isEmpty())
        return {to};
    // From 0 with joints at 700, 300 and 700 up to 1400, the result is 0, 300, 700, 1400.
    joints.prepend(from);
    for (qsizetype i = 0; i < joints.size(); ++i)
        for (qsizetype j = i; j < joints.size(); ++j)
            if (joints[i] > joints[j])
                std::swap(joints[i], joints[j]);
    QList<double> out;
    for (double v : joints)
        AddUnique(out, v);
    out.append(to);
    return out;
}

void Layouter::RsklLevelMarks()
{
    QList<double> ys;
    QList<double> xs;
    // The joints of all fillings go into one pair of lists, so a level shared by two fillings is
    // not marked twice. Joints whose tip_soed is 0 do not count.
    for (const auto &k : m_izd.konturs)
        for (const auto &z : k->zapolns) {
            if (!z->has_rskl)
                continue;
            for (const auto &joint : z->rskl_soeds)
                if (joint->tip_soed != 0) {
                    ys.append(joint->y);
                    xs.append(joint->x);
                }
        }
    const QList<double> heights = RsklLevels(Y0, ys, Y1);
    const QList<double> widths = RsklLevels(X0, xs, X1);
    for (qsizetype i = 0; i + 1 < heights.size(); ++i)
        LeftMark(heights[i], heights[i + 1], true);
    for (qsizetype i = 0; i + 1 < widths.size(); ++i)
        TopMark(widths[i], widths[i + 1], true);
}

// The depth of the deepest bar's front: in 3D the bars stand out of the
// drawing plane towards the viewer, and a dimension behind a bar's front is
// crossed by its edge once the view turns.
double FrontOfBars(const TQXIzd &izd)
{
    // Starting at 0 keeps the result from falling behind the drawing plane. A bar with h2 of 70 in
    // a contour at depth 20 gives 90. pl_z is taken as it stands; drawing the contour is what
    // refreshes it from the plane number.
    double front = 0;
    for (const auto &k : izd.konturs)
        for (const auto &el : k->elems)
            front = std::max(front, el->h2 + k->pl_z);
    return front;
}

void Label(gl::GlApi &gl, const TRazmerLabel &label, double s, double front)
{
    const TStrokeText text = GlStrokeText(label.text, s);
    gl.pushMatrix();
    // Translating before turning makes the number rotate about its own starting point. The larger
    // depth wins, so glazing-bar labels stay at 63 unless the bars stand out further.
    gl.translate(label.x, label.y, std::max(label.z, front));
    if (label.rotated)
        gl.rotate(90, 0, 0, 1);
    if (text.line_width != 0)
        gl.lineWidth(text.line_width);
    for (const TStrokePrimitive &p : text.primitives) {
        gl::Primitive kind = gl::Primitive::LineStrip;
        if (p.kind == TStrokePrimitive::Lines) {
            kind = gl::Primitive::Lines;
        } else if (p.kind == TStrokePrimitive::Points) {
            kind = gl::Primitive::Points;
            // Set before begin, since GL accepts no change of point size between begin and end.
            gl.pointSize(1);
        }
        gl.begin(kind);
        for (const TCadPoint &v : p.vertices)
            gl.vertex(v.x, v.y, v.z);
        gl.end();
    }
    gl.popMatrix();
}

} // namespace

// A side's margin is the largest w2 among the accessories that cross that bound, not the distance
// by which they cross it.
TRazmerMargins AksMargins(const TQXIzd &izd, std::span<const TAksAnchors> aks)
{
    TRazmerMargins m;
    for (const TAksAnchors &a : aks) {
        if (!a.soed1 || !a.soed2)
            break;
        TCadPoint v{a.soed2->x - a.soed1->x, a.soed2->y - a.soed1->y, 0};
        // A turn by 270 degrees points the offset to the right of the line from soed1 to soed2.
        // Anchors (0, 0) and (1000, 0) with a w2 of 150 give (0, -150), which makes the bottom
        // margin 150 when minY is 0.
        RotatePointDeg(v, 270, v);
        ScaleToLength(v, a.w2, v);
        // The turn can leave a tiny remainder in a component that should be 0. Kept, it could
        // carry an anchor lying on a bound across it and open a margin on the wrong side.
        if (std::abs(v.x) < 1e-5)
            v.x = 0;
        if (std::abs(v.y) < 1e-5)
            v.y = 0;
        const TCadPoint p1 = PointAdd(a.soed1->Point(), v);
        const TCadPoint p2 = PointAdd(a.soed2->Point(), v);
        if (p1.x > izd.maxX || p2.x > izd.maxX)
            m.mR = std::max(m.mR, a.w2);
        if (p1.y < izd.minY || p2.y < izd.minY)
            m.mB = std::max(m.mB, a.w2);
        if (p1.x < izd.minX || p2.x < izd.minX)
            m.mL = std::max(m.mL, a.w2);
        if (p1.y > izd.maxY || p2.y > izd.maxY)
            m.mT = std::max(m.mT, a.w2);
    }
    return m;
}

// QString::number ignores the locale, so the separator is a point everywhere. 1200 becomes
// "1200.0" and then "1200", while 1200.26 becomes "1200.3".
QString FormatRazmer(double value)
{
    QString text = QString::number(value, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    // A value such as -0.04 rounds to "-0.0" and would otherwise be shown as "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

TRazmerLayout RazmerLayout(TQXIzd &izd, const TGlDrawState &state, const TRazmerMargins &margins)
{
    const int mode = state.razmer_mode;
    // This has to come before the layouter runs, because Chains reads the lists of chains that
    // belong to the mode.
    izd.BuildRazmers(mode);
    Layouter layout(izd, state, margins);
    // Full chains come before the level marks and short ones after them, which is why the two
    // modes have separate branches. Moving a branch changes the items' places and with them their
    // selection names.
    if (mode == RazmerFull)
        layout.Chains(false);
    if (mode >= RazmerNone && mode <= RazmerFull && IsLevelLines(state.level_line))
        layout.LevelMarks();
    if (mode == RazmerOverall)
        layout.Overall();
    if (mode == RazmerShort)
        layout.Chains(false);
    if (mode == RazmerRskl) {
        if (IsLevelLines(state.level_line))
            layout.RsklLevelMarks();
        layout.Chains(true);
    }
    return {margins, layout.items};
}

// Entry k - 1 belongs to the selection name -k, because the order is that of the layout. The
// product's chains are rebuilt on the way.
QList<TRazmerLine> RazmerLines(TQXIzd &izd, const TGlDrawState &state,
                               const TRazmerMargins &margins)
{
    QList<TRazmerLine> lines;
    for (const TRazmerItem &item : RazmerLayout(izd, state, margins).items)
        lines.append(item.line);
    return lines;
}

TRazmerLayout DrawRazmersGl(TQXIzd &izd, gl::GlApi &gl, const TGlDrawState &state,
                            const TRazmerMargins &margins)
{
    if (state.pick) {
        gl.loadName(0);
        izd.razmer_lines.clear();
    }
    gl.color(0, 0, 0, 1);
    gl.lineWidth(1);
    TRazmerLayout layout = RazmerLayout(izd, state, margins);
    // Flat, the drawing plane is the front: only a turned view shows depth.
    const double front = state.view_3d ? FrontOfBars(izd) : 0;
    for (const TRazmerItem &item : layout.items) {
        if (state.pick) {
            izd.razmer_lines.append(item.line);
            // The record is appended first, so the size is already the 1-based place: the third
            // item gets 4294967293, which reads as -3 in a signed 32-bit integer. The name is
            // loaded before begin because GL rejects it between begin and end.
            gl.loadName(quint32(-qint64(izd.razmer_lines.size())));
            gl.begin(gl::Primitive::Quads);
            for (const QPointF &p : item.area)
                gl.vertex(p.x(), p.y(), front);
            gl.end();
            continue;
        }
        gl.begin(gl::Primitive::Lines);
        for (const TRazmerSegment &seg : item.segments) {
            gl.vertex(seg.x1, seg.y1, front);
            gl.vertex(seg.x2, seg.y2, front);
        }
        gl.end();
        Label(gl, item.label, state.text_size, front);
    }
    return layout;
}
