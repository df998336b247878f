/*
 * Lays glazing bars as a grid inside fillings and takes the change back when the product's
 * geometry does not accept it. Positions along both axes become grid lines; inner crossings within
 * the light outline are active, and joints and bars are created around them, ending on the
 * outline. RsklLayoutNew checks the parameters before touching a filling, swaps the old bars out,
 * lays new ones and recalculates the product, whose validity decides between keeping and
 * restoring. LayRsklGrid makes no such check and keeps no copy of what it clears.
 */
#include "model/QXRsklLayout.h"

#include "core/Messages.h"
#include "model/Geometry.h"
#include "model/QXIzd.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

#include <cmath>
#include <memory>
#include <optional>

namespace {

struct Box
{
    double x_min = 0;
    double x_max = 0;
    double y_min = 0;
    double y_max = 0;
};

Box BoxOf(const QList<TCadPoint> &points)
{
    Box box;
    if (points.isEmpty())
        return box;
    // Starting from the first point instead of 0 keeps the box tight for an outline away from the
    // origin. An empty outline gives a box of zeros.
    box.x_min = box.x_max = points.first().x;
    box.y_min = box.y_max = points.first().y;
    for (const TCadPoint &p : points) {
        box.x_min = std::min<double>(box.x_min, p.x);
        box.x_max = std::max<double>(box.x_max, p.x);
        box.y_min = std::min<double>(box.y_min, p.y);
        box.y_max = std::max<double>(box.y_max, p.y);
    }
    return box;
}

std::vector<double> CellPositions(double low, double high, int cells)
{
    std::vector<double> out;
    // One more position than cells comes out, both borders included: 0 to 1000 in 3 cells gives 0,
    // 333, 667, 1000. The count must be above 0, which RsklLayoutRefusal checks beforehand.
    for (int i = 0; i <= cells; ++i)
        out.push_back(std::nearbyint(low + i * (high - low) / cells));
    return out;
}

// Lays one filling's grid. Grid coordinates are (i, j): column i, row j.
class Grid
{
public:
    Grid(TQXZapoln &z, const TRsklLayoutParams &params) : z_(z), outline_(z.light_outline)
    {
        const Box box = BoxOf(outline_);
        if (params.BySteps()) {
            xs_ = RsklStepPositions(box.x_min, box.x_max, params.step_vert);
            ys_ = RsklStepPositions(box.y_min, box.y_max, params.step_gor);
        } else {
            xs_ = CellPositions(box.x_min, box.x_max, params.cnt_hor);
            ys_ = CellPositions(box.y_min, box.y_max, params.cnt_vert);
        }
        vert_mat_ = GetSprMatById(params.id_mat_vert);
        vert_color_ = GetSprColorById(params.id_color_vert);
        hor_mat_ = GetSprMatById(params.id_mat_hor);
        hor_color_ = GetSprColorById(params.id_color_hor);
        active_.resize(xs_.size() * ys_.size());
        // The first and last lines are the borders of the box and stay inactive; they just give
        // bars a direction to run in. In a grid of 3 by 2 cells the lines number 4 by 3, so the
        // candidates are (1, 1) and (2, 1), and a slanted or bent outline may rule out some of
        // those.
        for (int i = 1; i + 1 < Cols(); ++i)
            for (int j = 1; j + 1 < Rows(); ++j)
                active_[Index(i, j)] = PointInPolygon(Point(i, j), outline_);
    }

    void LayCross();
    // Through bars along one axis, pieces between them along the other.
    void LayThrough(bool vertical);

private:
    int Cols() const { return int(xs_.size()); }
    int Rows() const { return int(ys_.size()); }
    std::size_t Index(int i, int j) const { return std::size_t(i) * ys_.size() + std::size_t(j); }
    TCadPoint Point(int i, int j) const { return {float(xs_[i]), float(ys_[j]), 0}; }
    bool Active(int i, int j) const
    {
        // The range check lets callers ask for neighbours beyond the grid, such as column -1, and
        // get false.
        return i >= 0 && j >= 0 && i < Cols() && j < Rows() && active_[Index(i, j)];
    }

    // Where the ray from a through b leaves the outline: the last crossing
    // along the outline, the closing edge only when no other edge is met.
    std::optional<TCadPoint> EdgePoint(const TCadPoint &a, const TCadPoint &b) const
    {
        const qsizetype n = outline_.size();
        std::optional<TCadPoint> found;
        for (qsizetype k = 1; k < n; ++k) {
            TCadPoint p;
            if (RaySegmentCross(p, a.x, a.y, b.x, b.y, outline_[k - 1].x, outline_[k - 1].y,
                                outline_[k].x, outline_[k].y))
                found = p;
        }
        if (!found && n > 0) {
            TCadPoint p;
            if (RaySegmentCross(p, a.x, a.y, b.x, b.y, outline_[n - 1].x, outline_[n - 1].y,
                                outline_[0].x, outline_[0].y))
                found = p;
        }
        return found;
    }

    TQXRsklElem *Bar(TQXRsklSoed *from, TQXRsklSoed *to, bool vertical)
    {
        // No profile is set here; the bar's own Recalc picks one from the filling's glazing-bar
        // system.
        auto bar = std::make_unique<TQXRsklElem>(z_.izd, &z_, 0);
        bar->s1 = from;
        bar->s2 = to;
        bar->mat = vertical ? vert_mat_ : hor_mat_;
        bar->color = vertical ? vert_color_ : hor_color_;
        return z_.AddRsklElem(std::move(bar));
    }

    std::unique_ptr<TQXRsklSoed> NewSoed(int tip, const TCadPoint &p)
    {
        return std::make_unique<TQXRsklSoed>(tip, p.x, p.y, z_.izd, 0, &z_);
    }

    TQXZapoln &z_;
    const QList<TCadPoint> &outline_;
    std::vector<double> xs_;
    std::vector<double> ys_;
    std::vector<char> active_;
    TQXSpr_Mat vert_mat_;
    TQXSpr_Color vert_color_;
    TQXSpr_Mat hor_mat_;
    TQXSpr_Color hor_color_;
};

void Grid::LayCross()
{
    // One joint per active point is kept here, so the bars meeting at a crossing share it.
    std::vector<TQXRsklSoed *> nodes(active_.size(), nullptr);
    for (int i = 0; i < Cols(); ++i)
        for (int j = 0; j < Rows(); ++j)
            if (Active(i, j))
                nodes[Index(i, j)] = z_.GetRsklSoedAt(TQXRsklSoed::TipNode, xs_[i], ys_[j]);
    const auto node = [&](int i, int j) { return Active(i, j) ? nodes[Index(i, j)] : nullptr; };
    const auto edge = [&](int i0, int j0, int i1, int j1) -> TQXRsklSoed * {
        const std::optional<TCadPoint> p = EdgePoint(Point(i0, j0), Point(i1, j1));
        return p ? z_.GetRsklSoedAt(TQXRsklSoed::TipEdge, p->x, p->y) : nullptr;
    };

    // An active point lays the bars above and to the left of it; the stretches below and to the
    // right are laid when the inactive neighbour there is visited, so no stretch is laid twice.
    // With 3 by 2 cells in a rectangle, the two nodes get 4 vertical and 3 horizontal bars. A
    // stretch whose ray misses the outline gets no bar.
    for (int i = 0; i < Cols(); ++i)
        for (int j = 0; j < Rows(); ++j) {
            if (TQXRsklSoed *n = node(i, j)) {
                if (j + 1 < Rows()) {
                    if (TQXRsklSoed *up = node(i, j + 1))
                        Bar(n, up, true);
                    else if (TQXRsklSoed *e = edge(i, j, i, j + 1))
                        Bar(n, e, true);
                }
                if (i > 0 && j > 0 && j + 1 < Rows()) {
                    if (TQXRsklSoed *left = node(i - 1, j))
                        Bar(n, left, false);
                    else if (TQXRsklSoed *e = edge(i, j, i - 1, j))
                        Bar(e, n, false);
                }
                continue;
            }
            if (j + 1 < Rows())
                if (TQXRsklSoed *up = node(i, j + 1))
                    if (TQXRsklSoed *e = edge(i, j + 1, i, j))
                        Bar(e, up, true);
            if (i > 0)
                if (TQXRsklSoed *left = node(i - 1, j))
                    if (TQXRsklSoed *e = edge(i - 1, j, i, j))
                        Bar(e, left, false);
        }
}

void Grid::LayThrough(bool vertical)
{
    // (u, v): u counts the through bars' lines, v runs along them.
    const int us = vertical ? Cols() : Rows();
    const int vs = vertical ? Rows() : Cols();
    const auto at = [&](int u, int v) { return vertical ? Point(u, v) : Point(v, u); };
    const auto active = [&](int u, int v) { return vertical ? Active(u, v) : Active(v, u); };
    const auto index = [&](int u, int v) { return vertical ? Index(u, v) : Index(v, u); };

    // Two crossing joints at each active point: A starts the piece to its
    // far side, B ends the piece from its near side.
    std::vector<std::unique_ptr<TQXRsklSoed>> a(active_.size());
    std::vector<std::unique_ptr<TQXRsklSoed>> b(active_.size());
    for (int u = 0; u < us; ++u)
        for (int v = 0; v < vs; ++v)
            if (active(u, v)) {
                a[index(u, v)] = NewSoed(TQXRsklSoed::TipCross, at(u, v));
                b[index(u, v)] = NewSoed(TQXRsklSoed::TipCross, at(u, v));
            }
    const auto edge = [&](const TCadPoint &from, const TCadPoint &towards) {
        std::unique_ptr<TQXRsklSoed> soed;
        if (const std::optional<TCadPoint> p = EdgePoint(from, towards))
            soed = NewSoed(TQXRsklSoed::TipEdge, *p);
        return soed;
    };
    // A bar between two joints when both exist; the joints go in first.
    const auto lay = [&](std::unique_ptr<TQXRsklSoed> &from, std::unique_ptr<TQXRsklSoed> &to,
                         bool along) -> TQXRsklElem * {
        // Ownership moves to the filling when both joints exist; otherwise both stay with the
        // caller and are freed with its locals. Callers therefore take the raw pointer before
        // calling, as the owner is empty after a successful lay.
        if (!from || !to)
            return nullptr;
        TQXRsklSoed *s1 = z_.AddRsklSoed(std::move(from));
        TQXRsklSoed *s2 = z_.AddRsklSoed(std::move(to));
        // The comparison turns the role into a direction: a piece (along false) between horizontal
        // through bars (vertical false) compares equal and so gets the vertical material and
        // colour.
        return Bar(s1, s2, along == vertical);
    };

    // With just the two border lines across the through bars there are no active points, so the
    // main loop below would lay nothing. Three columns in one row give two through bars here.
    if (vs == 2) {
        // One band: one through bar per inner line, from its middle out to
        // both sides (a vertical one downwards, a horizontal one to the right).
        for (int u = 1; u + 1 < us; ++u) {
            const TCadPoint p0 = at(u, 0);
            const TCadPoint p1 = at(u, 1);
            const TCadPoint middle{float((double(p0.x) + p1.x) / 2), float((double(p0.y) + p1.y) / 2), 0};
            std::unique_ptr<TQXRsklSoed> low = edge(middle, p0);
            std::unique_ptr<TQXRsklSoed> high = edge(middle, p1);
            if (vertical)
                lay(high, low, true);
            else
                lay(low, high, true);
        }
    }

    TQXRsklElem *previous = nullptr;
    TQXRsklElem *through = nullptr;
    for (int u = 0; u < us; ++u) {
        for (int v = 0; v < vs; ++v) {
            if (!active(u, v))
                continue;
            // An active point without an active one before it opens a new run, and its through bar
            // is laid once for that run. Where the outline cuts a line into separate runs, each
            // run starts a through bar of its own.
            if (!active(u, v - 1)) {
                std::unique_ptr<TQXRsklSoed> start = edge(at(u, v), at(u, v - 1));
                std::unique_ptr<TQXRsklSoed> end = edge(at(u, v), at(u, vs - 1));
                through = lay(start, end, true);
            }
            TQXRsklSoed *near = nullptr;
            std::unique_ptr<TQXRsklSoed> &b_here = b[index(u, v)];
            if (active(u - 1, v)) {
                std::unique_ptr<TQXRsklSoed> &a_before = a[index(u - 1, v)];
                // The piece runs from joint A of the line before to joint B of this one. With 3 by
                // 2 cells and vertical through bars, that makes 2 through bars and 3 pieces: edge
                // to B, A to B, A to edge.
                TQXRsklSoed *start = a_before.get();
                near = b_here.get();
                if (TQXRsklElem *piece = lay(a_before, b_here, false)) {
                    // At a crossing joint elem1 is the piece that ends there and elem2 the through
                    // bar it meets, so the near end takes the previous line's bar and the far end
                    // this line's. Edge joints are left unlinked, as the bar's Recalc fills in
                    // their elem1.
                    start->elem1 = piece;
                    start->elem2 = previous;
                    near->elem1 = piece;
                    near->elem2 = through;
                }
            } else {
                std::unique_ptr<TQXRsklSoed> start = edge(at(u, v), at(u - 1, v));
                near = b_here.get();
                if (TQXRsklElem *piece = lay(start, b_here, false)) {
                    near->elem1 = piece;
                    near->elem2 = through;
                }
            }
            if (!active(u + 1, v)) {
                std::unique_ptr<TQXRsklSoed> &a_here = a[index(u, v)];
                TQXRsklSoed *start = a_here.get();
                std::unique_ptr<TQXRsklSoed> end = edge(at(u, v), at(u + 1, v));
                if (TQXRsklElem *piece = lay(a_here, end, false)) {
                    start->elem1 = piece;
                    start->elem2 = through;
                }
            }
        }
        // Kept for the next line, whose pieces start at this through bar.
        previous = through;
    }
}

// What a filling had before a layout, to put back when the result is refused.
struct Saved
{
    TQXZapoln *zapoln = nullptr;
    bool has_rskl = false;
    TQXSpr_Sys rskl_sys;
    // The old bars and joints are held here by ownership, so the bars' plain pointers to their
    // joints stay valid until they are swapped back.
    std::vector<std::unique_ptr<TQXRsklElem>> elems;
    std::vector<std::unique_ptr<TQXRsklSoed>> soeds;
};

} // namespace

std::vector<double> RsklStepPositions(double low, double high, double step)
{
    const double size = high - low;
    int k = 0;
    // Counts the steps that fit strictly inside the range; step must be above 0 or the loop does
    // not end. From 0 to 1000, step 300 gives k = 3 and leftover 100, hence 0, 50, 350, 650, 950,
    // 1000 with the borders added below.
    while (low + (k + 1) * step < high)
        ++k;
    double leftover = size - k * step;
    // A step that divides the range exactly stops one short: 250 in 1000 gives k = 3 and leftover
    // 250. Zeroing it starts the lines at the border, so they fall on 0, 250, 500, 750 and 1000.
    if (leftover == step)
        leftover = 0;
    std::vector<double> out;
    // A single step would give two lines close to the borders, so one line in the middle replaces
    // them: step 600 in 1000 gives 0, 500, 1000.
    if (k == 1) {
        out.push_back(low + size / 2);
    } else {
        for (int m = 0; m <= k; ++m)
            out.push_back(low + leftover / 2 + m * step);
    }
    if (out.front() != low)
        out.insert(out.begin(), low);
    if (out.back() != high)
        out.push_back(high);
    return out;
}

void LayRsklGrid(TQXZapoln &zapoln, const TRsklLayoutParams &params)
{
    zapoln.rskl_sys = GetSprSysById(params.id_sys);
    zapoln.has_rskl = true;
    // Bars go before joints because they point at them. Any kind other than vertical or horizontal
    // falls through to the crossed layout below.
    zapoln.rskl_elems.clear();
    zapoln.rskl_soeds.clear();
    Grid grid(zapoln, params);
    if (params.vid_soed == TRsklLayoutParams::Vertical)
        grid.LayThrough(true);
    else if (params.vid_soed == TRsklLayoutParams::Horizontal)
        grid.LayThrough(false);
    else
        grid.LayCross();
}

QString RsklLayoutRefusal(const std::vector<TQXZapoln *> &fillings, const TRsklLayoutParams &params)
{
    if (params.vid_soed < TRsklLayoutParams::Cross || params.vid_soed > TRsklLayoutParams::Horizontal)
        return msg(MsgId::OperationImpossible);
    if (!params.BySteps())
        return params.cnt_hor > 0 && params.cnt_vert > 0 ? QString() : msg(MsgId::OperationImpossible);
    // One filling too small for the step refuses the layout for the whole list. A step equal to
    // the size passes and gives no inner line in that direction.
    for (const TQXZapoln *z : fillings) {
        const Box box = BoxOf(z->light_outline);
        if (params.step_vert > box.x_max - box.x_min)
            return msg(MsgId::EditorGlazingStepYTooBig);
        if (params.step_gor > box.y_max - box.y_min)
            return msg(MsgId::EditorGlazingStepXTooBig);
    }
    return {};
}

bool RsklLayoutNew(TQXIzd &izd, const std::vector<TQXZapoln *> &fillings,
                   const TRsklLayoutParams &params, QString &message)
{
    message = RsklLayoutRefusal(fillings, params);
    if (!message.isEmpty())
        return false;

    // Read before the first new bar takes an id, so a refused layout can give its ids back.
    const int last_id = izd.last_id;
    std::vector<Saved> saved;
    for (TQXZapoln *z : fillings) {
        Saved s;
        s.zapoln = z;
        s.has_rskl = z->has_rskl;
        s.rskl_sys = z->rskl_sys;
        // After the swap the filling's lists are empty, so the clearing inside LayRsklGrid
        // destroys nothing that may have to be restored.
        s.elems.swap(z->rskl_elems);
        s.soeds.swap(z->rskl_soeds);
        saved.push_back(std::move(s));
        LayRsklGrid(*z, params);
    }
    // The geometry can be judged after a full recalculation, since that is what puts the new edge
    // ends on the outlines.
    izd.Recalc(false);
    if (izd.IsGeometryValid()) {
        izd.Recalc(false);
        return true;
    }
    // Last first, so a filling named twice gets back what it had first.
    for (auto s = saved.rbegin(); s != saved.rend(); ++s) {
        s->zapoln->has_rskl = s->has_rskl;
        s->zapoln->rskl_sys = s->rskl_sys;
        s->zapoln->rskl_elems.swap(s->elems);
        s->zapoln->rskl_soeds.swap(s->soeds);
    }
    izd.last_id = last_id;
    // The refused bars now sit in saved and go away with it on return. This recalculation brings
    // the derived values back in step with the restored bars.
    izd.Recalc(false);
    message = msg(MsgId::OperationImpossible);
    return false;
}
