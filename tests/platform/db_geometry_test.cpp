/*
 * Checks functions whose results can be worked out by hand: wildcard matching, polar points,
 * distances and angles, line intersection, text boxes and entity extents. Matching and plane
 * geometry run without a drawing, while the text box and extents tests use DrawingTest because
 * they need text styles, blocks and entities. Results are compared exactly where the arithmetic
 * allows it and within 1e-12 where sines, cosines or arcs come in.
 */
#include "db_test_util.h"

#include "cadhost/geometry.h"

#include <cmath>

namespace {

TEST(WcMatchTest, GrammarTable)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // Rows worth knowing: a leading ~ turns the whole pattern round, a backquote takes the next
    // character literally, and a comma separates alternatives. In "[]a]]" the first ] belongs to
    // the set, so the text "a]" matches as one character of the set and a literal ]. The last row
    // has many stars and no c in the text, which costs a matcher that tries each split a great
    // deal of time.
    const Case cases[] = {
        {"FENCE", "FENCE", true},        {"FENCE", "fence", false},     {"FENCE", "F*", true},
        {"", "*", true},                 {"AB", "A?", true},            {"A", "A?", false},
        {"A1", "@#", true},              {"11", "@#", false},           {"A-B", "A.B", true},
        {"AXB", "A.B", false},           {"B", "[ABC]", true},          {"D", "[ABC]", false},
        {"D", "[~ABC]", true},           {"m", "[a-z]", true},          {"M", "[a-z]", false},
        {"LINE", "~LINE", false},        {"ARC", "~LINE", true},        {"ARC", "LINE,ARC", true},
        {"A,B", "A`,B", true},           {"A*", "A`*", true},           {"AB", "A`*", false},
        {"#1", "`##", true},             {"X", "", false},              {"", "", true},
        {"ABCABC", "*BC*C", true},       {"ABCABD", "*BC*C", false},    {"a]", "[]a]]", true},
        {"PT12", "PT##,CP*", true},      {"CP", "PT##,CP*", true},      {"XP", "PT##,CP*", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(acutWcMatch(c.text, c.pattern) == RTNORM, c.match) << c.text << " ~ " << c.pattern;
    // A null argument is an error, a third answer beside match and no match.
    EXPECT_EQ(acutWcMatch(nullptr, "*"), RTERROR);
    EXPECT_EQ(acutWcMatch("A", nullptr), RTERROR);
}

TEST(GeometryTest, PolarDistanceAngle)
{
    ads_point p = {1, 2, 3}, r;
    // A quarter turn and a distance of 2 lead from (1,2,3) to (1,4,3). x is compared with a
    // tolerance because the cosine of M_PI / 2 is not exactly 0 in floating point.
    ASSERT_EQ(acutPolar(p, M_PI / 2, 2.0, r), RTNORM);
    EXPECT_NEAR(r[X], 1.0, 1e-12);
    EXPECT_NEAR(r[Y], 4.0, 1e-12);
    EXPECT_DOUBLE_EQ(r[Z], 3.0);
    ads_point q = {4, 6, 3};
    EXPECT_DOUBLE_EQ(acutDistance(p, q), 5.0);
    ads_point q3 = {1, 2, 5};
    // The points differ in z only, so the distance is measured in space, whereas the angles below
    // use x and y alone.
    EXPECT_DOUBLE_EQ(acutDistance(p, q3), 2.0);
    ads_point left = {0, 2, 0}, down = {1, 1, 9};
    EXPECT_DOUBLE_EQ(acutAngle(p, left), M_PI);
    EXPECT_DOUBLE_EQ(acutAngle(p, down), 1.5 * M_PI) << "0 .. 2 pi, z ignored";
    EXPECT_DOUBLE_EQ(acutAngle(p, p), 0.0);
    // The polar point goes in place too.
    ASSERT_EQ(acutPolar(p, 0.0, 1.0, p), RTNORM);
    EXPECT_DOUBLE_EQ(p[X], 2.0);
}

TEST(GeometryTest, IntersectionOfLines)
{
    ads_point a0 = {0, 0, 0}, a1 = {10, 0, 0}, b0 = {5, -5, 0}, b1 = {5, 5, 0}, r;
    ASSERT_EQ(acdbInters(a0, a1, b0, b1, 1, r), RTNORM);
    EXPECT_DOUBLE_EQ(r[X], 5.0);
    EXPECT_DOUBLE_EQ(r[Y], 0.0);
    ads_point c0 = {5, 1, 0}, c1 = {5, 5, 0};
    // The vertical segment starts at y = 1 and never reaches the horizontal one. The fifth
    // argument 1 demands a point on both segments; with 0 they are extended and meet at (5,0).
    EXPECT_EQ(acdbInters(a0, a1, c0, c1, 1, r), RTNONE) << "beyond the segment";
    ASSERT_EQ(acdbInters(a0, a1, c0, c1, 0, r), RTNORM) << "infinite lines";
    EXPECT_DOUBLE_EQ(r[X], 5.0);
    ads_point d0 = {0, 1, 0}, d1 = {10, 1, 0};
    EXPECT_EQ(acdbInters(a0, a1, d0, d1, 0, r), RTNONE) << "parallel";
    EXPECT_EQ(acdbInters(a0, a0, b0, b1, 0, r), RTNONE) << "degenerate";
    ads_point e0 = {5, -5, 1}, e1 = {5, 5, 1};
    // Seen from above these cross at (5,0), but one runs at z = 0 and the other at z = 1, so they
    // never meet.
    EXPECT_EQ(acdbInters(a0, a1, e0, e1, 0, r), RTNONE) << "skew lines in 3D";
    ads_point s0 = {0, 0, 0}, s1 = {10, 0, 10};
    ads_point t0 = {5, -5, 5}, t1 = {5, 5, 5};
    // The sloping line has z = 5 at x = 5, just where the other one passes, so they meet at
    // (5,0,5).
    ASSERT_EQ(acdbInters(s0, s1, t0, t1, 1, r), RTNORM);
    EXPECT_DOUBLE_EQ(r[Z], 5.0);
}

class TextBoxTest : public DrawingTest {};

TEST_F(TextBoxTest, FixedMetricsModel)
{
    struct Case {
        resbuf* list;
        double x1, y0, y1;
    };
    // The width is characters times 0.6 times height times the width factor in 41: "AB" at height
    // 1 and factor 0.5 gives 0.6. The j in "Ajax" lowers the bottom by a quarter of the height.
    // Without group 40 the height is 0.2, and an empty text has an empty box.
    Case cases[] = {
        {acutBuildList(RTDXF0, "TEXT", 1, "ABCD", 40, 2.0, 0), 4 * 0.6 * 2.0, 0.0, 2.0},
        {acutBuildList(1, "Ajax", 40, 1.0, 0), 4 * 0.6, -0.25, 1.0},
        {acutBuildList(1, "AB", 40, 1.0, 41, 0.5, 0), 2 * 0.6 * 0.5, 0.0, 1.0},
        {acutBuildList(1, "AB", 0), 2 * 0.6 * 0.2, 0.0, 0.2},
        {acutBuildList(1, "", 40, 1.0, 0), 0.0, 0.0, 0.0},
    };
    for (Case& c : cases) {
        ads_point lo, hi;
        ASSERT_EQ(acedTextBox(c.list, lo, hi), RTNORM);
        acutRelRb(c.list);
        EXPECT_DOUBLE_EQ(lo[X], 0.0);
        EXPECT_DOUBLE_EQ(hi[X], c.x1);
        EXPECT_DOUBLE_EQ(lo[Y], c.y0);
        EXPECT_DOUBLE_EQ(hi[Y], c.y1);
    }
    ASSERT_TRUE(cadhost::ensure_text_style("FIXED", "romans.shx", 3.0));
    // The list has no height of its own, so the style's 3.0 must be used and not the default 0.2.
    resbuf* styled = acutBuildList(1, "A", 7, "FIXED", 0);
    ads_point lo, hi;
    ASSERT_EQ(acedTextBox(styled, lo, hi), RTNORM);
    acutRelRb(styled);
    EXPECT_DOUBLE_EQ(hi[Y], 3.0) << "the style's fixed height";
    resbuf* noText = acutBuildList(40, 1.0, 0);
    // A list without group 1 has no text to measure, which is an error, unlike an empty text.
    EXPECT_EQ(acedTextBox(noText, lo, hi), RTERROR);
    acutRelRb(noText);
    EXPECT_EQ(acedTextBox(nullptr, lo, hi), RTERROR);
}

class ExtentsTest : public DrawingTest {};

TEST_F(ExtentsTest, ArcsBulgesAndInserts)
{
    double c[3] = {0, 0, 0};
    // The angles are radians: a quarter circle from 0 to M_PI / 2. Its box starts at x = 0, while
    // the full circle would reach -1.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ARC", 10, c, 40, 1.0, 50, 0.0, 51, M_PI / 2, 0)), RTNORM);
    ads_name e;
    acdbEntLast(e);
    double lo[3], hi[3];
    ASSERT_TRUE(cadhost::entity_extents(e, lo, hi));
    EXPECT_NEAR(lo[X], 0.0, 1e-12);
    EXPECT_NEAR(hi[Y], 1.0, 1e-12);

    // A half circle by bulge 1 from (0,0) to (2,0) bulges below the chord (counter-clockwise).
    double p0[3] = {0, 0, 0}, p1[3] = {2, 0, 0};
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LWPOLYLINE", 10, p0, 42, 1.0, 10, p1, 0)), RTNORM);
    acdbEntLast(e);
    ASSERT_TRUE(cadhost::entity_extents(e, lo, hi));
    // The arc has its centre at (1,0) and radius 1, so its lowest point (1,-1) lies outside the
    // box of the two vertices.
    EXPECT_NEAR(lo[Y], -1.0, 1e-12);
    EXPECT_NEAR(hi[Y], 0.0, 1e-12);

    ASSERT_EQ(make(acutBuildList(RTDXF0, "BLOCK", 2, "B", 10, c, 70, 0, 0)), RTNORM);
    double q0[3] = {-1, -1, 0}, q1[3] = {1, 1, 0};
    ASSERT_EQ(make(acutBuildList(RTDXF0, "LINE", 10, q0, 11, q1, 0)), RTNORM);
    ASSERT_EQ(make(acutBuildList(RTDXF0, "ENDBLK", 0)), RTNORM);
    double at[3] = {-10, -10, 0};
    // The block reaches from -1 to 1 both ways. Scaled by 2 and 3 and moved to (-10,-10) it covers
    // x from -12 to -8 and y from -13 to -7.
    ASSERT_EQ(make(acutBuildList(RTDXF0, "INSERT", 2, "B", 10, at, 41, 2.0, 42, 3.0, 0)), RTNORM);
    acdbEntLast(e);
    ASSERT_TRUE(cadhost::entity_extents(e, lo, hi));
    EXPECT_DOUBLE_EQ(lo[X], -12.0);
    EXPECT_DOUBLE_EQ(hi[X], -8.0);
    EXPECT_DOUBLE_EQ(hi[Y], -7.0) << "negative coordinates stay negative";
    // A name of zeros stands for no entity, so there are no extents to report.
    ads_name bad = {0, 0};
    EXPECT_FALSE(cadhost::entity_extents(bad, lo, hi));
}

}  // namespace
