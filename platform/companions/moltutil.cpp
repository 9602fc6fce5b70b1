// Stand-in of the family's "vx:moltutil" (usrdir option ...), as far as the module calls it:
//   57, 59            start and end of a symbol check: nil
//   58 symbol         (1) when the symbol's drawing is found in the symbol folders, else (0)
//   8 program-folder  the symbol the user chooses: nil (no choice without a person)
//   113 text          the report library's message: printed, nil
//   any other option  nil
// Symbol folders: every folder of the host's support path and its "symbols" subfolder. A symbol
// is a block name or a path, with or without ".dwg"/".dxf"; its drawing is NAME.dxf, the name
// compared without case.
#include "companions.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/support.h"

#include <cctype>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kStartSymbolCheck = 57;
constexpr int kCheckSymbol = 58;
constexpr int kChooseSymbol = 8;
constexpr int kEndSymbolCheck = 59;
constexpr int kReportMessage = 113;

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool integer_of(const resbuf* rb, int* value)
{
    if (!rb) return false;
    if (rb->restype == RTSHORT) *value = rb->resval.rint;
    else if (rb->restype == RTLONG) *value = rb->resval.rlong;
    else if (rb->restype == RTREAL) *value = static_cast<int>(rb->resval.rreal);
    else return false;
    return true;
}

// NAME of a symbol text: folder and a ".dwg" or ".dxf" extension removed.
std::string symbol_base_name(const std::string& symbol)
{
    std::string name = symbol.substr(symbol.find_last_of("/\\") + 1);
    const std::string ext = name.size() > 4 ? lower(name.substr(name.size() - 4)) : "";
    if (ext == ".dwg" || ext == ".dxf") name.resize(name.size() - 4);
    return name;
}

bool folder_holds(const fs::path& folder, const std::string& fileName)
{
    std::error_code ec;
    const std::string wanted = lower(fileName);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && lower(it->path().filename().string()) == wanted) return true;
    return false;
}

bool symbol_drawing_found(const std::string& symbol)
{
    const std::string name = symbol_base_name(symbol);
    if (name.empty()) return false;
    const std::string file = name + ".dxf";
    for (const std::string& folder : cadhost::support_folders()) {
        if (folder_holds(folder, file) || folder_holds(fs::path(folder) / "symbols", file))
            return true;
    }
    return false;
}

void answer_symbol_check(const resbuf* symbolArg)
{
    const bool found = symbolArg && symbolArg->restype == RTSTR && symbolArg->resval.rstring &&
                       symbol_drawing_found(symbolArg->resval.rstring);
    resbuf* list = acutBuildList(RTSHORT, found ? 1 : 0, 0);
    acedRetList(list);
    acutRelRb(list);
}

}  // namespace

int moltutil()
{
    resbuf* args = acedGetArgs();
    record_companion_call("vx:moltutil", args);
    const resbuf* optionArg = args ? args->rbnext : nullptr;
    int option = -1;
    if (!integer_of(optionArg, &option)) option = -1;
    switch (option) {
    case kCheckSymbol: answer_symbol_check(optionArg->rbnext); break;
    case kReportMessage:
        if (const resbuf* text = optionArg->rbnext; text && text->restype == RTSTR && text->resval.rstring)
            acutPrintf("\nvx:moltutil 113: %s", text->resval.rstring);
        acedRetNil();
        break;
    case kStartSymbolCheck:
    case kEndSymbolCheck:
    case kChooseSymbol:
    default: acedRetNil(); break;
    }
    acutRelRb(args);
    return RSRSLT;
}
