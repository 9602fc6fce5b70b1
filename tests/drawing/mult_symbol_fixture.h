// Files of a multi-point symbol session: a definition file whose GATE code carries placement
// points, the settings file naming it, the coordinate file and the dialog file.
#pragma once
#include "common/run_command.h"
#include "common/text_file.h"

#include <filesystem>
#include <fstream>
#include <string>

// A definition line of a point code with a symbol and the placement fields 39-47 given.
inline std::string placement_def_line(const std::string& code, const std::string& symbol, const std::string& places,
                                      const std::string& descs = "||")
{
    return code + "|" + code + " symbol|" + symbol +
           "|0.2000|V-GATE|0|1|BYLAYER|0.0800|0.0000|1|0|Gate|0|0|0|0|3|2|1|||0|||||||||||||0|NONE|0|" + descs + "|" +
           places +
           "|0|0.00|1||||||0|||GATES|0.0800|0.3000|1|1|1|1|1|1|PN#=||N=||E=||Z=||D=||2|2|PNTTXT|0||PNTTXT|"
           "PNTTXT|PNTTXT|PNTTXT|0|PNTTXT|||||||||||0|0|0|0|0|0.00|0.00|0.00|0.00|0.00\n";
}

// Writes mult.fld (GATE: P1 (0, 0), P2 (10, 0); SIGN3: P1 (0, 0), P2 (10, 0), P3 (0, 5); TREE: no
// placement points), fld2tnx.ini naming it, site.crd and field.dcl into dir.
inline void write_mult_symbol_files(const std::filesystem::path& dir)
{
    std::string fld = "### Code | Full Name| Symbol\n";
    fld += placement_def_line("GATE", "SIGN", "0.0000|0.0000|10.0000|0.0000|98765432.1000|98765432.1000", "hinge|latch|");
    fld += placement_def_line("SIGN3", "SIGN", "0.0000|0.0000|10.0000|0.0000|0.0000|5.0000");
    fld += placement_def_line("TREE", "TREE", "0.0000|0.0000|98765432.1000|98765432.1000|98765432.1000|98765432.1000");
    write_text((dir / "mult.fld").string(), fld);
    std::string ini = read_text(source_path("examples/fld2tnx.ini"));
    const size_t at = ini.find("DefName=survey.fld");
    ini.replace(at, std::string("DefName=survey.fld").size(), "DefName=" + (dir / "mult.fld").string());
    write_text((dir / "fld2tnx.ini").string(), ini);
    std::filesystem::copy_file(source_path("examples/site.crd"), dir / "site.crd");
    std::filesystem::copy_file(source_path("platform/support/field.dcl"), dir / "field.dcl");
}
