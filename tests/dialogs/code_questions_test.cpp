/*
 * Drives the questions about multiple and undefined codes from scripted answers and checks the
 * value that each answer yields. The fixture gives each test a quiet host without old answers and
 * one named point. A test loads a script with answers(), asks the question, which uses the script
 * up, and then calls expect_script_done() to see that no step failed or was left over. The last
 * test goes one level up and lets assign_point_definitions() do the asking.
 */
#include "dialogs/code_questions.h"

#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "drawing/point_preparation.h"
#include "engine/codetable.h"
#include "engine/description_normalize.h"
#include "engine/fieldpoint.h"
#include "util/cstring_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CodeQuestions : public ::testing::Test {
protected:
    FieldPoint pt{};
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_answers();
        bounded_copy(pt.name, "17");
        bounded_copy(pt.desc, "FENCE TREE");
    }
    void TearDown() override { cadhost::clear_answers(); }
    void answers(const std::string& text)
    {
        // Emptied first, so that a step left from the previous case cannot answer the next
        // question.
        cadhost::clear_answers();
        std::string error;
        // A fatal failure leaves only this helper; the calling test still goes on and asks its
        // question.
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
    void expect_script_done()
    {
        EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
        EXPECT_TRUE(cadhost::leftover_answers().empty());
    }
};

TEST_F(CodeQuestions, MultipleCodesAnsweredEachWay)
{
    const struct {
        const char* script;
        int answer;
    } cases[] = {
        {"dialog \"Possible Multiple Codes Found\" has choice\nexpect tile code \"FENCE TREE TREE\"\n"
         "expect tile choice all\nclick ok\nexpect done 13",
         kSplitAll},
        {"click none\nclick ok", kSplitNone},
        {"click yes\nclick ok", kSplitThisOne},
        {"click no\nclick ok", kKeepThisOne},
        {"close", 0},  // closed without OK: the answer the splitting takes as "split this one"
    };
    for (const auto& c : cases) {
        answers(c.script);
        EXPECT_EQ(ask_multiple_codes(&pt, "TREE"), c.answer) << c.script;
        expect_script_done();
    }
}

TEST_F(CodeQuestions, UndefinedCodeAnsweredEachWay)
{
    const struct {
        const char* script;
        int abort;
        int keepAsking;
    } cases[] = {
        {"dialog \"Undefined code found*\"\nexpect tile msg1 \"Point '17' has undefined code 'XYZ'.\"\n"
         "expect tile choice 1\nclick accept\nexpect done 1",
         0, 1},
        {"click 0\nclick accept\nexpect done 0", 1, 0},
        {"click 2\nclick accept", 0, 0},
        // Closing the box is no abort: the run goes on without further questions.
        {"close\nexpect done -1", 0, 0},
    };
    for (const auto& c : cases) {
        answers(c.script);
        // Starts at 1, so the cases that expect 0 show that the function really wrote it.
        int keep = 1;
        EXPECT_EQ(ask_undefined_code(&pt, "XYZ", &keep), c.abort) << c.script;
        EXPECT_EQ(keep, c.keepAsking) << c.script;
        expect_script_done();
    }
}

TEST_F(CodeQuestions, NoAnswerNeverAborts)
{
    // No script is loaded here. The question counts as one unanswered request and ends like the
    // closed box above: no abort and no further asking.
    int keep = 1;
    EXPECT_EQ(ask_undefined_code(&pt, "XYZ", &keep), 0);
    EXPECT_EQ(keep, 0);
    EXPECT_EQ(cadhost::unanswered_requests(), 1);
}

TEST_F(CodeQuestions, ThePreparationGoesOnAsAnswered)
{
    FieldPoint a{}, b{};
    bounded_copy(a.name, "1");
    bounded_copy(a.codeText, "XYZ");
    bounded_copy(b.name, "2");
    bounded_copy(b.codeText, "QQ");
    // Two linked points, so that the run has a second one to ask about, abort at or pass over.
    a.next = &b;
    FieldCodeDef fallback;
    // Default for point 1 (asking on), then abort at point 2.
    answers("expect tile msg1 \"Point '1' has undefined code 'XYZ'.\"\nclick accept\n"
            "expect tile msg1 \"Point '2' has undefined code 'QQ'.\"\nclick 0\nclick accept\n");
    EXPECT_EQ(assign_point_definitions(&a, "", &fallback, 1), 1);
    expect_script_done();
    // Default for all: point 2 is not asked about.
    answers("click 2\nclick accept\n");
    EXPECT_EQ(assign_point_definitions(&a, "", &fallback, 1), 0);
    // The script holds a single answer, so a question about point 2 would show up as an unanswered
    // request below.
    EXPECT_EQ(b.def, &fallback);
    expect_script_done();
    EXPECT_EQ(cadhost::unanswered_requests(), 0);
}

}  // namespace
