// A surveyor at the screen: cadhost shows the code-table editor on an X server of the test's own
// (Xvfb) and takes the mouse and the keys (sent with xdotool). The session edits FENCE of the
// example table, saves it and draws; the windows on the screen are the painter's pictures.
#include "screen_fixture.h"

#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr const char kDrawOptions[] = "Draw Field to Tarnex";
constexpr const char kCodeTable[] = "Field to Tarnex";
constexpr const char kEdit[] = "Edit Field Code Definition";
constexpr const char kLinetypes[] = "Choose Linetype";
constexpr const char kSearch[] = "Search Code Definition";
constexpr const char kNewLayer[] = "V-FENCE-NEW";
// Control ids of the dialogs' tiles.
constexpr int kEditCodesId = 2044;     // Draw Options: "&Edit Codes/Points"
constexpr int kSearchId = 2039;        // code table: "Searc&h..."
constexpr int kEditCodeId = 2033;      // code table: "&Edit..."
constexpr int kCodeEditId = 2027;      // Edit dialog: the code
constexpr int kLayerEditId = 2040;     // Edit dialog: the main layer
constexpr int kLinetypeEditId = 2060;  // Edit dialog: the linetype name
constexpr int kSetLinetypeId = 2061;   // Edit dialog: "Set L&inetype"
constexpr int kNextId = 2045;          // Choose Linetype: "&Next"

std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '|')) fields.push_back(field);
    return fields;
}

// The fields of the table's line of a code.
std::vector<std::string> definition_of(const fs::path& fld, const std::string& code)
{
    std::istringstream in(read_text(fld.string()));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(code + "|", 0) == 0) return fields_of(line);
    return {};
}

// Entities of the saved drawing on the layer (ENTITIES section only).
int entities_on_layer(const fs::path& dxf, const std::string& layer)
{
    std::ifstream in(dxf);
    auto trimmed = [](std::string t) {
        while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
        t.erase(0, t.find_first_not_of(' '));
        return t;
    };
    std::string code, value;
    bool inEntities = false;
    int count = 0;
    while (std::getline(in, code) && std::getline(in, value)) {
        code = trimmed(code);
        value = trimmed(value);
        if (code == "2" && (value == "ENTITIES" || value == "BLOCKS")) inEntities = value == "ENTITIES";
        if (inEntities && code == "8" && value == layer) ++count;
    }
    return count;
}

bool has_text(const MapWindow& w, const std::string& kind, const std::string& text)
{
    for (const MapControl& c : w.controls)
        if (c.kind == kind && c.text == text) return true;
    return false;
}

class ScreenSessionTest : public XServerTest {
protected:
    void SetUp() override
    {
        StartServer("screen_session_");
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* f : {"site.crd", "survey.fld", "fld2tnx.ini"})
            fs::copy_file(source_path(std::string("examples/") + f), dir / f);
        fs::create_symlink(source_path("platform/support/mtres.dll"), dir / "mtres.dll");
        std::ofstream lsp(dir / "run.lsp");
        lsp << "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
            << "(setq crdfile \"site.crd\" linkon1 0)\n"
            << "(vx:tarnex \"./\" 1 \"./\" \"./\" \"./\" 1.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" 0.1 1.0 0.0 "
               "\"site.crd\" 0)\n";
    }

    std::string arguments(const std::string& more = "") const
    {
        return "--gui --dialog-pictures pictures --module " + bin_path("tarnex.arx") + " --module " +
               bin_path("companions.arx") + " --save out.dxf " + more + " run.lsp";
    }

    // The screenshot of the window equals the window model's last picture of that dialog.
    void expect_screen_shows_picture(ScreenSession& s, const MapWindow& w, const std::string& name)
    {
        ::expect_screen_shows_picture(s, w, dir, name);
    }

    void expect_fence_edited(ScreenSession& s, const std::string& linetype)
    {
        EXPECT_EQ(s.finish(), 0) << s.output();
        const std::vector<std::string> was = definition_of(source_path("examples/survey.fld"), "FENCE");
        const std::vector<std::string> now = definition_of(dir / "survey.fld", "FENCE");
        ASSERT_EQ(now.size(), was.size()) << s.output();
        EXPECT_EQ(now[4], kNewLayer);
        EXPECT_EQ(now[7], linetype);
        for (size_t i = 0; i < now.size(); ++i) {
            if (i != 4 && i != 7) {
                EXPECT_EQ(now[i], was[i]) << "field " << i;
            }
        }
        EXPECT_NE(now, was);
        EXPECT_GT(entities_on_layer(dir / "out.dxf", kNewLayer), 0) << s.output();
        EXPECT_EQ(entities_on_layer(dir / "out.dxf", "V-FENCE"), 0);
    }
};

}  // namespace

// With the mouse: the Draw Options open the code table, a double click on FENCE opens the Edit
// dialog, the layer is typed, a linetype picked from the third page, OK, Save, Draw, OK.
TEST_F(ScreenSessionTest, MouseEditsSavesAndDraws)
{
    ScreenSession s(server->display(), dir, arguments());
    MapWindow options = s.wait_for(kDrawOptions);
    ASSERT_FALSE(HasFailure());
    const MapControl* edit = options.by_text("&Edit Codes/Points");
    ASSERT_TRUE(edit);
    s.click(options, *edit);

    MapWindow table = s.wait_for(kCodeTable);
    ASSERT_FALSE(HasFailure());
    expect_screen_shows_picture(s, table, "code-table");
    const MapControl* list = table.by_kind("listview");
    ASSERT_TRUE(list && list->lines.size() > 6);
    s.click(table, (list->lines[6][1] + list->lines[6][3]) / 2, (list->lines[6][2] + list->lines[6][4]) / 2, 2);

    MapWindow dialog = s.wait_for(kEdit);
    ASSERT_FALSE(HasFailure());
    expect_screen_shows_picture(s, dialog, "edit-dialog");
    const MapControl* layer = dialog.by_text("V-FENCE");
    ASSERT_TRUE(layer);
    s.click(dialog, *layer);
    s.key("BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    s.type(kNewLayer);
    dialog = s.wait_for(kEdit, [](const MapWindow& w) { return has_text(w, "edit", kNewLayer); });
    ASSERT_FALSE(HasFailure());

    const MapControl* linetypeButton = dialog.by_text("Set L&inetype");
    ASSERT_TRUE(linetypeButton);
    s.click(dialog, *linetypeButton);
    // Page by page: each Next shows other pictures.
    MapWindow pictures = s.wait_for(kLinetypes);
    ASSERT_FALSE(HasFailure());
    for (int page = 0; page < 2; ++page) {
        const std::string before = s.last_picture(kLinetypes);
        const MapControl* next = pictures.by_text("&Next");
        ASSERT_TRUE(next);
        s.click(pictures, *next);
        pictures = s.wait_for(kLinetypes, [&](const MapWindow&) { return s.last_picture(kLinetypes) != before; });
        ASSERT_FALSE(HasFailure());
    }
    expect_screen_shows_picture(s, pictures, "linetypes");
    const MapControl* second = pictures.by_text("Linetype", 1);
    ASSERT_TRUE(second);
    s.click(pictures, *second);
    ASSERT_TRUE(s.wait_gone(kLinetypes));

    dialog = s.wait_for(kEdit);
    ASSERT_FALSE(HasFailure());
    const MapControl* linetype = dialog.by_id(kLinetypeEditId);
    ASSERT_TRUE(linetype);
    const std::string picked = linetype->text;
    EXPECT_NE(picked, "fence");
    s.click(dialog, *dialog.by_text("&OK"));
    ASSERT_TRUE(s.wait_gone(kEdit));
    table = s.wait_for(kCodeTable);
    s.click(table, *table.by_text("&Save"));
    table = s.wait_for(kCodeTable, [](const MapWindow& w) { return w.by_text("Saved survey.fld") != nullptr; });
    ASSERT_FALSE(HasFailure());
    s.click(table, *table.by_text("&Draw..."));
    options = s.wait_for(kDrawOptions);
    ASSERT_FALSE(HasFailure());
    s.click(options, *options.by_text("&OK"));
    expect_fence_edited(s, picked);
}

// The same without the mouse: Tab moves the focus through the dialogs' stops in order, Space
// (and Enter) press a button, typing replaces the text of an edit reached with Tab, Enter in an
// edit runs its action and never closes the dialog (the search moves on to OK; the Edit dialog
// stays), Esc cancels the linetype pictures.
TEST_F(ScreenSessionTest, KeyboardOnly)
{
    ScreenSession s(server->display(), dir, arguments());
    MapWindow options = s.tab_to(kDrawOptions, kEditCodesId);
    ASSERT_FALSE(HasFailure());
    s.key("Return");  // Enter on a button presses it

    // The list is no tab stop: Search finds the code, Enter in its edit ends the search.
    MapWindow table = s.tab_to(kCodeTable, kSearchId);
    ASSERT_FALSE(HasFailure());
    s.key("space");
    s.wait_for(kSearch);
    ASSERT_FALSE(HasFailure());
    s.type("FENCE");
    s.wait_for(kSearch, [](const MapWindow& w) { return has_text(w, "edit", "FENCE"); });
    // Enter in the edit moves on to OK and leaves the dialog open; Enter on OK presses it.
    s.key("Return");
    MapWindow search = s.wait_for(kSearch, [](const MapWindow& w) {
        return w.by_text("&OK") && w.focus == w.by_text("&OK")->id;
    });
    ASSERT_FALSE(HasFailure());
    s.key("Return");
    ASSERT_TRUE(s.wait_gone(kSearch));
    table = s.tab_to(kCodeTable, kEditCodeId);
    ASSERT_FALSE(HasFailure());
    s.key("space");

    MapWindow dialog = s.tab_to(kEdit, kLayerEditId);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dialog.by_id(kCodeEditId));
    EXPECT_EQ(dialog.by_id(kCodeEditId)->text, "FENCE") << "the search chose FENCE";
    s.type(kNewLayer);
    s.key("Return");
    dialog = s.wait_for(kEdit, [](const MapWindow& w) { return has_text(w, "edit", kNewLayer); });
    ASSERT_FALSE(HasFailure());

    // Esc on the pictures cancels them: the linetype stays.
    dialog = s.tab_to(kEdit, kSetLinetypeId);
    ASSERT_FALSE(HasFailure());
    s.key("space");
    s.wait_for(kLinetypes);
    ASSERT_FALSE(HasFailure());
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(kLinetypes));
    dialog = s.wait_for(kEdit);
    ASSERT_TRUE(dialog.by_id(kLinetypeEditId));
    EXPECT_EQ(dialog.by_id(kLinetypeEditId)->text, "fence");

    // Page by page with Space on Next, then the second picture of the page.
    dialog = s.tab_to(kEdit, kSetLinetypeId);
    ASSERT_FALSE(HasFailure());
    s.key("space");
    MapWindow pictures = s.tab_to(kLinetypes, kNextId);
    ASSERT_FALSE(HasFailure());
    for (int page = 0; page < 2; ++page) {
        const std::string before = s.last_picture(kLinetypes);
        s.key("space");
        pictures = s.wait_for(kLinetypes, [&](const MapWindow&) { return s.last_picture(kLinetypes) != before; });
        ASSERT_FALSE(HasFailure());
    }
    pictures = s.tab_to(kLinetypes, pictures.by_text("Linetype", 1)->id);
    ASSERT_FALSE(HasFailure());
    s.key("space");
    ASSERT_TRUE(s.wait_gone(kLinetypes));
    dialog = s.wait_for(kEdit);
    ASSERT_TRUE(dialog.by_id(kLinetypeEditId));
    const std::string picked = dialog.by_id(kLinetypeEditId)->text;
    EXPECT_NE(picked, "fence");

    dialog = s.tab_to(kEdit, dialog.by_text("&OK")->id);
    ASSERT_FALSE(HasFailure());
    s.key("space");
    ASSERT_TRUE(s.wait_gone(kEdit));
    table = s.tab_to(kCodeTable, table.by_text("&Save")->id);
    ASSERT_FALSE(HasFailure());
    s.key("space");
    s.wait_for(kCodeTable, [](const MapWindow& w) { return w.by_text("Saved survey.fld") != nullptr; });
    table = s.tab_to(kCodeTable, table.by_text("&Draw...")->id);
    ASSERT_FALSE(HasFailure());
    s.key("space");
    options = s.tab_to(kDrawOptions, options.by_text("&OK")->id);
    ASSERT_FALSE(HasFailure());
    s.key("space");
    expect_fence_edited(s, picked);
}

// The answers file goes first and the screen takes over after its last event: the file opens the
// Edit dialog of FENCE, Esc on the screen cancels it, Draw and OK draw the table unchanged.
TEST_F(ScreenSessionTest, AnswersFirstThenTheScreen)
{
    write_text((dir / "answers.txt").string(), "dialog \"Draw Field to Tarnex\"\nclick edit\n"
                                               "dialog \"Field to Tarnex\"\ndclick list_box 6\n");
    ScreenSession s(server->display(), dir, arguments("--answers answers.txt"));
    MapWindow dialog = s.wait_for(kEdit);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dialog.by_id(kCodeEditId));
    EXPECT_EQ(dialog.by_id(kCodeEditId)->text, "FENCE");
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(kEdit));
    MapWindow table = s.wait_for(kCodeTable);
    ASSERT_FALSE(HasFailure());
    s.click(table, *table.by_text("&Draw..."));
    MapWindow options = s.wait_for(kDrawOptions);
    ASSERT_FALSE(HasFailure());
    s.click(options, *options.by_text("&OK"));
    EXPECT_EQ(s.finish(), 0) << s.output();
    EXPECT_EQ(s.output().find("[no answer]"), std::string::npos) << s.output();
    EXPECT_EQ(read_text((dir / "survey.fld").string()), read_text(source_path("examples/survey.fld")));
    EXPECT_GT(entities_on_layer(dir / "out.dxf", "V-FENCE"), 0) << s.output();
}
