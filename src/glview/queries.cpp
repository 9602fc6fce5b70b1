// Intervals, boxes, point queries against lines, segments, planes and triangles, and the shared
// reference-counted objects of the view library.
#include "glview/queries.h"

#include <algorithm>
#include <cmath>

namespace QLNGL {

// Answers distance and nearest-point queries for 2-D and 3-D points and keeps the intervals, boxes
// and handles they use. Segment queries share templates that work from the parameter of the foot
// along the segment; triangle queries test the interior first and fall back to the three edges. A
// query that may have no answer returns a ReferenceCountedPointer, which holds a new point or is
// Empty. Lengths and bounds are compared with GeomTolerance, while the triangle side tests use
// plain signs.
template class TypedObject<Point2D>;
template class TypedObject<Point3D>;

namespace {

// Parameter of the foot of p along the segment p0 + d * s; 0 for a segment of zero length, so that
// it stands for its point.
template <class P, class V>
double segmentParameter(const P& p, const P& p0, const V& d)
{
    // The result is not clamped, so callers can tell a foot beyond an end: for p = (13, 4) and a
    // segment from (0, 0) to (10, 0) it is 1.3.
    const double dd = d.Dot(d);
    if (dd == 0) return 0;
    return (p - p0).Dot(d) / dd;
}

template <class P, class S>
double segmentDistance(const P& p, const S& segment)
{
    const auto d = segment.p1 - segment.p0;
    const double s = segmentParameter(p, segment.p0, d);
    // Beyond an end the nearest point is that end, so (13, 4) against (0, 0) to (10, 0) gives 5,
    // not the 4 to the line.
    if (s < -GeomTolerance) return p.Distance(segment.p0);
    if (s > 1 + GeomTolerance) return p.Distance(segment.p1);
    return p.Distance(segment.p0 + d * s);
}

template <class P, class S>
ReferenceCountedPointer closestOnSegment(const P& p, const S& segment)
{
    const auto d = segment.p1 - segment.p0;
    const double s = segmentParameter(p, segment.p0, d);
    // A foot outside the segment yields Empty, not the nearer end, so callers must test the result
    // even where segmentDistance gives a number.
    if (!Interval::Unit.Contains(s)) return ReferenceCountedPointer::Empty();
    return ReferenceCountedPointer(segment.p0 + d * s);
}

// The distance from p to the nearest of the triangle's three edges.
template <class P, class T, class S>
double edgeDistance(const P& p, const T& t)
{
    // S is named by the caller because it cannot be deduced from the arguments.
    return std::min({p.DistanceTo(S(t.a, t.b)), p.DistanceTo(S(t.b, t.c)), p.DistanceTo(S(t.c, t.a))});
}

// True when q, a point of the triangle's plane, lies inside or on the triangle whose normal is n:
// no edge has q strictly on its outer side (exact signs).
bool insidePlanarTriangle(const Point3D& q, const Triangle3D& t, const Vector3D& n)
{
    // n must come from the same vertex order as t: reversing the order flips both the edge
    // products and n, so the signs still agree.
    return (t.b - t.a).Cross(q - t.a).Dot(n) >= 0 && (t.c - t.b).Cross(q - t.b).Dot(n) >= 0 &&
           (t.a - t.c).Cross(q - t.c).Dot(n) >= 0;
}

// These are thrown as plain const char*, so a handler for std::exception does not catch them.
const char* const kLowerAboveUpper = "Error: Interval.SetLowerBound cannot create negative length intervals!";
const char* const kUpperBelowLower = "Error: Interval.SetUpperBound cannot create negative length intervals!";

}  // namespace

// ---- intervals and boxes ----

bool Interval::Contains(double x) const { return x >= lower - GeomTolerance && x <= upper + GeomTolerance; }

Interval& Interval::Extend(double v)
{
    // A call moves at most one bound, so the interval must already be in order, for instance
    // started from a point. [2, 5] extended by 7 becomes [2, 7]; a value within the tolerance of a
    // bound changes nothing.
    if (v < lower - GeomTolerance)
        lower = v;
    else if (v > upper + GeomTolerance)
        upper = v;
    return *this;
}

void Interval::SetLowerBound(double v, bool check)
{
    // The test comes before the assignment, so a throw leaves the interval as it was. With check
    // false the bounds may cross, and the caller has to put them back in order.
    if (check && v > upper + GeomTolerance) throw kLowerAboveUpper;
    lower = v;
}

void Interval::SetUpperBound(double v, bool check)
{
    if (check && v < lower - GeomTolerance) throw kUpperBelowLower;
    upper = v;
}

Box2D::Box2D(const Interval& bx, const Interval& by) : reserved{}, x(bx), y(by) {}
Box2D::Box2D(const Point2D& p) : reserved{}, x(p.x, p.x), y(p.y, p.y) {}

Box3D::Box3D(const Interval& bx, const Interval& by, const Interval& bz) : x(bx), y(by), z(bz) {}
// A box of zero size at p, from which Extend can grow.
Box3D::Box3D(const Point3D& p) : x(p.x, p.x), y(p.y, p.y), z(p.z, p.z) {}

Box3D& Box3D::Extend(const Point3D& p)
{
    x.Extend(p.x);
    y.Extend(p.y);
    z.Extend(p.z);
    return *this;
}

Plane3D::Plane3D(const Point3D& p0, const Point3D& p1, const Point3D& p2)
{
    // The normal is left unnormalized, and collinear points make it zero. (0, 0, 2), (1, 0, 2),
    // (0, 1, 2) give the normal (0, 0, 1) and d = -2.
    const Vector3D n = (p1 - p0).Cross(p2 - p0);
    a = n.x;
    b = n.y;
    c = n.z;
    d = -n.Dot(p0.AsVector());
}

// ---- 2-D point queries ----

double Point2D::SignedDistanceTo(const Line2D& line) const
{
    // Positive on the side (a, b) points to; a and b must not both be zero. For 3x + 4y - 10 = 0
    // the point (2, 6) gives 20 / 5 = 4.
    return (line.a * x + line.b * y + line.c) / std::sqrt(line.a * line.a + line.b * line.b);
}

Point2D Point2D::ProjectOnto(const Line2D& line) const
{
    // The sign of the distance makes one formula serve both sides: (2, 6) moves by 4 against (0.6,
    // 0.8) to (-0.4, 2.8).
    return *this - Vector2D(line.a, line.b).Normalized() * SignedDistanceTo(line);
}

double Point2D::DistanceTo(const Segment2D& segment) const { return segmentDistance(*this, segment); }

ReferenceCountedPointer Point2D::ClosestOnSegment(const Segment2D& segment) const
{
    return closestOnSegment(*this, segment);
}

double Point2D::DistanceTo(const Triangle2D& t) const
{
    const int turn = Orientation2D(t.a, t.b, t.c);
    if (turn != 0) {
        const int ab = Orientation2D(t.a, t.b, *this), bc = Orientation2D(t.b, t.c, *this),
                  ca = Orientation2D(t.c, t.a, *this);
        // Comparing with -turn accepts either vertex order, and a zero orientation, a point on an
        // edge line, does not rule the point out. A triangle without area has no interior and goes
        // straight to its edges.
        if (ab != -turn && bc != -turn && ca != -turn) return 0;
    }
    return edgeDistance<Point2D, Triangle2D, Segment2D>(*this, t);
}

// ---- 3-D point queries ----

double Point3D::LineDistance(const Segment3D& segment) const
{
    const Vector3D d = segment.p1 - segment.p0;
    const double dd = d.LengthSquared();
    if (dd == 0) return Distance(segment.p0);
    // Measures to the endless line: the cross product's length over that of d is the height above
    // it, so (13, 4, 0) against (0, 0, 0) to (10, 0, 0) gives 4.
    return std::sqrt((*this - segment.p0).Cross(d).LengthSquared() / dd);
}

Point3D Point3D::ClosestOnLine(const Segment3D& segment) const
{
    const Vector3D d = segment.p1 - segment.p0;
    return segment.p0 + d * segmentParameter(*this, segment.p0, d);
}

double Point3D::DistanceTo(const Segment3D& segment) const { return segmentDistance(*this, segment); }

ReferenceCountedPointer Point3D::ClosestOnSegment(const Segment3D& segment) const
{
    return closestOnSegment(*this, segment);
}

double Point3D::SignedDistanceTo(const Plane3D& plane) const
{
    return (plane.a * x + plane.b * y + plane.c * z + plane.d) /
           std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
}

Point3D Point3D::ProjectOnto(const Plane3D& plane) const
{
    return *this - Vector3D(plane.a, plane.b, plane.c).Normalized() * SignedDistanceTo(plane);
}

double Point3D::DistanceTo(const Triangle3D& t) const
{
    const Plane3D plane(t.a, t.b, t.c);
    const Vector3D n(plane.a, plane.b, plane.c);
    // A zero normal has to leave before ProjectOnto, which would divide by its length.
    if (n.LengthSquared() == 0) return edgeDistance<Point3D, Triangle3D, Segment3D>(*this, t);
    if (insidePlanarTriangle(ProjectOnto(plane), t, n)) return SignedDistanceTo(plane);
    // sqrt (e*e + h*h) is this point's own distance to the nearest edge; measured from here it stays
    // right for a thin triangle whose computed normal has lost its direction.
    return edgeDistance<Point3D, Triangle3D, Segment3D>(*this, t);
}

ReferenceCountedPointer Point3D::ProjectInto(const Triangle3D& t) const
{
    const Plane3D plane(t.a, t.b, t.c);
    const Vector3D n(plane.a, plane.b, plane.c);
    if (n.LengthSquared() == 0) {
        // Without area there is no plane to project onto, so the point itself is the answer when
        // it lies on an edge within the tolerance.
        if (IsZeroTol(edgeDistance<Point3D, Triangle3D, Segment3D>(*this, t))) return ReferenceCountedPointer(*this);
        return ReferenceCountedPointer::Empty();
    }
    const Point3D q = ProjectOnto(plane);
    // For (0, 0, 0), (4, 0, 0), (0, 4, 0) the point (1, 1, 3) gives (1, 1, 0), while (5, 5, 3)
    // falls outside the slanted edge and gives Empty.
    if (!insidePlanarTriangle(q, t, n)) return ReferenceCountedPointer::Empty();
    return ReferenceCountedPointer(q);
}

// ---- shared objects ----

ReferenceCountedPointer::ReferenceCountedPointer(BaseObject* object)
    : count_(object ? new int(1) : nullptr), object_(object)
{
}

ReferenceCountedPointer::ReferenceCountedPointer(const Point2D& p)
    : ReferenceCountedPointer(new TypedObject<Point2D>(p))
{
}

ReferenceCountedPointer::ReferenceCountedPointer(const Point3D& p)
    : ReferenceCountedPointer(new TypedObject<Point3D>(p))
{
}

// Assign reads object_ and may release it, so both members must be null before this body runs.
ReferenceCountedPointer::ReferenceCountedPointer(const ReferenceCountedPointer& other) { Assign(other); }

ReferenceCountedPointer& ReferenceCountedPointer::operator=(const ReferenceCountedPointer& other)
{
    Assign(other);
    return *this;
}

ReferenceCountedPointer::~ReferenceCountedPointer() { Release(); }

void ReferenceCountedPointer::Assign(const ReferenceCountedPointer& other)
{
    // Covers self-assignment and two handles on one object; without it Release could delete the
    // object about to be shared.
    if (other.object_ == object_) return;
    Release();
    object_ = other.object_;
    count_ = other.count_;
    if (count_) ++*count_;
}

void ReferenceCountedPointer::Release()
{
    if (!object_ || !count_) return;
    if (--*count_ == 0) {
        delete object_;
        delete count_;
    }
    // Clearing both members makes a second Release do nothing, as when the destructor follows an
    // explicit call.
    object_ = nullptr;
    count_ = nullptr;
}

const ReferenceCountedPointer& ReferenceCountedPointer::Empty()
{
    // Built on the first call and shared afterwards; it has no count, so copies of it cost no
    // allocation.
    static const ReferenceCountedPointer empty;
    return empty;
}

}  // namespace QLNGL
