// The host's own windows on the screen of a test's X server: message boxes, file dialogs, the
// docked inspector, drop-down lists opened with the mouse and the keys, and windows dragged by
// their captions.
#include "screen_fixture.h"

#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr const char kEdit[] = "Edit Field Code Definition";
constexpr const char kInspector[] = "Field to Tarnex Inspector";

bool has_text(const MapWindow& w, const std::string& text) { return w.by_text(text) != nullptr; }

// The open list of a drop-down list: the window without a title that holds a list box.
bool is_open_list(const MapWindow& w) { return w.title.empty() && w.by_kind("listbox"); }

std::optional<MapWindow> open_list(const std::vector<MapWindow>& windows)
{
    for (const MapWindow& w : windows)
        if (is_open_list(w)) return w;
    return std::nullopt;
}

class HostWindowsTest : public XServerTest {
protected:
    void SetUp() override { StartServer("host_windows_"); }

    std::string arguments(const std::string& module, const std::string& more = "") const
    {
        return "--gui --dialog-pictures pictures --module " + bin_path(module) + " " + more + " run.lsp";
    }

    void copy_example()
    {
        for (const char* f : {"site.crd", "survey.fld", "fld2tnx.ini"})
            fs::copy_file(source_path(std::string("examples/") + f), dir / f);
        fs::create_symlink(source_path("platform/support/mtres.dll"), dir / "mtres.dll");
    }
};

const char kTarnexArguments[] = "\"./\" 1 \"./\" \"./\" \"./\" 1.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" 0.1 1.0 0.0 "
                                "\"site.crd\"";

}  // namespace

// Each box is a window with its text and buttons; the mouse, Enter, Esc, Tab, Space and the close
// box answer it as a message box does (Esc does nothing on a Yes/No box).
TEST_F(HostWindowsTest, MessageBoxesAnswerTheMouseAndTheKeys)
{
    struct Case {
        const char* caption;
        int type;
        const char* click;  // a button's text, "close" for the close box, or null
        const char* keys;
        const char* answer;
    };
    const Case cases[] = {
        {"Box one", 4, "&No", nullptr, "No"},                   // Yes/No, clicked
        {"Box two", 3 | 0x100, nullptr, "Return", "No"},        // Yes/No/Cancel, second default: Enter
        {"Box three", 1, nullptr, "Escape", "Cancel"},          // OK/Cancel: Esc
        {"Box four", 4, nullptr, "Escape Tab Return", "No"},    // Yes/No: Esc nothing, Tab to No
        {"Box five", 0, "close", nullptr, "OK"},                // OK alone: the close box
        {"Box six", 5, nullptr, "Tab space", "Cancel"},         // Retry/Cancel: Space on Cancel
    };
    {
        std::ofstream lsp(dir / "run.lsp");
        for (const Case& c : cases)
            lsp << "(print (test:msgbox \"Replace the file?\\nIt is there.\" \"" << c.caption << "\" " << c.type << "))\n";
    }
    ScreenSession s(server->display(), dir, arguments("ask.arx"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        MapWindow box = s.wait_for(c.caption);
        ASSERT_FALSE(HasFailure());
        EXPECT_TRUE(has_text(box, "Replace the file?") && has_text(box, "It is there.")) << "the text line by line";
        if (&c == &cases[0]) expect_screen_shows_picture(s, box, dir, "message-box");
        if (c.click && std::string(c.click) == "close") {
            s.click(box, box.width - 12, 9);
        } else if (c.click) {
            ASSERT_TRUE(box.by_text(c.click));
            s.click(box, *box.by_text(c.click));
        } else {
            s.key(c.keys);
        }
        ASSERT_TRUE(s.wait_gone(c.caption));
    }
    EXPECT_EQ(s.finish(), 0) << s.output();
    const std::string out = s.output();
    size_t at = 0;
    for (const Case& c : cases) {
        const std::string line = std::string("[") + c.caption + "] Replace the file?\nIt is there. -> " + c.answer;
        at = out.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << "\n" << out;
        if (at == std::string::npos) break;
    }
}

// The file dialog lists the folder; a double click enters a folder and picks a file, a typed name
// gets the extension, a file to replace asks first, a missing file is said in a box, and the
// keyboard moves through the list.
TEST_F(HostWindowsTest, FileDialogsListTheFolder)
{
    fs::create_directories(dir / "files" / "sub");
    for (const char* f : {"files/a.dxf", "files/notes.txt", "files/sub/b.dxf"}) write_text((dir / f).string(), "0\nEOF\n");
    {
        std::ofstream lsp(dir / "run.lsp");
        lsp << "(print (c:getfiled \"\" \"Open Drawing\" \"files/\" \"dxf\" 0))\n"
            << "(print (c:getfiled \"\" \"Save Drawing\" \"files/\" \"dxf\" 1))\n"
            << "(print (c:getfiled \"\" \"Open Drawing\" \"files/\" \"dxf\" 0))\n";
    }
    const std::string files = fs::canonical(dir / "files").string();
    ScreenSession s(server->display(), dir, arguments("ask.arx"));

    // The mouse: "../", "sub/", "a.dxf" (no notes.txt); into sub, then b.dxf.
    MapWindow open = s.wait_for("Open Drawing");
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(has_text(open, files));
    expect_screen_shows_picture(s, open, dir, "file-dialog");
    const MapControl* list = open.by_kind("listbox");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->lines.size(), 3u);
    auto line_centre = [](const MapControl& l, int i, int* x, int* y) {
        *x = (l.lines[i][1] + l.lines[i][3]) / 2;
        *y = (l.lines[i][2] + l.lines[i][4]) / 2;
    };
    int x = 0, y = 0;
    line_centre(*list, 1, &x, &y);
    s.click(open, x, y, 2);
    open = s.wait_for("Open Drawing", [&](const MapWindow& w) { return has_text(w, files + "/sub"); });
    ASSERT_FALSE(HasFailure());
    list = open.by_kind("listbox");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->lines.size(), 2u);
    line_centre(*list, 1, &x, &y);
    s.click(open, x + 20, y, 2);  // elsewhere on the line: xdotool's wait for a move needs a move
    ASSERT_TRUE(s.wait_gone("Open Drawing"));

    // Typed: "a" is there, so the box asks; No keeps the dialog, "fresh" is taken as fresh.dxf.
    s.wait_for("Save Drawing");
    ASSERT_FALSE(HasFailure());
    s.type("a");
    s.key("Return");
    MapWindow ask = s.wait_for("Save Drawing", [](const MapWindow& w) { return w.by_text("&No") != nullptr; });
    ASSERT_FALSE(HasFailure());
    s.click(ask, *ask.by_text("&No"));
    ASSERT_TRUE(s.wait_gone_where("Save Drawing", [](const MapWindow& w) { return w.by_text("&No") != nullptr; }));
    s.key("BackSpace");
    s.type("fresh");
    s.key("Return");
    ASSERT_TRUE(s.wait_gone("Save Drawing"));

    // The keyboard: Tab to the list, Down twice and Enter enter sub; Shift+Tab back to the edit; a
    // missing name is said in a box (Enter closes it); Esc cancels.
    open = s.wait_for("Open Drawing");
    ASSERT_FALSE(HasFailure());
    s.key("Tab Down Down Return");
    open = s.wait_for("Open Drawing", [&](const MapWindow& w) { return has_text(w, files + "/sub"); });
    ASSERT_FALSE(HasFailure());
    s.key("shift+Tab");
    s.type("missing");
    s.key("Return");
    s.wait_for("Open Drawing", [](const MapWindow& w) { return w.by_text("File not found.") != nullptr; });
    ASSERT_FALSE(HasFailure());
    s.key("Return");
    ASSERT_TRUE(s.wait_gone_where("Open Drawing", [](const MapWindow& w) { return w.by_text("File not found.") != nullptr; }));
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone("Open Drawing"));

    EXPECT_EQ(s.finish(), 0) << s.output();
    const std::string out = s.output();
    EXPECT_NE(out.find("[file dialog] Open Drawing -> " + files + "/sub/b.dxf"), std::string::npos) << out;
    EXPECT_NE(out.find(files + "/a.dxf already exists.\nDo you want to replace it? -> No"), std::string::npos) << out;
    EXPECT_NE(out.find("[file dialog] Save Drawing -> " + files + "/fresh.dxf"), std::string::npos) << out;
    EXPECT_NE(out.find(files + "/sub/missing.dxf\nFile not found. -> OK"), std::string::npos) << out;
    EXPECT_NE(out.find("[file dialog] Open Drawing -> cancel"), std::string::npos) << out;
}

// The docked inspector is a window of its own at the bottom of the main frame, above the command
// line, showing the window model's picture of it; it takes the mouse and the keys.
TEST_F(HostWindowsTest, DockedInspectorOnTheScreen)
{
    copy_example();
    {
        std::ofstream lsp(dir / "run.lsp");
        lsp << "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
            << "(setq crdfile \"site.crd\" linkon1 0)\n"
            << "(vx:tarnex " << kTarnexArguments << " 3)\n"
            << "(vx:tnx_inspector " << kTarnexArguments << " 3)\n";
    }
    ScreenSession s(server->display(), dir,
                    arguments("tarnex.arx", "--module " + bin_path("companions.arx") + " --save out.dxf"));
    MapWindow inspector = s.wait_for(kInspector);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(inspector.left, 0);
    EXPECT_EQ(inspector.top + inspector.height, 1024 - 60) << "docked at the bottom, above the command line";
    expect_screen_shows_picture(s, inspector, dir, "inspector");
    // The bar is as tall as its laid-out controls: none is cut off at its bottom.
    for (const MapControl& c : inspector.controls)
        EXPECT_LE(c.bottom, inspector.height) << c.kind << " \"" << c.text << "\" lies below the bar";
    // A click on a code lists its figures; Esc (the inspector's key for Exit) ends it.
    const MapControl* codes = inspector.by_kind("listbox");
    ASSERT_TRUE(codes && !codes->lines.empty());
    EXPECT_EQ(inspector.by_kind("listbox", 1)->lines.size(), 0u);
    const auto& first = codes->lines[0];
    s.click(inspector, (first[1] + first[3]) / 2, (first[2] + first[4]) / 2);
    s.wait_for(kInspector, [](const MapWindow& w) {
        return w.by_kind("listbox", 1) && !w.by_kind("listbox", 1)->lines.empty();
    });
    ASSERT_FALSE(HasFailure());
    s.key("Escape");
    EXPECT_EQ(s.finish(), 0) << s.output();
    EXPECT_EQ(s.output().find("[no answer]"), std::string::npos) << s.output();
}

// A drop-down list of the Edit dialog opens with a click, F4 or Alt+Down; a click on a line or
// Down and Enter choose, Esc and a click elsewhere close it unchanged. The dialog dragged by its
// caption moves, and its controls (and the opened list) with it.
TEST_F(HostWindowsTest, DropDownListsAndCaptionDrag)
{
    copy_example();
    {
        std::ofstream lsp(dir / "run.lsp");
        lsp << "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
            << "(setq crdfile \"site.crd\" linkon1 0)\n"
            << "(vx:tarnex " << kTarnexArguments << " 0)\n";
    }
    write_text((dir / "answers.txt").string(), "dialog \"Draw Field to Tarnex\"\nclick edit\n"
                                               "dialog \"Field to Tarnex\"\ndclick list_box 6\n");
    ScreenSession s(server->display(), dir,
                    arguments("tarnex.arx", "--module " + bin_path("companions.arx") + " --answers answers.txt"));
    MapWindow dialog = s.wait_for(kEdit);
    ASSERT_FALSE(HasFailure());

    // Dragged by the caption 40 to the right and 30 down.
    const int left = dialog.left, top = dialog.top;
    s.drag(dialog, 60, 8, 40, 30);
    dialog = s.wait_for(kEdit, [&](const MapWindow& w) { return w.left == left + 40 && w.top == top + 30; });
    ASSERT_FALSE(HasFailure());

    // The first drop-down list of the dialog.
    const MapControl* combo = dialog.by_kind("combo");
    ASSERT_TRUE(combo);
    const int id = combo->id;
    const std::string was = combo->text;
    auto chosen = [&](const MapWindow& w) { return w.by_id(id) ? w.by_id(id)->text : std::string("?"); };

    struct Case {
        const char* name;
        const char* open;  // "click" or keys, with the focus on the list
        int line;          // the line clicked in the open list, or -1
        const char* keys;  // keys in the open list
        bool changes;
    };
    const Case cases[] = {
        {"click, click a line", "click", 1, nullptr, true},
        {"F4, Esc", "F4", -1, "Escape", false},
        {"Alt+Down, Down, Enter", "alt+Down", -1, "Down Return", true},
        {"click, click elsewhere", "click", -2, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapControl* now = dialog.by_id(id);
        ASSERT_TRUE(now);
        const std::string before = now->text;
        if (std::string(c.open) == "click") s.click(dialog, *now);
        else s.key(c.open);
        s.wait_for("", is_open_list);
        ASSERT_FALSE(HasFailure());
        const std::optional<MapWindow> drop = open_list(read_screen_map(s.map_path()));
        ASSERT_TRUE(drop);
        EXPECT_EQ(drop->left, dialog.left + now->left) << "below the list";
        EXPECT_EQ(drop->top, dialog.top + now->bottom);
        if (c.line >= 0) {
            const MapControl* lines = drop->by_kind("listbox");
            ASSERT_TRUE(lines && static_cast<int>(lines->lines.size()) > c.line);
            const auto& l = lines->lines[static_cast<size_t>(c.line)];
            s.click(*drop, (l[1] + l[3]) / 2, (l[2] + l[4]) / 2);
        } else if (c.line == -2) {
            s.click(dialog, 4, dialog.height - 4);
        } else {
            s.key(c.keys);
        }
        dialog = s.wait_for(kEdit, [](const MapWindow&) { return true; });
        for (int tries = 0; tries < 20 && open_list(read_screen_map(s.map_path())).has_value(); ++tries) dialog = s.wait_for(kEdit);
        EXPECT_FALSE(open_list(read_screen_map(s.map_path())).has_value()) << "the list closed";
        if (c.changes) {
            EXPECT_NE(chosen(dialog), before);
        } else {
            EXPECT_EQ(chosen(dialog), before);
        }
    }
    EXPECT_NE(chosen(dialog), was);
    s.key("Escape");
    ASSERT_TRUE(s.wait_gone(kEdit));
}
