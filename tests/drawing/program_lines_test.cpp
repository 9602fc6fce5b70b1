// Special lines along a base entity: label lines cut into pieces, line patterns, tree lines and
// hedges, and the refusals of steps too small to walk.
#include "linework_fixture.h"

#include "drawing/drawing_services.h"
#include "drawing/scallop_lines.h"
#include "drawing/program_lines.h"
#include "drawing/curve_makers.h"
#include "drawing/tags.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "common/answer_script.h"
#include "common/transcript.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <array>

namespace {

// A drawn entity reduced to what the tests compare. The meaning of pts depends on the type:
// vertices, the two ends of a line, a text's place or an ellipse's centre.
struct Made {
    std::string type;
    std::vector<std::array<double, 4>> pts;  // x, y, z, bulge (LINE: its two ends)
    std::string text;
    double height = 0;
    std::string linetype;
};

// Draws a base entity, lets draw() turn it into a special line, and has made() read back whatever
// was added. The three belong in that order, since made() and base_alive() both rely on the list
// of handles taken at the end of base().
class SpecialLineTest : public LineworkTest {
protected:
    PointNumberList tag;
    // The handles present once the base was drawn; the last one belongs to the base.
    std::vector<uint64_t> before;
    void SetUp() override
    {
        LineworkTest::SetUp();
        ltscale = 1.0;
        // The tree line's chord depends on this scale: a scale of 0 makes the step too small to
        // draw, and at 100 a scallop point comes every 20 units.
        drawing_scale = 100.0;
        std::snprintf(CRDName, sizeof CRDName, "%s", "c:\\jobs\\site.crd");
        // Two numbers, so that the tag on each new entity reads 7-8; made() checks it.
        tag.AddUnique("7");
        tag.AddUnique("8");
        cadhost::set_transcript_capture(true);
    }

    // An open or closed lightweight polyline (kind 2) or 2D polyline (kind 0) through the points.
    void base(std::vector<std::array<double, 4>> pts, int kind = 2, bool closed = false)
    {
        VertexNode* head = nullptr;
        VertexNode* tail = nullptr;
        for (const auto& p : pts) {
            double xyz[3] = {p[0], p[1], p[2]};
            VertexNode* v = newVertex(xyz);
            // The bulge belongs to the segment that starts at this vertex.
            v->bulge = p[3];
            (tail ? tail->next : head) = v;
            tail = v;
        }
        PlineProps props;
        initPlineProps(&props);
        props.kind = kind;
        props.colour = 3;
        if (closed) props.flags |= 1;
        std::snprintf(props.layer, sizeof props.layer, "%s", "V-FIG");
        ASSERT_EQ(make_polyline(head, &props, 1, 0, nullptr, 0), RTNORM);
        // The vertex chain is still the caller's after the polyline has been made.
        freeChain(head);
        // Taken last, so that the base itself does not count as something made by draw().
        before = handles();
    }
    void straight_base(double length) { base({{0, 0, 0, 0}, {length, 0, 0, 0}}); }

    // The name goes in beside the table row because some names carry sizes in their text, such as
    // userdash10-30 and hedge10.
    void draw(const char* linetype, double size, double spacing)
    {
        draw_special_linetype(linetype_index(linetype), linetype, size, spacing, "V-FIG", &tag, nullptr);
    }

    // An erased entity may still be found by its handle, so both tests are needed.
    bool base_alive() const
    {
        ads_name e;
        return cadhost::name_of_handle(before.back(), e) && !cadhost::is_erased(e);
    }

    // The entities made since base(), in drawing order.
    std::vector<Made> made()
    {
        std::vector<Made> out;
        for (uint64_t h : handles()) {
            if (std::find(before.begin(), before.end(), h) != before.end()) continue;
            ads_name e;
            name_of(h, e);
            // The vertices of an old-style polyline have handles of their own; they are read
            // through their polyline below.
            if (cadhost::is_sub_entity(e)) continue;
            Made m;
            m.type = cadhost::entity_type(e);
            Data d(e);
            m.linetype = d.str(6);
            if (m.type == "LINE") {
                m.pts.push_back({d[10]->resval.rpoint[0], d[10]->resval.rpoint[1], d[10]->resval.rpoint[2], 0});
                m.pts.push_back({d[11]->resval.rpoint[0], d[11]->resval.rpoint[1], d[11]->resval.rpoint[2], 0});
            } else if (m.type == "TEXT") {
                // A text with a justification (group 72 not 0) has its true place in group 11; a
                // left-justified one has it in group 10.
                const resbuf* at = d[11] && d[72] && d[72]->resval.rint ? d[11] : d[10];
                m.pts.push_back({at->resval.rpoint[0], at->resval.rpoint[1], 0, 0});
                m.text = d.str(1);
                m.height = d[40]->resval.rreal;
            } else if (m.type == "LWPOLYLINE" || m.type == "POLYLINE") {
                VertexNode* v = read_vertices(e);
                for (VertexNode* n = v; n; n = n->next) m.pts.push_back({n->x, n->y, n->z, n->bulge});
                freeChain(v);
            } else if (m.type == "ELLIPSE") {
                m.pts.push_back({d[10]->resval.rpoint[0], d[10]->resval.rpoint[1], 0, 0});
            }
            // Checked here so that each test that looks at the new entities checks their tags too.
            EXPECT_EQ(tag_points(e), "7-8") << m.type;
            out.push_back(m);
        }
        return out;
    }
    static VertexNode* read_vertices(const ads_name e);
    static std::vector<Made> of_type(const std::vector<Made>& all, const std::string& type)
    {
        std::vector<Made> out;
        for (const Made& m : all)
            if (m.type == type) out.push_back(m);
        return out;
    }
};

}  // namespace

#include "drawing/polyline_readback.h"

// The caller owns the returned chain and frees it.
VertexNode* SpecialLineTest::read_vertices(const ads_name e) { return read_polyline_vertices(e, 1, nullptr, nullptr, 0); }

namespace {

// Water line: "W" every 10 with a half-gap of 0.5 + 1 / 3.5.
struct LabelCase {
    // Expected result for a base of this length; lastPieceEnd is the x where the last piece stops.
    double length;
    int pieces, labels;
    double lastPieceEnd;
};

// Labels stand at each multiple of 10 and the line is cut g = 0.786 before and after them. A base
// of 6 has no label and one whole piece. On 30 the last label sits on the end, so the third piece
// stops at 29.214 and nothing follows; on 35 a fourth piece runs from 30.786 to 35.
TEST_F(SpecialLineTest, LabelLineOnShortExactAndLongBases)
{
    const double g = 0.5 + 1 / 3.5;
    for (const LabelCase& c : {LabelCase{6, 1, 0, 6}, LabelCase{30, 3, 3, 30 - g}, LabelCase{35, 4, 3, 35}}) {
        SCOPED_TRACE(c.length);
        straight_base(c.length);
        draw("water", 1.0, 10.0);
        EXPECT_FALSE(base_alive());
        auto all = made();
        auto pieces = of_type(all, "POLYLINE");  // a 2D polyline base keeps its kind; a lightweight one too
        auto lw = of_type(all, "LWPOLYLINE");
        pieces.insert(pieces.end(), lw.begin(), lw.end());
        auto texts = of_type(all, "TEXT");
        ASSERT_EQ(int(pieces.size()), c.pieces);
        ASSERT_EQ(int(texts.size()), c.labels);
        EXPECT_NEAR(pieces.front().pts.front()[0], 0, 1e-9);
        EXPECT_NEAR(pieces.front().pts.back()[0], c.labels ? 10 - g : c.length, 1e-9);
        EXPECT_NEAR(pieces.back().pts.back()[0], c.lastPieceEnd, 1e-9);
        for (int k = 0; k < c.labels; ++k) {
            EXPECT_EQ(texts[size_t(k)].text, "W");
            EXPECT_NEAR(texts[size_t(k)].pts[0][0], 10.0 * (k + 1), 1e-9);
            EXPECT_NEAR(texts[size_t(k)].height, 1.0, 1e-12);
        }
        // Clearing the drawing also drops the registered application name, which extended data
        // needs, so it is registered again before the next round.
        cadhost::reset_drawing();
        acdbRegApp("TARNEX");
    }
}

TEST_F(SpecialLineTest, HalfGapByLabel)
{
    struct Row {
        const char* linetype;
        double halfGap;
    };
    const double t = 2.0;
    for (const Row& r : {Row{"water", t / 2 + t / 3.5}, Row{"sanitary", t + t / 3.5}, Row{"slash2", t + t / 3.5},
                         Row{"curb", t / 1.3}, Row{"fence", t / 2 + t / 3.5}}) {
        SCOPED_TRACE(r.linetype);
        straight_base(25);
        draw(r.linetype, t, 10.0);
        auto pieces = of_type(made(), "LWPOLYLINE");
        // Labels at 10 and 20 cut a base of 25 into three.
        ASSERT_EQ(pieces.size(), 3u);
        EXPECT_NEAR(pieces[0].pts.back()[0], 10 - r.halfGap, 1e-9);
        EXPECT_NEAR(pieces[1].pts.front()[0], 10 + r.halfGap, 1e-9);
        cadhost::reset_drawing();
        acdbRegApp("TARNEX");
    }
}

TEST_F(SpecialLineTest, CurbDrawsSquaresOfSideT)
{
    straight_base(25);
    draw("curb", 2.0, 10.0);
    auto lines = of_type(made(), "LINE");
    // Two squares of four lines each, at 10 and 20.
    ASSERT_EQ(lines.size(), 8u);
    // The first square centred on x = 10: sides at x 9 and 11, y -1 and 1.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (size_t i = 0; i < 4; ++i)
        for (const auto& p : lines[i].pts)
            minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]), minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
    EXPECT_NEAR(minX, 9, 1e-9);
    EXPECT_NEAR(maxX, 11, 1e-9);
    EXPECT_NEAR(minY, -1, 1e-9);
    EXPECT_NEAR(maxY, 1, 1e-9);
}

// The dash of 10 and the gap of 30 come from the name alone. A linetype scale of 5, or the size 3
// and spacing 7 passed in, would move the ends if they were used.
TEST_F(SpecialLineTest, UserDashIgnoresLtscaleAndTheDefinitionSizes)
{
    ltscale = 5.0;
    straight_base(90);
    draw("userdash10-30", 3.0, 7.0);
    auto pieces = of_type(made(), "LWPOLYLINE");
    ASSERT_EQ(pieces.size(), 3u);  // 0-10, 40-50, 80-90
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(pieces[k].pts.front()[0], 40.0 * double(k), 1e-9);
        EXPECT_NEAR(pieces[k].pts.back()[0], 40.0 * double(k) + 10, 1e-9);
    }
    EXPECT_TRUE(of_type(made(), "TEXT").empty());
}

// The step is half the spacing, so labels stand at 5, 10, 15 and 20.
TEST_F(SpecialLineTest, FenceThreeLabelsEveryHalfSpacing)
{
    straight_base(21);
    draw("fence3", 1.0, 10.0);
    auto texts = of_type(made(), "TEXT");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "X");
    EXPECT_NEAR(texts[3].pts[0][0], 20, 1e-9);
}

// A spacing of 100 is longer than the arc, about 31.4, so no label cuts it and the one piece shows
// the flattened arc by itself.
TEST_F(SpecialLineTest, ArcsAreDrawnAsChordsThatFollowTheArc)
{
    // A half circle of radius 10 from (0, 0) to (20, 0), counter-clockwise (below the chord).
    base({{0, 0, 0, 1}, {20, 0, 0, 0}});
    draw("water", 1.0, 100.0);
    auto pieces = of_type(made(), "LWPOLYLINE");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_GT(pieces[0].pts.size(), 20u);  // 145 chords, the straightest runs thinned
    for (const auto& p : pieces[0].pts) {
        // Thinning only removes points, so those left must still lie on the circle around (10, 0).
        EXPECT_NEAR(std::hypot(p[0] - 10, p[1]), 10, 1e-6);
        EXPECT_LE(p[1], 1e-9);
        EXPECT_EQ(p[3], 0);
    }
}

struct PatternCase {
    const char* linetype;
    const char* type;  // what each pattern point makes
    // Marks made at each step: a triangle adds two lines to the base, a guard mark three.
    int perPoint;
};

// Patterns are added on top of a base that stays. The steps are counted as for labels: none on 6,
// three on 30 and three on 35, with the one at the very end of 30 included.
TEST_F(SpecialLineTest, PatternsOnShortExactAndLongBases)
{
    for (const PatternCase& c : {PatternCase{"railroad", "LINE", 1}, PatternCase{"triang", "LINE", 2},
                                 PatternCase{"guard", "LINE", 3}, PatternCase{"ball", "LWPOLYLINE", 1},
                                 PatternCase{"fence2", "TEXT", 1}}) {
        for (auto [length, points] : {std::pair{6.0, 0}, std::pair{30.0, 3}, std::pair{35.0, 3}}) {
            SCOPED_TRACE(std::string(c.linetype) + " " + std::to_string(length));
            straight_base(length);
            draw(c.linetype, 1.0, 10.0);
            EXPECT_TRUE(base_alive());
            auto marks = of_type(made(), c.type);
            ASSERT_EQ(int(marks.size()), points * c.perPoint);
            if (points) {
                double firstX = 1e9, lastX = -1e9;
                for (const Made& m : marks)
                    for (const auto& p : m.pts) firstX = std::min(firstX, p[0]), lastX = std::max(lastX, p[0]);
                const std::string kind = c.linetype;
                // How far a mark reaches along the line from its own point. Ties cross the line
                // and a text is read by its place, so both give 0. A triangle or guard mark gives
                // 0.5, so its last x is 30.5, even past the end of a base of 30.
                const double reach = kind == "ball" ? 1.001 / 4 : kind == "railroad" || kind == "fence2" ? 0 : 0.5;
                EXPECT_NEAR(firstX, 10 - reach, 1e-6);
                EXPECT_NEAR(lastX, 30 + reach, 1e-6);
            }
            if (std::string(c.type) == "TEXT" && points) {
                EXPECT_EQ(marks[0].text, "X");
            }
            cadhost::reset_drawing();
            acdbRegApp("TARNEX");
        }
    }
}

// On a vertical base the ties must lie along x. Each reaches T = 1.5 to both sides, 3.0 in all.
TEST_F(SpecialLineTest, RailroadTiesCrossTheLineTwoTLong)
{
    base({{0, 0, 0, 0}, {0, 25, 0, 0}});
    draw("railroad", 1.5, 10.0);
    auto ties = of_type(made(), "LINE");
    ASSERT_EQ(ties.size(), 2u);
    EXPECT_NEAR(ties[0].pts[0][1], 10, 1e-9);
    EXPECT_NEAR(std::fabs(ties[0].pts[0][0] - ties[0].pts[1][0]), 3.0, 1e-9);
}

// The rails lie a quarter of the size off the base, 0.5 for a size of 2, one on each side. The
// ties at 10, 20 and 30 are drawn as well.
TEST_F(SpecialLineTest, DoubleRailsReplaceTheBase)
{
    base({{0, 0, 0, 0}, {35, 0, 0, 0}});
    draw("railrd2", 2.0, 10.0);
    EXPECT_FALSE(base_alive());
    auto all = made();
    auto rails = of_type(all, "LWPOLYLINE");
    ASSERT_EQ(rails.size(), 2u);
    EXPECT_NEAR(std::fabs(rails[0].pts[0][1]), 0.5, 1e-9);
    EXPECT_NEAR(rails[0].pts[0][1], -rails[1].pts[0][1], 1e-9);
    EXPECT_EQ(of_type(all, "LINE").size(), 3u);
}

TEST_F(SpecialLineTest, DashesRunBetweenEveryOtherPairOfPoints)
{
    // Points at 10, 20, 30: a dash 10-20, and the third one opens a dash that ends at the line's end.
    base({{0, 0, 0, 0}, {35, 0, 0, 0}});
    draw("dash", 2.0, 10.0);
    EXPECT_FALSE(base_alive());
    auto lw = of_type(made(), "LWPOLYLINE");
    ASSERT_EQ(lw.size(), 4u);  // two rails, two dashes
    // The rails are made before the dashes, so the dashes come third and fourth.
    const Made& first = lw[2];
    const Made& last = lw[3];
    EXPECT_NEAR(first.pts.front()[0], 10, 1e-9);
    EXPECT_NEAR(first.pts.back()[0], 20, 1e-9);
    EXPECT_NEAR(last.pts.front()[0], 30, 1e-9);
    EXPECT_NEAR(last.pts.back()[0], 35, 1e-9);
    ads_name e;
    // The newest handle is that of the last dash.
    name_of(handles().back(), e);
    Data d(e);
    EXPECT_NEAR(d[43]->resval.rreal, 1.0, 1e-12);  // width T / 2
}

TEST_F(SpecialLineTest, WallEllipsesDivideEachSegmentEvenly)
{
    // 10.4 T long: ten spacings of 1.04 T; the base goes.
    base({{0, 0, 0, 0}, {10.4, 0, 0, 0}});
    draw("wall", 1.0, 5.0);
    EXPECT_FALSE(base_alive());
    auto ellipses = of_type(made(), "ELLIPSE");
    ASSERT_EQ(ellipses.size(), 10u);
    // Each ellipse is centred half a size back from its spacing point: 1.04 - 0.5 = 0.54 for the
    // first and 10.4 - 0.5 = 9.9 for the last.
    EXPECT_NEAR(ellipses[0].pts[0][0], 1.04 - 0.5, 1e-9);
    EXPECT_NEAR(ellipses[9].pts[0][0], 10.4 - 0.5, 1e-9);
}

TEST_F(SpecialLineTest, WallSpacingRoundsToWholeEllipses)
{
    // The count is the length over T, rounded: 10.6 gives 11, while the exact half 10.5 stays at
    // 10.
    for (auto [length, ellipses] : {std::pair{10.4, 10}, std::pair{10.6, 11}, std::pair{10.5, 10}}) {
        SCOPED_TRACE(length);
        straight_base(length);
        draw("wall", 1.0, 5.0);
        EXPECT_EQ(int(of_type(made(), "ELLIPSE").size()), ellipses);
        cadhost::reset_drawing();
        acdbRegApp("TARNEX");
    }
    // 1.5 long keeps the spacing T: a point at 1, 0.5 carried into the next segment, whose first
    // ellipse runs along the chord from that point; the rest of the line gets a closing ellipse.
    base({{0, 0, 0, 0}, {1.5, 0, 0, 0}, {1.5, 3, 0, 0}});
    draw("wall", 1.0, 5.0);
    auto e = of_type(made(), "ELLIPSE");
    ASSERT_EQ(e.size(), 5u);
    // The middle of the chord from (1, 0) round the corner to (1.5, 0.5).
    EXPECT_NEAR(e[1].pts[0][0], 1.25, 1e-9);
    EXPECT_NEAR(e[1].pts[0][1], 0.25, 1e-9);
    EXPECT_NEAR(e[2].pts[0][1], 1.0, 1e-9);  // centred half a size back from the point at 1.5
    // From 2.5 to the end at 3 there is no room for a full step; the closing ellipse sits in the
    // middle of that rest.
    EXPECT_NEAR(e[4].pts[0][1], 2.75, 1e-9);
}

// A LINE has no polyline properties to hand on, so its pieces are old-style polylines coloured by
// layer. On a line going up, the label is turned to 270 degrees.
TEST_F(SpecialLineTest, LineBaseGivesBylayerPiecesAndVerticalLabelsTurnToTheStart)
{
    const double a[3] = {0, 0, 0}, b[3] = {0, 25, 0};
    ASSERT_EQ(make_line(a, b, "V-FIG", nullptr, -1, "", nullptr, nullptr), RTNORM);
    // The base was not made by base(), so the handles are taken by hand.
    before = handles();
    draw("water", 1.0, 10.0);
    EXPECT_FALSE(base_alive());
    int pieces = 0;
    for (uint64_t h : handles()) {
        ads_name e;
        name_of(h, e);
        Data d(e);
        const std::string type = cadhost::entity_type(e);
        if (type == "POLYLINE") {
            ++pieces;
            // A missing colour group and the value 256 both mean by layer.
            EXPECT_TRUE(!d[62] || d[62]->resval.rint == 256) << d[62]->resval.rint;
            EXPECT_STRCASEEQ(d.str(6).c_str(), "CONTINUOUS");
            EXPECT_EQ(d.str(8), "V-FIG");
        }
        if (type == "TEXT") {
            EXPECT_NEAR(d[50]->resval.rreal, 3 * M_PI / 2, 1e-9);
        }
    }
    EXPECT_EQ(pieces, 3);
}

TEST_F(SpecialLineTest, ShapeRowsGetTheGeneratedLinetype)
{
    std::snprintf(usrdir, sizeof usrdir, "%s", test_folder().c_str());
    straight_base(20);
    // From this row on the base is neither cut nor decorated; it is given a linetype, and so
    // nothing new is made.
    const int row = kFirstGeneratedLinetypeRow;
    draw_special_linetype(row, LinetypeTable[row].name, 1.0, 5.0, "V-FIG", &tag, nullptr);
    ads_name e;
    name_of(before.back(), e);
    Data d(e);
    EXPECT_NE(d.str(6), "");
    EXPECT_NE(d.str(6), "BYLAYER");
    EXPECT_TRUE(made().empty());
}

// Each row spoils the value its step is made from: the spacing for labels, patterns and dashes,
// the size for the wall, the drawing scale for the tree line, and the width in the name for the
// hedge. A step of zero would never get along the line. The railroad's 1e-7 shows that the limit
// lies above zero.
TEST_F(SpecialLineTest, StepsTooSmallLeaveTheBaseAsDrawn)
{
    struct Case {
        const char* linetype;
        double size, spacing, scale;
    };
    for (const Case& c : {Case{"water", 1, 0, 100}, Case{"railroad", 1, 1e-7, 100}, Case{"wall", 0, 5, 100},
                          Case{"treeline", 1, 1, 0}, Case{"hedge0", 1, 1, 100}, Case{"curb", 1, 0, 100},
                          Case{"dash", 1, 0, 100}}) {
        SCOPED_TRACE(c.linetype);
        drawing_scale = c.scale;
        straight_base(20);
        // Without this the message of the case before would satisfy the check.
        cadhost::clear_transcript();
        draw(c.linetype, c.size, c.spacing);
        EXPECT_TRUE(base_alive());
        EXPECT_TRUE(made().empty());
        EXPECT_TRUE(printed("is too small; the line stays as drawn.")) << cadhost::transcript();
        cadhost::reset_drawing();
        acdbRegApp("TARNEX");
    }
}

// Middle points of the scallops' arcs lie outside the ring [0, 100] x [0, 100].
void expect_scallops_outside(const Made& m)
{
    ASSERT_GT(m.pts.size(), 10u);
    for (size_t i = 0; i + 1 < m.pts.size(); ++i) {
        const auto &a = m.pts[i], &b = m.pts[i + 1];
        double dx = b[0] - a[0], dy = b[1] - a[1], c = std::hypot(dx, dy);
        // A chord without length has no direction and would divide by zero.
        if (c < 1e-9) continue;
        double s = a[3] * c / 2;  // sagitta, on the right of the chord for a positive bulge
        // For a chord from (0, 0) to (20, 0) with bulge 0.7 the sagitta is 7 and the middle of the
        // arc is (10, -7), below the ring.
        double mx = (a[0] + b[0]) / 2 + s * dy / c, my = (a[1] + b[1]) / 2 - s * dx / c;
        // A middle on the ring's edge counts as inside, so a piece left straight fails as well.
        bool outside = mx < -1e-9 || mx > 100 + 1e-9 || my < -1e-9 || my > 100 + 1e-9;
        EXPECT_TRUE(outside) << i << ": " << mx << ", " << my;
    }
}

// The same bulge sign would point inward on one of the two rings, so the sign has to follow the
// direction in which the ring runs.
TEST_F(SpecialLineTest, TreeLinesScallopOutwardOnClockwiseAndCounterClockwiseRings)
{
    const std::vector<std::array<double, 4>> ccw = {{0, 0, 0, 0}, {100, 0, 0, 0}, {100, 100, 0, 0}, {0, 100, 0, 0}};
    std::vector<std::array<double, 4>> cw(ccw.rbegin(), ccw.rend());
    for (const auto& ring : {ccw, cw}) {
        base(ring, 2, true);
        draw("treeline", 1, 1);
        EXPECT_FALSE(base_alive());
        auto lw = of_type(made(), "LWPOLYLINE");
        ASSERT_EQ(lw.size(), 1u);
        EXPECT_EQ(lw[0].pts.size(), 21u);  // the start and a point every 20 round the ring of 400
        expect_scallops_outside(lw[0]);
        cadhost::reset_drawing();
        acdbRegApp("TARNEX");
    }
}

// The result is -1 for a counter-clockwise ring and 1 for a clockwise one. The chain does not
// repeat its first point at the end.
TEST_F(SpecialLineTest, ChainOrientationOfRings)
{
    const BaseChain ccw = {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}};
    BaseChain cw(ccw.rbegin(), ccw.rend());
    EXPECT_EQ(chain_orientation(ccw), -1);
    EXPECT_EQ(chain_orientation(cw), 1);
    // A ring without any side along an axis, starting at its leftmost corner.
    const BaseChain diamond = {{0, 0, 0, 0}, {5, -5, 0, 0}, {10, 0, 0, 0}, {5, 5, 0, 0}};
    EXPECT_EQ(chain_orientation(diamond), -1);
    // An empty chain has no direction and gets 1.
    EXPECT_EQ(chain_orientation(BaseChain{}), 1);
}

TEST_F(SpecialLineTest, TreeLineOverElevationsIsA3dPolyline)
{
    base({{0, 0, 1, 0}, {50, 0, 1, 0}}, 2);
    cadhost::reset_drawing();
    acdbRegApp("TARNEX");
    base({{0, 0, 0, 0}, {5, 0, 0, 0}}, 2);  // shorter than the chord: one arc
    draw("treeline", 1, 1);
    auto lw = of_type(made(), "LWPOLYLINE");
    ASSERT_EQ(lw.size(), 1u);
    ASSERT_EQ(lw[0].pts.size(), 2u);
    EXPECT_NEAR(lw[0].pts[0][3], 0.7, 1e-12);
    cadhost::reset_drawing();
    acdbRegApp("TARNEX");
    // A lightweight polyline has one elevation for all its vertices, so a chain that climbs from 0
    // to 10 needs the heavy kind.
    BaseChain rising = {{0, 0, 0, 0}, {50, 0, 10, 0}};
    draw_treeline(rising, 20, "V-FIG", &tag, nullptr);
    EXPECT_EQ(type_of_last(), "POLYLINE");
}

// The width 10 is part of the name. From it come the side distance of 2.5 and the scallop length
// of 15; the base stays between the sides.
TEST_F(SpecialLineTest, HedgeOfWidthTenHasScallopedSidesAtAQuarter)
{
    base({{0, 0, 0, 0}, {40, 0, 0, 0}});
    draw("hedge10", 1, 1);
    EXPECT_TRUE(base_alive());
    auto sides = of_type(made(), "LWPOLYLINE");
    ASSERT_EQ(sides.size(), 2u);
    for (const Made& s : sides) {
        ASSERT_EQ(s.pts.size(), 4u);  // 0, 15, 30 and the shorter last scallop to 40
        EXPECT_NEAR(s.pts[1][0], 15, 1e-9);
        EXPECT_NEAR(s.pts[2][0], 30, 1e-9);
        EXPECT_NEAR(s.pts[3][0], 40, 1e-9);
        // The base runs along +x, so negative y is its right side. A positive bulge swells to the
        // right and a negative one to the left, which turns both sides away from the base.
        const bool right = s.pts[0][1] < 0;
        EXPECT_NEAR(std::fabs(s.pts[0][1]), 2.5, 1e-9);
        EXPECT_NEAR(s.pts[0][3], right ? 1.0 / 3 : -1.0 / 3, 1e-12);
    }
}

TEST_F(SpecialLineTest, HedgeWhoseOffsetFailsKeepsItsBaseAndDrawsNoSides)
{
    base({{0, 0, 0, 0}, {20, 0, 5, 0}, {40, 0, 0, 0}}, 1);  // a 3D polyline cannot be offset
    cadhost::clear_transcript();
    draw("hedge10", 1, 1);
    EXPECT_TRUE(base_alive());
    // Nothing half-made may be left when the offset fails.
    EXPECT_TRUE(made().empty());
    EXPECT_TRUE(printed("Error unable to offset polyline"));
}

TEST_F(SpecialLineTest, ClosedHedgeGivesClosedSides)
{
    base({{0, 0, 0, 0}, {40, 0, 0, 0}, {40, 40, 0, 0}, {0, 40, 0, 0}}, 0, true);
    draw("hedge10", 1, 1);
    EXPECT_TRUE(base_alive());
    int closedSides = 0;
    for (uint64_t h : handles()) {
        // Goes through the handles itself, because Made does not hold the closed flag of group 70.
        if (std::find(before.begin(), before.end(), h) != before.end()) continue;
        ads_name e;
        name_of(h, e);
        // Also passes over the vertices, which have a type of their own.
        if (cadhost::entity_type(e) != "POLYLINE") continue;
        Data d(e);
        closedSides += d.num(70) & 1;
    }
    EXPECT_EQ(closedSides, 2);
}

// The label is typed in at a prompt and the gap follows its length. ABC gives a half-gap of 1.5 +
// 0.286, so the first piece ends at 8.214; an empty text leaves only the 0.286 and ends at 9.714.
// The name of a pattern draws that pattern instead.
TEST_F(SpecialLineTest, OtherTakesTheTypedTextAndItsWidth)
{
    struct Case {
        const char* answer;
        int texts;
        double firstEnd;  // S - G
        int lines;        // a typed pattern name draws that pattern
    };
    const double t = 1.0;
    for (const Case& c : {Case{"prompt text ABC\n", 2, 10 - (1.5 * t + t / 3.5), 0},
                          Case{"prompt enter\n", 0, 10 - t / 3.5, 0}, Case{"prompt text railroad\n", 0, -1, 2}}) {
        SCOPED_TRACE(c.answer);
        load_answer_script(c.answer);
        straight_base(25);
        draw("other", t, 10.0);
        // Each scripted answer must have been asked for.
        expect_answer_script_done();
        auto all = made();
        EXPECT_EQ(int(of_type(all, "TEXT").size()), c.texts);
        EXPECT_EQ(int(of_type(all, "LINE").size()), c.lines);
        // The -1 of the railroad row means the base is not cut; it stays, with ties at 10 and 20.
        if (c.firstEnd > 0) {
            auto pieces = of_type(all, "LWPOLYLINE");
            ASSERT_FALSE(pieces.empty());
            EXPECT_NEAR(pieces[0].pts.back()[0], c.firstEnd, 1e-9);
        } else {
            EXPECT_TRUE(base_alive());
        }
        if (c.texts) {
            EXPECT_EQ(of_type(all, "TEXT")[0].text, "ABC");
        }
        cadhost::reset_drawing();
        acdbRegApp("TARNEX");
    }
    // Escape at the prompt leaves the base untouched.
    load_answer_script("prompt esc\n");
    straight_base(25);
    draw("other", t, 10.0);
    EXPECT_TRUE(base_alive());
    EXPECT_TRUE(made().empty());
}

TEST_F(SpecialLineTest, DirectionHelpers)
{
    double nx = 0, ny = 0;
    const double p[2] = {0, 0}, q[2] = {0, 5};
    segment_normal_right(p, q, &nx, &ny);
    EXPECT_NEAR(nx, 1, 1e-12);
    EXPECT_NEAR(ny, 0, 1e-12);
    // Two equal points have no direction; the helper then still gives a unit x.
    segment_normal_right(p, p, &nx, &ny);
    EXPECT_EQ(nx, 1);
    // The plain difference of 6 is more than half a turn, so it is brought back by a full turn to
    // about -0.283.
    EXPECT_NEAR(angle_difference(3, -3), 6 - 2 * M_PI, 1e-12);
    // A global setting, put to 1 again at the end of the test.
    is_flip = 0;
    const double a[2] = {0, 0}, b[2] = {10, 0}, c[2] = {10, 10};
    // At a corner the angle lies midway between the two segments: 0 and 90 degrees give 45.
    EXPECT_NEAR(line_angle_at_point(a, b, c, 7), M_PI / 4, 1e-12);
    // With no neighbour on either side the passed angle 7 comes back unchanged.
    EXPECT_NEAR(line_angle_at_point(nullptr, b, nullptr, 7), 7, 1e-12);
    is_flip = 1;
}

}  // namespace

namespace {

// flatten_arcs by its definition: every arc replaced by its chord's points every 1/145 of the turn,
// then, while any goes, each point within 0.0002 (squared) of the line through its neighbours
// erased in turn (the point after an erased one is looked at in the next pass).
BaseChain flattened_by_erasing(BaseChain c)
{
    BaseChain out;
    for (size_t i = 0; i < c.size(); ++i) {
        BasePoint p = c[i];
        // A bulge on the last point has no segment to bend and is ignored.
        const bool arc = p.bulge != 0 && i + 1 < c.size();
        p.bulge = 0;
        out.push_back(p);
        if (!arc) continue;
        // The bulge is read from c below, because the copy in p has already been cleared.
        const double a[3] = {c[i].x, c[i].y, c[i].z}, b[3] = {c[i + 1].x, c[i + 1].y, c[i + 1].z};
        std::vector<ArcSample> samples;
        if (arc_samples_by_bulge(a, b, c[i].bulge, 145, 0, &samples))
            for (const ArcSample& s : samples) out.push_back({s.p[0], s.p[1], s.p[2], 0});
    }
    // Squared distance in plan from m to the segment a-b. The clamp measures to the nearer end
    // when m lies beyond it, and if a and b coincide the distance to a is used. Elevation plays no
    // part.
    const auto off_line = [](const BasePoint& m, const BasePoint& a, const BasePoint& b) {
        const double ux = b.x - a.x, uy = b.y - a.y, l2 = ux * ux + uy * uy;
        const double t = l2 > 0 ? std::clamp(((m.x - a.x) * ux + (m.y - a.y) * uy) / l2, 0.0, 1.0) : 0;
        const double dx = a.x + t * ux - m.x, dy = a.y + t * uy - m.y;
        return dx * dx + dy * dy;
    };
    // Erasing a point gives its neighbours a new line to be measured against, so passes repeat
    // until one erases nothing. Each repeated pass shortens the chain, so the loop ends.
    for (bool erased = true; erased;) {
        erased = false;
        // The first and last points are left out and always survive.
        for (size_t i = 1; i + 1 < out.size(); ++i)
            if (off_line(out[i], out[i - 1], out[i + 1]) < 0.0002) {
                out.erase(out.begin() + static_cast<long>(i));
                erased = true;
            }
    }
    return out;
}

// Chains with long runs of points on a line (some a little off it, by less and more than the
// tolerance) and arcs between them flatten to the same points as by erasing one at a time.
TEST(FlattenArcsTest, DropsThePointsOnALineAsErasingThemOneAtATimeWould)
{
    std::vector<BaseChain> chains;
    for (int variant = 0; variant < 4; ++variant) {
        BaseChain c;
        double x = 0;
        for (int run = 0; run < 6; ++run) {
            for (int k = 0; k < 40 + 7 * variant; ++k, x += 0.5) {
                // The limit of 0.0002 lies between the two squares, so both outcomes of the
                // comparison occur.
                const double off = (k % (3 + variant)) == 1 ? (variant % 2 ? 0.02 : 0.01) : 0.0;  // 0.0001 or 0.0004 squared
                c.push_back({x, run * 0.25 + off, 0.1 * k, 0});
            }
            c.back().bulge = run % 2 ? 0.4 : -0.25 - 0.1 * variant;  // an arc to the next run
            x += 3;
        }
        // The last run has no next run to bend towards.
        c.back().bulge = 0;
        chains.push_back(c);
    }
    chains.push_back({{0, 0, 0, 1}, {2, 0, 0, 0}});                          // a half circle alone
    chains.push_back({{0, 0, 0, 0.5}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}});  // then a straight run
    for (size_t i = 0; i < chains.size(); ++i) {
        // flatten_arcs works in place, so it gets a copy and the original is left for the slow
        // way.
        BaseChain fast = chains[i];
        flatten_arcs(fast);
        const BaseChain slow = flattened_by_erasing(chains[i]);
        ASSERT_EQ(fast.size(), slow.size()) << "chain " << i;
        for (size_t k = 0; k < fast.size(); ++k) {
            // Exact equality is right here: both ways start from the same points and only drop
            // some of them, so even a tiny difference means another point was kept.
            EXPECT_EQ(fast[k].x, slow[k].x) << "chain " << i << " point " << k;
            EXPECT_EQ(fast[k].y, slow[k].y) << "chain " << i << " point " << k;
            EXPECT_EQ(fast[k].z, slow[k].z) << "chain " << i << " point " << k;
            EXPECT_EQ(fast[k].bulge, 0.0);
        }
    }
}

}  // namespace
