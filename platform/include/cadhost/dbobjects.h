// The object interface of the drawing database (the AcDb classes the module uses).
//
// Conventions:
//  - An object is opened by id (acdbOpenObject) for read or write and closed with close(), which
//    also deletes the C++ object: never use a pointer after close(). An object made with new is not
//    in the drawing until it is added (AcDbDictionary::setAt, AcDbSymbolTable::add,
//    AcDbBlockTableRecord::appendAcDbEntity); it is then open for write and the caller closes it.
//    An object that never got added is deleted with delete.
//  - Several opens of one object at once are allowed; every open sees the drawing's current data.
//    Changing an object opened for read answers eNotOpenForWrite and changes nothing.
//  - Ids belong to the open drawing: an id of a replaced drawing opens nothing (eNullObjectId).
//  - Strings handed out as char* (layer(), linetype(), getName(char*&)) are copies that the caller
//    frees with acad_free. Chains handed out (xData, rbChain) are released with acutRelRb.
//  - Types are checked with the classes' static cast() (null when the object is of another kind).
#pragma once
#include "cadhost/adscodes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cadhost::db {
struct Record;
class Drawing;
}

namespace Acad {
// Error statuses of the object interface (one line each of meaning).
enum ErrorStatus {
    eOk = 0,                 // success
    eInvalidInput = 3,       // a null pointer, an empty name, or data the object does not take
    eNullObjectId = 5,       // the id names nothing in the open drawing
    eNotThatKindOfClass = 8, // the object is of another class than asked
    eInvalidAdsName = 9,     // an entity name that resolves to nothing
    eKeyNotFound = 22,       // no dictionary entry or table record of that name
    eDuplicateKey = 23,      // a dictionary entry of that name exists (setAt replaces instead)
    eDuplicateRecordName = 24, // a table record of that name exists
    eInvalidSymbolTableName = 25,
    eNotOpenForWrite = 40,   // a change to an object opened for read
    eWasErased = 41,         // the object is erased
    eNotInDatabase = 42,     // the object was never added to the drawing
    eAlreadyInDb = 43,       // the object is already in the drawing
    eRegappIdNotFound = 44,  // extended data of an application that is not registered
    eInvalidExtents = 45,    // the entity has no geometry
    eWrongObjectType = 46,   // an entity appended where it cannot go
    eNotApplicable = 47,     // a call a separate database does not answer
    eFileNotFound = 48,      // readDwgFile found no drawing file
    eBadDwgHeader = 49,      // readDwgFile found a file it cannot read
};
}  // namespace Acad

namespace AcDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
enum Poly2dType { k2dSimplePoly = 0, k2dFitCurvePoly = 1, k2dQuadSplinePoly = 2, k2dCubicSplinePoly = 3 };
enum Poly3dType { k3dSimplePoly = 0, k3dQuadSplinePoly = 1, k3dCubicSplinePoly = 2 };
enum Vertex2dType { k2dVertex = 0, k2dSplineCtlVertex = 1, k2dSplineFitVertex = 2, k2dCurveFitVertex = 3 };
enum Vertex3dType { k3dSimpleVertex = 0, k3dControlVertex = 1, k3dFitVertex = 2 };
enum Visibility { kInvisible = 1, kVisible = 0 };
}  // namespace AcDb

struct AcGePoint3d {
    double x = 0, y = 0, z = 0;
    AcGePoint3d() = default;
    AcGePoint3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};
struct AcGePoint2d {
    double x = 0, y = 0;
    AcGePoint2d() = default;
    AcGePoint2d(double ax, double ay) : x(ax), y(ay) {}
};

// The extents of an entity (world coordinates).
class AcDbExtents {
public:
    AcDbExtents() = default;
    AcDbExtents(const AcGePoint3d& lo, const AcGePoint3d& hi) : min_(lo), max_(hi) {}
    AcGePoint3d minPoint() const { return min_; }
    AcGePoint3d maxPoint() const { return max_; }
    void set(const AcGePoint3d& lo, const AcGePoint3d& hi) { min_ = lo, max_ = hi; }

private:
    AcGePoint3d min_, max_;
};

// A colour by index: 0 BYBLOCK, 1-255 the palette, 256 BYLAYER.
class AcCmColor {
public:
    AcCmColor() = default;
    explicit AcCmColor(int index) : index_(index) {}
    int colorIndex() const { return index_; }
    Acad::ErrorStatus setColorIndex(int index);
    bool isByLayer() const { return index_ == 256; }
    bool isByBlock() const { return index_ == 0; }

private:
    int index_ = 256;
};

// The id of an object of the open drawing: its handle, tied to the drawing. kNull names nothing.
class AcDbObjectId {
public:
    AcDbObjectId() = default;
    static const AcDbObjectId kNull;
    bool isNull() const { return handle_ == 0; }
    bool isValid() const;  // names an object of the open drawing
    bool isErased() const;
    uint64_t handle() const { return handle_; }
    bool operator==(const AcDbObjectId& o) const { return handle_ == o.handle_ && serial_ == o.serial_; }
    bool operator!=(const AcDbObjectId& o) const { return !(*this == o); }
    // Host side: the id of a handle of the open drawing.
    static AcDbObjectId fromHandle(uint64_t handle);

private:
    friend class AcDbObjectAccess;
    uint64_t handle_ = 0;
    uint64_t serial_ = 0;
};

class AcDbObjectAccess;

class AcDbObject {
public:
    virtual ~AcDbObject();
    AcDbObject(const AcDbObject&) = delete;
    AcDbObject& operator=(const AcDbObject&) = delete;

    AcDbObjectId objectId() const;  // kNull before the object is added
    AcDbObjectId ownerId() const;
    bool isErased() const;
    bool isReadEnabled() const { return true; }
    bool isWriteEnabled() const { return mode_ == AcDb::kForWrite; }
    // The DXF name of the object's type ("LINE", "DICTIONARY", "LAYER" ...).
    std::string dxfName() const;

    // Erases (or un-erases with false) the object; an entity takes its sub-entities along.
    Acad::ErrorStatus erase(bool erasing = true);
    // The extended data of one application (null: of every application) as 1001 app, items ...;
    // null when there is none.
    struct resbuf* xData(const char* regappName = nullptr) const;
    // Replaces the data of each application named by a 1001 group in the chain (an optional
    // leading -3 is skipped); an application with no items loses its data; others keep theirs.
    // eRegappIdNotFound for an application that is not registered; eInvalidInput for bad items.
    Acad::ErrorStatus setXData(const struct resbuf* xdata);
    Acad::ErrorStatus upgradeOpen();
    Acad::ErrorStatus downgradeOpen();
    // Ends the open and deletes this C++ object (also for an object that was never added).
    Acad::ErrorStatus close();

protected:
    explicit AcDbObject(const char* type);  // a new object, not yet in the drawing
    AcDbObject();                           // an open of an object of the drawing (bind follows)

    // The record of the object (the drawing's, or the staged one of a new object); null when the
    // drawing was replaced.
    cadhost::db::Record* rec() const;
    bool writable() const;
    Acad::ErrorStatus check_write() const;
    // Files the staged record into the drawing under an owner; the object is then open for write.
    uint64_t file_into_drawing(uint64_t owner);
    bool resident() const { return handle_ != 0; }

private:
    friend class AcDbObjectAccess;
    uint64_t handle_ = 0;
    uint64_t serial_ = 0;
    AcDb::OpenMode mode_ = AcDb::kForWrite;
    std::unique_ptr<cadhost::db::Record> staged_;
};

class AcDbEntity : public AcDbObject {
public:
    static AcDbEntity* cast(AcDbObject* o) { return dynamic_cast<AcDbEntity*>(o); }
    // The block record that holds the entity (for a sub-entity: its owner's).
    AcDbObjectId blockId() const;
    char* layer() const;
    AcDbObjectId layerId() const;
    // The layer must exist (eKeyNotFound otherwise); doSubents also moves the sub-entities.
    Acad::ErrorStatus setLayer(const char* newVal, bool doSubents = true);
    Acad::ErrorStatus setLayer(AcDbObjectId layerId, bool doSubents = true);
    int colorIndex() const;  // 256 BYLAYER when the entity has no colour of its own
    AcCmColor color() const { return AcCmColor(colorIndex()); }
    Acad::ErrorStatus setColorIndex(int color, bool doSubents = true);
    Acad::ErrorStatus setColor(const AcCmColor& color, bool doSubents = true) { return setColorIndex(color.colorIndex(), doSubents); }
    char* linetype() const;  // "BYLAYER" when the entity has none of its own
    Acad::ErrorStatus setLinetype(const char* newVal, bool doSubents = true);
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;
    // Group 60: invisible holds 1; visible holds no group 60 (as a visible entity is written).
    AcDb::Visibility visibility() const;
    Acad::ErrorStatus setVisibility(AcDb::Visibility newVal, bool doSubents = true);
    // Display state of the whole entity (null subentity path): drawn highlighted or normal. It is
    // never part of the drawing: not saved, not undone, gone with the drawing. eOk.
    Acad::ErrorStatus highlight() const;
    Acad::ErrorStatus unhighlight() const;
    bool isHighlighted() const;

protected:
    explicit AcDbEntity(const char* type) : AcDbObject(type) {}
    AcDbEntity() = default;
    // Files the parts a complex entity holds after its header went into the drawing.
    virtual void file_parts(uint64_t header) { (void)header; }
    // Puts the record back into the host's group order after a change (objects of the drawing).
    void tidy();
    friend class AcDbObjectAccess;
};

class AcDbXrecord : public AcDbObject {
public:
    AcDbXrecord() : AcDbObject("XRECORD") {}
    static AcDbXrecord* cast(AcDbObject* o) { return dynamic_cast<AcDbXrecord*>(o); }
    // A copy of the data chain (null when empty) in *ppRb. eOk.
    Acad::ErrorStatus rbChain(struct resbuf** ppRb, void* auxDb = nullptr) const;
    // Takes a copy of the chain. DXF group codes only (1-369 without 5 and 105, 1000-1071); a type
    // code (RTSTR ...) or a code without value answers eInvalidInput and keeps the old data.
    Acad::ErrorStatus setFromRbChain(const struct resbuf& pRb, void* auxDb = nullptr);

private:
    struct Open {};
    explicit AcDbXrecord(Open) {}
    friend class AcDbObjectAccess;
};

class AcDbDictionaryIterator;

class AcDbDictionary : public AcDbObject {
public:
    AcDbDictionary() : AcDbObject("DICTIONARY") {}
    static AcDbDictionary* cast(AcDbObject* o) { return dynamic_cast<AcDbDictionary*>(o); }
    // Opens the entry; eKeyNotFound when there is none (obj is set to null). Keys ignore case.
    Acad::ErrorStatus getAt(const char* entryName, AcDbObject*& entryObj, AcDb::OpenMode mode) const;
    Acad::ErrorStatus getAt(const char* entryName, AcDbObjectId& entryId) const;
    bool has(const char* entryName) const;
    bool has(AcDbObjectId id) const;
    int numEntries() const;
    // Adds a new object (or replaces the entry of that name, whose object is erased); the object
    // is then in the drawing, open for write, and the caller closes it.
    Acad::ErrorStatus setAt(const char* srchKey, AcDbObject* newValue, AcDbObjectId& retObjId);
    // Removes the entry (its object is erased). eKeyNotFound when there is none.
    Acad::ErrorStatus remove(const char* key);
    Acad::ErrorStatus remove(const char* key, AcDbObjectId& returnId);
    // Entries in the order they were added; the caller deletes the iterator.
    AcDbDictionaryIterator* newIterator() const;

private:
    struct Open {};
    explicit AcDbDictionary(Open) {}
    friend class AcDbObjectAccess;
};

class AcDbDictionaryIterator {
public:
    bool done() const { return at_ >= entries_.size(); }
    bool next() { return ++at_ < entries_.size(); }
    const char* name() const { return done() ? nullptr : entries_[at_].first.c_str(); }
    AcDbObjectId objectId() const { return done() ? AcDbObjectId::kNull : entries_[at_].second; }
    Acad::ErrorStatus getObject(AcDbObject*& obj, AcDb::OpenMode mode) const;

private:
    friend class AcDbDictionary;
    std::vector<std::pair<std::string, AcDbObjectId>> entries_;
    size_t at_ = 0;
};

// Table records: the name (group 2) and the record's own groups.
class AcDbSymbolTableRecord : public AcDbObject {
public:
    static AcDbSymbolTableRecord* cast(AcDbObject* o) { return dynamic_cast<AcDbSymbolTableRecord*>(o); }
    Acad::ErrorStatus getName(const char*& pName) const;  // valid until close
    Acad::ErrorStatus getName(char*& pName) const;        // a copy; acad_free
    Acad::ErrorStatus setName(const char* pName);

protected:
    explicit AcDbSymbolTableRecord(const char* type) : AcDbObject(type) {}
    AcDbSymbolTableRecord() = default;
    friend class AcDbObjectAccess;

private:
    mutable std::string nameCache_;
};

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
public:
    AcDbLayerTableRecord();
    static AcDbLayerTableRecord* cast(AcDbObject* o) { return dynamic_cast<AcDbLayerTableRecord*>(o); }
    bool isFrozen() const;
    Acad::ErrorStatus setIsFrozen(bool frozen);
    bool isOff() const;  // a negative colour
    void setIsOff(bool off);
    bool isLocked() const;
    void setIsLocked(bool locked);
    bool VPDFLT() const;
    void setVPDFLT(bool frozen);
    AcCmColor color() const;
    void setColor(const AcCmColor& color);
    AcDbObjectId linetypeObjectId() const;
    Acad::ErrorStatus setLinetypeObjectId(AcDbObjectId id);

private:
    struct Open {};
    explicit AcDbLayerTableRecord(Open) {}
    friend class AcDbObjectAccess;
    Acad::ErrorStatus set_flag(int bit, bool on);
};

class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
public:
    AcDbTextStyleTableRecord();
    static AcDbTextStyleTableRecord* cast(AcDbObject* o) { return dynamic_cast<AcDbTextStyleTableRecord*>(o); }
    double textSize() const;  // 0 = variable height
    Acad::ErrorStatus setTextSize(double size);
    double xScale() const;
    Acad::ErrorStatus setXScale(double scale);
    Acad::ErrorStatus fileName(const char*& name) const;  // valid until close
    Acad::ErrorStatus setFileName(const char* name);

private:
    struct Open {};
    explicit AcDbTextStyleTableRecord(Open) {}
    friend class AcDbObjectAccess;
    mutable std::string fileCache_;
};

class AcDbRegAppTableRecord : public AcDbSymbolTableRecord {
public:
    AcDbRegAppTableRecord();
    static AcDbRegAppTableRecord* cast(AcDbObject* o) { return dynamic_cast<AcDbRegAppTableRecord*>(o); }

private:
    struct Open {};
    explicit AcDbRegAppTableRecord(Open) {}
    friend class AcDbObjectAccess;
};

class AcDbLinetypeTableRecord : public AcDbSymbolTableRecord {
public:
    AcDbLinetypeTableRecord();
    static AcDbLinetypeTableRecord* cast(AcDbObject* o) { return dynamic_cast<AcDbLinetypeTableRecord*>(o); }

private:
    struct Open {};
    explicit AcDbLinetypeTableRecord(Open) {}
    friend class AcDbObjectAccess;
};

class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
public:
    AcDbBlockTableRecord();
    static AcDbBlockTableRecord* cast(AcDbObject* o) { return dynamic_cast<AcDbBlockTableRecord*>(o); }
    // Adds a new entity at the end of the space or block; the entity is then open for write and
    // the caller closes it. eInvalidInput when its data lack what its type needs (see acdbEntMake).
    Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& pOutputId, AcDbEntity* pEntity);
    Acad::ErrorStatus appendAcDbEntity(AcDbEntity* pEntity)
    {
        AcDbObjectId id;
        return appendAcDbEntity(id, pEntity);
    }

private:
    struct Open {};
    explicit AcDbBlockTableRecord(Open) {}
    friend class AcDbObjectAccess;
};

// A symbol table: records by name (case ignored).
class AcDbSymbolTable : public AcDbObject {
public:
    static AcDbSymbolTable* cast(AcDbObject* o) { return dynamic_cast<AcDbSymbolTable*>(o); }
    Acad::ErrorStatus getAt(const char* entryName, AcDbSymbolTableRecord*& pRec, AcDb::OpenMode mode,
                            bool openErasedRec = false) const;
    Acad::ErrorStatus getAt(const char* entryName, AcDbObjectId& recordId, bool getErasedRecord = false) const;
    bool has(const char* name) const;
    bool has(AcDbObjectId id) const;
    // Adds a new record of the table's kind (eDuplicateRecordName, eInvalidSymbolTableName,
    // eWrongObjectType); the record is then open for write and the caller closes it.
    Acad::ErrorStatus add(AcDbSymbolTableRecord* pRecord);
    Acad::ErrorStatus add(AcDbObjectId& recordId, AcDbSymbolTableRecord* pRecord);

protected:
    AcDbSymbolTable() = default;
    friend class AcDbObjectAccess;
};

class AcDbLayerTable : public AcDbSymbolTable {
public:
    static AcDbLayerTable* cast(AcDbObject* o) { return dynamic_cast<AcDbLayerTable*>(o); }
    Acad::ErrorStatus getAt(const char* n, AcDbLayerTableRecord*& r, AcDb::OpenMode m, bool e = false) const;
    using AcDbSymbolTable::getAt;

private:
    friend class AcDbObjectAccess;
};
class AcDbTextStyleTable : public AcDbSymbolTable {
public:
    static AcDbTextStyleTable* cast(AcDbObject* o) { return dynamic_cast<AcDbTextStyleTable*>(o); }
    Acad::ErrorStatus getAt(const char* n, AcDbTextStyleTableRecord*& r, AcDb::OpenMode m, bool e = false) const;
    using AcDbSymbolTable::getAt;

private:
    friend class AcDbObjectAccess;
};
class AcDbRegAppTable : public AcDbSymbolTable {
public:
    static AcDbRegAppTable* cast(AcDbObject* o) { return dynamic_cast<AcDbRegAppTable*>(o); }

private:
    friend class AcDbObjectAccess;
};
class AcDbLinetypeTable : public AcDbSymbolTable {
public:
    static AcDbLinetypeTable* cast(AcDbObject* o) { return dynamic_cast<AcDbLinetypeTable*>(o); }

private:
    friend class AcDbObjectAccess;
};
class AcDbBlockTable : public AcDbSymbolTable {
public:
    static AcDbBlockTable* cast(AcDbObject* o) { return dynamic_cast<AcDbBlockTable*>(o); }
    Acad::ErrorStatus getAt(const char* n, AcDbBlockTableRecord*& r, AcDb::OpenMode m, bool e = false) const;
    using AcDbSymbolTable::getAt;

private:
    friend class AcDbObjectAccess;
};

// The names of the two spaces in the block table.
#define ACDB_MODEL_SPACE "*Model_Space"
#define ACDB_PAPER_SPACE "*Paper_Space"

// The open drawing (workingDatabase), or a separate database that holds a drawing file read with
// readDwgFile until it is deleted. A separate database answers only readDwgFile and serves as the
// source of insert; its other calls answer eNotApplicable (null ids).
class AcDbDatabase {
public:
    explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
    ~AcDbDatabase();
    AcDbDatabase(const AcDbDatabase&) = delete;
    AcDbDatabase& operator=(const AcDbDatabase&) = delete;
    // Reads a symbol drawing: "NAME.dwg" is read from "NAME.dxf" beside it (a name ending in .dxf
    // is read as it is). eFileNotFound, eBadDwgHeader (malformed file), eNotApplicable on the
    // working database.
    Acad::ErrorStatus readDwgFile(const char* fileName, int shmode = 0, bool allowCPConversion = false,
                                  const char* password = nullptr);
    // Defines the model space of pDb (a separate database that read a file) as the block
    // pBlockName of this (the working) database, with the layers, linetypes, text styles,
    // applications and blocks it uses; an existing block of that name is redefined.
    Acad::ErrorStatus insert(AcDbObjectId& blockId, const char* pBlockName, AcDbDatabase* pDb,
                             bool preserveSourceDatabase = true);

    Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& pDict, AcDb::OpenMode mode);
    Acad::ErrorStatus getLayerTable(AcDbLayerTable*& pTable, AcDb::OpenMode mode);
    Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& pTable, AcDb::OpenMode mode);
    Acad::ErrorStatus getRegAppTable(AcDbRegAppTable*& pTable, AcDb::OpenMode mode);
    Acad::ErrorStatus getLinetypeTable(AcDbLinetypeTable*& pTable, AcDb::OpenMode mode);
    Acad::ErrorStatus getBlockTable(AcDbBlockTable*& pTable, AcDb::OpenMode mode);
    Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& t, AcDb::OpenMode m) { return getLayerTable(t, m); }
    Acad::ErrorStatus getSymbolTable(AcDbTextStyleTable*& t, AcDb::OpenMode m) { return getTextStyleTable(t, m); }
    Acad::ErrorStatus getSymbolTable(AcDbRegAppTable*& t, AcDb::OpenMode m) { return getRegAppTable(t, m); }
    Acad::ErrorStatus getSymbolTable(AcDbLinetypeTable*& t, AcDb::OpenMode m) { return getLinetypeTable(t, m); }
    Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& t, AcDb::OpenMode m) { return getBlockTable(t, m); }
    // The current layer and text style (the system variables CLAYER and TEXTSTYLE).
    AcDbObjectId clayer() const;
    Acad::ErrorStatus setClayer(AcDbObjectId layerId);
    AcDbObjectId textstyle() const;
    Acad::ErrorStatus setTextstyle(AcDbObjectId styleId);
    // The current colour (system variable CECOLOR: BYLAYER 256, BYBLOCK 0, or an index).
    AcCmColor cecolor() const;

private:
    friend class AcDbHostApplicationServices;
    struct Working {};
    explicit AcDbDatabase(Working);
    bool working_ = false;
    std::unique_ptr<cadhost::db::Drawing> own_;
};

class AcDbHostApplicationServices {
public:
    AcDbDatabase* workingDatabase() const;
};
AcDbHostApplicationServices* acdbHostApplicationServices();

// Ids and entity names of the open drawing.
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& objId, const ads_name objName);
Acad::ErrorStatus acdbGetAdsName(ads_name& objName, AcDbObjectId objId);
// Opens an object. An erased object opens only with openErased (else eWasErased).
Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);
// Opens an object of a given class (eNotThatKindOfClass for another kind; obj is null then).
template <class T>
Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false)
{
    AcDbObject* o = nullptr;
    obj = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(o, id, mode, openErased);
    if (es != Acad::eOk) return es;
    obj = T::cast(o);
    if (!obj) {
        o->close();
        return Acad::eNotThatKindOfClass;
    }
    return Acad::eOk;
}
