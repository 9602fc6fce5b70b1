// Layers, text styles and drawing spaces.
//
// State:
//   space name buffer (current_space_name)  the text handed out by the last call.
//   usable layers (g_usableLayers)  the names my_mlayer was given and the ids of the layers it
//       found usable for them while a UsableLayerMemory lives; emptied when the last scope ends.
#include "drawing/layers_styles.h"

#include "cadhost/console.h"
#include "cadhost/dbobjects.h"
#include "cadhost/selection.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/lisp_vars.h"

#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

constexpr int kNoColourForLayer = 256;
constexpr int kDefaultLayerColour = 7;
constexpr int kSpaceNameSize = 16;

// One shared buffer, overwritten by each call of current_space_name; a caller that needs the text
// for longer copies it.
char g_spaceName[kSpaceNameSize] = "*Model_Space";

AcDbDatabase* working_db() { return acdbHostApplicationServices()->workingDatabase(); }

// The layer record is usable when it is neither frozen, nor off, nor locked.
bool layer_usable(AcDbLayerTableRecord* rec) { return !rec->isFrozen() && !rec->isOff() && !rec->isLocked(); }

// Sets the current layer only when it differs, which spares the database a needless change.
void make_current(AcDbObjectId id)
{
    AcDbDatabase* db = working_db();
    if (db->clayer() != id) db->setClayer(id);
}

// Keyed by the name exactly as given, before it is upper-cased or fixed, so "Road" and "ROAD" are
// two entries that may hold the same id. A remembered layer is not checked again, so code running
// inside a scope must not freeze, lock, turn off or erase it.
struct UsableLayers {
    int scopes = 0;
    std::vector<std::pair<std::string, AcDbObjectId>> layers;  // each name once
    size_t lastFound = 0;  // the entry found last (points ask for the same few layers in turn)
};

UsableLayers g_usableLayers;

// The remembered id of the usable layer of a name as my_mlayer was given it, or null.
const AcDbObjectId* remembered_usable_layer(const char* given)
{
    if (g_usableLayers.scopes == 0) return nullptr;
    const std::string_view name(given);  // measured once for all the names compared
    auto& layers = g_usableLayers.layers;
    size_t& last = g_usableLayers.lastFound;
    // lastFound may be stale after the list was emptied. The size check and the comparison of
    // names mean a stale index can only miss, after which the whole list is searched.
    if (last < layers.size() && layers[last].first == name) return &layers[last].second;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].first == name) {
            last = i;
            // Points into the vector, so it holds only until the next name is remembered.
            return &layers[i].second;
        }
    return nullptr;
}

void remember_usable_layer(const char* given, AcDbObjectId id)
{
    // A null id comes from a layer that could not be created; leaving it out makes the next call
    // try again.
    if (g_usableLayers.scopes > 0 && !id.isNull()) g_usableLayers.layers.emplace_back(given, id);
}

// Step 5: a usable layer that exists (remembered for the name given). True when nothing more is needed.
bool use_existing_layer(const char* name, const char* given, int makeCurrent, bool* tableOpened)
{
    AcDbLayerTable* table = nullptr;
    *tableOpened = working_db()->getLayerTable(table, AcDb::kForRead) == Acad::eOk;
    if (!*tableOpened) return false;
    bool done = false;
    AcDbLayerTableRecord* rec = nullptr;
    if (table->getAt(name, rec, AcDb::kForRead) == Acad::eOk) {
        if (layer_usable(rec)) {
            done = true;
            remember_usable_layer(given, rec->objectId());
            if (makeCurrent == 1) make_current(rec->objectId());
        }
        rec->close();
    }
    // Record and table must both be closed before the repair step, which opens them for writing;
    // an object still open for reading would refuse that.
    table->close();
    return done;
}

AcDbObjectId continuous_linetype()
{
    AcDbObjectId id;
    AcDbLinetypeTable* lt = nullptr;
    if (working_db()->getLinetypeTable(lt, AcDb::kForRead) == Acad::eOk) {
        lt->getAt("CONTINUOUS", id);
        lt->close();
    }
    return id;
}

// Step 6: thaws, turns on and unlocks the layer, or creates it. False when the table cannot be opened.
bool repair_or_create_layer(const char* name, const char* given, int colour, int makeCurrent)
{
    AcDbLayerTable* table = nullptr;
    if (working_db()->getLayerTable(table, AcDb::kForWrite) != Acad::eOk) return false;
    AcDbObjectId id;
    AcDbLayerTableRecord* rec = nullptr;
    if (table->has(name)) {
        // The layer exists but cannot be opened for writing. It is left as it is, neither
        // remembered nor made current, and no alert is shown.
        if (table->getAt(name, rec, AcDb::kForWrite) != Acad::eOk) {
            table->close();
            return true;
        }
        if (rec->isFrozen()) rec->setIsFrozen(false);
        if (rec->isOff()) rec->setIsOff(false);
        if (rec->isLocked()) rec->setIsLocked(false);
        id = rec->objectId();
        rec->close();
    } else {
        rec = new AcDbLayerTableRecord();
        rec->setName(name);
        rec->setIsFrozen(false);
        rec->setIsOff(false);
        rec->setVPDFLT(false);
        rec->setIsLocked(false);
        rec->setColor(AcCmColor(colour));
        rec->setLinetypeObjectId(continuous_linetype());
        // After a successful add the database owns the record and it only has to be closed. After
        // a failed one it is still ours to delete, and id stays null.
        if (table->add(id, rec) == Acad::eOk) rec->close();
        else delete rec;
    }
    table->close();
    remember_usable_layer(given, id);
    if (makeCurrent == 1 && !id.isNull()) make_current(id);
    return true;
}

}  // namespace

// Makes sure a layer of this name exists and can be drawn on. The cheap ways come first: the
// memory of names, then a look at the table for reading, and only then a change to the drawing. A
// colour is used only for a layer that has to be created.
void my_mlayer(const char* name, int colour, int makeCurrent)
{
    if (!name || !*name) return;
    // The same name given always stands for the same layer.
    if (const AcDbObjectId* known = remembered_usable_layer(name)) {
        if (makeCurrent == 1) make_current(*known);
        return;
    }
    char layer[kLayerNameSize];
    bounded_copy(layer, name);
    upper_ascii(layer);
    trim_string(layer, 0, nullptr, nullptr);
    // "CLAYER" stands for whatever layer is current, so nothing has to be made.
    if (strcasecmp(layer, "CLAYER") == 0) return;
    if (colour == kNoColourForLayer) colour = kDefaultLayerColour;
    if (!fix_layer_name(layer)) return;
    bool opened = false;
    // Both the fixed name and the given one are passed: the first finds the layer, the second is
    // what the memory is keyed by.
    if (use_existing_layer(layer, name, makeCurrent, &opened)) return;
    if (!opened || !repair_or_create_layer(layer, name, colour, makeCurrent)) show_alert("my_mlayer() failed");
}

UsableLayerMemory::UsableLayerMemory() { ++g_usableLayers.scopes; }

// Scopes may nest, and only the end of the outermost one empties the memory. Ids therefore do not
// live on into a later run, where the layers may have changed.
UsableLayerMemory::~UsableLayerMemory()
{
    if (--g_usableLayers.scopes == 0) g_usableLayers.layers.clear();
}

// Makes the style current, creating it when missing. The name is upper-cased in place, so it must
// be writable; an empty name or "CSTYLE" means the style that is current now.
void set_text_style(char* name)
{
    char style[kTextStyleNameSize];
    upper_ascii(name);
    if (!*name || strcmp(name, "CSTYLE") == 0) {
        style[0] = 0;
        get_sysvar_str(style, sizeof style, "TEXTSTYLE");
    } else {
        bounded_copy(style, name);
    }
    AcDbTextStyleTable* table = nullptr;
    // Opened for writing from the start because a missing style is added to this same table.
    if (working_db()->getTextStyleTable(table, AcDb::kForWrite) != Acad::eOk) {
        show_alert("set_text_style() failed");
        return;
    }
    upper_ascii(style);
    AcDbObjectId id;
    AcDbTextStyleTableRecord* rec = nullptr;
    if (table->getAt(style, rec, AcDb::kForWrite) == Acad::eOk) {
        // A style with a height of its own imposes it on new text; 0 lets each text bring its own.
        // This changes the style in the drawing for good.
        if (rec->textSize() != 0.0) rec->setTextSize(0.0);
        id = rec->objectId();
        rec->close();
    } else {
        rec = new AcDbTextStyleTableRecord();
        rec->setName(style);
        rec->setFileName("ROMANS.SHX");
        rec->setTextSize(0.0);
        if (table->add(id, rec) == Acad::eOk) rec->close();
        else delete rec;
    }
    table->close();
    // The id is null when the new style could not be added; the current style then stays.
    if (!id.isNull()) working_db()->setTextstyle(id);
}

const char* current_space_name()
{
    // These defaults mean model space, and they stand when a variable cannot be read. Paper space
    // needs TILEMODE 0 and CVPORT 1; with TILEMODE 0 and CVPORT 3 the user is working in model
    // space through a viewport.
    int tilemode = 1, cvport = 2;
    get_sysvar_int(&tilemode, "TILEMODE");
    get_sysvar_int(&cvport, "CVPORT");
    bounded_copy(g_spaceName, tilemode == 0 && cvport == 1 ? ACDB_PAPER_SPACE : ACDB_MODEL_SPACE);
    return g_spaceName;
}

namespace {

// Compares the name of the block that owns the entity with the space. A failure at any step counts
// as not in the space, and each object is closed before the next is opened.
bool in_space(const ads_name ent, const char* space)
{
    AcDbObjectId id;
    if (acdbGetObjectId(id, ent) != Acad::eOk) return false;
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return false;
    const AcDbObjectId owner = e->blockId();
    e->close();
    if (owner.isNull()) return false;
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, owner, AcDb::kForRead) != Acad::eOk) return false;
    const char* blockName = nullptr;
    // Compared before the record is closed, because blockName points at text the record holds.
    const bool same = block->getName(blockName) == Acad::eOk && blockName && strcasecmp(blockName, space) == 0;
    block->close();
    return same;
}

}  // namespace

long ss_keep_current_space(ads_name* set)
{
    char space[kSpaceNameSize];
    // A copy of its own, as the shared buffer changes with the next call of current_space_name.
    bounded_copy(space, current_space_name());
    ads_name kept = {0, 0};
    // With two null arguments acedSSAdd makes a new empty set.
    acedSSAdd(nullptr, nullptr, kept);
    long length = 0, count = 0;
    acedSSLength(*set, &length);
    for (long i = 0; i < length; ++i) {
        ads_name ent;
        // The entities go into a second set while the first stays unchanged, so the index i keeps
        // its meaning throughout the loop.
        if (acedSSName(*set, i, ent) != RTNORM || !in_space(ent, space)) continue;
        if (acedSSAdd(ent, kept, kept) == RTNORM) ++count;
    }
    // The old set is freed and its name replaced by the new one, so the caller still has exactly
    // one set to free, even when the count is 0.
    acedSSFree(*set);
    ads_name_set(kept, *set);
    return count;
}

// Finds the first layer item (group code 8) of an entity list and upper-cases and shortens its
// text in place. Returns that item, or null when the list has none; an item without text comes
// back untouched.
resbuf* check_layer_name_length(resbuf* list)
{
    resbuf* item = list;
    while (item && item->restype != 8) item = item->rbnext;
    if (!item || !item->resval.rstring) return item;
    upper_ascii(item->resval.rstring);
    if (static_cast<int>(strlen(item->resval.rstring)) > kLayerNameMaxInList) {
        acutPrintf("\nWarning: layer name %s truncated to", item->resval.rstring);
        // Cuts inside the existing string, so the list keeps its memory. The warning is printed in
        // two halves to show the name before and after the cut.
        item->resval.rstring[kLayerNameMaxInList] = 0;
        acutPrintf("%s", item->resval.rstring);
    }
    return item;
}
