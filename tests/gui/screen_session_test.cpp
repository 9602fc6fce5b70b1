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
constexpr const char kNewLayer[] = "V-FENCE-NEW";
constexpr int kLinetypeEditId = 2060;  // the Edit dialog's linetype name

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

class ScreenSessionTest : public ::testing::Test {
protected:
    fs::path dir;
    std::unique_ptr<XServer> server;

    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool", "xwd"})
            if (!have_program(program)) GTEST_SKIP() << program << " is not installed (bash scripts/setup.sh tests)";
        server = std::make_unique<XServer>();
        ASSERT_TRUE(server->ok()) << server->error();
        dir = fresh_test_folder("screen_session_");
        for (const char* f : {"site.crd", "survey.fld", "fld2tnx.ini"})
            fs::copy_file(source_path(std::string("examples/") + f), dir / f);
        fs::create_symlink(source_path("platform/support/mtres.dll"), dir / "mtres.dll");
        std::ofstream lsp(dir / "run.lsp");
        lsp << "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
            << "(setq crdfile \"site.crd\" linkon1 0)\n"
            << "(vx:tarnex \"./\" 1 \"./\" \"./\" \"./\" 1.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" 0.1 1.0 0.0 "
               "\"site.crd\" 0)\n";
    }
    void TearDown() override
    {
        if (!dir.empty() && !HasFailure()) fs::remove_all(dir);
    }

    std::string arguments(const std::string& more = "") const
    {
        return "--gui --dialog-pictures pictures --module " + bin_path("tarnex.arx") + " --module " +
               bin_path("companions.arx") + " --save out.dxf " + more + " run.lsp";
    }

    // The screenshot of the window equals the window model's last picture of that dialog.
    void expect_screen_shows_picture(ScreenSession& s, const MapWindow& w, const std::string& name)
    {
        const std::string shot = (dir / (name + ".xwd")).string();
        ASSERT_TRUE(s.capture(w, shot));
        const std::string last = s.last_picture(w.title);
        ASSERT_FALSE(last.empty()) << "no picture of " << w.title;
        Image screen, picture;
        std::string error;
        ASSERT_TRUE(read_xwd(shot, &screen, &error)) << error;
        ASSERT_TRUE(read_png(last, &picture, &error)) << error;
        write_ppm(screen, (dir / (name + ".ppm")).string());
        ASSERT_EQ(screen.width, picture.width) << last;
        ASSERT_EQ(screen.height, picture.height) << last;
        int differing = 0;
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x) differing += screen.at(x, y) != picture.at(x, y);
        EXPECT_EQ(differing, 0) << name << ": pixels of the screen that differ from " << last;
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
