// Tests that answer the module's dialogs through an answers text.
#pragma once
#include "cadhost/answers.h"
#include "cadhost/console.h"

#include <gtest/gtest.h>

#include <string>

// Replaces the queued answers by the text's.
inline void load_answer_script(const std::string& text)
{
    cadhost::clear_answers();
    std::string error;
    ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
}

// Every gesture was carried out and used, and no request went unanswered.
inline void expect_answer_script_done()
{
    EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
    EXPECT_TRUE(cadhost::leftover_answers().empty());
    EXPECT_EQ(cadhost::unanswered_requests(), 0) << cadhost::transcript();
}
