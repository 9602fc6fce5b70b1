#include "cadhost/answers.h"
#include "cadhost/commands.h"
#include "cadhost/input.h"
#include "cmd_test_util.h"

namespace {

class EntSelTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        cadhost::clear_answers();
        double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 10, 0};
        acedCommand(RTSTR, "_.LINE", RT3DPOINT, a, RT3DPOINT, b, RTSTR, "", 0);
        acdbEntLast(first);
        acedCommand(RTSTR, "_.LINE", RT3DPOINT, a, RT3DPOINT, c, RTSTR, "", 0);
        acdbEntLast(second);
    }
    void TearDown() override
    {
        cadhost::clear_answers();
        CommandTest::TearDown();
    }
    void load(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
    ads_name first, second;
};

}  // namespace

TEST_F(EntSelTest, APointPicksTheLastEntityThere)
{
    load("prompt point 3,0\nprompt text 0,4\nprompt point 0,0\nprompt point 50,50\nprompt enter\nprompt text x\n"
         "prompt text u\nprompt esc\n");
    ads_name e;
    ads_point p;
    ASSERT_EQ(acedEntSel("\nSelect base line: ", e, p), RTNORM);
    EXPECT_TRUE(ads_name_equal(e, first));
    EXPECT_DOUBLE_EQ(p[X], 3);
    ASSERT_EQ(acedEntSel(nullptr, e, p), RTNORM);
    EXPECT_TRUE(ads_name_equal(e, second));
    ASSERT_EQ(acedEntSel(nullptr, e, p), RTNORM);
    EXPECT_TRUE(ads_name_equal(e, second)) << "where both lie, the last one";
    EXPECT_EQ(acedEntSel(nullptr, e, p), RTERROR) << "a miss";
    EXPECT_TRUE(has("*Invalid selection*"));
    EXPECT_EQ(acedEntSel(nullptr, e, p), RTERROR) << "Enter";
    EXPECT_EQ(acedEntSel(nullptr, e, p), RTERROR) << "text";
    acedInitGet(0, "Undo");
    EXPECT_EQ(acedEntSel(nullptr, e, p), RTKWORD);
    EXPECT_EQ(acedEntSel(nullptr, e, p), RTCAN);
    EXPECT_EQ(acedEntSel("\nAgain: ", e, p), RTCAN);
    EXPECT_TRUE(has("[no answer] acedEntSel: Again: "));
    EXPECT_TRUE(cadhost::leftover_answers().empty());
}
