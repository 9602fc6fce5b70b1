/*
 * Checks the acedGet input functions against scripted prompt answers: strings, points, corners,
 * keywords, numbers, distances and angles. Answers are taken in order, and one that a prompt
 * refuses is used up, with its message in the transcript, before the same call takes the next. A
 * call that runs out of answers returns RTCAN. acedInitGet sets keywords and restrictions for the
 * next call only, so the tests repeat it before each call that needs them.
 */
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "cadhost/input.h"
#include "cadhost/sysvar.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_answers();
        // Clears keywords and flags that an earlier test may have set without a get call to use
        // them up.
        acedInitGet(0, nullptr);
    }
    void TearDown() override
    {
        cadhost::clear_answers();
        // Undoes the ELEVATION forced by the point test, which would change the Z of later 2D
        // points.
        cadhost::reset_sysvars();
    }
    void load(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
    bool has(const std::string& s) const { return cadhost::transcript().find(s) != std::string::npos; }
};

}  // namespace

TEST_F(InputTest, StringAnswersEnterEscAndNone)
{
    // The same text comes twice to compare cronly 1, which keeps the blank, with cronly 0, which
    // stops at it.
    load("prompt text \"two words\"\nprompt text \"two words\"\nprompt enter\nprompt esc\n");
    char buf[CADHOST_INPUT_SIZE];
    EXPECT_EQ(acedGetString(1, "\nName: ", buf), RTNORM);
    EXPECT_STREQ(buf, "two words");
    EXPECT_EQ(acedGetString(0, "\nName: ", buf), RTNORM);
    EXPECT_STREQ(buf, "two") << "without cronly a blank ends the answer";
    EXPECT_EQ(acedGetString(0, "\nPress Enter to continue.", buf), RTNORM);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(acedGetString(0, "\nName: ", buf), RTCAN);
    // Nothing is left to answer this call. It returns RTCAN like the Esc before it, but only this
    // one counts as unanswered.
    EXPECT_EQ(acedGetString(0, "\nLast: ", buf), RTCAN);
    EXPECT_TRUE(has("\nName: two words\n"));
    EXPECT_TRUE(has("*Cancel*"));
    EXPECT_TRUE(has("\n[no answer] acedGetString: Last: \n"));
    EXPECT_EQ(cadhost::unanswered_requests(), 1);
}

TEST_F(InputTest, LongStringsAreCutAtTheBuffer)
{
    load("prompt text " + std::string(200, 'a') + "\n");
    // The eight extra bytes, filled with z, reveal a write beyond CADHOST_INPUT_SIZE. The answer
    // of 200 characters is cut so that the terminator still fits.
    char buf[CADHOST_INPUT_SIZE + 8];
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(acedGetString(1, "? ", buf), RTNORM);
    EXPECT_EQ(std::strlen(buf), size_t(CADHOST_INPUT_SIZE - 1));
    EXPECT_EQ(buf[CADHOST_INPUT_SIZE], 'z') << "nothing written past the buffer";
}

TEST_F(InputTest, PointsTypedPickedOrRefused)
{
    resbuf elev;
    elev.restype = RTREAL;
    elev.resval.rreal = 4.5;
    cadhost::force_sysvar("ELEVATION", elev);
    // Five answers for four calls: the third call refuses abc and takes 5,6, and the Enter gives
    // the fourth RTNONE.
    load("prompt point 1,2,3\nprompt text 10,20\nprompt text abc\nprompt point 5,6\nprompt enter\n");
    ads_point p;
    EXPECT_EQ(acedGetPoint(nullptr, "\nPick: ", p), RTNORM);
    EXPECT_DOUBLE_EQ(p[Z], 3);
    EXPECT_EQ(acedGetPoint(nullptr, "\nPick: ", p), RTNORM);
    EXPECT_DOUBLE_EQ(p[X], 10);
    EXPECT_DOUBLE_EQ(p[Z], 4.5) << "a 2D answer lies at the current elevation";
    EXPECT_EQ(acedGetPoint(nullptr, "\nPick: ", p), RTNORM) << "text is refused and the next answer taken";
    EXPECT_DOUBLE_EQ(p[X], 5);
    EXPECT_TRUE(has("\nInvalid point.\n"));
    EXPECT_EQ(acedGetPoint(nullptr, "\nPick: ", p), RTNONE);
    ads_point base = {0, 0, 0};
    // A corner needs a base point, so null is an error at once. With a base the call does ask, but
    // the answers are used up.
    EXPECT_EQ(acedGetCorner(nullptr, "\nOther corner: ", p), RTERROR);
    EXPECT_EQ(acedGetCorner(base, "\nOther corner: ", p), RTCAN);
}

TEST_F(InputTest, KeywordsAndArbitraryInputAtAPointPrompt)
{
    load("prompt text u\nprompt text 12\nprompt enter\nprompt point 1,1\n");
    ads_point p;
    char buf[CADHOST_INPUT_SIZE];
    acedInitGet(0, "Undo Close");
    EXPECT_EQ(acedGetPoint(nullptr, "\nNext point [Undo/Close]: ", p), RTKWORD);
    // RTKWORD says only that a word was entered. acedGetInput fetches it, spelled in full as in
    // the keyword list: u gives Undo.
    EXPECT_EQ(acedGetInput(buf), RTNORM);
    EXPECT_STREQ(buf, "Undo");
    // Bit 128 lets any text through: 12 is neither a point nor a keyword, and comes back as typed
    // instead of being refused.
    acedInitGet(128, nullptr);
    EXPECT_EQ(acedGetPoint(nullptr, "\nPick point or point name (Enter to End): ", p), RTKWORD);
    EXPECT_EQ(acedGetInput(buf), RTNORM);
    EXPECT_STREQ(buf, "12");
    acedInitGet(RSG_NONULL, nullptr);
    EXPECT_EQ(acedGetPoint(nullptr, "\nPick: ", p), RTNORM) << "Enter refused, the next answer taken";
    EXPECT_TRUE(has("Point or option keyword required."));
}

TEST_F(InputTest, KeywordPrompts)
{
    // Case does not matter: y gives Yes and NO gives No. The third call refuses maybe and takes n.
    // Enter and Esc serve the last two cases, which leaves one y for the call after the loop.
    load("prompt text y\nprompt keyword NO\nprompt text maybe\nprompt text n\nprompt enter\nprompt esc\nprompt text y\n");
    char buf[CADHOST_INPUT_SIZE];
    struct Case { int rc; const char* out; } cases[] = {{RTNORM, "Yes"}, {RTNORM, "No"}, {RTNORM, "No"}, {RTNONE, ""}, {RTCAN, nullptr}};
    for (const Case& c : cases) {
        acedInitGet(0, "Yes No");
        EXPECT_EQ(acedGetKword("? ", buf), c.rc);
        if (c.out) {
            EXPECT_STREQ(buf, c.out);
        }
    }
    EXPECT_TRUE(has("\nInvalid option keyword.\n"));
    // The keywords apply to one call only.
    EXPECT_EQ(acedGetKword("? ", buf), RTCAN);
    EXPECT_TRUE(cadhost::leftover_answers().empty());
}

TEST_F(InputTest, KeywordAbbreviationsNeedTheirCapitals)
{
    // L and lay give Layer, since LType has two capitals and needs at least LT. So t is refused,
    // and the same call goes on to lt; LTYPE matches in full.
    load("prompt text L\nprompt text lay\nprompt text t\nprompt text lt\nprompt text LTYPE\n");
    char buf[CADHOST_INPUT_SIZE];
    const char* expected[] = {"Layer", "Layer", "LType", "LType"};
    for (const char* e : expected) {
        // The words after the underscore are the ones returned for the words before it. Here both
        // halves are the same.
        acedInitGet(0, "LType Layer _LType Layer");
        EXPECT_EQ(acedGetKword("? ", buf), RTNORM);
        EXPECT_STREQ(buf, e);
    }
    EXPECT_TRUE(has("\nInvalid option keyword.\n")) << "t is no abbreviation of LType";
}

TEST_F(InputTest, IntegersAndReals)
{
    // The integer call works through five answers: 1.5 is no integer, 70000 is out of range, 0 and
    // -3 break the two flags, and 12 is accepted. The real call refuses x and reads -2.5e1 as -25.
    load("prompt text 1.5\nprompt text 70000\nprompt text 0\nprompt text -3\nprompt text 12\n"
         "prompt text x\nprompt text -2.5e1\n");
    int i = 0;
    acedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
    EXPECT_EQ(acedGetInt("\nCount: ", &i), RTNORM);
    EXPECT_EQ(i, 12);
    for (const char* m : {"Requires an integer value.", "Requires an integer between -32768 and 32767.",
                          "Value must be nonzero.", "Value must be positive."})
        EXPECT_TRUE(has(m)) << m;
    // The flags ended with the integer call, so a negative real is allowed here.
    ads_real r = 0;
    EXPECT_EQ(acedGetReal("\nSize: ", &r), RTNORM);
    EXPECT_DOUBLE_EQ(r, -25);
    EXPECT_TRUE(has("Requires numeric value."));
}

TEST_F(InputTest, DistancesAndAngles)
{
    // In order: a typed 2.5; 3,4 seen from the origin, which is 5; the pair 1,1 and 1,5, which is
    // 4; 90 typed in degrees; and 0,-2, straight down, which is 270 degrees and not -90.
    load("prompt text 2.5\nprompt point 3,4\nprompt point 1,1\nprompt point 1,5\nprompt text 90\nprompt point 0,-2\n");
    ads_point base = {0, 0, 0};
    ads_real d = 0;
    EXPECT_EQ(acedGetDist(base, "\nDistance: ", &d), RTNORM);
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_EQ(acedGetDist(base, "\nDistance: ", &d), RTNORM);
    EXPECT_DOUBLE_EQ(d, 5);
    EXPECT_EQ(acedGetDist(nullptr, "\nDistance: ", &d), RTNORM) << "two points without a base";
    EXPECT_DOUBLE_EQ(d, 4);
    EXPECT_EQ(acedGetAngle(base, "\nAngle: ", &d), RTNORM);
    EXPECT_NEAR(d, M_PI / 2, 1e-12);
    EXPECT_EQ(acedGetAngle(base, "\nAngle: ", &d), RTNORM);
    EXPECT_NEAR(d, 3 * M_PI / 2, 1e-12) << "angles from points are counter-clockwise from east, 0 to 2 pi";
}
