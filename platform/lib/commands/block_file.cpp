// Symbol drawings: a block missing from the drawing is read from a DXF file of that name.
//
// The reader takes what a symbol needs: the $INSBASE of the header, named blocks of the BLOCKS
// section (nested symbols) and the entities of the ENTITIES section, which become the block.
// Handles, owners, subclass markers, reactors, object references and extended data are dropped;
// angles (50-58) are turned from the file's degrees into radians; linetypes and text styles that
// the drawing lacks fall back to the drawing's defaults.
#include "cadhost/db.h"
#include "cadhost/support.h"
#include "command_internal.h"
#include "geometry2d.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cadhost::cmd {
namespace {

struct Pair {
    int code = 0;
    std::string value;
};

bool read_pairs(const std::string& path, std::vector<Pair>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string code, value;
    auto trim_end = [](std::string& s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    };
    while (std::getline(in, code) && std::getline(in, value)) {
        trim_end(code);
        trim_end(value);
        char* end = nullptr;
        long c = std::strtol(code.c_str(), &end, 10);
        if (end == code.c_str()) return false;
        out.push_back({int(c), value});
    }
    return true;
}

std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool is_point_code(int c) { return (c >= 10 && c <= 18) || c == 210 || (c >= 110 && c <= 112) || (c >= 1010 && c <= 1013); }
bool dropped(int c) { return c == 5 || c == 330 || c == 360 || c == 100 || c == 102 || c == -1 || (c >= 340 && c <= 349) || c >= 1000; }

// Groups of one entity (from its 0 group to the next) as a data list; nullptr when unusable.
resbuf* entity_chain(const std::vector<Pair>& p, size_t from, size_t to)
{
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    auto add = [&](resbuf* rb) {
        if (!rb) return;
        if (!head) head = rb;
        else tail->rbnext = rb;
        tail = rb;
    };
    bool inReactors = false;
    for (size_t i = from; i < to; ++i) {
        int c = p[i].code;
        const std::string v = p[i].value;
        if (c == 102) {
            inReactors = trimmed(v) != "}" && !inReactors ? true : false;
            continue;
        }
        if (inReactors || dropped(c)) continue;
        if (is_point_code(c)) {
            double pt[3] = {std::atof(v.c_str()), 0, 0};
            for (int k = 1; k <= 2 && i + 1 < to && p[i + 1].code == c + 10 * k; ++k) pt[k] = std::atof(p[++i].value.c_str());
            add(acutBuildList(c, pt, 0));
            continue;
        }
        if (c >= 20 && c <= 39 && c != 38 && c != 39) continue;  // a y or z without its x
        std::string text = trimmed(v);
        if ((c == 6 && !table_has("LTYPE", text)) || (c == 7 && !table_has("STYLE", text))) continue;
        switch (value_kind(c)) {
        case ValueKind::Real: {
            double r = std::atof(text.c_str());
            if (c >= 50 && c <= 58) r = r * kPi / 180;
            add(acutBuildList(c, r, 0));
            break;
        }
        case ValueKind::Short:
        case ValueKind::Long: add(acutBuildList(c, std::atoi(text.c_str()), 0)); break;
        case ValueKind::String: add(acutBuildList(c == 0 ? RTDXF0 : c, c == 1 || c == 3 ? v.c_str() : text.c_str(), 0)); break;
        default: break;
        }
    }
    return head;
}

// Makes every entity of p[from, to) (each starts at a 0 group). False when one is refused.
bool make_entities(const std::vector<Pair>& p, size_t from, size_t to, bool* hasAttdefs)
{
    bool ok = true;
    for (size_t i = from; i < to;) {
        size_t j = i + 1;
        while (j < to && p[j].code != 0) ++j;
        if (trimmed(p[i].value) == "ATTDEF" && hasAttdefs) *hasAttdefs = true;
        resbuf* e = entity_chain(p, i, j);
        if (e && acdbEntMake(e) != RTNORM) ok = false;
        acutRelRb(e);
        i = j;
    }
    return ok;
}

// Position of the pair (code, value) from `from`; npos when none.
size_t find_pair(const std::vector<Pair>& p, size_t from, int code, const char* value)
{
    for (size_t i = from; i < p.size(); ++i)
        if (p[i].code == code && trimmed(p[i].value) == value) return i;
    return std::string::npos;
}

bool define_block(const std::string& name, const double base[3], const std::vector<Pair>& p, size_t from, size_t to)
{
    bool attdefs = false;
    for (size_t i = from; i < to; ++i)
        if (p[i].code == 0 && trimmed(p[i].value) == "ATTDEF") attdefs = true;
    resbuf* head = acutBuildList(RTDXF0, "BLOCK", 2, name.c_str(), 70, attdefs ? 2 : 0, 10, base, 0);
    int rc = acdbEntMake(head);
    acutRelRb(head);
    if (rc != RTNORM) return false;
    make_entities(p, from, to, nullptr);
    resbuf* end = acutBuildList(RTDXF0, "ENDBLK", 0);
    rc = acdbEntMake(end);
    acutRelRb(end);
    return rc == RTNORM && block_exists(name);
}

// Named blocks of the BLOCKS section that the drawing lacks.
void define_nested_blocks(const std::vector<Pair>& p)
{
    size_t s = find_pair(p, 0, 2, "BLOCKS");
    if (s == std::string::npos) return;
    size_t end = find_pair(p, s, 0, "ENDSEC");
    for (size_t i = s; i < end; ++i) {
        if (p[i].code != 0 || trimmed(p[i].value) != "BLOCK") continue;
        std::string name;
        double base[3] = {0, 0, 0};
        size_t j = i + 1;
        for (; j < end && p[j].code != 0; ++j) {
            if (p[j].code == 2) name = trimmed(p[j].value);
            if (p[j].code >= 10 && p[j].code <= 30 && p[j].code % 10 == 0) base[p[j].code / 10 - 1] = std::atof(p[j].value.c_str());
        }
        size_t k = find_pair(p, j, 0, "ENDBLK");
        if (k == std::string::npos || k > end) return;
        if (!name.empty() && name[0] != '*' && !block_exists(name)) define_block(name, base, p, j, k);
        i = k;
    }
}

}  // namespace

bool load_block_file(const std::string& blockName, const std::string& folder)
{
    std::string file = blockName + ".dxf";
    std::string path;
    if (!folder.empty()) {
        std::string inFolder = folder + "/" + file;
        path = find_support_file(inFolder);
    }
    if (path.empty()) path = find_support_file(file);
    std::vector<Pair> p;
    if (path.empty() || !read_pairs(path, p)) return false;
    double base[3] = {0, 0, 0};
    size_t ins = find_pair(p, 0, 9, "$INSBASE");
    for (size_t i = ins == std::string::npos ? p.size() : ins + 1; i < p.size() && p[i].code != 9 && p[i].code != 0; ++i)
        if (p[i].code == 10 || p[i].code == 20 || p[i].code == 30) base[p[i].code / 10 - 1] = std::atof(p[i].value.c_str());
    define_nested_blocks(p);
    size_t s = find_pair(p, 0, 2, "ENTITIES");
    if (s == std::string::npos) return false;
    size_t end = find_pair(p, s, 0, "ENDSEC");
    if (end == std::string::npos) return false;
    return define_block(blockName, base, p, s + 1, end);
}

}  // namespace cadhost::cmd
