/*
 * Exercises KeyValueFile, a store of key=value lines that looks keys up without regard to letter
 * case. Each test works in its own folder, so the files that Load reads and Save or Close writes
 * can be checked exactly. Data runs from Load, which merges a file over optional defaults, through
 * Set and Find in memory, and back to disk. An object with unsaved changes also writes when it is
 * destroyed, so some tests close an inner scope before they look at the folder.
 */
#include "util/key_value_file.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>

namespace fs = std::filesystem;

namespace {

class KeyValueFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fresh_test_folder("tarnex_kv_");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Returns a temporary, so the pointer from path(...).c_str() is valid only within the call it
    // is passed to.
    std::string path(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(KeyValueFileTest, GrowsTo16ThenDoubles)
{
    KeyValueFile kv;
    EXPECT_EQ(kv.capacity(), 0);
    // Seventeen keys go one past the first block: entries 1 and 16 both see capacity 16, and the
    // 17th forces the step to 32.
    for (int i = 0; i < 17; ++i) {
        kv.Set(("k" + std::to_string(i)).c_str(), "v", 0);
        if (i == 0 || i == 15) {
            EXPECT_EQ(kv.capacity(), 16);
        }
    }
    EXPECT_EQ(kv.capacity(), 32);
    EXPECT_EQ(kv.count(), 17);
}

TEST_F(KeyValueFileTest, KeysWithoutCase)
{
    KeyValueFile kv;
    kv.Set("zoom", "1", 0);
    ASSERT_NE(kv.Find("Zoom"), nullptr);
    EXPECT_EQ(kv.Find("ZOOM")->value, "1");
    EXPECT_EQ(kv.Find(nullptr), nullptr);
    EXPECT_EQ(kv.Find("other"), nullptr);
    kv.Set("ZOOM", "2", 0);
    EXPECT_EQ(kv.count(), 1);
    EXPECT_EQ(kv.entry(0).key, "ZOOM") << "the key takes the letter case of the last change";
    int v = 0;
    EXPECT_EQ(kv.GetInt("Zoom", &v), 1);
    EXPECT_EQ(v, 2);
    // The preset 7 shows that a missing key leaves the caller's number alone, so a default can be
    // loaded before the call.
    v = 7;
    EXPECT_EQ(kv.GetInt("none", &v), 0);
    EXPECT_EQ(v, 7);
    kv.Set("new", "x", 1);
    EXPECT_EQ(kv.Find("new"), nullptr) << "onlyExisting ignores new keys";
}

TEST_F(KeyValueFileTest, LoadWithDefaultsAndSaveBack)
{
    // Binary mode keeps the \r\n pairs as written. The second '=' in height=7=8 belongs to the
    // value, because a line is split at its first one.
    std::ofstream(path("in.ini"), std::ios::binary) << "Width=40\r\nunknown=1\r\nno equals sign\r\nheight=7=8\r\n\r\nlate=1\r\n";
    const char* const defaults[][2] = {{"width", "10"}, {"HEIGHT", "5"}, {"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
    KeyValueFile kv;
    // The last argument 1 admits only keys found in the defaults: Width and height are
    // overwritten, unknown is dropped, and a to d keep their default values.
    ASSERT_EQ(kv.Load(path("in.ini").c_str(), defaults, 6, 1), 1);
    EXPECT_EQ(kv.count(), 6) << "only the known keys";
    EXPECT_EQ(kv.Find("WIDTH")->value, "40");
    EXPECT_EQ(kv.Find("height")->value, "7=8");
    EXPECT_EQ(kv.Find("late"), nullptr) << "reading stops at the first empty line";
    EXPECT_EQ(kv.dirty(), 1);
    kv.Close();
    // The order comes from the defaults, but the key spelling comes from the file, so HEIGHT is
    // written as height.
    EXPECT_EQ(read_text(path("in.ini")), "Width=40\nheight=7=8\na=1\nb=2\nc=3\nd=4\n");
    EXPECT_FALSE(fs::exists(path("in.ini.tmp")));
    EXPECT_EQ(kv.count(), 0);
    EXPECT_STREQ(kv.path(), "");

    KeyValueFile all;
    ASSERT_EQ(all.Load(path("in.ini").c_str(), nullptr, 0, 0), 1);
    EXPECT_EQ(all.count(), 6);
    EXPECT_EQ(all.dirty(), 1) << "every value read counts as a change";
    all.Clear(0);
}

TEST_F(KeyValueFileTest, MissingFileKeepsDefaults)
{
    const char* const defaults[][2] = {{"x", "1"}};
    {
        KeyValueFile kv;
        // The result 0 reports the missing file, yet the defaults and the path are kept for the
        // later write.
        EXPECT_EQ(kv.Load(path("new.ini").c_str(), defaults, 1, 0), 0);
        EXPECT_EQ(kv.Find("x")->value, "1");
    }
    EXPECT_EQ(read_text(path("new.ini")), "x=1\n") << "the defaults are written when the object closes";
    KeyValueFile none;
    EXPECT_EQ(none.Load(nullptr, defaults, 1, 0), 1);
    EXPECT_EQ(none.Save(), 1);
}

// A path too long for the object's path field is refused, never cut: a cut path names another
// file, which the object would then write.
TEST_F(KeyValueFileTest, TooLongPathIsRefused)
{
    const char* const defaults[][2] = {{"x", "1"}};
    // The name alone has kPathSize characters, so the path is too long wherever the test folder
    // lies.
    const std::string longPath = path(std::string(kPathSize, 'k'));
    {
        KeyValueFile kv;
        EXPECT_EQ(kv.Load(longPath.c_str(), defaults, 1, 0), 0);
        EXPECT_STREQ(kv.path(), "");
        EXPECT_EQ(kv.Find("x")->value, "1") << "the defaults stay";
        kv.Set("x", "2", 0);
        EXPECT_EQ(kv.Save(), 1) << "nothing to write to";
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "no file under a cut name";
}

TEST_F(KeyValueFileTest, FailedSaveLeavesTheOldFile)
{
    std::ofstream(path("keep.ini")) << "a=1\n";
    // A folder that occupies the temporary name makes Save fail before it can replace keep.ini.
    fs::create_directories(path("keep.ini.tmp"));
    KeyValueFile kv;
    ASSERT_EQ(kv.Load(path("keep.ini").c_str(), nullptr, 0, 0), 1);
    kv.Set("a", "2", 0);
    EXPECT_EQ(kv.Save(), 0);
    EXPECT_EQ(read_text(path("keep.ini")), "a=1\n");
    EXPECT_EQ(kv.dirty(), 1);
    kv.Clear(0);
}

TEST_F(KeyValueFileTest, ReadLineIsBounded)
{
    std::ofstream(path("lines")) << "abcdef\nxy";
    FILE* f = fopen(path("lines").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[8];
    EXPECT_EQ(KeyValueFile::ReadLine(f, buf, 0), 0);
    EXPECT_EQ(KeyValueFile::ReadLine(f, buf, 1), 0);
    EXPECT_STREQ(buf, "");
    // The size includes the terminator, so 4 yields "abc". The rest of the line stays in the
    // stream for the next call, which returns "def" and consumes the newline without storing it.
    EXPECT_EQ(KeyValueFile::ReadLine(f, buf, 4), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(KeyValueFile::ReadLine(f, buf, 8), 3);
    EXPECT_STREQ(buf, "def");
    EXPECT_EQ(KeyValueFile::ReadLine(f, buf, 3), 2);
    EXPECT_STREQ(buf, "xy");
    EXPECT_EQ(KeyValueFile::ReadLine(f, buf, 8), 0);
    fclose(f);
}

}  // namespace
