/*
 * Checks the pure calculations behind drawing a point, with no drawing database involved: moving
 * by azimuth and distance, reading size codes, fitting a symbol to measured points, formatting
 * elevations, and placing labels and notes. The label tests chain three steps: a LabelBox is built
 * around the point, label_anchors turns it into anchor positions, and label_first_line or
 * mtext_placement picks a start from those. Angles passed as rotations are radians
 * counterclockwise from east, while azimuths are degrees clockwise from north. Each expected
 * number can be worked out by hand from the inputs beside it.
 */
#include "drawing/label_box.h"
#include "drawing/points_phase_geometry.h"
#include "engine/codetable.h"

#include "cadhost/sysvar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(PointsPhaseMove, AzimuthAndDistance)
{
    // The start is the origin, so x and y are the offset itself: dist times cosine and sine of 90
    // - azi. For azimuth 180 and distance 2 the angle is -90 degrees, which gives (0, -2).
    struct Case { double azi, dist, x, y; };
    const Case cases[] = {
        {45, 10, 10 * std::sqrt(0.5), 10 * std::sqrt(0.5)},
        {0, 5, 0, 5},
        {90, 5, 5, 0},
        {180, 2, 0, -2},
        {270, 3, -3, 0},
        {-90, 3, -3, 0},   // 180 brought into 0..360
        {450, 3, 3, 0},    // 90 - 450 = -360, brought to 0: due east
    };
    for (const Case& c : cases) {
        double x, y;
        azimuth_distance_move(0, 0, c.azi, c.dist, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-9) << c.azi;
        EXPECT_NEAR(y, c.y, 1e-9) << c.azi;
    }
}

TEST(PointsPhaseSizes, SzCodes)
{
    struct Case {
        const char* desc;
        int hasNext;
        double nextDistance;
        double xs, ys;
        int further;
    };
    const Case cases[] = {
        {"TREE", 0, 0, 2.5, 2.5, 0},                // no SZ: the base scale
        {"TREE SZ", 0, 0, 2.5, 2.5, 0},             // last point of a figure: the base scale
        {"TREE SZ", 1, 7.0, 7.0, 7.0, 0},           // the distance to the next point
        {"TREE SZ2x3", 0, 0, 2, 3, 0},
        {"TREE SZ4", 0, 0, 4, 4, 0},
        {"TREE SZ0", 0, 0, 1, 1, 0},
        {"TREE SZ-2x0", 0, 0, 1, 1, 0},
        {"TREE SZ1 SZ2 SZ3 SZ4 SZ5 SZ6 SZ7", 0, 0, 1, 1, 5},
    };
    for (const Case& c : cases) {
        double xs, ys, further[kMaxFurtherSizes][2];
        // Starts at an impossible count, so a call that never writes n fails even in the rows that
        // expect 0.
        int n = -1;
        symbol_sizes(c.desc, 2.5, c.hasNext, c.nextDistance, &xs, &ys, further, &n);
        EXPECT_DOUBLE_EQ(xs, c.xs) << c.desc;
        EXPECT_DOUBLE_EQ(ys, c.ys) << c.desc;
        EXPECT_EQ(n, c.further) << c.desc;
        // Only the row with seven SZ codes gets here. SZ1 is the main size, SZ2 to SZ6 fill the
        // five further pairs, so pair i holds i + 2, and SZ7 is dropped.
        if (n == 5) {
            for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(further[i][0], i + 2.0);
        }
    }
    double xs, ys, further[kMaxFurtherSizes][2];
    int n;
    symbol_sizes("T SZ3 SZ", 2.5, 0, 0, &xs, &ys, further, &n);  // no value: the previous pair's x
    ASSERT_EQ(n, 1);
    EXPECT_DOUBLE_EQ(further[0][0], 3.0);
}

TEST(PointsPhaseFit, TwoPointSymbolDueNorth)
{
    FieldCodeDef def;
    def.placeX1 = 0, def.placeY1 = 0, def.placeX2 = 1, def.placeY2 = 0;
    // The block vector (1, 0) has length 1 and the measured vector (0, 5) has length 5, so both
    // scales become 5 and the rotation is a quarter turn. P1 is the block origin, so the insertion
    // stays on the point.
    const double point[2] = {10, 20}, p2[2] = {10, 25};
    SymbolFit f = fit_symbol(def, point, p2, nullptr, 0.0, 1.0, 1.0);
    EXPECT_EQ(f.fitted, 1);
    EXPECT_NEAR(f.rotation, kPi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(f.xscale, 5.0);
    EXPECT_DOUBLE_EQ(f.yscale, 5.0);
    EXPECT_NEAR(f.insertX, 10, 1e-12);
    EXPECT_NEAR(f.insertY, 20, 1e-12);
}

TEST(PointsPhaseFit, InsertionKeepsP1OnThePoint)
{
    FieldCodeDef def;
    def.placeX1 = 1, def.placeY1 = 2, def.placeX2 = 3, def.placeY2 = 2;  // block vector (2, 0)
    const double point[2] = {0, 0}, p2[2] = {0, 4};                       // measured 4 due north
    SymbolFit f = fit_symbol(def, point, p2, nullptr, 0.0, 1.0, 1.0);
    EXPECT_NEAR(f.rotation, kPi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(f.xscale, 2.0);
    // R(90)(1*2, 2*2) = (-4, 2); insertion = point - that
    EXPECT_NEAR(f.insertX, 4, 1e-12);
    EXPECT_NEAR(f.insertY, -2, 1e-12);

    FieldCodeDef plain;  // no P2: rotation and scales as given, P1 (0, 0) at the point
    // A definition without a second place point ignores p2 even when the caller passes one, and
    // the fitted flag stays 0.
    SymbolFit g = fit_symbol(plain, point, p2, nullptr, 0.3, 2.0, 3.0);
    EXPECT_EQ(g.fitted, 0);
    EXPECT_DOUBLE_EQ(g.rotation, 0.3);
    EXPECT_DOUBLE_EQ(g.xscale, 2.0);
    EXPECT_DOUBLE_EQ(g.insertX, 0.0);
}

TEST(PointsPhaseFit, ThreePointSymbolScalesSeparately)
{
    FieldCodeDef def;  // a unit rectangle corner: P1 origin, P2 along x, P3 along y
    def.placeX1 = 0, def.placeY1 = 0, def.placeX2 = 1, def.placeY2 = 0, def.placeX3 = 0, def.placeY3 = 1;
    const double point[2] = {0, 0}, p2[2] = {4, 0}, p3[2] = {0, 2};
    // With a third point the y scale comes from its own pair: 4 / 1 along x and 2 / 1 along y. The
    // two-point fits above use one scale for both axes.
    SymbolFit f = fit_symbol(def, point, p2, p3, 0.0, 1.0, 1.0);
    EXPECT_NEAR(f.xscale, 4.0, 1e-12);
    EXPECT_NEAR(f.yscale, 2.0, 1e-12);
    EXPECT_NEAR(f.rotation, 0.0, 1e-12);
}

TEST(PointsPhaseElevation, AttributeTextRules)
{
    // Clears host settings an earlier test may have changed, so they cannot influence the
    // formatted texts.
    cadhost::reset_sysvars();
    struct Case {
        double elev, drawElev;
        int decimals, label0, usePlus, useMinus;
        const char* text;
    };
    // The sign rules depend on the second elevation as well as the first, so several rows differ
    // only in whether the point is drawn at its elevation or at 0.
    const Case cases[] = {
        {12.345, 12.345, 2, 0, 0, 1, "12.35"},
        {12.345, 12.345, 2, 0, 1, 1, "+12.35"},
        {12.345, 0.0, 2, 0, 1, 1, "12.35"},     // drawn at 0: no "+"
        {-3.5, -3.5, 1, 0, 0, 0, "3.5"},        // "-" dropped
        {-3.5, -3.5, 1, 0, 0, 1, "-3.5"},
        {-3.5, 0.0, 1, 0, 0, 0, "-3.5"},        // drawn at 0: "-" stays
        {0.0, 0.0, 2, 0, 1, 1, ""},             // exactly 0 without label0
        {0.0, 0.0, 2, 1, 1, 1, "0.00"},
        {12.3, 12.3, 6, 1, 1, 1, ""},           // decimals 6
    };
    for (const Case& c : cases) {
        char out[64];
        elevation_attribute_text(c.elev, c.drawElev, 2, c.decimals, c.label0, c.usePlus, c.useMinus, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.elev << " " << c.drawElev << " " << c.decimals;
    }
}

// A point with no texts: the tiny box widened by 0.01 on each side.
LabelBox box_around_point(const double p[2])
{
    LabelBox b;
    b.SetPoint(p);
    const double around[4][2] = {{p[0] + 0.01, p[1]}, {p[0] - 0.01, p[1]}, {p[0], p[1] + 0.01}, {p[0], p[1] - 0.01}};
    // Growing by the four neighbours gives a box 0.02 wide and 0.02 high with the point in its
    // centre.
    for (const double* q : around) b.Grow(q);
    return b;
}

TEST(PointsPhaseLabels, AnchorsAroundAPointWithoutTexts)
{
    const double p[2] = {100, 200};
    LabelBox b = box_around_point(p);
    LabelAnchors a = label_anchors(b, p, 0.0, 0.5);
    EXPECT_NEAR(a.below[0], 100, 1e-9);
    EXPECT_NEAR(a.below[1], 199.99, 1e-9);
    EXPECT_NEAR(a.right[0], 100.01 + 0.5, 1e-9);  // one text height outside the box
    EXPECT_NEAR(a.right[1], 200, 1e-9);
    EXPECT_NEAR(a.left[0], 99.99 - 0.5, 1e-9);
}

TEST(PointsPhaseLabels, AnchorsBesideAttributeTexts)
{
    const double p[2] = {0, 0};
    LabelBox b;  // the attribute texts reach 3 to the right and 1 down
    // The box is spanned by two edges from a shared origin, one to the right and one down. The
    // right anchor then lies at 3 + 0.2, a text height past the edge, while the lower anchor sits
    // on the edge at -1 with no gap.
    const double end1[2] = {3, 0}, origin[2] = {0, 0}, end2[2] = {0, -1};
    b.Set(end1, origin, end2);
    b.Grow(p);
    LabelAnchors a = label_anchors(b, p, 0.0, 0.2);
    EXPECT_NEAR(a.right[0], 3.2, 1e-9);
    EXPECT_NEAR(a.below[1], -1.0, 1e-9);
}

TEST(PointsPhaseLabels, FirstLineAndJustificationByPosition)
{
    const double p[2] = {0, 0};
    LabelBox b = box_around_point(p);
    // s is the line spacing for a text height of 1. Positions 0, 1, 2 and 9 start one spacing
    // under the lower anchor, at -0.01 - 1.61 = -1.62. Positions 3, 4 and 5 centre the column of
    // labels vertically on the point.
    const double h = 1.0, s = 1.61;
    LabelAnchors a = label_anchors(b, p, 0.0, h);
    struct Case { int position; const char* just; double x, y; };
    const Case cases[] = {
        {0, "Center", 0, -0.01 - s},
        {1, "BL", 0, -0.01 - s},
        {9, "BL", 0, -0.01 - s},
        {2, "BR", 0, -0.01 - s},
        {3, "ML", 1.01, s},          // three labels: (3 - 1) s / 2 up
        {4, "MR", -1.01, s},
        {5, "MC", 0, s},             // the middle label lands on the point
    };
    for (const Case& c : cases) {
        double first[2];
        const char* j = label_first_line(c.position, 3, a, p, 0.0, h, first);
        EXPECT_STREQ(j, c.just) << c.position;
        EXPECT_NEAR(first[0], c.x, 1e-9) << c.position;
        EXPECT_NEAR(first[1], c.y, 1e-9) << c.position;
        if (c.position == 5) {
            EXPECT_NEAR(first[1] - s, 0.0, 1e-9);
        }
    }
    double at[2];
    // The results are MTEXT attachment codes: 1 top left, 2 top centre, 4 middle left, 5 middle
    // centre. They agree with the justifications above, where position 3 is ML and position 5 is
    // MC.
    EXPECT_EQ(mtext_placement(0, a, p, at), 2);
    EXPECT_EQ(mtext_placement(7, a, p, at), 1);
    EXPECT_EQ(mtext_placement(3, a, p, at), 4);
    EXPECT_NEAR(at[0], 1.01, 1e-9);
    EXPECT_EQ(mtext_placement(5, a, p, at), 5);
    EXPECT_DOUBLE_EQ(at[0], 0.0);
}

TEST(PointsPhaseLabels, RotatedAnchorsFollowTheRotation)
{
    const double p[2] = {0, 0};
    LabelBox b = box_around_point(p);
    LabelAnchors a = label_anchors(b, p, kPi / 2, 0.5);
    EXPECT_NEAR(a.right[0], 0.0, 1e-9);
    EXPECT_NEAR(a.right[1], 0.51, 1e-9);  // "right" of text turned 90 degrees is north
    // Down in the text's own frame becomes east after a quarter turn, so the lower anchor moves to
    // x = 0.01.
    EXPECT_NEAR(a.below[0], 0.01, 1e-9);
}

TEST(PointsPhaseNotes, DropBelowLabels)
{
    const double p[2] = {0, 0};
    const double corners[4][3] = {{0, -1, 0}, {5, -1, 0}, {0, -4, 0}, {5, -4, 0}};
    // The lowest corner is 4 below the point and one line spacing of 1.61 is added, giving 5.61.
    // Without labels, or with labels lying above the point as in the last case, the drop is 3.25
    // text heights.
    EXPECT_NEAR(notes_drop(corners, 1, p, 0.0, 1.0), 4 + 1.61, 1e-12);
    EXPECT_NEAR(notes_drop(corners, 0, p, 0.0, 1.0), 3.25, 1e-12);
    const double high[4][3] = {{0, 1, 0}, {1, 1, 0}, {0, 0.5, 0}, {1, 0.5, 0}};
    EXPECT_NEAR(notes_drop(high, 1, p, 0.0, 1.0), 3.25, 1e-12);
}

TEST(PointsPhaseRotation, LineDirection)
{
    // The path runs east and then north, so the direction is 0 with only the previous point, a
    // quarter turn with only the next, and the bisector with both. With neither, the last argument
    // comes back unchanged; 9 is used because no direction here could equal it.
    const double prev[2] = {0, 0}, pt[2] = {1, 0}, next[2] = {1, 1};
    EXPECT_NEAR(line_direction(prev, pt, nullptr, 9), 0.0, 1e-12);
    EXPECT_NEAR(line_direction(nullptr, pt, next, 9), kPi / 2, 1e-12);
    EXPECT_NEAR(line_direction(prev, pt, next, 9), kPi / 4, 1e-12);
    EXPECT_EQ(line_direction(nullptr, pt, nullptr, 9), 9);
}

}  // namespace
