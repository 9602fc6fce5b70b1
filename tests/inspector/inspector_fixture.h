// A small survey for the inspector tests: a coordinate file imported from an RW5 raw file (each
// point's history note names the raw file), drawn with the example's definitions and settings by
// the cadhost program.
#pragma once
#include "../common/run_command.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include "coordfiles/crd_file.h"

#include "cadhost/lisp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace inspector_test {

namespace fs = std::filesystem;

struct SurveyPoint {
    const char* name;
    double north, east, elev;
    const char* desc;
};

// Two EP figures, one CURB figure and two trees.
inline const std::vector<SurveyPoint>& survey()
{
    static const std::vector<SurveyPoint> points = {
        {"1", 5000, 1000, 100, "EP1"},   {"2", 5000, 1020, 100, "EP1"},   {"3", 5000, 1040, 100, "EP1"},
        {"4", 5000, 1060, 100, "EP1"},   {"5", 5030, 1000, 100, "EP2"},   {"6", 5030, 1020, 100, "EP2"},
        {"7", 5030, 1040, 100, "EP2"},   {"8", 5060, 1000, 100, "CURB1"}, {"9", 5060, 1020, 100, "CURB1"},
        {"10", 5060, 1040, 100, "CURB1"}, {"11", 5015, 1010, 100, "TREE"}, {"12", 5045, 1030, 100, "TREE"},
    };
    return points;
}

// The raw file the points came from: a record per point (shots carry FP, the set-up point PN),
// a note line, a record of a point not in the coordinate file and one without "--".
inline std::string survey_rw5()
{
    std::string text = "JB,NMSITE,DT01-02-2026,TM08:00\r\nMO,AD0,UN0,SF1.00000000,EC0,EO0.0,AU0\r\n--Site survey\r\n";
    text += "SP,PN1,N 5000.0000,E 1000.0000,EL100.000,--EP1\r\n";
    for (const SurveyPoint& p : survey()) {
        if (std::string(p.name) == "1") continue;
        text += std::string("SS,OP1,FP") + p.name + ",AR0.00000,ZE90.00000,SD10.000000,--" + p.desc + "\r\n";
    }
    text += "SS,OP1,FP50,AR1.00000,ZE90.00000,SD12.000000,--EP2\r\n";
    text += "SS,OP1,FP6,AR2.00000,ZE90.00000,SD12.000000\r\n";
    return text;
}

// Writes the coordinate file with history on: every point a type-20 record whose note names
// rawFor(point) (empty: a note without a raw file).
template <class RawFor>
void write_survey_crd(const std::string& path, RawFor rawFor)
{
    resbuf on{};
    on.restype = RTSHORT;
    on.resval.rint = 1;
    acedPutSym("CrdHistoryEnabled", &on);
    CrdFile crd;
    ASSERT_EQ(crd.Open(path.c_str(), 1, -1), 1);
    for (const SurveyPoint& p : survey()) {
        CrdPoint pt;
        pt.Set(p.east, p.north, p.elev, p.name, p.desc, "");
        const std::string raw = rawFor(p.name);
        const std::string note = raw.empty() ? std::string("Typed in") : "RW5 import," + raw;
        ASSERT_NE(crd.WritePoint(&pt, 1, 20, note.c_str()), 0);
    }
    crd.Close();
    acedPutSym("CrdHistoryEnabled", nullptr);
}

// The arguments of "vx:tarnex" from the user folder on, for start mode mode.
inline std::string tarnex_arguments(int mode)
{
    return "\"./\" 1 \"./\" \"./\" \"./\" 10.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" 0.1 1.0 0.0 \"site.crd\" " +
           std::to_string(mode);
}

class SurveyFolder : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = fresh_test_folder("inspector_");
        for (const char* f : {"survey.fld", "fld2tnx.ini"})
            fs::copy_file(source_path(std::string("examples/") + f), dir / f);
        fs::create_symlink(source_path("platform/support/mtres.dll"), dir / "mtres.dll");
        write_text((dir / "site.rw5").string(), survey_rw5());
    }
    void TearDown() override
    {
        if (!std::getenv("INSPECTOR_KEEP")) fs::remove_all(dir);
    }

    std::string path(const char* file) const { return (dir / file).string(); }

    // Draws the survey, then runs the lines of script (AutoLISP) answered by answers; saves out.dxf.
    CommandResult run(const std::string& script, const std::string& answers, bool drawFirst = true)
    {
        write_text(path("answers.txt"), answers);
        std::ofstream lsp(dir / "run.lsp");
        lsp << "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
            << "(setq crdfile \"site.crd\" linkon1 0 CrdHistoryEnabled 1)\n";
        if (drawFirst) lsp << "(vx:tarnex " << tarnex_arguments(3) << ")\n";
        lsp << script;
        lsp.close();
        return run_command("cd " + dir.string() + " && " + bin_path("cadhost") + " --module " + bin_path("tarnex.arx") +
                           " --module " + bin_path("companions.arx") +
                           " --strict-answers --answers answers.txt --save out.dxf run.lsp");
    }
};

}  // namespace inspector_test
