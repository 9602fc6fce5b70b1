// Stand-in of "vx:cogoutil", the family's coordinate-geometry utility. It records each call in the
// companions' call record, on the command line ("vx:cogoutil called: <user folder> <option>
// <range>") and in the AutoLISP variable "cogoutil_calls" (the number of calls), and answers T; it
// fails when "vx:companion_fail" names it.
//
// Option 61 fixes overlapping point labels of the range (empty or "ALL": every point): the visible
// attributes of the point blocks (SRVPNO*) and the label texts (TEXT or MTEXT tagged with one point
// name) are moved with place_labels (label_placement.h) so that none overprints another label, a
// point symbol or a point; labels of points outside the range stay and are kept clear of. A label
// moved farther than its text height gets a leader: a LINE on the label's layer from its point to
// the nearest side of the label's box, listed in the point block's MTLEADER data (a label text's
// leader carries the text's TARNEX data instead). A point block's attributes are moved from their
// places in the block definition, so running the fix again replaces the leaders it drew for them;
// a label text starts from where it stands.
//
// Label boxes: the host's text box (acedTextBox) gives the text's height and its number of
// characters; the box kept clear is one text height wide per character (times the width factor)
// and reaches 0.35 of the height below the baseline, which covers what other programs draw
// with proportional fonts for the digits, capitals and words of survey labels.
#include "companions.h"
#include "label_placement.h"

#include "coordfiles/crd_range.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/geometry.h"
#include "cadhost/lisp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr short kFixOverlaps = 61;
constexpr double kPointMarker = 0.25;     // half side of the box kept clear at a point, in label heights
constexpr double kBelowBaseline = 0.35;  // of the text height
constexpr double kMtextLineSpacing = 5.0 / 3.0;
constexpr double kSamePoint = 1e-6;       // entities of one point lie this close together

std::string text_of(const resbuf* rb)
{
    if (!rb) return "<none>";
    switch (rb->restype) {
    case RTSTR: return rb->resval.rstring ? rb->resval.rstring : "";
    case RTSHORT: return std::to_string(rb->resval.rint);
    case RTLONG: return std::to_string(rb->resval.rlong);
    default: return "<?>";
    }
}

void count_call()
{
    long calls = 0;
    resbuf* value = nullptr;
    if (acedGetSym("cogoutil_calls", &value) == RTNORM && value) {
        if (value->restype == RTSHORT) calls = value->resval.rint;
        else if (value->restype == RTLONG) calls = value->resval.rlong;
    }
    acutRelRb(value);
    resbuf* next = acutBuildList(RTLONG, calls + 1, 0);
    acedPutSym("cogoutil_calls", next);
    acutRelRb(next);
}

// ---- reading data lists

const resbuf* group(const resbuf* rb, int code)
{
    for (; rb && rb->restype != -3; rb = rb->rbnext)
        if (rb->restype == code) return rb;
    return nullptr;
}
std::string group_text(const resbuf* rb, int code)
{
    const resbuf* g = group(rb, code);
    return g && g->resval.rstring ? g->resval.rstring : "";
}
double group_real(const resbuf* rb, int code, double fallback)
{
    const resbuf* g = group(rb, code);
    return g ? g->resval.rreal : fallback;
}
int group_short(const resbuf* rb, int code, int fallback)
{
    const resbuf* g = group(rb, code);
    return g ? g->resval.rint : fallback;
}
// The items of an application's extended data (after its 1001 item), or null.
const resbuf* xdata_of(const resbuf* rb, const char* app)
{
    while (rb && rb->restype != -3) rb = rb->rbnext;
    for (; rb; rb = rb->rbnext)
        if (rb->restype == 1001 && rb->resval.rstring && !strcasecmp(rb->resval.rstring, app)) return rb->rbnext;
    return nullptr;
}
const resbuf* next_string(const resbuf* rb)
{
    for (; rb && rb->restype != 1001; rb = rb->rbnext)
        if (rb->restype == 1000 || rb->restype == 1002) return rb;
    return nullptr;
}

// TARNEX data: coordinate file, a point list kept in one item, the extra text.
struct Tag {
    bool present = false;
    std::string crd, points, extra;
};
Tag tag_of(const resbuf* data)
{
    Tag t;
    const resbuf* rb = xdata_of(data, "TARNEX");
    if (!rb) return t;
    const resbuf* crd = next_string(rb);
    if (!crd || crd->restype != 1000) return t;
    t.present = true;
    t.crd = crd->resval.rstring ? crd->resval.rstring : "";
    const resbuf* list = next_string(crd->rbnext);
    if (!list || list->restype != 1000) return t;  // none, or a long list of many points
    t.points = list->resval.rstring ? list->resval.rstring : "";
    const resbuf* extra = next_string(list->rbnext);
    if (extra && extra->restype == 1000 && extra->resval.rstring) t.extra = extra->resval.rstring;
    return t;
}
std::string point_name_of(const resbuf* data)
{
    const resbuf* rb = xdata_of(data, "PNTNO");
    const resbuf* name = rb ? next_string(rb) : nullptr;
    return name && name->restype == 1000 && name->resval.rstring ? name->resval.rstring : "";
}

// ---- text boxes

bool starts_with_ignoring_case(const std::string& s, const char* prefix)
{
    return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The world box of the local rectangle [x0, x1] x [y0, y1] turned by angle about (ax, ay).
PlacementBox turned_box(double ax, double ay, double angle, double x0, double y0, double x1, double y1)
{
    const double c = std::cos(angle), s = std::sin(angle);
    PlacementBox b{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    const double xs[2] = {x0, x1}, ys[2] = {y0, y1};
    for (double x : xs)
        for (double y : ys) {
            const double wx = ax + c * x - s * y, wy = ay + s * x + c * y;
            b.x0 = std::min(b.x0, wx), b.x1 = std::max(b.x1, wx);
            b.y0 = std::min(b.y0, wy), b.y1 = std::max(b.y1, wy);
        }
    return b;
}

// The box kept clear for a TEXT or ATTRIB, the host's own box of it (the leaders' target: within
// what other programs draw) and its height; false for an empty text.
bool text_clearance(const resbuf* data, bool attribute, PlacementBox* box, PlacementBox* core, double* height)
{
    ads_point lo, hi;
    if (acedTextBox(data, lo, hi) != RTNORM) return false;
    const double h = hi[1], hostWidth = hi[0] - lo[0], width = hostWidth / cadhost::kTextAdvance;
    if (!(h > 1e-9) || !(width > 1e-9)) return false;
    const resbuf* p10 = group(data, 10);
    const resbuf* p11 = group(data, 11);
    if (!p10) return false;
    const int hj = group_short(data, 72, 0), vj = group_short(data, attribute ? 74 : 73, 0);
    double angle = group_real(data, 50, 0.0);
    double ax = p10->resval.rpoint[0], ay = p10->resval.rpoint[1], x0 = 0.0, w = width, cw = hostWidth, cx0 = 0.0;
    double y0 = -kBelowBaseline * h, y1 = h, cy0 = 0.0;
    if ((hj == 3 || hj == 5) && p11) {  // aligned or fitted between its two points
        const double dx = p11->resval.rpoint[0] - ax, dy = p11->resval.rpoint[1] - ay;
        if (std::hypot(dx, dy) > 1e-9) w = cw = std::hypot(dx, dy), angle = std::atan2(dy, dx);
    } else if ((hj != 0 || vj != 0) && p11) {
        ax = p11->resval.rpoint[0], ay = p11->resval.rpoint[1];
        if (hj == 1 || hj == 4) x0 = -w / 2, cx0 = -cw / 2;
        else if (hj == 2) x0 = -w, cx0 = -cw;
        double shift = 0.0;
        if (hj == 4 || vj == 2) shift = -h / 2;
        else if (vj == 1) shift = kBelowBaseline * h;
        else if (vj == 3) shift = -h;
        y0 += shift, y1 += shift, cy0 += shift;
    }
    *box = turned_box(ax, ay, angle, x0, y0, x0 + w, y1);
    *core = turned_box(ax, ay, angle, cx0, cy0, cx0 + cw, cy0 + h);
    *height = h;
    return true;
}

// The box kept clear for an MTEXT (its lines at the host's line spacing), and its height.
bool mtext_clearance(const resbuf* data, PlacementBox* box, double* height)
{
    const resbuf* p10 = group(data, 10);
    const double h = group_real(data, 40, 0.0);
    const std::string text = group_text(data, 1);
    if (!p10 || !(h > 1e-9) || text.empty()) return false;
    size_t lines = 1, longest = 0, run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool pbreak = text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'P' || text[i + 1] == 'p');
        if (text[i] == '\n' || pbreak) {
            ++lines, longest = std::max(longest, run), run = 0;
            if (pbreak) ++i;
        } else {
            ++run;
        }
    }
    longest = std::max(longest, run);
    const double w = static_cast<double>(longest) * h;
    const double tall = h * (1.0 + kBelowBaseline + kMtextLineSpacing * static_cast<double>(lines - 1));
    const int attach = group_short(data, 71, 1);
    const int column = (attach - 1) % 3, row = (attach - 1) / 3;
    const double x0 = column == 0 ? 0.0 : column == 1 ? -w / 2 : -w;
    const double y0 = row == 0 ? -tall : row == 1 ? -tall / 2 : 0.0;
    *box = turned_box(p10->resval.rpoint[0], p10->resval.rpoint[1], group_real(data, 50, 0.0), x0, y0, x0 + w, y0 + tall);
    *height = h;
    return w > 0;
}

// ---- the drawing's points and labels

struct Point {
    std::string name;
    double x = 0, y = 0, z = 0;
    double unit = 0;         // label height of its block, else of its first label
    ads_name block = {0, 0};  // its point block, null when none
    bool inRange = false;
    std::vector<std::string> leaderHandles;  // of its block's MTLEADER data
};

struct Label {
    ads_name ent = {0, 0};
    size_t point = 0;
    bool attribute = false;
    std::string layer;
    PlacementBox box;        // where it is now
    PlacementBox core;       // the host's box of its text, where it is now
    double height = 0;
    double homeDx = 0, homeDy = 0;  // where it is now less its place
    Tag tag;                 // a label text's TARNEX data
};

// The places of the attribute definitions of a block, by tag, in block units from its base.
struct AttdefPlace {
    double x = 0, y = 0;
};
using BlockPlaces = std::map<std::string, AttdefPlace>;

// The anchor that places a text: the alignment point when the justification uses it.
bool uses_alignment_point(const resbuf* data, bool attribute)
{
    const int hj = group_short(data, 72, 0), vj = group_short(data, attribute ? 74 : 73, 0);
    return (hj != 0 || vj != 0) && hj != 3 && hj != 5 && group(data, 11);
}
const double* anchor_of(const resbuf* data, bool attribute)
{
    const resbuf* g = group(data, uses_alignment_point(data, attribute) ? 11 : 10);
    return g ? g->resval.rpoint : nullptr;
}

const BlockPlaces& places_of_block(const std::string& name, std::map<std::string, BlockPlaces>* cache)
{
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    auto found = cache->find(key);
    if (found != cache->end()) return found->second;
    BlockPlaces& places = (*cache)[key];
    resbuf* block = acdbTblSearch("BLOCK", name.c_str(), 0);
    if (!block) return places;
    const resbuf* base = group(block, 10);
    const double bx = base ? base->resval.rpoint[0] : 0.0, by = base ? base->resval.rpoint[1] : 0.0;
    const resbuf* first = group(block, -2);
    ads_name ent;
    if (first) ads_name_set(first->resval.rlname, ent);
    for (bool more = first != nullptr; more; more = acdbEntNext(ent, ent) == RTNORM) {
        resbuf* data = acdbEntGet(ent);
        if (data && group_text(data, 0) == "ATTDEF") {
            const double* a = anchor_of(data, true);
            if (a) places.emplace(group_text(data, 2), AttdefPlace{a[0] - bx, a[1] - by});
        }
        acutRelRb(data);
    }
    acutRelRb(block);
    return places;
}

class Survey {
public:
    explicit Survey(const std::string& range) : range_(range) {}

    void Read()
    {
        resbuf* apps = acutBuildList(RTSTR, "TARNEX", RTSTR, "PNTNO", RTSTR, "MTLEADER", 0);
        ads_name ent;
        for (bool more = acdbEntNext(nullptr, ent) == RTNORM; more; more = acdbEntNext(ent, ent) == RTNORM) {
            resbuf* data = acdbEntGetX(ent, apps);
            if (data) Take(ent, data);
            acutRelRb(data);
        }
        acutRelRb(apps);
        ResolveTexts();
    }

    void Fix()
    {
        std::vector<PlacementBox> fixed = symbols_;
        std::vector<PlacementLabel> moving;
        std::vector<size_t> movingLabel;
        for (Point& p : points_)
            if (p.unit > 0) {
                const double m = kPointMarker * p.unit;
                fixed.push_back({p.x - m, p.y - m, p.x + m, p.y + m});
            }
        for (size_t i = 0; i < labels_.size(); ++i) {
            const Label& l = labels_[i];
            if (!points_[l.point].inRange) {
                fixed.push_back(l.box);
                continue;
            }
            movingLabel.push_back(i);
            moving.push_back({{l.box.x0 - l.homeDx, l.box.y0 - l.homeDy, l.box.x1 - l.homeDx, l.box.y1 - l.homeDy},
                              l.height});
        }
        EraseOldLeaders();
        acdbRegApp("MTLEADER");  // RTERROR when registered already
        const PlacementResult r = place_labels(fixed, moving);
        size_t moved = 0, leaders = 0;
        std::vector<std::vector<std::string>> drawn(points_.size());
        for (size_t k = 0; k < moving.size(); ++k) {
            Label& l = labels_[movingLabel[k]];
            const double dx = r.dx[k] - l.homeDx, dy = r.dy[k] - l.homeDy;
            if (dx != 0.0 || dy != 0.0) {
                Move(l, dx, dy);
                ++moved;
            }
            if (std::hypot(r.dx[k], r.dy[k]) > l.height) {
                std::string handle = DrawLeader(l, shifted_box(l.core, dx, dy));
                if (!handle.empty()) {
                    ++leaders;
                    if (l.attribute) drawn[l.point].push_back(handle);
                }
            }
        }
        for (size_t p = 0; p < points_.size(); ++p)
            if (points_[p].inRange && !ads_name_nil(points_[p].block)) WriteLeaderList(points_[p], drawn[p]);
        acutPrintf("\nLabels of %zu points checked: %zu of %zu labels moved, %zu with leaders.", InRangeCount(), moved,
                   moving.size(), leaders);
        if (r.unplaced)
            acutPrintf("\n%zu labels found no free place within %g text heights and stay where they are.", r.unplaced,
                       kMaxShiftUnits);
    }

private:
    static PlacementBox shifted_box(const PlacementBox& b, double dx, double dy)
    {
        return {b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy};
    }
    size_t InRangeCount() const
    {
        return static_cast<size_t>(std::count_if(points_.begin(), points_.end(), [](const Point& p) { return p.inRange; }));
    }
    bool InRange(const std::string& name) const
    {
        const char* r = range_.c_str();
        while (*r == ' ') ++r;
        return *r == '\0' || point_in_range(name.c_str(), range_.c_str());
    }

    // The point of that name at (x, y), made when new.
    size_t PointAt(const std::string& name, const double* at)
    {
        std::vector<size_t>& same = byName_[name];
        for (size_t p : same)
            if (std::fabs(points_[p].x - at[0]) <= kSamePoint && std::fabs(points_[p].y - at[1]) <= kSamePoint) return p;
        Point p;
        p.name = name;
        p.x = at[0], p.y = at[1], p.z = at[2];
        p.inRange = InRange(name);
        points_.push_back(p);
        same.push_back(points_.size() - 1);
        return points_.size() - 1;
    }

    void Take(const ads_name ent, const resbuf* data)
    {
        const std::string type = group_text(data, 0);
        if (type == "ATTRIB") {
            if (insertPoint_ != kNoPoint) TakeAttribute(ent, data);
            return;
        }
        insertPoint_ = kNoPoint;
        const std::string name = point_name_of(data);
        const resbuf* at = group(data, 10);
        if (type == "INSERT" && !name.empty() && at) {
            const std::string block = group_text(data, 2);
            const size_t p = PointAt(name, at->resval.rpoint);
            if (starts_with_ignoring_case(block, "SRVPNO")) {
                Point& pt = points_[p];
                ads_name_set(ent, pt.block);
                pt.unit = std::fabs(group_real(data, 41, 1.0));
                if (const resbuf* l = xdata_of(data, "MTLEADER"))
                    for (; l && l->restype != 1001; l = l->rbnext)
                        if (l->restype == 1005 && l->resval.rstring) pt.leaderHandles.push_back(l->resval.rstring);
                insertPoint_ = p;
                insertAt_[0] = at->resval.rpoint[0], insertAt_[1] = at->resval.rpoint[1];
                insertScale_[0] = group_real(data, 41, 1.0), insertScale_[1] = group_real(data, 42, 1.0);
                insertAngle_ = group_real(data, 50, 0.0);
                insertPlaces_ = &places_of_block(block, &blockPlaces_);
            } else {
                double lo[3], hi[3];
                if (cadhost::entity_extents(ent, lo, hi)) symbols_.push_back({lo[0], lo[1], hi[0], hi[1]});
            }
        } else if (type == "POINT" && !name.empty() && at) {
            PointAt(name, at->resval.rpoint);
        } else if ((type == "TEXT" || type == "MTEXT") && name.empty()) {
            Tag tag = tag_of(data);
            if (!tag.present || tag.points.empty()) return;
            Label l;
            ads_name_set(ent, l.ent);
            l.layer = group_text(data, 8);
            const bool ok = type == "TEXT" ? text_clearance(data, false, &l.box, &l.core, &l.height)
                                           : mtext_clearance(data, &l.box, &l.height);
            if (!ok) return;
            if (type == "MTEXT") l.core = l.box;
            l.tag = tag;
            texts_.push_back(l);
            textAt_.push_back({at->resval.rpoint[0], at->resval.rpoint[1]});
        }
    }

    void TakeAttribute(const ads_name ent, const resbuf* data)
    {
        if ((group_short(data, 70, 0) & 1) != 0) return;  // invisible
        Label l;
        ads_name_set(ent, l.ent);
        l.attribute = true;
        l.point = insertPoint_;
        l.layer = group_text(data, 8);
        if (!text_clearance(data, true, &l.box, &l.core, &l.height)) return;
        auto place = insertPlaces_->find(group_text(data, 2));
        const double* anchor = anchor_of(data, true);
        if (place != insertPlaces_->end() && anchor) {
            const double c = std::cos(insertAngle_), s = std::sin(insertAngle_);
            const double lx = place->second.x * insertScale_[0], ly = place->second.y * insertScale_[1];
            const double hx = insertAt_[0] + c * lx - s * ly, hy = insertAt_[1] + s * lx + c * ly;
            const double dx = anchor[0] - hx, dy = anchor[1] - hy;
            if (std::hypot(dx, dy) <= 2.0 * kMaxShiftUnits * l.height) l.homeDx = dx, l.homeDy = dy;
        }
        Point& p = points_[insertPoint_];
        if (!(p.unit > 0)) p.unit = l.height;
        labels_.push_back(l);
    }

    // Each label text goes to the nearest point of its name; texts of no drawn point are left alone.
    void ResolveTexts()
    {
        for (size_t t = 0; t < texts_.size(); ++t) {
            auto it = byName_.find(texts_[t].tag.points);
            if (it == byName_.end()) continue;
            size_t best = it->second.front();
            double bestD = HUGE_VAL;
            for (size_t p : it->second) {
                const double d = std::hypot(points_[p].x - textAt_[t][0], points_[p].y - textAt_[t][1]);
                if (d < bestD) bestD = d, best = p;
            }
            Label l = texts_[t];
            l.point = best;
            if (!(points_[best].unit > 0)) points_[best].unit = l.height;
            labels_.push_back(l);
        }
    }

    // The leaders an earlier fix drew for the points of the range (LINEs listed by their blocks).
    void EraseOldLeaders()
    {
        for (Point& p : points_) {
            if (!p.inRange) continue;
            for (const std::string& h : p.leaderHandles) {
                ads_name e;
                if (acdbHandEnt(h.c_str(), e) == RTNORM && !cadhost::is_erased(e) && cadhost::entity_type(e) == "LINE")
                    acdbEntDel(e);
            }
        }
    }

    void Move(const Label& l, double dx, double dy)
    {
        resbuf* data = acdbEntGet(l.ent);
        if (!data) return;
        for (resbuf* rb = data; rb; rb = rb->rbnext)
            if (rb->restype == 10 || rb->restype == 11) rb->resval.rpoint[0] += dx, rb->resval.rpoint[1] += dy;
        acdbEntMod(data);
        acutRelRb(data);
    }

    // A LINE from the label's point to the nearest point of its box; its handle, empty when none.
    std::string DrawLeader(const Label& l, const PlacementBox& b)
    {
        const Point& p = points_[l.point];
        const double from[3] = {p.x, p.y, p.z};
        const double to[3] = {std::clamp(p.x, b.x0, b.x1), std::clamp(p.y, b.y0, b.y1), p.z};
        resbuf* line = l.attribute || !l.tag.present
                           ? acutBuildList(RTDXF0, "LINE", 8, l.layer.c_str(), 10, from, 11, to, 0)
                           : acutBuildList(RTDXF0, "LINE", 8, l.layer.c_str(), 10, from, 11, to, -3, 1001, "TARNEX",
                                           1000, l.tag.crd.c_str(), 1000, l.tag.points.c_str(), 1000,
                                           l.tag.extra.c_str(), 0);
        ads_name made = {0, 0};
        const int status = line ? acdbEntMakeX(line, made) : RTERROR;
        acutRelRb(line);
        return status == RTNORM ? cadhost::handle_text(made) : std::string();
    }

    // The block's MTLEADER data: the leaders drawn now (none removes it).
    void WriteLeaderList(const Point& p, const std::vector<std::string>& handles)
    {
        if (handles.empty() && p.leaderHandles.empty()) return;
        resbuf* list = acutBuildList(-1, p.block, -3, 1001, "MTLEADER", 0);
        resbuf* tail = list;
        while (tail && tail->rbnext) tail = tail->rbnext;
        for (const std::string& h : handles) {
            if (!tail) break;
            tail->rbnext = acutBuildList(1005, h.c_str(), 0);
            tail = tail->rbnext;
        }
        if (list) acdbEntMod(list);
        acutRelRb(list);
    }

    static constexpr size_t kNoPoint = static_cast<size_t>(-1);
    std::string range_;
    std::vector<Point> points_;
    std::unordered_map<std::string, std::vector<size_t>> byName_;
    std::vector<Label> labels_;
    std::vector<Label> texts_;  // label texts until their points are known
    std::vector<std::array<double, 2>> textAt_;
    std::vector<PlacementBox> symbols_;
    std::map<std::string, BlockPlaces> blockPlaces_;
    // The point block whose attributes follow.
    size_t insertPoint_ = kNoPoint;
    double insertAt_[2] = {0, 0}, insertScale_[2] = {1, 1}, insertAngle_ = 0;
    const BlockPlaces* insertPlaces_ = nullptr;
};

}  // namespace

int cogoutil()
{
    resbuf* args = acedGetArgs();
    record_companion_call("vx:cogoutil", args);
    if (companion_should_fail("vx:cogoutil")) {
        acutRelRb(args);
        acdbFail("companion stand-in told to fail");
        return RSERR;
    }
    const resbuf* folder = args;
    const resbuf* option = folder ? folder->rbnext : nullptr;
    const resbuf* range = option ? option->rbnext : nullptr;
    acutPrintf("\nvx:cogoutil called: %s %s %s", text_of(folder).c_str(), text_of(option).c_str(),
               text_of(range).c_str());
    const bool fix = option && option->restype == RTSHORT && option->resval.rint == kFixOverlaps;
    const std::string rangeText = range && range->restype == RTSTR && range->resval.rstring ? range->resval.rstring : "";
    acutRelRb(args);
    count_call();
    if (fix) {
        try {
            Survey survey(rangeText);
            survey.Read();
            survey.Fix();
        } catch (const std::exception& e) {
            acutPrintf("\nvx:cogoutil: the overlap fix stopped: %s", e.what());
        } catch (...) {
            acutPrintf("\nvx:cogoutil: the overlap fix stopped.");
        }
    }
    acedRetT();
    return RSRSLT;
}
