/*
 * Copies a product, finds the corners of a filling and splits a filling in two by a bar along a
 * line. CopyIzd works in two passes: it makes the objects and notes their links by id, then
 * restores the links. FillingCorners pairs the elements round a filling with the joints between
 * neighbours; SplitZapolnByImpost uses that list and FindLineCrossings to find the two sides the
 * line meets, and then rebuilds the edges. A filling's edges form a closed ring in list order,
 * which both the corner search and the split rely on.
 */
#include "model/IzdSplit.h"

#include "model/ElemEnds.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using elemends::HasEnds;

namespace {

// ---- Copy -------------------------------------------------------------------

// What a copied object must be linked to once every object exists.
struct SoedLinks
{
    TQXSoed *soed = nullptr;
    // Links are held as ids because the object at the other end may not be copied yet; 0 stands
    // for none.
    int elem1 = 0;
    int elem2 = 0;
};

struct ElemLinks
{
    TQXElem *elem = nullptr;
    int soed1 = 0;
    int soed2 = 0;
};

int IdOf(const TCadObject *object)
{
    return object ? object->id : 0;
}

// The joint's settings looked up again in the copy's system; one the system
// no longer holds stays empty.
void CopySettings(const TQXSoed &from, TQXSoed &to, const TQXSpr_Sys &sys)
{
    // The source joint gives just the ids and sys the contents, so the copy's system must be set
    // before a joint is copied.
    GetSysRshSoedZag(sys, from.SprRshSoedZag.id_soed, to.SprRshSoedZag);
    GetSysRshPrilZag(sys, from.SprRshPrilZag.id_pril, to.SprRshPrilZag);
    GetSysRshZapolnZag(sys, from.SprRshZapolnZag.id_soed_zapoln, to.SprRshZapolnZag);
}

// Links are noted with source ids and looked up by the copies' ids, so a copy must keep the id of
// its source. Elements and fillings sit in one table, so their ids must not clash; nor may joint
// ids clash between contours and the product.
class Copier
{
public:
    explicit Copier(const TQXIzd &source) : src_(source), dst_(std::make_unique<TQXIzd>(source.engine)) {}

    std::unique_ptr<TQXIzd> Run()
    {
        TQXIzd &dst = *dst_;
        for (int i = 0; i < 4; ++i) {
            dst.mat_rama[i] = GetSprMatById(src_.mat_rama[i].id_mat);
            dst.mat_stv[i] = GetSprMatById(src_.mat_stv[i].id_mat);
        }
        dst.mat_imp = GetSprMatById(src_.mat_imp.id_mat);
        dst.color = GetSprColorById(src_.color.id_color);
        dst.zapoln = GetSprZapolnZagById(src_.zapoln.id_zapoln);
        // The system comes before vst, mont, the joints' settings and the profiles, which are
        // looked up in it.
        dst.sys = GetSprSysById(src_.sys.id_sys);
        dst.vst = GetSysVstZag(dst.sys, src_.vst.id_vst);
        dst.mont = GetSysMontZag(dst.sys, src_.mont.id_mont);
        for (const QString &line : src_.params)
            if (!line.trimmed().isEmpty())
                dst.params.append(line);

        // A parent contour must stand before its children in the source list: CopyKontur looks for
        // it among the contours already copied and otherwise passes null.
        for (const auto &k : src_.konturs)
            CopyKontur(*k);
        for (const auto &s : src_.soeds) {
            auto soed = std::make_unique<TQXSoed>(s->tip_soed, s->x, s->y, s->z, &dst, nullptr, s->id);
            soed->x2 = s->x2;
            soed->y2 = s->y2;
            soed->z2 = s->z2;
            TQXSoed *copy = dst.AddSoed(std::move(soed));
            copy->vid = s->vid;
            CopySettings(*s, *copy, dst.sys);
            Remember(*s, copy);
        }

        for (const SoedLinks &l : soed_links_) {
            // An id with no entry gives null. The elem1 side may be an element or a filling, while
            // elem2 is typed as an element, so its vid is checked before the cast.
            l.soed->elem1 = parts_.value(l.elem1);
            TCadObject *second = parts_.value(l.elem2);
            l.soed->elem2 = second && second->vid == TCadObject::VidElem
                ? static_cast<TQXElem *>(second)
                : nullptr;
        }
        for (const ElemLinks &l : elem_links_) {
            l.elem->soed1 = soeds_.value(l.soed1);
            l.elem->soed2 = soeds_.value(l.soed2);
        }
        return std::move(dst_);
    }

private:
    void Remember(const TQXSoed &source, TQXSoed *copy)
    {
        soed_links_.push_back({copy, IdOf(source.elem1), IdOf(source.elem2)});
        soeds_.insert(copy->id, copy);
    }

    void CopyKontur(const TQXKontur &s)
    {
        TQXIzd &dst = *dst_;
        TQXKontur *parent = nullptr;
        if (s.parent_kontur)
            for (const auto &k : dst.konturs)
                if (k->id == s.parent_kontur->id)
                    parent = k.get();
        TQXKontur *k = dst.AddKontur(
            std::make_unique<TQXKontur>(parent, &dst, s.id, s.a, s.b, s.c, s.d));
        k->vid = s.vid;
        k->is_stv = s.is_stv;
        k->stv_tip = s.stv_tip;
        k->stv_id_furn = s.stv_id_furn;
        k->stv_id_furn_var = s.stv_id_furn_var;
        k->stv_id_furn_name = s.stv_id_furn_name;
        k->stv_id_furn_var_name = s.stv_id_furn_var_name;
        k->stv_params = s.stv_params;
        k->mosk_params = s.mosk_params;
        k->id_mosk = s.id_mosk;
        k->n_pl = s.n_pl;

        // Joints go before fillings, whose edges are found among the joints of k. The raw pointer
        // is taken before the move empties soed.
        for (const auto &j : s.soeds) {
            auto soed = std::make_unique<TQXSoed>(j->tip_soed, j->x, j->y, j->z, &dst, k, j->id);
            TQXSoed *copy = soed.get();
            k->AddSoed(std::move(soed));
            copy->vid = j->vid;
            CopySettings(*j, *copy, dst.sys);
            Remember(*j, copy);
        }

        for (const auto &e : s.elems) {
            // The ends are null for now and filled in by Run from elem_links_. The source element
            // must have its mat and sys_profil, as both are followed here.
            TQXElem *copy = k->AddElem(std::make_unique<TQXElem>(
                GetSprMatById(e->mat->id_mat), GetSprColorById(e->color.id_color), nullptr,
                nullptr, &dst, k, e->id, 0));
            copy->vid = e->vid;
            elem_links_.push_back({copy, IdOf(e->soed1), IdOf(e->soed2)});
            copy->h = e->h;
            copy->alp1 = e->alp1;
            copy->alp2 = e->alp2;
            copy->w1 = e->w1;
            copy->w2 = e->w2;
            copy->w_mat = e->w_mat;
            copy->h1 = e->h1;
            copy->h2 = e->h2;
            copy->h_mat = e->h_mat;
            copy->l1 = e->l1;
            copy->l2 = e->l2;
            copy->color.id_color = e->color.id_color;
            copy->sys_profil = GetSysProfil(dst.sys, e->sys_profil->ID_SYS_STR);
            parts_.insert(copy->id, copy);
        }

        for (const auto &z : s.zapolns)
            CopyZapoln(*z, k);
    }

    void CopyZapoln(const TQXZapoln &s, TQXKontur *k)
    {
        TQXIzd &dst = *dst_;
        TQXZapoln *z = k->AddZapoln(std::make_unique<TQXZapoln>(
            GetSprZapolnZagById(s.zapoln_zag.id_zapoln), &dst, k, s.id));
        z->vid = s.vid;
        parts_.insert(z->id, z);
        z->raskl_color = s.raskl_color;
        z->layers.clear();
        for (const TQXSpr_Zapoln_Cnt &from : s.layers) {
            TQXSpr_Zapoln_Cnt layer;
            layer.id_str = from.id_str;
            layer.vid = from.vid;
            layer.mat = GetSprMatById(from.mat.id_mat);
            layer.color = GetSprColorById(from.color.id_color);
            z->layers.append(layer);
        }
        // Edges are matched by id and added in the source's order, which keeps the ring that
        // FillingCorners reads. An edge not among k's joints is left out.
        for (const TQXSoed *edge : s.soeds)
            for (const auto &j : k->soeds)
                if (j->id == edge->id) {
                    z->AddSoed(j.get());
                    break;
                }

        // Bars and their joints point at each other, so the joints are made first, the bars then
        // find their ends among them, and the joints get their bars last. The bars' ids wait here
        // in between.
        struct BarJoint
        {
            TQXRsklSoed *soed;
            int elem1;
            int elem2;
        };
        std::vector<BarJoint> bar_joints;
        for (const auto &rs : s.rskl_soeds) {
            TQXRsklSoed *copy = z->AddRsklSoed(
                std::make_unique<TQXRsklSoed>(rs->tip_soed, rs->x, rs->y, &dst, rs->id, z));
            if (rs->tip_soed == 2 && rs->elem1 && rs->elem2)
                bar_joints.push_back({copy, rs->elem1->id, rs->elem2->id});
        }
        for (const auto &re : s.rskl_elems) {
            TQXRsklElem *copy = z->AddRsklElem(std::make_unique<TQXRsklElem>(&dst, z, re->id));
            copy->s1 = re->s1 ? z->FindRsklSoedById(re->s1->id) : nullptr;
            copy->s2 = re->s2 ? z->FindRsklSoedById(re->s2->id) : nullptr;
            copy->mat = GetSprMatById(re->mat.id_mat);
            copy->color = GetSprColorById(re->color.id_color);
            copy->Rskl_h = re->Rskl_h;
        }
        if (s.has_rskl) {
            z->has_rskl = true;
            z->x_min = s.x_min;
            z->y_min = s.y_min;
            z->x_max = s.x_max;
            z->y_max = s.y_max;
            z->w = s.w;
            z->h = s.h;
            z->rskl_sys = GetSprSysById(s.rskl_sys.id_sys);
        }
        const auto barById = [z](int id) -> TQXRsklElem * {
            for (const auto &re : z->rskl_elems)
                if (re->id == id)
                    return re.get();
            return nullptr;
        };
        for (const BarJoint &j : bar_joints) {
            j.soed->elem1 = barById(j.elem1);
            j.soed->elem2 = barById(j.elem2);
        }
    }

    const TQXIzd &src_;
    std::unique_ptr<TQXIzd> dst_;
    std::vector<SoedLinks> soed_links_;
    std::vector<ElemLinks> elem_links_;
    QHash<int, TQXSoed *> soeds_;
    QHash<int, TCadObject *> parts_; // elements and fillings
};

// ---- Corners of a filling ---------------------------------------------------

// Candidate joints tried before the search gives up; a real filling needs a
// few dozen.
constexpr long CornerSearchLimit = 1'000'000;

bool Touches(const TQXSoed *j, const TQXElem *e)
{
    return j->elem1 == e || j->elem2 == e;
}

// Backtracking search that gives position k a joint shared by elements k and k + 1, the last
// element being paired with the first. For sides A, B, C, D the result is the joints AB, BC, CD,
// DA. The vector of elements is held by reference and must not be empty, and its elements need
// their kontur.
class CornerSearch
{
public:
    CornerSearch(const std::vector<TQXElem *> &elems, bool last_wins)
        : elems_(elems), current_(elems.size(), nullptr), last_wins_(last_wins)
    {}

    // False when the search stopped at the first complete assignment.
    bool Visit(std::size_t k)
    {
        const TQXElem *e = elems_[k];
        const bool last = k + 1 == elems_.size();
        const TQXElem *next = last ? elems_.front() : elems_[k + 1];
        for (const auto &candidate : e->kontur->soeds) {
            // The count runs over the whole search, not one level. Going over the limit makes
            // Complete false even if an assignment was found earlier.
            if (++steps_ > CornerSearchLimit) {
                exhausted_ = true;
                return false;
            }
            TQXSoed *j = candidate.get();
            if (j->tip_soed != TQXSoed::TipCorner && j->tip_soed != TQXSoed::TipT)
                continue;
            if (!Touches(j, e) || !Touches(j, next))
                continue;
            // A joint may serve one corner. With an arc and its chord, both joints touch both
            // elements, and without this test one joint could fill both positions.
            if (std::find(current_.begin(), current_.begin() + k, j) != current_.begin() + k)
                continue;
            current_[k] = j;
            if (last) {
                found_ = current_;
                if (!last_wins_)
                    return true;
            } else if (!Visit(k + 1)) {
                return false;
            }
        }
        return true;
    }

    bool Complete() const { return !found_.empty() && !exhausted_; }
    const std::vector<TQXSoed *> &Found() const { return found_; }

private:
    const std::vector<TQXElem *> &elems_;
    std::vector<TQXSoed *> current_;
    std::vector<TQXSoed *> found_;
    long steps_ = 0;
    bool last_wins_;
    bool exhausted_ = false;
};

// ---- Split ------------------------------------------------------------------

TCadPoint At(const TQXSoed *s)
{
    return {s->x, s->y, 0};
}

// Whether p lies within the box of the corners at the two ends of the
// filling's stretch along element i.
bool OnSide(const std::vector<TArrTempElem> &list, std::size_t i, const TCadPoint &p)
{
    // The joint in list[i] is the corner after element i, so the stretch begins at the entry
    // before: for i = 0 of 4 that is (0 + 4 - 1) % 4 = 3. Adding the size first keeps the unsigned
    // index from wrapping.
    const TQXSoed *from = list[(i + list.size() - 1) % list.size()].soed;
    const TQXSoed *to = list[i].soed;
    return Between(from->x, to->x, p.x) && Between(from->y, to->y, p.y);
}

TCadPoint Rounded(const TCadPoint &p)
{
    return {std::nearbyint(p.x), std::nearbyint(p.y), 0};
}

// The arc of an element, counter-clockwise: from its end to its start when it
// bends to the left, else from its start to its end.
void ArcEnds(const TQXElem *e, TCadPoint &a, TCadPoint &b)
{
    a = At(e->h > 0 ? e->soed2 : e->soed1);
    b = At(e->h > 0 ? e->soed1 : e->soed2);
}

// The contour owns the new joint and the filling gets a plain pointer. The filling is elem1 and
// the element bounding it elem2, which is where FillingCorners looks for it.
TQXSoed *NewEdge(TQXKontur *k, TQXZapoln *z, TQXElem *side)
{
    auto soed = std::make_unique<TQXSoed>(TQXSoed::TipZapoln, 0, 0, 0, k->izd, k, 0);
    TQXSoed *raw = soed.get();
    k->AddSoed(std::move(soed));
    raw->elem1 = z;
    raw->elem2 = side;
    z->AddSoed(raw);
    return raw;
}

} // namespace

std::unique_ptr<TQXIzd> CopyIzd(const TQXIzd &source)
{
    return Copier(source).Run();
}

// Tries the line as two rays from its middle, so cross1 lies towards (x1, y1) and cross2 towards
// (x2, y2). Arcs are read through arc_centre and r, so CalcArc must have run on the elements
// before.
bool FindLineCrossings(const std::vector<TQXElem *> &elements, TCadPoint &cross1, double x1,
                       double y1, double x2, double y2, TCadPoint &cross2)
{
    cross1 = {0, 0, 0};
    cross2 = {0, 0, 0};
    const TCadPoint m{float((x1 + x2) / 2), float((y1 + y2) / 2), 0};
    const TCadPoint ends[2] = {{float(x1), float(y1), 0}, {float(x2), float(y2), 0}};
    TCadPoint *const kept[2] = {&cross1, &cross2};
    for (const TQXElem *e : elements) {
        if (!HasEnds(e))
            continue;
        for (int k = 0; k < 2; ++k) {
            TCadPoint c;
            bool found = false;
            if (e->h == 0) {
                found = RaySegmentCross(c, m.x, m.y, ends[k].x, ends[k].y, e->soed1->x, e->soed1->y,
                                        e->soed2->x, e->soed2->y);
            } else {
                TCadPoint a, b;
                ArcEnds(e, a, b);
                found = ArcRayCross(a, b, m, ends[k], e->arc_centre.x, e->arc_centre.y, e->r, c);
            }
            if (!found)
                continue;
            c.z = 0;
            const double d = DistanceXY(c, m);
            const double best = DistanceXY(*kept[k], m);
            // At equal distance an arc with h > 0 replaces the crossing kept so far, while other
            // elements leave it.
            if (e->h > 0 ? d <= best : d < best)
                *kept[k] = c;
        }
    }
    const TCadPoint origin{0, 0, 0};
    return cross1 != origin && cross2 != origin && cross1 != cross2;
}

// Entry i holds element i and the joint it shares with the next one round the filling. The list is
// cleared first and filled at the end, so it is empty after a false return, which comes from an
// edge without an element or contour, a filling without edges, or a search without a result.
bool FillingCorners(const TQXZapoln &zapoln, bool last_wins, std::vector<TArrTempElem> &list)
{
    list.clear();
    std::vector<TQXElem *> elems;
    for (const TQXSoed *soed : zapoln.soeds) {
        if (!soed->elem2 || !soed->elem2->kontur)
            return false;
        elems.push_back(soed->elem2);
    }
    if (elems.empty())
        return false;
    CornerSearch search(elems, last_wins);
    search.Visit(0);
    if (!search.Complete())
        return false;
    for (std::size_t i = 0; i < elems.size(); ++i)
        list.push_back({elems[i], search.Found()[i]});
    return true;
}

// Nothing is added or removed until both cuts are found, so a false return leaves the filling
// whole; by then CalcArc may have run on the contour's elements. After a true return the zapoln
// pointer is dead, and the two new fillings stand selected in its place.
bool SplitZapolnByImpost(TQXZapoln *zapoln, int id_mat, int id_color, double x1, double y1,
                         double x2, double y2)
{
    if (!zapoln || !zapoln->kontur || !zapoln->izd)
        return false;
    TQXKontur *k = zapoln->kontur;
    TQXIzd *izd = zapoln->izd;
    std::vector<TArrTempElem> list;
    if (!FillingCorners(*zapoln, false, list))
        return false;
    std::vector<TQXElem *> contour_elems;
    for (const auto &e : k->elems) {
        e->CalcArc();
        contour_elems.push_back(e.get());
    }

    const TCadPoint l1{float(x1), float(y1), 0};
    const TCadPoint l2{float(x2), float(y2), 0};
    TQXElem *cut1 = nullptr;
    TQXElem *cut2 = nullptr;
    TCadPoint p1, p2;
    for (std::size_t i = 0; i < list.size(); ++i) {
        TQXElem *e = list[i].elem;
        if (!HasEnds(e))
            return false;
        TCadPoint p;
        LinesCross(e->soed1->x, e->soed1->y, e->soed2->x, e->soed2->y, x1, y1, x2, y2, p);
        p.z = 0;
        if (e->h == 0) {
            if (!OnSide(list, i, p))
                continue;
            // A line through a corner meets two neighbouring sides at one point, say (100, 0); the
            // second hit is dropped, because cut2 needs a different point.
            if (!cut1) {
                cut1 = e;
                p1 = p;
            } else if (p.x != p1.x || p.y != p1.y) {
                cut2 = e;
                p2 = p;
            }
            continue;
        }
        TCadPoint c1, c2;
        if (!FindLineCrossings(contour_elems, c1, x1, y1, x2, y2, c2))
            continue;
        TCadPoint a, b;
        ArcEnds(e, a, b);
        if (!ArcLineCross(a, b, e->arc_centre.x, e->arc_centre.y, e->r, l1, l2, p))
            continue;
        p.z = 0;
        // The points come from different calculations and may differ slightly, so they are
        // compared in whole units: 99.8 and 100.3 both give 100.
        const TCadPoint r = Rounded(p);
        if (r != Rounded(c1) && r != Rounded(c2))
            continue;
        if (!cut1) {
            cut1 = e;
            p1 = p;
        } else {
            cut2 = e;
            p2 = p;
        }
    }
    if (!cut2)
        return false;

    TQXZapoln *a = k->AddZapoln(std::make_unique<TQXZapoln>(zapoln->zapoln_zag, izd, k, 0));
    TQXZapoln *b = k->AddZapoln(std::make_unique<TQXZapoln>(zapoln->zapoln_zag, izd, k, 0));

    auto t1 = std::make_unique<TQXSoed>(TQXSoed::TipT, p1.x, p1.y, 0, izd, k, 0);
    auto t2 = std::make_unique<TQXSoed>(TQXSoed::TipT, p2.x, p2.y, 0, izd, k, 0);
    TQXSoed *j1 = t1.get();
    TQXSoed *j2 = t2.get();
    k->AddSoed(std::move(t1));
    k->AddSoed(std::move(t2));

    // With id_mat 0 the bar takes the system's imp and the product's colour, and id_color is
    // ignored.
    const TQXSpr_Mat mat = id_mat != 0 ? GetSprMatById(id_mat) : izd->sys.imp;
    const TQXSpr_Color color = id_mat != 0 ? GetSprColorById(id_color) : izd->color;
    TQXElem *impost = k->AddElem(std::make_unique<TQXElem>(mat, color, j1, j2, izd, k, 0, 0));
    j1->elem1 = impost;
    j1->elem2 = cut1;
    j2->elem1 = impost;
    j2->elem2 = cut2;

    impost->Recalc(false);
    j1->Recalc(false);
    j2->Recalc(false);

    // In state 2 the walk is past the first cut and edges go to b; otherwise they go to a. Take
    // bottom, right, top, left with right and left cut. Bottom goes to a; right goes to a,
    // followed by the bar, and b gets a new right; top goes to b; left goes to b, followed by the
    // bar, and a gets a new left. The rings are bottom, right, bar, left for a and right, top,
    // left, bar for b.
    int state = 0;
    for (TQXSoed *edge : std::vector<TQXSoed *>(zapoln->soeds)) {
        TQXElem *side = edge->elem2;
        const bool cut = side == cut1 || side == cut2;
        if (cut && state != 2) {
            edge->elem1 = a;
            a->AddSoed(edge);
            NewEdge(k, a, impost);
            NewEdge(k, b, side);
            state = 2;
        } else if (cut) {
            edge->elem1 = b;
            b->AddSoed(edge);
            NewEdge(k, b, impost);
            NewEdge(k, a, side);
            state = 1;
        } else if (state != 2) {
            edge->elem1 = a;
            a->AddSoed(edge);
            state = 1;
        } else {
            edge->elem1 = b;
            b->AddSoed(edge);
        }
    }

    // Holding the removed filling in old keeps it alive until the return, as its zapoln_zag and
    // layers are still to be copied to the halves.
    std::unique_ptr<TQXZapoln> old = k->RemoveZapoln(zapoln);
    for (TQXZapoln *z : {a, b}) {
        z->zapoln_zag = old->zapoln_zag;
        z->layers = old->layers;
    }
    // Recalc waits until both halves have their edges and layers.
    for (TQXZapoln *z : {a, b}) {
        z->Recalc(false);
        z->selected = true;
    }
    return true;
}
