// Shared by the units of the object interface.
#pragma once
#include "drawing.h"

#include "cadhost/dbentities.h"
#include "cadhost/dbobjects.h"

class AcDbObjectAccess {
public:
    // A new C++ object of the class that fits the record, open in the mode.
    static AcDbObject* open(cadhost::db::Drawing& d, cadhost::db::Record& r, AcDb::OpenMode mode);
    // The same for an entity record; null (nothing made) for a record of no entity.
    static AcDbEntity* open_entity(cadhost::db::Drawing& d, cadhost::db::Record& r, AcDb::OpenMode mode);
    static void set_open(AcDbObject* o, cadhost::db::Drawing& d, const cadhost::db::Record& r, AcDb::OpenMode mode);
    static cadhost::db::Record* staged(AcDbObject* o) { return o->staged_.get(); }
    static bool is_new(const AcDbObject* o) { return o->staged_ != nullptr; }
    static uint64_t file(AcDbObject* o, uint64_t owner) { return o->file_into_drawing(owner); }
    static AcDbObjectId id_of(uint64_t handle);
    static uint64_t serial_of(AcDbObjectId id) { return id.serial_; }
    static cadhost::db::Record* rec(const AcDbObject* o) { return o->rec(); }
    static void file_parts(AcDbEntity* e, uint64_t header) { e->file_parts(header); }
    static void add_id(AcDbObjectIterator* it, AcDbObjectId id) { it->ids_.push_back(id); }
};

namespace cadhost::db {

// Sets a group of the common entity part (after the layer), replacing an old one.
void set_common_group(Groups& g, const Group& value);
inline void set_common_group(GroupList& g, const Group& value) { set_common_group(g.edit(), value); }
// Sets the first group of a code, or appends it.
void set_group(Groups& g, const Group& value);
inline void set_group(GroupList& g, const Group& value) { set_group(g.edit(), value); }
// The record of an id of the current drawing, or null.
Record* record_of(AcDbObjectId id);

}  // namespace cadhost::db
