#pragma once

// Queries over what a drawing left in the recording GL, and small products
// for the drawing tests.

#include "QXIzdBuild.h"

#include "platform/gl/RecordingGlApi.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace drawkit {

using gl::RecPrimitive;
using gl::RecVertex;

inline std::vector<const RecPrimitive *> Select(const gl::RecordingGlApi &rec,
                                               const std::function<bool(const RecPrimitive &)> &f)
{
    std::vector<const RecPrimitive *> out;
    for (const RecPrimitive &p : rec.primitives())
        if (f(p))
            out.push_back(&p);
    return out;
}

inline std::vector<const RecPrimitive *> Shapes(const gl::RecordingGlApi &rec, gl::Primitive kind)
{
    return Select(rec, [kind](const RecPrimitive &p) {
        return p.kind == RecPrimitive::Shape && p.primitive == kind;
    });
}

inline std::vector<const RecPrimitive *> Disks(const gl::RecordingGlApi &rec)
{
    return Select(rec, [](const RecPrimitive &p) { return p.kind == RecPrimitive::Disk; });
}

inline std::array<float, 4> Rgba(float r, float g, float b, float a = 1)
{
    return {r, g, b, a};
}

// The selection name -k as GL holds it.
inline quint32 DimName(int k)
{
    return quint32(-qint64(k));
}

inline std::vector<std::pair<double, double>> Xy(const std::vector<RecVertex> &vs)
{
    std::vector<std::pair<double, double>> out;
    for (const RecVertex &v : vs)
        out.emplace_back(v.x, v.y);
    return out;
}

inline std::vector<double> Zs(const std::vector<RecVertex> &vs)
{
    std::vector<double> out;
    for (const RecVertex &v : vs)
        out.push_back(v.z);
    return out;
}

// Vertices within rounding of the expected ones (turning a vector by 90
// degrees leaves a trace of the cosine).
inline void ExpectVertices(const std::vector<RecVertex> &got, const std::vector<RecVertex> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << "vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << "vertex " << i;
        EXPECT_NEAR(got[i].z, want[i].z, 1e-4) << "vertex " << i;
    }
}

// The bounds a recalculation leaves, from the corners of each contour and
// of the product.
inline void BoundAll(TQXIzd &izd)
{
    for (const auto &k : izd.konturs) {
        bool first = true;
        for (const auto &s : k->soeds) {
            if (s->tip_soed != TQXSoed::TipCorner)
                continue;
            if (first) {
                k->x_min = k->x_max = s->x;
                k->y_min = k->y_max = s->y;
                first = false;
            }
            k->x_min = std::min<double>(k->x_min, s->x);
            k->x_max = std::max<double>(k->x_max, s->x);
            k->y_min = std::min<double>(k->y_min, s->y);
            k->y_max = std::max<double>(k->y_max, s->y);
        }
    }
    build::SetBounds(izd);
}

// A frame (or, with a parent, a sash) with corners (x1, y0), (x0, y0),
// (x0, y1), (x1, y1) and its bars bottom, left, top, right, as the default
// rectangle lays them.
inline build::Rect Frame(TQXIzd &izd, TQXKontur *parent, double x0, double y0, double x1,
                         double y1)
{
    build::Rect r;
    r.kontur = izd.AddKontur(std::make_unique<TQXKontur>(parent, &izd, 0, 0, 0, 1, 0));
    const double xy[4][2] = {{x1, y0}, {x0, y0}, {x0, y1}, {x1, y1}};
    for (int i = 0; i < 4; ++i)
        r.j[i] = build::Joint(*r.kontur, TQXSoed::TipCorner, xy[i][0], xy[i][1]);
    for (int i = 0; i < 4; ++i)
        r.e[i] = build::Bar(*r.kontur, parent ? izd.mat_stv[i] : izd.mat_rama[i], r.j[i],
                            r.j[(i + 1) % 4]);
    return r;
}

} // namespace drawkit
