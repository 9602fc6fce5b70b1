// Stand-in of the family's point-group manager "vx:pointgroupmanager" over a small store of its
// own (groups by coordinate file, in creation order; names and files compared without case):
//   crd "CreateGroup" name description pieces...  stores the group (members = the joined pieces,
//                                                  a later group of the same name replaces it); T;
//                                                  an empty name fails
//   crd "ParseRange" pieces...                     the range with every item "GROUP:name" (or
//                                                  "GROUP name") replaced by the group's members,
//                                                  as long-text pieces; an unknown group fails
//   crd "PickGroup"                                "GROUP:name" of the file's first group; nil
//                                                  when it has none
// Long texts come and go in pieces of 502 characters with the byte 7 at index 502.
// Every call is recorded; it fails when "vx:companion_fail" names it.
//
// State:
//   group store (g_groups)  written by CreateGroup; lives as long as companions.arx is loaded.
#include "companions.h"

#include "cadhost/adscodes.h"
#include "cadhost/lisp.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr size_t kPiece = 502;
constexpr char kMark = 7;

struct PointGroup {
    std::string crd, name, description, members;
};
std::vector<PointGroup> g_groups;

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string text_of(const resbuf* rb) { return rb && rb->restype == RTSTR && rb->resval.rstring ? rb->resval.rstring : ""; }

std::string join_pieces(const resbuf* rb)
{
    std::string text;
    for (; rb && rb->restype == RTSTR; rb = rb->rbnext) {
        const std::string s = text_of(rb);
        if (s.size() > kPiece && s[kPiece] == kMark) text += s.substr(0, kPiece);
        else {
            text += s;
            break;
        }
    }
    return text;
}

PointGroup* find_group(const std::string& crd, const std::string& name)
{
    for (PointGroup& g : g_groups)
        if (upper(g.crd) == upper(crd) && upper(g.name) == upper(name)) return &g;
    return nullptr;
}

std::string trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The group named by a range item ("GROUP:name" or "GROUP name"), empty when it names none.
std::string group_of_item(const std::string& item)
{
    const std::string u = upper(item);
    if (u.rfind("GROUP", 0) != 0 || u.size() < 6 || (u[5] != ':' && u[5] != ' ')) return "";
    return trim(item.substr(6));
}

bool expand_range(const std::string& crd, const std::string& range, std::string* out)
{
    size_t start = 0;
    for (;;) {
        const size_t comma = range.find(',', start);
        const std::string item = trim(range.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const std::string group = group_of_item(item);
        std::string piece = item;
        if (!group.empty()) {
            const PointGroup* g = find_group(crd, group);
            if (!g) return false;
            piece = g->members;
        }
        if (!piece.empty()) *out += (out->empty() ? "" : ",") + piece;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

void return_long_text(const std::string& text)
{
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    size_t at = 0;
    do {
        const bool last = text.size() - at <= kPiece + 1;
        const std::string piece = last ? text.substr(at) : text.substr(at, kPiece) + kMark;
        resbuf* rb = acutBuildList(RTSTR, piece.c_str(), 0);
        if (!head) head = rb;
        else tail->rbnext = rb;
        tail = rb;
        at = last ? text.size() : at + kPiece;
    } while (at < text.size());
    if (head && !head->rbnext) acedRetStr(head->resval.rstring);
    else acedRetList(head);
    acutRelRb(head);
}


}  // namespace

int pointgroupmanager()
{
    resbuf* args = acedGetArgs();
    record_companion_call("vx:pointgroupmanager", args);
    const std::string crd = text_of(args);
    const resbuf* request = args ? args->rbnext : nullptr;
    const std::string what = upper(text_of(request));
    const resbuf* rest = request ? request->rbnext : nullptr;
    bool ok = !companion_should_fail("vx:pointgroupmanager");
    if (ok && what == "CREATEGROUP") {
        const std::string name = text_of(rest);
        const resbuf* desc = rest ? rest->rbnext : nullptr;
        ok = !name.empty();
        if (ok) {
            PointGroup g{crd, name, text_of(desc), join_pieces(desc ? desc->rbnext : nullptr)};
            if (PointGroup* old = find_group(crd, name)) *old = g;
            else g_groups.push_back(g);
            acedRetT();
        }
    } else if (ok && what == "PARSERANGE") {
        std::string out;
        ok = expand_range(crd, join_pieces(rest), &out);
        if (ok) return_long_text(out);
    } else if (ok && what == "PICKGROUP") {
        const PointGroup* first = nullptr;
        for (const PointGroup& g : g_groups)
            if (upper(g.crd) == upper(crd)) {
                first = &g;
                break;
            }
        if (first) acedRetStr(("GROUP:" + first->name).c_str());
        else acedRetNil();
    } else {
        ok = false;
    }
    acutRelRb(args);
    if (!ok) acdbFail("vx:pointgroupmanager: request refused");
    return ok ? RSRSLT : RSERR;
}
