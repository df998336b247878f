/*
 * Cuts ears off a polygon until what remains is convex or has at most three vertices, and hands
 * that remainder back uncut. Each pass measures the angles not yet known, then cuts one convex
 * corner whose triangle holds no other vertex. The angle_known flags carry the progress from pass
 * to pass.
 */
#include "model/Triangulate.h"

#include <algorithm>

namespace {

TCadPoint PointOf(const PoligonVertex &v)
{
    return {v.x, v.y, v.z};
}

// (b - a) x (p - a), the differences in double precision.
long double Cross(const TCadPoint &a, const TCadPoint &b, const TCadPoint &p)
{
    const double bx = double(b.x) - a.x;
    const double by = double(b.y) - a.y;
    const double px = double(p.x) - a.x;
    const double py = double(p.y) - a.y;
    return static_cast<long double>(bx) * py - static_cast<long double>(by) * px;
}

} // namespace

// True only for counter-clockwise corners with y up. Points on an edge or corner give a zero
// product and count as outside, so callers need not exclude the triangle's own corners.
bool PointInTriangle(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c, const TCadPoint &p)
{
    return Cross(b, c, p) > 0 && Cross(a, b, p) > 0 && Cross(c, a, p) > 0;
}

// Triangles are appended, and those already cut stay when clipping gets stuck. Vertices should
// arrive with angle_known false, since a set flag is taken as measured.
void TriangulatePolygon(const Poligon &polygon, Triangles &triangles, Poligon &rest)
{
    QList<PoligonVertex> work = polygon.vertices;
    while (work.size() > 3) {
        // A pass that cut no ear leaves every angle known: clipping is stuck.
        if (std::all_of(work.cbegin(), work.cend(),
                        [](const PoligonVertex &v) { return v.angle_known; })) {
            rest.vertices.clear();
            return;
        }
        const qsizetype n = work.size();
        for (qsizetype i = 0; i < n; ++i) {
            PoligonVertex &v = work[i];
            if (v.angle_known)
                continue;
            const TCadPoint here = PointOf(v);
            const TCadPoint prev = PointOf(work[(i + n - 1) % n]);
            const TCadPoint next = PointOf(work[(i + 1) % n]);
            const TCadPoint toPrev{here.x - prev.x, here.y - prev.y, 0};
            const TCadPoint toNext{here.x - next.x, here.y - next.y, 0};
            v.convex = AngleBetween(toPrev, toNext) < 180;
            v.angle_known = true;
        }
        if (std::all_of(work.cbegin(), work.cend(),
                        [](const PoligonVertex &v) { return v.convex; }))
            break;

        for (qsizetype i = 0; i < n; ++i) {
            if (!work[i].convex)
                continue;
            const TCadPoint here = PointOf(work[i]);
            const TCadPoint next = PointOf(work[(i + 1) % n]);
            const TCadPoint prev = PointOf(work[(i + n - 1) % n]);
            const bool blocked =
                std::any_of(work.cbegin(), work.cend(), [&](const PoligonVertex &k) {
                    // In this order the test can succeed only where prev, here, next turn
                    // clockwise.
                    return PointInTriangle(prev, next, here, PointOf(k));
                });
            if (blocked)
                continue;
            triangles.append({here, next, prev});
            work.removeAt(i);
            const qsizetype size = work.size();
            // The next vertex has moved into slot i, or to 0 if the last was cut: cutting 4 of 0
            // to 4 makes 0 and 3 unknown. Only these two angles changed.
            const qsizetype after = i < size ? i : 0;
            work[after].angle_known = false;
            work[(after + size - 1) % size].angle_known = false;
            break;
        }
    }
    rest.vertices = work;
}
