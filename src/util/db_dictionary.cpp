// The "MOLT_XML" dictionary: nested dictionaries of the named-object dictionary ending in Xrecords.
//
// State: none.
#include "util/db_helpers.h"

#include "cadhost/console.h"
#include "cadhost/dbobjects.h"
#include "util/cstring_helpers.h"
#include "util/qlstring.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kDefaultTop = "MOLT_XML";
// The first and last index that xml_next_free_index hands out; one past the last means "all used".
constexpr int kFirstRecordIndex = 1;
constexpr int kLastRecordIndex = 98;

// The names of a folder text, split at '\' (empty names between two '\' are kept out).
std::vector<std::string> folder_names(const char* folder)
{
    // "CrdFiles\3" gives two names, "CrdFiles" and "3"; an empty folder gives an empty list.
    std::vector<std::string> names;
    std::string current;
    for (const char* c = folder; *c != '\0'; ++c) {
        if (*c == '\\') {
            if (!current.empty()) names.push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    // No '\' follows the last name, so the loop leaves it in current; without this push
    // "CrdFiles\3" would lose "3".
    if (!current.empty()) names.push_back(current);
    return names;
}

// Opens (or, for write, creates) the dictionary of that name below parent, which stays open.
// Null when it cannot be reached.
AcDbDictionary* open_child(AcDbDictionary* parent, const char* name, AcDb::OpenMode mode)
{
    AcDbObject* entry = nullptr;
    Acad::ErrorStatus es = parent->getAt(name, entry, mode);
    if (es == Acad::eOk) {
        AcDbDictionary* child = AcDbDictionary::cast(entry);
        // The entry is already open here and the caller only sees null, so this is the one place
        // that can close it.
        if (child == nullptr) entry->close();  // an entry of another kind holds the name
        return child;
    }
    // Only a missing key in write mode leads on to creation. Any other status means the entry may
    // exist but could not be opened, so it is left as it is.
    if (es != Acad::eKeyNotFound || mode != AcDb::kForWrite) return nullptr;
    auto* created = new AcDbDictionary;
    AcDbObjectId id;
    if (parent->setAt(name, created, id) != Acad::eOk) {
        delete created;  // never added
        return nullptr;
    }
    // A dictionary just added stays open, like one found by getAt, so the caller closes both kinds
    // the same way.
    return created;
}

// The text of a record's first value: group 1 (or 102) and a text; false for anything else,
// with the group in *group.
bool record_text(const resbuf* chain, const char** text, int* group)
{
    *group = chain != nullptr ? chain->restype : 0;
    if (chain == nullptr) return false;
    int code = chain->restype == 102 ? 1 : chain->restype;
    // resval is a union: the group range is tested before rstring is read, because in a real group
    // such as 40 those bytes are part of a number, not a pointer.
    if (code < 0 || code > 9 || chain->resval.rstring == nullptr) return false;
    *text = chain->resval.rstring;
    return true;
}

}  // namespace

void split_dictionary_path(const char* path, char* folder, char* name)
{
    // Both outputs are emptied first, so a null path or a path without '\' leaves no old text
    // behind.
    if (folder != nullptr) folder[0] = '\0';
    if (name != nullptr) name[0] = '\0';
    if (path == nullptr) return;
    // The last '\' divides the path: "CrdFiles\3\name" gives folder "CrdFiles\3" and name "name",
    // and "CrdFiles\3\" gives an empty name.
    const char* slash = std::strrchr(path, '\\');
    if (slash == nullptr) {
        if (name != nullptr) bounded_copy(name, kDictPathSize, path);
        return;
    }
    if (folder != nullptr) {
        size_t length = static_cast<size_t>(slash - path);
        // The folder part has no terminator of its own in path, so it is copied by length, held to
        // 511 characters to leave room for the zero.
        if (length >= static_cast<size_t>(kDictPathSize)) length = kDictPathSize - 1;
        std::memcpy(folder, path, length);
        folder[length] = '\0';
    }
    if (name != nullptr) bounded_copy(name, kDictPathSize, slash + 1);
}

// Changes only the type codes, not the values. The resulting groups match none of the cases, so a
// second pass over the same chain changes nothing.
void rb_types_to_dxf(struct resbuf* chain)
{
    for (resbuf* rb = chain; rb != nullptr; rb = rb->rbnext) {
        switch (rb->restype) {
        case RTSTR: rb->restype = 1; break;
        case RTREAL: rb->restype = 40; break;
        case RTSHORT: case RTLONG: rb->restype = 70; break;
        case RTPOINT: case RT3DPOINT: rb->restype = 10; break;
        case RTENAME: rb->restype = 330; break;
        default: break;
        }
    }
}

// Walks down one level at a time, holding the parent open only until its child has been opened.
// The mode applies to every level, because for writing a child may have to be created in any of
// them.
AcDbDictionary* open_dictionary_path(const char* path, const char* top, int forRead)
{
    if (path == nullptr) return nullptr;
    if (top == nullptr) top = kDefaultTop;
    AcDb::OpenMode mode = forRead ? AcDb::kForRead : AcDb::kForWrite;
    AcDbDictionary* current = nullptr;
    if (acdbHostApplicationServices()->workingDatabase()->getNamedObjectsDictionary(current, mode) != Acad::eOk)
        return nullptr;
    char folder[kDictPathSize];
    split_dictionary_path(path, folder, nullptr);
    std::vector<std::string> names = folder_names(folder);
    // With a null top, "CrdFiles\3\name" visits "MOLT_XML", "CrdFiles" and "3"; a path without '\'
    // ends at the top dictionary itself.
    names.insert(names.begin(), top);
    for (const std::string& name : names) {
        AcDbDictionary* next = open_child(current, name.c_str(), mode);
        // Closed before the test for null, so a failed step leaves no dictionary open.
        current->close();
        if (next == nullptr) return nullptr;
        current = next;
    }
    return current;
}

void set_dictionary_record(const char* path, struct resbuf* chain, const char* top)
{
    char name[kDictPathSize];
    split_dictionary_path(path, nullptr, name);
    AcDbDictionary* folder = open_dictionary_path(path, top, 0);
    if (folder == nullptr) return;
    // The new record takes the chain before the old one goes, so a refused chain loses nothing.
    rb_types_to_dxf(chain);
    auto* record = new AcDbXrecord;
    // A null chain takes the same way out as a refused one: the existing record stays, the new one
    // is deleted and the message appears.
    Acad::ErrorStatus es = chain != nullptr ? record->setFromRbChain(*chain) : Acad::eInvalidInput;
    if (es == Acad::eOk) {
        // Reached only once the new record has accepted the chain; the old entry is taken out
        // before the name is given to the new one.
        if (folder->has(name)) folder->remove(name);
        AcDbObjectId id;
        es = folder->setAt(name, record, id);
    }
    if (es == Acad::eOk) {
        // From setAt on the record belongs to the drawing, so it is closed and must not be
        // deleted.
        record->close();
    } else {
        delete record;  // never added
        acutPrintf("Error: Set Dictionary Record Failed!");
    }
    folder->close();
}

struct resbuf* get_dictionary_record(const char* path, const char* top)
{
    char name[kDictPathSize];
    split_dictionary_path(path, nullptr, name);
    AcDbDictionary* folder = open_dictionary_path(path, top, 1);
    if (folder == nullptr) return nullptr;
    AcDbObject* entry = nullptr;
    resbuf* chain = nullptr;
    if (folder->getAt(name, entry, AcDb::kForRead) == Acad::eOk) {
        // An entry that is not an Xrecord leaves chain null, which the caller sees just like a
        // missing record.
        if (AcDbXrecord* record = AcDbXrecord::cast(entry)) record->rbChain(&chain);
        entry->close();
    }
    folder->close();
    return chain;
}

void set_dictionary_string(const char* path, const char* text, const char* top)
{
    // The 0 ends the argument list. The RTSTR code becomes group 1 inside set_dictionary_record,
    // the group that record_text accepts on reading.
    resbuf* chain = acutBuildList(RTSTR, text != nullptr ? text : "", 0);
    set_dictionary_record(path, chain, top);
    acutRelRb(chain);
}

void get_dictionary_string(const char* path, char* out, int outSize, const char* top)
{
    if (out == nullptr || outSize <= 0) return;
    out[0] = '\0';
    resbuf* chain = get_dictionary_record(path, top);
    if (chain == nullptr) return;
    const char* text = nullptr;
    int group = 0;
    if (record_text(chain, &text, &group))
        bounded_copy(out, static_cast<size_t>(outSize), text);
    else
        acutPrintf("\nWarning 2: dictionary entry %s wrong type %d", path, group);
    acutRelRb(chain);
}

int xml_next_free_index(const char* prefix, const char* suffix)
{
    for (int i = kFirstRecordIndex; i <= kLastRecordIndex; ++i) {
        qlString path;
        // Prefix "CrdFiles", index 3 and suffix "name" give "CrdFiles\3\name".
        path.Format("%s\\%d\\%s", prefix != nullptr ? prefix : "", i, suffix != nullptr ? suffix : "");
        char text[kDictPathSize];
        get_dictionary_string(path.buffer, text, sizeof text, nullptr);
        trim_string(text, 0, nullptr, nullptr);
        // A missing record and one holding only blanks both read as empty and count as free. Mode
        // 0 does not strip tabs, so a record holding just a tab counts as used.
        if (text[0] == '\0') return i;
    }
    return kLastRecordIndex + 1;
}
