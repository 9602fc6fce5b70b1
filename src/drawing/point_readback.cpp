// Reading drawn points back: one entity into one part of a PointDraw, and the selection that
// pairs the parts of each point.
//
// State: none of its own; the manager's point list receives what a selection finds.
#include "drawing/point_readback.h"

#include "coordfiles/crd_file.h"
#include "drawing/point_draw.h"
#include "drawing/point_draw_array.h"
#include "drawing/point_draw_mgr.h"
#include "drawing/point_xdata.h"
#include "drawing/symbol_blocks.h"
#include "geometry/quadtree.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"

#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dbentities.h"
#include "cadhost/dbobjects.h"
#include "cadhost/selection.h"
#include "cadhost/sysvar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kPartRead = 0;
constexpr int kNotMarked = 2;
constexpr int kNotAPart = 3;
constexpr int kSelected = 0;
constexpr int kCancelled = 6;
constexpr int kNothingSelected = 7;
constexpr double kExtentStart = 98765432.1;
constexpr double kFindDistance = 0.00001;
constexpr double kLowestAeccZ = -999.9;
constexpr size_t kAeccDescMax = 255;
constexpr int kDefaultLuprec = 4;

bool is_set(const ads_name n) { return n[0] != 0 || n[1] != 0; }
// A point block's name begins with "SRVPN" in any case (the first letter told first).
bool is_point_block_name(const char* block)
{
    return (block[0] == 'S' || block[0] == 's') && strncasecmp(block, "SRVPN", 5) == 0;
}
unsigned long long name_key(const ads_name n)
{
    return (static_cast<unsigned long long>(n[1]) << 32) ^ static_cast<unsigned long long>(n[0]);
}
bool same_name(const ads_name a, const ads_name b) { return a[0] == b[0] && a[1] == b[1]; }

// False only for an entity on a frozen or off layer; a layer that cannot be read counts as visible.
bool layer_visible(AcDbEntity* entity)
{
    AcDbLayerTable* table = nullptr;
    if (acdbHostApplicationServices()->workingDatabase()->getLayerTable(table, AcDb::kForRead) != Acad::eOk ||
        !table) {
        show_alert("GetFromEntity failed to get layer table");
        return true;
    }
    table->close();
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, entity->layerId(), AcDb::kForRead) != Acad::eOk || !layer) {
        show_alert("GetFromEntity failed to get layer by ID");
        return true;
    }
    const bool visible = !layer->isFrozen() && !layer->isOff();
    layer->close();
    return visible;
}

bool block_name_of(AcDbObjectId blockId, std::string* out)
{
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk || !block) return false;
    const char* name = nullptr;
    const bool ok = block->getName(name) == Acad::eOk && name;
    if (ok) *out = name;
    block->close();
    return ok;
}

// The entity's layer name (a copy of the host's, freed with the holder; never null).
class LayerName {
public:
    explicit LayerName(AcDbEntity* entity) : name_(entity->layer()) {}
    ~LayerName() { acad_free(name_); }
    LayerName(const LayerName&) = delete;
    LayerName& operator=(const LayerName&) = delete;
    const char* get() const { return name_ ? name_ : ""; }

private:
    char* name_;
};

const char* text_of(const resbuf* data, int code)
{
    const resbuf* rb = find_resbuf(const_cast<resbuf*>(data), static_cast<short>(code));
    return rb ? rb->resval.rstring : nullptr;
}

// The texts and layers of the point block's attributes PT#, ELEV2 and DESC2 (short texts need no
// allocation).
struct BlockTexts {
    std::string number, elev, desc;
    std::string numberLayer, elevLayer, descLayer;
};

void keep_text(std::string* to, const char* text) { to->assign(text ? text : ""); }

// The attributes PT#, ELEV2 and DESC2 of the block reference, as the host's walk to them gives
// their tags, values and layers.
void read_attributes(const ads_name insert, PointDraw* out, BlockTexts* texts)
{
    struct Kept {
        const char* tag;
        long* name;
        std::string* value;
        std::string* layer;
    };
    const Kept kept[] = {{kTagNumber, out->numberAttrib, &texts->number, &texts->numberLayer},
                         {kTagElevation, out->elevAttrib, &texts->elev, &texts->elevLayer},
                         {kTagDescription, out->descAttrib, &texts->desc, &texts->descLayer}};
    for (const cadhost::BlockAttribute& a : cadhost::block_attributes(insert)) {
        const Kept* k = std::find_if(std::begin(kept), std::end(kept), [&](const Kept& x) { return a.tag == x.tag; });
        if (k == std::end(kept)) continue;
        ads_name_set(a.ent, k->name);
        keep_text(k->value, a.value.c_str());
        keep_text(k->layer, a.layer.c_str());
    }
}

// The items of the MTLEADER data (without its 1001 head), or null.
resbuf* leader_items(AcDbObject* obj)
{
    resbuf* data = obj->xData("MTLEADER");
    if (!data) return nullptr;
    resbuf* items = data->rbnext;
    data->rbnext = nullptr;
    acutRelRb(data);
    return items;
}

void read_point_block(AcDbBlockReference* ref, const ads_name ent, const char* block, double angbase, PointDraw* out)
{
    ads_name_set(ent, out->pointBlock);
    BlockTexts t;
    read_attributes(ent, out, &t);
    const AcGePoint3d at = ref->position();
    double xyz[3] = {at.x, at.y, at.z};
    if (xyz[2] == 0.0) {
        const double z = parse_number_text(t.elev.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (z != kNoValue) {
            xyz[2] = z;
            out->SetFlatten(1);
        }
    }
    if (resbuf* leaders = leader_items(ref)) out->SetLeaderHandles(leaders);
    const AcGeScale3d scale = ref->scaleFactors();
    out->SetPoint(block, xyz, scale.sx, scale.sy, ref->rotation() + angbase, t.number.c_str(), t.number.c_str(),
                  t.elev.c_str(), t.desc.c_str(), t.numberLayer.c_str(), t.elevLayer.c_str(), t.descLayer.c_str(), "",
                  xyz[2]);
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace

// What one selection has already looked up, kept for its time (the drawing does not change
// meanwhile): the answers of layer_visible by layer and by the layer name entities give, and the
// names of the blocks by block record (none for a block that cannot be read).
struct LayerVisibility {
    std::unordered_map<uint64_t, bool> byLayer;
    std::unordered_map<std::string, bool, TextHash, std::equal_to<>> byLayerName;
    std::unordered_map<uint64_t, std::optional<std::string>> blockNames;
};

namespace {

bool visible_by_layer_id(AcDbEntity* entity, LayerVisibility* known)
{
    const uint64_t layer = entity->layerId().handle();
    const auto it = known->byLayer.find(layer);
    if (it != known->byLayer.end()) return it->second;
    const bool visible = layer_visible(entity);
    known->byLayer[layer] = visible;
    return visible;
}

// One entity's layer name stands for one layer: the name answers without the layer's look-up.
bool on_visible_layer(AcDbEntity* entity, const char* layerName, LayerVisibility* known)
{
    if (!known) return layer_visible(entity);
    const auto it = known->byLayerName.find(std::string_view(layerName));
    if (it != known->byLayerName.end()) return it->second;
    const bool visible = visible_by_layer_id(entity, known);
    known->byLayerName.emplace(layerName, visible);
    return visible;
}

// The name of the block the reference shows (in *scratch or in the selection's cache); null when
// the block cannot be read.
const char* referenced_block(AcDbBlockReference* ref, LayerVisibility* known, std::string* scratch)
{
    const AcDbObjectId block = ref->blockTableRecord();
    if (!known) return block_name_of(block, scratch) ? scratch->c_str() : nullptr;
    auto [it, fresh] = known->blockNames.try_emplace(block.handle());
    if (fresh && block_name_of(block, scratch)) it->second = *scratch;
    return it->second ? it->second->c_str() : nullptr;
}

}  // namespace

void for_each_attribute(const ads_name insert, const std::function<void(const ads_name, resbuf*, const char*)>& visit)
{
    // The host walks to the attributes as acdbEntNext does; the entity after the last is not read.
    for (const cadhost::BlockAttribute& a : cadhost::block_attributes(insert)) {
        resbuf* data = acdbEntGet(a.ent);
        if (!data) break;
        visit(a.ent, data, text_of(data, 2));
        acutRelRb(data);
    }
}

int read_aecc_point(const resbuf* data, const ads_name ent, PointDraw* out)
{
    const char* type = text_of(data, 0);
    if (!type) type = text_of(data, RTDXF0);
    if (!type || std::strcmp(type, "AECC_POINT") != 0) return 0;
    const resbuf* first = nullptr;
    for (const resbuf* rb = data; rb && !first; rb = rb->rbnext)
        if (rb->restype == 10) first = rb;
    if (!first) return 0;
    const resbuf* point = first;
    for (const resbuf* rb = first->rbnext; rb; rb = rb->rbnext)
        if (rb->restype == 10) {
            point = rb;
            break;
        }
    double xyz[3] = {point->resval.rpoint[0], point->resval.rpoint[1], point->resval.rpoint[2]};
    if (xyz[2] < kLowestAeccZ) xyz[2] = 0.0;
    char layer[kLayerNameMax + 1] = "";
    if (const char* l = text_of(data, 8)) bounded_copy(layer, l);
    double scale = 1.0, rotation = 0.0;
    std::string number, desc;
    for (const resbuf* rb = data; rb; rb = rb->rbnext) {
        if (rb->restype == 140) scale = rb->resval.rreal;
        else if (rb->restype == 142) rotation = rb->resval.rreal;
        else if (rb->restype == 90) number = std::to_string(rb->resval.rlong);
        else if (rb->restype == 302 && rb->resval.rstring) desc = std::string(rb->resval.rstring).substr(0, kAeccDescMax);
    }
    int precision = kDefaultLuprec;
    get_sysvar_int(&precision, "LUPREC");
    char elev[64];
    std::snprintf(elev, sizeof elev, "%.*f", std::clamp(precision, 0, 8), xyz[2]);
    ads_name_set(ent, out->otherEntity);
    out->SetPoint("srvpno1", xyz, scale, scale, rotation, number.c_str(), number.c_str(), elev, desc.c_str(), layer,
                  layer, layer, layer, xyz[2]);
    return 1;
}

namespace {

// A marked block reference other than a point block: its symbol part. kNotMarked without PNTNO data.
int read_symbol(AcDbBlockReference* ref, ads_name ent, const char* block, const char* layer,
                const PointDrawMgr& mgr, PointDraw* out)
{
    resbuf* data = ref->xData("PNTNO");
    if (!pntno_xdata_item(data)) {
        acutRelRb(data);
        return kNotMarked;
    }
    ads_name_set(ent, out->symbol);
    const AcGePoint3d at = ref->position();
    const double xyz[3] = {at.x, at.y, at.z};
    const AcGeScale3d scale = ref->scaleFactors();
    out->SetSymbol(block, xyz, scale.sx, scale.sy, ref->rotation() + mgr.savedAngbase, layer);
    out->SetPosition(xyz);
    if (const char* name = text_of(data, 1000)) out->pointName = name;
    if (mgr.compareCrdNames) {
        qlString override;
        pntno_crd_override(data, ent, mgr.crdFile.buffer, &override);
        if (override.GetLength() > 0) out->SetCrdFile(override.buffer, mgr.linkon1);
    }
    acutRelRb(data);
    return kPartRead;
}

// A point entity: its position, layer, PNTNO name and flag (and the extra text of its TARNEX data
// with tags), and the coordinate file of its data when it is not the manager's.
void read_point_entity(AcDbPoint* point, const ads_name ent, const char* layer, const PointDrawMgr& mgr,
                       PointDraw* out)
{
    const AcGePoint3d at = point->position();
    const double xyz[3] = {at.x, at.y, at.z};
    out->SetPosition(xyz);
    out->SetPointLayer(layer);
    qlString crd;
    int flag = 0;
    const int found = pntno_xdata_read(point, mgr.compareCrdNames ? &crd : nullptr, &out->pointName, nullptr, &flag);
    if (found) out->pntnoFlag = static_cast<unsigned char>(flag);
    if (mgr.tags == 1) tarnex_xdata_read_object(point, nullptr, nullptr, &out->extraText, nullptr);
    ads_name_set(ent, out->pointEntity);
    if (found && mgr.compareCrdNames && strcasecmp(crd.buffer, mgr.crdFile.buffer) != 0 && crd.GetLength() > 0)
        out->SetCrdFile(crd.buffer, mgr.linkon1);
}

// Any other entity marked with PNTNO data: a Land Desktop point when its data says so.
int read_other_entity(AcDbObject* obj, const ads_name ent, PointDraw* out)
{
    resbuf* marked = obj->xData("PNTNO");
    if (!marked) return kNotAPart;
    acutRelRb(marked);
    resbuf* apps = acutBuildList(RTSTR, "PNTNO", 0);
    resbuf* data = acdbEntGetX(ent, apps);
    acutRelRb(apps);
    const int result = read_aecc_point(data, ent, out) ? kPartRead : kNotAPart;
    acutRelRb(data);
    return result;
}

}  // namespace

int PointDrawMgr::GetFromEntity(AcDbObject* obj, ads_name ent, PointDraw* out, bool reset)
{
    if (reset) out->Reset();
    // The kinds read most first: a block reference or a point is an entity without a third test.
    auto* ref = AcDbBlockReference::cast(obj);
    auto* point = ref ? nullptr : AcDbPoint::cast(obj);
    AcDbEntity* entity = ref ? static_cast<AcDbEntity*>(ref) : point ? point : AcDbEntity::cast(obj);
    if (!entity) return kNotAPart;
    const LayerName layer(entity);
    if (!on_visible_layer(entity, layer.get(), visibleLayers)) return kNotAPart;
    if (ref) {
        std::string scratch;
        const char* block = referenced_block(ref, visibleLayers, &scratch);
        if (!block) return kNotAPart;
        if (!is_point_block_name(block)) return read_symbol(ref, ent, block, layer.get(), *this, out);
        read_point_block(ref, ent, block, savedAngbase, out);
        return kPartRead;
    }
    if (point) {
        read_point_entity(point, ent, layer.get(), *this, out);
        return kPartRead;
    }
    return read_other_entity(obj, ent, out);
}

int PointDrawMgr::ReadPoint(ads_name ent, PointDraw* out, bool reset)
{
    if (reset) out->Reset();
    AcDbObjectId id;
    AcDbObject* obj = nullptr;
    if (acdbGetObjectId(id, ent) != Acad::eOk || acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk || !obj)
        return kNotAPart;
    const int result = GetFromEntity(obj, ent, out, false);
    obj->close();
    return result;
}

namespace {

// One entity of the selection (or of the search area) and the point part it gave.
struct PartRecord {
    int used = 0;
    ads_name ent = {0, 0};
    std::unique_ptr<PointDraw> point;  // null when the entity gave none
};

// Plan positions in the geometry library's quadtree; a search gives the items within distance of
// a place on both axes, ascending. The boxes have no size: a box across a dividing line would stay
// in the node above and be tried by every search that passes there (points of a grid lie on those
// lines).
class PlanIndex {
public:
    PlanIndex(std::vector<double> xs, std::vector<double> ys)
        : xs_(std::move(xs)), ys_(std::move(ys)), hits_(xs_.size())
    {
        const int n = static_cast<int>(xs_.size());
        std::vector<QuadTreeBox> boxes(xs_.size());
        for (int i = 0; i < n; ++i) {
            QuadTreeBox& b = boxes[static_cast<size_t>(i)];
            b.xmin = b.xmax = xs_[static_cast<size_t>(i)];
            b.ymin = b.ymax = ys_[static_cast<size_t>(i)];
            b.payload = i;
        }
        tree_.Build(boxes.data(), n, kLeafSize);
    }

    // Valid until the next search.
    const std::vector<int>& Search(double x, double y, double distance)
    {
        // The tree is asked twice as far as the exact test below, which decides.
        const double reach = 2 * distance;
        const double q[4] = {x - reach, y - reach, x + reach, y + reach};
        int count = 0;
        tree_.Search(q, hits_.data(), &count, static_cast<int>(hits_.size()));
        found_.clear();
        for (int k = 0; k < count; ++k) {
            const size_t i = static_cast<size_t>(hits_[static_cast<size_t>(k)]);
            if (std::fabs(xs_[i] - x) <= distance && std::fabs(ys_[i] - y) <= distance) found_.push_back(hits_[static_cast<size_t>(k)]);
        }
        std::sort(found_.begin(), found_.end());
        return found_;
    }

private:
    static constexpr int kLeafSize = 16;
    std::vector<double> xs_, ys_;
    QuadTree tree_;
    std::vector<int> hits_, found_;
};

resbuf* point_kinds_filter(int insertsOnly)
{
    if (insertsOnly) return acutBuildList(RTDXF0, "INSERT", 0);
    return acutBuildList(-4, "<OR", RTDXF0, "POINT", RTDXF0, "INSERT", RTDXF0, "AECC_POINT", -4, "OR>", 0);
}

struct Extent {
    double minX = kExtentStart, minY = kExtentStart, maxX = -kExtentStart, maxY = -kExtentStart;
    void Grow(double x, double y)
    {
        minX = std::min(minX, x), minY = std::min(minY, y);
        maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    }
};

// Every point kind of the drawing inside the extent, grown by kFindDistance.
int select_search_area(const Extent& e, ads_name ss)
{
    const double low[3] = {e.minX - kFindDistance, e.minY - kFindDistance, 0.0};
    const double high[3] = {e.maxX + kFindDistance, e.maxY + kFindDistance, 0.0};
    // The upper corner as "not above" on each axis: the host reads a test that begins with "<" as
    // the start of a grouping.
    resbuf* filter = acutBuildList(-4, "<AND", -4, "<OR", RTDXF0, "POINT", RTDXF0, "INSERT", RTDXF0, "AECC_POINT", -4,
                                   "OR>", -4, ">=,>=,*", 10, low, -4, "<NOT", -4, ">,*,*", 10, high, -4, "NOT>", -4,
                                   "<NOT", -4, "*,>,*", 10, high, -4, "NOT>", -4, "AND>", 0);
    const int status = acedSSGet("X", nullptr, nullptr, filter, ss);
    acutRelRb(filter);
    return status;
}

bool near_in_plan(const PointDraw* a, const PointDraw* b, double d)
{
    return std::fabs(a->x - b->x) <= d && std::fabs(a->y - b->y) <= d;
}

void drop_points(PointDraw** list, bool (*drop)(const PointDraw*))
{
    for (PointDraw** at = list; *at;) {
        if (drop(*at)) {
            PointDraw* gone = *at;
            *at = gone->next;
            delete gone;
        } else {
            at = &(*at)->next;
        }
    }
}

// A name natural_compare orders as its number: empty (before every number, key -1) or up to 18
// digits without a leading zero. False for any other name.
bool plain_number_key(const char* name, long long* key)
{
    constexpr size_t kMaxDigits = 18;
    const size_t length = std::strlen(name);
    if (length == 0) return *key = -1, true;
    if (length > kMaxDigits || (name[0] == '0' && length > 1)) return false;
    long long value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        value = value * 10 + (name[i] - '0');
    }
    *key = value;
    return true;
}

// One point of the list to sort: its key when every name is a plain number, else its name.
struct NamedPoint {
    long long key;
    const char* name;
    PointDraw* point;
};

PointDraw* sorted_by_name(PointDraw* list)
{
    std::vector<NamedPoint> all;
    bool plain = true;
    for (PointDraw* p = list; p; p = p->next) {
        NamedPoint n{0, p->pointName.buffer, p};
        plain = plain && plain_number_key(n.name, &n.key);
        all.push_back(n);
    }
    // Plain numbers compare by their keys exactly as natural_compare compares their names, so the
    // stable sort takes the same steps.
    if (plain)
        std::stable_sort(all.begin(), all.end(), [](const NamedPoint& a, const NamedPoint& b) { return a.key < b.key; });
    else
        std::stable_sort(all.begin(), all.end(), [](const NamedPoint& a, const NamedPoint& b) {
            return natural_compare(a.name, b.name) < 0;
        });
    PointDraw* head = nullptr;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        it->point->next = head;
        head = it->point;
    }
    return head;
}

// One search item: an entity's part and the selection record of the same entity (or null).
struct SearchItem {
    PartRecord* part;
    PartRecord* link;
    int used = 0;
};

// The record's part, cleared, is kept in spare for the next entity.
void keep_spare(PartRecord* r, std::unique_ptr<PointDraw>* spare)
{
    r->point->Reset();
    *spare = std::move(r->point);
}

// Reads the entity into a record; false when it gives no part.
bool read_part(PointDrawMgr& mgr, const ads_name ent, std::unique_ptr<PointDraw>* spare, PartRecord* r)
{
    ads_name_set(ent, r->ent);
    r->point = *spare ? std::move(*spare) : std::make_unique<PointDraw>();
    if (mgr.ReadPoint(r->ent, r->point.get(), false) == kPartRead) return true;
    keep_spare(r, spare);
    return false;
}

// The places of the records kept so far in square cells of a flat hash table (open addressing;
// each slot holds a byte tag of its cell, 0 when free, and the number of a place; the places of a
// cell are found by probing from the cell's slot), for the records near a place. Finite places
// only. The tags are probed first: their table stays in the caches, and a cell without places
// is told without reading further.
class RecordPlaces {
public:
    // Cells of 64 times the distance the records are asked for: a search mostly covers one cell.
    explicit RecordPlaces(double distance) : cell_(64 * distance) {}

    void Add(double x, double y, size_t record)
    {
        if (places_.size() >= kEmpty) throw std::length_error("too many point places");
        if (2 * (places_.size() + 1) > tags_.size()) Grow();
        places_.push_back({x, y, record});
        Insert(static_cast<uint32_t>(places_.size() - 1));
    }

    // The records within distance of (x, y) on both axes, ascending; valid until the next call.
    const std::vector<size_t>& Near(double x, double y, double distance)
    {
        // The cells are asked twice as far as the exact test, which decides.
        const double reach = 2 * distance;
        found_.clear();
        if (places_.empty()) return found_;
        const double x0 = cell_of(x - reach), x1 = cell_of(x + reach);
        const double y0 = cell_of(y - reach), y1 = cell_of(y + reach);
        if (!(x1 - x0 <= kMostCells && y1 - y0 <= kMostCells)) {
            for (const Place& p : places_) Test(p, x, y, distance);
        } else {
            for (double cx = x0; cx <= x1; cx = next_cell(cx))
                for (double cy = y0; cy <= y1; cy = next_cell(cy)) TestCell(cx, cy, x, y, distance);
        }
        std::sort(found_.begin(), found_.end());
        found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
        return found_;
    }

private:
    struct Place {
        double x, y;
        size_t record;
    };
    static constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();  // no place number
    static constexpr double kMostCells = 16;  // wider searches read every place

    double cell_of(double v) const { return std::floor(v / cell_) + 0.0; }  // + 0.0: no negative zero
    // The next whole number above a cell (cells past 2^53 are every double).
    static double next_cell(double c)
    {
        const double n = c + 1;
        return n > c ? n : std::nextafter(c, std::numeric_limits<double>::infinity());
    }
    // The bits of whole-number doubles vary at the top: mixed down before the slot is taken.
    static uint64_t mixed(uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    static uint64_t cell_hash(double cx, double cy)
    {
        uint64_t a, b;
        std::memcpy(&a, &cx, sizeof a);
        std::memcpy(&b, &cy, sizeof b);
        return mixed(a ^ mixed(b));
    }
    size_t mask() const { return tags_.size() - 1; }
    static uint8_t tag_of(uint64_t h) { return static_cast<uint8_t>(1 + (h >> 56) % 255); }  // never 0
    void Insert(uint32_t place)
    {
        const Place& p = places_[place];
        const uint64_t h = cell_hash(cell_of(p.x), cell_of(p.y));
        size_t i = static_cast<size_t>(h) & mask();
        while (tags_[i] != 0) i = (i + 1) & mask();
        tags_[i] = tag_of(h);
        placeOfSlot_[i] = place;
    }
    void Grow()
    {
        const size_t n = std::max<size_t>(64, 2 * tags_.size());
        tags_.assign(n, 0);
        placeOfSlot_.assign(n, kEmpty);
        for (size_t k = 0; k < places_.size(); ++k) Insert(static_cast<uint32_t>(k));
    }
    // The places of the cell's tag probed from its slot are tested: a place of another cell
    // passes only when it is near too (found once more through its own cell; doubles are dropped).
    void TestCell(double cx, double cy, double x, double y, double distance)
    {
        const uint64_t h = cell_hash(cx, cy);
        const uint8_t tag = tag_of(h);
        for (size_t i = static_cast<size_t>(h) & mask(); tags_[i] != 0; i = (i + 1) & mask())
            if (tags_[i] == tag) Test(places_[placeOfSlot_[i]], x, y, distance);
    }
    void Test(const Place& p, double x, double y, double distance)
    {
        if (std::fabs(p.x - x) <= distance && std::fabs(p.y - y) <= distance) found_.push_back(p.record);
    }

    double cell_;
    std::vector<Place> places_;          // in the order added
    std::vector<uint8_t> tags_;          // by slot: a power of two of them, at most half used
    std::vector<uint32_t> placeOfSlot_;  // by slot
    std::vector<size_t> found_;
};

// True when a record before the part absorbs it: the first near it, in order, that merges it. A
// record of the part's own entity ends the search; the part then stays a record of its own.
bool absorbed_by_earlier(RecordPlaces& places, std::vector<PartRecord>& selected, const PartRecord& part)
{
    for (size_t i : places.Near(part.point->x, part.point->y, kMergeDistance)) {
        PartRecord& r = selected[i];
        if (same_name(r.ent, part.ent)) return false;
        if (r.point->Merge(*part.point)) return true;
    }
    return false;
}

// Reads a selection that is its own search area and pairs its parts as it reads them. Over such a
// selection pair_parts has every part before a record used up at the record's turn (absorbed, or
// a record that took its own), so a record absorbs only later parts: each part goes to the first
// earlier record near it that merges it, and the parts absorbed need not be kept.
void read_and_pair(PointDrawMgr& mgr, const ads_name ss, long length, std::vector<PartRecord>& selected)
{
    RecordPlaces places(kMergeDistance);
    int placeless = 0;  // records at no place (not a number) pair with nothing
    std::unique_ptr<PointDraw> spare;
    for (long i = 0; i < length; ++i) {
        ads_name ent;
        PartRecord r;
        if (acedSSName(ss, i, ent) != RTNORM || !read_part(mgr, ent, &spare, &r)) continue;
        const PointDraw* p = r.point.get();
        if (!near_in_plan(p, p, kMergeDistance)) {
            ++placeless;
        } else if (absorbed_by_earlier(places, selected, r)) {
            keep_spare(&r, &spare);
            continue;
        } else {
            places.Add(p->x, p->y, selected.size());
        }
        selected.push_back(std::move(r));
    }
    for (int k = 0; k < placeless; ++k) acutPrintf("\nInternal error #2 in PointDrawMgr::_SelectPoints().");
}

// A selection record stands for its entity in the search area: it holds what a second reading
// would give, and it is untouched until its own turn in the pairing, which uses up its item.
// Only a record at no place (not a number) is read again, as it pairs with nothing.
PartRecord* record_for_area_entity(const std::unordered_map<unsigned long long, PartRecord*>& byName,
                                   const ads_name ent)
{
    const auto it = byName.find(name_key(ent));
    if (it == byName.end() || !same_name(it->second->ent, ent)) return nullptr;
    const PointDraw* p = it->second->point.get();
    return near_in_plan(p, p, kFindDistance) ? it->second : nullptr;
}

// Reads every point kind of the search area not in the selection into area and links each item
// of the selection's entities to its selection record.
void gather_search_area(PointDrawMgr& mgr, const Extent& extent, std::vector<PartRecord>& selected,
                        std::vector<PartRecord>& area, std::vector<SearchItem>& items)
{
    std::unordered_map<unsigned long long, PartRecord*> byName;
    byName.reserve(selected.size());
    for (PartRecord& r : selected) byName[name_key(r.ent)] = &r;
    std::vector<char> found(selected.size(), 0);
    std::vector<PartRecord*> order;  // the item parts in the area's order; null for area records
    ads_name more = {0, 0};
    if (select_search_area(extent, more) == RTNORM) {
        long n = 0;
        acedSSLength(more, &n);
        area.reserve(static_cast<size_t>(n));
        std::unique_ptr<PointDraw> spare;
        for (long i = 0; i < n; ++i) {
            ads_name ent;
            if (acedSSName(more, i, ent) != RTNORM) continue;
            if (PartRecord* link = record_for_area_entity(byName, ent)) {
                found[static_cast<size_t>(link - selected.data())] = 1;
                order.push_back(link);
                continue;
            }
            PartRecord r;
            if (!read_part(mgr, ent, &spare, &r)) continue;
            area.push_back(std::move(r));
            order.push_back(nullptr);
        }
        acedSSFree(more);
    }
    size_t next = 0;
    for (PartRecord* link : order) items.push_back(link ? SearchItem{link, link} : SearchItem{&area[next++], nullptr});
    for (char f : found)
        if (!f) acutPrintf("\nInternal error in PointDrawMgr::_SelectPoints().");
}

// Merges the parts that lie at one place, for a selection of part of the drawing: each selection
// record in order absorbs the items of the search area near it; a record whose entity's item was
// absorbed is used up.
void pair_parts(PointDrawMgr& mgr, const Extent& extent, std::vector<PartRecord>& selected)
{
    std::vector<PartRecord> area;
    std::vector<SearchItem> items;
    gather_search_area(mgr, extent, selected, area, items);
    std::vector<double> xs, ys;
    xs.reserve(items.size()), ys.reserve(items.size());
    for (const SearchItem& item : items) xs.push_back(item.part->point->x), ys.push_back(item.part->point->y);
    PlanIndex index(std::move(xs), std::move(ys));
    for (PartRecord& r : selected) {
        if (r.used || !r.point) continue;
        const std::vector<int>& found = index.Search(r.point->x, r.point->y, kMergeDistance);
        if (found.empty()) acutPrintf("\nInternal error #2 in PointDrawMgr::_SelectPoints().");
        for (int i : found) {
            SearchItem& item = items[static_cast<size_t>(i)];
            if (item.used) continue;
            if (same_name(item.part->ent, r.ent)) {
                item.used = 1;
            } else if (r.point->Merge(*item.part->point)) {
                item.used = 1;
                if (item.link) item.link->used = 1;
            }
        }
    }
}

}  // namespace

int PointDrawMgr::SelectPoints(int dropUnnamed, const char* prompt, const double* corner1, const double* corner2,
                               class CrdFile* crd, int insertsOnly)
{
    const char* mode = prompt ? ":$" : (corner1 && corner2 ? "C" : "X");
    return SelectPointsWith(mode, prompt, corner1, corner2, nullptr, dropUnnamed, crd, insertsOnly);
}

int PointDrawMgr::SelectFromSS(const ads_name ss, int dropUnnamed, class CrdFile* crd, int insertsOnly)
{
    return SelectPointsWith(nullptr, nullptr, nullptr, nullptr, ss, dropUnnamed, crd, insertsOnly);
}

void PointDrawMgr::MovePointsTo(PointDrawArray* array) { array->Build(DetachPoints()); }

int PointDrawMgr::SelectPointsWith(const char* mode, const char* prompt, const double* corner1, const double* corner2,
                                   const ads_name given, int dropUnnamed, class CrdFile* crd, int insertsOnly)
{
    ClearPoints();
    LayerVisibility layers;
    visibleLayers = &layers;
    const int result = SelectPointsIn(mode, prompt, corner1, corner2, given, dropUnnamed, crd, insertsOnly);
    visibleLayers = nullptr;
    return result;
}

int PointDrawMgr::SelectPointsIn(const char* mode, const char* prompt, const double* corner1, const double* corner2,
                                 const ads_name given, int dropUnnamed, class CrdFile* crd, int insertsOnly)
{
    ads_name ss = {0, 0};
    int status;
    if (given) {
        status = copy_selection_set(const_cast<long*>(given), ss);
    } else {
        resbuf* filter = point_kinds_filter(insertsOnly);
        const char* prompts[2] = {prompt, ""};
        if (prompt) status = acedSSGet(mode, prompts, nullptr, filter, ss);
        else status = acedSSGet(mode, corner1, corner2, filter, ss);
        acutRelRb(filter);
    }
    if (status == RTCAN) return kCancelled;
    long length = 0;
    if (status != RTNORM || acedSSLength(ss, &length) != RTNORM || length == 0) {
        if (is_set(ss)) acedSSFree(ss);
        return kNothingSelected;
    }

    // The parts of the selection, in selection order, paired unless only block references are read.
    std::vector<PartRecord> selected;
    selected.reserve(static_cast<size_t>(length));
    const bool partial = mode && (!std::strcmp(mode, ":$") || !std::strcmp(mode, "C"));
    if (!insertsOnly && !partial) {
        read_and_pair(*this, ss, length, selected);
        acedSSFree(ss);
    } else {
        Extent extent;
        std::unique_ptr<PointDraw> spare;
        for (long i = 0; i < length; ++i) {
            ads_name ent;
            PartRecord r;
            if (acedSSName(ss, i, ent) != RTNORM || !read_part(*this, ent, &spare, &r)) continue;
            extent.Grow(r.point->x, r.point->y);
            selected.push_back(std::move(r));
        }
        acedSSFree(ss);
        if (!insertsOnly && !selected.empty()) pair_parts(*this, extent, selected);
    }

    // The list from the records that absorbed or stayed alone, in selection order.
    PointDraw* head = nullptr;
    PointDraw** tail = &head;
    for (PartRecord& r : selected) {
        if (r.used || !r.point) continue;
        *tail = r.point.release();
        tail = &(*tail)->next;
    }
    *tail = nullptr;
    if (insertsOnly) drop_points(&head, [](const PointDraw* p) { return p->blockName.GetLength() == 0; });
    if (dropUnnamed) drop_points(&head, [](const PointDraw* p) { return p->pointName.GetLength() == 0; });
    head = sorted_by_name(head);
    if (crd) {
        for (PointDraw* p = head; p; p = p->next) {
            if (p->z != 0.0 || p->pointName.GetLength() == 0) continue;
            CrdPoint found;
            if (crd->ReadPoint(p->pointName.buffer, &found, 1)) p->z = found.z;
        }
    }
    points = head;
    return kSelected;
}
