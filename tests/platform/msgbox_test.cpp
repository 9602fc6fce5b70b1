/*
 * Checks which button MessageBoxA returns, with and without an answerer, and the transcript line
 * it leaves.
 */
#include "cadhost/console.h"
#include "cadhost/msgbox.h"

#include <gtest/gtest.h>

TEST(MessageBoxTest, DefaultButtonsAndTranscript)
{
    cadhost::set_echo(false);
    cadhost::clear_transcript();
    EXPECT_EQ(MessageBoxA(nullptr, "Saved.", "Tarnex Message", MB_OK | MB_TASKMODAL), IDOK);
    EXPECT_NE(cadhost::transcript().find("[Tarnex Message] Saved. -> OK"), std::string::npos);
    EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_YESNO), IDYES);
    // MB_DEFBUTTON3 picks the third of Yes, No, Cancel.
    EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    cadhost::set_message_box_answerer([](const std::string&, const std::string&, UINT) { return IDNO; });
    EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_YESNO), IDNO);
    // The answerer outlives the test, so it is removed here.
    cadhost::set_message_box_answerer(nullptr);
}
