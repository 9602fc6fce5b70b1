// Polylines read back (vertices and properties) and the entity utilities.
#include "linework_fixture.h"

#include "drawing/entity_utils.h"
#include "drawing/label_box.h"
#include "drawing/linework_makers.h"
#include "drawing/polyline_readback.h"
#include "common/transcript.h"
#include "util/ename_array.h"

#include "util/lisp_vars.h"

#include <cfloat>
#include <cstring>
#include <cmath>

namespace {

class ReadbackTest : public LineworkTest {
protected:
    void lightweight(const std::vector<std::array<double, 3>>& v, bool closed)  // x, y, bulge
    {
        // The vertex count in group 90 stands ahead of the vertices, so it is taken from the input
        // size before any vertex is added.
        resbuf* list = acutBuildList(RTDXF0, "LWPOLYLINE", 8, "0", 90, int(v.size()), 70, closed ? 1 : 0, 0);
        resbuf* tail = list;
        for (const auto& p : v) {
            ads_point at = {p[0], p[1], 0};
            while (tail->rbnext) tail = tail->rbnext;
            // Each vertex adds two nodes, the point and its bulge, so the tail has to be walked to
            // the real end again before the next pair is hung on.
            tail->rbnext = acutBuildList(10, at, 42, p[2], 0);
        }
        ASSERT_EQ(acdbEntMake(list), RTNORM);
        acutRelRb(list);
    }
    // Copies the vertices into plain arrays and frees the chain at once, so the tests own no
    // nodes. The 1 in the call accepts arcs; the closed flag is optional and passed straight
    // through.
    static std::vector<std::array<double, 4>> read_last(int* closed = nullptr)
    {
        ads_name e;
        acdbEntLast(e);
        VertexNode* v = read_polyline_vertices(e, 1, closed, nullptr, 0);
        std::vector<std::array<double, 4>> out;
        for (VertexNode* n = v; n; n = n->next) out.push_back({n->x, n->y, n->z, n->bulge});
        freeChain(v);
        return out;
    }
};

// A chain through the three points, in order.
static VertexNode* chainOfThree(const double pts[3][3])
{
    VertexNode* head = nullptr;
    // Works from the last point to the first and puts each node in front of the head, which leaves
    // the chain in the order of the array without tracking a tail.
    for (int i = 2; i >= 0; --i) {
        VertexNode* n = newVertex(pts[i]);
        n->next = head;
        head = n;
    }
    return head;
}

TEST_F(ReadbackTest, ClosedLightweightGivesEachVertexOnce)
{
    lightweight({{{0, 0, 0}}, {{10, 0, 0.5}}, {{10, 10, 0}}}, true);
    // Starts at -1, so the check for 1 shows that the reader wrote the flag. Closure is reported
    // this way only: the chain has three vertices and does not repeat the first at its end.
    int closed = -1;
    auto v = read_last(&closed);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(v[1][0], 10);
    EXPECT_EQ(v[1][3], 0.5);
}

// The first segment has no length, so its 0.2 describes nothing. The 0.4 of the second vertex
// belongs to the segment that really runs to (10, 0), and so it is the one to keep.
TEST_F(ReadbackTest, RepeatedVerticesCollapseKeepingTheSecondBulge)
{
    lightweight({{{0, 0, 0.2}}, {{0, 0, 0.4}}, {{10, 0, 0}}}, false);
    auto v = read_last();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0][3], 0.4);
}

// The same bulge of 1e-7 sits on a segment 2 long and on one 100 long. On the short one it is read
// as 0, on the long one it is kept, so the cut depends on length and not on the bulge alone.
TEST_F(ReadbackTest, TinyBulgeGoesOnShortSegmentsOnly)
{
    lightweight({{{0, 0, 1e-7}}, {{2, 0, 1e-7}}, {{102, 0, 0}}}, false);
    auto v = read_last();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0][3], 0);
    EXPECT_EQ(v[1][3], 1e-7);
}

TEST_F(ReadbackTest, ArcsRefusedWhenAsked)
{
    lightweight({{{0, 0, 1}}, {{10, 0, 0}}}, false);
    ads_name e;
    acdbEntLast(e);
    cadhost::set_transcript_capture(true);
    // Cleared just before the call, so the message found below can come only from this reading.
    cadhost::clear_transcript();
    EXPECT_EQ(read_polyline_vertices(e, 0, nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(printed("Error: unable to handle a polyline with an arc."));
    // Room for the 16 hexadecimal digits of a 64-bit handle and the closing null.
    char handle[17];
    // The same entity is read once arcs are accepted, and this call also fills in the handle,
    // which must agree with group 5 of the entity.
    VertexNode* v = read_polyline_vertices(e, 1, nullptr, handle, 1);
    EXPECT_NE(v, nullptr);
    freeChain(v);
    Data d(e);
    EXPECT_EQ(std::string(handle), d.str(5));
}

TEST_F(ReadbackTest, ThreeDimensionalPolylineReadsItsElevations)
{
    const double pts[3][3] = {{0, 0, 1}, {5, 0, 2}, {5, 5, 3}};
    VertexNode* head = chainOfThree(pts);
    PlineProps props;
    initPlineProps(&props);
    props.kind = 1;
    props.smoothType = 6;
    // 12 is 8 + 4: a 3D polyline that is also spline fitted. Both bits have to come back in the
    // flags, along with kind 1 and smooth type 6.
    props.flags = 12;
    ASSERT_EQ(make_polyline(head, &props, 0, 0, nullptr, 0), RTNORM);
    freeChain(head);
    auto v = read_last();
    // The number of vertices read from a smoothed polyline is not pinned down here; only the
    // elevation of the first one is.
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0][2], 1);
    ads_name e;
    last(e);
    PlineProps p = get_pline_props(e);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.flags, 12);
    EXPECT_EQ(p.smoothType, 6);
}

// Each pair of smooth type and flags must survive the trip through the drawing unchanged. For
// example smooth 6 with 4 + 128 + 1 = 133 is a closed cubic spline with continuous linetype, and
// 133 must be read back.
TEST_F(ReadbackTest, TwoDimensionalPolylineKeepsItsFitAndLinetypeGeneration)
{
    const struct {
        short smooth;
        int flags;  // given to the maker and read back
    } cases[] = {{0, 0}, {0, 2}, {5, 4}, {6, 4}, {0, 128}, {0, 2 | 128}, {6, 4 | 128 | 1}, {5, 4 | 1}};
    const double pts[3][3] = {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.smooth) + " " + std::to_string(c.flags));
        VertexNode* head = chainOfThree(pts);
        PlineProps props;
        initPlineProps(&props);
        props.kind = 0;
        props.smoothType = c.smooth;
        props.flags = c.flags;
        ASSERT_EQ(make_polyline(head, &props, 0, 0, nullptr, 0), RTNORM);
        freeChain(head);
        ads_name e;
        last(e);
        // Makes sure the properties below are read from a POLYLINE with separate vertices and not
        // from a lightweight one.
        ASSERT_EQ(Data(e).str(0), "POLYLINE");
        PlineProps p = get_pline_props(e);
        EXPECT_EQ(p.kind, 0);
        EXPECT_EQ(p.smoothType, c.smooth);
        EXPECT_EQ(p.flags, c.flags);
    }
}

TEST_F(ReadbackTest, PropertiesOfALine)
{
    const double a[3] = {0, 0, 0}, b[3] = {5, 5, 0};
    ASSERT_EQ(make_line(a, b, "0", nullptr, 4, "", nullptr, nullptr), RTNORM);
    ads_name e;
    last(e);
    // A line has no linetype generation flag of its own, so get_pline_props takes it from PLINEGEN
    // at the time of the call: 128 while the variable is 1, and 0 for the same line once it is 0.
    set_sysvar_short("PLINEGEN", 1);
    PlineProps p = get_pline_props(e);
    EXPECT_EQ(p.kind, 4);
    EXPECT_EQ(p.colour, 4);
    EXPECT_EQ(std::string(p.layer), "0");
    EXPECT_EQ(p.flags, 128);
    EXPECT_EQ(p.linetypeScale, 1.0);
    set_sysvar_short("PLINEGEN", 0);
    EXPECT_EQ(get_pline_props(e).flags, 0);
    // A null name is accepted and yields the same kind as a line.
    EXPECT_EQ(get_pline_props(nullptr).kind, 4);
}

// The reversal relinks the existing nodes and makes no new ones, which is why the second node
// points to a itself. The old head is now the tail, so the chain must be freed from the returned
// head.
TEST_F(ReadbackTest, ReverseVertexChain)
{
    EXPECT_EQ(reverse_vertex_chain(nullptr), nullptr);
    const double p[3] = {1, 2, 3}, q[3] = {4, 5, 6};
    VertexNode* a = newVertex(p);
    a->next = newVertex(q);
    VertexNode* r = reverse_vertex_chain(a);
    EXPECT_EQ(r->x, 4);
    EXPECT_EQ(r->next, a);
    EXPECT_EQ(a->next, nullptr);
    freeChain(r);
}

TEST_F(ReadbackTest, MTextCornersByAttachment)
{
    ads_point at = {100, 50, 0};
    // Attachment 5 puts the insertion point in the middle of the text, so each side lies half a
    // width or height from (100, 50). A width of 4, for instance, would give corners at x = 98 and
    // 102.
    resbuf* list = acutBuildList(RTDXF0, "MTEXT", 8, "0", 10, at, 40, 4.0, 41, 10.0, 71, 5, 1, "AB", 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
    ads_name e;
    last(e);
    Data d(e);
    double corners[4][3], w = 0, h = 0;
    ASSERT_EQ(GetBoundingBox(e, corners, &w, &h), 1);
    // Groups 42 and 43 hold the real size of the text, while the 10.0 in group 41 is only the
    // width it may wrap in. The box must follow the real size.
    const double cw = d[42] ? d[42]->resval.rreal : 0, ch = d[43] ? d[43]->resval.rreal : 0;
    EXPECT_EQ(w, cw);
    EXPECT_EQ(h, ch);
    EXPECT_NEAR(corners[0][0], 100 - cw / 2, 1e-9);
    EXPECT_NEAR(corners[0][1], 50 - ch / 2, 1e-9);
    EXPECT_NEAR(corners[2][0], 100 + cw / 2, 1e-9);
    EXPECT_NEAR(corners[2][1], 50 + ch / 2, 1e-9);
}

TEST_F(ReadbackTest, EmptyTextGivesNoLabelBox)
{
    ads_point at = {0, 0, 0};
    resbuf* list = acutBuildList(RTDXF0, "TEXT", 8, "0", 10, at, 40, 1.0, 1, "", 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
    ads_name e;
    last(e);
    LabelBox box;
    EXPECT_EQ(text_label_box(e, &box), 0);
    const double a[3] = {0, 0, 0}, b[3] = {5, 5, 0};
    make_line(a, b, "0", nullptr, -1, "", nullptr, nullptr);
    last(e);
    double corners[4][3];
    // A line is not text, so there is no box to return; width and height are passed as null here.
    EXPECT_EQ(GetBoundingBox(e, corners, nullptr, nullptr), 0);
}

TEST_F(ReadbackTest, ExtentsOverNegativeCoordinatesAndEmptyArrays)
{
    MtENameArray names(0);
    double lo[3], hi[3];
    EXPECT_EQ(get_enames_extents(lo, hi, &names), 0);
    // With nothing to measure, the box stays inside out, low above high, so that the first real
    // extents replace both ends. The high end must start at -DBL_MAX: DBL_MIN is a tiny positive
    // number and would win over the -10 expected below.
    EXPECT_EQ(lo[0], DBL_MAX);
    EXPECT_EQ(hi[0], -DBL_MAX);
    const double a[3] = {-30, -20, 0}, b[3] = {-10, -5, 0};
    make_line(a, b, "0", nullptr, -1, "", nullptr, nullptr);
    ads_name e;
    last(e);
    names.Append(e);
    EXPECT_EQ(get_enames_extents(lo, hi, &names), 1);
    EXPECT_EQ(hi[0], -10);
    EXPECT_EQ(hi[1], -5);
    EXPECT_EQ(lo[0], -30);
}

TEST_F(ReadbackTest, TextAngleAlongReadsLeftToRight)
{
    const double o[2] = {0, 0}, west[2] = {-10, 0}, north[2] = {0, 10};
    // The line to the west points at pi, which would put the text upside down, so it is turned by
    // half a circle to 0.
    EXPECT_NEAR(text_angle_along(o, west), 0, 1e-12);
    set_sysvar_real("VIEWTWIST", M_PI / 2);
    // What counts is the angle on the screen. North is pi/2, and with a twist of pi/2 it shows at
    // pi, upside down; turned round it becomes -pi/2, which shows at 0.
    EXPECT_NEAR(text_angle_along(o, north), -M_PI / 2, 1e-12);
    set_sysvar_real("VIEWTWIST", 0);
}

TEST_F(ReadbackTest, VisibilityAndHandles)
{
    const double a[3] = {0, 0, 0}, b[3] = {5, 5, 0};
    make_line(a, b, "0", nullptr, -1, "", nullptr, nullptr);
    ads_name e;
    last(e);
    EXPECT_TRUE(hide_entity(e));
    // Group 60 is the visibility of an entity, with 1 for hidden.
    EXPECT_EQ(Data(e).num(60), 1);
    EXPECT_TRUE(show_entity(e));
    char handle[17];
    EXPECT_EQ(get_entity_handle(e, handle), 1);
    ads_name none = {0, 0};
    // A null entity name gives 0 and an empty string, so the handle read just before does not
    // linger in the buffer.
    EXPECT_EQ(get_entity_handle(none, handle), 0);
    EXPECT_EQ(handle[0], 0);
}

}  // namespace

namespace {

TEST_F(ReadbackTest, ZoomOnlyWhenTheBoxLiesBeyondTheView)
{
    ads_point origin = {0, 0, 0};
    // Centres the view on the origin with a height of 100, so it reaches 50 above and below the
    // centre.
    ASSERT_EQ(acedCommand(RTSTR, "_.ZOOM", RTSTR, "_C", RTPOINT, origin, RTREAL, 100.0, 0), RTNORM);
    const double nearLo[3] = {20, 20, 0}, nearHi[3] = {80, 80, 0};
    zoom_center_if_outside(nearLo, nearHi);  // partly off the screen, but 70.7 - 30 is within 50
    double ctr[3];
    get_sysvar_point(ctr, "VIEWCTR");
    EXPECT_NEAR(ctr[0], 0, 1e-9);
    const double farLo[3] = {400, 0, 0}, farHi[3] = {410, 10, 0};
    // The box centre (405, 5) is about 405 from the view centre. Less the half side of 5 that
    // leaves about 400, far over 50, so the view moves to the middle of the box.
    zoom_center_if_outside(farLo, farHi);
    get_sysvar_point(ctr, "VIEWCTR");
    EXPECT_NEAR(ctr[0], 405, 1e-9);
    EXPECT_NEAR(ctr[1], 5, 1e-9);
}

}  // namespace
