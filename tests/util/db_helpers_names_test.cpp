// Layer names, record paths, Xrecord type codes and the version number.
#include "util/db_helpers.h"

#include "cadhost/codepage.h"
#include "cadhost/sysvar.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

// An expected 1 means invalid and 0 valid. A null trimmed entry means that only the verdict is
// checked, not what the call leaves in the buffer.
TEST(DbHelpersNamesTest, InvalidLayerName)
{
    struct Case { const char* name; int expected; const char* trimmed; };
    const Case cases[] = {
        {"A<B", 1, "A<B"},
        {"   ", 1, ""},
        {"", 1, ""},
        {"  Fence  ", 0, "Fence"},
        {"CURB-TOP_2", 0, "CURB-TOP_2"},
        {"A>B", 1, nullptr}, {"A/B", 1, nullptr}, {"A\\B", 1, nullptr}, {"A\"B", 1, nullptr},
        {"A:B", 1, nullptr}, {"A?B", 1, nullptr}, {"A|B", 1, nullptr}, {"A,B", 1, nullptr},
        {"A=B", 1, nullptr}, {"A`B", 1, nullptr}, {"A~B", 1, nullptr}, {"A*B", 1, nullptr},
        {"A B", 0, "A B"},  // an inner blank is allowed
        {"\tTAB", 0, "\tTAB"},  // mode 0 trims blanks only at the front
    };
    for (const Case& c : cases) {
        char name[64];
        // The call trims the name in place, so each case works on a copy; the table holds
        // literals, which must not be written to.
        std::strcpy(name, c.name);
        EXPECT_EQ(invalid_layer_name(name), c.expected) << c.name;
        if (c.trimmed != nullptr) {
            EXPECT_STREQ(name, c.trimmed);
        }
    }
    EXPECT_EQ(invalid_layer_name(nullptr), 1);
}

// Outer blanks are trimmed and each forbidden character becomes one underscore. The second name
// has 13 forbidden characters between blanks and comes out as 13 underscores.
TEST(DbHelpersNamesTest, FixLayerName)
{
    char name[64] = "A:B*C";
    EXPECT_EQ(fix_layer_name(name), 1);
    EXPECT_STREQ(name, "A_B_C");
    std::strcpy(name, "  <>/\\\":?|,=`~*  ");
    EXPECT_EQ(fix_layer_name(name), 1);
    EXPECT_STREQ(name, "_____________");
    EXPECT_EQ(invalid_layer_name(name), 0);
    std::strcpy(name, "   ");
    // Nothing is left of a name of blanks, so there is nothing to mend: the result is 0 and the
    // buffer is empty, not filled with underscores.
    EXPECT_EQ(fix_layer_name(name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(fix_layer_name(nullptr), 0);
}

// The path is split at its last backslash, which goes to neither part. "CrdFiles\3\name" thus
// gives "CrdFiles\3" and "name", and a path without a backslash is all name.
TEST(DbHelpersNamesTest, SplitDictionaryPath)
{
    struct Case { const char* path; const char* folder; const char* name; };
    const Case cases[] = {
        {"CrdFiles\\3\\name", "CrdFiles\\3", "name"},
        {"A\\b", "A", "b"},
        {"A\\", "A", ""},
        {"\\b", "", "b"},
        {"plain", "", "plain"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Both buffers start as "x", so a case that expects an empty part fails if the call merely
        // leaves that buffer alone.
        char folder[kDictPathSize] = "x", name[kDictPathSize] = "x";
        split_dictionary_path(c.path, folder, name);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
    char name[kDictPathSize];
    // Either output may be null when the caller wants just the other part.
    split_dictionary_path("A\\B\\c", nullptr, name);
    EXPECT_STREQ(name, "c");
    char folder[kDictPathSize];
    split_dictionary_path("A\\B\\c", folder, nullptr);
    EXPECT_STREQ(folder, "A\\B");
}

// Each part is cut on its own to kDictPathSize - 1 characters, which leaves room for the closing
// zero. An overlong folder doesn't spoil the name.
TEST(DbHelpersNamesTest, SplitDictionaryPathCutsOverlongParts)
{
    std::string longFolder(kDictPathSize + 20, 'f');
    std::string path = longFolder + "\\" + std::string(kDictPathSize + 5, 'n');
    char folder[kDictPathSize], name[kDictPathSize];
    split_dictionary_path(path.c_str(), folder, name);
    EXPECT_EQ(std::strlen(folder), static_cast<size_t>(kDictPathSize - 1));
    EXPECT_EQ(std::strlen(name), static_cast<size_t>(kDictPathSize - 1));
}

// Result type codes become DXF group codes in place. Short and long both turn into 70, both kinds
// of point into 10, and a code that is already a group code, such as 1000, stays.
TEST(DbHelpersNamesTest, RbTypesToDxf)
{
    ads_point p = {1, 2, 3};
    ads_name n = {4, 5};
    resbuf* chain = acutBuildList(RTSTR, "a", RTREAL, 1.5, RTSHORT, 3, RTLONG, 70000, RTPOINT, p, RT3DPOINT, p,
                                  RTENAME, n, 1000, "x", 0);
    rb_types_to_dxf(chain);
    const short expected[] = {1, 40, 70, 70, 10, 10, 330, 1000};
    int i = 0;
    for (resbuf* rb = chain; rb != nullptr; rb = rb->rbnext) EXPECT_EQ(rb->restype, expected[i++]);
    EXPECT_EQ(i, 8);
    EXPECT_STREQ(chain->resval.rstring, "a");  // values untouched
    acutRelRb(chain);
    rb_types_to_dxf(nullptr);
}

// The number is read from the front of ACADVER and the rest is ignored, so "17.2s" gives 17.2. The
// variables are reset at both ends because no fixture does it for this test.
TEST(DbHelpersNamesTest, AcadverNumber)
{
    cadhost::reset_sysvars();
    EXPECT_DOUBLE_EQ(get_acadver_number(), 15.06);
    resbuf rb{};
    rb.restype = RTSTR;
    rb.resval.rstring = const_cast<char*>("17.2s (LMS Tech)");
    cadhost::force_sysvar("ACADVER", rb);
    EXPECT_DOUBLE_EQ(get_acadver_number(), 17.2);
    cadhost::reset_sysvars();
}

// The code page is shared by the whole process. The first check counts on the Western page being
// in force, and the last line puts 1252 back for the tests that follow.
TEST(DbHelpersNamesTest, AnsiCharsetFollowsTheCodePage)
{
    EXPECT_EQ(get_ansi_charset(), ANSI_CHARSET);
    cadhost::set_ansi_code_page(1251);
    EXPECT_EQ(get_ansi_charset(), RUSSIAN_CHARSET);
    cadhost::set_ansi_code_page(65001);  // no character set of its own
    EXPECT_EQ(get_ansi_charset(), DEFAULT_CHARSET);
    cadhost::set_ansi_code_page(1252);
}
