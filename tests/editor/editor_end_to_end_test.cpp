// A surveyor's session through the cadhost program: the code-table dialog opens on the example
// definitions, one code gets a new layer, the table is saved and the points are drawn with it.
#include "../common/run_command.h"
#include "common/dxf_audit.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char kNewLayer[] = "V-FENCE-NEW";

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '|')) fields.push_back(field);
    return fields;
}

// Entities of the saved drawing on the layer.
int entities_on_layer(const std::string& dxfPath, const std::string& layer)
{
    std::ifstream dxf(dxfPath);
    auto trimmed = [](std::string t) {
        while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
        t.erase(0, t.find_first_not_of(' '));
        return t;
    };
    std::string code, value;
    bool inEntities = false;
    int count = 0;
    while (std::getline(dxf, code) && std::getline(dxf, value)) {
        code = trimmed(code);
        value = trimmed(value);
        if (code == "2" && (value == "ENTITIES" || value == "BLOCKS")) inEntities = value == "ENTITIES";
        if (inEntities && code == "8" && value == layer) ++count;
    }
    return count;
}

class EditorSession : public ::testing::Test {
protected:
    fs::path dir;
    std::string original;

    void SetUp() override
    {
        dir = fresh_test_folder("editor_session_");
        for (const char* f : {"site.crd", "survey.fld", "fld2tnx.ini"})
            fs::copy_file(source_path(std::string("examples/") + f), dir / f);
        fs::create_symlink(source_path("platform/support/mtres.dll"), dir / "mtres.dll");
        original = read_text((dir / "survey.fld").string());
    }
    void TearDown() override { fs::remove_all(dir); }

    // "vx:tarnex" in each start mode in turn, answered by the script; the drawing is saved.
    CommandResult run_session(const std::string& script, const std::vector<int>& modes, const std::string& options = "")
    {
        write_text((dir / "answers.txt").string(), script);
        std::ofstream lsp(dir / "run.lsp");
        lsp << "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
            << "(setq crdfile \"site.crd\" linkon1 0)\n";
        for (int mode : modes)
            lsp << "(vx:tarnex \"./\" 1 \"./\" \"./\" \"./\" 1.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" 0.1 1.0 "
                   "0.0 \"site.crd\" "
                << mode << ")\n";
        lsp << "(print (vx:companion_log))\n";
        lsp.close();
        return run_command("cd " + dir.string() + " && " + bin_path("cadhost") + " --module " +
                           bin_path("tarnex.arx") + " --module " + bin_path("companions.arx") +
                           " --strict-answers --answers answers.txt --save out.dxf " + options + " run.lsp");
    }
    // The saved table equals the example but for the layer of FENCE.
    void expect_only_the_fence_layer_changed()
    {
        const std::vector<std::string> before = lines_of(original);
        const std::vector<std::string> after = lines_of(read_text((dir / "survey.fld").string()));
        ASSERT_EQ(after.size(), before.size());
        int changed = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i].rfind("FENCE|", 0) != 0) {
                EXPECT_EQ(after[i], before[i]) << "line " << i + 1 << " is byte-for-byte the same";
                continue;
            }
            std::vector<std::string> was = fields_of(before[i]);
            std::vector<std::string> now = fields_of(after[i]);
            ASSERT_EQ(now.size(), was.size());
            EXPECT_EQ(now[4], kNewLayer);
            now[4] = was[4];
            EXPECT_EQ(now, was) << "no other field of the edited line changed";
            ++changed;
        }
        EXPECT_EQ(changed, 1);
    }
};

// The dialog steps: FENCE is row 6 of the example table.
constexpr const char kEditAndSave[] = R"(dialog "Field to Tarnex" has list_box
expect enabled CFU 1
dclick list_box 6
dialog "Edit Field Code Definition"
expect tile eb_Code FENCE
expect tile eb_Layer V-FENCE
type eb_Layer V-FENCE-NEW
click ok
dialog "Field to Tarnex"
click save
expect tile message "Saved survey.fld"
click draw
expect done 9
)";

TEST_F(EditorSession, EditTheLayerSaveAndDraw)
{
    // The dialog first (a start mode outside the drawing modes), then a drawing with the saved table.
    // Point editing first: the dialog closes for the family's point editor and opens again.
    const CommandResult r =
        run_session(std::string("dialog \"Field to Tarnex\"\nclick CFU\nexpect done 52\nfile \"Import points\" cancel\n") +
                        kEditAndSave +
                        "dialog \"Draw Field to Tarnex\"\nclick ok\n",
                    {5, 3});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("[script failed]"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(R"((vx:crdedit \"site.crd\" \"./\"))"), std::string::npos) << r.output;
    expect_only_the_fence_layer_changed();
    EXPECT_GT(entities_on_layer((dir / "out.dxf").string(), kNewLayer), 0) << r.output;
    EXPECT_EQ(entities_on_layer((dir / "out.dxf").string(), "V-FENCE"), 0);
    expect_dxf_audit_clean((dir / "out.dxf").string());
}

// Start mode 0 shows the Draw Options dialog first; "&Edit Codes/Points" there brings up the
// code-table dialog, and its Draw comes back to the Draw Options dialog.
TEST_F(EditorSession, StartModeZeroThroughTheDrawOptions)
{
    const std::string script = std::string("dialog \"Draw Field to Tarnex\" has edit\nclick edit\n") + kEditAndSave +
                               "dialog \"Draw Field to Tarnex\"\nclick ok\n";
    const CommandResult r = run_session(script, {0});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expect_only_the_fence_layer_changed();
    EXPECT_GT(entities_on_layer((dir / "out.dxf").string(), kNewLayer), 0) << r.output;
}

// Every picker of the Edit dialog in one session from start mode 0: FENCE gets a layer, a
// symbol, a user dash from page 3 of the linetype pictures with its parameters, a colour and a
// code sequence; the saved table differs in exactly those fields and the drawing uses them.
TEST_F(EditorSession, PickersFromStartModeZero)
{
    const std::string script = R"(dialog "Draw Field to Tarnex" has edit
click edit
dialog "Field to Tarnex" has list_box
dclick list_box 6
dialog "Edit Field Code Definition"
expect tile eb_Code FENCE
click set_eb_layer
chooser "Select Layer" V-FENCE-NEW
click btn_Symbol
chooser "Select Symbol" TREE
click btn_LineType
dialog "Choose Linetype"
click next
click next
click symbol10
dialog "Choose User Dash Settings"
type fDashLength 2
type fGapLength 1
click ok
dialog "Edit Field Code Definition"
expect tile txt_LineType userdash2-1
click color
chooser "Select Color" 1
click template
click define
dialog "Define Code Sequence"
type code1 FENCE
type code2 CURB
click ok
dialog "Edit Field Code Definition"
click template
expect tile eb_Layer V-FENCE-NEW
click ok
dialog "Field to Tarnex"
click save
click draw
dialog "Draw Field to Tarnex"
click ok
)";
    const CommandResult r = run_session(script, {0}, "--dialog-pictures pictures");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Each dialog was written whenever it waited looking different: the three linetype pages seen.
    std::vector<std::string> pictures;
    for (const auto& e : fs::directory_iterator(dir / "pictures")) pictures.push_back(e.path().filename().string());
    std::sort(pictures.begin(), pictures.end());
    EXPECT_EQ(std::count_if(pictures.begin(), pictures.end(),
                            [](const std::string& f) { return f.find("-Choose_Linetype.png") != std::string::npos; }),
              3);
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures[0], "001-Draw_Field_to_Tarnex.png");
    EXPECT_NE(std::find(pictures.begin(), pictures.end(), "004-Edit_Field_Code_Definition.png"), pictures.end());
    const std::vector<std::string> before = lines_of(original);
    const std::vector<std::string> after = lines_of(read_text((dir / "survey.fld").string()));
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i].rfind("FENCE|", 0) == 0) {
            std::vector<std::string> was = fields_of(before[i]), now = fields_of(after[i]);
            ASSERT_EQ(now.size(), was.size());
            // Fields by number: 3 symbol, 5 layer, 8 linetype, 18 colour, 24-25 the first two sequence codes.
            const std::vector<std::pair<int, std::string>> changed = {
                {3, "TREE"}, {5, kNewLayer}, {8, "userdash2-1"}, {18, "1"}, {24, "FENCE"}, {25, "CURB"}};
            for (const auto& [field, value] : changed) {
                EXPECT_EQ(now[field - 1], value) << "field " << field;
                now[field - 1] = was[field - 1];
            }
            EXPECT_EQ(now, was) << "no other field of the edited line changed";
        } else {
            EXPECT_EQ(after[i], before[i]) << "line " << i + 1 << " is byte-for-byte the same";
        }
    }
    // The drawing: TREE symbols on the new layer at the fence's points, its line drawn as user
    // dashes in colour 1, nothing left on the old layer.
    const std::string dxf = (dir / "out.dxf").string();
    const CommandResult q = run_command(
        "/usr/bin/python3 -c \"import ezdxf,sys; m=ezdxf.readfile(sys.argv[1]).modelspace(); "
        "on=[e for e in m if e.dxf.layer=='V-FENCE-NEW']; "
        "print(sum(e.dxftype()=='INSERT' and e.dxf.name=='TREE' for e in on), "
        "sum(e.dxftype()=='POINT' for e in on), "
        "sum(e.dxftype()=='POLYLINE' and e.dxf.color==1 for e in on))\" " + dxf);
    if (q.exitCode == 0) {
        std::istringstream counts(q.output);
        int trees = 0, points = 0, dashes = 0;
        counts >> trees >> points >> dashes;
        EXPECT_GT(points, 0) << q.output;
        EXPECT_EQ(trees, points) << "every fence point carries the picked symbol";
        EXPECT_GT(dashes, 10) << "the user dashes in the picked colour";
    }
    EXPECT_EQ(entities_on_layer(dxf, "V-FENCE"), 0);
    expect_dxf_audit_clean(dxf);
}

}  // namespace
