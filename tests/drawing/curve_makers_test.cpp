// The curve makers: bulges through three points (with the host's arc as fallback), Bezier curving
// of field points, the two-point tangent curve, straightness, the arc in a steep plane and the
// best-fit arc.
#include "linework_fixture.h"

#include "drawing/curve_makers.h"
#include "engine/fieldpoint.h"
#include "geometry/arcs.h"
#include "geometry/vertex_chain.h"
#include "util/cstring_helpers.h"

#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

class CurveMakersTest : public LineworkTest {
protected:
    // Records from point() are freed in TearDown, while those from chain() belong to the test,
    // which hands the head to release(). A record under both owners would be freed twice, so the
    // two ways of making points must not be mixed for one record.
    std::vector<FieldPoint*> made;

    void TearDown() override
    {
        for (FieldPoint* p : made) acad_free(p);
        LineworkTest::TearDown();
    }
    FieldPoint* point(double x, double y, double z = 0)
    {
        FieldPoint* p = new_field_point();
        p->x = x, p->y = y, p->z = z;
        made.push_back(p);
        return p;
    }
    // A chain of points that the test owns through its first record.
    FieldPoint* chain(std::initializer_list<std::array<double, 3>> pts)
    {
        // An empty list gives a null head, which count and release both accept.
        FieldPoint* head = nullptr;
        FieldPoint* last = nullptr;
        for (const auto& q : pts) {
            FieldPoint* p = new_field_point();
            p->x = q[0], p->y = q[1], p->z = q[2];
            if (last) last->next = p;
            else head = p;
            last = p;
        }
        return head;
    }
    static void release(FieldPoint* head)
    {
        while (head) {
            // The successor is read before the record is freed, because the link lives in the
            // memory being given back.
            FieldPoint* next = head->next;
            acad_free(head);
            head = next;
        }
    }
    static int count(const FieldPoint* head)
    {
        int n = 0;
        for (; head; head = head->next) ++n;
        return n;
    }
    // Gives a chain of one zero vertex with keep cleared, the state in which plane_arc_vertices
    // receives its chain here. After a refusal the count must therefore still be 1.
    static VertexNode* open_chain()
    {
        VertexNode* n = newVertexZero();
        n->keep = 0;
        return n;
    }
};

// Distance of p from the centre of the arc a->c with that bulge, less the radius.
double off_arc(const FieldPoint* a, const FieldPoint* c, double bulge, const FieldPoint* p)
{
    // Elevations are set to 0, so the check is made in plan. The result is signed, negative inside
    // the circle, and it measures against the whole circle: a point on the wrong side of the chord
    // would pass, which is why the sweep is compared separately.
    const double pa[3] = {a->x, a->y, 0}, pc[3] = {c->x, c->y, 0};
    double centre[3] = {0, 0, 0}, s = 0, e = 0, r = 0;
    int dir = 0;
    arcFromBulge(pa, pc, bulge, centre, &s, &e, &r, &dir);
    return std::hypot(p->x - centre[0], p->y - centre[1]) - r;
}

// The first four arguments are the chord's start and end, the last two the point. The result is 1
// to the right of that direction, -1 to the left and 0 on the chord: seen from (0, 0) towards (10,
// 10), the point (10, 0) lies on the right. Reversing the chord flips the sign, as the horizontal
// and vertical pairs show.
TEST_F(CurveMakersTest, SideOfChordByItsKind)
{
    EXPECT_EQ(side_of_chord(0, 0, 10, 10, 10, 0), 1);
    EXPECT_EQ(side_of_chord(0, 0, 10, 10, 0, 10), -1);
    EXPECT_EQ(side_of_chord(0, 0, 10, 10, 5, 5), 0);
    EXPECT_EQ(side_of_chord(0, 0, 10, 0, 5, -1), 1);   // horizontal, east
    EXPECT_EQ(side_of_chord(10, 0, 0, 0, 5, -1), -1);  // horizontal, west
    EXPECT_EQ(side_of_chord(0, 0, 0, 10, 1, 5), 1);    // vertical, north
    EXPECT_EQ(side_of_chord(0, 10, 0, 0, 1, 5), -1);   // vertical, south
}

TEST_F(CurveMakersTest, BulgeOfHalfCirclesAndOfArcsThroughTheirMiddlePoint)
{
    // Going east through (101, 99) passes below the chord, so the arc turns counterclockwise and
    // the bulge is positive. A half circle has 180 degrees, and the tangent of a quarter of that
    // is 1. The point above the chord in the next line mirrors this to -1.
    EXPECT_NEAR(getBulge(point(100, 100), point(101, 99), point(102, 100)), 1, 1e-4);
    EXPECT_NEAR(getBulge(point(100, 100), point(101, 101), point(102, 100)), -1, 1e-4);
    struct Case {
        double from, through, to;  // degrees on a circle of radius 25 about (3000, 7000)
    };
    // The cases take both directions, arcs longer than a half circle and one that crosses 0
    // degrees. From 350 through 100 to 200 the plain difference is -150; the turn is
    // counterclockwise, so 360 is added and the sweep is 210 degrees, a bulge of about 1.30.
    for (const Case& c : {Case{10, 40, 80}, Case{80, 40, 10}, Case{0, 120, 300}, Case{200, 190, 170},
                          Case{350, 100, 200}}) {
        SCOPED_TRACE(c.from);
        auto on = [&](double deg) {
            return point(3000 + 25 * std::cos(deg * kPi / 180), 7000 + 25 * std::sin(deg * kPi / 180));
        };
        FieldPoint *a = on(c.from), *b = on(c.through), *e = on(c.to);
        const double bulge = getBulge(a, b, e);
        EXPECT_NE(bulge, 0);
        EXPECT_NEAR(off_arc(a, e, bulge, b), 0, 1e-4);
        // The included angle: four times the arc tangent of the bulge.
        double sweep = c.to - c.from;
        // The bulge's own sign decides which way round is meant. A wrong sign cannot slip through:
        // for 10 to 80 degrees a negative bulge would turn the expected 70 into -290, while the
        // arc tangent would give -70.
        if (bulge > 0 && sweep < 0) sweep += 360;
        if (bulge < 0 && sweep > 0) sweep -= 360;
        EXPECT_NEAR(4 * std::atan(bulge) * 180 / kPi, sweep, 1e-3);
    }
    EXPECT_EQ(cadhost::entity_handles().size(), 0u) << "no arc was asked of the host";
}

TEST_F(CurveMakersTest, StraightCoincidentAndBadPointsGiveNoBulge)
{
    EXPECT_EQ(getBulge(point(100, 100), point(105, 105), point(110, 110)), 0);
    EXPECT_EQ(getBulge(point(100, 100), point(100, 120), point(100, 130)), 0);
    // The two ends have equal coordinates but are separate records, which is treated as a plain
    // case without a bulge and reported nowhere.
    EXPECT_EQ(getBulge(point(100, 100), point(105, 103), point(100, 100)), 0);
    EXPECT_EQ(getBulge(point(100, 100), point(100, 100), point(100, 100)), 0);
    EXPECT_EQ(cadhost::transcript().find("getBulge"), std::string::npos);
    FieldPoint* a = point(100, 100);
    // Now one record serves as both ends, and the next call passes null. The message is looked for
    // after both calls, so it proves that at least one of them was reported, not which.
    EXPECT_EQ(getBulge(a, point(101, 99), a), 0);
    EXPECT_EQ(getBulge(nullptr, point(101, 99), point(102, 100)), 0);
    EXPECT_NE(cadhost::transcript().find("\nERROR: 'getBulge' received bad arguments."), std::string::npos);
}

TEST_F(CurveMakersTest, ChordMidpointOnTheAxisTakesTheHostsArc)
{
    // The midpoint (100, 0) gives the search no direction; the bulge comes from "_.ARC".
    EXPECT_NEAR(getBulge(point(90, 0), point(100, -10), point(110, 0)), 1, 1e-9);
    EXPECT_TRUE(cadhost::entity_handles().empty()) << "the temporary arc is erased";
}

TEST_F(CurveMakersTest, BezierCurvesThreePointsAndRefusesTwo)
{
    FieldPoint* two = chain({{{0, 0, 0}}, {{10, 0, 0}}});
    bezier_field_points(two);
    EXPECT_EQ(count(two), 2);
    EXPECT_NE(cadhost::transcript().find("\nBezier curving requires at least 3 points."), std::string::npos);
    release(two);

    FieldPoint* three = chain({{{1000, 2000, 5}}, {{1010, 2010, 6}}, {{1020, 2000, 7}}});
    // The curve is built into the chain itself, so the old head still leads the longer list and
    // release frees the generated records too. The middle record is remembered by address, because
    // the record itself must stay linked, not merely a point at the same place.
    FieldPoint* middle = three->next;
    bezier_field_points(three);
    EXPECT_GT(count(three), 10);
    bool metMiddle = false;
    for (FieldPoint* p = three; p; p = p->next) {
        metMiddle = metMiddle || p == middle;
        EXPECT_TRUE(p->extra == kSurveyedMark || p->extra == kGeneratedMark);
        EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y) && p->z >= 5 && p->z <= 7);
    }
    EXPECT_TRUE(metMiddle) << "surveyed points stay";
    release(three);
}

TEST_F(CurveMakersTest, BezierOfPointsOnALineKeepsOnlyThePoints)
{
    FieldPoint* line = chain({{{0, 0, 0}}, {{10, 10, 0}}, {{20, 20, 0}}, {{30, 30, 0}}});
    bezier_field_points(line);
    EXPECT_EQ(count(line), 4) << "generated points on the line are dropped";
    release(line);
}

TEST_F(CurveMakersTest, TwoPointCurveFollowsBothTangents)
{
    FieldPoint* a = chain({{{1010, 2000, 0}}, {{1020, 2010, 0}}});
    FieldPoint* b = a->next;
    // The line from before to a runs north and the line from b to after runs east. The curve must
    // leave and arrive along these, so its first step is mostly in y and its last mostly in x.
    const double before[3] = {1010, 1990, 0}, after[3] = {1030, 2010, 0};
    two_point_curve(before, a, b, after);
    ASSERT_GT(count(a), 4);
    EXPECT_LT(std::fabs(a->next->x - a->x), std::fabs(a->next->y - a->y)) << "leaves a heading north";
    // The walk looks for the record just before b and stops only there, so it relies on b staying
    // in the chain.
    FieldPoint* beforeB = a;
    while (beforeB->next != b) beforeB = beforeB->next;
    EXPECT_GT(std::fabs(b->x - beforeB->x), std::fabs(b->y - beforeB->y)) << "reaches b heading east";
    EXPECT_EQ(b->next, nullptr);
    release(a);
}

TEST_F(CurveMakersTest, TwoPointCurveWithParallelTangentsUsesAThirdOfTheChord)
{
    FieldPoint* a = chain({{{0, 0, 0}}, {{30, 10, 0}}});
    // Both tangents run east, so their lines never meet and give no corner to curve towards.
    const double before[3] = {-10, 0, 0}, after[3] = {40, 10, 0};
    two_point_curve(before, a, a->next, after);
    // An S-curve between the parallel tangents: symmetric about the chord's midpoint.
    std::vector<FieldPoint*> pts;
    for (FieldPoint* p = a; p; p = p->next) pts.push_back(p);
    ASSERT_GT(pts.size(), 4u);
    // Pairs each point with its counterpart from the other end. Symmetry about the midpoint (15,
    // 5) means that each pair adds up to twice that, 30 and 10.
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(pts[i]->x + pts[pts.size() - 1 - i]->x, 30, 1e-6);
        EXPECT_NEAR(pts[i]->y + pts[pts.size() - 1 - i]->y, 10, 1e-6);
    }
    release(a);
}

TEST_F(CurveMakersTest, TwoPointCurveWithoutADirectionStaysStraight)
{
    FieldPoint* a = chain({{{0, 0, 0}}, {{10, 0, 0}}});
    // The point before a coincides with a, so there is no starting direction. The second chain
    // below has directions but a chord of zero length; both must stay at two points.
    const double same[3] = {0, 0, 0}, after[3] = {20, 0, 0};
    two_point_curve(same, a, a->next, after);
    EXPECT_EQ(count(a), 2);
    FieldPoint* c = chain({{{5, 5, 0}}, {{5, 5, 0}}});
    const double before[3] = {0, 0, 0};
    two_point_curve(before, c, c->next, after);
    EXPECT_EQ(count(c), 2);
    release(a);
    release(c);
}

TEST_F(CurveMakersTest, Straightness)
{
    const double x[3] = {0, 5, 10}, y[3] = {0, 5, 10};
    EXPECT_NEAR(straightness(x, y, 3), 0, 1e-12);
    const double same[3] = {4, 4, 4};
    // Coincident points define no line, and kNoValue keeps that apart from 0, which means
    // perfectly straight.
    EXPECT_EQ(straightness(same, same, 3), kNoValue);
    const double bx[3] = {0, 5, 10}, by[3] = {0, 5, 0};
    EXPECT_GT(straightness(bx, by, 3), 0.01);
    const double vx[3] = {7, 7, 7}, vy[3] = {0, 10, 20};
    EXPECT_NEAR(straightness(vx, vy, 3), 0, 1e-12) << "along y the frame is turned";
}

TEST_F(CurveMakersTest, PlaneArcStandsInTheVerticalPlaneOfItsPoints)
{
    // In the x-z plane the half chord is 10 and the rise 8, so the radius is (100 + 64) / 16 =
    // 10.25 and the centre lies at z = 108 - 10.25 = 97.75. These are the numbers checked below.
    FieldPoint *p0 = point(1000, 2000, 100), *p1 = point(1010, 2000, 108), *p2 = point(1020, 2000, 100);
    VertexNode* chainHead = open_chain();
    const double seed[3] = {0, 0, 0};
    ASSERT_EQ(plane_arc_vertices(chainHead, p0, p1, p2, seed, 0.5, 0.25, 1), 1);
    int n = 0;
    bool metMiddle = false;
    // The loop ends before the last vertex, which is thus not held to the arc. The 0.5 and 0.25
    // passed in must appear unchanged on the others; they do not shape the curve.
    for (VertexNode* v = chainHead; v && v->next; v = v->next, ++n) {
        EXPECT_NEAR(v->y, 2000, 1e-9);
        EXPECT_NEAR(std::hypot(v->x - 1010, v->z - 97.75), 10.25, 1e-6);
        EXPECT_EQ(v->bulge, 0.5);
        EXPECT_EQ(v->station, 0.25);
        metMiddle = metMiddle || (std::fabs(v->x - 1010) < 1e-9 && std::fabs(v->z - 108) < 1e-9);
    }
    EXPECT_GT(n, 5);
    EXPECT_TRUE(metMiddle) << "the middle point is put back among the arc's points";
    freeChain(chainHead);

    VertexNode* after = open_chain();
    // With 0 as the last argument only the half from the middle point onwards is added, where 1
    // above gave the whole arc.
    ASSERT_EQ(plane_arc_vertices(after, p0, p1, p2, seed, 0, 0, 0), 1);
    for (VertexNode* v = after; v && v->next; v = v->next) EXPECT_GT(v->x, 1010 - 1e-9) << "only after the middle";
    EXPECT_GT(chainCount(after), 2);
    freeChain(after);
}

TEST_F(CurveMakersTest, PlaneArcDeclinesPointsCurvedInPlanOrOnOneLine)
{
    // One chain serves all the refused calls, so its final count of 1 shows that none of them
    // added a vertex before declining.
    VertexNode* c = open_chain();
    const double seed[3] = {0, 0, 0};
    EXPECT_EQ(plane_arc_vertices(c, point(0, 0, 0), point(5, 5, 0), point(10, 0, 0), seed, 0, 0, 1), 0);
    EXPECT_EQ(plane_arc_vertices(c, point(0, 0, 0), point(5, 0, 1), point(10, 0, 2), seed, 0, 0, 1), 0);
    EXPECT_EQ(plane_arc_vertices(c, point(3, 3, 3), point(3, 3, 3), point(3, 3, 3), seed, 0, 0, 1), 0);
    EXPECT_EQ(plane_arc_vertices(nullptr, point(0, 0, 0), point(5, 0, 3), point(10, 0, 0), seed, 0, 0, 1), 0);
    EXPECT_EQ(chainCount(c), 1);
    freeChain(c);
}

// Builds a linked chain in plan with z at 0; the caller owns it and frees it through its head with
// freeChain.
VertexNode* vertex_chain(std::initializer_list<std::array<double, 2>> pts)
{
    VertexNode* head = nullptr;
    VertexNode* last = nullptr;
    for (const auto& q : pts) {
        const double p[3] = {q[0], q[1], 0};
        VertexNode* n = newVertex(p);
        if (last) last->next = n;
        else head = n;
        last = n;
    }
    return head;
}

TEST_F(CurveMakersTest, BestFitArcReplacesTheRunByOneArc)
{
    auto on = [](double deg) {
        return std::array<double, 2>{500 + 20 * std::cos(deg * kPi / 180), 800 + 20 * std::sin(deg * kPi / 180)};
    };
    // The five points sweep 120 degrees counterclockwise, so one arc between the first and last
    // has the bulge tan(30), about 0.577. The vertices between are taken out, and the head stays
    // valid for freeChain.
    VertexNode* ccw = vertex_chain({on(0), on(30), on(60), on(90), on(120)});
    best_fit_arc(ccw, 0);
    ASSERT_EQ(chainCount(ccw), 2);
    EXPECT_NEAR(ccw->bulge, std::tan(120.0 / 4 * kPi / 180), 1e-9) << "second point right of first->third";
    freeChain(ccw);

    // The points now run clockwise, and 1 as the second argument asks for chords instead of a
    // bulge. Each resulting vertex must lie on the circle and carry keep = 1.
    VertexNode* cw = vertex_chain({on(120), on(90), on(60), on(30)});
    best_fit_arc(cw, 1);
    EXPECT_GT(chainCount(cw), 10) << "flattened into chords";
    for (VertexNode* v = cw; v; v = v->next) {
        EXPECT_NEAR(std::hypot(v->x - 500, v->y - 800), 20, 1e-3);
        EXPECT_EQ(v->keep, 1);
    }
    freeChain(cw);
}

TEST_F(CurveMakersTest, BestFitArcLeavesShortOrStraightRunsAlone)
{
    VertexNode* two = vertex_chain({{0, 0}, {10, 0}});
    best_fit_arc(two, 0);
    EXPECT_EQ(chainCount(two), 2);
    EXPECT_EQ(two->bulge, 0);
    freeChain(two);
    VertexNode* line = vertex_chain({{0, 0}, {10, 10}, {20, 20}, {30, 30}, {40, 40}});
    best_fit_arc(line, 0);
    EXPECT_EQ(chainCount(line), 5);
    for (VertexNode* v = line; v; v = v->next) EXPECT_EQ(v->bulge, 0);
    freeChain(line);
    // These lie on a circle of radius 10 about (110, 100), passing below the chord, hence a half
    // circle with bulge +1.
    VertexNode* three = vertex_chain({{100, 100}, {110, 90}, {120, 100}});
    best_fit_arc(three, 0);
    ASSERT_EQ(chainCount(three), 2);
    EXPECT_NEAR(three->bulge, 1, 1e-9) << "three points: the circle through them";
    freeChain(three);
}

TEST_F(CurveMakersTest, CopyOfAFieldPointIsUnlinked)
{
    FieldPoint* a = chain({{{1, 2, 3}}, {{4, 5, 6}}});
    bounded_copy(a->name, "17");
    FieldPoint* c = copy_field_point(a);
    // The copy is a separate allocation outside the chain, so it goes to TearDown while release(a)
    // frees only the two originals.
    made.push_back(c);
    EXPECT_STREQ(c->name, "17");
    EXPECT_EQ(c->z, 3);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(copy_field_point(nullptr), nullptr);
    release(a);
}

}  // namespace
