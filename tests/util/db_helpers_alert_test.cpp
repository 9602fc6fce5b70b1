// The short alert: DCL route for a short line, message box otherwise.
#include "util/db_helpers.h"

#include "cadhost/console.h"
#include "cadhost/dcl.h"
#include "cadhost/lisp.h"
#include "common/host_values.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Symbols, dialog records and the transcript belong to the host and outlive a test, so they are
// cleared before each one. A folder symbol left over would change the route an alert takes.
class DbHelpersAlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::clear_symbols();
        cadhost::clear_shown_dialogs();
        cadhost::clear_transcript();
        cadhost::set_echo(false);
    }
    void TearDown() override
    {
        cadhost::clear_symbols();
        cadhost::clear_shown_dialogs();
        cadhost::set_echo(true);
    }
    // Ends in a slash like the folder symbols it is stored in.
    static std::string support_folder() { return std::string(TEST_SOURCE_DIR) + "/platform/support/"; }
    static bool message_box_shown(const std::string& text)
    {
        // A message box shows up in the transcript as its text followed by the button that
        // answered it, so the search covers both.
        return cadhost::transcript().find("Message] " + text + " -> OK") != std::string::npos;
    }
};

}  // namespace

// Fifty characters is the longest message that takes the DCL route; the next test sends 51 to the
// message box.
TEST_F(DbHelpersAlertTest, FiftyCharactersGoToTheDclAlert)
{
    set_lisp_text("lspdir$", support_folder());
    std::string message(50, 'a');
    show_alert(message.c_str());
    ASSERT_EQ(cadhost::shown_dialogs().size(), 1u);
    const cadhost::DialogRecord& shown = cadhost::shown_dialogs()[0];
    EXPECT_EQ(shown.name, "molt_alert");
    EXPECT_EQ(shown.values.at("msg"), message);
    EXPECT_EQ(shown.status, 1);  // ended by the "ok" action
    EXPECT_FALSE(message_box_shown(message));
}

TEST_F(DbHelpersAlertTest, LongOrMultiLineMessagesGoToTheMessageBox)
{
    set_lisp_text("lspdir$", support_folder());
    std::string longMessage(51, 'b');
    show_alert(longMessage.c_str());
    EXPECT_TRUE(message_box_shown(longMessage));
    // Only nine characters long, so it is the line break alone that sends it to the message box.
    show_alert("two\nlines");
    EXPECT_TRUE(message_box_shown("two\nlines"));
    EXPECT_TRUE(cadhost::shown_dialogs().empty());
}

TEST_F(DbHelpersAlertTest, WithoutTheDclFileTheMessageBoxIsUsed)
{
    show_alert("no folder set");  // "lspdir$" nil
    EXPECT_TRUE(message_box_shown("no folder set"));
    // Now the folder is set but holds no DCL file, which must lead to the same fallback as an
    // unset folder.
    set_lisp_text("lspdir$", "/nonexistent/folder/");
    show_alert("no dcl file");
    EXPECT_TRUE(message_box_shown("no dcl file"));
    EXPECT_TRUE(cadhost::shown_dialogs().empty());
}

TEST_F(DbHelpersAlertTest, TheFamilyFolderStandsInForAnUnsetProgramFolder)
{
    // "lspdir$" stays nil after the setup, so the dialog can only have been found through this
    // second symbol.
    set_lisp_text("cc_lspdir$", support_folder());
    show_alert("from cc_lspdir$");
    ASSERT_EQ(cadhost::shown_dialogs().size(), 1u);
    EXPECT_EQ(cadhost::shown_dialogs()[0].values.at("msg"), "from cc_lspdir$");
}
