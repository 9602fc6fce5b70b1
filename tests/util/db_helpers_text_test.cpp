// TEXT entities through the TEXT command, and the refreshing zoom.
#include "util/db_helpers.h"

#include "cadhost/commands.h"
#include "db_helpers_fixture.h"

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Adds a reset of the command state to the drawing fixture, since these tests check both the
// command echo and the entity that results.
class TextHelperTest : public DrawingHelperTest {
protected:
    void SetUp() override
    {
        DrawingHelperTest::SetUp();
        cadhost::reset_commands();
    }
    // The data of the drawing's last entity.
    static resbuf* last_data()
    {
        ads_name last;
        // An empty drawing gives null. Otherwise the list is the caller's to release, which the
        // tests leave to a Chain.
        if (acdbEntLast(last) != RTNORM) return nullptr;
        return acdbEntGet(last);
    }
    static void set_acadver(const char* version)
    {
        resbuf rb{};
        rb.restype = RTSTR;
        rb.resval.rstring = const_cast<char*>(version);
        cadhost::force_sysvar("ACADVER", rb);
    }
    // A missing group reads as -1, which no expected justification code equals, so absence can't
    // pass for the valid value 0.
    static int short_of(const Chain& c, int code)
    {
        const resbuf* r = c.find(code);
        return r ? r->resval.rint : -1;
    }
};

}  // namespace

// Group 72 holds the horizontal part (0 left, 1 centre, 2 right) and group 73 the vertical part (1
// bottom, 2 middle, 3 top). MC therefore gives 1 and 2, and a null justification falls back to BL
// with 0 and 1.
TEST_F(TextHelperTest, JustificationAnswers)
{
    struct Case { const char* given; const char* answer; int horizontal, vertical; };
    const Case cases[] = {
        {nullptr, "_BL", 0, 1},
        {"MC", "_MC", 1, 2},
        {"_TL", "_TL", 0, 3},
        {"BR", "_BR", 2, 1},
    };
    ads_point ins = {10, 20, 0}, rot = {11, 20, 0};
    for (const Case& c : cases) {
        // Each case must find its own command echo, not that of the case before it.
        cadhost::clear_transcript();
        EXPECT_EQ(draw_text_common("LABEL", 0.5, ins, rot, c.given, 0), 1) << c.answer;
        EXPECT_TRUE(printed(std::string("_.TEXT ") + c.answer + " ")) << cadhost::transcript();
        // "_TL" already has its underscore; adding another one would show up as a double
        // underscore in the echo.
        EXPECT_FALSE(printed("__"));
        Chain data(last_data());
        EXPECT_EQ(data.str(1), "LABEL");
        EXPECT_EQ(short_of(data, 72), c.horizontal) << c.answer;
        EXPECT_EQ(short_of(data, 73), c.vertical) << c.answer;
        ASSERT_NE(data.find(40), nullptr);
        EXPECT_DOUBLE_EQ(data.find(40)->resval.rreal, 0.5);
    }
}

TEST_F(TextHelperTest, PointsIn2dAnd3d)
{
    // The rotation point is (0, 1) away from the insertion point, which is an angle of pi/2. Both
    // have Z 5, so the last argument alone decides whether the height survives.
    ads_point ins = {1, 2, 5}, rot = {1, 3, 5};
    ASSERT_EQ(draw_text_common("Z", 1.0, ins, rot, nullptr, 1), 1);
    {
        Chain data(last_data());
        // Justified text keeps the point it was placed by in group 11, so the insertion point is
        // looked for there and not in group 10.
        ASSERT_NE(data.find(11), nullptr);
        EXPECT_DOUBLE_EQ(data.find(11)->resval.rpoint[2], 5.0);
        ASSERT_NE(data.find(50), nullptr);
        EXPECT_NEAR(data.find(50)->resval.rreal, kPi / 2, 1e-12);  // the rotation point lies north
    }
    ASSERT_EQ(draw_text_common("FLAT", 1.0, ins, rot, nullptr, 0), 1);
    Chain flat(last_data());
    ASSERT_NE(flat.find(11), nullptr);
    EXPECT_DOUBLE_EQ(flat.find(11)->resval.rpoint[2], 0.0);  // a 2D point lies at ELEVATION 0
    EXPECT_DOUBLE_EQ(flat.find(11)->resval.rpoint[0], 1.0);
}

TEST_F(TextHelperTest, InvalidHeights)
{
    ads_point ins = {0, 0, 0}, rot = {1, 0, 0};
    EXPECT_EQ(draw_text_common("X", 0.0, ins, rot, nullptr, 0), 0);
    EXPECT_TRUE(printed("\nError: invalid text size for draw_text_common()"));
    EXPECT_EQ(draw_text_common("X", -1.0, ins, rot, nullptr, 0), 0);
    EXPECT_EQ(draw_text_angle("X", 0.0, ins, 0.0, nullptr), 0);
    EXPECT_TRUE(printed("\nError: invalid text size for draw_text_angle()"));
    // Every ordered comparison with NaN is false, so a check written only as height <= 0 would let
    // it through to the command.
    EXPECT_EQ(draw_text_angle("X", std::nan(""), ins, 0.0, nullptr), 0);
    EXPECT_TRUE(cadhost::entity_handles().empty());
}

// ACADVER is not forced here, so the older behaviour applies. The result of 1 tells that the
// command was run, not that an entity exists afterwards.
TEST_F(TextHelperTest, EmptyTextBeforeRelease17IsGivenToTheCommand)
{
    ads_point ins = {0, 0, 0}, rot = {1, 0, 0};
    EXPECT_EQ(draw_text_common("", 1.0, ins, rot, nullptr, 0), 1);
    EXPECT_TRUE(cadhost::entity_handles().empty());  // the command ends without a text
}

TEST_F(TextHelperTest, EmptyTextFromRelease17IsDrawnAndEmptied)
{
    // Must be set before the call, since the release decides which way an empty text is drawn.
    set_acadver("17.0s (LMS Tech)");
    ads_point ins = {4, 5, 0}, rot = {5, 5, 0};
    EXPECT_EQ(draw_text_common("", 1.0, ins, rot, "MC", 0), 1);
    ASSERT_EQ(cadhost::entity_handles().size(), 1u);
    Chain data(last_data());
    EXPECT_EQ(data.str(0), "TEXT");
    // The entity has to stay in the drawing with an empty string, so whatever was drawn to get it
    // there must be gone from group 1.
    EXPECT_EQ(data.str(1), "");
}

// The angle goes in as radians and comes back as radians in group 50. This function answers the
// command with the Justify keyword first, where draw_text_common gives the justification directly.
TEST_F(TextHelperTest, DrawTextAngle)
{
    ads_point ins = {100, 200, 0};
    EXPECT_EQ(draw_text_angle("N 45", 2.0, ins, kPi / 4, "MC"), 1);
    EXPECT_TRUE(printed("_.TEXT Justify _MC"));
    Chain data(last_data());
    EXPECT_EQ(data.str(1), "N 45");
    ASSERT_NE(data.find(50), nullptr);
    EXPECT_NEAR(data.find(50)->resval.rreal, kPi / 4, 1e-12);
    EXPECT_EQ(short_of(data, 72), 1);
    EXPECT_EQ(short_of(data, 73), 2);
    ASSERT_NE(data.find(11), nullptr);
    EXPECT_DOUBLE_EQ(data.find(11)->resval.rpoint[0], 100.0);

    EXPECT_EQ(draw_text_angle("S", 1.0, ins, 3 * kPi / 2, nullptr), 1);
    Chain south(last_data());
    // An angle beyond pi must come back as 3*pi/2 and not as the equal direction -pi/2.
    EXPECT_NEAR(south.find(50)->resval.rreal, 3 * kPi / 2, 1e-12);
    EXPECT_EQ(short_of(south, 73), 1);  // _BL
}

// The zoom by centre is followed by a zoom to the previous view, so the screen is redrawn while
// VIEWSIZE and VIEWCTR end up as they were.
TEST_F(TextHelperTest, ZoomRefreshComesBackToTheView)
{
    resbuf size{}, centre{};
    acedGetVar("VIEWSIZE", &size);
    acedGetVar("VIEWCTR", &centre);
    zoom_refresh();
    EXPECT_TRUE(printed("_.ZOOM _C"));
    EXPECT_TRUE(printed("_.ZOOM _P"));
    resbuf sizeAfter{}, centreAfter{};
    acedGetVar("VIEWSIZE", &sizeAfter);
    acedGetVar("VIEWCTR", &centreAfter);
    EXPECT_DOUBLE_EQ(sizeAfter.resval.rreal, size.resval.rreal);
    EXPECT_DOUBLE_EQ(centreAfter.resval.rpoint[0], centre.resval.rpoint[0]);
    EXPECT_DOUBLE_EQ(centreAfter.resval.rpoint[1], centre.resval.rpoint[1]);
}
