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

#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dbentities.h"
#include "cadhost/dbobjects.h"
#include "cadhost/selection.h"
#include "cadhost/sysvar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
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

bool block_name_of(AcDbBlockReference* ref, std::string* out)
{
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) != Acad::eOk || !block) return false;
    const char* name = nullptr;
    const bool ok = block->getName(name) == Acad::eOk && name;
    if (ok) *out = name;
    block->close();
    return ok;
}

std::string layer_of(AcDbEntity* entity)
{
    char* layer = entity->layer();
    std::string out = layer ? layer : "";
    acad_free(layer);
    return out;
}

const char* text_of(const resbuf* data, int code)
{
    const resbuf* rb = find_resbuf(const_cast<resbuf*>(data), static_cast<short>(code));
    return rb ? rb->resval.rstring : nullptr;
}

// The texts and layers of the point block's attributes PT#, ELEV2 and DESC2.
struct BlockTexts {
    qlString number, elev, desc;
    qlString numberLayer, elevLayer, descLayer;
};

void read_attributes(const ads_name insert, PointDraw* out, BlockTexts* texts)
{
    for_each_attribute(insert, [&](const ads_name ent, resbuf* data, const char* tag) {
        const char* value = text_of(data, 1);
        const char* layer = text_of(data, 8);
        if (tag && !std::strcmp(tag, kTagNumber)) {
            ads_name_set(ent, out->numberAttrib);
            texts->number = value, texts->numberLayer = layer;
        } else if (tag && !std::strcmp(tag, kTagElevation)) {
            ads_name_set(ent, out->elevAttrib);
            texts->elev = value, texts->elevLayer = layer;
        } else if (tag && !std::strcmp(tag, kTagDescription)) {
            ads_name_set(ent, out->descAttrib);
            texts->desc = value, texts->descLayer = layer;
        }
    });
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

void read_point_block(AcDbBlockReference* ref, const ads_name ent, const std::string& block, double angbase,
                      PointDraw* out)
{
    ads_name_set(ent, out->pointBlock);
    BlockTexts t;
    read_attributes(ent, out, &t);
    const AcGePoint3d at = ref->position();
    double xyz[3] = {at.x, at.y, at.z};
    if (xyz[2] == 0.0) {
        const double z = parse_number_text(t.elev.buffer, nullptr, nullptr, nullptr, nullptr);
        if (z != kNoValue) {
            xyz[2] = z;
            out->SetFlatten(1);
        }
    }
    if (resbuf* leaders = leader_items(ref)) out->SetLeaderHandles(leaders);
    const AcGeScale3d scale = ref->scaleFactors();
    out->SetPoint(block.c_str(), xyz, scale.sx, scale.sy, ref->rotation() + angbase, t.number.buffer,
                  t.number.buffer, t.elev.buffer, t.desc.buffer, t.numberLayer.buffer, t.elevLayer.buffer,
                  t.descLayer.buffer, "", xyz[2]);
}

}  // namespace

// The answers of layer_visible by layer, kept for the time of one selection.
struct LayerVisibility {
    std::unordered_map<uint64_t, bool> byLayer;
};

namespace {

bool on_visible_layer(AcDbEntity* entity, LayerVisibility* known)
{
    if (!known) return layer_visible(entity);
    const uint64_t layer = entity->layerId().handle();
    const auto it = known->byLayer.find(layer);
    if (it != known->byLayer.end()) return it->second;
    const bool visible = layer_visible(entity);
    known->byLayer[layer] = visible;
    return visible;
}

}  // namespace

void for_each_attribute(const ads_name insert, const std::function<void(const ads_name, resbuf*, const char*)>& visit)
{
    ads_name ent, next;
    ads_name_set(insert, ent);
    while (acdbEntNext(ent, next) == RTNORM) {
        ads_name_set(next, ent);
        resbuf* data = acdbEntGet(ent);
        const char* type = text_of(data, 0);
        if (!type || std::strcmp(type, "ATTRIB") != 0) {
            acutRelRb(data);
            break;
        }
        visit(ent, data, text_of(data, 2));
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

int PointDrawMgr::GetFromEntity(AcDbObject* obj, ads_name ent, PointDraw* out, bool reset)
{
    if (reset) out->Reset();
    auto* entity = AcDbEntity::cast(obj);
    if (!entity || !on_visible_layer(entity, visibleLayers)) return kNotAPart;
    qlString override;
    int result = kNotAPart;
    if (auto* ref = AcDbBlockReference::cast(obj)) {
        std::string block;
        if (!block_name_of(ref, &block)) return kNotAPart;
        if (strncasecmp(block.c_str(), "SRVPN", 5) == 0) {
            read_point_block(ref, ent, block, savedAngbase, out);
            return kPartRead;
        }
        resbuf* data = obj->xData("PNTNO");
        if (!pntno_xdata_item(data)) {
            acutRelRb(data);
            return kNotMarked;
        }
        ads_name_set(ent, out->symbol);
        const AcGePoint3d at = ref->position();
        const double xyz[3] = {at.x, at.y, at.z};
        const AcGeScale3d scale = ref->scaleFactors();
        out->SetSymbol(block.c_str(), xyz, scale.sx, scale.sy, ref->rotation() + savedAngbase, layer_of(entity).c_str());
        out->SetPosition(xyz);
        if (const char* name = text_of(data, 1000)) out->pointName = name;
        if (compareCrdNames) pntno_crd_override(data, ent, crdFile.buffer, &override);
        acutRelRb(data);
        result = kPartRead;
    } else if (auto* point = AcDbPoint::cast(obj)) {
        const AcGePoint3d at = point->position();
        const double xyz[3] = {at.x, at.y, at.z};
        out->SetPosition(xyz);
        out->SetPointLayer(layer_of(entity).c_str());
        qlString crd, name;
        int flag = 0;
        const int found = pntno_xdata_read(obj, compareCrdNames ? &crd : nullptr, &name, nullptr, &flag);
        out->pointName = name;
        if (found) {
            out->pntnoFlag = static_cast<unsigned char>(flag);
            if (compareCrdNames && strcasecmp(crd.buffer, crdFile.buffer) != 0) override = crd;
        }
        if (tags == 1) {
            qlString extra;
            tarnex_xdata_read_object(obj, nullptr, nullptr, &extra, nullptr);
            out->extraText = extra;
        }
        ads_name_set(ent, out->pointEntity);
        result = kPartRead;
    } else if (resbuf* marked = obj->xData("PNTNO")) {
        acutRelRb(marked);
        resbuf* apps = acutBuildList(RTSTR, "PNTNO", 0);
        resbuf* data = acdbEntGetX(ent, apps);
        acutRelRb(apps);
        if (read_aecc_point(data, ent, out)) result = kPartRead;
        acutRelRb(data);
    }
    if (override.GetLength() > 0) out->SetCrdFile(override.buffer, linkon1);
    return result;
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
    PartRecord* link = nullptr;        // the selection record of the same entity
    std::unique_ptr<PointDraw> point;  // null when the entity gave none
};

// Plan positions in the geometry library's quadtree (boxes widened by 0.0001); a search gives the
// items within distance of a place on both axes, ascending.
class PlanIndex {
public:
    template <class Position>
    PlanIndex(int n, const Position& position) : hits(static_cast<size_t>(n))
    {
        std::vector<QuadTreeBox> boxes(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            double x, y;
            position(i, &x, &y);
            boxes[static_cast<size_t>(i)].SetPoint(x, y, i);
        }
        tree.Build(boxes.data(), n, kLeafSize);
    }

    template <class Position>
    std::vector<int> Search(double x, double y, double distance, const Position& position)
    {
        const double q[4] = {x - distance, y - distance, x + distance, y + distance};
        int count = 0;
        tree.Search(q, hits.data(), &count, static_cast<int>(hits.size()));
        std::vector<int> found;
        for (int k = 0; k < count; ++k) {
            double px, py;
            position(hits[static_cast<size_t>(k)], &px, &py);
            if (std::fabs(px - x) <= distance && std::fabs(py - y) <= distance) found.push_back(hits[static_cast<size_t>(k)]);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    static constexpr int kLeafSize = 16;
    QuadTree tree;
    std::vector<int> hits;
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

PointDraw* sorted_by_name(PointDraw* list)
{
    std::vector<PointDraw*> all;
    for (PointDraw* p = list; p; p = p->next) all.push_back(p);
    std::stable_sort(all.begin(), all.end(), [](const PointDraw* a, const PointDraw* b) {
        return natural_compare(a->pointName.buffer, b->pointName.buffer) < 0;
    });
    PointDraw* head = nullptr;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        (*it)->next = head;
        head = *it;
    }
    return head;
}

// One search item: an entity's part and the selection record of the same entity (or null).
struct SearchItem {
    PartRecord* part;
    PartRecord* link;
    int used = 0;
};

// Reads every point kind of the search area into area and links each item to the selection
// record of its entity.
void gather_search_area(PointDrawMgr& mgr, const Extent& extent, std::vector<PartRecord>& selected,
                        std::vector<PartRecord>& area, std::vector<SearchItem>& items)
{
    ads_name more = {0, 0};
    if (select_search_area(extent, more) == RTNORM) {
        long n = 0;
        acedSSLength(more, &n);
        area.reserve(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) {
            PartRecord r;
            r.point = std::make_unique<PointDraw>();
            if (acedSSName(more, i, r.ent) != RTNORM || mgr.ReadPoint(r.ent, r.point.get(), false) != kPartRead) continue;
            area.push_back(std::move(r));
        }
        acedSSFree(more);
    }
    std::unordered_map<unsigned long long, PartRecord*> byName;
    for (PartRecord& r : selected) byName[name_key(r.ent)] = &r;
    std::vector<char> found(selected.size(), 0);
    for (PartRecord& part : area) {
        PartRecord* link = nullptr;
        const auto it = byName.find(name_key(part.ent));
        if (it != byName.end() && same_name(it->second->ent, part.ent) &&
            near_in_plan(it->second->point.get(), part.point.get(), kFindDistance)) {
            link = it->second;
            found[static_cast<size_t>(link - selected.data())] = 1;
        }
        items.push_back({&part, link});
    }
    for (char f : found)
        if (!f) acutPrintf("\nInternal error in PointDrawMgr::_SelectPoints().");
}

// Merges the parts that lie at one place: each selection record in order absorbs the search items
// near it; a record whose entity's item was absorbed is used up.
void pair_parts(PointDrawMgr& mgr, bool partial, const Extent& extent, std::vector<PartRecord>& selected)
{
    std::vector<PartRecord> area;
    std::vector<SearchItem> items;
    if (partial) gather_search_area(mgr, extent, selected, area, items);
    else
        for (PartRecord& r : selected) items.push_back({&r, &r});
    const auto position = [&](int i, double* x, double* y) {
        *x = items[static_cast<size_t>(i)].part->point->x;
        *y = items[static_cast<size_t>(i)].part->point->y;
    };
    PlanIndex index(static_cast<int>(items.size()), position);
    for (PartRecord& r : selected) {
        if (r.used || !r.point) continue;
        const std::vector<int> found = index.Search(r.point->x, r.point->y, kMergeDistance, position);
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

    // The parts of the selection, in selection order.
    std::vector<PartRecord> selected;
    selected.reserve(static_cast<size_t>(length));
    Extent extent;
    for (long i = 0; i < length; ++i) {
        PartRecord r;
        r.point = std::make_unique<PointDraw>();
        if (acedSSName(ss, i, r.ent) != RTNORM || ReadPoint(r.ent, r.point.get(), false) != kPartRead) continue;
        extent.Grow(r.point->x, r.point->y);
        selected.push_back(std::move(r));
    }
    acedSSFree(ss);

    if (!insertsOnly && !selected.empty()) {
        const bool partial = mode && (!std::strcmp(mode, ":$") || !std::strcmp(mode, "C"));
        pair_parts(*this, partial, extent, selected);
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
