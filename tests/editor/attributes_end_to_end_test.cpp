// A surveyor's session through the cadhost program from start mode 0: FENCE gets its labels as
// MTEXT (lower right, two decimals, "EL=" before the elevation, a layer of their own), the symbol
// LP with a custom attribute found in it, companion codes and fixed parameters; MH gets plain text
// labels at its right side with a turned elevation. The table is saved, the points are drawn,
// and the saved drawing is read back through ezdxf.
#include "../common/run_command.h"
#include "common/dxf_audit.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Splits at each bar and keeps empty fields in the middle, so field number n of a saved definition
// stands at index n - 1. An empty field at the very end is dropped: "a||" gives two fields, "a"
// and "". Callers therefore check the size before they index.
std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '|')) fields.push_back(field);
    return fields;
}

// Returns the fields of the first line that starts with the code and a bar. The bar belongs to the
// match: looking for "FENCE" must not stop at a line that begins "FENCE1|". If no line matches,
// the result is empty, and the size assertions in the test catch that before a field is read.
std::vector<std::string> definition_of(const std::string& fld, const std::string& code)
{
    std::istringstream in(fld);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(code + "|", 0) == 0) return fields_of(line);
    return {};
}

// One unbroken sequence of gestures, so a step that is moved or dropped shifts what follows. Each
// time a subdialog is closed with ok, the script names the parent dialog again before it goes on.
// The double clicks on rows 6 and 12 depend on the order of the codes in survey.fld; the expected
// eb_Code values FENCE and MH confirm the right row was opened. btnAttributesAsText is disabled
// while listAttrVsText is 0, so the choice has to come before the click.
constexpr const char kSession[] = R"(dialog "Draw Field to Tarnex" has edit
click edit
dialog "Field to Tarnex" has list_box
dclick list_box 6
dialog "Edit Field Code Definition"
expect tile eb_Code FENCE
expect enabled btnAttributesAsText 0
choose listAttrVsText 2
expect enabled btnAttributesAsText 1
click btnAttributesAsText
dialog "Point Attributes as Text Settings"
click btnCenteredBelow
click btnLowerRight
choose precisionElev 2
click tglNorthing
click tglEasting
type editElevPrefix EL=
click tglMtext
click btnAttrMtextLayer
chooser "Select Layer" V-FENCE-LBL
click ok
dialog "Edit Field Code Definition"
click btn_Symbol
chooser "Select Symbol" LP
click btn_CustomAttributes
dialog "Custom Attributes"
click btnFindAttrs
expect tile editTag1 HEIGHT
expect tile editValue1 10
expect tile editTag2 ""
type editValue1 12
click ok
dialog "Edit Field Code Definition"
click companion
dialog "Companion Codes"
type edbox1 "gate post"
click ok
dialog "Edit Field Code Definition"
click param_setup
dialog "Fixed Parameters"
choose param_list0 1
choose param_list1 3
click ok
dialog "Edit Field Code Definition"
click ok
dialog "Field to Tarnex"
dclick list_box 12
dialog "Edit Field Code Definition"
expect tile eb_Code MH
choose listAttrVsText 1
click btnAttributesAsText
dialog "Point Attributes as Text Settings"
click btnRightSide
click tglNorthing
click tglEasting
click tglDesc
type editElevAngle 15
click btnAttrElevLayer
chooser "Select Layer" V-MH-ELEV
click ok
dialog "Edit Field Code Definition"
click ok
dialog "Field to Tarnex"
click save
click draw
dialog "Draw Field to Tarnex"
click ok
)";

// Checks of the saved drawing; prints one line per failure, "checked N" at the end.
constexpr const char kCheck[] = R"PY(
import sys, math, ezdxf
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
pts = {}
for line in open(sys.argv[2]).read().splitlines()[1:]:
    f = line.split(',')
    pts[f[0]] = (float(f[2]), float(f[1]), float(f[3] or 0), f[4])
bad = []
n = 0
def check(ok, what):
    global n
    n += 1
    if not ok: bad.append(what)
def near(name, x, y):
    px, py = pts[name][0], pts[name][1]
    return px, py, math.hypot(x - px, y - py)
fence = [p for p, v in pts.items() if v[3] == 'FENCE1']
mtexts = [e for e in msp if e.dxftype() == 'MTEXT' and e.dxf.layer == 'V-FENCE-LBL']
check(len(mtexts) == len(fence), 'one MTEXT per fence point: %d of %d' % (len(mtexts), len(fence)))
by_text = {}
for e in mtexts:
    by_text[e.text] = e
for p in fence:
    want = 'PN#=%s\nEL=%.2f\nD=Fence' % (p, pts[p][2])
    e = next((by_text[t] for t in [want, want.replace('\n', '\\P'), want.replace('\n', '^J')] if t in by_text), None)
    check(e is not None, 'MTEXT %r of point %s; have %r' % (want, p, sorted(by_text)[:2]))
    if e is None: continue
    px, py, d = near(p, e.dxf.insert.x, e.dxf.insert.y)
    check(e.dxf.attachment_point == 1, 'point %s: attached top left' % p)
    check(e.dxf.insert.x >= px - 1e-9 and e.dxf.insert.y < py and d < 3, 'point %s: MTEXT at %s, its left edge from the point %s down' % (p, e.dxf.insert, (px, py)))
    check(abs(e.dxf.get('rotation', 0.0)) < 1e-9, 'point %s: MTEXT not turned' % p)
lp = [e for e in msp if e.dxftype() == 'INSERT' and e.dxf.name.upper() == 'LP']
check(len(lp) == len(fence), 'an LP symbol per fence point: %d' % len(lp))
for e in lp:
    atts = {a.dxf.tag: a.dxf.text for a in e.attribs}
    check(atts.get('HEIGHT') == '12', 'LP carries HEIGHT=12: %r' % atts)
lines = [e for e in msp if e.dxftype() in ('LINE', 'LWPOLYLINE', 'POLYLINE') and e.dxf.layer == 'V-FENCE']
check(len(lines) > 0, 'the fence linework is drawn')
mh = [p for p, v in pts.items() if v[3] == 'MH']
texts = [e for e in msp if e.dxftype() == 'TEXT']
for p in mh:
    px, py = pts[p][0], pts[p][1]
    elev = [e for e in texts if e.dxf.text == 'Z=%.2f' % pts[p][2] and e.dxf.layer == 'V-MH-ELEV']
    num = [e for e in texts if e.dxf.text == 'PN#=%s' % p and e.dxf.layer == 'PNTTXT']
    check(len(elev) == 1 and len(num) == 1, 'point %s: number and elevation texts (%d, %d)' % (p, len(num), len(elev)))
    check(not [e for e in texts if e.dxf.text.startswith('D=') and abs(e.dxf.insert.x - px) < 5 and abs(e.dxf.insert.y - py) < 5], 'point %s: no description' % p)
    for e in elev + num:
        at = e.dxf.align_point if e.dxf.halign or e.dxf.valign else e.dxf.insert
        check(e.dxf.halign == 0 and e.dxf.valign == 2, 'point %s: %s middle left' % (p, e.dxf.text))
        check(at.x > px and abs(at.y - py) < 3, 'point %s: %s at the right side (%s)' % (p, e.dxf.text, at))
    for e in elev: check(abs(e.dxf.rotation - 15) < 1e-6, 'point %s: elevation turned 15, is %s' % (p, e.dxf.rotation))
    for e in num: check(abs(e.dxf.rotation) < 1e-6, 'point %s: number not turned' % p)
for b in bad: print('FAIL', b)
print('checked', n)
)PY";

// Gives the session a folder of its own, in which the drawing program runs and leaves its results.
// The test body reads these back from the same folder.
class AttributesSession : public ::testing::Test {
protected:
    // Set by SetUp; holds the inputs, the generated scripts, the saved table, the drawing and the
    // pictures.
    fs::path dir;

    void SetUp() override
    {
        // The session saves its code table over survey.fld, so it works on copies and the files
        // under examples stay as they are for other tests.
        dir = fresh_test_folder("attributes_session_");
        for (const char* f : {"site.crd", "site.txt", "survey.fld", "fld2tnx.ini"})
            fs::copy_file(source_path(std::string("examples/") + f), dir / f);
        // A link is enough here, and remove_all in TearDown deletes the link without touching the
        // file it points to.
        fs::create_symlink(source_path("platform/support/mtres.dll"), dir / "mtres.dll");
    }
    void TearDown() override
    {
        // After a failure the folder stays, so that out.dxf, survey.fld and the pictures can be
        // looked at. TearDown also runs when an ASSERT has ended the test body early.
        if (!HasFailure()) fs::remove_all(dir);
    }
};

// Runs in three stages: the host replays the session, then the saved survey.fld is compared field
// by field, then a Python script compares the drawing with the points in site.txt. The stages
// share one run, so a wrong setting can show up both in the table and in the drawing.
TEST_F(AttributesSession, LabelsCustomAttributesCompanionCodesAndFixedParameters)
{
    write_text((dir / "answers.txt").string(), kSession);
    std::ofstream lsp(dir / "run.lsp");
    // The folders are given as "./" and the files by bare name, which works because the command
    // below changes into the test folder before it starts the host.
    lsp << "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
        << "(setq crdfile \"site.crd\" linkon1 0)\n"
        << "(vx:tarnex \"./\" 1 \"./\" \"./\" \"./\" 1.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" 0.1 1.0 0.0 "
           "\"site.crd\" 0)\n";
    // The host is another process and reads run.lsp from disk, so the buffered text must be
    // written out before the command starts.
    lsp.close();
    const CommandResult r = run_command("cd " + dir.string() + " && " + bin_path("cadhost") + " --module " +
                                        bin_path("tarnex.arx") + " --module " + bin_path("companions.arx") +
                                        " --strict-answers --answers answers.txt --save out.dxf "
                                        "--dialog-pictures pictures run.lsp");
    // Without a completed run there is no saved table or drawing to compare, hence an assertion
    // that stops the test here.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The exit code is not relied on alone; the output is searched for a reported script failure
    // as well.
    EXPECT_EQ(r.output.find("[script failed]"), std::string::npos) << r.output;

    // The saved definitions, by field number.
    const std::string fld = read_text((dir / "survey.fld").string());
    const std::vector<std::string> fence = definition_of(fld, "FENCE");
    // Guards the indexing below, which goes up to field 103 for FENCE and field 107 for MH.
    ASSERT_GE(fence.size(), 108u) << fld;
    // Pairs of a field number, counted from 1, and its saved text. Most follow directly from the
    // session: field 54 shows that the typed "gate post" is stored in upper case, 89 and 90 hold
    // the attribute HEIGHT with its changed value 12 in place of 10, and 101 and 102 hold the two
    // parameter choices 1 and 3.
    const std::vector<std::pair<int, std::string>> want = {
        {3, "LP"},       {54, "GATE POST"}, {62, "1"},  {63, "0"},  {64, "0"},           {67, "1"},
        {74, "EL="},     {78, "2"},       {81, "2"},  {87, "1"},  {88, "V-FENCE-LBL"}, {89, "HEIGHT"},
        {90, "12"},      {91, ""},        {101, "1"}, {102, "3"}, {103, "0"}};
    for (const auto& [field, value] : want) EXPECT_EQ(fence[field - 1], value) << "FENCE field " << field;
    const std::vector<std::string> mh = definition_of(fld, "MH");
    ASSERT_GE(mh.size(), 108u);
    // MH differs from FENCE where the session differs: field 81 is 1 for plain text and 2 for
    // MTEXT, and the typed angle 15 is saved with two decimals as "15.00".
    for (const auto& [field, value] : std::vector<std::pair<int, std::string>>{
             {66, "0"}, {67, "3"}, {81, "1"}, {85, "V-MH-ELEV"}, {107, "15.00"}, {87, "0"}})
        EXPECT_EQ(mh[field - 1], value) << "MH field " << field;

    const std::string dxf = (dir / "out.dxf").string();
    // The script takes x from the third column of site.txt and y from the second, after skipping
    // the heading line. It selects fence points by the code FENCE1, although the definition is
    // named FENCE. An MTEXT may hold its line breaks as a newline, \P or ^J, and each form is
    // accepted. For MH texts it reads the align point once a justification is set, because DXF
    // then keeps the effective position there.
    write_text((dir / "check.py").string(), kCheck);
    const CommandResult q = run_command("/usr/bin/python3 " + (dir / "check.py").string() + " " + dxf + " " +
                                        (dir / "site.txt").string());
    // A failed comparison only prints a FAIL line and leaves the exit code at 0; a nonzero code
    // means the script itself broke off, for instance on a drawing that ezdxf could not read.
    ASSERT_EQ(q.exitCode, 0) << q.output;
    EXPECT_EQ(q.output.find("FAIL"), std::string::npos) << q.output;
    // The count is printed last, so finding it shows that the script got through to its end.
    EXPECT_NE(q.output.find("checked"), std::string::npos) << q.output;
    for (const char* picture : {"Point_Attributes_as_Text_Settings", "Custom_Attributes", "Companion_Codes",
                                "Fixed_Parameters"}) {
        // The dialog title, with underscores for blanks, has to occur somewhere in a file name;
        // what else the name contains does not matter.
        bool found = false;
        for (const auto& e : fs::directory_iterator(dir / "pictures"))
            found = found || e.path().filename().string().find(picture) != std::string::npos;
        EXPECT_TRUE(found) << picture;
    }
    expect_dxf_audit_clean(dxf);
}

}  // namespace
