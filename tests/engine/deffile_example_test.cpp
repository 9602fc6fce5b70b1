/*
 * Reads the bundled example definition file with the companion module loaded and checks that it
 * gives no messages, the expected table and lookups, and the same text when written back. The
 * definition name, the code table and two toggles are process-wide, so the test saves the name and
 * toggles first, empties the table before and after, and restores the rest last.
 */
#include "engine/deffile.h"

#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "common/run_command.h"
#include "deffile_test_support.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DefFileExample, SurveyDefinitionsReadWithoutAWarning)
{
    cadhost::set_echo(false);
    TestFolder folder;
    const std::string savedName = DefName;
    const int savedEagle = eagle_point_toggle, savedCaice = CAiCE_toggle;
    eagle_point_toggle = CAiCE_toggle = 0;
    std::string error;
    cadhost::Module* companions = cadhost::load_module(bin_path("companions.arx"), &error);
    ASSERT_NE(companions, nullptr) << error;
    free_code_table();
    // Drops whatever the module load printed, so the empty transcript below speaks for the read
    // alone.
    cadhost::clear_transcript();

    const std::string example = source_path("examples/survey.fld");
    bounded_copy(DefName, example.c_str());
    read_definitions(0);
    EXPECT_EQ(cadhost::transcript(), "") << "no warning, no replaced or erased symbol";
    EXPECT_EQ(defs_changed, 0);
    EXPECT_EQ(num_defs, 16);
    EXPECT_EQ(code_table_consistent(), 1);

    struct Case {
        const char* text;
        const char* code;
    };
    // A number after a code does not hinder the match (EP2 finds EP), nor does a second word (BLDG
    // CLO finds BLDG), and TROAK falls to the wildcard TR*.
    const Case cases[] = {{"CURB", "CURB"}, {"EP2", "EP"},        {"BLDG CLO", "BLDG"},
                          {"FENCE", "FENCE"}, {"TREE", "TREE"},   {"TROAK", "TR*"},
                          {"MH12", "MH"},    {"IP", "IP"},        {"GUT", "GUT"}};
    for (const Case& c : cases) {
        const FieldCodeDef* d = defined(c.text);
        ASSERT_NE(d, nullptr) << c.text;
        EXPECT_STREQ(d->code, c.code);
    }
    EXPECT_STREQ(defined("BLDG")->symbol, "BLDGCOR");
    EXPECT_EQ(defined("BLDG")->tie, 1);
    EXPECT_DOUBLE_EQ(defined("FENCE")->lineSpacing, 4.0);
    // Starts at -1 so that the 0 below must come from the call.
    int created = -1;
    EXPECT_STREQ(get_default_def(&created)->symbol, "SPT4");
    EXPECT_EQ(created, 0);

    // The bundled file is in the writer's own form.
    const std::string copy = folder.file("survey.fld");
    ASSERT_EQ(write_definition_file_at(copy.c_str(), rooter), 1);
    EXPECT_EQ(read_text(copy), read_text(example));

    free_code_table();
    cadhost::unload_module(companions);
    bounded_copy(DefName, savedName.c_str());
    eagle_point_toggle = savedEagle;
    CAiCE_toggle = savedCaice;
}

}  // namespace
