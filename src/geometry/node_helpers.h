// Small helpers on chain nodes shared by the geometry units (not part of the library's interface).
#pragma once
#include "geometry/vertex_chain.h"

#include <cmath>

namespace geometry_nodes {

inline double planDistance(const VertexNode* a, const VertexNode* b)
{
    return std::hypot(b->x - a->x, b->y - a->y);
}

inline double squaredDistance3d(const VertexNode* a, const VertexNode* b)
{
    const double dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
    return dx * dx + dy * dy + dz * dz;
}

// Squared 3-D distance of p from the line through a and b (not limited to the segment).
inline double squaredDistanceFromLine(const double p[3], const double a[3], const double b[3])
{
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double t = dd > 0 ? (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd : 0.0;
    const double r[3] = {v[0] - t * d[0], v[1] - t * d[1], v[2] - t * d[2]};
    return r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
}

inline void pointOf(const VertexNode* n, double p[3])
{
    p[0] = n->x, p[1] = n->y, p[2] = n->z;
}

// A new node at p with that keep flag linked in after at; null when memory runs out.
inline VertexNode* insertAfter(VertexNode* at, const double p[3], int keep)
{
    VertexNode* n = newVertex(p);
    if (!n) return nullptr;
    n->keep = keep;
    n->next = at->next;
    at->next = n;
    return n;
}

}  // namespace geometry_nodes
