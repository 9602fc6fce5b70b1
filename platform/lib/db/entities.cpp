// The ADS entity calls: acdbEntMake, acdbEntGet(X), acdbEntMod, acdbEntDel, acdbEntNext,
// acdbEntLast, acdbHandEnt, acdbEntUpd; and the normal form of entity data lists.
#include "drawing.h"

#include "cadhost/sysvar.h"

#include <algorithm>
#include <array>
#include <deque>
#include <iterator>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

namespace cadhost::db {

namespace {

// One subclass of an entity type: its marker and its groups in the host's order. Codes in `run`
// repeat as a block (vertices) and keep their input order where the first of them stands.
struct Subclass {
    Subclass(const char* m, std::vector<int> c, std::vector<int> r);
    const char* marker;
    std::vector<int> codes;
    std::vector<int> run;
    // Place of a code in the order (the run's codes share the place of the first of them in codes),
    // or -1 for a code the subclass does not take.
    int rank(int code) const { return code >= 0 && code < kRanked ? ranks[static_cast<size_t>(code)] : -1; }

private:
    static constexpr int kRanked = 256;  // every code of a subclass is below
    std::array<int8_t, kRanked> ranks;
};

Subclass::Subclass(const char* m, std::vector<int> c, std::vector<int> r)
    : marker(m), codes(std::move(c)), run(std::move(r))
{
    ranks.fill(-1);
    int runRank = -1;
    for (size_t i = 0; i < codes.size(); ++i) {
        bool inRun = std::find(run.begin(), run.end(), codes[i]) != run.end();
        auto at = static_cast<size_t>(codes[i]);
        if (inRun && runRank < 0) runRank = static_cast<int>(i);
        if (!inRun && ranks[at] < 0) ranks[at] = static_cast<int8_t>(i);
    }
    if (runRank >= 0)
        for (int code : run) ranks[static_cast<size_t>(code)] = static_cast<int8_t>(runRank);
}

// Where the normal form puts a group: the common groups in the order of kCommonCodes take the
// first slots, then each subclass's groups by their rank (one run of slots per subclass).
constexpr int kCommonSlots = 8;
constexpr int kSubclassSlots = 128;  // ranks are below
constexpr int kSlottedCodes = 256;   // every code of a subclass is below

struct TypeShape {
    std::string_view type;
    std::vector<Subclass> subclasses;
    std::vector<int> required;
    GroupText typeText = {};                 // the type, held once for every record of it
    std::array<int16_t, kSlottedCodes> slots = {};  // by code: the first subclass's slot, or -1
    std::vector<Group> markers = {};          // the marker group of each subclass (fixed ones)
    bool fixedMarkers = true;                 // false: POLYLINE and VERTEX take theirs from their flags
    bool positiveHeight = false;              // a 40 given must be above 0 (texts, circles, arcs)
    bool sub = false;                         // VERTEX, ATTRIB and SEQEND: parts of a complex entity
    int subclass_slot(int code) const { return code >= 0 && code < kSlottedCodes ? slots[static_cast<size_t>(code)] : -1; }
};

// Slots by code of a type's subclasses (a code goes to the first subclass that takes it).
void fill_slots(TypeShape& shape)
{
    shape.typeText = std::string(shape.type);
    for (const Subclass& sc : shape.subclasses) shape.markers.push_back(make_str(100, sc.marker));
    shape.fixedMarkers = shape.type != "POLYLINE" && shape.type != "VERTEX";
    for (std::string_view t : {"CIRCLE", "ARC", "TEXT", "ATTRIB", "ATTDEF", "MTEXT"})
        if (shape.type == t) shape.positiveHeight = true;
    shape.sub = shape.type == "VERTEX" || shape.type == "ATTRIB" || shape.type == "SEQEND";
    shape.slots.fill(-1);
    for (int code = 0; code < kSlottedCodes; ++code) {
        for (size_t k = 0; k < shape.subclasses.size(); ++k) {
            int rank = shape.subclasses[k].rank(code);
            if (rank < 0) continue;
            shape.slots[static_cast<size_t>(code)] =
                static_cast<int16_t>(kCommonSlots + static_cast<int>(k) * kSubclassSlots + rank);
            break;
        }
    }
}

const std::vector<int> kCommonCodes = {67, 8, 6, 62, 370, 48, 60};
const std::vector<int> kTextCodes = {39, 10, 40, 1, 50, 41, 51, 7, 71, 72, 11, 210};
const std::vector<int> kPolylineCodes = {66, 10, 39, 70, 40, 41, 71, 72, 73, 74, 75, 210};
const std::vector<int> kVertexCodes = {10, 40, 41, 42, 50, 70, 71, 72, 73, 74};

const std::vector<TypeShape>& type_shapes()
{
    static std::vector<TypeShape> shapes = {
        {"POINT", {{"AcDbPoint", {10, 39, 210, 50}, {}}}, {10}},
        {"LINE", {{"AcDbLine", {39, 10, 11, 210}, {}}}, {10, 11}},
        {"CIRCLE", {{"AcDbCircle", {39, 10, 40, 210}, {}}}, {10, 40}},
        {"ARC", {{"AcDbCircle", {39, 10, 40, 210}, {}}, {"AcDbArc", {50, 51}, {}}}, {10, 40, 50, 51}},
        {"TEXT", {{"AcDbText", kTextCodes, {}}, {"AcDbText", {73}, {}}}, {10, 40, 1}},
        {"ATTRIB", {{"AcDbText", kTextCodes, {}}, {"AcDbAttribute", {2, 70, 73, 74}, {}}}, {10, 40, 1, 2}},
        {"ATTDEF",
         {{"AcDbText", kTextCodes, {}}, {"AcDbAttributeDefinition", {3, 2, 70, 73, 74}, {}}},
         {10, 40, 1, 2}},
        {"MTEXT", {{"AcDbMText", {10, 40, 41, 71, 72, 3, 1, 7, 210, 11, 50, 73, 44}, {3}}}, {10}},
        {"INSERT", {{"AcDbBlockReference", {66, 2, 10, 41, 42, 43, 50, 70, 71, 44, 45, 210}, {}}}, {2, 10}},
        {"POLYLINE", {{"AcDb2dPolyline", kPolylineCodes, {}}}, {}},
        {"VERTEX", {{"AcDbVertex", {}, {}}, {"AcDb2dVertex", kVertexCodes, {}}}, {10}},
        {"SEQEND", {}, {}},
        {"LWPOLYLINE", {{"AcDbPolyline", {90, 70, 43, 38, 39, 10, 210}, {10, 40, 41, 42, 91}}}, {10}},
        {"3DFACE", {{"AcDbFace", {10, 11, 12, 13, 70}, {}}}, {10, 11, 12}},
        {"SOLID", {{"AcDbTrace", {10, 11, 12, 13, 39, 210}, {}}}, {10, 11, 12}},
        {"ELLIPSE", {{"AcDbEllipse", {10, 11, 210, 40, 41, 42}, {}}}, {10, 11, 40}},
    };
    static const bool slotted = [] {
        for (TypeShape& s : shapes) fill_slots(s);
        return true;
    }();
    (void)slotted;
    return shapes;
}

const TypeShape* shape_of(std::string_view type)
{
    for (const TypeShape& s : type_shapes())
        if (type.size() == s.type.size() && type[0] == s.type[0] && type == s.type) return &s;
    return nullptr;
}

// The shapes the normal form asks for by name, found once.
const TypeShape* insert_shape()
{
    static const TypeShape* const shape = shape_of("INSERT");
    return shape;
}

const TypeShape* seqend_shape()
{
    static const TypeShape* const shape = shape_of("SEQEND");
    return shape;
}

// The place of a common code in kCommonCodes, or -1.
int common_index(int code)
{
    switch (code) {
    case 67: return 0;
    case 8: return 1;
    case 6: return 2;
    case 62: return 3;
    case 370: return 4;
    case 48: return 5;
    case 60: return 6;
    default: return -1;
    }
}

bool is_derived_code(int code)
{
    return code == -1 || code == 0 || code == 5 || code == 330 || code == 100 || code == 102 || code == 360 ||
           code == -2;
}

template <class GroupRange>
int64_t num_of(const GroupRange& g, int code, int64_t fallback)
{
    auto x = first_group(g, code);
    return x ? x->num : fallback;
}

// Subclass marker of a POLYLINE or VERTEX from its flags.
const char* polyline_marker(int64_t flags)
{
    if (flags & 64) return "AcDbPolyFaceMesh";
    if (flags & 16) return "AcDbPolygonMesh";
    if (flags & 8) return "AcDb3dPolyline";
    return "AcDb2dPolyline";
}

const char* vertex_marker(int64_t flags)
{
    if (flags & 128) return (flags & 64) ? "AcDbPolyFaceMeshVertex" : "AcDbFaceRecord";
    if (flags & 64) return "AcDbPolygonMeshVertex";
    if (flags & 32) return "AcDb3dPolylineVertex";
    return "AcDb2dVertex";
}

// The marker of a subclass of a type (POLYLINE and VERTEX take theirs from their flags).
const char* subclass_marker(std::string_view type, const Subclass& sc, int64_t flags)
{
    if (type == "POLYLINE") return polyline_marker(flags);
    if (type == "VERTEX" && std::strcmp(sc.marker, "AcDbVertex") != 0) return vertex_marker(flags);
    return sc.marker;
}

// The table names the checks look in, made once.
const std::string kLayerTable = "LAYER", kLinetypeTable = "LTYPE", kStyleTable = "STYLE";

bool linetype_ok(const Drawing& d, const GroupText& name)
{
    return const_cast<Drawing&>(d).table_record_of_text(kLinetypeTable, name) != nullptr;
}

// The first group of each code of a list, found in one pass (a search for codes past the index and
// for lists longer than it holds); kept as groups are added at the end.
class FirstGroups {
public:
    explicit FirstGroups(Groups& g) : g_(g), indexed_(g.size() < kNone)
    {
        if (!indexed_) return;
        at_.fill(kNone);
        for (size_t i = 0; i < g.size(); ++i) note(i);
    }
    Group* operator()(int code)
    {
        if (!indexed_ || code < 0 || code >= kIndexedCodes) return first_group(g_, code);
        uint8_t i = at_[static_cast<size_t>(code)];
        return i == kNone ? nullptr : &g_[i];
    }
    bool has(int code) { return (*this)(code) != nullptr; }
    int64_t num(int code, int64_t fallback)
    {
        const Group* x = (*this)(code);
        return x ? x->num : fallback;
    }
    void push(Group g)
    {
        g_.push_back(std::move(g));
        if (g_.size() >= kNone) indexed_ = false;
        if (indexed_) note(g_.size() - 1);
    }

private:
    static constexpr int kIndexedCodes = 128;  // every code looked for (the rest by a search)
    static constexpr uint8_t kNone = 255;
    void note(size_t i)
    {
        int code = g_[i].code;
        if (code >= 0 && code < kIndexedCodes && at_[static_cast<size_t>(code)] == kNone)
            at_[static_cast<size_t>(code)] = static_cast<uint8_t>(i);
    }
    Groups& g_;
    bool indexed_;
    std::array<uint8_t, kIndexedCodes> at_;
};

// valid_table_name of a layer name; the name found valid last is known without a look at its text.
bool valid_layer_name(const GroupText& name)
{
    static auto* lastValid = new GroupText;  // held: its text keeps its index
    if (!name.empty() && name == *lastValid) return true;
    if (!valid_table_name(name)) return false;
    *lastValid = name;
    return true;
}

// Checks the common groups (found by first, a code's first group or null); collects a layer to create.
template <class First>
bool check_common(Drawing& d, First&& first, std::string* newLayer, int* err)
{
    if (const Group* l = first(8)) {
        if (!valid_layer_name(l->text)) {
            *err = 25;
            return false;
        }
        if (!d.table_record_of_text(kLayerTable, l->text)) *newLayer = l->text;
    }
    if (const Group* lt = first(6)) {
        if (!linetype_ok(d, lt->text)) {
            *err = 26;
            return false;
        }
    }
    if (const Group* c = first(62)) {
        if (c->num < 0 || c->num > 256) {
            *err = 30;
            return false;
        }
    }
    return true;
}

bool check_values(Drawing& d, const TypeShape& shape, const Groups& in, FirstGroups& first, int* err)
{
    std::string_view type = shape.type;
    auto positive = [&](int code) {
        const Group* g = first(code);
        return !g || (std::isfinite(g->pt[0]) && g->pt[0] > 0);
    };
    for (const Group& g : in) {
        ValueKind k = value_kind(g.code);
        if (k == ValueKind::Real && !std::isfinite(g.pt[0])) *err = 30;
        if (k == ValueKind::Point && !(std::isfinite(g.pt[0]) && std::isfinite(g.pt[1]) && std::isfinite(g.pt[2])))
            *err = 30;
    }
    if (*err) return false;
    if (shape.positiveHeight && !positive(40)) *err = 30;
    if (const Group* st = first(7)) {
        if (type != "LWPOLYLINE" && !d.table_record_of_text(kStyleTable, st->text)) *err = 28;
    }
    if (type == "INSERT") {
        const Group* b = first(2);
        Record* br = b ? d.block_record(b->text) : nullptr;
        if (!br || br->handle == d.modelSpace || br->handle == d.paperSpace) *err = 39;
    }
    return *err == 0;
}

// The marker group of a subclass name, made once per name.
const Group& marker_group(const char* marker)
{
    static auto* made = new std::deque<std::pair<const char*, Group>>;  // stays where it is made
    for (const auto& [name, g] : *made)
        if (name == marker) return g;
    made->emplace_back(marker, make_str(100, marker));
    return made->back().second;
}

void add_defaults(Drawing& d, std::string_view type, Groups* in, FirstGroups& first)
{
    auto has = [&](int code) { return first.has(code); };
    if (type == "3DFACE" || type == "SOLID") {
        if (!has(13)) {
            Group g = *first(12);
            g.code = 13;
            first.push(g);
        }
    }
    if (type == "TEXT" || type == "ATTRIB" || type == "ATTDEF") {
        bool aligned = first.num(72, 0) != 0 || first.num(type == "TEXT" ? 73 : 74, 0) != 0;
        if (aligned && !has(11)) {
            Group g = *first(10);
            g.code = 11;
            first.push(g);
        }
        if (type == "ATTDEF" && !has(3)) first.push(make_str(3, ""));
        if (type != "TEXT" && !has(70)) first.push(make_int(70, 0));
    }
    if (type == "MTEXT") {
        if (!has(40)) first.push(make_real(40, sysvar_real("TEXTSIZE", 0.2)));
        if (!has(71)) first.push(make_int(71, 1));
        if (!has(1)) first.push(make_str(1, ""));
    }
    if (type == "ELLIPSE") {
        if (!has(41)) first.push(make_real(41, 0.0));
        if (!has(42)) first.push(make_real(42, 2 * M_PI));
    }
    if (type == "POLYLINE") {
        if (Group* g66 = first(66)) g66->num = 1;
        else first.push(make_int(66, 1));
        if (!has(10)) first.push(make_pt(10, 0, 0, 0));
        if (!has(70)) first.push(make_int(70, 0));
    }
    if (type == "VERTEX" && !has(70)) first.push(make_int(70, 0));
    if (type == "LWPOLYLINE") {
        for (Group& g : *in)
            if (g.code == 10) g.pt[2] = 0.0;  // vertices are plan points; the elevation is group 38
        int64_t n = std::count_if(in->begin(), in->end(), [](const Group& g) { return g.code == 10; });
        if (Group* g90 = first(90)) g90->num = n;
        else first.push(make_int(90, n));
        if (!has(70)) first.push(make_int(70, 0));
    }
    (void)d;
}

}  // namespace

namespace {

// One group of the normal form: its slot and its index in the input.
struct Placed {
    int slot;
    size_t index;
};

// Stable order by slot: an insertion sort for the usual few groups.
void sort_by_slot(std::vector<Placed>& placed)
{
    auto earlier = [](const Placed& a, const Placed& b) { return a.slot < b.slot; };
    if (placed.size() > 48) {
        std::stable_sort(placed.begin(), placed.end(), earlier);
        return;
    }
    for (size_t i = 1; i < placed.size(); ++i) {
        Placed x = placed[i];
        size_t j = i;
        for (; j > 0 && placed[j - 1].slot > x.slot; --j) placed[j] = placed[j - 1];
        placed[j] = x;
    }
}

// The groups the normal form keeps, in its order: the first of each common code (a 67 of 0 is
// left out), then each subclass's groups by rank, repeated codes in their input order.
void place_groups(const TypeShape& shape, const Groups& in, std::vector<Placed>* placed, bool* hasLayer)
{
    bool seen[kCommonSlots] = {};
    placed->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const Group& g = in[i];
        int c = common_index(g.code);
        int slot;
        if (c >= 0 && !seen[c]) {
            seen[c] = true;
            if (g.code == 67 && g.num == 0) continue;
            slot = c;
        } else {
            slot = shape.subclass_slot(g.code);
        }
        if (slot >= 0) placed->push_back({slot, i});
    }
    *hasLayer = seen[1];
    sort_by_slot(*placed);
}

// The placement of the groups of the entity of a shape made last. It depends on the codes of the
// groups in their order alone (and whether a 67 is 0), so the next entity with the same codes
// takes it again without placing its groups.
struct Layout {
    std::vector<int> key;  // the codes; a 67 of 0 as kZeroSpace
    std::vector<Placed> placed;
    bool hasLayer = false;
    static constexpr int kZeroSpace = -67;
    static int key_of(const Group& g) { return g.code == 67 && g.num == 0 ? kZeroSpace : g.code; }
    bool holds(const Groups& in) const
    {
        if (key.size() != in.size()) return false;
        for (size_t i = 0; i < in.size(); ++i)
            if (key[i] != key_of(in[i])) return false;
        return true;
    }
};

// The layout of in for its shape: the last one when it holds, else placed again.
const Layout& layout_of(const TypeShape& shape, const Groups& in)
{
    static auto* layouts = new std::vector<Layout>(type_shapes().size());  // stays where it is made
    Layout& l = (*layouts)[static_cast<size_t>(&shape - type_shapes().data())];
    if (l.holds(in)) return l;
    l.key.clear();
    for (const Group& g : in) l.key.push_back(Layout::key_of(g));
    place_groups(shape, in, &l.placed, &l.hasLayer);
    return l;
}


// normalize_entity of input groups it may take apart in place (room for a few defaults helps).
bool normalize_owned(Drawing& d, std::string_view type, const TypeShape* shape, Groups&& given, Groups* out,
                     int* err)
{
    *err = 0;
    out->clear();
    std::string newLayer;
    if (!shape) {
        if (!check_common(d, [&](int code) { return first_group(given, code); }, &newLayer, err)) return false;
        // Kept as given; the derived groups and a layer are the drawing's own.
        bool seenMarker = false;
        out->reserve(given.size() + 1);
        for (Group& g : given) {
            if (g.code == 100) seenMarker = true;
            if (g.code == -1 || g.code == 0 || g.code == 5 || (g.code == 330 && !seenMarker)) continue;
            out->push_back(std::move(g));
        }
        if (!first_group(*out, 8)) {
            auto at = out->begin();
            if (!out->empty() && out->front().code == 100) ++at;
            out->insert(at, make_str(8, sysvar_str("CLAYER", "0")));
        }
        if (!newLayer.empty()) ensure_layer(newLayer);
        return true;
    }
    // Worked on in place (the caller's room is kept). The derived groups stay where they are: no
    // check or default looks at their codes and no subclass places them.
    Groups& in = given;
    FirstGroups first(in);
    if (!check_common(d, first, &newLayer, err)) return false;
    for (int code : shape->required) {
        if (!first.has(code)) {
            *err = 47;
            return false;
        }
    }
    if (!check_values(d, *shape, in, first, err)) return false;
    add_defaults(d, type, &in, first);

    int64_t flags = first.num(70, 0);
    const Layout& layout = layout_of(*shape, in);
    const std::vector<Placed>& placed = layout.placed;
    const bool hasLayer = layout.hasLayer;
    static const Group kNone{};
    const Group& defaultLayer = hasLayer ? kNone : current_layer_group();
    out->reserve(placed.size() + 1 + (hasLayer ? 0 : 1) + shape->subclasses.size());  // the record keeps it
    static const Group& kEntityMarker = marker_group("AcDbEntity");
    out->push_back(kEntityMarker);
    size_t p = 0;
    for (int c = 0; c < kCommonSlots; ++c) {
        if (p < placed.size() && placed[p].slot == c) out->push_back(std::move(in[placed[p++].index]));
        if (c == 1 && !hasLayer) out->push_back(defaultLayer);
    }
    for (size_t k = 0; k < shape->subclasses.size(); ++k) {
        out->push_back(shape->fixedMarkers ? shape->markers[k] : marker_group(subclass_marker(type, shape->subclasses[k], flags)));
        const int end = kCommonSlots + static_cast<int>(k + 1) * kSubclassSlots;
        while (p < placed.size() && placed[p].slot < end) out->push_back(std::move(in[placed[p++].index]));
    }
    // A given layer was looked up by check_common (newLayer names it when missing).
    const std::string& layer = hasLayer ? newLayer : defaultLayer.text.str();
    bool exists = hasLayer ? newLayer.empty() : d.table_record_of_text(kLayerTable, defaultLayer.text) != nullptr;
    if (exists || ensure_layer(layer)) return true;
    *err = 25;
    return false;
}

// Defaults an entity type may add to its input.
constexpr size_t kDefaultRoom = 3;

}  // namespace

bool normalize_entity(Drawing& d, const std::string& type, const Groups& given, Groups* out, int* err)
{
    Groups in;
    in.reserve(given.size() + kDefaultRoom);
    in.insert(in.end(), given.begin(), given.end());
    return normalize_owned(d, type, shape_of(type), std::move(in), out, err);
}

bool normalize_entity(Drawing& d, const std::string& type, Groups&& given, Groups* out, int* err)
{
    return normalize_owned(d, type, shape_of(type), std::move(given), out, err);
}

namespace {

// The number of groups from `from` to the next application's 1001 group or the end.
size_t items_of_app(const Groups& g, size_t from)
{
    size_t n = 0;
    while (from + n < g.size() && g[from + n].code != 1001) ++n;
    return n;
}

}  // namespace

bool parse_xdata(const Drawing& d, const Groups& after, std::vector<XData>* out, int* err)
{
    Groups copy = after;
    return parse_xdata(d, std::move(copy), out, err);
}

void XDataList::add_app(const GroupText& app)
{
    Group g;
    g.code = 1001;
    g.text = app;
    open().push_back(std::move(g));
}

void XDataList::take(std::vector<XData>&& apps)
{
    Groups& groups = open();
    groups.clear();
    size_t n = 0;
    for (const XData& x : apps) n += 1 + x.items.size();
    groups.reserve(n);
    for (XData& x : apps) {
        add_app(x.app);
        std::move(x.items.begin(), x.items.end(), std::back_inserter(groups));
    }
}

namespace {

bool same_length_name(const GroupText& a, const GroupText& b) { return a.size() == b.size() && same_name(a, b); }

}  // namespace

size_t XDataList::find_app(const Groups& g, const GroupText& app) const
{
    for (size_t i = 0; i < g.size(); ++i)
        if (g[i].code == 1001 && (g[i].text == app || same_length_name(g[i].text, app))) return i;
    return g.size();
}

size_t XDataList::end_of_app(const Groups& g, size_t at)
{
    size_t end = at + 1;
    while (end < g.size() && g[end].code != 1001) ++end;
    return end;
}

bool XDataList::remove_app(const GroupText& app)
{
    if (list_.empty()) return false;
    Groups& g = open();
    const size_t at = find_app(g, app);
    if (at == g.size()) return false;
    g.erase(g.begin() + static_cast<ptrdiff_t>(at), g.begin() + static_cast<ptrdiff_t>(end_of_app(g, at)));
    return true;
}

bool XDataList::empty_app_at(const Groups& g, size_t i)
{
    return g[i].code == 1001 && (i + 1 == g.size() || g[i + 1].code == 1001);
}

bool XDataList::has_empty_app(const Groups& groups)
{
    const Group* g = groups.data();
    const Group* end = g + groups.size();
    for (; g != end; ++g)
        if (g->code == 1001 && (g + 1 == end || g[1].code == 1001)) return true;
    return false;
}

void XDataList::drop_empty_apps()
{
    if (list_.empty()) return;
    if (const Groups* g = list_.open_groups(); g && !has_empty_app(*g)) return;
    Groups& groups = open();
    if (!has_empty_app(groups)) return;
    size_t kept = 0;
    while (kept < groups.size() && !empty_app_at(groups, kept)) ++kept;
    for (size_t i = kept; i < groups.size(); ++i) {
        if (empty_app_at(groups, i)) continue;
        if (kept != i) groups[kept] = std::move(groups[i]);
        ++kept;
    }
    groups.resize(kept);
}

void XDataList::merge_app(const GroupText& app, const Group* items, size_t count, bool move)
{
    Groups& groups = open();
    const auto put = [&](size_t to) {
        for (size_t i = 0; i < count; ++i)
            groups[to + i] = move ? std::move(const_cast<Group&>(items[i])) : items[i];
    };
    const size_t at = find_app(groups, app);
    if (at == groups.size()) {
        if (count == 0) return;
        add_app(app);
        groups.resize(groups.size() + count);
        put(groups.size() - count);
        return;
    }
    const size_t end = end_of_app(groups, at), held = end - at - 1;
    const auto place = [&](size_t i) { return groups.begin() + static_cast<ptrdiff_t>(i); };
    if (count == 0) {
        groups.erase(place(at), place(end));
        return;
    }
    // The items of the application's place resized to the given ones; its 1001 group stays.
    if (held > count) groups.erase(place(at + 1 + count), place(end));
    else if (held < count) groups.insert(place(end), count - held, Group{});
    put(at + 1);
}

void XDataList::merge(XDataList&& given)
{
    Groups& from = given.open();
    for (size_t at = 0; at < from.size();) {
        const size_t end = end_of_app(from, at);
        merge_app(from[at].text, from.data() + at + 1, end - at - 1, true);
        at = end;
    }
    given.list_.clear();
}

void XDataList::merge(std::vector<XData>&& given)
{
    for (XData& x : given) merge_app(x.app, x.items.data(), x.items.size(), true);
    given.clear();
}

namespace {

// The name (group 2) of the APPID record of an application name as table_record finds it, or null.
// The last few found are given again (without the table's lookup) while the drawing and its count
// of record edits are the same and the record is there, not erased and keeps its name.
const GroupText* appid_name(const Drawing& d, std::string_view name)
{
    struct Known {
        uint64_t serial = 0, edits = 0, handle = 0;
        std::string name;  // as asked
        GroupText text;    // the record's name when found
    };
    constexpr size_t kKept = 4;
    static auto* known = new std::array<Known, kKept>;  // stays where it is made
    static size_t next = 0;
    Drawing& drawing = const_cast<Drawing&>(d);
    for (const Known& k : *known) {
        if (!k.handle || k.serial != d.serial || k.edits != d.recordEdits || k.name != name) continue;
        const Record* r = drawing.find(k.handle);
        std::optional<Group> n = r && !r->erased ? first_group(r->data, 2) : std::nullopt;
        if (n && n->text == k.text) return &k.text;  // the same text
    }
    const Record* r = drawing.table_record("APPID", std::string(name));
    if (!r) return nullptr;
    auto text = first_group(r->data, 2);
    if (!text) return nullptr;
    Known& made = (*known)[next];
    made = {d.serial, d.recordEdits, r->handle, std::string(name), text->text};
    next = (next + 1) % kKept;
    return &made.text;
}

// Where a reader puts what it reads: the applications apart, or one list.
void drop_app(std::vector<XData>* out, const GroupText& app)
{
    auto it = std::find_if(out->begin(), out->end(), [&](const XData& x) { return same_name(x.app, app); });
    if (it != out->end()) out->erase(it);
}
void drop_app(XDataList* out, const GroupText& app)
{
    if (!out->empty()) out->remove_app(app);
}
void start_app(std::vector<XData>* out, const GroupText& app, size_t items)
{
    out->push_back({app, {}});
    out->back().items.reserve(items);
}
void start_app(XDataList* out, const GroupText& app, size_t) { out->add_app(app); }
void add_item(std::vector<XData>* out, Group&& g) { out->back().items.push_back(std::move(g)); }
void add_item(XDataList* out, Group&& g) { out->add_item(std::move(g)); }

// Reads extended data group by group into its applications: a 1001 group names a registered
// application and starts its items (a later one of the same name replaces the earlier one);
// braces (1002) must pair.
template <class Out>
class XDataReader {
public:
    XDataReader(const Drawing& d, Out* out, int* err) : d_(d), out_(out), err_(err) { out->clear(); }
    enum Step { kTaken, kStop, kFailed };
    // A 1001 group: the application's items follow (about `items` of them).
    Step begin_app(std::string_view name, size_t items)
    {
        if (depth_ != 0) return kStop;
        const GroupText* app = appid_name(d_, name);
        if (!app) return fail(48);
        if (may_hold(*app)) drop_app(out_, *app);
        start_app(out_, *app, items);
        if (started_ < kNoted) noted_[started_] = *app;
        ++started_;
        return kTaken;
    }
    Step item(Group&& g)
    {
        if (out_->empty() || g.code < 1000 || g.code > 1071 || value_kind(g.code) == ValueKind::None) return fail(48);
        if (g.code == 1002) {
            if (g.text == "{") ++depth_;
            else if (g.text == "}" && depth_ > 0) --depth_;
            else return fail(49);
        }
        add_item(out_, std::move(g));
        return kTaken;
    }
    // false when a brace is left open.
    bool finish()
    {
        if (depth_ == 0) return true;
        fail(49);
        return false;
    }

private:
    Step fail(int e)
    {
        *err_ = e;
        return kFailed;
    }
    // Whether an application of that name may have been read before (the names of the first
    // applications read are noted; after more, any may).
    bool may_hold(const GroupText& app) const
    {
        if (started_ > kNoted) return true;
        for (size_t i = 0; i < started_; ++i)
            if (noted_[i] == app || (noted_[i].size() == app.size() && same_name(noted_[i], app))) return true;
        return false;
    }
    static constexpr size_t kNoted = 8;
    const Drawing& d_;
    Out* out_;
    int* err_;
    int depth_ = 0;
    size_t started_ = 0;
    std::array<GroupText, kNoted> noted_{};
};

size_t chain_length(const resbuf* rb)
{
    size_t n = 0;
    for (; rb; rb = rb->rbnext) ++n;
    return n;
}

}  // namespace

// The items are moved out of `after`.
bool parse_xdata(const Drawing& d, Groups&& after, std::vector<XData>* out, int* err)
{
    using Reader = XDataReader<std::vector<XData>>;
    Reader reader(d, out, err);
    for (Group& g : after) {
        Reader::Step step = g.code == 1001
                                ? reader.begin_app(g.text.str(), items_of_app(after, static_cast<size_t>(&g - after.data()) + 1))
                                : reader.item(std::move(g));
        if (step == Reader::kFailed) return false;
        if (step == Reader::kStop) break;
    }
    return reader.finish();
}

namespace {

// The string items of the chains read last, by their place in the chain: the same text at the same
// place (an application writes much the same data on every entity) is shared again without a
// lookup of the table of texts; so is a string the chain being read gave before at another place
// (the same pointer holds the same text while one chain is read).
class ChainTexts {
public:
    void begin_chain() { seen_ = 0; }
    void read(const Drawing& d, const resbuf* rb, size_t place, Group* g)
    {
        const ValueKind kind = rb->restype >= 1000 && rb->restype <= 1071 ? value_kind(rb->restype) : ValueKind::None;
        if (kind == ValueKind::Short || kind == ValueKind::Long) {
            g->code = rb->restype;
            g->num = kind == ValueKind::Short ? rb->resval.rint : rb->resval.rlong;
            return;
        }
        if (kind != ValueKind::String || !rb->resval.rstring || place >= kPlaces) {
            group_of_rb(d, rb, g);
            return;
        }
        g->code = rb->restype;
        if (const GroupText* given = given_before(rb->resval.rstring)) {
            g->text = *given;
            return;
        }
        GroupText& last = texts_[place];
        if (last.empty() || std::strcmp(last.c_str(), rb->resval.rstring) != 0) last = rb->resval.rstring;
        g->text = last;
        if (seen_ < kSeen) seen_texts_[seen_++] = {rb->resval.rstring, place};
    }

private:
    // The text of a string this chain gave before: kept at the place it was given.
    const GroupText* given_before(const char* s) const
    {
        for (size_t i = 0; i < seen_; ++i)
            if (seen_texts_[i].string == s) return &texts_[seen_texts_[i].place];
        return nullptr;
    }
    static constexpr size_t kPlaces = 32, kSeen = 8;
    std::array<GroupText, kPlaces> texts_;
    struct Seen {
        const char* string;
        size_t place;
    };
    std::array<Seen, kSeen> seen_texts_{};
    size_t seen_ = 0;
};

}  // namespace

bool parse_xdata_chain(const Drawing& d, const resbuf* rb, XDataList* out, int* err)
{
    static auto* texts = new ChainTexts;  // stays where it is made
    using Reader = XDataReader<XDataList>;
    Reader reader(d, out, err);
    out->reserve(chain_length(rb));  // a group for each resbuf
    texts->begin_chain();
    for (size_t place = 0; rb; rb = rb->rbnext, ++place) {
        Reader::Step step;
        if (rb->restype == 1001) {
            step = reader.begin_app(rb->resval.rstring ? std::string_view(rb->resval.rstring) : std::string_view(), 0);
        } else {
            Group g;
            texts->read(d, rb, place, &g);
            step = reader.item(std::move(g));
        }
        if (step == Reader::kFailed) return false;
        if (step == Reader::kStop) break;
    }
    return reader.finish();
}

resbuf* xdata_chain(const Drawing& d, const Record& r, const std::vector<std::string>* apps)
{
    Groups g;
    GroupsReadOut room;
    for (const XDataList::App x : r.xdata.apps(room)) {
        bool wanted = !apps;
        if (apps)
            for (const std::string& a : *apps)
                if (wc_match(x.app, a, true)) wanted = true;
        if (!wanted) continue;
        g.push_back(make_str(1001, x.app));
        g.insert(g.end(), x.items.begin(), x.items.end());
    }
    if (g.empty()) return nullptr;
    resbuf* head = acutNewRb(-3);
    head->rbnext = chain_from_groups(d, g);
    return head;
}

}  // namespace cadhost::db

using namespace cadhost::db;

namespace {

int reject(int err)
{
    set_errno(err);
    return RTREJ;
}

int fail(int err)
{
    set_errno(err);
    return RTERROR;
}

// Moves the extended data after -3 out of a list; the list keeps the entity groups (and its room).
void split_off_xdata(Groups* all, Groups* after)
{
    auto mark = std::find_if(all->begin(), all->end(), [](const Group& g) { return g.code == -3; });
    if (mark == all->end()) {
        all->reserve(all->size() + kDefaultRoom);
        return;
    }
    after->reserve(static_cast<size_t>(all->end() - mark));
    for (auto it = mark + 1; it != all->end(); ++it)
        if (it->code != -3) after->push_back(std::move(*it));
    all->erase(mark, all->end());
    all->reserve(all->size() + kDefaultRoom);
}

std::string type_of(const Groups& g)
{
    const Group* t = first_group(g, 0);
    return t ? upper(t->text) : std::string();
}

// The type of an entity list (its 0 group, upper case) with its shape: found by the type's shared
// text without a copy, else by the name upper-cased.
class ListType {
public:
    explicit ListType(const Groups& g)
    {
        static const TypeShape* last = nullptr;  // the shape found last (lists of a type come in runs)
        if (const Group* t = first_group(g, 0)) {
            if (last && t->text == last->typeText) {
                shape_ = last;
                return;
            }
            for (const TypeShape& s : type_shapes())
                if (t->text == s.typeText) {
                    shape_ = last = &s;
                    return;
                }
        }
        own_ = type_of(g);
        shape_ = shape_of(own_);
    }
    std::string_view name() const { return shape_ ? shape_->type : std::string_view(own_); }
    const TypeShape* shape() const { return shape_; }

private:
    std::string own_;
    const TypeShape* shape_ = nullptr;
};

// The type as records hold it: shared by every entity of a known type.
GroupText type_text(std::string_view type, const TypeShape* shape)
{
    return shape ? shape->typeText : GroupText(std::string(type));
}

// The shared type text of a known type.
const GroupText& known_type_text(std::string_view type) { return shape_of(type)->typeText; }

Record new_entity(GroupText type, Groups data, std::vector<XData> x)
{
    Record r;
    r.type = std::move(type);
    r.data = std::move(data);
    r.xdata = std::move(x);
    return r;
}

// The room of the parts of the complex entity made last, kept for the next one.
std::vector<Record>& spare_parts()
{
    static auto* parts = new std::vector<Record>;  // stays where it is made
    return *parts;
}

void begin_complex(Drawing& d, Record&& header)
{
    d.pendingComplex.emplace();
    std::vector<Record>& parts = d.pendingComplex->parts;
    parts.swap(spare_parts());
    parts.push_back(std::move(header));
}

// Keeps the room of committed parts (their records were moved out) for the next complex entity.
void keep_parts_room(std::vector<Record>&& parts)
{
    parts.clear();
    if (parts.capacity() > spare_parts().capacity()) spare_parts().swap(parts);
}

// Puts finished entities (a simple one, or a complex header with its parts) where they belong.
uint64_t commit_entities(Drawing& d, std::vector<Record>&& parts)
{
    if (d.pendingBlock) {
        for (auto& p : parts) d.pendingBlock->parts.push_back(std::move(p));
        return 0;
    }
    std::optional<Group> ps = first_group(parts.front().data, 67);
    uint64_t space = ps && ps->num == 1 ? d.paperSpace : d.modelSpace;
    uint64_t header = 0;
    for (auto& p : parts) {
        if (header) {
            p.set_parent(header);
            p.owner = header;
        } else {
            p.owner = space;
        }
        Record* r = d.add(std::move(p));
        if (!header) header = r->handle;
        d.append_to_sequence(r->handle);
    }
    return header;
}

// Puts a finished simple entity where it belongs (as commit_entities, without a list of parts).
uint64_t commit_entity(Drawing& d, Record&& r)
{
    if (d.pendingBlock) {
        d.pendingBlock->parts.push_back(std::move(r));
        return 0;
    }
    auto ps = first_group(r.data, 67);
    r.owner = ps && ps->num == 1 ? d.paperSpace : d.modelSpace;
    uint64_t h = d.add(std::move(r))->handle;
    d.append_to_sequence(h);
    return h;
}

// A new main entity: the header of a complex entity begun, or a simple one committed (named in
// result unless it goes into a block being defined).
int place_new_entity(Drawing& d, Record&& r, bool complex, ads_name result)
{
    if (complex) {
        begin_complex(d, std::move(r));
        return RTNORM;
    }
    bool inBlock = d.pendingBlock.has_value();
    uint64_t h = commit_entity(d, std::move(r));
    if (!inBlock) encode_name(d, h, result);
    return RTNORM;
}

std::string anonymous_block_name(Drawing& d)
{
    for (int i = 0;; ++i) {
        std::string n = "*U" + std::to_string(i);
        if (!d.block_record(n)) return n;
    }
}

int begin_block(Drawing& d, const Groups& main)
{
    if (d.pendingBlock) {
        d.pendingBlock.reset();
        d.pendingComplex.reset();
        return reject(46);
    }
    const Group* name = first_group(main, 2);
    if (!name) return reject(43);
    std::string n = name->text;
    int64_t flags = num_of(main, 70, 0);
    if (n.empty() || (n[0] == '*' && !(flags & 1))) return reject(45);
    if (n[0] != '*' && !valid_table_name(n)) return reject(39);
    Record* old = d.block_record(n);
    if (old && (old->handle == d.modelSpace || old->handle == d.paperSpace)) return reject(46);
    const Group* base = first_group(main, 10);
    Groups g = {make_str(100, "AcDbEntity"), make_str(8, "0"), make_str(100, "AcDbBlockBegin"),
                make_str(2, n), make_int(70, flags), base ? *base : make_pt(10, 0, 0, 0), make_str(3, n),
                make_str(1, "")};
    d.pendingBlock.emplace();
    d.pendingBlock->parts.push_back(new_entity("BLOCK", std::move(g), {}));
    return RTNORM;
}

void remove_block_contents(Drawing& d, Record& br)
{
    for (uint64_t h : br.children()) d.objects.erase(h);
    br.lists().children.clear();
}

int end_block(Drawing& d)
{
    if (!d.pendingBlock) return reject(46);
    if (d.pendingComplex) {
        d.pendingComplex.reset();
        d.pendingBlock.reset();
        return reject(38);
    }
    Pending p = std::move(*d.pendingBlock);
    d.pendingBlock.reset();
    ++d.blockEdits;  // a block defined again
    Record& begin = p.parts.front();
    Group* name = first_group(begin.data.edit(), 2);
    if (name->text.size() >= 2 && name->text[0] == '*' && upper(name->text.substr(0, 2)) == "*U")
        name->text = anonymous_block_name(d);
    first_group(begin.data.edit(), 3)->text = name->text;
    Record* br = d.block_record(name->text);
    if (!br) {
        br = d.add_table_record("BLOCK_RECORD", "BLOCK_RECORD", {make_str(2, name->text)});
        Record b = new_entity("BLOCK", begin.data.unpack(), {});
        b.owner = br->handle;
        br->lists().blockBegin = d.add(std::move(b))->handle;
        Record e = new_entity("ENDBLK", {make_str(100, "AcDbEntity"), make_str(8, "0"), make_str(100, "AcDbBlockEnd")},
                              {});
        e.owner = br->handle;
        br->lists().blockEnd = d.add(std::move(e))->handle;
    } else {
        remove_block_contents(d, *br);
        d.find(br->blockBegin())->data = begin.data;
    }
    uint64_t header = 0;
    for (size_t i = 1; i < p.parts.size(); ++i) {
        Record& part = p.parts[i];
        bool sub = is_sub_type(part.type);
        if (sub) {
            part.set_parent(header);
            part.owner = header;
        } else {
            part.owner = br->handle;
        }
        Record* r = d.add(std::move(part));
        if (!sub) header = r->handle;
        br->lists().children.push_back(r->handle);
    }
    return RTNORM;
}

// The header of the pending complex entity when a part of a type may follow it, else null (and
// then the pending entity is dropped).
Record* header_taking(Drawing& d, std::string_view type)
{
    if (!d.pendingComplex) return nullptr;
    static const GroupText& kPolyline = known_type_text("POLYLINE");
    static const GroupText& kInsert = known_type_text("INSERT");
    Record& header = d.pendingComplex->parts.front();  // until a part is added
    const bool polyline = header.type == kPolyline;
    if ((type == "VERTEX" && !polyline) || (type == "ATTRIB" && !(header.type == kInsert))) {
        d.pendingComplex.reset();
        return nullptr;
    }
    return &header;
}

// Adds a part to the pending complex entity; its SEQEND commits the entity.
int add_part(Drawing& d, const TypeShape& shape, Groups&& data, std::vector<XData>&& x, ads_name result)
{
    static const GroupText& kPolyline = known_type_text("POLYLINE");
    const bool polyline = d.pendingComplex->parts.front().type == kPolyline;
    Record& part = d.pendingComplex->parts.emplace_back();
    part.type = shape.typeText;
    part.data = std::move(data);
    part.xdata = std::move(x);
    if (&shape != seqend_shape()) return RTNORM;
    Pending p = std::move(*d.pendingComplex);
    d.pendingComplex.reset();
    if (polyline && p.parts.size() < 3) return reject(37);
    bool inBlock = d.pendingBlock.has_value();
    uint64_t h = commit_entities(d, std::move(p.parts));
    keep_parts_room(std::move(p.parts));
    if (!inBlock) encode_name(d, h, result);
    return RTNORM;
}

int add_sub_entity(Drawing& d, const TypeShape& shape, Groups&& main, Groups&& after, ads_name result)
{
    const std::string_view type = shape.type;
    Record* header = header_taking(d, type);
    if (!header) return reject(37);
    Groups& in = main;
    if (type == "VERTEX" && (num_of(header->data.edit(), 70, 0) & 8)) {
        if (Group* f = first_group(in, 70)) f->num |= 32;
        else in.push_back(make_int(70, 32));
    }
    if (!first_group(in, 8)) in.push_back(*first_group(header->data, 8));
    if (auto ps = first_group(header->data, 67)) in.push_back(*ps);
    Groups data;
    std::vector<XData> x;
    int err = 0;
    if (!normalize_owned(d, type, &shape, std::move(in), &data, &err) || !parse_xdata(d, std::move(after), &x, &err)) {
        d.pendingComplex.reset();
        return reject(err);
    }
    return add_part(d, shape, std::move(data), std::move(x), result);
}

// Whether a type's lists in normal form can skip normalize_owned: no marker from the flags, no
// value the normal form changes (LWPOLYLINE's), no table block or complex part it cannot check.
bool takes_normal_form(const TypeShape* shape)
{
    return shape && shape->fixedMarkers && shape->type != "LWPOLYLINE";
}

// The groups a list in normal form is checked by: the first of each of these codes.
enum CheckedFirst : uint8_t { kNotChecked, kSpace, kLayer, kLinetype, kColour, kHeight, kStyle, kBlock, kCheckedFirsts };

// What the one pass over a list in normal form takes from a code: the first group it keeps and the
// kind of value it checks for being finite.
struct CodeCheck {
    uint8_t first = kNotChecked;
    cadhost::ValueKind kind = cadhost::ValueKind::None;
};

constexpr int kCheckedCodes = 256;  // codes above take their kind from value_kind

const std::array<CodeCheck, kCheckedCodes>& code_checks()
{
    static const std::array<CodeCheck, kCheckedCodes> checks = [] {
        std::array<CodeCheck, kCheckedCodes> c{};
        for (int code = 0; code < kCheckedCodes; ++code) c[static_cast<size_t>(code)].kind = cadhost::value_kind(code);
        const std::pair<int, CheckedFirst> firsts[] = {{67, kSpace}, {8, kLayer},  {6, kLinetype}, {62, kColour},
                                                       {40, kHeight}, {7, kStyle}, {2, kBlock}};
        for (const auto& [code, first] : firsts) c[static_cast<size_t>(code)].first = first;
        return c;
    }();
    return checks;
}

// The first groups of the codes a list in normal form is checked by, found in one pass over its
// groups from `from` on, and whether all their numbers are finite.
struct NormalFormGroups {
    // The walk keeps what it finds in locals (stores to members could change the list as far as
    // the compiler knows, and make it read the list's bounds again for every group).
    NormalFormGroups(const Groups& all, size_t from)
    {
        const std::array<CodeCheck, kCheckedCodes>& checks = code_checks();
        std::array<const Group*, kCheckedFirsts> first = {};
        bool bad = false;
        for (const Group *g = all.data() + from, *end = all.data() + all.size(); g < end; ++g) {
            const CodeCheck check = static_cast<unsigned>(g->code) < kCheckedCodes
                                        ? checks[static_cast<size_t>(g->code)]
                                        : CodeCheck{kNotChecked, cadhost::value_kind(g->code)};
            if (check.first != kNotChecked && !first[check.first]) first[check.first] = g;
            if (check.kind == cadhost::ValueKind::Real) bad |= !std::isfinite(g->pt[0]);
            else if (check.kind == cadhost::ValueKind::Point)
                bad |= !(std::isfinite(g->pt[0]) && std::isfinite(g->pt[1]) && std::isfinite(g->pt[2]));
        }
        first_ = first;
        finite = !bad;
    }
    const Group* space() const { return first_[kSpace]; }        // 67
    const Group* layer() const { return first_[kLayer]; }        // 8
    const Group* linetype() const { return first_[kLinetype]; }  // 6
    const Group* colour() const { return first_[kColour]; }      // 62
    const Group* height() const { return first_[kHeight]; }      // 40
    const Group* style() const { return first_[kStyle]; }        // 7
    const Group* block() const { return first_[kBlock]; }        // 2
    bool finite = true;

private:
    std::array<const Group*, kCheckedFirsts> first_ = {};
};

// The checks of normalize_owned that a list in normal form can fail, in its order (the last value
// check found wins, as there); a layer to create is left in newLayer.
bool check_normal_form(Drawing& d, const TypeShape& shape, const NormalFormGroups& g, const Group* layer,
                       std::string* newLayer, int* err)
{
    auto first = [&](int code) -> const Group* {
        switch (code) {
        case 8: return layer;
        case 6: return g.linetype();
        case 62: return g.colour();
        default: return nullptr;
        }
    };
    if (!check_common(d, first, newLayer, err)) return false;
    if (!g.finite) {
        *err = 30;
        return false;
    }
    const Group* height = g.height();
    if (shape.positiveHeight && height && !(std::isfinite(height->pt[0]) && height->pt[0] > 0)) *err = 30;
    if (const Group* style = g.style(); style && !d.table_record_of_text(kStyleTable, style->text)) *err = 28;
    if (&shape == insert_shape()) {
        const Group* block = g.block();
        Record* br = block ? d.block_record(block->text) : nullptr;
        if (!br || br->handle == d.modelSpace || br->handle == d.paperSpace) *err = 39;
    }
    return *err == 0;
}

// The data of a list in normal form: its groups from its AcDbEntity marker (at first) on, with the
// space (a 67 of 0 is left out) and layer a list without them takes put in their places; its room
// just what it holds.
Groups normal_form_data(Groups& all, size_t first, const Group* space, const Group* layer)
{
    size_t i = first + 1;  // after the AcDbEntity marker
    if (i < all.size() && all[i].code == 67) space = &all[i++];
    const bool keepSpace = space && space->num != 0;
    const bool ownLayer = i < all.size() && all[i].code == 8;
    Groups out;
    out.reserve(1 + (keepSpace ? 1 : 0) + 1 + (all.size() - i - (ownLayer ? 1 : 0)));  // the record keeps it
    out.push_back(std::move(all[first]));
    if (keepSpace) out.push_back(*space);
    out.push_back(ownLayer ? std::move(all[i++]) : *layer);
    out.insert(out.end(), std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(i)),
               std::make_move_iterator(all.end()));
    return out;
}

// Whether data from its AcDbEntity marker on is what normal_form_data(data, 0, space, layer) makes
// of it: a space of its own other than 0 or none to take, then its own layer; room aside.
bool already_normal_data(const Groups& data, const Group* space)
{
    size_t i = 1;
    if (i < data.size() && data[i].code == 67) {
        if (data[i].num == 0) return false;
        ++i;
    } else if (space && space->num != 0) {
        return false;
    }
    return i < data.size() && data[i].code == 8;
}

// The first group of a common code in data in normal form: among the groups before the first
// subclass marker.
const Group* common_group(const Groups& data, int code)
{
    for (size_t i = 1; i < data.size() && data[i].code != 100; ++i)
        if (data[i].code == code) return &data[i];
    return nullptr;
}

// The shape of a list's type group (its first), found without a search for a type seen before:
// the shapes hold their type texts, so a text's index stays the index of its shape.
const TypeShape* shape_of_type_group(const Group& type)
{
    constexpr size_t kKept = 32;  // by the low bits of the text's index
    static std::array<const TypeShape*, kKept> kept = {};
    if (type.code != 0) return nullptr;
    const uint32_t index = type.text.index();
    const TypeShape*& known = kept[index % kKept];
    if (known && known->typeText.index() == index) return known;
    for (const TypeShape& s : type_shapes())
        if (type.text == s.typeText) return known = &s;
    return nullptr;
}

// Where the data of a list in normal form goes: the header of a part (null for a main entity), and
// the layer and space the data takes when it has none.
struct NormalPlace {
    Record* header = nullptr;
    const Group* layer = nullptr;
    const Group* space = nullptr;  // the header's, for a part without one
};

// The checks of make_normal_entity of a list (its groups given), with its place; a missing layer
// is created. RTNORM, or the list's reject.
int check_normal_list(Drawing& d, const TypeShape& shape, const NormalFormGroups& given, NormalPlace& at)
{
    Record* header = nullptr;
    if (shape.sub) {
        header = header_taking(d, shape.type);
        if (!header) return reject(37);
    } else if (d.pendingComplex) {
        d.pendingComplex.reset();
        return reject(37);
    }
    const Group* layer = given.layer();
    const Group* space = nullptr;
    if (header) {  // the header's layer and space, as add_sub_entity gives them
        if (!layer) layer = common_group(header->data.edit(), 8);
        if (!given.space()) space = common_group(header->data.edit(), 67);
    }
    std::string newLayer;
    int err = 0;
    if (!check_normal_form(d, shape, given, layer, &newLayer, &err)) {
        if (header) d.pendingComplex.reset();
        return reject(err);
    }
    const bool defaultLayer = !layer;
    if (defaultLayer) layer = &current_layer_group();
    const bool exists = defaultLayer ? d.table_record_of_text(kLayerTable, layer->text) != nullptr : newLayer.empty();
    if (!exists && !cadhost::ensure_layer(defaultLayer ? layer->text.str() : newLayer)) {
        if (header) d.pendingComplex.reset();
        return reject(25);
    }
    at = {header, layer, space};
    return RTNORM;
}

// Puts the data of a checked list where check_normal_list placed it.
int place_normal_data(Drawing& d, const TypeShape& shape, Record* header, Groups&& data, ads_name result)
{
    if (header) return add_part(d, shape, std::move(data), {}, result);
    bool complex = &shape == insert_shape() && num_of(data, 66, 0) == 1;
    return place_new_entity(d, new_entity(shape.typeText, std::move(data), {}), complex, result);
}

// make_entity_in_normal_form of a list of a type that takes it (see takes_normal_form).
int make_normal_entity(Drawing& d, const TypeShape& shape, Groups&& all, ads_name result)
{
    NormalPlace at;
    const int checked = check_normal_list(d, shape, NormalFormGroups(all, 1), at);
    if (checked != RTNORM) return checked;
    return place_normal_data(d, shape, at.header, normal_form_data(all, 1, at.space, at.layer), result);
}

int make_entity(const resbuf* list, ads_name result)
{
    if (result) result[0] = result[1] = 0;
    if (!list) return reject(47);
    return make_entity_from_groups(groups_from_chain(drawing(), list), result);
}

// A live entity of the current drawing, or null.
Record* live_entity(const ads_name ent, int* err)
{
    Drawing& d = drawing();
    Record* r = entity_of_name(d, ent);
    if (!r) {
        *err = 2;
        return nullptr;
    }
    if (effectively_erased(d, *r)) {
        *err = 31;
        return nullptr;
    }
    return r;
}

// One derived group of an entity list, as chain_from_groups gives it.
resbuf* name_rb(const Drawing& d, int code, uint64_t h)
{
    resbuf* rb = new_rb(code);
    if (rb && h) encode_name(d, h, rb->resval.rlname);
    return rb;
}
resbuf* text_rb(int code, const std::string& s)
{
    resbuf* rb = new_rb(code);
    if (!rb) return nullptr;
    rb->resval.rstring = static_cast<char*>(acad_malloc(s.size() + 1));
    if (rb->resval.rstring) std::memcpy(rb->resval.rstring, s.c_str(), s.size() + 1);
    return rb;
}

// The derived groups (-1 0 330 5), then the record's data (read in place, not copied).
resbuf* entity_list(Drawing& d, const Record& r)
{
    resbuf* head[] = {name_rb(d, -1, r.handle), text_rb(0, r.type), name_rb(d, 330, r.owner),
                      text_rb(5, hex(r.handle))};
    bool made = true;
    for (size_t i = 0; i < 4; ++i) {
        made = made && head[i];
        if (i > 0 && head[i - 1]) head[i - 1]->rbnext = head[i];
    }
    if (made && !r.data.empty()) {
        head[3]->rbnext = chain_from_groups(d, r.data);
        made = head[3]->rbnext != nullptr;
    }
    if (made) return head[0];
    for (resbuf* rb : head) {
        if (rb) rb->rbnext = nullptr;
        acutRelRb(rb);
    }
    return nullptr;
}

bool is_vertex_code(int code)
{
    return code == 10 || code == 40 || code == 41 || code == 42 || code == 91;
}

}  // namespace

// The layer group of an entity given none: CLAYER's, made again only after a system variable changed.
const Group& cadhost::db::current_layer_group()
{
    struct Known {
        bool made = false;
        uint64_t changes = 0;  // sysvar_changes() when made
        Group layer;
    };
    static auto* known = new Known;  // stays where it is made
    if (!known->made || known->changes != sysvar_changes()) {
        known->layer = make_str(8, sysvar_str("CLAYER", "0"));
        known->changes = sysvar_changes();
        known->made = true;
    }
    return known->layer;
}

int cadhost::db::make_entity_from_groups(const Groups& all, ads_name result)
{
    Groups copy;
    copy.reserve(all.size() + kDefaultRoom);
    copy.insert(copy.end(), all.begin(), all.end());
    return make_entity_from_groups(std::move(copy), result);
}

int cadhost::db::make_entity_from_groups(Groups&& all, ads_name result)
{
    if (result) result[0] = result[1] = 0;
    ads_name scratch = {0, 0};
    if (!result) result = scratch;
    if (all.empty()) return reject(47);
    Drawing& d = drawing();
    Groups after;
    split_off_xdata(&all, &after);
    Groups& main = all;
    const ListType listType(main);
    const std::string_view type = listType.name();
    const TypeShape* shape = listType.shape();
    if (type.empty()) return reject(36);
    if (type == "BLOCK") return begin_block(d, main);
    if (type == "ENDBLK") return end_block(d);
    if (shape && shape->sub) return add_sub_entity(d, *shape, std::move(main), std::move(after), result);
    if (d.pendingComplex) {
        d.pendingComplex.reset();
        return reject(37);
    }
    Groups data;
    std::vector<XData> x;
    int err = 0;
    if (!normalize_owned(d, type, shape, std::move(main), &data, &err) || !parse_xdata(d, std::move(after), &x, &err))
        return reject(err);
    bool complex = type == "POLYLINE" || (type == "INSERT" && num_of(data, 66, 0) == 1);
    return place_new_entity(d, new_entity(type_text(type, shape), std::move(data), std::move(x)), complex, result);
}

int cadhost::db::make_entity_in_normal_form(Groups&& all, ads_name result)
{
    const TypeShape* shape = all.size() >= 2 && all[1].code == 100 ? shape_of_type_group(all[0]) : nullptr;
    if (!takes_normal_form(shape)) return make_entity_from_groups(std::move(all), result);
    if (result) result[0] = result[1] = 0;
    ads_name scratch = {0, 0};
    return make_normal_entity(drawing(), *shape, std::move(all), result ? result : scratch);
}

int cadhost::db::make_entity_from_normal_data(const Group& type, Groups&& data, ads_name result)
{
    const TypeShape* shape = !data.empty() && data[0].code == 100 ? shape_of_type_group(type) : nullptr;
    if (!takes_normal_form(shape)) {
        Groups all;
        all.reserve(1 + data.size());
        all.push_back(type);
        all.insert(all.end(), std::make_move_iterator(data.begin()), std::make_move_iterator(data.end()));
        return make_entity_in_normal_form(std::move(all), result);
    }
    if (result) result[0] = result[1] = 0;
    ads_name scratch = {0, 0};
    Drawing& d = drawing();
    NormalPlace at;
    const int checked = check_normal_list(d, *shape, NormalFormGroups(data, 0), at);
    if (checked != RTNORM) return checked;
    if (!already_normal_data(data, at.space)) data = normal_form_data(data, 0, at.space, at.layer);
    return place_normal_data(d, *shape, at.header, std::move(data), result ? result : scratch);
}

int acdbEntMake(const resbuf* ent)
{
    return make_entity(ent, nullptr);
}

int acdbEntMakeX(const resbuf* ent, ads_name result)
{
    return make_entity(ent, result);
}

resbuf* acdbEntGet(const ads_name ent)
{
    int err = 0;
    Record* r = live_entity(ent, &err);
    if (!r) {
        set_errno(err);
        return nullptr;
    }
    return entity_list(drawing(), *r);
}

resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps)
{
    int err = 0;
    Record* r = live_entity(ent, &err);
    if (!r) {
        set_errno(err);
        return nullptr;
    }
    Drawing& d = drawing();
    resbuf* list = entity_list(d, *r);
    std::vector<std::string> names;
    for (const resbuf* a = apps; a; a = a->rbnext)
        if ((a->restype == RTSTR || a->restype == 1001) && a->resval.rstring) names.push_back(a->resval.rstring);
    if (names.empty() || !list) return list;
    if (resbuf* x = xdata_chain(d, *r, &names)) cadhost::chain_last(list)->rbnext = x;
    return list;
}

int acdbEntMod(const resbuf* ent)
{
    if (!ent) return fail(2);
    Drawing& d = drawing();
    const resbuf* nameRb = ent;
    while (nameRb && nameRb->restype != -1) nameRb = nameRb->rbnext;
    if (!nameRb) return fail(2);
    int err = 0;
    Record* r = live_entity(nameRb->resval.rlname, &err);
    if (!r) return fail(err);
    if (r->type == "SEQEND") return reject(32);
    Groups main = groups_from_chain(d, ent);
    Groups after;
    split_off_xdata(&main, &after);
    std::string type = type_of(main);
    if (!type.empty() && type != r->type) return reject(24);

    Groups merged;
    std::set<int> given;
    for (const Group& g : main)
        if (!is_derived_code(g.code)) {
            merged.push_back(g);
            given.insert(g.code);
        }
    if (!shape_of(r->type.str())) {
        merged = main;  // kept as its data list: the new list replaces the old one
    } else {
        bool newVertices = r->type == "LWPOLYLINE" && given.count(10);
        for (const Group& g : r->data) {
            if (g.code == 100 || given.count(g.code)) continue;
            if (newVertices && is_vertex_code(g.code)) continue;
            merged.push_back(g);
        }
    }
    Groups data;
    std::vector<XData> x;
    if (!normalize_owned(d, r->type.str(), shape_of(r->type.str()), std::move(merged), &data, &err)) return reject(err);
    if (!parse_xdata(d, std::move(after), &x, &err)) return reject(err);
    d.note_entity_edit(*r);
    r->data = std::move(data);
    r->xdata.merge(std::move(x));
    r->data.pack();
    r->xdata.pack();
    return RTNORM;
}

int acdbEntDel(const ads_name ent)
{
    Drawing& d = drawing();
    uint64_t h = 0;
    if (!decode_name(d, ent, &h) || !is_entity_type(d.find(h)->type)) return fail(2);
    Record* r = d.find(h);
    if (r->parent()) return fail(2);
    if (r->owner != d.modelSpace && r->owner != d.paperSpace) return fail(5);
    r->erased = !r->erased;
    return RTNORM;
}

int acdbEntUpd(const ads_name ent)
{
    int err = 0;
    return live_entity(ent, &err) ? RTNORM : fail(err);
}

int acdbEntNext(const ads_name ent, ads_name result)
{
    if (!result) return RTERROR;
    Drawing& d = drawing();
    const std::vector<uint64_t>* list = &d.sequence;
    size_t start = 0;
    if (ent && !ads_name_nil(ent)) {
        Record* r = entity_of_name(d, ent);
        if (!r) return fail(2);
        uint64_t h = r->handle;
        list = d.list_of(*r);
        if (!list) return fail(2);
        if (list == &d.sequence) {
            size_t at = d.seqPos.get(h);
            if (at == SequencePositions::npos) return fail(2);
            start = at + 1;
        } else {
            auto it = std::find(list->begin(), list->end(), h);
            start = static_cast<size_t>(it - list->begin()) + 1;
        }
    }
    for (size_t i = start; i < list->size(); ++i) {
        const Record* r = d.find((*list)[i]);
        if (!r || effectively_erased(d, *r)) continue;
        encode_name(d, r->handle, result);
        return RTNORM;
    }
    result[0] = result[1] = 0;
    return fail(8);
}

int acdbEntLast(ads_name result)
{
    if (!result) return RTERROR;
    Drawing& d = drawing();
    for (size_t i = d.sequence.size(); i-- > 0;) {
        const Record* r = d.find(d.sequence[i]);
        if (!r || r->parent() || r->erased) continue;
        encode_name(d, r->handle, result);
        return RTNORM;
    }
    result[0] = result[1] = 0;
    return fail(10);
}

int acdbHandEnt(const char* handle, ads_name result)
{
    if (!result) return RTERROR;
    result[0] = result[1] = 0;
    Drawing& d = drawing();
    uint64_t h = 0;
    if (!handle || !parse_hex(handle, &h)) return fail(13);
    const Record* r = d.find(h);
    if (!r || !is_entity_type(r->type)) return fail(13);
    encode_name(d, h, result);
    return RTNORM;
}
