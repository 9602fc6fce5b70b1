// Extended data of point entities and the drawing's list of coordinate files.
//
// TARNEX (every entity of a drawing run while tagging is on):
//   1001 "TARNEX", 1000 coordinate file (may be empty), then only when the point list is not
//   empty: the point list (one 1000 item up to 503 characters; longer: 1002 "{", 1000 pieces of
//   502 characters plus the byte 7, the rest, 1002 "}"), and 1000 extra text when one is given.
// PNTNO (point entity, point block and symbol of a drawn point):
//   1001 "PNTNO", 1000 point name, 1070 coordinate-file index (-1: none), 1000 text, 1070 flag.
// MTLEADER (a point block): 1001 "MTLEADER", one 1005 handle per leader entity.
// Coordinate-file list: text records "CrdFiles\n\name" of the "MOLT_XML" dictionary, n from 1.
// An entry once used keeps its path: a new path takes the first empty entry; when every entry up
// to kMaxCrdFiles holds a path the new path gets no index (-1).
#pragma once
#include "cadhost/adscodes.h"

class AcDbEntity;
class AcDbObject;
class qlString;

constexpr int kCrdListFirstPass = 98;       // entries searched for a path and for an empty entry
constexpr int kMaxCrdFiles = 32767;         // highest index a 1070 item can hold
constexpr int kCrdPathReadSize = 259;       // a coordinate-file path read back (258 characters)
constexpr int kNoCrdIndex = -1;             // no entry (a full list)
constexpr int kEmptyCrdIndex = 0;           // no coordinate file: reads back as the empty path

// Writes the TARNEX data. An entity already open for write (open) is used and stays open; else
// ent is opened and closed. An entity that cannot be opened is left unchanged.
void tarnex_xdata_write(ads_name ent, const char* crdName, const char* pointList, const char* extra,
                        AcDbEntity* open);
// 1 when the entity carries TARNEX data (outputs may be null; all emptied first, *hasExtra 0).
int read_tarnex_xdata(ads_name ent, qlString* crdName, qlString* pointList, qlString* extra, int* hasExtra);
int tarnex_xdata_read_object(const AcDbObject* obj, qlString* crdName, qlString* pointList, qlString* extra,
                             int* hasExtra);

// Registers "PNTNO" and writes the PNTNO data with the index of crdPath.
void pntno_xdata_write(const char* pointName, const char* crdPath, ads_name ent, const char* text, short flag);
// The extended data of one drawn point's entity: the SPT mark (1001 "SPT", 1070 1, as
// mark_last_entity_spt writes it; "SPT" registered by the caller), then TARNEX and PNTNO.
struct PointTags {
    const char* crdPath = nullptr;   // TARNEX coordinate file, PNTNO's file index
    const char* pointName = nullptr;  // TARNEX point list, PNTNO point name
    const char* extra = nullptr;      // TARNEX extra text
    const char* pntnoText = nullptr;
    short pntnoFlag = 0;
    bool spt = false;
    bool tarnex = true;
    bool pntno = true;
    bool pntnoFirst = false;  // PNTNO written before TARNEX
};
// Writes the parts asked for: the same as set_xdata of the SPT mark, tarnex_xdata_write and
// pntno_xdata_write one after the other in that order (PNTNO first when asked), in one change of
// the entity when it takes them all at once.
void point_tags_write(ads_name ent, const PointTags& tags);
// point_tags_write in two steps, for an entity still open from its making: made, it reads what
// the parts need (registrations, the file's index) as point_tags_write does; IntoOpen writes them
// into the open entity when they go in one change (false, with nothing written, when they do not);
// Into writes them into the closed entity ent as point_tags_write does.
class PointTagsWrite {
public:
    explicit PointTagsWrite(const PointTags& tags);
    bool IntoOpen(AcDbEntity* open) const;
    void Into(ads_name ent) const;

private:
    PointTags tags_;
    bool registered_ = false;  // "PNTNO" registered (asked only for PNTNO)
    int index_ = kNoCrdIndex;
    bool inOne_ = false;
};
// 1 when obj carries PNTNO data with a point name; asked for the coordinate file, an index of -1
// gives 0. Outputs may be null; all emptied first, *flag 0.
int pntno_xdata_read(const AcDbObject* obj, qlString* crdPath, qlString* pointName, qlString* text, int* flag);
// out := the coordinate file of the data's index (data given) or of the entity's own PNTNO data,
// when it differs from currentCrd ignoring case; else empty.
void pntno_crd_override(const struct resbuf* pntnoData, ads_name ent, const char* currentCrd, qlString* out);
// The first 1000 item of the data, else its first 1070 item, else null.
const struct resbuf* pntno_xdata_item(const struct resbuf* data);

// The index of crdPath in the drawing's list (stored when new); kEmptyCrdIndex for an empty path,
// kNoCrdIndex for a full list. The last path resolved is remembered with its index and checked against the
// drawing's entry before it is used, so it holds for one drawing only.
void crd_file_index(const char* crdPath, int* index);
// out (kCrdPathReadSize bytes) := the path of entry index; empty when there is none.
char* crd_file_name(char* out, int index);
// Forgets the remembered path and index.
void crd_file_index_forget();
// While one lives, a remembered path once read from the drawing's entry is taken without reading
// the entry again: for a run in which only crd_file_index writes the list and no other drawing is
// opened. The trust ends with the last scope; the memory stays, checked as before.
class CrdIndexTrust {
public:
    CrdIndexTrust();
    ~CrdIndexTrust();
    CrdIndexTrust(const CrdIndexTrust&) = delete;
    CrdIndexTrust& operator=(const CrdIndexTrust&) = delete;
};
