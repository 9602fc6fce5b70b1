// The view library's closed intervals and boxes, implicit lines, segments, planes and triangles
// (the point queries against them are members of Point2D and Point3D, vectors.h), and the shared
// reference-counted objects in which a query hands back a point that may be absent.
//
// Tolerances as in vectors.h (t = GeomTolerance): an interval may run backwards by up to t; bounds
// and containment are widened by t. Lines and planes are not normalized; a line with a = b = 0 or a
// plane with a zero normal divides by zero.
#pragma once

#include "glview/vectors.h"

namespace QLNGL {

// ---- intervals and boxes ----
struct Interval {
    double lower;
    double upper;

    // Swaps the bounds when b < a - t.
    constexpr Interval(double a, double b)
        : lower(b < a - GeomTolerance ? b : a), upper(b < a - GeomTolerance ? a : b)
    {
    }

    bool Contains(double x) const;  // within t of [lower, upper]
    // Moves lower down to v when v < lower - t, otherwise upper up to v when v > upper + t.
    Interval& Extend(double v);
    // With check set, a bound that would put lower above upper + t throws "Error:
    // Interval.SetLowerBound cannot create negative length intervals!" (or the SetUpperBound text)
    // and leaves the interval unchanged; without it the bound is set as given.
    void SetLowerBound(double v, bool check = false);
    void SetUpperBound(double v, bool check = false);

    static const Interval Zero;  // [0, 0]
    static const Interval Unit;  // [0, 1]
};

constexpr Interval Interval::Zero{0, 0};
constexpr Interval Interval::Unit{0, 1};

struct Box2D {
    Point2D reserved[3];  // zero, read by no operation
    Interval x;
    Interval y;

    Box2D(const Interval& bx, const Interval& by);
    explicit Box2D(const Point2D& p);  // the degenerate box at p
};

struct Box3D {
    Interval x;
    Interval y;
    Interval z;

    Box3D(const Interval& bx, const Interval& by, const Interval& bz);
    explicit Box3D(const Point3D& p);  // the degenerate box at p
    Box3D& Extend(const Point3D& p);   // Interval::Extend on each axis
};

// ---- lines, segments, planes and triangles ----
struct Line2D {
    double a;  // a x + b y + c = 0; (a, b) is the normal, of any length
    double b;
    double c;

    Line2D(double la, double lb, double lc) : a(la), b(lb), c(lc) {}
};

struct Segment2D {
    Point2D p0;  // direction p1 - p0
    Point2D p1;

    Segment2D(const Point2D& s0, const Point2D& s1) : p0(s0), p1(s1) {}
};

struct Segment3D {
    Point3D p0;  // direction p1 - p0
    Point3D p1;

    Segment3D(const Point3D& s0, const Point3D& s1) : p0(s0), p1(s1) {}
};

struct Triangle2D {
    Point2D a;
    Point2D b;
    Point2D c;

    Triangle2D(const Point2D& ta, const Point2D& tb, const Point2D& tc) : a(ta), b(tb), c(tc) {}
};

struct Triangle3D {
    Point3D a;
    Point3D b;
    Point3D c;

    Triangle3D(const Point3D& ta, const Point3D& tb, const Point3D& tc) : a(ta), b(tb), c(tc) {}
};

struct Plane3D {
    double a;  // a x + b y + c z + d = 0; (a, b, c) is the normal, not normalized
    double b;
    double c;
    double d;

    Plane3D(double pa, double pb, double pc, double pd) : a(pa), b(pb), c(pc), d(pd) {}
    // Normal (p1 - p0) cross (p2 - p0): counter-clockwise seen from the side it points to.
    Plane3D(const Point3D& p0, const Point3D& p1, const Point3D& p2);
};

// ---- shared objects ----
class BaseObject {
public:
    BaseObject() = default;
    BaseObject(const BaseObject&) = default;
    BaseObject& operator=(const BaseObject&) = default;
    virtual ~BaseObject() = default;
};

template <class T>
class TypedObject : public BaseObject {
public:
    explicit TypedObject(const T& v) : value(v) {}
    T value;
};

extern template class TypedObject<Point2D>;
extern template class TypedObject<Point3D>;

// A counted handle to a BaseObject. The count is a plain int on the heap shared by every handle to
// the same object (no lock: one thread at a time); the last release deletes the object. An empty
// handle has neither object nor count.
class ReferenceCountedPointer {
public:
    ReferenceCountedPointer() = default;
    explicit ReferenceCountedPointer(BaseObject* object);  // takes over object (may be null)
    explicit ReferenceCountedPointer(const Point2D& p);     // a new TypedObject<Point2D>
    explicit ReferenceCountedPointer(const Point3D& p);     // a new TypedObject<Point3D>
    ReferenceCountedPointer(const ReferenceCountedPointer& other);
    ReferenceCountedPointer& operator=(const ReferenceCountedPointer& other);
    virtual ~ReferenceCountedPointer();

    // Shares other's object unless it already holds the same one (then nothing changes).
    virtual void Assign(const ReferenceCountedPointer& other);
    void Release();

    BaseObject* Object() const { return object_; }
    int Count() const { return count_ ? *count_ : 0; }
    bool IsEmpty() const { return object_ == nullptr; }
    // The held value when the object is a TypedObject<T>, else null.
    template <class T>
    const T* As() const
    {
        const auto* typed = dynamic_cast<const TypedObject<T>*>(object_);
        return typed ? &typed->value : nullptr;
    }

    static const ReferenceCountedPointer& Empty();  // the shared empty handle

private:
    int* count_ = nullptr;
    BaseObject* object_ = nullptr;
};

}  // namespace QLNGL
