// Small operations on single entities: extents and a zoom that brings them into view, handles as
// text, visibility, the corners of a text's box and the label box built from them, and the
// reading angle of a text along a line.
//
// Points are (x, y, z); angles radians counter-clockwise from +X. Text corners run lower left,
// lower right, upper right, upper left, in world coordinates at the insertion point's elevation.
#pragma once
#include "cadhost/adscodes.h"

class LabelBox;
class MtENameArray;

// 1 with the entity's extents; 0 (both points 0) when it cannot be read.
int get_entity_extents(const ads_name entity, double min[3], double max[3]);
// Number of entities that gave extents; min and max cover them all (largest / lowest double when
// none did).
int get_enames_extents(double min[3], double max[3], MtENameArray* names);
// "_.ZOOM" "_C" to the box's centre when the box lies farther from the view centre than the view
// reaches; the view keeps its height.
void zoom_center_if_outside(const double p1[3], const double p2[3]);
// 1 and the handle as hexadecimal text (out holds 17 bytes); 0 and an empty out otherwise.
int get_entity_handle(const ads_name entity, char* out);
// The whole entity drawn highlighted or normal again; an entity that cannot be opened is left alone.
void highlight_entity(const ads_name entity);
void unhighlight_entity(const ads_name entity);
// true when the entity has the asked visibility afterwards.
bool set_entity_visible(const ads_name entity, bool visible);
bool hide_entity(const ads_name entity);
bool show_entity(const ads_name entity);
// The corners of a TEXT, ATTRIB or MTEXT and its width and height (may be null). 1 or 0; a failed
// text box shows "::GetBoundingBox: " and the error in a message box.
int GetBoundingBox(const ads_name text, double corners[4][3], double* width, double* height);
// 1 and the text's box (both extents above 1e-6), else 0.
int text_label_box(const ads_name text, LabelBox* out);
// The angle of a text along p0 -> p1 that reads from left to right in the current view.
double text_angle_along(const double p0[2], const double p1[2]);
