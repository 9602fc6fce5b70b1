/*
 * Checks the scripted answers that stand in for a user: answer text is parsed into a queue of
 * events, and message boxes, choosers, prompts, dialogs and Lisp calls take their answers from it.
 * An event is used up when taken, matched by its kind and, where it has one, by a title pattern or
 * an argument list. Requests without an answer get a cancel or nil and are noted in the
 * transcript. The queue is shared state, so the fixture clears it before and after each test.
 */
#include "cadhost/answers.h"
#include "cadhost/choosers.h"
#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/msgbox.h"
#include "cadhost/progress.h"

#include <gtest/gtest.h>

namespace {

class AnswersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_answers();
    }
    void TearDown() override { cadhost::clear_answers(); }

    // Loads text that must be valid. The name "answers" is what appears before the line number in
    // messages and in leftover_answers().
    void load(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
    bool has(const std::string& s) const { return cadhost::transcript().find(s) != std::string::npos; }
};

}  // namespace

TEST_F(AnswersTest, MalformedLinesAreRefusedWithTheirLine)
{
    struct Case { const char* text; const char* error; } cases[] = {
        {"prompt", "answers:1: prompt needs"},
        {"prompt shout x", "answers:1: prompt: unknown answer"},
        {"# c\nprompt point 1", "answers:2: prompt point needs"},
        {"prompt text \"open", "answers:1: unterminated string"},
        {"prompt text a b", "answers:1: prompt: wrong number"},
        {"msgbox maybe", "answers:1: msgbox: unknown button"},
        {"file onlytitle", "answers:1: file: wrong number"},
        {"chooser \"Select Layer\"", "answers:1: chooser: wrong number"},
        {"tile d k v twice", "answers:1: tile: the fourth word"},
        {"break 0", "answers:1: break needs"},
        {"lisp (vx:f 1)", "answers:1: lisp needs NAME"},
        {"lisp vx:f 1 => 2 3", "answers:1: lisp needs exactly one value"},
        {"lisp vx:f (1 => 2", "answers:1: missing ')'"},
        {"dance now", "answers:1: unknown event"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(cadhost::load_answers_text(c.text, "answers", &error)) << c.text;
        // Looking backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
    // Lists nested deeper than the reader's limit are an error, not a stack overflow.
    for (const std::string& deep : {"lisp vx:f => " + std::string(100000, '('),
                                    "lisp vx:f " + std::string(300, '(') + std::string(300, ')') + " => 1"}) {
        std::string error;
        EXPECT_FALSE(cadhost::load_answers_text(deep, "answers", &error));
        EXPECT_EQ(error.rfind("answers:1: lists nested deeper than 256", 0), 0u) << error;
    }
    std::string error;
    // 200 levels are under the limit and load without an error.
    EXPECT_TRUE(cadhost::load_answers_text("lisp vx:f " + std::string(200, '(') + std::string(200, ')') + " => 1",
                                           "answers", &error))
        << error;
    cadhost::clear_answers();
    EXPECT_TRUE(cadhost::leftover_answers().empty()) << "nothing of a bad file is queued";
}

TEST_F(AnswersTest, CommentsQuotesAndLineEndsAreRead)
{
    load("# first\r\n\r\nprompt text \"two words # not a comment\"  # comment\r\nPROMPT ENTER\nmsgbox Yes\n");
    std::vector<std::string> left = cadhost::leftover_answers();
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0], "answers:3: prompt text \"two words # not a comment\"");
    // The listing keeps the spelling of the file but drops comments, while the verb in the taken
    // answer is in lower case.
    EXPECT_EQ(left[1], "answers:4: PROMPT ENTER");
    auto a = cadhost::take_answer(cadhost::AnswerKind::Prompt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->verb, "text");
    EXPECT_EQ(a->words.at(0), "two words # not a comment");
    a = cadhost::take_answer(cadhost::AnswerKind::Prompt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->verb, "enter");
    EXPECT_FALSE(cadhost::take_answer(cadhost::AnswerKind::Prompt));
    // Both prompts are taken, and asking for a third did not touch the msgbox event.
    EXPECT_EQ(cadhost::leftover_answers().size(), 1u);
}

TEST_F(AnswersTest, EventsOfEachKindAreTakenInOrderPastOtherKinds)
{
    load("msgbox no\nprompt text a\nmsgbox yes\nprompt text b\n");
    // Taking a prompt passes over the msgbox event ahead of it and leaves it in the queue, so each
    // kind keeps its own order.
    EXPECT_EQ(cadhost::take_answer(cadhost::AnswerKind::Prompt)->words[0], "a");
    EXPECT_EQ(cadhost::take_answer(cadhost::AnswerKind::Prompt)->words[0], "b");
    EXPECT_EQ(cadhost::take_answer(cadhost::AnswerKind::MessageBox)->words[0], "no");
    EXPECT_TRUE(cadhost::answer_waiting(cadhost::AnswerKind::MessageBox));
}

TEST_F(AnswersTest, DialogGesturesAreQueuedForTheDialogFramework)
{
    load("type eb_name \"Fence 2\"\nleave eb_name\nenter eb_name\nclick ok\nchoose pl 2\nselect lb 3\n"
         "dclick lb\nesc\nclose\nwait 500\nexpect tile eb_name \"x\"\n");
    // One event for each of the eleven lines; none is dropped or handled at load time.
    EXPECT_EQ(cadhost::leftover_answers().size(), 11u);
    auto a = cadhost::take_answer(cadhost::AnswerKind::Gesture);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->verb, "type");
    // The verb is kept apart from the words, and a quoted text is one word without its quotes.
    EXPECT_EQ(a->words, (std::vector<std::string>{"eb_name", "Fence 2"}));
}

TEST_F(AnswersTest, TitlePatterns)
{
    // * stands for any run of characters, including none, case is ignored, and the pattern must
    // cover the whole title: "Open" does not match "Open File", but "Open*" does.
    struct Case { const char* pattern; const char* title; bool match; } cases[] = {
        {"*", "", true},       {"*", "Anything", true},          {"open", "Open", true},
        {"Open", "Open File", false}, {"Open*", "Open File", true}, {"*file*", "Specify Field Code Definition File", true},
        {"*Def*File", "Specify Field Code Definition File", true}, {"*Def*Files", "Specify Field Code Definition File", false},
        {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false},
    };
    for (const Case& c : cases) EXPECT_EQ(cadhost::title_matches(c.pattern, c.title), c.match) << c.pattern << " / " << c.title;
}

TEST_F(AnswersTest, MessageBoxesTakeButtonsByCaption)
{
    load("msgbox no \"Other*\"\nmsgbox yes\nmsgbox retry\n");
    // The "no" event asks for a caption starting with Other, so this box skips it and takes "yes",
    // which names no caption. The skipped event then answers the next box.
    EXPECT_EQ(MessageBoxA(nullptr, "Replace?", "Tarnex Message", MB_YESNO), IDYES) << "the first answer is for another caption";
    EXPECT_EQ(MessageBoxA(nullptr, "Replace?", "Other Message", MB_YESNO), IDNO);
    // A button the box does not have: reported, and the box is cancelled.
    EXPECT_EQ(MessageBoxA(nullptr, "Saved.", "Tarnex Message", MB_OKCANCEL), IDCANCEL);
    EXPECT_TRUE(has("[bad answer] answers:3: the box [Tarnex Message] has no button retry"));
    EXPECT_TRUE(cadhost::leftover_answers().empty());
}

TEST_F(AnswersTest, UnansweredMessageBoxesGetTheirCancelAnswer)
{
    // Loading a text with no events is enough to turn on scripted answers. From then on a box gets
    // its cancel answer and not its default button: MB_YESNO gives IDNO.
    load("# none\n");
    // A box with a Cancel button gives that; otherwise OK, No or Abort is used. MB_DEFBUTTON2
    // makes no difference.
    struct Case { UINT type; int answer; } cases[] = {
        {MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO}, {MB_YESNOCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_RETRYCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "q", "t", c.type), c.answer) << c.type;
    EXPECT_EQ(cadhost::unanswered_requests(), 6);
    EXPECT_TRUE(has("\n[no answer] message box [t] q\n"));
}

TEST_F(AnswersTest, CannedLispAnswersMatchNameAndArguments)
{
    // Two answers share a name, once in capitals, and differ in their arguments. A * in place of
    // an argument accepts any value there.
    load("lisp vx:moltutil \"u\" 33 * \"SYM\" 1 => T\n"
         "lisp VX:MOLTUTIL \"u\" 34 => (\"a\" 2 (3.5 nil))  # a list\n"
         "lisp vx:openhelp \"u\" \"p\" => nil\n");
    resbuf* args = acutBuildList(RTSTR, "u", RTSHORT, 34, 0);
    resbuf* result = nullptr;
    // The call passes 34, so it skips the first answer, which wants 33, and takes the second.
    ASSERT_EQ(cadhost::invoke("vx:moltutil", args, &result), RTNORM);
    // A list comes as RTLB, the elements, RTLE.
    std::vector<int> types;
    for (resbuf* r = result; r; r = r->rbnext) types.push_back(r->restype);
    // The inner pair of RTLB and RTLE encloses 3.5 and nil; the last RTLE closes the outer list.
    EXPECT_EQ(types, (std::vector<int>{RTLB, RTSTR, RTSHORT, RTLB, RTREAL, RTNIL, RTLE, RTLE}));
    acutRelRb(result);
    acutRelRb(args);

    // Sends 33 as a long and 1 as a real, though the answer writes both as integers.
    args = acutBuildList(RTSTR, "u", RTLONG, 33, RTSTR, "prog", RTSTR, "SYM", RTREAL, 1.0, 0);
    ASSERT_EQ(cadhost::invoke("vx:moltutil", args, &result), RTNORM);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->restype, RTT) << "numbers compare as numbers, * matches any argument";
    acutRelRb(result);
    // The answer is used up: the same call again is unanswered and gives nil.
    ASSERT_EQ(cadhost::invoke("vx:moltutil", args, &result), RTNORM);
    EXPECT_EQ(result, nullptr);
    acutRelRb(args);
    EXPECT_EQ(cadhost::unanswered_requests(), 1);
    EXPECT_TRUE(has("[no answer] (vx:moltutil \"u\" 33 \"prog\" \"SYM\" 1.0)"));

    std::vector<std::string> calls = cadhost::recorded_lisp_calls();
    // The unanswered call is recorded as well: one with 34 and two with 33.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "(vx:moltutil \"u\" 34)");
    EXPECT_EQ(cadhost::leftover_answers(), (std::vector<std::string>{"answers:3: lisp vx:openhelp \"u\" \"p\" => nil"}))
        << "vx:openhelp was never called";

    cadhost::clear_answers();
    EXPECT_FALSE(cadhost::function_defined("vx:moltutil")) << "canned functions go with their answers";
    EXPECT_TRUE(cadhost::recorded_lisp_calls().empty());
}

TEST_F(AnswersTest, FilesLoadAndMissingFilesAreReported)
{
    std::string error;
    EXPECT_FALSE(cadhost::load_answers_file("/nonexistent/ui_answers_test.txt", &error));
    EXPECT_EQ(error, "/nonexistent/ui_answers_test.txt:0: cannot read the answers file");
}

TEST_F(AnswersTest, TheUserBreakComesAtTheNthPoll)
{
    // The break is handed to the progress state, which the fixture does not reset, so this test
    // does it at both ends.
    cadhost::reset_progress();
    load("break 3\n");
    EXPECT_TRUE(cadhost::leftover_answers().empty()) << "a break is handed on at once";
    EXPECT_EQ(acedUsrBrk(), 0);
    EXPECT_EQ(acedUsrBrk(), 0);
    EXPECT_EQ(acedUsrBrk(), 1);
    EXPECT_EQ(acedUsrBrk(), 0) << "once";
    cadhost::reset_progress();
}

TEST_F(AnswersTest, ChoosersPrintTheirChoicesAndTakeTheirAnswerByTitle)
{
    load("chooser \"Select S*\" TREE\nchooser \"Select Layer\" cancel\n");
    // "Select Layer" does not match "Select S*", so the first event is passed over and stays for
    // the next chooser.
    EXPECT_EQ(cadhost::choose_from_answers("Select Layer", {"0", "V-EP"}), std::nullopt) << "cancel";
    EXPECT_TRUE(has("[Select Layer]\n  0\n  V-EP\n"));
    // The answer is returned although the list of choices is empty: it is not checked against
    // them.
    EXPECT_EQ(cadhost::choose_from_answers("Select Symbol", {}), std::optional<std::string>("TREE"));
    // Both answers are used up. The caller gets the same empty value as for a cancel; only the
    // transcript tells them apart.
    EXPECT_EQ(cadhost::choose_from_answers("Select Symbol", {}), std::nullopt);
    EXPECT_TRUE(has("[no answer] chooser Select Symbol"));
    // 40 of the 45 choices are printed and the rest are given as a count.
    std::vector<std::string> many(45, "x");
    cadhost::choose_from_answers("Many", many);
    EXPECT_TRUE(has("  ... 5 more\n"));
}

TEST_F(AnswersTest, TheColourDialogAnswersAnIndexOrNil)
{
    // Indexes from 0 to 256 are accepted. 257 and "red" are not: like cancel they give nil.
    const struct {
        const char* answer;
        int colour;  // -1: nil
    } cases[] = {{"7", 7}, {"0", 0}, {"256", 256}, {"cancel", -1}, {"257", -1}, {"red", -1}};
    for (const auto& c : cases) {
        // Each round queues one answer, and the call below takes it, so nothing is left over for
        // the next round.
        load(std::string("chooser \"Select Color\" ") + c.answer + "\n");
        resbuf* args = acutBuildList(RTSTR, "acad_colordlg", RTSHORT, 256, 0);
        resbuf* result = nullptr;
        EXPECT_EQ(acedInvoke(args, &result), RTNORM) << c.answer;
        if (c.colour < 0) {
            // Nil may arrive as no chain at all or as an RTNIL node; both are accepted.
            EXPECT_TRUE(!result || result->restype == RTNIL) << c.answer;
        } else {
            ASSERT_NE(result, nullptr) << c.answer;
            EXPECT_EQ(result->restype, RTSHORT);
            EXPECT_EQ(result->resval.rint, c.colour);
        }
        acutRelRb(args);
        acutRelRb(result);
    }
    EXPECT_TRUE(has("Select Color: red is no colour index (0-256)."));
}
