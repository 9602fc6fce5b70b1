// Automatic point groups: the points of a drawing run filed into named groups of the coordinate
// file through the family's point-group manager ("vx:pointgroupmanager" "CreateGroup").
//
// Both rules take the drawing command's sorted point array; a point takes part when its
// draw_flag is set (any value other than 0 by code, exactly 1 by definition).
#pragma once

struct FieldPoint;

// One group per run of points with the same key (the definition's code when ignoreSuffix is 1,
// else the point's code text), named prefix + key, described by the definition's description.
// Prints "\n%d Point Groups created automatically from field codes." when any was created.
void create_point_groups_by_code(FieldPoint** points, int count, int ignoreSuffix, const char* prefix,
                               const char* crdFile);
// The groups listed in each definition's point-groups field (separated by ","), named prefix +
// piece and matched ignoring case. Prints "\n%d Point Groups created from field code
// definitions." when any was created.
void create_point_groups_by_definition(FieldPoint** points, int count, const char* prefix, const char* crdFile);
