// Drawing-database helpers: entities, selection sets, extended data, layer names, view and version.
//
// State: the registered-application names remembered while a RegisteredAppMemory lives
// (g_registeredApps; emptied when the last scope ends).
#include "util/db_helpers.h"

#include "cadhost/codepage.h"
#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dbobjects.h"
#include "cadhost/geometry.h"
#include "cadhost/selection.h"
#include "util/cstring_helpers.h"
#include "util/lisp_vars.h"
#include "util/qlstring.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The characters a layer name may not hold.
constexpr char kForbiddenLayerChars[] = "<>/\\\":?|,=`~*";

// ERRNO after an entity change that the host refused until the next regeneration.
constexpr int kErrnoNeedsRegen = 23;
// Status of a registered-application table that cannot be opened and needs no alert.
constexpr int kQuietOpenFailure = 320;

bool is_forbidden_layer_char(char c)
{
    // strchr also finds the terminating zero of the list, so without the first test '\0' would
    // count as forbidden.
    return c != '\0' && std::strchr(kForbiddenLayerChars, c) != nullptr;
}

// Opens the entity of a name; null when it cannot be opened (erased entities are not opened).
AcDbEntity* open_entity(const ads_name ent, AcDb::OpenMode mode)
{
    // The name is turned into an object id first, and the entity is opened by that id. A non-null
    // result is open, and the caller must close it.
    AcDbObjectId id;
    if (acdbGetObjectId(id, ent) != Acad::eOk) return nullptr;
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, mode) != Acad::eOk) return nullptr;
    return entity;
}

bool is_all_apps(const char* app)
{
    return app == nullptr || std::strcmp(app, "*") == 0;
}

// The names register_app has seen registered while a RegisteredAppMemory lives.
struct RegisteredApps {
    // Counts the live RegisteredAppMemory objects, so scopes may nest; names is filled only while
    // this is above 0.
    int scopes = 0;
    std::vector<std::string> names;
};

RegisteredApps g_registeredApps;

AcDbDatabase* working_database() { return acdbHostApplicationServices()->workingDatabase(); }

// An exact comparison, so the name must already be upper-cased and cut as register_app does it.
bool remembered_as_registered(const char* upperName)
{
    if (g_registeredApps.scopes == 0) return false;
    for (const std::string& name : g_registeredApps.names)
        if (name == upperName) return true;
    return false;
}

void remember_registered(const char* upperName)
{
    // Outside a scope nothing is stored, because no destructor would come to empty the list.
    if (g_registeredApps.scopes > 0) g_registeredApps.names.emplace_back(upperName);
}

}  // namespace

RegisteredAppMemory::RegisteredAppMemory() { ++g_registeredApps.scopes; }

RegisteredAppMemory::~RegisteredAppMemory()
{
    // With two nested scopes the inner end takes the count from 2 to 1 and keeps the names; the
    // outer end clears them.
    if (--g_registeredApps.scopes == 0) g_registeredApps.names.clear();
}

int erase_entity(ads_name ent)
{
    AcDbEntity* entity = open_entity(ent, AcDb::kForWrite);
    if (entity == nullptr) return RTNONE;
    Acad::ErrorStatus es = entity->erase();
    entity->close();
    // RTERROR means the entity was opened but refused to be erased, as opposed to RTNONE above.
    return es == Acad::eOk ? RTNORM : RTERROR;
}

int copy_selection_set(ads_name src, ads_name dst)
{
    long length = 0;
    if (acedSSLength(src, &length) != RTNORM) return RTERROR;
    // With two null arguments the host makes a new empty set, so dst is a set even when src is
    // empty.
    acedSSAdd(nullptr, nullptr, dst);
    for (long i = 0; i < length; ++i) {
        ads_name ent;
        // dst is both the set added to and the result, so it grows in place. An entity whose name
        // cannot be read is left out and the result stays RTNORM.
        if (acedSSName(src, i, ent) == RTNORM) acedSSAdd(ent, dst, dst);
    }
    return RTNORM;
}

int ssget_by_xdata_app(ads_name ss, const char* app)
{
    // Cleared first, so ss does not keep an earlier set's name if the selection fails.
    ads_name_clear(ss);
    resbuf* filter = acutBuildList(-3, 1001, app != nullptr ? app : "", 0);
    int status = acedSSGet("X", nullptr, nullptr, filter, ss);
    acutRelRb(filter);
    return status == RTNORM ? 1 : 0;
}

// True when name, as given, is a remembered (upper-case, whole) name: the usual call, answered
// without copying it.
bool remembered_as_given(const char* name)
{
    if (g_registeredApps.scopes == 0 || !name) return false;
    for (const std::string& known : g_registeredApps.names)
        if (std::strcmp(known.c_str(), name) == 0) return true;
    return false;
}

// Looks in the memory twice before opening the table: "SPT" is found as given, while "spt" misses,
// is upper-cased and is found the second time.
int register_app(const char* name)
{
    if (remembered_as_given(name)) return 1;
    char upper[kAppNameSize];
    // Names are cut to 255 characters here, and the cut form is what gets registered and
    // remembered.
    bounded_copy(upper, name);
    upper_ascii(upper);
    if (remembered_as_registered(upper)) return 1;
    AcDbRegAppTable* table = nullptr;
    // Opened for write from the start, because a missing name is added through the same open
    // table.
    Acad::ErrorStatus es = working_database()->getRegAppTable(table, AcDb::kForWrite);
    if (es != Acad::eOk || table == nullptr) {
        if (static_cast<int>(es) != kQuietOpenFailure) show_alert("register_app() failed");
        return 0;
    }
    int registered = 1;
    if (!table->has(upper)) {
        auto* record = new AcDbRegAppTableRecord;
        if (record->setName(upper) != Acad::eOk || table->add(record) != Acad::eOk) {
            delete record;  // never added: not the drawing's
            registered = 0;
        } else {
            record->close();
        }
    }
    table->close();
    // Only successes are remembered, so a name that failed is tried again on the next call.
    if (registered) remember_registered(upper);
    return registered;
}

struct resbuf* get_xdata(ads_name ent, const char* app)
{
    if (!is_all_apps(app)) register_app(app);
    AcDbEntity* entity = open_entity(ent, AcDb::kForRead);
    if (entity == nullptr) return nullptr;
    // A null name asks the entity for the data of all applications. The chain is the caller's own
    // and outlives the closing of the entity.
    resbuf* data = entity->xData(is_all_apps(app) ? nullptr : app);
    entity->close();
    return data;
}

int set_xdata(ads_name ent, const char* app, struct resbuf* data)
{
    if (data == nullptr) return 0;
    AcDbEntity* entity = open_entity(ent, AcDb::kForWrite);
    if (entity == nullptr) return 0;
    Acad::ErrorStatus es;
    if (is_all_apps(app)) {
        // Here data must carry its own 1001 groups, since no application name is put in front.
        es = entity->setXData(data);
    } else {
        register_app(app);
        // -3, 1001 app, then the caller's chain, which stays the caller's.
        resbuf* head = acutBuildList(-3, 1001, app, 0);
        // head is the -3 node and the next one the 1001 node, the end of the built list where data
        // is attached.
        resbuf* appGroup = head != nullptr ? head->rbnext : nullptr;
        if (appGroup == nullptr) {
            acutRelRb(head);
            entity->close();
            return 0;
        }
        appGroup->rbnext = data;
        es = entity->setXData(head);
        // acutRelRb releases everything linked to head, so the caller's chain must be unhooked
        // first or it would be freed too.
        appGroup->rbnext = nullptr;
        acutRelRb(head);
    }
    entity->close();
    return es == Acad::eOk ? 1 : 0;
}

void mark_last_entity_spt()
{
    register_app("SPT");
    ads_name last;
    // A drawing without entities has nothing to mark; the application is registered all the same.
    if (acdbEntLast(last) != RTNORM) return;
    resbuf* mark = acutBuildList(1070, 1, 0);
    set_xdata(last, "SPT", mark);
    acutRelRb(mark);
}

int entmod_regen(struct resbuf* entityData)
{
    int status = acdbEntMod(entityData);
    int error = 0;
    // ERRNO is read only after a refusal, and any other error number returns the first status
    // unchanged. There is one retry, so an entity that stays refused cannot cause a loop.
    if (status == RTREJ && get_sysvar_int(&error, "ERRNO") && error == kErrnoNeedsRegen) {
        acedCommand(RTSTR, "_.REGEN", 0);
        status = acdbEntMod(entityData);
    }
    return status;
}

void set_entity_layer(char* layer, ads_name ent)
{
    // The check also trims layer in place, so setLayer below receives the trimmed name. It answers
    // 1 for null, which is why the message guards against it.
    if (invalid_layer_name(layer)) {
        acutPrintf("\nError: invalid layer %s", layer != nullptr ? layer : "");
        return;
    }
    AcDbEntity* entity = open_entity(ent, AcDb::kForWrite);
    if (entity == nullptr) return;
    entity->setLayer(layer, true);
    entity->close();
}

int wcmatch_text(const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr) return RTNONE;
    int status = acutWcMatch(text, pattern);
    // The plain comparison catches texts that hold wildcard characters themselves: in the pattern
    // "A#1" the '#' stands for a digit, so the text "A#1" matches only by being equal.
    if (status == RTNORM || std::strcmp(text, pattern) == 0) return RTNORM;
    return status;
}

int invalid_layer_name(char* name)
{
    if (name == nullptr) return 1;
    // Trimmed before the tests, so "  WALL " passes as "WALL" and a name of blanks counts as
    // empty.
    trim_string(name, 0, nullptr, nullptr);
    if (name[0] == '\0') return 1;
    for (const char* c = name; *c != '\0'; ++c)
        if (is_forbidden_layer_char(*c)) return 1;
    return 0;
}

int fix_layer_name(char* name)
{
    if (name == nullptr) return 0;
    trim_string(name, 0, nullptr, nullptr);
    if (name[0] == '\0') return 0;
    for (char* c = name; *c != '\0'; ++c)
        if (is_forbidden_layer_char(*c)) *c = '_';
    return 1;
}

double get_acadver_number()
{
    qlString version;
    if (!get_sysvar_qlstring(&version, "ACADVER")) return 0.0;
    // atof stops at the first character that cannot belong to the number, so text after the
    // version is ignored.
    return std::atof(version.buffer);
}

int get_ansi_charset()
{
    CHARSETINFO info{};
    auto codePage = static_cast<uintptr_t>(GetACP());
    // With TCI_SRCCODEPAGE the first argument is the code page number itself, passed in the
    // pointer parameter, not an address to read from. DEFAULT_CHARSET is the answer when the code
    // page has no translation.
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(codePage), &info, TCI_SRCCODEPAGE)) return DEFAULT_CHARSET;
    return static_cast<int>(info.ciCharset);
}
