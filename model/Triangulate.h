#pragma once

// Ear clipping of a filling's outline for OpenGL, which fills only convex
// polygons: ears are cut until the rest is convex, then the caller draws the
// triangles and the rest as one polygon.

#include "model/Geometry.h"

#include <QList>

#include <array>

struct PoligonVertex
{
    float x = 0;
    float y = 0;
    float z = 0;
    // The interior angle has been computed since the neighbours last changed.
    bool angle_known = false;
    // That angle is below 180 degrees.
    bool convex = false;

    bool operator==(const PoligonVertex &) const = default;
};

struct Poligon
{
    QList<PoligonVertex> vertices;

    bool operator==(const Poligon &) const = default;
};

struct RecPoligons
{
    QList<Poligon> poligons;
};

using Triangle = std::array<TCadPoint, 3>;
using Triangles = QList<Triangle>;

// Cuts ears off a clockwise outline (y up) and appends them to triangles; rest
// receives the convex remainder, the whole outline when nothing was cut, or an
// empty polygon when no vertex left is an ear. The flags of the input should
// be false. polygon is not changed.
void TriangulatePolygon(const Poligon &polygon, Triangles &triangles, Poligon &rest);

// P strictly inside the counter-clockwise triangle ABC; a point on an edge or
// a corner is not inside.
bool PointInTriangle(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c,
                     const TCadPoint &p);
