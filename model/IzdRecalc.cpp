// The product's recalculation and price.

#include "model/ElemEnds.h"
#include "model/IzdLinks.h"
#include "model/MatPriceMemo.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

using elemends::AsElem;

namespace {

bool InFrame(const TQXElem *elem)
{
    return elem && elem->kontur && !elem->kontur->parent_kontur;
}

// Gathers the product's own rows and then its parts' into the list of the
// last recalculation, row by row. Most rows come again as they were, sharing
// their texts and lists with the last ones: such a row stays where it is,
// and only the others are copied over (a row holds a dozen shared texts and
// lists, and every copy and every release of one is an atomic count). A part
// whose rows no calculation changed since the last gathering, and which goes
// to the same place again, is passed over without reading its rows: they
// are where it left them, unless the list left then is gone (a product's
// gathered rows are written by its recalculation alone). The product's own
// rows are built over those of its last recalculation, as a part's are.
class SpecGathering
{
public:
    explicit SpecGathering(TQXIzd &izd)
        : m_izd(izd), m_rows(std::exchange(izd.spec_detals, std::exchange(izd.own_rows, {}))),
          m_trusted(m_rows.constData() == izd.gathered_rows && m_rows.size() == izd.gathered_count)
    {
        // Until this gathering is finished, no list is the one it left.
        izd.gathered_rows = nullptr;
        izd.gathered_count = -1;
    }

    void Append(const TCadObject &part)
    {
        const QList<TQXCadSpecDetals> &rows = part.spec_detals;
        const TQXIzd::GatheredRows taken{&part, part.rows_revision, m_at, rows.size()};
        std::vector<TQXIzd::GatheredRows> &memo = m_izd.gathered;
        const bool stayed = m_trusted && m_next < memo.size() && memo[m_next] == taken;
        if (m_next < memo.size())
            memo[m_next] = taken;
        else
            memo.push_back(taken);
        ++m_next;
        if (stayed) {
            m_at += rows.size();
            return;
        }
        for (const TQXCadSpecDetals &row : rows) {
            if (m_at < m_rows.size()) {
                if (!SharesRow(std::as_const(m_rows)[m_at], row))
                    m_rows[m_at] = row;
            } else {
                m_rows.append(row);
            }
            ++m_at;
        }
    }

    // Into the product's rows.
    void Finish() &&
    {
        m_rows.resize(m_at);
        m_izd.gathered.resize(m_next);
        m_izd.own_rows = std::exchange(m_izd.spec_detals, std::move(m_rows));
        m_izd.gathered_rows = m_izd.spec_detals.constData();
        m_izd.gathered_count = m_izd.spec_detals.size();
    }

private:
    TQXIzd &m_izd;
    QList<TQXCadSpecDetals> m_rows;
    // The list is the one the last gathering left.
    const bool m_trusted;
    qsizetype m_at = 0;
    std::size_t m_next = 0;
};

// Bounds from the corner joints and the arc outlines: the first corner of the
// first contour starts them, every corner widens them, and so does every
// outline point of an arc bar but its last. A product without contours keeps
// its bounds.
void CalcBounds(TQXIzd &izd)
{
    if (izd.konturs.empty())
        return;
    for (const auto &soed : izd.konturs.front()->soeds)
        if (soed->tip_soed == TQXSoed::TipCorner) {
            izd.minX = izd.maxX = soed->x;
            izd.minY = izd.maxY = soed->y;
            break;
        }
    const auto widen = [&izd](double x, double y) {
        izd.minX = std::min(izd.minX, x);
        izd.maxX = std::max(izd.maxX, x);
        izd.minY = std::min(izd.minY, y);
        izd.maxY = std::max(izd.maxY, y);
    };
    for (const auto &kontur : izd.konturs) {
        for (const auto &soed : kontur->soeds)
            if (soed->tip_soed == TQXSoed::TipCorner)
                widen(soed->x, soed->y);
        for (const auto &elem : kontur->elems)
            if (elem->h != 0)
                for (qsizetype i = 0; i + 1 < elem->outline.size(); ++i)
                    widen(elem->outline[i].x, elem->outline[i].y);
    }
}

// The first product-level joint that shares an object with the bar's ends:
// the first object of its start joint, or the second object of its end joint.
const TQXSoed *TouchingSoed(const TIzdLinks &links, const TQXElem &elem)
{
    const TCadObject *before = elem.soed1 ? elem.soed1->elem1 : nullptr;
    const TCadObject *after = elem.soed2 ? elem.soed2->elem2 : nullptr;
    std::optional<std::size_t> first;
    for (const TCadObject *object : {before, after}) {
        if (!object)
            continue;
        const std::span<const std::size_t> joints = links.JointsOf(object);
        if (!joints.empty() && (!first || joints.front() < *first))
            first = joints.front();
    }
    return first ? links.Joint(*first) : nullptr;
}

// Keeps the product's links for the length of a recalculation.
class LinksScope
{
public:
    explicit LinksScope(TQXIzd &izd) : m_izd(izd), m_links(izd), m_before(izd.links) { izd.links = &m_links; }
    ~LinksScope() { m_izd.links = m_before; }
    LinksScope(const LinksScope &) = delete;
    LinksScope &operator=(const LinksScope &) = delete;

private:
    TQXIzd &m_izd;
    const TIzdLinks m_links;
    const TIzdLinks *m_before;
};

void Move(float &x, float &y, float dx, float dy)
{
    x += dx;
    y += dy;
}

void Move(TCadPoint &p, float dx, float dy)
{
    Move(p.x, p.y, dx, dy);
}

void Move(QList<TCadPoint> &points, float dx, float dy)
{
    for (TCadPoint &p : points)
        Move(p, dx, dy);
}

void Move(QList<double> &values, double d)
{
    for (double &v : values)
        v += d;
}

void MoveZapoln(TQXZapoln &z, double dx, double dy)
{
    Move(z.glass_outline, float(dx), float(dy));
    Move(z.light_outline, float(dx), float(dy));
    Move(z.rskl_base, float(dx), float(dy));
    Move(z.pos_x, dx);
    Move(z.pos_y, dy);
    for (TQXZapolnEdge &edge : z.edges)
        if (edge.elem_r != 0)
            Move(edge.centre, float(dx), float(dy));
    z.x_min += dx;
    z.x_max += dx;
    z.cx += dx;
    z.y_min += dy;
    z.y_max += dy;
    z.cy += dy;
    for (const auto &soed : z.rskl_soeds)
        Move(soed->x, soed->y, float(dx), float(dy));
    for (const auto &bar : z.rskl_elems) {
        Move(bar->arc_centre, float(dx), float(dy));
        Move(bar->outline, float(dx), float(dy));
    }
}

// Moves the whole product by (dx, dy). Element-filling joints and accessory
// anchors stay: the next recalculation puts them back on their bars.
void MoveAll(TQXIzd &izd, double dx, double dy)
{
    const float fx = float(dx);
    const float fy = float(dy);
    for (const auto &soed : izd.soeds)
        if (soed->tip_soed == TQXSoed::TipKontur) {
            Move(soed->x, soed->y, fx, fy);
            Move(soed->x2, soed->y2, fx, fy);
            Move(soed->p1, fx, fy);
            Move(soed->p2, fx, fy);
        }
    for (const auto &kontur : izd.konturs) {
        for (const auto &soed : kontur->soeds)
            if (soed->tip_soed != TQXSoed::TipZapoln && soed->tip_soed != TQXSoed::TipAks) {
                Move(soed->x, soed->y, fx, fy);
                Move(soed->x2, soed->y2, fx, fy);
            }
        for (const auto &elem : kontur->elems) {
            Move(elem->outline, fx, fy);
            if (elem->h != 0)
                Move(elem->arc_centre, fx, fy);
            if (elem->is_ruch)
                Move(elem->ruch_pos, fx, fy);
        }
        for (const auto &zapoln : kontur->zapolns)
            MoveZapoln(*zapoln, dx, dy);
        kontur->x_min += dx;
        kontur->x_max += dx;
        kontur->y_min += dy;
        kontur->y_max += dy;
    }
    izd.minX += dx;
    izd.maxX += dx;
    izd.minY += dy;
    izd.maxY += dy;
}

} // namespace

void TQXIzd::Recalc(bool geometry_only)
{
    calc_messages.clear();
    const LinksScope scope(*this);
    const MatPriceMemo prices;

    for (const auto &kontur : konturs)
        for (const auto &elem : kontur->elems)
            elem->CalcAngle();
    for (const auto &kontur : konturs)
        for (const auto &elem : kontur->elems)
            if (elem->h != 0)
                elem->CalcArc();

    CalcBounds(*this);

    for (auto i = soeds.size(); i-- > 0;) {
        TQXSoed *soed = soeds[i].get();
        if (soed->tip_soed == TQXSoed::TipKontur && InFrame(AsElem(soed->elem1)) &&
            InFrame(soed->elem2))
            soed->Recalc(geometry_only);
    }

    for (const auto &kontur : konturs)
        if (!kontur->parent_kontur)
            kontur->Recalc(geometry_only);

    // Anchors always get their rows: the accessories' own rows depend on them.
    for (const auto &soed : soeds)
        if (soed->tip_soed == TQXSoed::TipAks)
            soed->Recalc(false);

    // Accessories lie on their anchors as just placed; they give no rows.
    for (const auto &aks : akss)
        aks->Recalc();

    area = 0;
    perimeter = 0;
    for (const auto &kontur : konturs)
        if (!kontur->parent_kontur)
            area += kontur->area;

    for (const auto &kontur : konturs)
        for (const auto &elem : kontur->elems) {
            if (!elem->is_outer)
                continue;
            const double usable = elem->GetSegmentsLength(0);
            const TQXSoed *touching = usable > 0.1 ? TouchingSoed(*links, *elem) : nullptr;
            perimeter += touching ? usable + touching->SprRshPrilZag.delta_w / 2 : usable;
        }

    if (!geometry_only) {
        SpecGathering gathering(*this);
        CalcSpec();
        gathering.Append(*this);
        for (const auto &soed : soeds)
            gathering.Append(*soed);
        for (const auto &kontur : konturs) {
            gathering.Append(*kontur);
            for (const auto &soed : kontur->soeds)
                gathering.Append(*soed);
            for (const auto &zapoln : kontur->zapolns) {
                gathering.Append(*zapoln);
                for (const auto &elem : zapoln->rskl_elems)
                    gathering.Append(*elem);
                for (const auto &soed : zapoln->rskl_soeds)
                    gathering.Append(*soed);
            }
            for (const auto &elem : kontur->elems)
                gathering.Append(*elem);
        }
        std::move(gathering).Finish();
    }

    // Sashes placed and arcs bent by the contours may reach further.
    CalcBounds(*this);

    if (shift_to_origin) {
        const double dx = minX != 0 ? -minX : 0;
        const double dy = minY != 0 ? -minY : 0;
        if (dx != 0 || dy != 0)
            MoveAll(*this, dx, dy);
    }
}

double TQXIzd::SpecDetalsTotal() const
{
    return SpecDetalsPrice(spec_detals);
}
