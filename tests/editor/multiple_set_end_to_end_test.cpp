// A crew that typed "B" and "E" for BEG and END, through cadhost from start mode 0: three codes get
// one layer and text size by Multiple Set, the settings take max_len and the crew's special codes,
// and the drawing breaks the figures where B/E stand.
#include "../common/run_command.h"
#include "common/dxf_audit.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> keys_of(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos && line != "Field=Tarnex") keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

std::vector<std::string> split(const std::string& text, char by)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string p; std::getline(in, p, by);) parts.push_back(p);
    return parts;
}

// CURB breaks after point 3 ("E") and begins again at point 4 ("B").
constexpr const char kCrewPoints[] = "Point,Northing,Easting,Elevation,Description\n"
                                     "1,5000,1000,100,CURB\n"
                                     "2,5000,1020,100,CURB\n"
                                     "3,5000,1040,100,CURB E\n"
                                     "4,5000,1060,100,CURB B\n"
                                     "5,5000,1080,100,CURB\n"
                                     "6,5000,1100,100,CURB\n"
                                     "7,5020,1000,100,EP\n"
                                     "8,5020,1050,100,EP\n"
                                     "9,5020,1100,100,EP\n"
                                     "10,5040,1000,100,BLDG\n"
                                     "11,5040,1100,100,BLDG\n"
                                     "13,5080,1000,100,FENCE\n"
                                     "14,5080,1100,100,FENCE\n"
                                     "12,5060,1000,100,TREE\n";

// Rows 1, 3 and 5 of the example table are CURB, EP and BLDG.
constexpr const char kSession[] = R"(dialog "Draw Field to Tarnex" has edit
click edit
dialog "Field to Tarnex" has list_box
select list_box 1 3 5
click edit
dialog "Multiple Set" has symbol_all
click layer_all
dialog "Multiple Set" has edbox1
expect tile edbox1 V-CURB
type edbox1 V-CREW
click ok
dialog "Multiple Set" has symbol_all
click text_size_all
dialog "Multiple Set" has edbox1
expect tile edbox1 0.080
type edbox1 0.25
click ok
dialog "Multiple Set" has symbol_all
click ok
dialog "Field to Tarnex"
expect tile list_box "1 3 5"
click settings
dialog "Code Table Settings"
expect tile max_len 5000.00
type max_len 250
click special
dialog "Special Codes"
expect tile str7a BEG
type str7a B
type str7b E
click ok
dialog "Code Table Settings"
click ok
dialog "Field to Tarnex"
click save
click draw
dialog "Draw Field to Tarnex"
click ok
)";

class CrewSession : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = fresh_test_folder("crew_session_");
        for (const char* f : {"survey.fld", "fld2tnx.ini"})
            fs::copy_file(source_path(std::string("examples/") + f), dir / f);
        fs::create_symlink(source_path("platform/support/mtres.dll"), dir / "mtres.dll");
        write_text((dir / "crew.txt").string(), kCrewPoints);
    }
    void TearDown() override { fs::remove_all(dir); }

    CommandResult run_session()
    {
        write_text((dir / "answers.txt").string(), kSession);
        std::ofstream lsp(dir / "run.lsp");
        lsp << "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
            << "(setq vx:crdedit_points \"crew.txt\" vx:crdedit_order \"PNEZD\")\n"
            << "(vx:crdedit \"crew.crd\" \"./\")\n"
            << "(setq crdfile \"crew.crd\" linkon1 0)\n"
            << "(vx:tarnex \"./\" 1 \"./\" \"./\" \"./\" 1.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" 0.1 1.0 0.0 "
               "\"crew.crd\" 0)\n";
        lsp.close();
        return run_command("cd " + dir.string() + " && " + bin_path("cadhost") + " --quiet --module " +
                           bin_path("tarnex.arx") + " --module " + bin_path("companions.arx") +
                           " --strict-answers --answers answers.txt --save out.dxf run.lsp");
    }
};

TEST_F(CrewSession, MultipleSetAndTheCrewsSpecialCodesShapeTheDrawing)
{
    const std::string iniBefore = read_text((dir / "fld2tnx.ini").string());
    const std::string fldBefore = read_text((dir / "survey.fld").string());
    const CommandResult r = run_session();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("[script failed]"), std::string::npos) << r.output;

    // The settings: the new values; every other key as it was (the Draw Options store the
    // coordinate file and its range).
    std::map<std::string, std::string> was = keys_of(iniBefore);
    std::map<std::string, std::string> now = keys_of(read_text((dir / "fld2tnx.ini").string()));
    EXPECT_EQ(now["max_len"], "250.00");
    EXPECT_EQ(now["str7a"], "B");
    EXPECT_EQ(now["str7b"], "E");
    EXPECT_EQ(now["CRDName"], "crew.crd");
    for (const char* key : {"max_len", "str7a", "str7b", "CRDName", "rons"}) now[key] = was[key];
    EXPECT_EQ(now, was);

    // The table: layer (field 5) and text size (field 9) of exactly the three codes.
    const std::vector<std::string> before = split(fldBefore, '\n');
    const std::vector<std::string> after = split(read_text((dir / "survey.fld").string()), '\n');
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const std::string code = before[i].substr(0, before[i].find('|'));
        if (code != "CURB" && code != "EP" && code != "BLDG") {
            EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
            continue;
        }
        std::vector<std::string> a = split(after[i], '|'), b = split(before[i], '|');
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(a[4], "V-CREW") << code;
        EXPECT_EQ(a[8], "0.2500") << code;
        a[4] = b[4];
        a[8] = b[8];
        EXPECT_EQ(a, b) << code << ": no other field changed";
        ++changed;
    }
    EXPECT_EQ(changed, 3);

    // The drawing, read by ezdxf: CURB in two polylines of 3 vertices, EP in one of 3, BLDG in one
    // of 2, all on the new layer; nothing on their old layers, the fence on its own.
    const std::string dxf = (dir / "out.dxf").string();
    const CommandResult q = run_command(
        "/usr/bin/python3 -c \"import ezdxf,sys; m=ezdxf.readfile(sys.argv[1]).modelspace(); "
        "on=lambda l:[e for e in m if e.dxf.layer==l]; "
        "p=sorted(len(e) "
        "for e in on('V-CREW') if e.dxftype() in ('LWPOLYLINE','POLYLINE')); "
        "print(' '.join(map(str,p)), '|', sum(len(on(l)) for l in ('V-CURB','V-EP','V-BLDG')), '|', len(on('V-FENCE'))>0)\" " + dxf);
    ASSERT_EQ(q.exitCode, 0) << q.output;
    EXPECT_EQ(q.output, "2 3 3 3 | 0 | True\n") << r.output;
    expect_dxf_audit_clean(dxf);
}

}  // namespace
