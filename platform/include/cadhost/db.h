// The drawing database: the host's ADS entity calls, tables and registered applications, and the
// host-side view of the current drawing for tests and host commands.
//
// Conventions:
//  - Entity names are two words: word 0 is the entity's handle (a number, written in hex as group 5),
//    word 1 identifies the open drawing. A name of another drawing (one replaced by a reset or a DXF
//    load), an erased entity where a live one is needed, or a name that never existed answers the
//    error status; nothing crashes. An erased entity keeps its name and can be un-erased (acdbEntDel).
//  - Entity data lists are DXF group codes in the host's order:
//      (-1 . name) (0 . type) (330 . owner) (5 . handle) (100 . "AcDbEntity") [(67 . 1) in paper space]
//      (8 . layer) [6 62 48 60 370] (100 . subclass) subclass groups ... [(-3 (1001 . app) ...)]
//    Points (10-18, 210, 1010-1013) are three reals; 2D input gets z 0 (LWPOLYLINE vertices are
//    plan points, z 0, at the elevation of group 38). Built with acutBuildList, the type group is
//    written RTDXF0 (a 0 would end the list); it reads back as group 0.
//  - Main entities live in model space (no 67, or 67 = 0) or paper space (67 = 1) in creation order;
//    sub-entities (VERTEX, ATTRIB, SEQEND) follow the POLYLINE or INSERT that owns them.
//  - Extended data is kept per registered application, in the order the applications were first
//    given. Strings in 1000 have no length limit (503 bytes with byte 7 inside are kept as they are).
//  - Failures set the system variable ERRNO: 2 bad name, 4 bad selection set, 5 entity of a block
//    definition, 8 no next entity, 10 no last entity, 13 bad handle, 24 type change, 25 bad layer
//    name, 26 unknown linetype, 28 unknown text style, 30 bad value, 31 erased entity, 32 SEQEND
//    modified, 36 no entity type, 37 bad complex entity, 38 block ended inside a complex entity,
//    39 unknown or bad block name, 43 block without a name, 45 bad anonymous block, 46 bad block
//    definition, 47 mandatory group missing, 48 unregistered application or bad extended data,
//    49 unbalanced 1002 braces, 56 malformed selection filter.
#pragma once
#include "cadhost/adscodes.h"

#include <cstdint>
#include <string>
#include <vector>

// Makes one entity from a data list (the list is not taken over). Types with full support: POINT,
// LINE, ARC, CIRCLE, TEXT, MTEXT, ATTDEF, INSERT (66 = 1: ATTRIB entities follow, then SEQEND),
// POLYLINE (VERTEX entities follow, then SEQEND; 70 bit 8 makes it 3D), LWPOLYLINE (90 is counted),
// 3DFACE, ELLIPSE, SOLID, and BLOCK ... ENDBLK (a block definition; entities made in between go into
// it; a block of the same name is redefined in place). Any other type is kept as its data list.
// A complex entity becomes visible (acdbEntLast) when its SEQEND is made; making any other entity
// while one is pending discards the pending one (RTREJ). Missing layers are created (colour 7,
// linetype CONTINUOUS); the layer defaults to CLAYER. RTNORM, or RTREJ with ERRNO.
int acdbEntMake(const struct resbuf* ent);
// Like acdbEntMake, and gives the name of the new entity (the header of a complex entity once its
// SEQEND is made; null name for a pending part or BLOCK/ENDBLK).
int acdbEntMakeX(const struct resbuf* ent, ads_name result);
// The data list of a live entity (owned by the caller, acutRelRb); nullptr for a bad or erased name.
struct resbuf* acdbEntGet(const ads_name ent);
// As acdbEntGet, followed by (-3 (1001 . app) items ...) for every application matched by an entry
// of apps (a chain of RTSTR or group-1001 strings; wildcards as acutWcMatch, "*" = all).
struct resbuf* acdbEntGetX(const ads_name ent, const struct resbuf* apps);
// Changes the entity named by the list's -1 group: groups given replace the old ones (a LWPOLYLINE
// list with vertices replaces all vertices); after -3, each application named by 1001 gets the items
// that follow it (none removes its data), other applications keep theirs. RTNORM; RTERROR for a bad
// or erased name; RTREJ with ERRNO for a type change, a SEQEND, bad data or unknown layer/linetype.
int acdbEntMod(const struct resbuf* ent);
// Erases a live main entity or un-erases an erased one (with its sub-entities). RTNORM, or RTERROR
// for a bad name or a sub-entity.
int acdbEntDel(const ads_name ent);
// Redraw request: RTNORM for a live entity, else RTERROR.
int acdbEntUpd(const ads_name ent);
// With a null or nil ent: the first live entity of the drawing; otherwise the live entity after ent
// in its space or block, sub-entities included (a POLYLINE's VERTEX entities and SEQEND follow it).
// RTNORM, or RTERROR at the end or for a bad name.
int acdbEntNext(const ads_name ent, ads_name result);
// The last live main entity of the drawing (model or paper space). RTNORM, or RTERROR when none.
int acdbEntLast(ads_name result);
// The entity (live or erased) with the handle text (hex, case ignored). RTNORM, or RTERROR.
int acdbHandEnt(const char* handle, ads_name result);

// Registers an application for extended data. RTNORM when added; RTERROR when the name is already
// registered (case ignored) or is not a valid table name.
int acdbRegApp(const char* appname);
// Table look-ups. tblname: "LAYER", "LTYPE", "STYLE", "APPID", "VPORT", "VIEW", "UCS", "DIMSTYLE",
// "BLOCK" (named blocks: (0 . "BLOCK") (2 . name) (70 . flags) (10 . base) (-2 . first entity)).
// The record's data list, owned by the caller; nullptr when missing. setnext 1 makes the record the
// place where acdbTblNext continues.
struct resbuf* acdbTblSearch(const char* tblname, const char* sym, int setnext);
// The next record of a table (rewind 1 starts from the first); nullptr after the last.
struct resbuf* acdbTblNext(const char* tblname, int rewind);

namespace cadhost {

// Kinds of space a main entity lives in.
enum class Space { Model, Paper };

// A fresh drawing: the tables with their standard records (layer "0", linetypes ByBlock, ByLayer,
// Continuous, text style Standard, application ACAD, VPORT *Active, DIMSTYLE Standard, blocks
// *Model_Space and *Paper_Space), an empty named-object dictionary with ACAD_GROUP, no entities,
// no selection sets; CLAYER becomes "0" and TEXTSTYLE "Standard". Names of the old drawing become
// invalid.
void reset_drawing();

// Every live main entity of model and paper space in creation order (erased ones when asked).
std::vector<uint64_t> entity_handles(bool includeErased = false);
// Converts between handles and entity names of the current drawing. false when no such entity.
bool name_of_handle(uint64_t handle, ads_name result);
uint64_t handle_of_name(const ads_name ent);  // 0 for a bad name
// Handle text of an entity ("1A"); empty for a bad name.
std::string handle_text(const ads_name ent);
// Whether the name is a sub-entity (VERTEX, ATTRIB, SEQEND) or erased; false for bad names.
bool is_sub_entity(const ads_name ent);
// The entities of the current drawing drawn highlighted (AcDbEntity::highlight), in handle order.
std::vector<uint64_t> highlighted_handles();
bool is_erased(const ads_name ent);
// The type (group 0) of an entity, empty for a bad name.
std::string entity_type(const ads_name ent);

// World extents of a live entity (text on the model of acedTextBox; an INSERT covers its block's
// entities and attributes; arcs and bulges by their true bounds). false for a bad name or no geometry.
bool entity_extents(const ads_name ent, double min[3], double max[3]);

// The space new entities of host commands go to: paper when TILEMODE is 0 and CVPORT is 1.
Space current_space();
// "*Model_Space" or "*Paper_Space".
std::string current_space_name();

// Named blocks: true when defined (case ignored).
bool block_exists(const std::string& name);
// Names of the named blocks (not the two spaces), in definition order.
std::vector<std::string> block_names();
// Number of live main entities in a block definition (-1 when the block is missing).
int block_entity_count(const std::string& name);

// Table records: true when the table holds the name (case ignored). tbl as for acdbTblSearch.
bool table_has(const std::string& tbl, const std::string& name);
// Adds a layer (colour, linetype name) when missing; false for a bad name or unknown linetype.
bool ensure_layer(const std::string& name, int colour = 7, const std::string& linetype = "CONTINUOUS");
// Adds a linetype record (description, pattern of dash lengths: positive dash, negative gap, 0 dot).
// Replaces the pattern of an existing one. false for a bad name.
bool define_linetype(const std::string& name, const std::string& description,
                     const std::vector<double>& pattern);
// Adds a text style when missing (font file, fixed height 0 = variable). false for a bad name.
bool ensure_text_style(const std::string& name, const std::string& font = "txt", double height = 0.0);

// Checks the database's invariants (owners, unique handles, complex entities ended by SEQEND, table
// and dictionary links). Empty when sound, else a description of the first fault.
std::string check_drawing();

}  // namespace cadhost
