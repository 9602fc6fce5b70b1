// LabelBox: an oriented rectangle in plan that covers a point's texts, so that labels can be
// started beyond it.
//
// The rectangle is origin + a*axis1 + b*axis2 with 0 <= a <= length1 and 0 <= b <= length2; the
// axes are unit vectors. Corners: c1 = origin + length1*axis1, c2 = origin, c3 = origin +
// length2*axis2, c4 = origin + length1*axis1 + length2*axis2 (z 0).
#pragma once

constexpr double kRayMiss = 98765432.1;  // distances at or above this count as no hit

class LabelBox {
public:
    LabelBox() = default;  // empty until Set or SetPoint
    // Box from a corner and the ends of its two sides; a side shorter than 1e-6 becomes 0.001
    // long along (1, 0) for the first axis, (0, 1) for the second.
    void Set(const double end1[2], const double origin[2], const double end2[2]);
    // A tiny box at the point: axes (1, 0) and (0, -1), both lengths 0.0001.
    void SetPoint(const double xy[2]);
    void Corners(double c1[3], double c2[3], double c3[3], double c4[3]) const;
    // Extends the box to take in p; points within 0.0001 of it change nothing.
    void Grow(const double p[2]);
    void GrowByBox(const LabelBox& other);
    // 1 with the distance along dir (a unit vector) to the nearest edge the ray meets; else 0 and
    // distance untouched. From inside the box that is where the ray leaves it.
    int RayDistance(const double from[3], const double dir[3], double* distance) const;
    double GetLength() const { return length1; }
    double GetHeight() const { return length2; }

    double originX = 0, originY = 0;
    double axis1X = 1, axis1Y = 0, axis2X = 0, axis2Y = 1;
    double length1 = 0, length2 = 0;

private:
    void GrowAlong(double px, double py, double& ax, double& ay, double& length);
};

// 1 and *t (the distance along the unit vector dir) when the ray from `from` meets the segment
// start + s*segDir, 0 <= s <= length (segDir a unit vector); else 0. Nearly parallel lines
// (|determinant| <= 0.001) never meet.
int ray_hits_segment(const double from[3], const double dir[3], const double start[3], const double segDir[3],
                     double length, double* t);
