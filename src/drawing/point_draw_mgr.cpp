// PointDrawMgr: the drawing of points, the system variables and reactions around it.
#include "drawing/point_draw_mgr.h"

#include "cadhost/arx.h"
#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "util/ads_wrappers.h"
#include "cadhost/db.h"
#include "cadhost/dbentities.h"
#include "cadhost/geometry.h"
#include "cadhost/lisp.h"
#include "cadhost/sysvar.h"
#include "drawing/companion_calls.h"
#include "drawing/layers_styles.h"
#include "drawing/point_draw.h"
#include "drawing/point_readback.h"
#include "drawing/point_xdata.h"
#include "drawing/symbol_blocks.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/lisp_vars.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>

namespace {

constexpr int kNumberColour = 7;
constexpr int kElevColour = 5;
constexpr int kDescColour = 3;
constexpr int kPointColour = 1;
constexpr int kModeDraw = 1;
constexpr int kModeCompanion = 2;
constexpr int kModeReserved = 3;
constexpr int kResultReserved = 5;
constexpr int kResultUnknownMode = 2;
constexpr int kResultNoGisutil = 8;
constexpr int kListEmpty = 7;
constexpr double kUnsetElevation = 1e-50;
constexpr double kNoElevationSent = -1e20;
constexpr int kModuleFileSize = 64;

bool is_set(const ads_name n) { return n[0] != 0 || n[1] != 0; }
void zero(ads_name n) { n[0] = n[1] = 0; }
int colour_or(int colour, int fallback) { return colour == -1 ? fallback : colour; }

void set_real_sysvar(const char* name, double value)
{
    resbuf rb{};
    rb.restype = RTREAL;
    rb.resval.rreal = value;
    acedSetVar(name, &rb);
}

int sysvar_or(const char* name, int fallback)
{
    int value = fallback;
    get_sysvar_int(&value, name);
    return value;
}

// The file-name part of a symbol name, without folder and extension, upper-cased.
std::string symbol_file_part(const char* name)
{
    std::string s = name;
    const size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos && dot > 0) s = s.substr(0, dot);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool last_entity(ads_name out)
{
    if (acdbEntLast(out) == RTNORM) return true;
    zero(out);
    return false;
}

const char* group_text(const resbuf* data, int code)
{
    for (; data; data = data->rbnext)
        if (data->restype == code && data->resval.rstring) return data->resval.rstring;
    return nullptr;
}

// Replaces the text of group 8 of a data list; false when the list has none.
bool replace_layer(resbuf* data, const char* layer)
{
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 8) {
            rb->resval.rstring = replace_strdup(rb->resval.rstring, layer);
            return true;
        }
    return false;
}

bool current_layer_name(const qlString& layer) { return layer.GetLength() == 0 || strcasecmp(layer.buffer, "CLAYER") == 0; }

// Model space of the working drawing opened for write, or null. Its id is kept: an id names its
// drawing, so one of an earlier drawing no longer opens and the table is asked again.
AcDbBlockTableRecord* open_model_space()
{
    static AcDbObjectId known;
    AcDbBlockTableRecord* model = nullptr;
    if (!known.isNull() && acdbOpenObject(model, known, AcDb::kForWrite) == Acad::eOk) return model;
    AcDbBlockTable* table = nullptr;
    if (acdbHostApplicationServices()->workingDatabase()->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return nullptr;
    const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite);
    table->close();
    if (es != Acad::eOk) return nullptr;
    known = model->objectId();
    return model;
}

// A POINT appended to model space on the layer (the current layer for an empty name or "CLAYER").
// The POINT of the point in model space. Once it is there its tags are read (*write) and, when
// they go in one change, written while it is still open.
bool append_point(const PointDraw* point, const PointTags& tags, std::optional<PointTagsWrite>* write)
{
    AcDbBlockTableRecord* model = open_model_space();
    if (!model) return false;
    auto* entity = new AcDbPoint(AcGePoint3d(point->x, point->y, point->z));
    if (!current_layer_name(point->pointLayer)) entity->setLayer(point->pointLayer.buffer);
    const bool added = model->appendAcDbEntity(entity) == Acad::eOk;
    model->close();
    if (!added) {
        delete entity;
        return false;
    }
    write->emplace(tags);
    if ((*write)->IntoOpen(entity)) write->reset();
    entity->close();
    return true;
}

// set_entity_layer (for a layer given) and point_tags_write of the symbol's INSERT, in one opening
// of it when its tags go in one change.
void layer_and_tag_symbol(ads_name symbol, char* layer, const PointTags& tags)
{
    const bool moves = *layer != '\0';
    if (moves && invalid_layer_name(layer)) {
        acutPrintf("\nError: invalid layer %s", layer);
        point_tags_write(symbol, tags);
        return;
    }
    AcDbObjectId id;
    AcDbEntity* entity = nullptr;
    if (acdbGetObjectId(id, symbol) != Acad::eOk || acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) != Acad::eOk) {
        point_tags_write(symbol, tags);
        return;
    }
    if (moves) entity->setLayer(layer, true);
    const PointTagsWrite write(tags);
    const bool written = write.IntoOpen(entity);
    entity->close();
    if (!written) write.Into(symbol);
}

// The point's TARNEX and PNTNO data for the coordinate file crd.
PointTags point_tags(const PointDraw* point, const char* crd)
{
    PointTags tags;
    tags.crdPath = crd;
    tags.pointName = point->pointName.buffer;
    tags.extra = point->extraText.buffer;
    tags.pntnoText = point->pntnoText.buffer;
    tags.pntnoFlag = point->pntnoFlag;
    return tags;
}

// True when the entity opens and its layer is named layer (exactly).
bool open_entity_on_layer(const AcDbEntity* entity, const char* layer)
{
    char* own = entity->layer();
    const bool same = own && std::strcmp(own, layer) == 0;
    acad_free(own);
    return same;
}

bool entity_on_layer(const ads_name ent, const char* layer)
{
    AcDbObjectId id;
    AcDbEntity* entity = nullptr;
    if (acdbGetObjectId(id, ent) != Acad::eOk || acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk)
        return false;
    const bool same = open_entity_on_layer(entity, layer);
    entity->close();
    return same;
}

// The SPT mark of mark_last_entity_spt after its registration failed: set_xdata tries it again.
void mark_spt_alone(ads_name symbol)
{
    if (!is_set(symbol)) return;
    resbuf* mark = acutBuildList(1070, 1, 0);
    set_xdata(symbol, "SPT", mark);
    acutRelRb(mark);
}

bool load_gisutil()
{
    char file[kModuleFileSize] = "gisutil";
    arx_version_suffix(file, sizeof file);
    if (arx_is_loaded(file)) return true;
    return acedArxLoad(file) == RTNORM;
}

// bPointDrawRunning while one point is drawn: 1 from the start when links are on, cleared at the end.
class DrawRunningMark {
public:
    explicit DrawRunningMark(bool linksOn)
    {
        if (!linksOn) return;
        resbuf one{};
        one.restype = RTSHORT;
        one.resval.rint = 1;
        acedPutSym(kSymbol, &one);
    }
    ~DrawRunningMark()
    {
        resbuf nil{};
        nil.restype = RTNIL;
        acedPutSym(kSymbol, &nil);
    }
    DrawRunningMark(const DrawRunningMark&) = delete;
    DrawRunningMark& operator=(const DrawRunningMark&) = delete;

private:
    static constexpr const char* kSymbol = "bPointDrawRunning";
};

}  // namespace

PointDrawMgr::PointDrawMgr(int drawMode, bool compare)
    : mode(drawMode), tags(0), linkon1(0), reactionDepth(0), reactionState(0), points(nullptr),
      compareCrdNames(compare ? 1 : 0), groupon(0), savedAngbase(0.0), elevDigits(0), varsSaved(0), savedOsmode(0),
      savedAttreq(0), savedAttdia(0)
{
    register_app("PNTNO");
    register_app("SPT");
    register_app("MTLEADER");
    qlString crd;
    if (get_lisp_qlstring(&crd, "crdfile")) crdFile = crd;
    long link = 0;
    if (get_lisp_int(&link, "linkon1")) linkon1 = static_cast<int>(link);
    // The user's ANGBASE is read once, here, so that a later ReadSettings cannot replace it by 0.
    get_sysvar_real(&savedAngbase, "ANGBASE");
    ReadSettings();
}

PointDrawMgr::~PointDrawMgr()
{
    if (reactionDepth > 0) {
        reactionDepth = 1;
        ResumeReactions();
    }
    RestoreSystemVariables();
    ClearPoints();
    set_real_sysvar("ANGBASE", savedAngbase);
}

void PointDrawMgr::ReadSettings()
{
    qlString text;
    if (get_lisp_qlstring(&text, "elev_prefix")) elevPrefix = text;
    if (get_lisp_qlstring(&text, "elev_suffix")) elevSuffix = text;
    groupon = get_lisp_qlstring(&text, "groupon") ? std::atoi(text.buffer) : 0;
    set_real_sysvar("ANGBASE", 0.0);
    long digits = 0;
    if (get_lisp_int(&digits, "lp_digits")) elevDigits = static_cast<int>(digits);
}

int PointDrawMgr::Draw(PointDraw* point)
{
    DrawRunningMark running(linkon1 != 0);
    if (!varsSaved) SaveSystemVariables();
    int result;
    switch (GetMode()) {
    case kModeDraw: result = DrawPoint(point); break;
    case kModeCompanion:
        point->symbolZ = 0.0;
        DrawSymbol(point);
        result = DrawCompanionPoint(point);
        break;
    case kModeReserved: result = kResultReserved; break;
    default: result = kResultUnknownMode; break;
    }
    return result;
}

void PointDrawMgr::SaveSystemVariables()
{
    varsSaved = 1;
    savedOsmode = sysvar_or("OSMODE", 0);
    set_sysvar_short("OSMODE", 0);
    osnap_off();
    savedAttreq = sysvar_or("ATTREQ", 1);
    savedAttdia = sysvar_or("ATTDIA", 0);
    set_sysvar_short("ATTREQ", 1);
    set_sysvar_short("ATTDIA", 0);
}

void PointDrawMgr::RestoreSystemVariables()
{
    if (varsSaved != 1) return;
    varsSaved = 0;
    set_sysvar_short("OSMODE", static_cast<short>(savedOsmode));
    osnap_restore();
    set_sysvar_short("ATTREQ", static_cast<short>(savedAttreq));
    set_sysvar_short("ATTDIA", static_cast<short>(savedAttdia));
}

void PointDrawMgr::SuspendReactions()
{
    if (reactionDepth == 0) {
        short state = static_cast<short>(reactionState);
        call_set_reaction(0, &state);
        reactionState = state;
    }
    ++reactionDepth;
}

void PointDrawMgr::ResumeReactions()
{
    if (reactionDepth <= 0) return;
    if (reactionDepth-- == 1) call_set_reaction(static_cast<short>(reactionState), nullptr);
}

PointTags PointDrawMgr::PointEntityTags(const PointDraw* point, const char* crd) const
{
    PointTags written = point_tags(point, crd);
    written.tarnex = tags != 0;
    return written;
}

void PointDrawMgr::TagEntity(const PointDraw* point, ads_name ent, const char* crd, bool tarnex)
{
    PointTags written = point_tags(point, crd);
    written.tarnex = tarnex && tags;
    point_tags_write(ent, written);
}

int PointDrawMgr::DrawSymbol(PointDraw* point)
{
    zero(point->symbol);
    if (!point->hasSymbol || point->symbolName.GetLength() == 0 || symbol_file_part(point->symbolName.buffer) == "SPT0")
        return 0;
    my_mlayer(point->symbolLayer.buffer, colour_or(point->symbolColour, kPointColour), 0);
    const double at[3] = {point->symbolX, point->symbolY, point->symbolZ};
    double toward[3];
    acutPolar(at, point->symbolRotation, 1.0, toward);
    if (!InsertBlock(point->symbolName.buffer, at, point->symbolXscale, point->symbolYscale, toward, nullptr, nullptr,
                     nullptr, point->attributes))
        return 1;
    last_entity(point->symbol);
    // The SPT mark goes with the point's other data, once "SPT" is registered (else on its own now).
    const bool sptRegistered = register_app("SPT") != 0;
    if (!sptRegistered) mark_spt_alone(point->symbol);
    char layer[kLayerNameSize];
    bounded_copy(layer, point->symbolLayer.buffer);
    const char* crd = point->crdOverride ? point->crdOverride->buffer : crdFile.buffer;
    PointTags written = PointEntityTags(point, crd);
    written.spt = sptRegistered;
    written.pntnoFirst = true;
    written.pntno = point->hasPoint != 0;
    layer_and_tag_symbol(point->symbol, layer, written);
    return 0;
}

// The point entity: the companion's for a linked point, else a POINT. True when one was made;
// *tagged then tells whether its tags are written.
bool PointDrawMgr::DrawPointEntity(PointDraw* point, bool* tagged)
{
    *tagged = false;
    const bool linked = (linkon1 == 1 && point->linkMode != -1) || (linkon1 == 0 && point->linkMode == 1);
    const char* crd = point->crdOverride ? point->crdOverride->buffer : crdFile.buffer;
    if (linked && point->pointName.GetLength() > 0 && *crd) {
        ads_name before = {0, 0}, after = {0, 0};
        last_entity(before);
        const double xyz[3] = {point->x, point->y, point->z};
        call_crd_reactor(crd, point->pointName.buffer, xyz, static_cast<short>(linkon1));
        // Only an entity that the call made is the point entity, whatever status it gave.
        if (!last_entity(after) || ads_name_equal(before, after)) return false;
        char layer[kLayerNameSize];
        bounded_copy(layer, point->pointLayer.buffer);
        if (!current_layer_name(point->pointLayer)) set_entity_layer(layer, after);
        return true;
    }
    std::optional<PointTagsWrite> write;
    if (!append_point(point, PointEntityTags(point, crd), &write)) return false;
    if (write) {
        // Not taken in one change: written as TagEntity writes them, by the entity's name.
        ads_name made = {0, 0};
        last_entity(made);
        write->Into(made);
    }
    *tagged = true;
    return true;
}

void PointDrawMgr::DecorateElevation(const PointDraw* point, qlString* text) const
{
    *text = point->elevText;
    if (text->GetLength() == 0) return;
    if (elevDigits <= 0 && elevPrefix.GetLength() == 0 && elevSuffix.GetLength() == 0) return;
    if (elevDigits > 0) elevation_digits(text, elevDigits);
    qlString decorated;
    decorated.Format("%s%s%s", elevPrefix.buffer, text->buffer, elevSuffix.buffer);
    *text = decorated;
}

// Puts PT#, ELEV2 and DESC2 of the point block on their layers (each its layer unless the layer is
// the definition's own PNTNO, PNTELEV or PNTDESC) and notes their names.
void PointDrawMgr::SetAttributeLayers(PointDraw* point)
{
    struct Part {
        std::string_view tag;  // compared by length first
        const char* ownLayer;
        qlString* layer;
        int colour;
        long* name;
    };
    const Part parts[] = {
        {kTagNumber, "PNTNO", &point->numberLayer, colour_or(point->numberColour, kNumberColour), point->numberAttrib},
        {kTagElevation, "PNTELEV", &point->elevLayer, colour_or(point->elevColour, kElevColour), point->elevAttrib},
        {kTagDescription, "PNTDESC", &point->descLayer, colour_or(point->descColour, kDescColour), point->descAttrib},
    };
    // The attributes come with their tags; only one that moves is read and changed.
    for (const cadhost::BlockAttribute& attribute : cadhost::block_attributes(point->pointBlock)) {
        resbuf* data = nullptr;
        for (const Part& part : parts) {
            if (attribute.tag != part.tag) continue;
            ads_name_set(attribute.ent, part.name);
            if (*part.layer == part.ownLayer || part.layer->GetLength() == 0) continue;
            my_mlayer(part.layer->buffer, part.colour, 0);
            if (!data) data = acdbEntGet(attribute.ent);
            replace_layer(data, part.layer->buffer);
        }
        if (data) entmod_regen(data);  // an attribute left on its layer is as it was
        acutRelRb(data);
    }
}

void PointDrawMgr::GroupPoint(const PointDraw* point)
{
    SuspendReactions();
    resbuf* list = acutBuildList(RTSTR, "_-Group", RTSTR, "", RTSTR, "*", RTSTR, "", 0);
    resbuf* tail = list;
    while (tail && tail->rbnext) tail = tail->rbnext;
    auto add = [&](const ads_name member) {
        if (!tail || !is_set(member)) return;
        tail->rbnext = acutBuildList(RTENAME, member, 0);
        tail = tail->rbnext;
    };
    if (is_set(point->symbol)) {
        add(point->symbol);
        add(point->pointBlock);
        add(point->pointEntity);
    } else {
        add(point->pointEntity);
        add(point->pointBlock);
    }
    if (tail) tail->rbnext = acutBuildList(RTSTR, "", 0);
    if (list) acedCmd(list);
    acutRelRb(list);
    ResumeReactions();
}

// The point block onto the point's layer, unless it is there (the usual case: it was inserted on it).
void PointDrawMgr::MoveBlockToPointLayer(PointDraw* point)
{
    if (!point->pointLayer.GetLength() || current_layer_name(point->pointLayer)) return;
    if (entity_on_layer(point->pointBlock, point->pointLayer.buffer)) return;
    resbuf* data = acdbEntGet(point->pointBlock);
    const char* layer = group_text(data, 8);
    if (layer && std::strcmp(layer, point->pointLayer.buffer) != 0 && replace_layer(data, point->pointLayer.buffer))
        entmod_regen(data);
    acutRelRb(data);
}

// The usual point block, inserted on the point's layer, is seen there and given its tags in one
// opening. False, with nothing written, for a block to be moved or tags that go by name.
bool PointDrawMgr::TagBlockOnItsLayer(const PointDraw* point, const char* crd)
{
    AcDbObjectId id;
    AcDbEntity* block = nullptr;
    if (acdbGetObjectId(id, point->pointBlock) != Acad::eOk || acdbOpenAcDbEntity(block, id, AcDb::kForWrite) != Acad::eOk)
        return false;
    bool written = false;
    if (current_layer_name(point->pointLayer) || open_entity_on_layer(block, point->pointLayer.buffer)) {
        written = PointTagsWrite(PointEntityTags(point, crd)).IntoOpen(block);
    }
    block->close();
    return written;
}

int PointDrawMgr::DrawPoint(PointDraw* point)
{
    if (point->flatten) point->z = point->symbolZ = 0.0;
    DrawSymbol(point);
    my_mlayer(point->pointLayer.buffer, colour_or(point->pointColour, kPointColour), 0);
    zero(point->pointBlock);
    zero(point->pointEntity);
    if (point->hasPoint) {
        const char* crd = point->crdOverride ? point->crdOverride->buffer : crdFile.buffer;
        bool tagged = false;
        if (DrawPointEntity(point, &tagged)) {
            last_entity(point->pointEntity);
            if (!tagged) TagEntity(point, point->pointEntity, crd, true);
        }
        const bool anyText = point->numberText.GetLength() || point->elevText.GetLength() || point->descText.GetLength();
        if (point->blockName.GetLength() && (tags || anyText)) {
            const double at[3] = {point->x, point->y, point->z};
            double toward[3];
            acutPolar(at, point->rotation, 1.0, toward);
            qlString elev;
            DecorateElevation(point, &elev);
            if (!InsertBlock(point->blockName.buffer, at, point->xscale, point->yscale, toward,
                             point->numberText.buffer, elev.buffer, point->descText.buffer, point->attributes))
                return 1;
            last_entity(point->pointBlock);
            const bool blockTagged = TagBlockOnItsLayer(point, crd);
            if (!blockTagged) MoveBlockToPointLayer(point);
            SetAttributeLayers(point);
            acdbEntUpd(point->pointBlock);
            if (!blockTagged) TagEntity(point, point->pointBlock, crd, true);
        }
    }
    if (groupon && is_set(point->pointBlock)) GroupPoint(point);
    return 0;
}

int PointDrawMgr::DrawCompanionPoint(PointDraw* point)
{
    if (!point->hasPoint) return 0;
    my_mlayer(point->pointLayer.buffer, colour_or(point->pointColour, kPointColour), 1);
    double z = point->elevation;
    if (point->elevation == kUnsetElevation) z = 0.0;
    else if (point->elevation == 0.0) z = kNoElevationSent;
    if (!load_gisutil()) {
        acutPrintf("\nError, could not load gisutil.dll.\n");
        return kResultNoGisutil;
    }
    const double xyz[3] = {point->x, point->y, z};
    if (call_gisutil_point(xyz, point->pointName.buffer, point->descText.buffer, point->pointLayer.buffer,
                           point->symbolName.buffer, point->xscale, std::atol(point->pointName.buffer)) != RTNORM)
        return 1;
    last_entity(point->otherEntity);
    TagEntity(point, point->otherEntity, crdFile.buffer, true);
    return 0;
}

void PointDrawMgr::ErasePoint(PointDraw* point)
{
    point->ErasePoint();
    point->EraseSymbol();
}

int PointDrawMgr::NextPoint(PointDraw* out)
{
    if (!points) return kListEmpty;
    PointDraw* first = points;
    points = first->next;
    out->Assign(*first);
    delete first;
    return 0;
}

PointDraw* PointDrawMgr::DetachPoints()
{
    PointDraw* list = points;
    points = nullptr;
    return list;
}

void PointDrawMgr::ClearPoints()
{
    while (points) {
        PointDraw* next = points->next;
        delete points;
        points = next;
    }
}

void PointDrawMgr::AddPoint(PointDraw* point)
{
    point->next = nullptr;
    PointDraw** tail = &points;
    while (*tail) tail = &(*tail)->next;
    *tail = point;
}
