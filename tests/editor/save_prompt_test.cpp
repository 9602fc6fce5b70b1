// The save prompt before a changed code table is replaced.
#include "editor/save_prompt.h"

#include "editor_fixture.h"
#include "common/text_file.h"
#include "dialogs/pop_dialog.h"
#include "editor/code_table_driver.h"
#include "editor/editor_commands.h"
#include "editor/main_dialog.h"
#include "engine/deffile.h"

namespace {

// Both fixed contents matter: the old text makes any write to the definition file visible, and a
// table of just A and B makes a changed row easy to tell apart.
class SavePrompt : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        make_table({"A", "B"});
        write_text(defFile, "old contents\r\n");
    }
};

TEST_F(SavePrompt, SaveWritesTheFileAndTheMainDialogSaysSo)
{
    PopDialog* main = build_main_dialog();
    defs_changed = 1;
    answers("dialog \"CRD To Field Code Definitions\" has txt1\n"
            "expect tile txt1 \"The current field code definition file has been changed.\"\n"
            "expect tile txt2 \"Do you want to save the changes?\"\nclick save\nexpect done 11\n");
    EXPECT_EQ(ask_save_definitions(main), kSavePromptSave);
    qlString message;
    main->GetTileString("message", &message);
    EXPECT_EQ(std::string(message.buffer), "Saved " + defFile);
    // rfind with start 0 can match at position 0 and nowhere else, so this asks whether the file
    // begins with the header.
    EXPECT_EQ(read_text(defFile).rfind(kDefFileHeader, 0), 0u);
    EXPECT_EQ(defs_changed, 0);
    delete main;
    expect_script_done();
}

TEST_F(SavePrompt, NoOrClosingWritesNothing)
{
    defs_changed = 1;
    answers("dialog \"CRD To Field Code Definitions\"\nclick no\n");
    EXPECT_EQ(ask_save_definitions(nullptr), kSavePromptNo);
    // The script ends at the No answer, so the second call below meets the prompt with no answer
    // left.
    expect_script_done();
    // Esc and the close box have no target: unanswered, the prompt closes without saving.
    EXPECT_EQ(ask_save_definitions(nullptr), 0);
    EXPECT_EQ(read_text(defFile), "old contents\r\n");
    EXPECT_EQ(defs_changed, 1);
}

TEST_F(SavePrompt, RereadingAChangedTableAsksFirstAndSavesWithoutAMessage)
{
    defs_changed = 1;
    // Row 1 holds B, as rows count from 0. The edit exists in memory alone, while the file still
    // says "old contents", so CHANGED can come back from the reread just when the save ran before
    // it.
    bounded_copy(def_at_row(1)->code, "CHANGED");
    answers("dialog \"CRD To Field Code Definitions\"\nclick save\n");
    read_definitions(0);
    expect_script_done();
    EXPECT_EQ(editor_state, kSavePromptSave);
    EXPECT_EQ(table_codes(), (std::vector<std::string>{"A", "CHANGED"})) << "saved first, then read again";
    EXPECT_FALSE(printed("Saved"));
}

}  // namespace
