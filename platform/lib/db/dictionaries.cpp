// Dictionaries and Xrecords of the object interface.
#include "objects_internal.h"

#include <algorithm>

using namespace cadhost::db;

namespace {

using Entries = std::vector<std::pair<std::string, uint64_t>>;

// Linear search in insertion order with case ignored, so "Abc" finds "ABC". The key must not be
// null, since same_name takes strings; callers check it first.
Entries::const_iterator find_entry(const Record& r, const char* key)
{
    return std::find_if(r.entries().begin(), r.entries().end(), [&](const auto& e) { return same_name(e.first, key); });
}

// An Xrecord takes codes 1 to 369 except 5 and 105, and 1000 to 1071, provided value_kind knows
// the code. So 0, 370 and 1072 fail on range alone, while 369 and 1000 still depend on value_kind.
bool xrecord_code_ok(int code)
{
    if (code >= 1000 && code <= 1071) return cadhost::value_kind(code) != cadhost::ValueKind::None;
    if (code < 1 || code > 369 || code == 5 || code == 105) return false;
    return cadhost::value_kind(code) != cadhost::ValueKind::None;
}

}  // namespace

Acad::ErrorStatus AcDbDictionary::getAt(const char* entryName, AcDbObject*& entryObj, AcDb::OpenMode mode) const
{
    // Cleared first, so a failed lookup leaves the caller a null pointer and not a stale one.
    entryObj = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(entryName, id);
    if (es != Acad::eOk) return es;
    return acdbOpenObject(entryObj, id, mode);
}

Acad::ErrorStatus AcDbDictionary::getAt(const char* entryName, AcDbObjectId& entryId) const
{
    entryId = AcDbObjectId::kNull;
    Record* r = rec();
    if (!r) return Acad::eNullObjectId;
    if (!entryName) return Acad::eInvalidInput;
    auto it = find_entry(*r, entryName);
    if (it == r->entries().end()) return Acad::eKeyNotFound;
    entryId = AcDbObjectAccess::id_of(it->second);
    // An entry whose handle yields a null id counts as missing, so eOk always comes with a usable
    // id.
    return entryId.isNull() ? Acad::eKeyNotFound : Acad::eOk;
}

// A null name gives false, because getAt rejects it.
bool AcDbDictionary::has(const char* entryName) const
{
    AcDbObjectId id;
    return getAt(entryName, id) == Acad::eOk;
}

// Searches by the stored handle, not by key, so it scans the values of the entries.
bool AcDbDictionary::has(AcDbObjectId id) const
{
    Record* r = rec();
    return r && std::any_of(r->entries().begin(), r->entries().end(), [&](const auto& e) { return e.second == id.handle(); });
}

int AcDbDictionary::numEntries() const
{
    Record* r = rec();
    return r ? static_cast<int>(r->entries().size()) : 0;
}

// Every check comes before the first change, so a refused call leaves the dictionary as it was.
Acad::ErrorStatus AcDbDictionary::setAt(const char* srchKey, AcDbObject* newValue, AcDbObjectId& retObjId)
{
    retObjId = AcDbObjectId::kNull;
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (!srchKey || !*srchKey || !newValue) return Acad::eInvalidInput;
    if (!resident()) return Acad::eNotInDatabase;
    if (!AcDbObjectAccess::is_new(newValue)) return Acad::eAlreadyInDb;
    Record* r = rec();
    auto it = find_entry(*r, srchKey);
    // A key already present is replaced, not updated in place: the old record is marked erased and
    // the new entry goes to the end with the new spelling. Setting "b" in A, B, C gives A, C, b.
    if (it != r->entries().end()) {
        if (Record* old = drawing().find(it->second)) old->erased = true;
        r->lists().entries.erase(it);
    }
    // The entry can only be added after this, as filing the object is what yields its handle.
    uint64_t h = AcDbObjectAccess::file(newValue, r->handle);
    rec()->lists().entries.push_back({srchKey, h});
    retObjId = AcDbObjectAccess::id_of(h);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::remove(const char* key)
{
    AcDbObjectId id;
    return remove(key, id);
}

Acad::ErrorStatus AcDbDictionary::remove(const char* key, AcDbObjectId& returnId)
{
    returnId = AcDbObjectId::kNull;
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    if (!key) return Acad::eInvalidInput;
    Record* r = rec();
    auto it = find_entry(*r, key);
    if (it == r->entries().end()) return Acad::eKeyNotFound;
    // Read before the erase below, which invalidates the iterator.
    returnId = AcDbObjectAccess::id_of(it->second);
    if (Record* old = drawing().find(it->second)) old->erased = true;
    r->lists().entries.erase(it);
    return Acad::eOk;
}

// The iterator holds its own copy of keys and ids in insertion order, so later changes to the
// dictionary don't disturb a walk. The caller owns it.
AcDbDictionaryIterator* AcDbDictionary::newIterator() const
{
    auto* it = new AcDbDictionaryIterator();
    if (Record* r = rec())
        for (const auto& [key, h] : r->entries()) it->entries_.push_back({key, AcDbObjectAccess::id_of(h)});
    return it;
}

Acad::ErrorStatus AcDbDictionaryIterator::getObject(AcDbObject*& obj, AcDb::OpenMode mode) const
{
    obj = nullptr;
    // Guards the index below against a position past the last entry.
    if (done()) return Acad::eInvalidInput;
    return acdbOpenObject(obj, entries_[at_].second, mode);
}

Acad::ErrorStatus AcDbXrecord::rbChain(resbuf** ppRb, void*) const
{
    if (!ppRb) return Acad::eInvalidInput;
    *ppRb = nullptr;
    Record* r = rec();
    if (!r) return Acad::eNullObjectId;
    *ppRb = chain_from_groups(drawing(), r->data);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXrecord::setFromRbChain(const resbuf& pRb, void*)
{
    if (Acad::ErrorStatus es = check_write(); es != Acad::eOk) return es;
    // The whole chain is checked before anything is stored, so one bad code leaves the old data
    // intact.
    for (const resbuf* r = &pRb; r; r = r->rbnext)
        if (!xrecord_code_ok(r->restype)) return Acad::eInvalidInput;
    // Replaces all earlier data; entity names that don't resolve in the drawing become reference
    // 0.
    rec()->data = groups_from_chain(drawing(), &pRb);
    return Acad::eOk;
}
