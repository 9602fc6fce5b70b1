// Stand-ins of the family's companion modules: AutoLISP functions served by companions.arx.
#pragma once

// A companion function: reads its arguments with acedGetArgs and answers with the acedRet...
// calls. Returns RSRSLT; never throws.
using CompanionHandler = int (*)();

struct CompanionFunction {
    const char* name;          // AutoLISP name
    CompanionHandler handler;
};

// "vx:moltutil" (usrdir option ...): the family's symbol and layer utility (moltutil.cpp).
int moltutil();

struct resbuf;

// The record of received calls (companion_log.cpp): every stand-in appends "(name args...)".
void record_companion_call(const char* function, const resbuf* args);
// True when the AutoLISP variable "vx:companion_fail" holds the function's name (case ignored).
bool companion_should_fail(const char* function);
// "vx:companion_log": the recorded calls as a list of strings (nil when none);
// (vx:companion_log "clear") empties the record.
int companion_log();

// Companions of point drawing (drawing_companions.cpp).
int crd_reactor();
int set_reaction();
int set_pointsnap();
int gisutil();
int pond_util();
// "vx:pointgroupmanager" (pointgroups.cpp).
int pointgroupmanager();
// Companions whose answers the module does not read (family_companions.cpp).
int openhelp();
// "vx:crdedit" (crd lspdir): imports a points text file into the coordinate file (crdedit.cpp).
int crdedit();
// "vx:cogoutil" (usrdir option range): also prints the call on the command line (cogoutil.cpp).
int cogoutil();
int tplmake();
// The report viewers (report_companions.cpp): "vx:mtedit" (file usrdir) names the report and, when
// reports are shown, prints its text; "vx:gis_smart_prompting" (23 file) prints the links it got.
int mtedit();
int gis_smart_prompting();
// True when cadhost runs with --show-reports (CADHOST_SHOW_REPORTS set) or its output is a terminal.
bool reports_shown();
int molt_convert_ldd_fld();
// The point-database companions "moltdb" and "c3dutil" (point_databases.cpp).
int molt_open_zak_db();
int molt_open_ldd_db();
int open_c3d_db();
int molt_close_zak_db();
int molt_close_ldd_db();
int close_c3d_db();
int molt_get_number_points_zak();
int molt_get_number_points_ldd();
int get_number_points_c3d();
int molt_find_point_zak();
int molt_find_point_ldd();
int find_point_c3d();
int molt_write_point_zak();
int molt_write_point_ldd();
int write_point_c3d();
int molt_remove_point_zak();
int molt_remove_point_ldd();
int remove_point_c3d();
int molt_remove_points_zak();
int molt_remove_points_ldd();
int remove_points_c3d();
int molt_move_record_pointer_zak();
int molt_move_record_pointer_ldd();
int move_record_pointer_c3d();
int molt_read_current_pos_zak();
int molt_read_current_pos_ldd();
int read_current_pos_c3d();
