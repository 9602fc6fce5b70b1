// TinKernel: a compact constrained Delaunay triangulation in plan, decided by exact predicates.
//
// Points are flat (x, y) pairs; triangles are counter-clockwise vertex triples with, for each
// corner, the triangle across the edge opposite it and whether that edge is a constraint. The
// hull is closed by ghost triangles that share the vertex kInfinite, so every edge has two sides
// and a point outside the hull is located like any other. Points are inserted in a spatially
// coherent order (a Hilbert curve, keys sorted by radix passes), renumbered in that order while they
// go in so that the coordinates read lie near in memory, each located by a walk from the
// triangle made last, and the cavity of triangles whose circumcircle holds it strictly is
// replaced by a fan (no cavity crosses a constraint). Constraints are inserted after the points:
// the triangles a segment crosses are removed and each side's polygon is triangulated again,
// constrained Delaunay; a segment through a vertex is split there.
//
// Coincident points (closer than the tolerance in plan to an inserted one) are not inserted:
// duplicateOf names the point they coincide with. Where a constraint crosses another, the caller
// decides: it may split the other at the crossing (splitConstraint) and insert again.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TinKernel {
public:
    static constexpr int kInfinite = -1;
    static constexpr int kNone = -1;

    // Results of insertConstraint.
    enum ConstraintResult { kInserted = 0, kCrossesConstraint = 1, kBadEnds = 2 };

    // xy holds 2 * count doubles (copied); tolerance is the plan distance below which points
    // coincide.
    TinKernel(const double* xy, int count, double tolerance);
    // As above, taking xy (2 * count doubles) over without a copy.
    TinKernel(std::vector<double>&& xy, double tolerance);

    // The constraint a crossing stopped at: its ends and the crossing point.
    struct Crossing {
        int u = kNone, w = kNone;
        double x = 0, y = 0;
    };

    // Inserts every point; answers the number inserted (the others coincide with one of them), or
    // -1 when progress, called after every 10000 points with the count so far, answers false.
    int triangulate(const std::function<bool(int)>& progress = {});
    // Makes the segment between points a and b (inserted ones) a constraint, split at every
    // vertex on it. kCrossesConstraint: it crosses a constraint between other points and was not
    // inserted beyond the last vertex it reached; lastCrossing says where.
    // through, when given, gets the vertices the constraint passes between a and b, in order.
    int insertConstraint(int a, int b, std::vector<int>* through = nullptr);
    const Crossing& lastCrossing() const { return crossing_; }
    // Adds the point (x, y) on the constraint u-w, which it splits into two constraints; the point
    // must lie on the segment's interior within rounding (a crossing point). Answers its index,
    // or the index of the point it coincides with.
    int splitConstraint(int u, int w, double x, double y);
    // insertConstraint, where each crossing that allow accepts splits the crossed constraint and
    // the segment goes on through the crossing point.
    int insertConstraintSplitting(int a, int b, const std::function<bool(const Crossing&)>& allow,
                                  std::vector<int>* through = nullptr);
    int pointCount() const { return count_; }
    const double* point(int i) const { return p(i); }

    int duplicateOf(int point) const { return dup_[point]; }  // kNone when the point was inserted
    // Live triangles, ghost ones included (a ghost has kInfinite as its third corner).
    int triangleSlots() const { return static_cast<int>(tri_.size()); }
    bool alive(int t) const { return tri_[t].v[0] != kDead; }
    bool ghost(int t) const { return tri_[t].v[2] == kInfinite; }
    int vertex(int t, int i) const { return tri_[t].v[i]; }
    int neighbour(int t, int i) const { return tri_[t].n[i]; }
    bool constrained(int t, int i) const { return tri_[t].c[i] != 0; }
    int solidTriangles() const { return solid_; }

    // Checks of the structure (for tests): links symmetric, triangles counter-clockwise, every
    // unconstrained edge locally Delaunay, constraint flags equal on both sides. Empty when sound.
    const char* check() const;

private:
    static constexpr int kDead = -2;

    // A triangle: corners, the triangles across the edges opposite them, the constraint flags of
    // those edges, and the mark of the cavity search; 32 bytes, so that one is one load.
    struct Triangle {
        int v[3];
        int n[3];
        unsigned stamp;
        uint8_t c[3];
    };
    static_assert(sizeof(Triangle) == 32);
    // An edge of the cavity's rim: its ends, the triangle outside, its flag, the triangle made.
    struct Side {
        int u, w, outside;
        uint8_t constraint;
        int made;
    };

    const double* p(int i) const { return xy_.data() + 2 * i; }
    bool closerThanTolerance(const double* a, const double* b) const;
    int newTriangle(int a, int b, int c);
    void killTriangle(int t);
    void link(int t, int i, int u, int j);
    int edgeIndex(int t, int a, int b) const;  // corner opposite the edge a-b of t, or -1
    bool conflicts(int t, const double* q) const;
    int locate(const double* q, int start) const;
    int insertPoint(int index, int start, int splitT = kNone, int splitI = kNone);
    int firstTriangle(int a, int b, int c);
    void spatialOrder(std::vector<int>& order) const;
    void renumber(const std::vector<int>& order, std::vector<double>& xy);
    int triangleAround(int vertex, int other) const;
    int insertSegment(int a, int b);
    void fillPolygon(const std::vector<int>& chain, std::vector<int>& made);

    std::vector<double> xy_;
    int count_;
    Crossing crossing_;
    double tol_;
    std::vector<Triangle> tri_;
    std::vector<int> free_;
    std::vector<int> dup_;
    std::vector<int> vt_;          // a triangle incident to each inserted point
    unsigned stampNow_ = 0;  // the cavity mark of the search under way
    int solid_ = 0;
    int last_ = kNone;
    // Scratch of the insertion.
    std::vector<int> cavity_;
    std::vector<Side> rim_;
    std::vector<int> fanOf_;  // new triangle by the cavity-rim vertex it starts at (index + 1)
    mutable uint32_t rng_ = 2463534242u;
};
