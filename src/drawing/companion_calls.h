// Calls of the family's companion AutoLISP functions, each with the argument list the companion
// expects (the function's name first). Every result list is released here unless it is handed
// back. Results are the status of acedInvoke: RTNORM, or another status when the function failed
// or is not defined; a failure never stops the caller.
#pragma once
#include "cadhost/adscodes.h"

class qlString;

// ("vx:crd_reactor" crdFile pointName (x y z) linkon1): the companion makes the point entity of a
// point linked to its coordinate file. A failure prints "\nError in calling \"crd:reactor.\"\n".
int call_crd_reactor(const char* crdFile, const char* pointName, const double xyz[3], short linkon1);

// ("vx:set_reaction" state): 0 turns the coordinate-file reactions off, a state returned earlier
// gives it back. *previous (may be null) gets the short the companion answers; untouched otherwise.
// A failure prints "\nError in calling \"crd:set_reaction.\"\n".
int call_set_reaction(short state, short* previous);

// ("vx:gisutil" 34 (x y z) name description layer symbol scale number): a point made by the
// companion. A failure prints "\nError in calling vx:gisutil #34.\n".
int call_gisutil_point(const double xyz[3], const char* name, const char* description, const char* layer,
                       const char* symbol, double scale, long number);

// ("vx:pond_util" usrdir 1 template entity): entities drawn from a template after the entity.
int call_pond_util(const char* userFolder, const char* templateFile, const ads_name entity);

// ("vx:pointgroupmanager" crdFile "CreateGroup" name description pieces...): the member list as
// long-text pieces. RTNORM when the group was created.
int call_create_point_group(const char* crdFile, const char* name, const char* description, const char* members);

// ("vx:pointgroupmanager" crdFile "ParseRange" pieces...): on RTNORM *range becomes the answer
// (a range of point names without groups); unchanged otherwise.
int call_parse_range(const char* crdFile, qlString* range);

// ("vx:pointgroupmanager" crdFile "PickGroup"): on RTNORM with a non-empty string *group gets it.
int call_pick_group(const char* crdFile, qlString* group);

// ("vx:moltutil" usrdir 33 lspdir symbol 1): the symbol drawn into the current image tile.
int call_moltutil_symbol_preview(const char* userFolder, const char* programFolder, const char* symbol);
// ("vx:moltutil" usrdir 67): a string answer is the chosen layer (*out), else RTCAN.
int call_moltutil_choose_layer(const char* userFolder, qlString* out);
// ("vx:moltutil" usrdir 8 lspdir): a string answer is the chosen symbol (*out), else RTCAN.
int call_moltutil_choose_symbol(const char* userFolder, const char* programFolder, qlString* out);
// ("vx:moltutil" usrdir option text): help (38) and report (113) callbacks.
int call_moltutil_text(const char* userFolder, short option, const char* text);

// Calls whose answer the module does not read.
int call_openhelp(const char* userFolder);                                   // ("vx:openhelp" usrdir)
int call_crdedit(const char* crdFile, const char* programFolder);           // ("vx:crdedit" crd lspdir)
int call_cogoutil(const char* userFolder, short option, const char* range);  // ("vx:cogoutil" usrdir 61 range)
int call_molt_convert_ldd_fld(const char* userFolder, const char* symbolPath, const char* databasePath,
                              const char* outputFile);
int call_tplmake(const char* userFolder, const char* programFolder, const char* tempFolder,
                 const char* templatePath, short newFile, short metric);
int call_mtedit(const char* reportFile, const char* userFolder);           // ("vx:mtedit" file usrdir)
int call_gis_smart_prompting(const char* linksFile);                        // ("vx:gis_smart_prompting" 23 file)
