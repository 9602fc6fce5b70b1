/*
 * Runs scripted answers through the entity and selection set prompts and checks the return code,
 * entity and point that come back. The fixture draws two lines and keeps their names; a test then
 * loads a script with one answer per line, and successive prompts use these up from the top, so
 * the calls must stay in step with the script. The answers are shared host state and are cleared
 * before and after a test.
 */
#include "cadhost/answers.h"
#include "cadhost/commands.h"
#include "cadhost/input.h"
#include "cadhost/selection.h"
#include "cmd_test_util.h"

namespace {

class SelectionAnswerTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        cadhost::clear_answers();
        // Both lines start at the origin, so (3,0) lies on the first alone, (0,4) on the second
        // alone and (0,0) on both.
        double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 10, 0};
        acedCommand(RTSTR, "_.LINE", RT3DPOINT, a, RT3DPOINT, b, RTSTR, "", 0);
        // The name has to be fetched before the next LINE, which would become the last entity.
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

TEST_F(SelectionAnswerTest, EntSelTakesThePickedEntityAndPoint)
{
    load("pick " + cadhost::handle_text(first) + " 3,0\npick last\npick none\npick esc\n");
    ads_name e;
    ads_point p;
    ASSERT_EQ(acedEntSel("\nSelect base line: ", e, p), RTNORM);
    EXPECT_TRUE(ads_name_equal(e, first));
    EXPECT_DOUBLE_EQ(p[X], 3);
    ASSERT_EQ(acedEntSel(nullptr, e, p), RTNORM);
    EXPECT_TRUE(ads_name_equal(e, second));
    // The second line runs from (0,0) to (0,10), hence y = 5.
    EXPECT_DOUBLE_EQ(p[Y], 5) << "without a point: the middle of the object";
    EXPECT_EQ(acedEntSel(nullptr, e, p), RTERROR);
    EXPECT_EQ(acedEntSel(nullptr, e, p), RTCAN);
    // The four answers are spent, so this request is cancelled and logged with its prompt.
    EXPECT_EQ(acedEntSel("\nAgain: ", e, p), RTCAN);
    EXPECT_TRUE(has("[no answer] acedEntSel: Again: "));
}

TEST_F(SelectionAnswerTest, UserSelectionsOfSSGet)
{
    load("pick " + cadhost::handle_text(first) + "," + cadhost::handle_text(second) + "\npick esc\npick FFFF\n");
    ads_name ss;
    ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM);
    long n = 0;
    acedSSLength(ss, &n);
    EXPECT_EQ(n, 2);
    acedSSFree(ss);
    EXPECT_EQ(acedSSGet(":$", nullptr, nullptr, nullptr, ss), RTCAN);
    // FFFF is a well-formed handle, so the script loads and the failure shows when the answer is
    // used.
    EXPECT_NE(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM) << "no such entity";
    EXPECT_TRUE(has("[bad answer] answers:3: no such entity FFFF"));
    EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTCAN);
    // The bad answer was still an answer; the one request after the script's end is counted.
    EXPECT_EQ(cadhost::unanswered_requests(), 1);
    EXPECT_EQ(cadhost::selection_set_count(), 0u);
}

TEST_F(SelectionAnswerTest, PickEventsAreChecked)
{
    for (const char* bad : {"pick", "pick 12G", "pick last 1", "pick none 1,1"}) {
        std::string error;
        EXPECT_FALSE(cadhost::load_answers_text(bad, "answers", &error)) << bad;
    }
}

TEST_F(SelectionAnswerTest, WithoutPickEventsAPointAnswerPicksTheEntityThere)
{
    load("prompt point 3,0\nprompt text 0,4\nprompt point 0,0\nprompt point 50,50\nprompt enter\nprompt esc\n");
    ads_name e;
    ads_point p;
    ASSERT_EQ(acedEntSel("\nSelect base line: ", e, p), RTNORM);
    EXPECT_TRUE(ads_name_equal(e, first));
    EXPECT_DOUBLE_EQ(p[X], 3);
    ASSERT_EQ(acedEntSel(nullptr, e, p), RTNORM);
    EXPECT_TRUE(ads_name_equal(e, second));
    ASSERT_EQ(acedEntSel(nullptr, e, p), RTNORM);
    EXPECT_TRUE(ads_name_equal(e, second)) << "where both lie, the last one";
    // (50,50) is far from both lines; a miss uses up its answer like a hit.
    EXPECT_EQ(acedEntSel(nullptr, e, p), RTERROR) << "a miss";
    EXPECT_TRUE(has("*Invalid selection*"));
    EXPECT_EQ(acedEntSel(nullptr, e, p), RTERROR) << "Enter";
    EXPECT_EQ(acedEntSel(nullptr, e, p), RTCAN);
    EXPECT_TRUE(cadhost::leftover_answers().empty());
}
