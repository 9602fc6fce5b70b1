// A dialog under test, with the answers, the transcript and the input queue reset around it.
#pragma once
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "dialogs/pop_dialog.h"
#include "common/transcript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct ActionCall {
    std::string key;
    int reason;
};

// Every test action appends its call here.
inline std::vector<ActionCall>& action_calls()
{
    // A local static of an inline function is one list for the whole test program, so calls pile
    // up until a fixture's SetUp clears them.
    static std::vector<ActionCall> calls;
    return calls;
}

inline int record_action(CWnd*, char* key, int reason)
{
    // The key is copied into a string, so the record outlives the dialog that passed the pointer.
    action_calls().push_back({key, reason});
    return 0;
}

inline int ok_action(CWnd* dialog, char* key, int reason)
{
    record_action(dialog, key, reason);
    DialogOf(dialog)->DoneDialog(1);
    return 0;
}

class DialogTest : public ::testing::Test {
protected:
    PopDialog* dlg = nullptr;

    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_answers();
        cadhost::clear_message_queue();
        action_calls().clear();
        delete dlg;
        dlg = new PopDialog(nullptr, nullptr);
        ASSERT_EQ(dlg->Create(0, 0, 0, 1, 0, 0, 1), 1);
        dlg->SetWindowTextA("Test Dialog");
    }
    void TearDown() override
    {
        // After run() the pointer is null and nothing is deleted here; otherwise the dialog still
        // belongs to the fixture.
        delete dlg;
        dlg = nullptr;
        cadhost::clear_answers();
        cadhost::clear_message_queue();
    }
    void answers(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
    }
    // Runs the dialog (deleted afterwards) and returns its done code.
    int run()
    {
        PopDialog* d = dlg;
        // Given up before the call, because TearDown would otherwise delete the dialog a second
        // time.
        dlg = nullptr;
        return RunPopDialog(d, true);
    }
    // Rectangle of a tile in the client coordinates of the dialog. An unknown key gives a
    // rectangle of zeros.
    RECT place(const char* key)
    {
        RECT r{};
        CWnd* c = dlg->GetTileWindow(key);
        if (!c) return r;
        c->GetWindowRect(&r);
        dlg->ScreenToClient(&r);
        return r;
    }
};
