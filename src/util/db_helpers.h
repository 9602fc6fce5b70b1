// Helpers on the current drawing: entities, selection sets, registered applications and extended
// data, the "MOLT_XML" dictionary of text records, layer names, the view, TEXT entities, and the
// module's short alert. All work on the host's working database.
//
// Conventions:
//  - Extended data is a result-buffer chain: 1001 application name, 1000 strings, 1070 16-bit
//    integers, 1005 handles; a chain handed to the database may start with the marker group -3.
//  - A dictionary record path is names separated by '\' (CrdFiles\3\name): every name but the last
//    is a dictionary below the previous one, under the top entry ("MOLT_XML" unless the caller
//    names another) of the named-object dictionary; the last names an Xrecord. A text record is
//    an Xrecord holding a single group-1 value. Every path holds at least one '\'.
//  - Results: RTNORM/RTNONE/RTERROR where the host's status codes are given, else 1 or 0.
#pragma once
#include "cadhost/adscodes.h"

class AcDbDictionary;
struct ads_callback_packet;

// Capacities (with the terminating zero).
constexpr int kAppNameSize = 256;       // a registered-application name
constexpr int kAlertTextSize = 256;     // the text set into the alert's "msg" tile
constexpr int kDictPathSize = 512;      // one name or folder of a record path
// Longest message that goes to the DCL alert (shorter than 51 characters, on one line).
constexpr int kAlertMaxLength = 50;

// Entities, selection sets and extended data.

// Opens the entity for write and erases it: RTNORM, or RTNONE when it cannot be opened
// (erased entities included).
int erase_entity(ads_name ent);
// dst becomes a new set with every entity of src in order. RTERROR when src's length cannot be
// read, else RTNORM.
int copy_selection_set(ads_name src, ads_name dst);
// ss is cleared, then filled with every entity of the drawing that carries extended data of app.
// 1 when the selection succeeded.
int ssget_by_xdata_app(ads_name ss, const char* app);
// Registers the application (its name upper-cased). 1, or 0 after the alert "register_app() failed".
int register_app(const char* name);
// While one lives, register_app remembers the names it found or added and answers them again
// without opening the table: for a run that removes no registered application and opens no
// other drawing. The memory goes with the last scope.
class RegisteredAppMemory {
public:
    RegisteredAppMemory();
    ~RegisteredAppMemory();
    RegisteredAppMemory(const RegisteredAppMemory&) = delete;
    RegisteredAppMemory& operator=(const RegisteredAppMemory&) = delete;
};
// Extended data of the entity for app (all applications for null or "*"); the caller releases
// the chain with acutRelRb. Registers app unless it is null or "*". Null when the entity cannot
// be opened or holds none.
struct resbuf* get_xdata(ads_name ent, const char* app);
// Gives the entity extended data. With an app other than null or "*", app is registered and the
// chain handed over is -3, 1001 app, then data; otherwise data goes as it stands. data stays the
// caller's. 0 for null data or an entity that cannot be opened for write, else 1.
int set_xdata(ads_name ent, const char* app, struct resbuf* data);
// Marks the drawing's last entity as a point-symbol block reference: 1001 "SPT", 1070 1.
void mark_last_entity_spt();
// acdbEntMod; when refused (RTREJ) with ERRNO 23, regenerates and tries once more. The last status.
int entmod_regen(struct resbuf* entityData);
// Moves the entity (and its sub-entities) to the layer; "\nError: invalid layer %s" for a bad
// name (which is trimmed in place).
void set_entity_layer(char* layer, ads_name ent);
// RTNONE for a null argument; RTNORM when the wildcard pattern matches or the texts are equal;
// else the status of the host's wildcard match.
int wcmatch_text(const char* text, const char* pattern);

// Layer names. Both trim the name in place. The characters a layer name may not hold:
// < > / \ " : ? | , = ` ~ *

// 1 when the trimmed name is empty or holds a forbidden character, else 0.
int invalid_layer_name(char* name);
// 0 when the trimmed name is empty; else every forbidden character becomes '_' and 1.
int fix_layer_name(char* name);

// View, version and text.

// Zooms to the current centre at VIEWSIZE * 0.99999, then back: the display is refreshed.
void zoom_refresh();
// ACADVER as a number (its leading number: 15.06); 0 when it cannot be read.
double get_acadver_number();
// One TEXT entity through "_.TEXT": justification (null "_BL"; a '_' is put in front when
// missing), insertion point, height, rotation point, text; points as 3D points when is3D is 1.
// An empty text is drawn as "." and emptied afterwards from release 17 on. 1 on success; 0 and
// "\nError: invalid text size for draw_text_common()" for a height of 0 or less.
int draw_text_common(const char* text, double height, ads_point ins, ads_point rotationPoint,
                     const char* justification, int is3D);
// One TEXT entity at an angle (radians) through "_.TEXT" "Justify". 1 on success; 0 and
// "\nError: invalid text size for draw_text_angle()" for a height of 0 or less.
int draw_text_angle(const char* text, double height, ads_point ins, double angle, const char* justification);
// The font character set of the current ANSI code page.
int get_ansi_charset();

// The "MOLT_XML" dictionary (top null means "MOLT_XML").

// folder = the path up to its last '\' (without it); name = the text after it. Either may be null;
// both hold kDictPathSize bytes. A path without '\' gives an empty folder and the whole path as name.
void split_dictionary_path(const char* path, char* folder, char* name);
// Opens the dictionary that holds the path's record (creating missing dictionaries unless
// forRead); null when it cannot be reached. The caller closes the result.
AcDbDictionary* open_dictionary_path(const char* path, const char* top, int forRead);
// Changes the type codes of a chain in place to Xrecord groups: RTSTR 1, RTREAL 40, RTSHORT and
// RTLONG 70, RTPOINT and RT3DPOINT 10, RTENAME 330; other codes stay.
void rb_types_to_dxf(struct resbuf* chain);
// Replaces the record at path with a new Xrecord holding the chain (its types converted in place;
// the chain stays the caller's). "Error: Set Dictionary Record Failed!" when the Xrecord refuses it.
void set_dictionary_record(const char* path, struct resbuf* chain, const char* top);
// The record's chain (the caller releases it with acutRelRb); null when a dictionary or the record
// is missing. Creates nothing.
struct resbuf* get_dictionary_record(const char* path, const char* top);
// Stores the text as a record with one group-1 value.
void set_dictionary_string(const char* path, const char* text, const char* top);
// out = the record's text cut to outSize - 1 characters; the empty text when it is missing or of
// the wrong type ("\nWarning 2: dictionary entry %s wrong type %d").
void get_dictionary_string(const char* path, char* out, int outSize, const char* top);
// The first index i in 1..98 whose record "prefix\i\suffix" holds no text after trimming; 99 when
// all are used.
int xml_next_free_index(const char* prefix, const char* suffix);

// The alert: a one-line message shorter than 51 characters in the DCL alert "molt_alert" of
// "moltfile.dcl" in the "lspdir$" folder; anything else, or when that route fails, the message box.
void show_alert(const char* message);
// The action of the alert's "ok" tile: ends the dialog with status 1.
void alert_ok_action(ads_callback_packet* packet);
