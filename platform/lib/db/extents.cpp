// Geometric extents of entities (world coordinates, entities assumed in the world plane).
#include "drawing.h"
#include "dxf_internal.h"
#include "ordered_slices.h"

#include "cadhost/geometry.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cadhost::db {

namespace {

constexpr int kMaxBlockDepth = 16;

// The lookups that change what the drawing keeps (its names found, its lists' stamps, the holders
// of texts), one thread at a time: the workers of sequence_extents meet them only for the blocks
// and styles they have not met yet.
std::recursive_mutex& drawing_lookups()
{
    static std::recursive_mutex m;
    return m;
}

struct Box {
    double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::max()};
    double hi[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                    std::numeric_limits<double>::lowest()};
    bool empty = true;
    void add(double x, double y, double z)
    {
        double p[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
        empty = false;
    }
    void add(const double* p) { add(p[0], p[1], p[2]); }
    // add of points that share one z: their x and y, then the z once (a second add of an equal
    // value changes nothing).
    void add_plan(double x, double y)
    {
        lo[0] = std::min(lo[0], x);
        hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y);
        hi[1] = std::max(hi[1], y);
    }
    // add_plan of the four corners (x0 or x1, y0 or y1): each bound takes each value once, as a second
    // std::min or std::max of an equal value changes nothing.
    void add_plan_corners(double x0, double x1, double y0, double y1)
    {
        lo[0] = std::min(std::min(lo[0], x0), x1);
        hi[0] = std::max(std::max(hi[0], x0), x1);
        lo[1] = std::min(std::min(lo[1], y0), y1);
        hi[1] = std::max(std::max(hi[1], y0), y1);
    }
    void add_z(double z)
    {
        lo[2] = std::min(lo[2], z);
        hi[2] = std::max(hi[2], z);
        empty = false;
    }
};

// Whether a type is the one named: the lengths first, then the few bytes, without a call.
bool is_type(const std::string& type, std::string_view name) { return std::string_view(type) == name; }

template <class GroupRange>
double real_of(const GroupRange& g, int code, double fallback)
{
    auto x = first_group(g, code);
    return x ? x->pt[0] : fallback;
}

double norm_angle(double a)
{
    a = std::fmod(a, 2 * M_PI);
    return a < 0 ? a + 2 * M_PI : a;
}

// An arc from a0 counter-clockwise to a1.
void add_arc(Box& b, double cx, double cy, double z, double r, double a0, double a1)
{
    a0 = norm_angle(a0);
    a1 = norm_angle(a1);
    double sweep = a1 - a0;
    if (sweep <= 0) sweep += 2 * M_PI;
    b.add(cx + r * std::cos(a0), cy + r * std::sin(a0), z);
    b.add(cx + r * std::cos(a1), cy + r * std::sin(a1), z);
    for (int q = 0; q < 4; ++q) {
        double a = q * M_PI / 2;
        double d = a - a0;
        if (d < 0) d += 2 * M_PI;
        if (d <= sweep) b.add(cx + r * std::cos(a), cy + r * std::sin(a), z);
    }
}

// A polyline segment p -> q with a bulge.
void add_segment(Box& b, const double* p, const double* q, double bulge)
{
    b.add(p);
    b.add(q);
    if (bulge == 0.0) return;
    double dx = q[0] - p[0], dy = q[1] - p[1];
    double d = std::hypot(dx, dy);
    if (d == 0.0) return;
    double off = d * (1 - bulge * bulge) / (4 * bulge);
    double cx = (p[0] + q[0]) / 2 - dy / d * off;
    double cy = (p[1] + q[1]) / 2 + dx / d * off;
    double r = std::hypot(p[0] - cx, p[1] - cy);
    double ap = std::atan2(p[1] - cy, p[0] - cx), aq = std::atan2(q[1] - cy, q[0] - cx);
    if (bulge > 0) add_arc(b, cx, cy, p[2], r, ap, aq);
    else add_arc(b, cx, cy, p[2], r, aq, ap);
}

// The groups of a text that its box takes, the first of each code.
struct TextGroups {
    const Group* text = nullptr;      // 1
    const Group* style = nullptr;     // 7
    const Group* insert = nullptr;    // 10
    const Group* height = nullptr;    // 40
    const Group* width = nullptr;     // 41
    const Group* rotation = nullptr;  // 50
};

// The codes below 64 that first_of_codes looks for: 1 + the place of each in its answer, 0 for the others.
constexpr int kPlacedCodes = 64;
using CodePlaces = std::array<uint8_t, kPlacedCodes>;
template <size_t N>
constexpr CodePlaces places_of(const std::array<int, N>& codes)
{
    CodePlaces t{};
    for (size_t i = 0; i < N; ++i) t[static_cast<size_t>(codes[i])] = static_cast<uint8_t>(i + 1);
    return t;
}

// The first group of each code of places in data (null for a code it lacks), in one walk.
template <size_t N>
std::array<const Group*, N> first_of_codes(const Groups& data, const CodePlaces& places)
{
    // Walked from the end, each group of a code replaces the one after it: the first stays.
    std::array<const Group*, N + 1> found{};  // [0] takes the groups of other codes
    for (auto g = data.rbegin(); g != data.rend(); ++g) {
        const unsigned code = static_cast<unsigned>(g->code);
        found[code < kPlacedCodes ? places[code] : 0] = &*g;
    }
    std::array<const Group*, N> out;
    std::copy(found.begin() + 1, found.end(), out.begin());
    return out;
}

constexpr CodePlaces kTextGroupPlaces = places_of(std::array<int, 6>{1, 7, 10, 40, 41, 50});

TextGroups text_groups(const Groups& data)
{
    const auto [text, style, insert, height, width, rotation] = first_of_codes<6>(data, kTextGroupPlaces);
    return {text, style, insert, height, width, rotation};
}

// The groups of an insert that its box takes, the first of each code.
struct InsertGroups {
    const Group* name = nullptr;      // 2
    const Group* insert = nullptr;    // 10
    const Group* scales[3] = {};      // 41, 42, 43
    const Group* rotation = nullptr;  // 50
};

constexpr CodePlaces kInsertGroupPlaces = places_of(std::array<int, 6>{2, 10, 41, 42, 43, 50});

InsertGroups insert_groups(const Groups& data)
{
    const auto [name, insert, sx, sy, sz, rotation] = first_of_codes<6>(data, kInsertGroupPlaces);
    return {name, insert, {sx, sy, sz}, rotation};
}

double value_or(const Group* g, double fallback) { return g ? g->pt[0] : fallback; }

// Cosine and sine of an angle; those of zero (the usual rotation) as they are, without the call.
void cos_sin(double a, double& c, double& s)
{
    if (a == 0.0) {
        c = 1.0;
        s = a;  // sin(-0.0) is -0.0
        return;
    }
    c = std::cos(a);
    s = std::sin(a);
}

// A finite value other than -0.0: adding a zero of either sign to it, or taking one from it,
// leaves it as it is.
bool plain(double v) { return std::isfinite(v) && (v != 0.0 || !std::signbit(v)); }

const TextStyleSize& known_style_size(const Group* style, BlockBoxes::Boxes& known);

// The size of the style a text names (null: the current style).
TextStyleSize style_size_of(const Group* style)
{
    std::lock_guard<std::recursive_mutex> lock(drawing_lookups());
    return text_style_size(style ? style->text.c_str() : nullptr);
}

void text_box(const Groups& data, Box& b, BlockBoxes* kept)
{
    const TextGroups t = text_groups(data);
    if (!t.text) return;
    const double h = t.height ? t.height->pt[0] : 0.0, w = t.width ? t.width->pt[0] : 0.0;
    const TextStyleSize style = kept ? known_style_size(t.style, kept->boxes()) : style_size_of(t.style);
    double lo[3], hi[3];
    text_box_in_style(t.text->text.c_str(), h, w, style, lo, hi);
    if (!t.insert) return;
    const Group* ins = t.insert;
    const double rotation = t.rotation ? t.rotation->pt[0] : 0.0;
    double xs[2] = {lo[0], hi[0]}, ys[2] = {lo[1], hi[1]};
    if (rotation == 0.0 && plain(xs[0]) && plain(xs[1]) && plain(ys[0]) && plain(ys[1])) {
        // Unrotated: x * 1 - y * (+-0) is x and x * (+-0) + y * 1 is y for these, so the corners are
        // the box moved to the insertion point.
        const double x0 = ins->pt[0] + xs[0], x1 = ins->pt[0] + xs[1];
        const double y0 = ins->pt[1] + ys[0], y1 = ins->pt[1] + ys[1];
        b.add_plan_corners(x0, x1, y0, y1);
    } else {
        double c, s;
        cos_sin(rotation, c, s);
        for (double x : xs)
            for (double y : ys) b.add_plan(ins->pt[0] + x * c - y * s, ins->pt[1] + x * s + y * c);
    }
    b.add_z(ins->pt[2]);
}

void mtext_box(const Groups& data, Box& b)
{
    const Group* ins = first_group(data, 10);
    if (!ins) return;
    double h = real_of(data, 40, 0.2);
    std::string text;
    for (const Group& g : data)
        if (g.code == 3 || g.code == 1) text += g.text;
    int lines = 1;
    size_t longest = 0, run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\P") == 0) {
            ++lines;
            longest = std::max(longest, run);
            run = 0;
            ++i;
        } else {
            ++run;
        }
    }
    longest = std::max(longest, run);
    double w = real_of(data, 41, 0.0);
    if (w <= 0) w = static_cast<double>(longest) * cadhost::kTextAdvance * h;
    double height = h * (1 + 5.0 / 3.0 * (lines - 1));
    int attach = static_cast<int>(first_group(data, 71) ? first_group(data, 71)->num : 1);
    int col = (attach - 1) % 3, row = (attach - 1) / 3;
    double x0 = -w * col / 2.0, y1 = height * row / 2.0;
    double rot = real_of(data, 50, 0.0);
    double c = std::cos(rot), s = std::sin(rot);
    double xs[2] = {x0, x0 + w}, ys[2] = {y1 - height, y1};
    for (double x : xs)
        for (double y : ys) b.add(ins->pt[0] + x * c - y * s, ins->pt[1] + x * s + y * c, ins->pt[2]);
}

// Calls f with each sub-entity record that follows the complex entity r in the list that holds
// it (the records subs_in names), in order, until f returns false; following: those records when
// found beforehand.
template <class F>
void for_each_sub(const Drawing& d, const Record& r, const FollowingRecords* following, F f)
{
    if (following) {
        for (const Record* const* at = following->begin; at != following->end; ++at)
            if (!*at || (*at)->parent() != r.handle || !f(**at)) break;
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(drawing_lookups());
    const std::vector<uint64_t>* list = const_cast<Drawing&>(d).list_of(r);
    if (!list) return;
    for (size_t i = d.position_in(*list, r.handle) + 1; i < list->size(); ++i) {
        const Record* s = d.find((*list)[i]);
        if (!s || s->parent() != r.handle || !f(*s)) break;
    }
}

// What an insert at the top of the block nesting shows of its block: the box of the block's
// entities (empty when there are none or no block of that name) and the block's base point.
struct BlockBox {
    Box inner;
    double base[3] = {0, 0, 0};
};

bool extents_of(const Drawing& d, const Record& r, Box& b, int depth, BlockBoxes* blocks,
                const FollowingRecords* following);

BlockBox block_box(const Drawing& d, const std::string& name, int depth, BlockBoxes* blocks)
{
    std::lock_guard<std::recursive_mutex> lock(drawing_lookups());
    BlockBox out;
    const Record* br = const_cast<Drawing&>(d).block_record(name);
    if (!br) return out;
    for (uint64_t h : br->children()) {
        const Record* e = d.find(h);
        if (e && !e->parent() && !e->erased && e->type != "ATTDEF") extents_of(d, *e, out.inner, depth + 1, blocks, nullptr);
    }
    if (out.inner.empty) return out;
    const Record* begin = d.find(br->blockBegin());
    if (auto base = begin ? first_group(begin->data, 10) : std::nullopt) std::memcpy(out.base, base->pt, sizeof out.base);
    return out;
}

}  // namespace

// Block boxes by the address of the shared text of the block name (equal names share one), for
// the inserts at the top of the nesting (deeper ones meet the depth limit and are not kept); text
// style sizes by the address of the shared text of the style name (null: the current style).
struct BlockBoxes::Boxes {
    std::unordered_map<const std::string*, BlockBox> byName;
    std::unordered_map<const std::string*, TextStyleSize> styles;
    const std::string* lastName = nullptr;  // runs of inserts show one block
    const BlockBox* lastBox = nullptr;
    const std::string* lastStyle = nullptr;  // most texts of a drawing share a style
    const TextStyleSize* lastSize = nullptr;
};

BlockBoxes::BlockBoxes() : boxes_(std::make_unique<Boxes>()) {}
BlockBoxes::~BlockBoxes() = default;

namespace {

const BlockBox& known_block_box(const Drawing& d, const std::string& name, BlockBoxes::Boxes& known)
{
    if (known.lastBox && known.lastName == &name) return *known.lastBox;
    auto it = known.byName.find(&name);
    if (it == known.byName.end()) it = known.byName.emplace(&name, block_box(d, name, 0, nullptr)).first;
    known.lastName = &name;
    known.lastBox = &it->second;
    return it->second;
}

const TextStyleSize& known_style_size(const Group* style, BlockBoxes::Boxes& known)
{
    const std::string* name = style ? &style->text.str() : nullptr;
    if (known.lastSize && known.lastStyle == name) return *known.lastSize;
    auto it = known.styles.find(name);
    if (it == known.styles.end()) it = known.styles.emplace(name, style_size_of(style)).first;
    known.lastStyle = name;
    known.lastSize = &it->second;
    return it->second;
}

void insert_box_of_block(const Groups& data, const BlockBox& block, Box& b);

void insert_box(const Drawing& d, const Groups& data, Box& b, int depth, BlockBoxes* blocks)
{
    if (blocks && depth == 0) {
        // A kept block box by the name first: an insert of an empty block shows nothing, whatever
        // its other groups.
        const Group* name = first_group(data, 2);
        if (!name) return;
        const BlockBox& block = known_block_box(d, name->text.str(), blocks->boxes());
        if (!block.inner.empty) insert_box_of_block(data, block, b);
        return;
    }
    const Group* name = first_group(data, 2);
    if (!name || depth >= kMaxBlockDepth) return;
    const BlockBox block = block_box(d, name->text.str(), depth, blocks);
    if (!block.inner.empty) insert_box_of_block(data, block, b);
}

// The box of an insert of a block whose box is not empty.
void insert_box_of_block(const Groups& data, const BlockBox& block, Box& b)
{
    const InsertGroups groups = insert_groups(data);
    const Group* ins = groups.insert;
    if (!ins) return;
    const Box& inner = block.inner;
    const double bx = block.base[0], by = block.base[1], bz = block.base[2];
    double sx = value_or(groups.scales[0], 1.0), sy = value_or(groups.scales[1], 1.0), sz = value_or(groups.scales[2], 1.0);
    double rot = value_or(groups.rotation, 0.0);
    double c, s;
    cos_sin(rot, c, s);
    // The eight corners of the block's box: four in plan, each at the two heights. Each bound takes
    // a corner's x and y at the first height; the second adds the same values again, which changes
    // nothing, so only its z is added.
    for (int i = 0; i < 4; ++i) {
        const double x = (((i & 1) ? inner.hi[0] : inner.lo[0]) - bx) * sx;
        const double y = (((i & 2) ? inner.hi[1] : inner.lo[1]) - by) * sy;
        b.add_plan(ins->pt[0] + x * c - y * s, ins->pt[1] + x * s + y * c);
    }
    b.add_z(ins->pt[2] + (inner.lo[2] - bz) * sz);
    b.add_z(ins->pt[2] + (inner.hi[2] - bz) * sz);
}

// The room a record's groups are read out into at a depth of blocks (one past the deepest: the
// attributes of an insert or the vertices of a polyline).
GroupsReadOut& read_out(int depth)
{
    thread_local std::array<GroupsReadOut, kMaxBlockDepth + 2> rooms;
    return rooms[static_cast<size_t>(depth)];
}

void polyline_box(const Drawing& d, const Record& r, const Groups& data, Box& b, const FollowingRecords* following)
{
    std::vector<std::array<double, 4>> verts;  // x, y, z, bulge
    for_each_sub(d, r, following, [&](const Record& v) {
        if (is_type(v.type, "SEQEND")) return false;
        if (v.erased) return true;
        const Groups& g = read_out(kMaxBlockDepth + 1).of(v.data);
        if (const Group* p = first_group(g, 10)) {
            const Group* bulge = first_group(g, 42);
            verts.push_back({p->pt[0], p->pt[1], p->pt[2], bulge ? bulge->pt[0] : 0.0});
        }
        return true;
    });
    const Group* flags = first_group(data, 70);
    bool closed = flags && (flags->num & 1);
    for (size_t i = 0; i < verts.size(); ++i) {
        const double* p = verts[i].data();
        if (i + 1 < verts.size() || (closed && verts.size() > 1)) add_segment(b, p, verts[(i + 1) % verts.size()].data(), verts[i][3]);
        else b.add(p);
    }
}

void lwpolyline_box(const Groups& data, Box& b)
{
    double z = real_of(data, 38, 0.0);
    std::vector<std::array<double, 4>> v;  // x, y, z, bulge
    for (const Group& g : data) {
        if (g.code == 10) v.push_back({g.pt[0], g.pt[1], z, 0.0});
        if (g.code == 42 && !v.empty()) v.back()[3] = g.pt[0];
    }
    const Group* flags = first_group(data, 70);
    bool closed = flags && (flags->num & 1);
    for (size_t i = 0; i < v.size(); ++i) {
        if (i + 1 < v.size() || (closed && v.size() > 1)) add_segment(b, v[i].data(), v[(i + 1) % v.size()].data(), v[i][3]);
        else b.add(v[i].data());
    }
}

// The entity types whose extents are taken each their own way.
enum class Shape { Circle, Arc, Text, MText, Insert, Polyline, LwPolyline, Ellipse, Points };

Shape shape_of(const std::string& t)
{
    switch (t.size()) {
    case 3: return is_type(t, "ARC") ? Shape::Arc : Shape::Points;
    case 4: return is_type(t, "TEXT") ? Shape::Text : Shape::Points;
    case 5: return is_type(t, "MTEXT") ? Shape::MText : Shape::Points;
    case 6:
        if (is_type(t, "INSERT")) return Shape::Insert;
        if (is_type(t, "ATTRIB") || is_type(t, "ATTDEF")) return Shape::Text;
        return is_type(t, "CIRCLE") ? Shape::Circle : Shape::Points;
    case 7: return is_type(t, "ELLIPSE") ? Shape::Ellipse : Shape::Points;
    case 8: return is_type(t, "POLYLINE") ? Shape::Polyline : Shape::Points;
    case 10: return is_type(t, "LWPOLYLINE") ? Shape::LwPolyline : Shape::Points;
    default: return Shape::Points;
    }
}

bool extents_of(const Drawing& d, const Record& r, Box& b, int depth, BlockBoxes* blocks,
                const FollowingRecords* following)
{
    const Shape shape = shape_of(r.type);
    const Groups& g = read_out(depth).of(r.data);
    if (shape == Shape::Circle || shape == Shape::Arc) {
        const Group* c = first_group(g, 10);
        double rad = real_of(g, 40, 0.0);
        if (!c) return false;
        if (shape == Shape::Circle) {
            b.add(c->pt[0] - rad, c->pt[1] - rad, c->pt[2]);
            b.add(c->pt[0] + rad, c->pt[1] + rad, c->pt[2]);
        } else {
            add_arc(b, c->pt[0], c->pt[1], c->pt[2], rad, real_of(g, 50, 0.0), real_of(g, 51, 0.0));
        }
    } else if (shape == Shape::Text) {
        text_box(g, b, blocks);
    } else if (shape == Shape::MText) {
        mtext_box(g, b);
    } else if (shape == Shape::Insert) {
        insert_box(d, g, b, depth, blocks);
        // The attributes follow their insert.
        for_each_sub(d, r, following, [&](const Record& a) {
            if (is_type(a.type, "ATTRIB") && !a.erased) text_box(read_out(kMaxBlockDepth + 1).of(a.data), b, blocks);
            return true;
        });
    } else if (shape == Shape::Polyline) {
        polyline_box(d, r, g, b, following);
    } else if (shape == Shape::LwPolyline) {
        lwpolyline_box(g, b);
    } else if (shape == Shape::Ellipse) {
        const Group* c = first_group(g, 10);
        const Group* a = first_group(g, 11);
        if (!c || !a) return false;
        double ratio = real_of(g, 40, 1.0);
        double ex = std::sqrt(a->pt[0] * a->pt[0] + ratio * ratio * a->pt[1] * a->pt[1]);
        double ey = std::sqrt(a->pt[1] * a->pt[1] + ratio * ratio * a->pt[0] * a->pt[0]);
        b.add(c->pt[0] - ex, c->pt[1] - ey, c->pt[2]);
        b.add(c->pt[0] + ex, c->pt[1] + ey, c->pt[2]);
    } else {
        for (const Group& x : g)
            if ((x.code >= 10 && x.code <= 18) && value_kind(x.code) == ValueKind::Point) b.add(x.pt);
    }
    return !b.empty;
}

}  // namespace

bool entity_extents(const Drawing& d, const Record& r, double lo[3], double hi[3])
{
    return entity_extents(d, r, lo, hi, nullptr);
}

bool entity_extents(const Drawing& d, const Record& r, double lo[3], double hi[3], BlockBoxes* blocks,
                    const FollowingRecords* following)
{
    Box b;
    if (!extents_of(d, r, b, 0, blocks, following)) return false;
    std::memcpy(lo, b.lo, sizeof b.lo);
    std::memcpy(hi, b.hi, sizeof b.hi);
    return true;
}

void sequence_extents(const Drawing& d, const std::vector<const Record*>& records, unsigned workers, double lo[3],
                      double hi[3])
{
    constexpr size_t kSliceRecords = 4096, kLeastSlices = 4;
    const size_t slices = (records.size() + kSliceRecords - 1) / kSliceRecords;
    if (slices < kLeastSlices) workers = 0;
    // Each slice's bounds as the walk of the whole sequence takes them, from no bound: std::min and
    // std::max keep the bound they have for a NaN and for an equal value, so the slices' bounds
    // taken in their order are the whole walk's.
    struct Bounds {
        double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
        void add(const double* a, const double* b)
        {
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], a[i]);
                hi[i] = std::max(hi[i], b[i]);
            }
        }
    };
    std::vector<Bounds> bounds(slices);
    std::vector<std::unique_ptr<BlockBoxes>> blocks(std::max(1u, workers));
    for (auto& b : blocks) b = std::make_unique<BlockBoxes>();
    run_slices(slices, workers, [&](unsigned worker, size_t slice) {
        const size_t from = slice * kSliceRecords, to = std::min(records.size(), from + kSliceRecords);
        for (size_t at = from; at < to; ++at) {
            const Record* r = records[at];
            if (!r || r->parent() || r->erased) continue;
            // The sub-entities of an entity of a space follow it in the sequence.
            const bool inSequence = (r->owner == d.modelSpace || r->owner == d.paperSpace) && d.seqPos.get(r->handle) == at;
            const FollowingRecords following{records.data() + at + 1, records.data() + records.size()};
            double a[3], b[3];
            if (entity_extents(d, *r, a, b, blocks[worker].get(), inSequence ? &following : nullptr)) bounds[slice].add(a, b);
        }
    });
    Bounds all;
    for (const Bounds& b : bounds) all.add(b.lo, b.hi);
    std::memcpy(lo, all.lo, sizeof all.lo);
    std::memcpy(hi, all.hi, sizeof all.hi);
}

}  // namespace cadhost::db

namespace cadhost {

bool entity_extents(const ads_name ent, double lo[3], double hi[3])
{
    db::Drawing& d = db::drawing();
    uint64_t h = 0;
    if (!db::decode_name(d, ent, &h)) return false;
    const db::Record* r = d.find(h);
    if (!db::is_entity_type(r->type) || db::effectively_erased(d, *r)) return false;
    return db::entity_extents(d, *r, lo, hi);
}

}  // namespace cadhost
