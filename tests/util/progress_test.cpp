/*
 * Drives the sticky break flag and the progress meter against the simulated host. The host reports
 * a key press at a chosen poll, counts its polls and records meter calls, so each test calls the
 * util functions and then reads what the host saw. The fixture resets the flag and the host record
 * around each test.
 */
#include "util/progress.h"

#include "cadhost/console.h"
#include "cadhost/progress.h"

#include <gtest/gtest.h>

namespace {

class UserBreakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::reset_progress();
        clear_user_break();
    }
    void TearDown() override
    {
        clear_user_break();
        cadhost::reset_progress();
    }
};

TEST_F(UserBreakTest, BreakIsStickyUntilCleared)
{
    // The press comes at the second poll: the first call gives 0, the second a positive value, and
    // the five after it must answer from the flag alone.
    cadhost::raise_user_break_at_poll(2);
    EXPECT_EQ(user_break(), 0);
    EXPECT_GT(user_break(), 0);
    int polls = cadhost::user_break_polls();
    for (int i = 0; i < 5; ++i) EXPECT_GT(user_break(), 0);
    EXPECT_EQ(cadhost::user_break_polls(), polls) << "no polling while the flag is set";
    clear_user_break();
    EXPECT_EQ(user_break(), 0);
    EXPECT_EQ(cadhost::user_break_polls(), polls + 1);
}

TEST_F(UserBreakTest, SetWithoutKeyPress)
{
    set_user_break();
    EXPECT_EQ(user_break(), 1);
    EXPECT_EQ(cadhost::user_break_polls(), 0);
}

TEST_F(UserBreakTest, MeterCallsReachTheHost)
{
    progress_meter_start("Drawing points", 0, 10);
    progress_meter_pos(4);
    progress_meter_end();
    const auto& calls = cadhost::progress_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, cadhost::ProgressCall::Start);
    EXPECT_EQ(calls[0].label, "Drawing points");
    EXPECT_EQ(calls[0].a, 0);
    EXPECT_EQ(calls[0].b, 10);
    EXPECT_EQ(calls[1].kind, cadhost::ProgressCall::Position);
    EXPECT_EQ(calls[1].a, 4);
    EXPECT_EQ(calls[2].kind, cadhost::ProgressCall::Restore);
}

}  // namespace
