// Selection sets of the host.
//
// A selection-set name is two words like an entity name (word 1 tells it apart from entity names
// and ties it to the open drawing). Sets hold live or erased main entities, never sub-entities, in
// the order they were added, each once. Sets of a replaced drawing are gone.
#pragma once
#include "cadhost/adscodes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ename null, sname null: a new empty set in result; ename given, sname null: a new set holding
// ename; both given: ename is added to sname (nothing when already in it) and result = sname.
// RTNORM; RTERROR for a bad, erased or sub-entity name or a bad set.
int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result);
// Removes ename from the set. RTNORM, or RTERROR when it is not in the set or the set is bad.
int acedSSDel(const ads_name ename, const ads_name ss);
// The number of entities of a set. RTNORM, or RTERROR for a bad set.
int acedSSLength(const ads_name ss, long* len);
// The entity at index i (0-based). RTNORM, or RTERROR out of range or for a bad set.
int acedSSName(const ads_name ss, long i, ads_name entres);
// Releases a set; its name is bad afterwards. RTNORM, or RTERROR for a bad set.
int acedSSFree(const ads_name ss);
// Makes a new set from the drawing (a leading '_' on the mode is ignored):
//   "X"         every live main entity of model and paper space;
//   "C", "W"    live main entities of the current space whose extents cross (C) or lie inside (W) the
//               plan rectangle of the corners pt1 and pt2 (ads_point);
//   "L"         the last main entity;  "P" the entities of the previous set made by acedSSGet;
//   null, ":$", ":S", ":E", other user modes: the user selects (see set_user_selection; without
//               an answerer, through the prompt answers: "prompt point X,Y" picks the last entity of
//               the current space whose extents hold the point, "prompt text ALL", "prompt text L",
//               "prompt text W" or "C" then two "prompt point" corners, "prompt enter" ends the
//               selection, "prompt esc" cancels; ":S" ends after the first choice). With no answer
//               left: RTCAN and an "[no answer]" line. The prompt is the first of the two texts
//               pt1 points at in ":$" mode, else "\nSelect objects: ".
// The filter (may be null) keeps entities whose data pass it: groups compared to the entity's (strings
// by case-ignoring wildcard match; numbers and points equal), -4 relational tests ("=", "!=", "/=",
// "<>", "<", "<=", ">", ">=", "*", "&", "&=", and "op,op,op" on points, per coordinate) applying to
// the next group, groupings -4 "<AND" ... "AND>", "<OR" ... "OR>", "<XOR" a b "XOR>", "<NOT" a "NOT>",
// and -3 followed by 1001 application names (entities with data of every named application, names
// as wildcards). Missing groups compare as the host's defaults (62 256, 6 "BYLAYER", 67 0, 39 0, 48 1).
// RTNORM with a non-empty set; RTERROR when nothing passes, for a bad mode or a malformed filter
// (ERRNO 56); RTCAN when the user cancels.
int acedSSGet(const char* str, const void* pt1, const void* pt2, const struct resbuf* filter, ads_name ss);

namespace cadhost {

// Answers a user selection: gets the mode and the prompt (empty when none), fills entity names
// (handles of main entities) and returns RTNORM, RTCAN or RTERROR, or RTNONE to leave the selection to
// the prompt answers. The filter is applied afterwards.
using UserSelection = std::function<int(const std::string& mode, const std::string& prompt,
                                        std::vector<uint64_t>* handles)>;
// Installs the answerer (an empty function restores the prompt answers).
void set_user_selection(UserSelection answer);

// The handles of a set (empty for a bad set).
std::vector<uint64_t> selection_handles(const ads_name ss);
// Number of selection sets alive (tests look for leaks of sets).
size_t selection_set_count();
// Handle comparisons made so far in finding members of sets (tests of the cost of adding).
size_t selection_member_comparisons();

}  // namespace cadhost
