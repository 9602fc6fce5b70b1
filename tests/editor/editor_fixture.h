// The code-table editor under test: a fresh host, an empty code table, answers for the dialogs,
// message boxes recorded, and a program folder holding only the resource library (so alerts
// come as message boxes).
#pragma once
#include "../common/run_command.h"
#include "common/host_reset.h"
#include "common/host_values.h"
#include "common/message_boxes.h"
#include "common/test_folder.h"
#include "common/transcript.h"
#include "coordfiles/crd_loader.h"
#include "editor/code_table_driver.h"
#include "editor/editor_state.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"

#include "cadhost/answers.h"
#include "cadhost/msgbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class EditorTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::vector<std::string> boxes;
    std::string defFile;  // DefName: codes.fld in the test's folder

    void SetUp() override
    {
        start_fresh_host();
        cadhost::clear_answers();
        free_defs_and_points();
        reset_settings();
        selected_rows.clear();
        clear_cut_list();
        sort_by_layer = 0;
        defs_changed = 0;
        editor_state = 0;
        record_message_boxes(boxes);
        dir = fresh_test_folder("editor_");
        std::filesystem::create_symlink(source_path("platform/support/mtres.dll"), dir / "mtres.dll");
        set_lisp_text("lspdir$", (dir.string() + "/").c_str());
        defFile = (dir / "codes.fld").string();
        bounded_copy(DefName, defFile.c_str());
        bounded_copy(usrdir, (dir.string() + "/").c_str());
        CRDName[0] = '\0';  // the settings file goes here, not the working folder
    }
    void TearDown() override
    {
        cadhost::clear_answers();
        clear_cut_list();
        free_defs_and_points();
        cadhost::set_message_box_answerer(nullptr);
        reset_host();
        usrdir[0] = '\0';
        std::filesystem::remove_all(dir);
    }
    void answers(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(cadhost::load_answers_text(text, "answers", &error)) << error;
        record_message_boxes(boxes);  // loading answers installs its own answerer
    }
    // Every answer was used and every gesture could be carried out.
    void expect_script_done()
    {
        EXPECT_EQ(cadhost::script_failures(), 0) << cadhost::transcript();
        EXPECT_TRUE(cadhost::leftover_answers().empty()) << cadhost::transcript();
        cadhost::clear_answers();
        record_message_boxes(boxes);
    }
    // The table of the given codes in order ("@name" makes a category row); layer "L_<code>".
    static void make_table(const std::vector<std::string>& codes)
    {
        FieldCodeDef** tail = &rooter;
        for (const std::string& c : codes) {
            auto* d = new FieldCodeDef;
            if (c[0] == '@') {
                bounded_copy(d->code, "@");
                bounded_copy(d->description, c.c_str() + 1);
            } else {
                bounded_copy(d->code, c.c_str());
                bounded_copy(d->layer, ("L_" + c).c_str());
            }
            *tail = d;
            tail = &d->next;
        }
        build_def_index();
    }
    // The codes of the table in order, categories as "@name".
    static std::vector<std::string> table_codes()
    {
        std::vector<std::string> out;
        for (const FieldCodeDef* d = rooter; d; d = d->next)
            out.push_back(d->code[0] == '@' ? std::string("@") + d->description : d->code);
        return out;
    }
};
