/*
 * Checks the simulated Esc key and the status bar progress meter. Both keep their state between
 * calls, in a poll counter, a record of meter calls and the transcript, so the fixture resets them
 * around each test.
 */
#include "cadhost/console.h"
#include "cadhost/progress.h"

#include <gtest/gtest.h>

namespace {

class ProgressHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::reset_progress();
    }
    void TearDown() override { cadhost::reset_progress(); }
};

TEST_F(ProgressHostTest, BreakIsSeenOnceAtTheChosenPoll)
{
    EXPECT_EQ(acedUsrBrk(), 0) << "nobody presses Esc";
    // Polls are counted from this call, not from the start: the poll above does not count, and the
    // break comes at the third one below.
    cadhost::raise_user_break_at_poll(3);
    EXPECT_EQ(acedUsrBrk(), 0);
    EXPECT_EQ(acedUsrBrk(), 0);
    EXPECT_EQ(acedUsrBrk(), 1);
    EXPECT_EQ(acedUsrBrk(), 0) << "a key press is seen by one poll";
    // One poll before the break was set, three up to it and one after.
    EXPECT_EQ(cadhost::user_break_polls(), 5);
    cadhost::raise_user_break_at_poll(1);
    // Zero withdraws the break set on the line above.
    cadhost::raise_user_break_at_poll(0);
    EXPECT_EQ(acedUsrBrk(), 0) << "cancelled";
}

TEST_F(ProgressHostTest, MeterCallsAreRecordedAndPrintedEveryFewPercent)
{
    EXPECT_EQ(acedSetStatusBarProgressMeter("Reading points", 0, 200), 0);
    for (int pos = 0; pos <= 200; ++pos) EXPECT_EQ(acedSetStatusBarProgressMeterPos(pos), 0);
    acedRestoreStatusBar();
    const auto& calls = cadhost::progress_calls();
    // One start, 201 positions from 0 to 200, and one restore.
    ASSERT_EQ(calls.size(), 203u);
    EXPECT_EQ(calls.front().kind, cadhost::ProgressCall::Start);
    EXPECT_EQ(calls.front().label, "Reading points");
    EXPECT_EQ(calls.front().b, 200);
    EXPECT_EQ(calls[11].kind, cadhost::ProgressCall::Position);
    // Index 0 is the start and index 1 is position 0, so index 11 is position 10.
    EXPECT_EQ(calls[11].a, 10);
    EXPECT_EQ(calls.back().kind, cadhost::ProgressCall::Restore);
    const std::string& t = cadhost::transcript();
    size_t lines = 0;
    for (size_t at = t.find("Reading points "); at != std::string::npos; at = t.find("Reading points ", at + 1)) ++lines;
    EXPECT_EQ(lines, 11u) << t;  // 0%, 10% ... 100%
    EXPECT_NE(t.find("Reading points 50%"), std::string::npos);
    EXPECT_NE(t.find("Reading points 100%"), std::string::npos);
}

TEST_F(ProgressHostTest, PositionWithoutMeterOrEmptyRange)
{
    EXPECT_EQ(acedSetStatusBarProgressMeterPos(5), -1);
    // A maximum below the minimum is refused, but equal ends are allowed.
    EXPECT_EQ(acedSetStatusBarProgressMeter("x", 10, 5), -1);
    EXPECT_EQ(acedSetStatusBarProgressMeter("single", 3, 3), 0);
    // 99 is cut to the only position, 3, which prints as 100%.
    EXPECT_EQ(acedSetStatusBarProgressMeterPos(99), 0) << "clamped";
    EXPECT_NE(cadhost::transcript().find("single 100%"), std::string::npos);
}

}  // namespace
