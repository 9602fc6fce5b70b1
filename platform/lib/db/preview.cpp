// Preview pictures: a symbol drawing's model space drawn into a window's pixels.
#include "cadhost/preview.h"

#include "cadhost/mfc_dialogs.h"
#include "drawing.h"
#include "dxf_internal.h"

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <vector>

namespace cadhost::db {
namespace {

struct Segment {
    double x0, y0, x1, y1;
};

// The entry of folder whose name equals name without case (the exact name first).
std::string entry_without_case(const std::string& folder, const std::string& name)
{
    // The resolver starts an absolute path with an empty folder, which therefore stands for the
    // root.
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* e = readdir(dir)) {
        if (name == e->d_name) {
            found = name;
            break;
        }
        // Only the first match that differs in case is kept, and the scan goes on because an exact
        // match may still follow.
        if (found.empty() && strcasecmp(e->d_name, name.c_str()) == 0) found = e->d_name;
    }
    closedir(dir);
    return found;
}

// An existing path whose every component matches the given one without case; empty when none.
std::string resolve_without_case(const std::string& path)
{
    bool absolute = !path.empty() && path[0] == '/';
    // A relative path is looked up from "." and loses the leading "./" at the end, so it must hold
    // at least one real component; preview_file sees to that by requiring a file name.
    std::string resolved = absolute ? "" : ".";
    size_t at = absolute ? 1 : 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        // ".." is kept as it stands, without a directory lookup.
        std::string match = part == ".." ? part : entry_without_case(resolved, part);
        if (match.empty()) return {};
        resolved += "/" + match;
    }
    return absolute ? resolved : resolved.substr(2);
}

// The DXF file a drawing path names: "NAME.dwg" is read from "NAME.dxf"; every component of the
// path is matched without case. Empty when there is none.
std::string preview_file(const std::string& path)
{
    std::string stem = path;
    for (char& c : stem)
        if (c == '\\') c = '/';
    // "DOOR.DWG" becomes "DOOR" and then "DOOR.dxf", while "door.DXF" stays as it is. Any other
    // ending is kept and ".dxf" is added after it.
    if (stem.size() >= 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".dwg") == 0) stem.resize(stem.size() - 4);
    if (stem.size() < 4 || strcasecmp(stem.c_str() + stem.size() - 4, ".dxf") != 0) stem += ".dxf";
    size_t slash = stem.find_last_of('/');
    std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
    // Four characters or fewer means nothing but the ending: the path was empty, ended in a slash
    // or named just ".dwg".
    if (name.size() <= 4) return {};
    return resolve_without_case(stem);
}

// Approximates the arc by chords, with angles in radians. Each chord spans about pi/16, so a full
// circle gets 32, and a short arc still gets 8.
void add_arc(std::vector<Segment>& out, const double c[3], double r, double a0, double a1)
{
    // Written as a negation so that a NaN radius is refused along with zero, the value callers
    // pass when the radius group is absent.
    if (!(r > 0)) return;
    while (a1 <= a0) a1 += 2 * M_PI;
    int steps = std::max(8, static_cast<int>((a1 - a0) / (M_PI / 16)));
    double step = (a1 - a0) / steps;
    for (int i = 0; i < steps; ++i) {
        double s = a0 + i * step, e = s + step;
        out.push_back({c[0] + r * std::cos(s), c[1] + r * std::sin(s), c[0] + r * std::cos(e), c[1] + r * std::sin(e)});
    }
}

void add_chain(std::vector<Segment>& out, const std::vector<std::pair<double, double>>& v, bool closed)
{
    for (size_t i = 1; i < v.size(); ++i) out.push_back({v[i - 1].first, v[i - 1].second, v[i].first, v[i].second});
    // With two points the closing edge would only retrace the first one, so it needs at least
    // three.
    if (closed && v.size() > 2) out.push_back({v.back().first, v.back().second, v[0].first, v[0].second});
}

double real_of(const Record& r, int code, double fallback)
{
    auto g = first_group(r.data, code);
    return g ? g->pt[0] : fallback;
}

// What the preview shows of the drawing's model space, as plan segments (a point is a
// zero-length segment).
std::vector<Segment> preview_segments(const Drawing& d)
{
    std::vector<Segment> out;
    // A POLYLINE keeps its points in the VERTEX records that follow it in the sequence, so they
    // are gathered here until a record of another type ends the chain.
    const Record* polyline = nullptr;
    std::vector<std::pair<double, double>> vertices;
    for (uint64_t h : d.sequence) {
        const Record* r = d.find(h);
        // Skipped before the chain check below, so an erased record between vertices does not end
        // the polyline.
        if (!r || r->erased) continue;
        if (polyline && r->type != "VERTEX") {
            // Bit 1 of group 70 marks a closed polyline; without the group it counts as open.
            add_chain(out, vertices, (static_cast<int>(first_group(polyline->data, 70) ? first_group(polyline->data, 70)->num : 0) & 1) != 0);
            polyline = nullptr;
            vertices.clear();
        }
        auto p10 = first_group(r->data, 10);
        if (r->type == "LINE") {
            auto p11 = first_group(r->data, 11);
            if (p10 && p11) out.push_back({p10->pt[0], p10->pt[1], p11->pt[0], p11->pt[1]});
        } else if (r->type == "CIRCLE" && p10) {
            add_arc(out, p10->pt, real_of(*r, 40, 0), 0, 2 * M_PI);
        } else if (r->type == "ARC" && p10) {
            add_arc(out, p10->pt, real_of(*r, 40, 0), real_of(*r, 50, 0), real_of(*r, 51, 2 * M_PI));
        } else if (r->type == "POINT" && p10) {
            out.push_back({p10->pt[0], p10->pt[1], p10->pt[0], p10->pt[1]});
        } else if (r->type == "LWPOLYLINE") {
            // Unlike a POLYLINE, this record holds all its vertices itself, as repeated groups 10.
            // Only those and the flags are read, so curved edges come out straight.
            std::vector<std::pair<double, double>> v;
            for (const Group& g : r->data)
                if (g.code == 10) v.push_back({g.pt[0], g.pt[1]});
            auto flags = first_group(r->data, 70);
            add_chain(out, v, flags && (flags->num & 1));
        } else if (r->type == "POLYLINE") {
            polyline = r;
        } else if (r->type == "VERTEX" && polyline && p10) {
            vertices.push_back({p10->pt[0], p10->pt[1]});
        }
    }
    if (polyline) add_chain(out, vertices, false);
    return out;
}

}  // namespace
}  // namespace cadhost::db

// Every false return comes before the background is filled, so a failed preview leaves the
// window's pixels as they were.
bool acdbDisplayPreviewFromDwg(const char* path, HWND window, const COLORREF* background)
{
    using namespace cadhost::db;
    if (!path || !IsWindow(window)) return false;
    std::string file = preview_file(path);
    if (file.empty()) return false;
    std::string error;
    std::unique_ptr<Drawing> d = read_dxf_file(file, &error);
    if (!d) return false;
    std::vector<Segment> segments = preview_segments(*d);
    if (segments.empty()) return false;

    // The box starts at a point of the drawing instead of at zero, so a drawing far from the
    // origin is not shrunk to include it.
    double lo[2] = {segments[0].x0, segments[0].y0}, hi[2] = {lo[0], lo[1]};
    for (const Segment& s : segments) {
        lo[0] = std::min({lo[0], s.x0, s.x1});
        lo[1] = std::min({lo[1], s.y0, s.y1});
        hi[0] = std::max({hi[0], s.x0, s.x1});
        hi[1] = std::max({hi[1], s.y0, s.y1});
    }
    HDC dc = GetDC(window);
    if (!dc) return false;
    CWnd* w = CWnd::FromHandle(window);
    RECT client{0, 0, 0, 0};
    if (w) w->GetClientRect(&client);
    HBRUSH brush = CreateSolidBrush(background ? *background : RGB(255, 255, 255));
    FillRect(dc, &client, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    const int margin = 2;
    // The extra 1 is there because the last pixel is at right - 1: a client 104 wide gives 99, so
    // x runs from 2 to 101 and two pixels stay free on each side.
    double width = client.right - 2 * margin - 1, height = client.bottom - 2 * margin - 1;
    double spanX = hi[0] - lo[0], spanY = hi[1] - lo[1];
    // The tighter direction sets one scale for both, which keeps the proportions: spans of 20 by
    // 20 in a usable 100 by 50 give min(5, 2.5) = 2.5. A zero span sets no limit, and when both
    // are zero, as for a single point, the scale becomes 1.
    double scale = std::min(spanX > 0 ? width / spanX : 1e300, spanY > 0 ? height / spanY : 1e300);
    if (!(scale < 1e300)) scale = 1;
    // Centres the drawing in the space left over; in that example x starts at 2 + (100 - 50) / 2 =
    // 27 and y at 2.
    double offX = margin + (width - spanX * scale) / 2, offY = margin + (height - spanY * scale) / 2;
    auto px = [&](double x) { return static_cast<int>(std::lround(offX + (x - lo[0]) * scale)); };
    // Window y grows downwards and drawing y upwards, so heights are measured from the top of the
    // box.
    auto py = [&](double y) { return static_cast<int>(std::lround(offY + (hi[1] - y) * scale)); };
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(pen));
    for (const Segment& s : segments) {
        MoveToEx(dc, px(s.x0), py(s.y0), nullptr);
        LineTo(dc, px(s.x1), py(s.y1));
        // LineTo leaves out the end pixel, so it is set here; for a point, whose segment has no
        // length, this is what makes it visible.
        SetPixel(dc, px(s.x1), py(s.y1), RGB(0, 0, 0));
    }
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
    ReleaseDC(window, dc);
    return true;
}
