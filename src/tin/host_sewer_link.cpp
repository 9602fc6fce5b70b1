// The sewer-network link: settings, drawing entries, the network file reader and the check
// after a TIN save (see tin/sewer_link.h).
#include "tin/sewer_link.h"

#include "cadhost/hooks.h"
#include "cadhost/mfc_dialogs.h"
#include "cadhost/windows.h"
#include "drawing/point_names.h"
#include "geometry/centerline.h"
#include "geometry/chain_passes.h"
#include "geometry/primitives.h"
#include "geometry/vertex_chain.h"
#include "tin/mt_tin.h"
#include "tin/tin_services.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace {

// A field of a structure or link line: 'N' number, 'I' integer, 'T' text of at most width
// characters; def the default of a number or integer.
struct FieldRule {
    char kind;
    // Setters allocate width + 1 bytes for a text, so a width of 31 holds 31 characters and the
    // terminator. It is 0 and unused for the other kinds.
    int width;
    double def;
};

// Positions 1..40 of a structure line.
const FieldRule kStructureRules[kStructureFields + 1] = {
    {'-', 0, 0},     {'N', 0, 0},     {'N', 0, 0},     {'N', 0, 0},     {'N', 0, 0},     {'N', 0, 0},
    {'N', 0, 0},     {'N', 0, 0},     {'T', 31, 0},    {'T', 31, 0},    {'T', 259, 0},   {'N', 0, 0},
    {'N', 0, 0.5},   {'N', 0, 0},     {'N', 0, 0},     {'I', 0, 3},     {'N', 0, 0},     {'N', 0, 0},
    {'N', 0, 0},     {'N', 0, 0},     {'T', 259, 0},   {'T', 31, 0},    {'T', 255, 0},   {'I', 0, -1},
    {'T', 255, 0},   {'N', 0, 0},     {'N', 0, 0},     {'I', 0, 0},     {'I', 0, 1},     {'T', 259, 0},
    {'N', 0, 0},     {'N', 0, 0},     {'N', 0, 0},     {'N', 0, 50},    {'N', 0, 1},     {'N', 0, 0},
    {'I', 0, 0},     {'T', 259, 0},   {'I', 0, 0},     {'T', 31, 0},    {'T', 31, 0}};

// Positions marked '-' get no text buffer and are skipped when a line is read. Here these include
// 16, so text[16] may be used only on a link of the newer layout.
const FieldRule kOlderLinkRules[kLinkFields + 1] = {
    {'-', 0, 0},  {'T', 31, 0}, {'T', 31, 0}, {'T', 31, 0}, {'T', 31, 0}, {'N', 0, 12}, {'N', 0, 0.2},
    {'N', 0, 0},  {'N', 0, 0},  {'T', 79, 0}, {'T', 31, 0}, {'N', 0, 0},  {'-', 0, 0},  {'-', 0, 0},
    {'-', 0, 0},  {'-', 0, 0},  {'-', 0, 0}};

// The two layouts put the same kind of value at different positions: the 12 default is at 5 in the
// older one and at 7 here. Code that reads a position directly must first look at the link's
// layout.
const FieldRule kNewerLinkRules[kLinkFields + 1] = {
    {'-', 0, 0},   {'T', 31, 0}, {'T', 31, 0}, {'T', 31, 0},  {'T', 31, 0}, {'I', 0, 0},   {'I', 0, 1},
    {'N', 0, 12},  {'N', 0, 0},  {'N', 0, 0.2}, {'N', 0, 0},  {'N', 0, 0},  {'T', 79, 0},  {'T', 31, 0},
    {'T', 259, 0}, {'N', 0, 0},  {'T', 259, 0}};

// Allocates a buffer only at the 'T' positions. The other text pointers are left untouched and
// must already be null, because freeTexts deletes every entry.
void setDefaults(const FieldRule* rules, int n, double* value, char** text)
{
    for (int i = 1; i <= n; ++i) {
        if (rules[i].kind == 'T') {
            text[i] = new char[rules[i].width + 1];
            text[i][0] = '\0';
        } else {
            value[i] = rules[i].def;
        }
    }
}

void freeTexts(char** text, int n)
{
    // Starts at 0 although the fields start at 1, so entry 0 must be null or owned as well.
    for (int i = 0; i <= n; ++i) delete[] text[i];
}

// The fields of a line split at commas (runs of commas one separator).
std::vector<std::string> splitFields(const char* line, const char* separators)
{
    // An empty field cannot be expressed: "a,,b" gives "a" and "b", and what follows moves up one
    // position. Files write "." for an empty text instead, which Fill turns back into one.
    std::vector<std::string> fields;
    const char* p = line;
    while (*p != '\0') {
        p += std::strspn(p, separators);
        // Separators at the end of the line stop here; without this test they would add an empty
        // last field.
        if (*p == '\0') break;
        const size_t n = std::strcspn(p, separators);
        fields.emplace_back(p, n);
        p += n;
    }
    return fields;
}

// The integer of a field, as atoi reads it but held to the range of int.
int integerOf(const char* text)
{
    // Text without leading digits gives 0 and "3.7" gives 3. strtol saturates on overflow, so the
    // clamp below has a defined value to work on.
    const long v = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// State of one file being read. Once damaged is set the reading loop ends and the whole network is
// discarded, never returned in part.
struct Reader {
    const char* path;
    long long line = 0;
    bool damaged = false;

    // Fills the record's fields from the split line; false (message) for a text too long.
    bool Fill(const std::vector<std::string>& fields, const FieldRule* rules, int n, double* value, char** text)
    {
        // Position i comes from fields[i - 1]. A short line leaves its remaining positions at
        // their defaults, and fields past n are ignored.
        for (int i = 1; i <= n && i <= static_cast<int>(fields.size()); ++i) {
            const std::string& f = fields[i - 1];
            switch (rules[i].kind) {
            case 'N': value[i] = std::atof(f.c_str()); break;
            case 'I': value[i] = static_cast<double>(integerOf(f.c_str())); break;
            case 'T':
                // Has to come before the copy below, since the buffer holds exactly width
                // characters plus the terminator.
                if (f.size() > static_cast<size_t>(rules[i].width)) {
                    tinPrintf("Error: sewer network file '%s', line %lld: field %d is too long (%zu characters, at most "
                              "%d)\n",
                              path, line, i, f.size(), rules[i].width);
                    damaged = true;
                    return false;
                }
                std::strcpy(text[i], f == "." ? "" : f.c_str());
                break;
            default: break;
            }
        }
        return true;
    }
};

// Accepts "0", "12" and "-5"; refuses "", "-", "+5", "07" and "5a". The caller uses it to tell a
// bare number from a name in position 10 of a structure line.
bool isPlainInteger(const char* s)
{
    if (*s == '\0') return false;
    const char* p = s;
    if (*p == '-' || *p == '+') ++p;
    if (*p == '\0') return false;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9') return false;
    // The plain decimal text: no leading zeros ("07" is not).
    return !(*p == '0' && p[1] != '\0') && *s != '+';
}

// Lines are cut at the line break before they are split, so no name can contain '\n'. The pairs
// ("a", "bc") and ("ab", "c") therefore get different keys.
std::string key(const char* a, const char* b) { return std::string(a) + '\n' + b; }

// A value out of range becomes the fallback, not the nearest bound: 9 with the range 0 to 5 and
// fallback 0 gives 0, not 5.
double clampInt(double v, int lo, int hi, int otherwise) { return v >= lo && v <= hi ? v : otherwise; }

}  // namespace

// The text set here stays in position 10 when the structure line has fewer than ten fields.
SewerStructure::SewerStructure()
{
    setDefaults(kStructureRules, kStructureFields, value, text);
    std::strcpy(text[10], "SPT5");
}

// A structure owns its links and its subareas. The structures reached through downstream, upstream
// and reference belong to the list and are not freed here.
SewerStructure::~SewerStructure()
{
    freeTexts(text, kStructureFields);
    while (links != nullptr) {
        SewerLink* next = links->next;
        delete links;
        links = next;
    }
    while (subareas != nullptr) {
        PointNode* next = subareas->next;
        acad_free(subareas);
        subareas = next;
    }
}

// The layout chosen here fixes the buffer sizes, so the line must later be filled with the same
// rule table; the other one would allow texts longer than their buffers or write to positions
// without one.
SewerLink::SewerLink(int newerLayout) : newer(newerLayout)
{
    setDefaults(newer ? kNewerLinkRules : kOlderLinkRules, kLinkFields, value, text);
}

SewerLink::~SewerLink()
{
    freeTexts(text, kLinkFields);
    freeChain(path);
}

// Safe in list order although links point at other structures, because the destructors do not
// follow those pointers. A null list does nothing.
void FreeSewerNetwork(SewerStructure* list)
{
    while (list != nullptr) {
        SewerStructure* next = list->next;
        delete list;
        list = next;
    }
}

// Both results stay 0 when the file cannot be opened or a key is absent. If a key occurs twice,
// the last line wins.
void ReadSewerConfig(int* isLink, int* mode)
{
    *isLink = 0;
    *mode = 0;
    char folder[kPathSize];
    get_lisp_str(folder, sizeof folder, "usrdir$");
    // The name is appended directly, so the folder must already end in a path separator.
    const std::string path = std::string(folder) + "sewercfg.ini";
    FILE* f = open_file(path.c_str(), "r");
    if (f == nullptr) return;
    char line[222];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        // The key must match exactly up to '=': a blank before the sign makes it a different key,
        // and the line is ignored.
        char* eq = std::strchr(line, '=');
        if (eq == nullptr) continue;
        *eq = '\0';
        const int v = integerOf(eq + 1);
        if (std::strcmp(line, "is_link_swr_ref") == 0) *isLink = v;
        else if (std::strcmp(line, "swr_ref_link_mode") == 0) *mode = v;
    }
    std::fclose(f);
}

namespace {

// The text of a drawing entry into out (255 bytes); a longer text is refused with a message and
// gives the empty text.
void readEntry(const char* entry, char* out)
{
    char text[1024];
    get_dictionary_string(entry, text, sizeof text, nullptr);
    const size_t n = std::strlen(text);
    // The callers' buffers are 255 bytes, so 254 characters and the terminator just fit.
    if (n > 254) {
        tinPrintf("Error: drawing entry %s is too long (%zu characters, at most 254)\n", entry, n);
        text[0] = '\0';
    }
    std::strcpy(out, text);
}

}  // namespace

// Both path buffers must have room for 255 bytes. The returned list belongs to the caller, who
// frees it with FreeSewerPaths; it is null when the count is missing, not a number or not
// positive.
SewerPathNode* ReadSewerEntry(int index, char* networkPath, char* tinPath)
{
    char entry[64], value[255];
    std::snprintf(entry, sizeof entry, "SWRNET\\%d\\swrfile", index);
    readEntry(entry, networkPath);
    std::snprintf(entry, sizeof entry, "SWRNET\\%d\\surfnm", index);
    readEntry(entry, tinPath);
    std::snprintf(entry, sizeof entry, "SWRNET\\%d\\cl_cnt", index);
    readEntry(entry, value);
    const long count = std::strtol(value, nullptr, 10);
    SewerPathNode* head = nullptr;
    for (long j = 0; j < count && j < 1000; ++j) {  // a count beyond any drawing's entries is not believed
        std::snprintf(entry, sizeof entry, "SWRNET\\%d\\clfile%ld", index, j);
        auto* node = new SewerPathNode;
        readEntry(entry, node->path);
        // Each node goes in front, so the list runs from the highest clfile number down to 0.
        node->next = head;
        head = node;
    }
    return head;
}

void FreeSewerPaths(SewerPathNode* head)
{
    while (head != nullptr) {
        SewerPathNode* next = head->next;
        delete head;
        head = next;
    }
}

namespace {

// The links' centerline paths: matched to their structures, or their file names emptied.
void attachCenterline(SewerStructure* up, SewerLink* link)
{
    // Position 16 has a buffer only in the newer layout, so the caller must pass no older link.
    char* name = link->text[16];
    if (std::strlen(name) <= 3) return;
    CenterlineStation* stations = readCenterlineFile(name);
    // A single station cannot describe a pipe, so it is treated like an unreadable file.
    if (stations == nullptr || stations->next == nullptr) {
        freeStationList(stations);
        name[0] = '\0';
        return;
    }
    VertexNode* chain = centerlineToChain(stations);
    freeStationList(stations);
    if (chainCount(chain) < 2) {
        freeChain(chain);
        return;
    }
    auto near = [](const VertexNode* v, const SewerStructure* s) { return std::hypot(v->x - s->X(), v->y - s->Y()) <= 0.0001; };
    // A centerline drawn against the flow is accepted by turning it round. Both ends are then
    // tested again below, so a line that fits only one structure is still refused.
    if (!near(chain, up)) chain = reverseChain(chain);
    const VertexNode* last = chain;
    while (last->next != nullptr) last = last->next;
    if (!near(chain, up) || !near(last, link->downstream)) {
        tinPrintf("Error: Pipe from %s, %s to %s, %s doesn't match the centerline data %s\n", up->Name(), up->Name2(),
                  link->downstream->Name(), link->downstream->Name2(), name);
        freeChain(chain);
        name[0] = '\0';
        return;
    }
    // Arcs have to be broken up before the stations are summed, because the sum uses the straight
    // distance between neighbouring vertices.
    flattenArcs(chain, 0.001);
    double station = 0.0;
    for (VertexNode* v = chain; v != nullptr; v = v->next) {
        // Stations are running plan lengths: vertices (0,0), (3,4), (3,10) get 0, 5 and 11.
        v->station = station;
        if (v->next != nullptr) station += std::hypot(v->next->x - v->x, v->next->y - v->y);
    }
    // The chain now runs from upstream to downstream, which is why the link's start elevation
    // belongs to its first vertex.
    interpolateChainZ(chain, link->StartElevation(), link->EndElevation());
    // The link takes over the chain and frees it in its destructor.
    link->path = chain;
}

// Handles one keyword line; f must hold at least the keyword itself. Missing fields take the
// default given at each call, so a short line is not an error.
void readKeyword(const std::vector<std::string>& f, bool* newer, int* areaType, SewerNetworkHeader& h)
{
    auto num = [&](size_t i) { return i < f.size() ? std::atof(f[i].c_str()) : 0.0; };
    auto integer = [&](size_t i, int def) { return i < f.size() ? integerOf(f[i].c_str()) : def; };
    const std::string& k = f[0];
    if (k == "NETTYPE") {
        h.networkType = integer(1, 0);
    } else if (k == "AREA_TYPE") {
        const int t = integer(1, 1);
        if (areaType != nullptr) *areaType = t >= 1 && t <= 3 ? t : 1;
    } else if (k == "Hydro_Method") {
        h.hydroFlags[0] = integer(1, 0) != 0;
        h.hydroFlags[1] = integer(2, 0) != 0;
    } else if (k == "RAINID") {
        *newer = true;
        // Seeing RAINID at all switches the file to the newer link layout and allows a SUBAREAS
        // part. A blank or overlong id leaves the header's id as it was, and network type 1
        // empties it, which works only if NETTYPE came earlier in the file.
        std::string id = f.size() > 1 ? f[1] : "";
        char buffer[256];
        if (id.size() < sizeof buffer && h.networkType != 1) {
            std::strcpy(buffer, id.c_str());
            trim_string(buffer, 0, nullptr, nullptr);
            if (buffer[0] != '\0') std::strcpy(h.rainId, buffer);
        }
        if (h.networkType == 1) h.rainId[0] = '\0';
        // Each number out of its range falls back to its own default: 7 in the first gives 0, and
        // 9 in the third gives 2.
        h.rainValues[0] = static_cast<int>(clampInt(integer(2, 0), 0, 5, 0));
        h.rainValues[1] = static_cast<int>(clampInt(integer(3, 0), 0, 8, 0));
        h.rainValues[2] = static_cast<int>(clampInt(integer(4, 2), 0, 3, 2));
        h.rainValues[3] = static_cast<int>(clampInt(integer(5, 2), 1, 3, 2));
        h.rainNumber = std::max(0.0, num(6));
    } else if (k == "TAILWATER_ELEV") {
        const double t = num(1);
        // The upper limit equals the number the grid code uses for "no value", so such a mark is
        // read as 0 and not as an elevation.
        h.tailwater = t < -100 || t >= 98765432.1 ? 0.0 : t;
    }
}

}  // namespace

// Reads the parts in file order: keywords and structures, then links, then subareas. Links and
// subareas find their structures by name, so sorting and indexing must happen when the structures
// end. The caller owns the result and frees it with FreeSewerNetwork; null means the file could
// not be opened, was damaged or held no structures.
SewerStructure* ReadSewerNetwork(const char* path, int* areaType, int clearTexts, SewerNetworkHeader* header)
{
    FILE* f = open_file(path, "r");
    if (f == nullptr) return nullptr;
    Reader reader{path};
    // Stands in when the caller wants no header, so the keyword code can write without testing for
    // null.
    SewerNetworkHeader own;
    SewerNetworkHeader& h = header != nullptr ? *header : own;
    // Keeps hold of the structures until they are linked into the list, so they can be freed if
    // reading fails before that.
    std::vector<SewerStructure*> read;     // in file order
    std::unordered_map<std::string, SewerStructure*> byNames;
    SewerStructure* list = nullptr;
    enum { Structures, Links, Subareas } part = Structures;
    bool newer = false;
    char line[1024];
    auto sortStructures = [&]() {
        // Ascending natural order of first names; a later structure goes before earlier ones of its name.
        std::vector<SewerStructure*> order(read.rbegin(), read.rend());
        // The order starts reversed and the sort is stable, so file order A(1), B, A(2) becomes
        // A(2), A(1), B.
        std::stable_sort(order.begin(), order.end(),
                         [](SewerStructure* a, SewerStructure* b) { return natural_compare(a->Name(), b->Name()) < 0; });
        SewerStructure** tail = &list;
        for (SewerStructure* s : order) {
            *tail = s;
            tail = &s->next;
            // emplace does not replace an existing key, so among structures with the same two
            // names the one latest in the file is the one links attach to.
            byNames.emplace(key(s->Name(), s->Name2()), s);  // the first in list order
        }
        *tail = nullptr;
    };
    auto find = [&](const std::string& a, const std::string& b) -> SewerStructure* {
        auto it = byNames.find(key(a.c_str(), b.c_str()));
        return it != byNames.end() ? it->second : nullptr;
    };
    while (!reader.damaged && std::fgets(line, sizeof line, f) != nullptr) {
        ++reader.line;
        const size_t length = std::strlen(line);
        // The 1024 bytes hold 1022 characters, the newline and the terminator. A full buffer
        // without a newline means the rest would be read as a separate line, so the file is
        // refused.
        if (length == sizeof line - 1 && line[length - 1] != '\n' && !std::feof(f)) {
            tinPrintf("Error: sewer network file '%s', line %lld is longer than 1022 characters\n", path, reader.line);
            reader.damaged = true;
            break;
        }
        line[std::strcspn(line, "\r\n")] = '\0';
        if (part == Structures) {
            std::vector<std::string> fields = splitFields(line, ",");
            if (fields.empty()) continue;
            const std::string& k = fields[0];
            if (k == "LINKS") {
                part = Links;
                sortStructures();
                continue;
            }
            if (k == "NETTYPE" || k == "AREA_TYPE" || k == "Hydro_Method" || k == "RAINID" || k == "TAILWATER_ELEV") {
                readKeyword(fields, &newer, areaType, h);
                continue;
            }
            // Entered in read before it is filled, so a failing Fill leaves nothing unowned.
            auto* s = new SewerStructure;
            read.push_back(s);
            if (!reader.Fill(fields, kStructureRules, kStructureFields, s->value, s->text)) break;
            // A bare number in position 10 becomes a name, "5" giving "SPT5"; any other text stays
            // as Fill copied it.
            if (fields.size() >= 10 && isPlainInteger(fields[9].c_str()))
                std::snprintf(s->text[10], 260, "SPT%ld", std::strtol(fields[9].c_str(), nullptr, 10));
            const int kind = static_cast<int>(s->value[23]);
            if (fields.size() >= 23 && !(kind >= -1 && kind <= 3 && s->value[23] == kind)) s->value[23] = -1;
            if (s->value[36] == 0) s->text[37][0] = '\0';
            continue;
        }
        // Four one-letter names and their commas already take 7 characters, so nothing this short
        // can be a link.
        if (std::strlen(line) <= 5) continue;
        if (part == Links && newer && std::strcmp(line, "SUBAREAS") == 0) {
            part = Subareas;
            continue;
        }
        if (part == Subareas) {
            std::string text = line;
            // splitFields would merge "||" and shift later fields, so a blank is put between. The
            // search restarts after each change because "|||" needs two: "| ||", then "| | |". An
            // empty number then reads as 0.
            for (size_t at; (at = text.find("||")) != std::string::npos;) text.replace(at, 2, "| |");
            std::vector<std::string> fields = splitFields(text.c_str(), "|");
            if (fields.size() < 2) continue;
            SewerStructure* s = find(fields[0], fields[1]);
            if (s == nullptr) continue;
            if (fields.size() > 3 && fields[3].size() > 255) {
                tinPrintf("Error: sewer network file '%s', line %lld: field 4 is too long (%zu characters, at most 255)\n",
                          path, reader.line, fields[3].size());
                reader.damaged = true;
                break;
            }
            PointNode* node = new_point_node();
            if (node == nullptr) continue;
            node->values[0] = fields.size() > 2 ? std::atof(fields[2].c_str()) : 0.0;
            if (fields.size() > 3) std::strcpy(node->texts[2], fields[3].c_str());
            node->values[1] = fields.size() > 4 ? std::atof(fields[4].c_str()) : 0.0;
            // Added in front, so a structure's subareas end up in reverse file order.
            node->next = s->subareas;
            s->subareas = node;
            continue;
        }
        std::vector<std::string> fields = splitFields(line, ",");
        auto* link = new SewerLink(newer ? 1 : 0);
        // The link is not yet attached to any structure, so it must be deleted here on failure.
        if (!reader.Fill(fields, newer ? kNewerLinkRules : kOlderLinkRules, kLinkFields, link->value, link->text)) {
            delete link;
            break;
        }
        SewerStructure* up = find(link->text[1], link->text[2]);
        SewerStructure* down = find(link->text[3], link->text[4]);
        // A link with an unknown end, or one leading back to its own structure, is dropped without
        // a message and reading goes on.
        if (up == nullptr || down == nullptr || up == down) {
            delete link;
            continue;
        }
        link->downstream = down;
        // Replaces whatever the line gave at this position with a sum from the downstream
        // structure: 100 and 0.5 give 100.5. It is taken now, so clearing value[25] further down
        // does not change it.
        link->value[newer ? 11 : 8] = down->value[25] + down->value[6];
        SewerLink** at = &up->links;
        if (!newer) {
            link->next = up->links;
            up->links = link;
            continue;
        }
        bool duplicate = false;
        // The newer layout keeps one link per downstream first name, the earliest in the file;
        // second names are not compared.
        for (SewerLink* l = up->links; l != nullptr; l = l->next)
            if (natural_compare(l->downstream->Name(), down->Name()) == 0) duplicate = true;
        if (duplicate) {
            delete link;
            continue;
        }
        while (*at != nullptr && natural_compare((*at)->downstream->Name(), down->Name()) > 0) at = &(*at)->next;
        // Keeps the links in descending natural order of downstream names: with 3 and 1 present, 2
        // is placed between them.
        link->next = *at;
        *at = link;
    }
    std::fclose(f);
    // A file without a LINKS line would otherwise end with its structures never joined into a
    // list.
    if (part == Structures) sortStructures();
    if (reader.damaged) {
        // Before sorting the structures are held only by read; afterwards the list holds the same
        // ones. Exactly one of the two is freed.
        if (list == nullptr)
            for (SewerStructure* s : read) delete s;
        else FreeSewerNetwork(list);
        return nullptr;
    }
    // Unlike byNames this keeps every structure of a name pair, because a reference may carry the
    // structure's own names and must then resolve to another one.
    std::unordered_map<std::string, std::vector<SewerStructure*>> all;
    for (SewerStructure* s = list; s != nullptr; s = s->next) {
        // With several links into one structure, upstream ends up as the last one met in list
        // order.
        for (SewerLink* l = s->links; l != nullptr; l = l->next) l->downstream->upstream = s;
        all[key(s->Name(), s->Name2())].push_back(s);
    }
    for (SewerStructure* s = list; s != nullptr; s = s->next) {
        if (s->text[39][0] == '\0' || s->text[40][0] == '\0') continue;
        auto it = all.find(key(s->text[39], s->text[40]));
        if (it == all.end()) continue;
        for (SewerStructure* r : it->second)
            if (r != s) {
                s->reference = r;
                break;
            }
    }
    for (SewerStructure* s = list; s != nullptr; s = s->next) {
        if (clearTexts == 1) {
            // Clears only texts that the reference search above does not use.
            s->text[29][0] = s->text[22][0] = s->text[24][0] = s->text[37][0] = '\0';
            s->value[25] = 0;
        }
    }
    // Any nonzero type is reported to the caller as 1.
    if (header != nullptr) header->networkType = h.networkType != 0 ? 1 : 0;
    // Left to the end because matching a path needs the link's downstream structure and both
    // elevations in place.
    for (SewerStructure* s = list; s != nullptr; s = s->next)
        for (SewerLink* l = s->links; l != nullptr; l = l->next)
            if (l->newer) attachCenterline(s, l);
    return list;
}

namespace {

// The closing line break acts as Enter on the command line. sizeof counts the terminator too, so
// 19 bytes are sent.
const char kUpdateCommand[] = "(c:update_swrnet)\n";

}  // namespace

void SendUpdateSewerCommand(HWND window, UINT, UINT_PTR id, DWORD)
{
    // Windows timers repeat until killed; without this the command would be sent again every 50
    // ms.
    KillTimer(window, id);
    COPYDATASTRUCT data{1, static_cast<DWORD>(sizeof kUpdateCommand), const_cast<char*>(kUpdateCommand)};
    // SendMessage returns only after the window has handled the message, so the local data stays
    // valid long enough.
    SendMessageA(adsw_acadMainWnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// Compares each linked network's stored surface elevations with the saved TIN and starts the
// update command for the first network that differs. Nothing happens unless is_link_swr_ref is
// above 0 in the settings.
void CheckSewerNetworks(const char* tinPath, MtTIN* tin)
{
    int isLink = 0, mode = 0;
    ReadSewerConfig(&isLink, &mode);
    if (isLink <= 0) return;
    const int n = xml_next_free_index("SWRNET", "swrfile");
    for (int i = 1; i < n; ++i) {
        char network[255], surface[255];
        // Only the two paths are needed here, so the centerline list is freed at once.
        FreeSewerPaths(ReadSewerEntry(i, network, surface));
        if (strcasecmp(surface, tinPath) != 0) continue;
        SewerStructure* list = ReadSewerNetwork(network, nullptr, 0, nullptr);
        bool differs = false;
        for (SewerStructure* s = list; s != nullptr && !differs; s = s->next) {
            // A stored elevation of 0 counts as not set. With a null tin every structure is
            // skipped and nothing differs.
            if (s->SurfaceElevation() == 0 || tin == nullptr) continue;
            const double p[3] = {s->X(), s->Y(), s->Z()};
            const int t = tin->TriangleAt(p, 1);
            // A structure outside the surface has nothing to compare with and does not count as a
            // difference.
            if (t == -1) continue;
            const double z = tin->ElevationInTriangle(t, p);
            if (z == kTinNoValue || z == kTinNoElevation) continue;
            // Stored 100.00 against 100.008 is still equal; against 100.02 it is a difference and
            // ends the loop.
            differs = std::fabs(z - s->SurfaceElevation()) > 0.01;
        }
        FreeSewerNetwork(list);
        if (differs) {
            // The variable holds a single path and must be set before the command runs, so the
            // search ends with this network.
            set_lisp_str("update_swrfile", network);
            // The callback runs only when messages are next dispatched, after this call has
            // returned. With a null window Windows ignores the 58 and assigns its own id, which is
            // why the callback kills the id it receives.
            SetTimer(nullptr, 58, 50, SendUpdateSewerCommand);
            return;
        }
    }
}
