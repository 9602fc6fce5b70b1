/*
 * Computes positions, scales and angles for drawn points; it draws nothing and keeps no state
 * between calls. Symbol sizes are read from a description, and a separate fit turns block
 * placement points into rotation, scales and insertion. For labels, label_anchors has to run
 * first, because both the TEXT and the MTEXT placement start from its anchors. Directions are unit
 * vectors built from the label rotation, so the same formulas serve turned text.
 */
#include "drawing/points_phase_geometry.h"

#include "drawing/label_box.h"
#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"
#include "util/unit_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

double deg_to_rad(double d) { return d * kPi / 180.0; }

bool is_set(double x, double y) { return x != kUnsetPoint && y != kUnsetPoint; }

double positive_or_one(double v) { return v > 0.0 ? v : 1.0; }

void move(const double from[2], double angle, double dist, double out[2])
{
    out[0] = from[0] + dist * std::cos(angle);
    out[1] = from[1] + dist * std::sin(angle);
}

// Distance along the unit vector from q toward point until the box is met (far when never).
double ray_exit(const LabelBox& box, const double q[2], const double point[2], double far, double dir[2])
{
    double dx = point[0] - q[0], dy = point[1] - q[1];
    double len = std::hypot(dx, dy);
    dir[0] = len > 0 ? dx / len : 0.0, dir[1] = len > 0 ? dy / len : 0.0;
    const double from[3] = {q[0], q[1], 0}, d3[3] = {dir[0], dir[1], 0};
    double t = far;
    if (!box.RayDistance(from, d3, &t)) t = far;
    return t;
}

}  // namespace

void azimuth_distance_move(double x, double y, double azimuthDeg, double distance, double* nx, double* ny)
{
    // Azimuths run clockwise from north: 0 becomes 90, 90 becomes 0, and 180 becomes -90, wrapped
    // to 270. One correction is enough, because sine and cosine repeat.
    double angle = 90.0 - azimuthDeg;
    if (angle > 360.0) angle -= 360.0;
    if (angle < 0.0) angle += 360.0;
    angle = deg_to_rad(angle);
    *nx = x + distance * std::cos(angle);
    *ny = y + distance * std::sin(angle);
}

int parse_size_text(const char* text, double* xs, double* ys)
{
    double a = 0, b = 0;
    char sep = 0;
    int n = std::sscanf(text, "%lf%c%lf", &a, &sep, &b);
    if (n == 3) {
        *xs = a, *ys = b;
        return 3;
    }
    // Empty text makes sscanf return EOF, which is negative, so it falls through to 0 and leaves
    // *xs and *ys untouched.
    if (n >= 1) {
        *xs = *ys = a;
        return n;
    }
    return 0;
}

void symbol_sizes(const char* desc, double base, int hasNext, double nextDistance, double* xs, double* ys,
                  double further[][2], int* furtherCount)
{
    *xs = *ys = base;
    *furtherCount = 0;
    double previousX = base;
    int pairs = 0;
    std::string work = desc ? desc : "";
    size_t offset = 0;
    char* rest = nullptr;
    // rest points into work, so work must not change inside the loop. The next search starts at
    // the text of the code just found.
    while (offset <= work.size() && find_special(work.c_str() + offset, "SZ", nullptr, &rest, 0) && rest) {
        offset = static_cast<size_t>(rest - work.c_str());
        std::string token = work.substr(offset, work.find_first_of(" \t", offset) - offset);
        double x = 0, y = 0;
        // Sizes "2,3" followed by a code without values, and no hasNext, give (2, 3) and (2, 2).
        if (parse_size_text(token.c_str(), &x, &y) == 0) x = y = hasNext ? nextDistance : previousX;
        x = positive_or_one(x), y = positive_or_one(y);
        previousX = x;
        if (pairs == 0) {
            *xs = x, *ys = y;
        } else if (*furtherCount < kMaxFurtherSizes) {
            further[*furtherCount][0] = x, further[*furtherCount][1] = y;
            ++*furtherCount;
        }
        ++pairs;
    }
}

SymbolFit fit_symbol(const FieldCodeDef& def, const double point[2], const double* p2, const double* p3,
                     double rotation, double xscale, double yscale)
{
    SymbolFit fit{rotation, xscale, yscale, point[0], point[1], 0};
    const double P1[2] = {def.placeX1, def.placeY1};
    const double P2[2] = {def.placeX2, def.placeY2};
    const double P3[2] = {def.placeX3, def.placeY3};
    // Two-point case: P1 (1,0), P2 (3,0), point (10,10) and p2 (10,14) give a rotation of 90
    // degrees and both scales 4 / 2 = 2.
    if (p2 && is_set(P2[0], P2[1])) {
        fit.rotation = direction_angle(point, p2) - direction_angle(P1, P2);
        fit.fitted = 1;
        double block = std::hypot(P2[0] - P1[0], P2[1] - P1[1]);
        if (block > 0.0) fit.xscale = fit.yscale = std::hypot(p2[0] - point[0], p2[1] - point[1]) / block;
        if (p3 && is_set(P3[0], P3[1])) {
            struct Pair { const double *a, *b, *m0, *m1; };
            const Pair pairs[3] = {{P1, P2, point, p2}, {P1, P3, point, p3}, {P2, P3, p2, p3}};
            double bestX = 0, bestY = 0;
            // The x scale comes from the pair with the largest dx / dy, the y scale from the one
            // with the largest dy / dx; a pair lying along the axis counts as kUnsetPoint and so
            // beats ordinary ratios. With P1 (0,0), P2 (4,0), P3 (0,2) and drawing distances 8 to
            // p2 and 6 to p3, the scales are 8 / 4 = 2 and 6 / 2 = 3.
            for (const Pair& p : pairs) {
                double dx = p.b[0] - p.a[0], dy = p.b[1] - p.a[1];
                double m = std::hypot(p.m1[0] - p.m0[0], p.m1[1] - p.m0[1]);
                double a = std::atan2(dy, dx);
                double cx = m * std::cos(a), cy = m * std::sin(a);
                double ratioX = dy != 0.0 ? dx / dy : kUnsetPoint;
                double ratioY = dx != 0.0 ? dy / dx : kUnsetPoint;
                if (dx != 0.0 && cx != 0.0 && ratioX > bestX) fit.xscale = std::fabs(cx / dx), bestX = ratioX;
                if (dy != 0.0 && cy != 0.0 && ratioY > bestY) fit.yscale = std::fabs(cy / dy), bestY = ratioY;
            }
            // Unequal scales turn the block's own P1-P2 direction, so the rotation is taken again:
            // (0,0) to (1,1) at scales 2 and 1 falls from 45 to about 26.6 degrees.
            const double scaledP2[2] = {P1[0] + (P2[0] - P1[0]) * fit.xscale, P1[1] + (P2[1] - P1[1]) * fit.yscale};
            fit.rotation = direction_angle(point, p2) - direction_angle(P1, scaledP2);
        }
    }
    // P1 is scaled and turned like the block, then subtracted, so that it lands on point. In the
    // two-point case (2,0) turns to (0,2) and the insertion is (10,8).
    double c = std::cos(fit.rotation), s = std::sin(fit.rotation);
    double ox = P1[0] * fit.xscale, oy = P1[1] * fit.yscale;
    fit.insertX = point[0] - (c * ox - s * oy);
    fit.insertY = point[1] - (s * ox + c * oy);
    return fit;
}

void apply_elevation_sign(char* text, size_t outSize, double drawingElevation, int usePlus, int useMinus)
{
    if (drawingElevation > 0.0 && usePlus == 1) {
        std::string signed_text = std::string("+") + text;
        bounded_copy(text, outSize, signed_text.c_str());
    } else if (drawingElevation < 0.0 && useMinus == 0 && text[0]) {
        // strlen(text) bytes include the terminator: for "-12.5" the five bytes moved are "12.5"
        // and the zero.
        std::memmove(text, text + 1, std::strlen(text));
    }
}

void elevation_attribute_text(double elevation, double drawingElevation, int units, int decimals, int label0,
                              int usePlus, int useMinus, char* out, size_t outSize)
{
    bounded_copy(out, outSize, "");
    if (decimals == 6) return;
    if (label0 == 0 && elevation == 0.0) return;
    char number[REAL_TEXT_SIZE];
    real_to_string(elevation, units, decimals, number, sizeof number);
    bounded_copy(out, outSize, number);
    apply_elevation_sign(out, outSize, drawingElevation, usePlus, useMinus);
}

LabelAnchors label_anchors(const LabelBox& box, const double point[2], double r, double h)
{
    LabelAnchors a{};
    double dir[2];
    // The ray starts ten box heights out, so that it can meet the edge from outside, and runs back
    // toward the point. On a miss the anchor is the point itself.
    double H = 10.0 * box.GetHeight();
    double q[2];
    move(point, r - kPi / 2, H, q);
    double t = ray_exit(box, q, point, H, dir);
    a.below[0] = q[0] + t * dir[0], a.below[1] = q[1] + t * dir[1];
    double L = 10.0 * box.GetLength();
    const double sides[2] = {r, r + kPi};
    double* outs[2] = {a.right, a.left};
    for (int i = 0; i < 2; ++i) {
        double rp[2];
        move(point, sides[i], L, rp);
        t = ray_exit(box, rp, point, L, dir);
        // Stopping h short leaves the gap: with an edge 3 right of the point, L 20 and h 0.5, t is
        // 17 and the anchor lies 20 - 16.5 = 3.5 out.
        outs[i][0] = rp[0] + (t - h) * dir[0], outs[i][1] = rp[1] + (t - h) * dir[1];
    }
    return a;
}

const char* label_first_line(int textPosition, int n, const LabelAnchors& a, const double point[2], double r,
                             double h, double out[2])
{
    const double s = kLabelLineFactor * h;
    const double ux = std::cos(r + kPi / 2), uy = std::sin(r + kPi / 2);
    // Three lines with h 1 give 1.61, so lines stepped down by s lie at 1.61, 0 and -1.61 around
    // the anchor.
    const double up = (n - 1) * s / 2;
    auto set = [&](const double base[2], double along) {
        out[0] = base[0] + along * ux, out[1] = base[1] + along * uy;
    };
    switch (textPosition) {
    case 0: set(a.below, -s); return "Center";
    case 2: set(a.below, -s); return "BR";
    case 3: set(a.right, up); return "ML";
    case 4: set(a.left, up); return "MR";
    case 5: set(point, up); return "MC";
    default: set(a.below, -s); return "BL";
    }
}

int mtext_placement(int textPosition, const LabelAnchors& a, const double point[2], double out[2])
{
    const double* at = a.below;
    // Attachments 1 to 3 run along the top and 4 to 6 along the middle, left to right. Text left
    // of the box takes 6, middle right, so it grows away from the box.
    int attachment = 1;
    switch (textPosition) {
    case 0: attachment = 2; break;
    case 2: attachment = 3; break;
    case 3: attachment = 4, at = a.right; break;
    case 4: attachment = 6, at = a.left; break;
    case 5: attachment = 5, at = point; break;
    default: break;
    }
    out[0] = at[0], out[1] = at[1];
    return attachment;
}

double notes_drop(const double corners[4][3], int haveCorners, const double point[2], double r, double h)
{
    const double minimum = kNotesMinDrop * h;
    if (!haveCorners) return minimum;
    const double ux = std::cos(r + kPi / 2), uy = std::sin(r + kPi / 2);
    double d = -1e300;
    for (int i = 0; i < 4; ++i) {
        // The value is how far the corner lies below the point. With h 1, a lowest corner 4 below
        // gives 4 + 1.61 = 5.61; one 1 below gives 2.61, raised to 3.25.
        double v = -((corners[i][0] - point[0]) * ux + (corners[i][1] - point[1]) * uy);
        if (v > d) d = v;
    }
    d += kLabelLineFactor * h;
    return d < minimum ? minimum : d;
}

double line_direction(const double* prev, const double pt[2], const double* next, double defaultAngle)
{
    if (prev && next) {
        double a = direction_angle(prev, pt), b = direction_angle(pt, next);
        // Adding unit vectors avoids the jump at a full turn: 350 and 10 degrees give 0, where the
        // plain mean is 180. A line that doubles back sums to almost nothing and keeps its
        // incoming direction.
        double x = std::cos(a) + std::cos(b), y = std::sin(a) + std::sin(b);
        if (std::hypot(x, y) < 1e-12) return a;
        return std::atan2(y, x);
    }
    if (prev) return direction_angle(prev, pt);
    if (next) return direction_angle(pt, next);
    return defaultAngle;
}
