// Stand-in of the family's "vx:moltutil" (usrdir option ...), as far as the module calls it:
//   57, 59            start and end of a symbol check: nil
//   58 symbol         (1) when the symbol's drawing is found in the symbol folders, else (0)
//   8 program-folder  the symbol picker "Select Symbol": lists the symbol drawings of the symbol
//                     folders and answers the chosen name (a string), nil when cancelled
//   67                the layer picker "Select Layer": lists the drawing's layers and answers
//                     (NAME), nil when cancelled
//   113 text          the report library's message: printed, nil
//   any other option  nil
// The pickers take their answer from the answers file (`chooser "Select Layer" NAME`); the answer
// is handed on as given, also a name that is not listed.
// Symbol folders: every folder of the host's support path and its "symbols" subfolder. A symbol
// is a block name or a path, with or without ".dwg"/".dxf"; its drawing is NAME.dxf, the name
// compared without case.
#include "companions.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/choosers.h"
#include "cadhost/db.h"
#include "cadhost/lisp.h"
#include "cadhost/support.h"

#include <cctype>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kStartSymbolCheck = 57;
constexpr int kCheckSymbol = 58;
constexpr int kChooseSymbol = 8;
constexpr int kEndSymbolCheck = 59;
constexpr int kReportMessage = 113;
constexpr int kPickLayer = 67;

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

std::vector<std::string> drawing_layers()
{
    std::vector<std::string> names;
    for (resbuf* entry = acdbTblNext("LAYER", 1); entry; entry = acdbTblNext("LAYER", 0)) {
        for (const resbuf* g = entry; g; g = g->rbnext)
            if (g->restype == 2 && g->resval.rstring) names.push_back(g->resval.rstring);
        acutRelRb(entry);
    }
    return names;
}

// The symbol drawings (NAME of NAME.dxf) of every symbol folder, sorted, each once.
std::vector<std::string> symbol_drawings()
{
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (const std::string& folder : cadhost::support_folders())
        for (const fs::path& f : {fs::path(folder), fs::path(folder) / "symbols"}) {
            std::error_code ec;
            for (fs::directory_iterator it(f, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string file = it->path().filename().string();
                if (!it->is_regular_file(ec) || file.size() <= 4 || lower(file.substr(file.size() - 4)) != ".dxf")
                    continue;
                const std::string name = file.substr(0, file.size() - 4);
                if (seen.insert(lower(name)).second) names.push_back(name);
            }
        }
    std::sort(names.begin(), names.end());
    return names;
}

void answer_layer_picker()
{
    std::optional<std::string> chosen = cadhost::choose_from_answers("Select Layer", drawing_layers());
    if (!chosen) {
        acedRetNil();
        return;
    }
    resbuf* list = acutBuildList(RTSTR, chosen->c_str(), 0);
    acedRetList(list);
    acutRelRb(list);
}

void answer_symbol_picker()
{
    std::optional<std::string> chosen = cadhost::choose_from_answers("Select Symbol", symbol_drawings());
    if (chosen) acedRetStr(chosen->c_str());
    else acedRetNil();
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
    case kPickLayer: answer_layer_picker(); break;
    case kChooseSymbol: answer_symbol_picker(); break;
    case kStartSymbolCheck:
    case kEndSymbolCheck:
    default: acedRetNil(); break;
    }
    acutRelRb(args);
    return RSRSLT;
}
