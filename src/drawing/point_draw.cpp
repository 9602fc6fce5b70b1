// PointDraw: the record of one survey point, its setters, its entities and their erasing.
#include "drawing/point_draw.h"

#include "cadhost/db.h"
#include "cadhost/geometry.h"
#include "cadhost/selection.h"
#include "drawing/point_draw_mgr.h"
#include "drawing/symbol_blocks.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/ename_array.h"
#include "util/lisp_vars.h"

#include <cctype>
#include <cmath>
#include <utility>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

namespace {

constexpr int kLayerBufferSize = kLayerNameMax + 1;
constexpr int kClayerLength = 6;

// The current-layer rule, then fix_layer_name; the result cut to kLayerNameMax characters.
// Without the current-layer rule a layer resolves by its name alone: the last few names and what
// they gave are kept (the parts of points name the same few layers over and over).
const char* resolved_plain_layer(const char* layer)
{
    // Eight entries used in turn: when all are taken, the oldest is overwritten. The pointer
    // returned leads into this store and holds only until its entry is reused, so resolve_layer
    // copies the text at once.
    constexpr size_t kKept = 8;
    struct Resolved {
        std::string name;
        char layer[kLayerBufferSize] = "";
    };
    static Resolved kept[kKept];
    static size_t next = 0;
    const std::string_view name(layer);  // measured once for all the names compared
    for (const Resolved& r : kept)
        if (r.name.size() == name.size() && name.compare(r.name) == 0) return r.layer;  // "" gives ""
    Resolved& r = kept[next];
    next = (next + 1) % kKept;
    // The key is the full name as given, while the stored layer is cut. Long names that differ
    // only behind the limit therefore keep separate entries.
    r.name = layer;
    bounded_copy(r.layer, layer);
    fix_layer_name(r.layer);
    return r.layer;
}

// "CLAYER" in any case begins the name (the first letter told first: most names begin otherwise).
bool names_current_layer(const char* layer)
{
    return (layer[0] == 'C' || layer[0] == 'c') && strncasecmp(layer, "CLAYER", kClayerLength) == 0;
}

void resolve_layer(qlString* target, const char* layer)
{
    if (!layer) layer = "";
    // The current layer can change between calls, so names of this kind are resolved anew each
    // time and stay out of the store. What follows the keyword is appended: with "0" current,
    // "CLAYER_PTS" gives "0_PTS".
    if (names_current_layer(layer)) {
        qlString current;
        get_sysvar_qlstring(&current, "CLAYER");
        char buffer[kLayerBufferSize];
        bounded_copy(buffer, (std::string(current.buffer) + (layer + kClayerLength)).c_str());
        fix_layer_name(buffer);
        *target = buffer;
        return;
    }
    *target = resolved_plain_layer(layer);
}

// The empty text, as assigning "" gives it: the buffer is kept.
void clear_text(qlString* s)
{
    if (s->buffer[0] != '\0') s->buffer[0] = '\0';
}

bool has_text(const qlString& s) { return s.buffer[0] != '\0'; }

void zero(ads_name n) { n[0] = n[1] = 0; }
// A name of two zeros means that the record has no such entity; the methods below test this before
// they use a name.
bool is_set(const ads_name n) { return n[0] != 0 || n[1] != 0; }

void append_name(MtENameArray* out, const ads_name n, int* count)
{
    if (!is_set(n)) return;
    // Only names that the array accepted are counted.
    if (out->Append(n)) ++*count;
}

// The handle text of an entity (group 5); empty when it cannot be read.
std::string handle_of(const ads_name ent)
{
    resbuf* data = acdbEntGet(ent);
    // A copy of the text, because the entity data that holds it is released before the return.
    std::string handle;
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 5 && rb->resval.rstring) handle = rb->resval.rstring;
    acutRelRb(data);
    return handle;
}

}  // namespace

// The owned pointers must be null before Reset runs, since Reset frees whatever they point to.
PointDraw::PointDraw() : attributes(nullptr), crdOverride(nullptr), leaderHandles(nullptr), next(nullptr)
{
    Reset();
}

// Starts from an empty record, so that Assign has valid members to release and replace.
PointDraw::PointDraw(const PointDraw& src) : PointDraw() { Assign(src); }

PointDraw::~PointDraw()
{
    // Frees what the record owns. The records behind next and the entities in the drawing are not
    // touched, so whoever deletes a list must walk it.
    free_attribute_list(attributes);
    delete crdOverride;
    acutRelRb(leaderHandles);
}

// Only forgets the names; the entities stay in the drawing. To remove them, call the Erase methods
// first.
void PointDraw::ClearNames()
{
    zero(pointBlock);
    zero(numberAttrib);
    zero(elevAttrib);
    zero(descAttrib);
    zero(symbol);
    zero(pointEntity);
    zero(otherEntity);
}

void PointDraw::Reset()
{
    x = y = z = 0.0;
    hasPoint = 0;
    for (qlString* s : {&blockName, &numberText, &pointName, &elevText, &descText, &numberLayer, &elevLayer,
                        &descLayer, &pointLayer, &extraText, &symbolName, &symbolLayer, &pntnoText})
        clear_text(s);
    xscale = yscale = 1.0;
    rotation = 0.0;
    numberColour = elevColour = descColour = pointColour = symbolColour = -1;
    flatten = pntnoFlag = hasSymbol = 0;
    free_attribute_list(attributes);
    // Cleared right after the release, so that neither a second Reset nor the destructor frees the
    // list again.
    attributes = nullptr;
    symbolX = symbolY = symbolZ = 0.0;
    symbolXscale = symbolYscale = 1.0;
    elevation = symbolRotation = 0.0;
    towardX = towardY = towardZ = 0.0;
    ClearNames();
    linkMode = 0;
    delete crdOverride;
    crdOverride = nullptr;
    acutRelRb(leaderHandles);
    leaderHandles = nullptr;
    // The link is dropped without freeing what follows, so a record within a list must have its
    // successor saved before it is reset.
    next = nullptr;
}

void PointDraw::Assign(const PointDraw& src)
{
    // Needed because owned members are released below before the source is read; assigning a
    // record to itself would read freed memory.
    if (&src == this) return;
    x = src.x, y = src.y, z = src.z;
    hasPoint = src.hasPoint;
    blockName = src.blockName, numberText = src.numberText, pointName = src.pointName;
    elevText = src.elevText, descText = src.descText;
    numberLayer = src.numberLayer, elevLayer = src.elevLayer, descLayer = src.descLayer, pointLayer = src.pointLayer;
    xscale = src.xscale, yscale = src.yscale, rotation = src.rotation;
    numberColour = src.numberColour, elevColour = src.elevColour, descColour = src.descColour;
    pointColour = src.pointColour, symbolColour = src.symbolColour;
    flatten = src.flatten, pntnoFlag = src.pntnoFlag;
    // Attributes, coordinate file name and leader handles are copied in full, so either record can
    // be deleted alone. Entity names are copied as values: both records then name the same
    // entities, and erasing through one leaves stale names in the other. The link next keeps its
    // own value.
    SetAttributes(src.attributes);
    hasSymbol = src.hasSymbol, symbolName = src.symbolName, symbolLayer = src.symbolLayer;
    symbolX = src.symbolX, symbolY = src.symbolY, symbolZ = src.symbolZ;
    symbolXscale = src.symbolXscale, symbolYscale = src.symbolYscale, symbolRotation = src.symbolRotation;
    elevation = src.elevation;
    towardX = src.towardX, towardY = src.towardY, towardZ = src.towardZ;
    pntnoText = src.pntnoText, extraText = src.extraText;
    delete crdOverride;
    crdOverride = src.crdOverride ? new qlString(*src.crdOverride) : nullptr;
    acutRelRb(leaderHandles);
    leaderHandles = copy_resbuf_chain(src.leaderHandles);
    ads_name_set(src.pointBlock, pointBlock);
    ads_name_set(src.numberAttrib, numberAttrib);
    ads_name_set(src.elevAttrib, elevAttrib);
    ads_name_set(src.descAttrib, descAttrib);
    ads_name_set(src.symbol, symbol);
    ads_name_set(src.pointEntity, pointEntity);
    ads_name_set(src.otherEntity, otherEntity);
}

PointDraw* PointDraw::SetPoint(const char* block, const double xyz[3], double xs, double ys, double rot,
                               const char* number, const char* name, const char* elev, const char* desc,
                               const char* numLayer, const char* elLayer, const char* dsLayer, const char* ptLayer,
                               double elevationValue)
{
    blockName = block;
    SetPosition(xyz);
    xscale = xs, yscale = ys, rotation = rot;
    numberText = number, pointName = name, elevText = elev, descText = desc;
    // The layers go through their setters, so the current-layer rule applies here too. Colours,
    // attributes and the symbol part stay as they were.
    SetNumberLayer(numLayer);
    SetElevLayer(elLayer);
    SetDescLayer(dsLayer);
    SetPointLayer(ptLayer);
    elevation = elevationValue;
    hasPoint = 1;
    return this;
}

PointDraw* PointDraw::SetSymbol(const char* name, const double xyz[3], double xs, double ys, double rot,
                                const char* layer)
{
    symbolName = name;
    symbolX = xyz[0], symbolY = xyz[1], symbolZ = xyz[2];
    symbolXscale = xs, symbolYscale = ys, symbolRotation = rot;
    SetSymbolLayer(layer);
    hasSymbol = 1;
    return this;
}

void PointDraw::SetSymbolToward(const char* name, const double at[3], double xs, double ys, const double toward[3],
                                const char* layer)
{
    towardX = toward[0], towardY = toward[1], towardZ = toward[2];
    // The rotation is the angle from the insertion point to the target, in radians from the x
    // axis: from (0, 0) towards (0, 5) it is pi / 2.
    SetSymbol(name, at, xs, ys, acutAngle(at, toward), layer);
}

void PointDraw::SetColours(int number, int elev, int desc, int point, int sym)
{
    numberColour = number, elevColour = elev, descColour = desc, pointColour = point, symbolColour = sym;
}

void PointDraw::SetPosition(const double xyz[3]) { x = xyz[0], y = xyz[1], z = xyz[2]; }
void PointDraw::SetElevText(const char* text) { elevText = text; }
void PointDraw::SetExtraText(const char* text) { extraText = text; }
void PointDraw::SetPntnoText(const char* text) { pntnoText = text; }
void PointDraw::SetFlatten(int on) { flatten = on ? 1 : 0; }

void PointDraw::SetAttributes(const AttributePair* list)
{
    if (list == attributes) return;
    // Copied before the old list is freed, so the argument may also be a later part of the
    // record's own list.
    AttributePair* copy = copy_attribute_list(list);
    free_attribute_list(attributes);
    attributes = copy;
}

void PointDraw::SetNumberLayer(const char* layer) { resolve_layer(&numberLayer, layer); }
void PointDraw::SetElevLayer(const char* layer) { resolve_layer(&elevLayer, layer); }
void PointDraw::SetDescLayer(const char* layer) { resolve_layer(&descLayer, layer); }
void PointDraw::SetPointLayer(const char* layer) { resolve_layer(&pointLayer, layer); }

void PointDraw::SetSymbolLayer(const char* layer)
{
    // Does not go through resolve_layer: a symbol layer beginning with "CLAYER" is taken as an
    // ordinary name.
    char buffer[kLayerBufferSize];
    bounded_copy(buffer, layer);
    fix_layer_name(buffer);
    symbolLayer = buffer;
}

void PointDraw::SetNoLink() { linkMode = -1; }
// Stored the other way round: 0 sets the flag, and any other value clears it.
void PointDraw::SetPntnoFlag(int v) { pntnoFlag = v == 0 ? 1 : 0; }

void PointDraw::SetCrdName(const char* crdName)
{
    // Created on first use. Until then the pointer is null, and GetCrdName gives an empty text.
    if (!crdOverride) crdOverride = new qlString(crdName);
    else *crdOverride = crdName;
}

void PointDraw::SetCrdFile(const char* crdName, int linked)
{
    SetCrdName(crdName);
    linkMode = linked ? 1 : -1;
}

char* PointDraw::GetCrdName(char* out, size_t outSize) const
{
    bounded_copy(out, outSize, crdOverride ? crdOverride->buffer : "");
    return out;
}

int PointDraw::GetEntities(MtENameArray* out, bool withAttributes) const
{
    int count = 0;
    append_name(out, pointBlock, &count);
    // The attributes belong to the point block, so a caller that handles whole entities can leave
    // them out.
    if (withAttributes) {
        append_name(out, numberAttrib, &count);
        append_name(out, elevAttrib, &count);
        append_name(out, descAttrib, &count);
    }
    append_name(out, symbol, &count);
    append_name(out, pointEntity, &count);
    append_name(out, otherEntity, &count);
    return count;
}

// May give a name of two zeros when neither entity is set; callers have to test for that, as
// SetPointNumber does.
void PointDraw::GetMainEntity(ads_name out) const { ads_name_set(is_set(pointBlock) ? pointBlock : otherEntity, out); }

void PointDraw::ErasePoint()
{
    // The other entity is erased only when the record names no part of a point; otherwise it
    // stays, and a second call would remove it. The symbol is left to EraseSymbol.
    if (is_set(pointBlock) || is_set(numberAttrib) || is_set(elevAttrib) || is_set(descAttrib) || is_set(pointEntity)) {
        if (is_set(pointBlock)) erase_entity(pointBlock);
        if (is_set(pointEntity)) erase_entity(pointEntity);
        // Attributes go with their block when it is erased, so their names only need clearing.
        zero(pointBlock);
        zero(numberAttrib);
        zero(elevAttrib);
        zero(descAttrib);
        zero(pointEntity);
    } else if (is_set(otherEntity)) {
        erase_entity(otherEntity);
        zero(otherEntity);
    }
    // With no set this only erases the leaders and releases their handles.
    SetLeaders(nullptr);
}

void PointDraw::EraseSymbol()
{
    if (!is_set(symbol)) return;
    erase_entity(symbol);
    zero(symbol);
}

void PointDraw::EraseLeaders()
{
    for (const resbuf* rb = leaderHandles; rb; rb = rb->rbnext) {
        ads_name leader;
        // Leaders are kept by handle, the text form of group 1005. A handle that no longer leads
        // to an entity is passed over.
        if (rb->restype == 1005 && rb->resval.rstring && acdbHandEnt(rb->resval.rstring, leader) == RTNORM)
            erase_entity(leader);
    }
    acutRelRb(leaderHandles);
    leaderHandles = nullptr;
}

void PointDraw::SetLeaders(const ads_name set)
{
    // The leaders of the old list are erased from the drawing before new ones are taken.
    if (leaderHandles) EraseLeaders();
    // The handles are stored as extended data of the point block, so without a block there is
    // nothing to attach them to.
    if (!set || !is_set(pointBlock)) return;
    long length = 0;
    acedSSLength(set, &length);
    resbuf* chain = nullptr;
    for (long i = 0; i < length; ++i) {
        ads_name ent;
        if (acedSSName(set, i, ent) != RTNORM) continue;
        const std::string handle = handle_of(ent);
        if (handle.empty()) continue;
        resbuf* item = acutBuildList(1005, handle.c_str(), 0);
        // Each item goes in front, so the chain holds the leaders in the reverse order of the set.
        item->rbnext = chain;
        chain = item;
    }
    if (!chain) return;
    set_xdata(pointBlock, "MTLEADER", chain);
    // The record keeps the chain after it has been written and releases it later.
    leaderHandles = chain;
}

void PointDraw::SetLeaderHandles(resbuf* chain)
{
    // Takes over the chain, and the caller must not release it. The same chain given again would
    // otherwise be freed while still in use. Unlike SetLeaders, this erases no leaders from the
    // drawing.
    if (chain == leaderHandles) return;
    acutRelRb(leaderHandles);
    leaderHandles = chain;
}

void elevation_digits(qlString* text, int digits)
{
    if (digits < 1 || text->GetLength() == 0) return;
    const std::string s = text->buffer;
    // Finds the first number and keeps only the last digits of its whole part, along with
    // everything before and after it. With digits 2, "1234.56" has a run of 4 and becomes "34.56",
    // and "-1234.5" becomes "-34.5". A text such as ".56" has a run of 0 and stays.
    const size_t start = s.find_first_of("0123456789.");
    if (start == std::string::npos) return;
    size_t end = start;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
    const size_t run = end - start;
    if (run <= static_cast<size_t>(digits)) return;
    *text = (s.substr(0, start) + s.substr(end - digits)).c_str();
}

namespace {

bool both_set(const ads_name a, const ads_name b) { return is_set(a) && is_set(b); }

void take_text(qlString* to, const qlString& from)
{
    // An empty text does not overwrite one that is already there.
    if (has_text(from)) *to = from;
}

void take_name(ads_name to, const ads_name from)
{
    if (is_set(from)) ads_name_set(from, to);
}

}  // namespace

int PointDraw::Merge(const PointDraw& o)
{
    if (&o == this) return 0;
    // Two records can join only when they complete each other, such as a point with its symbol.
    // All tests come before the first change, so a result of 0 leaves this record as it was.
    if ((hasPoint && o.hasPoint) || (hasSymbol && o.hasSymbol) || both_set(pointEntity, o.pointEntity)) return 0;
    // Names are compared without regard to case, and only when both records have one.
    if (has_text(pointName) && has_text(o.pointName) && strcasecmp(pointName.buffer, o.pointName.buffer))
        return 0;
    // Only the plan distance counts; the elevations may differ.
    if (std::hypot(x - o.x, y - o.y) > kMergeDistance) return 0;
    for (auto [to, from] : {std::pair{&blockName, &o.blockName}, {&numberText, &o.numberText},
                            {&pointName, &o.pointName}, {&elevText, &o.elevText}, {&descText, &o.descText},
                            {&numberLayer, &o.numberLayer}, {&elevLayer, &o.elevLayer}, {&descLayer, &o.descLayer},
                            {&pointLayer, &o.pointLayer}, {&pntnoText, &o.pntnoText}, {&extraText, &o.extraText}})
        take_text(to, *from);
    if (o.flatten) flatten = o.flatten;
    if (o.pntnoFlag) pntnoFlag = o.pntnoFlag;
    if (o.crdOverride && has_text(*o.crdOverride)) SetCrdName(o.crdOverride->buffer);
    // A copy, so that each record releases its own chain. Handles already present here are kept.
    if (o.leaderHandles && !leaderHandles) leaderHandles = copy_resbuf_chain(o.leaderHandles);
    if (o.hasPoint) {
        // A z of 0 in the other record does not replace the one here.
        if (o.z != 0.0) z = o.z;
        hasPoint = 1;
        xscale = o.xscale, yscale = o.yscale, rotation = o.rotation;
        numberColour = o.numberColour, elevColour = o.elevColour, descColour = o.descColour;
        pointColour = o.pointColour;
    }
    if (o.hasSymbol) {
        hasSymbol = 1;
        symbolName = o.symbolName, symbolLayer = o.symbolLayer;
        symbolX = o.symbolX, symbolY = o.symbolY, symbolZ = o.symbolZ;
        symbolXscale = o.symbolXscale, symbolYscale = o.symbolYscale, symbolRotation = o.symbolRotation;
        towardX = o.towardX, towardY = o.towardY, towardZ = o.towardZ;
        symbolColour = o.symbolColour;
    }
    // Names set in the other record win, and it goes on naming the same entities. Only one of the
    // two should be used to erase them afterwards.
    take_name(pointBlock, o.pointBlock);
    take_name(numberAttrib, o.numberAttrib);
    take_name(elevAttrib, o.elevAttrib);
    take_name(descAttrib, o.descAttrib);
    take_name(symbol, o.symbol);
    take_name(pointEntity, o.pointEntity);
    take_name(otherEntity, o.otherEntity);
    return 1;
}

namespace {

// Replaces the string of the item at offset places after the application's 1001 group.
void replace_after_app(resbuf* data, const char* app, int offset, const char* text)
{
    resbuf* rb = data;
    while (rb && !(rb->restype == 1001 && rb->resval.rstring && !strcasecmp(rb->resval.rstring, app))) rb = rb->rbnext;
    // An offset of 1 is the item right behind the application name. A chain that ends too early,
    // or an item that is no string, leaves the data unchanged.
    for (int i = 0; rb && i < offset; ++i) rb = rb->rbnext;
    if (rb && (rb->restype == 1000 || rb->restype == 1001) && rb->resval.rstring)
        rb->resval.rstring = replace_strdup(rb->resval.rstring, text);
}

}  // namespace

void PointDraw::UpdateNameXData(const ads_name ent, const char* text)
{
    if (!is_set(ent)) return;
    // Only the data of these two applications is asked for. The text is the first item in one and
    // the second in the other.
    resbuf* apps = acutBuildList(RTSTR, "PNTNO", RTSTR, "CRDUTIL", 0);
    resbuf* data = acdbEntGetX(ent, apps);
    acutRelRb(apps);
    if (!data) return;
    replace_after_app(data, "PNTNO", 1, text);
    replace_after_app(data, "CRDUTIL", 2, text);
    entmod_regen(data);
    acutRelRb(data);
}

void PointDraw::SetPointNumber(const char* number, const char* name, int update)
{
    numberText = number;
    pointName = name;
    // Without update only the record changes, and the drawing keeps the old number.
    if (!update) return;
    if (is_set(numberAttrib)) {
        resbuf* data = acdbEntGet(numberAttrib);
        for (resbuf* rb = data; rb; rb = rb->rbnext)
            if (rb->restype == 1 && rb->resval.rstring) rb->resval.rstring = replace_strdup(rb->resval.rstring, number);
        entmod_regen(data);
        acutRelRb(data);
    }
    ads_name main;
    GetMainEntity(main);
    // A changed attribute shows only after its parent entity has been updated.
    if (is_set(main)) acdbEntUpd(main);
    PointDrawMgr reactions(0, false);
    // All three writes of extended data have to stay between suspending and resuming, so that they
    // are made while reactions are off. A return added in between would leave them suspended.
    reactions.SuspendReactions();
    UpdateNameXData(main, number);
    UpdateNameXData(symbol, number);
    UpdateNameXData(pointEntity, number);
    reactions.ResumeReactions();
}
