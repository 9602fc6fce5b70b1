// Writes a synthetic coded survey for the main-job benchmark into a folder: the coordinate file
// survey.crd, its notes file survey.not, the field codes survey.fld, the settings fld2tnx.ini and
// the script start.lsp that draws it. The same size and seed always give the same files.
//
// The survey is made of blocks of 100 shots on a grid of 200 x 200 unit cells: 60 on linework
// (15 each on a 2D curb, a 3D edge of pavement, a closed 2D building and a 3D fence, each figure
// numbered by its block) and 40 symbols (8 each of tree, manhole, catch basin, control point and
// hydrant), the manholes, catch basins and hydrants with custom attributes and notes.
//
// Other kinds (--kind):
// - features: blocks of 100 shots that use every linework feature: a 2D curb and a 3D edge of
//   pavement with a curve between PC and PT and offsets (OH; OFL and OV), a fence with OFB, lines
//   drawn by the program (fence, railroad, hedge, wall, water), rectangles of two and three points,
//   circles (CIR), catch basins joined to manholes (JPN), a FACE3D pad and a WALL3D wall.
//   --curve-mode 1 or 2 sets the curve type.
// - line2d, line3d: one 2D or 3D polyline figure of POINTS shots with an OH offset, linework only.
// - face-star, face-strip: one FACE3D figure of POINTS shots, 3D faces only: a star polygon, or a
//   long wavy strip; its corners are also written to ring.txt (x y z per line, in ring order).
//
//     make_survey [--kind KIND] [--curve-mode N] POINTS FOLDER [SEED]
#include "coordfiles/crd_file.h"
#include "drawing/notes_file.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"

#include "cadhost/console.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    double lineSpacing;  // 0: the definition's defaults; else also a quarter of it as the line text size
};

const DefSpec kDefs[] = {
    {"CURB", "Top back of curb", "", 0.1, "V-CURB", 2, 1, "continuous", 1, "GUT", {}, 0},
    {"EP", "Edge of pavement", "", 0.1, "V-EP", 3, 1, "dashed", 2, "", {}, 0},
    {"BLDG", "Building corner", "", 0.1, "V-BLDG", 2, 0, "continuous", 5, "", {}, 0},
    {"FENCE", "Fence", "", 0.1, "V-FENCE", 3, 1, "continuous", 3, "", {}, 0},
    {"TREE", "Tree", "TREE", 0.2, "V-TREE", 0, 1, "BYLAYER", 3, "", {}, 0},
    {"MH", "Sanitary manhole", "MH", 0.15, "V-UTIL-MH", 0, 1, "BYLAYER", 4, "", {"RIM", "0.00", "TYPE", "SAN"}, 0},
    {"CB", "Catch basin", "CB", 0.15, "V-UTIL-CB", 0, 1, "BYLAYER", 4, "", {"GRATE", "0.00", "TYPE", "STM"}, 0},
    {"CP", "Control point", "CP", 0.1, "V-CTRL", 0, 1, "BYLAYER", 6, "", {}, 0},
    {"HYD", "Fire hydrant", "HYD", 0.15, "V-UTIL-WATER", 0, 1, "BYLAYER", 1, "", {"VALVE", "0", "", ""}, 0},
    {"DEFAULT", "Default", "SPT4", 0.1, "V-MISC", 0, 1, "BYLAYER", 256, "", {}, 0},
};

// The codes of the feature survey and of the one-figure surveys.
const DefSpec kFeatureDefs[] = {
    {"CURB", "Top back of curb", "", 0.1, "V-CURB", 2, 1, "continuous", 1, "", {}, 0},
    {"EP", "Edge of pavement", "", 0.1, "V-EP", 3, 1, "dashed", 2, "", {}, 0},
    {"FENCE", "Fence", "", 0.1, "V-FENCE", 2, 1, "fence", 3, "", {}, 4.0},
    {"RR", "Railroad", "", 0.1, "V-RAIL", 2, 1, "railroad", 8, "", {}, 4.0},
    {"HEDGE", "Hedge", "", 0.1, "V-HEDGE", 2, 1, "hedge2", 3, "", {}, 4.0},
    {"WALL", "Stone wall", "", 0.1, "V-WALL", 2, 1, "wall", 9, "", {}, 4.0},
    {"WL", "Water line", "", 0.1, "V-UTIL-WATER", 2, 1, "water", 5, "", {}, 4.0},
    {"BLDG", "Building corner", "", 0.1, "V-BLDG", 2, 0, "continuous", 5, "", {}, 0},
    {"PAD", "Concrete pad", "", 0.1, "V-PAD", 3, 0, "continuous", 4, "", {}, 0},
    {"RW", "Retaining wall", "", 0.1, "V-RWALL", 3, 1, "continuous", 6, "", {}, 0},
    {"TREE", "Tree", "TREE", 0.2, "V-TREE", 0, 1, "BYLAYER", 3, "", {}, 0},
    {"MH", "Sanitary manhole", "MH", 0.15, "V-UTIL-MH", 0, 1, "BYLAYER", 4, "", {"RIM", "0.00", "TYPE", "SAN"}, 0},
    {"CB", "Catch basin", "CB", 0.15, "V-UTIL-CB", 0, 1, "BYLAYER", 4, "", {"GRATE", "0.00", "TYPE", "STM"}, 0},
    {"CP", "Control point", "CP", 0.1, "V-CTRL", 0, 1, "BYLAYER", 6, "", {}, 0},
    {"DEFAULT", "Default", "SPT4", 0.1, "V-MISC", 0, 1, "BYLAYER", 256, "", {}, 0},
};

enum class Kind { Plain, Features, Line2d, Line3d, FaceStar, FaceStrip };

template <size_t N>
bool write_definitions(const std::string& path, const DefSpec (&defs)[N])
{
    FieldCodeDef* head = nullptr;
    FieldCodeDef** tail = &head;
    for (const DefSpec& s : defs) {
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
        if (s.lineSpacing > 0) d->lineSpacing = s.lineSpacing, d->lineTextSize = s.lineSpacing / 4.0;
        for (int i = 0; i < 4; i += 2)
            if (s.attributes[i]) d->AddAttribute(s.attributes[i], s.attributes[i + 1]);
        *tail = d;
        tail = &d->next;
    }
    int ok = write_definition_file_at(path.c_str(), head);
    delete_def_list(head);
    return ok == 1;
}

bool write_settings_file(const std::string& path, Kind kind, int curveMode)
{
    reset_settings();
    bounded_copy(DefName, "survey.fld");
    notes_on = 1;
    start_codemode = -1;  // "TREE OAK" is one code with its description, never asked about
    if (kind != Kind::Plain) curve_mode = curveMode;
    if (kind == Kind::Line2d || kind == Kind::Line3d) drawing_mode = 2;
    if (kind == Kind::FaceStar || kind == Kind::FaceStrip) drawing_mode = 8;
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

// The 100 shots of block b of the feature survey; the block's first point is numbered first.
void feature_block_shots(int b, long first, Random& rnd, Shot* out)
{
    const double e0 = 10000.0 + (b % kCellsPerRow) * kCell, n0 = 20000.0 + (b / kCellsPerRow) * kCell;
    const double z0 = 100.0 + rnd.around(0.0, 5.0);
    const std::string fig = std::to_string(b + 1);
    const double kDegree = 0.017453292519943295;
    int k = 0;
    auto shot = [&](double e, double n, double z, const std::string& desc) { out[k++] = {e, n, z, desc}; };
    // A curb east along the street, a quarter circle (PC .. PT) and on to the north; the edge of
    // pavement beside it on a wider circle, as a 3D line.
    const struct {
        const char* code;
        double inset, radius;
        const char* firstCodes;
    } kStreet[] = {{"CURB", 20.0, 30.0, " OH0.5"}, {"EP", 14.0, 36.0, " OFL1 OV0.2"}};
    for (const auto& line : kStreet) {
        const std::string code = line.code + fig;
        const double ce = e0 + 40.0, cn = n0 + line.inset + line.radius;
        double z = z0 + rnd.around(0.0, 0.05);
        for (int i = 0; i < 3; ++i, z += 0.05)
            shot(e0 + 10.0 + i * 10.0, n0 + line.inset, z, code + (i == 0 ? line.firstCodes : ""));
        for (int i = 0; i <= 6; ++i, z += 0.05) {
            const double t = (-90.0 + i * 15.0) * kDegree;
            shot(ce + line.radius * std::cos(t), cn + line.radius * std::sin(t), z,
                 code + (i == 0 ? " PC" : i == 6 ? " PT" : ""));
        }
        for (int i = 1; i <= 4; ++i, z += 0.05) shot(ce + line.radius, cn + i * 10.0, z, code);
    }
    for (int i = 0; i < 8; ++i)  // a fence down the west side
        shot(e0 + 5.0 + rnd.around(0.0, 0.2), n0 + 190.0 - i * 12.0, z0 + rnd.around(0.3, 0.2),
             "FENCE" + fig + (i == 0 ? " OFB0.5" : ""));
    static const char* const kDrawnLines[] = {"RR", "HEDGE", "WALL", "WL"};
    for (int j = 0; j < 4; ++j)  // lines the program draws, across the north of the cell
        for (int i = 0; i < 6; ++i)
            shot(e0 + 20.0 + i * 25.0, n0 + 195.0 - j * 15.0 + rnd.around(0.0, 1.0), z0 + rnd.around(0.0, 0.3),
                 kDrawnLines[j] + fig);
    const std::string bldgA = "BLDG" + std::to_string(2 * b + 1), bldgB = "BLDG" + std::to_string(2 * b + 2);
    shot(e0 + 100.0, n0 + 100.0, z0 + 0.5, bldgA);  // a rectangle from one side and its width
    shot(e0 + 130.0, n0 + 100.0, z0 + 0.5, bldgA + " RECT12");
    shot(e0 + 150.0, n0 + 100.0, z0 + 0.5, bldgB);  // a rectangle from three corners
    shot(e0 + 170.0, n0 + 100.0, z0 + 0.5, bldgB);
    shot(e0 + 170.0, n0 + 115.0, z0 + 0.5, bldgB + " RECT");
    for (int i = 0; i < 8; ++i)  // trees, half of them with their crown as a circle
        shot(e0 + 100.0 + rnd.next() * 80.0, n0 + 75.0 + rnd.next() * 20.0, z0 + rnd.around(0.0, 1.0),
             i % 2 ? "TREE CIR2" : "TREE OAK");
    const long firstManhole = first + k;
    for (int i = 0; i < 4; ++i) shot(e0 + 90.0 + i * 20.0, n0 + 60.0, z0 + rnd.around(0.0, 0.5), "MH");
    for (int i = 0; i < 4; ++i)  // each catch basin piped to a manhole
        shot(e0 + 95.0 + i * 20.0, n0 + 68.0, z0 + rnd.around(0.0, 0.5), "CB JPN" + std::to_string(firstManhole + i));
    for (int i = 0; i < 10; ++i) {  // a pad of ten corners, as 3D faces
        const double t = i * 36.0 * kDegree, r = i % 2 ? 10.0 : 14.0;
        shot(e0 + 140.0 + r * std::cos(t), n0 + 40.0 + r * std::sin(t), z0 + 0.2 + rnd.around(0.0, 0.1),
             "PAD" + fig + (i == 0 ? " FACE3D" : ""));
    }
    for (int i = 0; i < 5; ++i)  // a retaining wall 1.5 high, as 3D faces
        shot(e0 + 100.0 + i * 15.0, n0 + 130.0, z0 + i * 0.1, "RW" + fig + (i == 0 ? " WALL3D1.5" : ""));
    for (int i = 0; i < 4; ++i) shot(e0 + 30.0 + i * 10.0, n0 + 110.0, z0, "CP");
}

// Shot i of n of a single figure: a wavy 2D or 3D line, a star polygon or a long wavy strip.
Shot figure_shot(Kind kind, long i, long n)
{
    const double kPi = 3.141592653589793;
    const double z = 100.0 + 2.0 * std::sin(static_cast<double>(i) * 0.01);
    if (kind == Kind::Line2d || kind == Kind::Line3d) {
        const std::string code = kind == Kind::Line2d ? "CURB1" : "EP1";
        const double x = 10000.0 + static_cast<double>(i) * 2.0;
        return {x, 20000.0 + 15.0 * std::sin(x / 40.0), z, code + (i == 0 ? " OH0.5" : "")};
    }
    const std::string desc = i == 0 ? "PAD1 FACE3D" : "PAD1";
    if (kind == Kind::FaceStar) {
        // n corners around a circle whose points lie on two radii in turn; spaced about 0.125 apart
        const double outer = std::max(100.0, static_cast<double>(n) / 50.0), inner = 0.6 * outer;
        const double t = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(n);
        const double r = i % 2 ? inner : outer;
        return {50000.0 + r * std::cos(t), 50000.0 + r * std::sin(t), z, desc};
    }
    // out along the lower edge, back along the upper one, 1 apart and 5 wide
    const long half = (n + 1) / 2;
    const bool back = i >= half;
    const double along = back ? static_cast<double>(n - 1 - i) * (half - 1) / std::max(1L, n - half - 1) : i;
    const double x = 10000.0 + along, y = 20000.0 + 20.0 * std::sin(along / 16.0) + (back ? 5.0 : 0.0);
    return {x, y, z, desc};
}

bool takes_notes(const std::string& desc)
{
    const std::string code = desc.substr(0, desc.find(' '));
    return code == "MH" || code == "CB" || code == "HYD";
}

}  // namespace

int main(int argc, char** argv)
{
    Kind kind = Kind::Plain;
    int curveMode = 1;
    int arg = 1;
    for (; arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
        const std::string option = argv[arg], value = argv[arg + 1];
        static const struct {
            const char* name;
            Kind kind;
        } kKinds[] = {{"plain", Kind::Plain},   {"features", Kind::Features},  {"line2d", Kind::Line2d},
                      {"line3d", Kind::Line3d}, {"face-star", Kind::FaceStar}, {"face-strip", Kind::FaceStrip}};
        bool known = false;
        if (option == "--kind")
            for (const auto& k : kKinds)
                if (value == k.name) kind = k.kind, known = true;
        if (option == "--curve-mode" && (value == "1" || value == "2")) curveMode = value[0] - '0', known = true;
        if (!known) {
            std::fprintf(stderr, "make_survey: unknown option %s %s\n", option.c_str(), value.c_str());
            return 2;
        }
    }
    if (argc - arg < 2) {
        std::fprintf(stderr, "usage: make_survey [--kind KIND] [--curve-mode N] POINTS FOLDER [SEED]\n");
        return 2;
    }
    const long points = std::atol(argv[arg]);
    const std::filesystem::path dir = argv[arg + 1];
    Random rnd{argc > arg + 2 ? std::strtoull(argv[arg + 2], nullptr, 10) : 21};
    const bool oneFigure = kind != Kind::Plain && kind != Kind::Features;
    if (points <= 0 || (oneFigure && points < 3)) {
        std::fprintf(stderr, "make_survey: POINTS must be positive (3 or more for one figure)\n");
        return 2;
    }
    cadhost::set_echo(false);
    std::filesystem::create_directories(dir);
    const std::string crd = (dir / "survey.crd").string();
    std::filesystem::remove(crd);
    const bool defsWritten = kind == Kind::Plain ? write_definitions((dir / "survey.fld").string(), kDefs)
                                                 : write_definitions((dir / "survey.fld").string(), kFeatureDefs);
    if (!defsWritten || !write_settings_file((dir / "fld2tnx.ini").string(), kind, curveMode) ||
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
    std::ofstream ring;
    if (kind == Kind::FaceStar || kind == Kind::FaceStrip) {
        ring.open(dir / "ring.txt", std::ios::binary);
        ring.precision(17);
    }
    long number = 1;
    for (int b = 0; number <= points; ++b) {
        for (int i = 0; i < kBlockShots; ++i)
            if (oneFigure) shots[i] = figure_shot(kind, number - 1 + i, points);
        if (kind == Kind::Plain) block_shots(b, rnd, shots);
        if (kind == Kind::Features) feature_block_shots(b, number, rnd, shots);
        for (int i = 0; i < kBlockShots && number <= points; ++i, ++number) {
            const Shot& s = shots[i];
            if (ring.is_open()) ring << round3(s.e) << ' ' << round3(s.n) << ' ' << round3(s.z) << '\n';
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
