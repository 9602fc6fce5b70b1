// The command line: capture only when switched on, the transcript file, the command echo.
#include "cadhost/console.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

namespace {

// Checks that printed text reaches the in-memory transcript only while capture is on, and that an
// open transcript file receives it too. These settings outlive a single test, so the fixture
// empties the transcript before each one and afterwards closes the file and switches capture and
// echo back on and quiet off.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
    }
    void TearDown() override
    {
        // An empty path closes the file, here before the folder member is destroyed.
        cadhost::open_transcript_file("", nullptr);
        cadhost::set_transcript_capture(true);
        cadhost::set_quiet(false);
        cadhost::set_echo(true);
        cadhost::clear_transcript();
    }
    TestFolder folder;
};

}  // namespace

TEST_F(ConsoleTest, NothingIsKeptInMemoryWithoutCapture)
{
    cadhost::set_transcript_capture(false);
    acutPrintf("\n%d points", 186);
    EXPECT_EQ(cadhost::transcript(), "");
    cadhost::set_transcript_capture(true);
    // Switching capture on brings nothing back: the 186 line stays lost and only this one is kept.
    acutPrintf("\n%d points", 7);
    EXPECT_EQ(cadhost::transcript(), "\n7 points");
}

TEST_F(ConsoleTest, TranscriptFileStreamsEverythingPrinted)
{
    const std::string path = folder.file("t.txt");
    ASSERT_TRUE(cadhost::open_transcript_file(path, nullptr));
    cadhost::set_quiet(true);
    cadhost::print("one\n");
    cadhost::print_command_echo("\nCommand: _.LINE\n");
    // The file is still open, so its text must be flushed before it is read.
    cadhost::flush_console();
    EXPECT_EQ(read_text(path), "one\n\nCommand: _.LINE\n") << "the echo is left off standard output only";
    EXPECT_EQ(cadhost::transcript(), "one\n\nCommand: _.LINE\n");
    cadhost::print("two\n");
    ASSERT_TRUE(cadhost::open_transcript_file("", nullptr));
    cadhost::print("after\n");
    EXPECT_EQ(read_text(path), "one\n\nCommand: _.LINE\ntwo\n") << "closing writes out the rest";
    std::string error;
    EXPECT_FALSE(cadhost::open_transcript_file(folder.file("no/such/folder/t.txt"), &error));
    EXPECT_NE(error.find("cannot write the transcript file"), std::string::npos) << error;
}
