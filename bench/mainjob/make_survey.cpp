// Writes a synthetic coded survey for the main-job benchmark into a folder: the coordinate file
// survey.crd, its notes file survey.not, the field codes survey.fld, the settings fld2tnx.ini and
// the script start.lsp that draws it. The same size and seed always give the same files.
//
// The survey is made of blocks of 100 shots on a grid of 200 x 200 unit cells: 60 on linework
// (15 each on a 2D curb, a 3D edge of pavement, a closed 2D building and a 3D fence, each figure
// numbered by its block) and 40 symbols (8 each of tree, manhole, catch basin, control point and
// hydrant), the manholes, catch basins and hydrants with custom attributes and notes.
//
//     make_survey POINTS FOLDER [SEED]
#include "coordfiles/crd_file.h"
#include "drawing/notes_file.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"

#include "cadhost/console.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kBlockShots = 100;
constexpr int kFigureShots = 15;
constexpr double kCell = 200.0;
constexpr int kCellsPerRow = 100;

// A small portable generator (64-bit LCG), so the files do not depend on the standard library.
struct Random {
    uint64_t state;
    double next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
    double around(double centre, double spread) { return centre + (next() - 0.5) * 2.0 * spread; }
};

double round3(double v) { return static_cast<double>(static_cast<int64_t>(v * 1000.0 + (v < 0 ? -0.5 : 0.5))) / 1000.0; }

struct DefSpec {
    const char* code;
    const char* fullName;
    const char* symbol;
    double symbolSize;
    const char* layer;
    short entityType;
    short tie;
    const char* linetype;
    int color;
    const char* companions;
    const char* attributes[4];
};

const DefSpec kDefs[] = {
    {"CURB", "Top back of curb", "", 0.1, "V-CURB", 2, 1, "continuous", 1, "GUT", {}},
    {"EP", "Edge of pavement", "", 0.1, "V-EP", 3, 1, "dashed", 2, "", {}},
    {"BLDG", "Building corner", "", 0.1, "V-BLDG", 2, 0, "continuous", 5, "", {}},
    {"FENCE", "Fence", "", 0.1, "V-FENCE", 3, 1, "continuous", 3, "", {}},
    {"TREE", "Tree", "TREE", 0.2, "V-TREE", 0, 1, "BYLAYER", 3, "", {}},
    {"MH", "Sanitary manhole", "MH", 0.15, "V-UTIL-MH", 0, 1, "BYLAYER", 4, "", {"RIM", "0.00", "TYPE", "SAN"}},
    {"CB", "Catch basin", "CB", 0.15, "V-UTIL-CB", 0, 1, "BYLAYER", 4, "", {"GRATE", "0.00", "TYPE", "STM"}},
    {"CP", "Control point", "CP", 0.1, "V-CTRL", 0, 1, "BYLAYER", 6, "", {}},
    {"HYD", "Fire hydrant", "HYD", 0.15, "V-UTIL-WATER", 0, 1, "BYLAYER", 1, "", {"VALVE", "0", "", ""}},
    {"DEFAULT", "Default", "SPT4", 0.1, "V-MISC", 0, 1, "BYLAYER", 256, "", {}},
};

bool write_definitions(const std::string& path)
{
    FieldCodeDef* head = nullptr;
    FieldCodeDef** tail = &head;
    for (const DefSpec& s : kDefs) {
        FieldCodeDef* d = new FieldCodeDef;
        bounded_copy(d->code, s.code);
        bounded_copy(d->description, s.fullName);
        bounded_copy(d->fullName, s.fullName);
        bounded_copy(d->symbol, s.symbol);
        d->symbolSize = s.symbolSize;
        bounded_copy(d->layer, s.layer);
        d->entityType = s.entityType;
        d->tie = s.tie;
        bounded_copy(d->linetype, s.linetype);
        d->textSize = 0.08;
        d->color = s.color;
        bounded_copy(d->companionCodes, s.companions);
        for (int i = 0; i < 4; i += 2)
            if (s.attributes[i]) d->AddAttribute(s.attributes[i], s.attributes[i + 1]);
        *tail = d;
        tail = &d->next;
    }
    int ok = write_definition_file_at(path.c_str(), head);
    delete_def_list(head);
    return ok == 1;
}

bool write_settings_file(const std::string& path)
{
    reset_settings();
    bounded_copy(DefName, "survey.fld");
    notes_on = 1;
    start_codemode = -1;  // "TREE OAK" is one code with its description, never asked about
    return write_settings(path.c_str()) == 0;
}

bool write_script(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "; Draws survey.crd with the field codes of survey.fld (start mode 3: current settings, no dialog).\n"
           "(setq usrdir$ \"./\" lspdir$ \"./\" tmpdir$ \"./\" setdir$ \"./\" psname \"./\")\n"
           "(setq crdfile \"survey.crd\" linkon1 0)\n"
           "(princ \"\\nLinework drawn: \")\n"
           "(print (vx:tarnex \"./\" 1 \"./\" \"./\" \"./\" 1.0 0.1 0.1 \"\" \"\" \"\" \"\" \"SPT4\" \"Y\" 0.1 1.0 0.0 "
           "\"survey.crd\" 3))\n";
    return static_cast<bool>(out);
}

struct Shot {
    double e, n, z;
    std::string desc;
};

// The 100 shots of block b, in the order a crew would take them.
void block_shots(int b, Random& rnd, Shot* out)
{
    const double e0 = 10000.0 + (b % kCellsPerRow) * kCell, n0 = 20000.0 + (b / kCellsPerRow) * kCell;
    const double z0 = 100.0 + rnd.around(0.0, 5.0);
    const std::string fig = std::to_string(b + 1);
    int k = 0;
    for (int i = 0; i < kFigureShots; ++i)  // curb and edge of pavement along the street
        out[k++] = {e0 + 10.0 + i * 12.0, n0 + 20.0 + rnd.around(0.0, 0.05), z0 + 0.15 + i * 0.02, "CURB" + fig};
    for (int i = 0; i < kFigureShots; ++i)
        out[k++] = {e0 + 10.0 + i * 12.0, n0 + 12.0 + rnd.around(0.0, 0.05), z0 + i * 0.02, "EP" + fig};
    for (int i = 0; i < kFigureShots; ++i) {  // a building of 15 corners around a circle
        double t = i * 6.283185307179586 / kFigureShots;
        double r = 25.0 + (i % 2) * 4.0;
        out[k++] = {e0 + 100.0 + r * std::cos(t), n0 + 110.0 + r * std::sin(t), z0 + 0.5, "BLDG" + fig};
    }
    for (int i = 0; i < kFigureShots; ++i)
        out[k++] = {e0 + 5.0 + rnd.around(0.0, 0.2), n0 + 190.0 - i * 12.0, z0 + rnd.around(0.3, 0.2), "FENCE" + fig};
    static const char* const kSymbols[] = {"TREE OAK", "MH", "CB", "CP", "HYD"};
    for (const char* s : kSymbols)
        for (int i = 0; i < 8; ++i)
            out[k++] = {e0 + 30.0 + rnd.next() * 140.0, n0 + 30.0 + rnd.next() * 60.0, z0 + rnd.around(0.0, 1.0), s};
}

bool takes_notes(const std::string& desc) { return desc == "MH" || desc == "CB" || desc == "HYD"; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_survey POINTS FOLDER [SEED]\n");
        return 2;
    }
    const long points = std::atol(argv[1]);
    const std::filesystem::path dir = argv[2];
    Random rnd{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 21};
    if (points <= 0) {
        std::fprintf(stderr, "make_survey: POINTS must be positive\n");
        return 2;
    }
    cadhost::set_echo(false);
    std::filesystem::create_directories(dir);
    const std::string crd = (dir / "survey.crd").string();
    std::filesystem::remove(crd);
    if (!write_definitions((dir / "survey.fld").string()) || !write_settings_file((dir / "fld2tnx.ini").string()) ||
        !write_script((dir / "start.lsp").string())) {
        std::fprintf(stderr, "make_survey: cannot write into %s\n", dir.c_str());
        return 1;
    }
    CrdFile file;
    if (file.Open(crd.c_str(), 1, 1) != 1) {
        std::fprintf(stderr, "make_survey: cannot create %s\n", crd.c_str());
        return 1;
    }
    PointNote* notes = nullptr;
    Shot shots[kBlockShots];
    long number = 1;
    for (int b = 0; number <= points; ++b) {
        block_shots(b, rnd, shots);
        for (int i = 0; i < kBlockShots && number <= points; ++i, ++number) {
            const Shot& s = shots[i];
            const std::string name = std::to_string(number);
            CrdPoint p;
            p.Set(round3(s.e), round3(s.n), round3(s.z), name.c_str(), s.desc.c_str(), "");
            if (!file.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr)) {
                std::fprintf(stderr, "make_survey: point %s: %s\n", name.c_str(), crd_error_text(file.GetErrorCode()));
                return 1;
            }
            if (!takes_notes(s.desc)) continue;
            char line[kNoteLineSize];
            std::snprintf(line, sizeof line, "INSPECTED,2026-06-%02ld", 1 + number % 28);
            PointNote* rec = add_point_note(nullptr, name.c_str(), line);
            std::snprintf(line, sizeof line, "CONDITION,%s", number % 3 ? "GOOD" : "FAIR");
            rec = add_point_note(rec, name.c_str(), line);
            rec->next = notes;
            notes = rec;
        }
    }
    file.SetHeaderText("Synthetic benchmark survey");
    file.SetHeaderNumber("1");
    file.SetHeaderDate("06/15/2026");
    file.Close();
    int ok = write_point_notes((dir / "survey.not").string().c_str(), notes);
    free_point_notes(notes);
    return ok ? 0 : 1;
}
