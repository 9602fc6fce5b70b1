// "vx:molt_convert_ldd_fld" usrdir symbols database output: the description keys of a Land Desktop
// project written as definition-file lines into output.
//
// The stand-in reads the keys from the CSV that mdbtools' `mdb-export` writes for the key table
// (a header row of column names, values separated by ",", texts in double quotes with "" for a
// quote). Columns by name: "Code" (required), "Format" (the description), "Symbol", "Layer" and
// "SymbolLayer". Each key becomes "code|format|symbol||layer|...|0|...|symbolLayer" (22 fields).
// Answers 1 when written; 2 when the database cannot be opened; 3 when it has no "Code" column;
// 4 when the output cannot be written; fails when "vx:companion_fail" names it.
#include "companions.h"

#include "cadhost/adscodes.h"
#include "cadhost/lisp.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// The fields of one CSV record; a quoted field may hold line ends, so the stream is read as needed.
bool read_record(std::istream& in, std::vector<std::string>* fields)
{
    fields->clear();
    std::string field;
    bool quoted = false, any = false;
    for (int c; (c = in.get()) != EOF;) {
        any = true;
        if (quoted) {
            if (c == '"') {
                if (in.peek() == '"') field += static_cast<char>(in.get());
                else quoted = false;
            } else {
                field += static_cast<char>(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields->push_back(field);
            field.clear();
        } else if (c == '\n') {
            break;
        } else if (c != '\r') {
            field += static_cast<char>(c);
        }
    }
    if (any) fields->push_back(field);
    return any;
}

std::string arg(const resbuf* a) { return a && a->restype == RTSTR && a->resval.rstring ? a->resval.rstring : ""; }

int convert(const std::string& database, const std::string& output)
{
    std::ifstream in(database, std::ios::binary);
    if (!in) return 2;
    std::vector<std::string> header, row;
    if (!read_record(in, &header)) return 3;
    auto column = [&](const char* name) {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return static_cast<int>(i);
        return -1;
    };
    const int code = column("Code"), format = column("Format"), symbol = column("Symbol"),
              layer = column("Layer"), symbolLayer = column("SymbolLayer");
    if (code < 0) return 3;
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    if (!out) return 4;
    auto value = [&](int i) {
        std::string v = i >= 0 && i < static_cast<int>(row.size()) ? row[i] : "";
        for (char& c : v)
            if (c == '|' || c == '\n' || c == '\r') c = ' ';
        return v;
    };
    while (read_record(in, &row)) {
        if (value(code).empty()) continue;
        std::string fields[22];
        fields[0] = value(code);
        fields[1] = value(format);
        fields[2] = value(symbol);
        fields[4] = value(layer);
        fields[14].assign(1, '0');
        fields[21] = value(symbolLayer);
        std::string line = fields[0];
        for (int i = 1; i < 22; ++i) line += "|" + fields[i];
        out << line << "\n";
    }
    return out ? 1 : 4;
}

}  // namespace

int molt_convert_ldd_fld()
{
    resbuf* args = acedGetArgs();
    const resbuf* a = args;
    for (int i = 0; i < 2 && a; ++i) a = a->rbnext;
    const std::string database = arg(a);
    const std::string output = arg(a ? a->rbnext : nullptr);
    record_companion_call("vx:molt_convert_ldd_fld", args);
    acutRelRb(args);
    if (companion_should_fail("vx:molt_convert_ldd_fld")) {
        acdbFail("companion stand-in told to fail");
        return RSERR;
    }
    acedRetInt(convert(database, output));
    return RSRSLT;
}
