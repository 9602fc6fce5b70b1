// Scallop lines: tree lines and hedges drawn as chains of arcs of equal chord that bulge away from
// the feature, whatever the turning sense of its ring.
#pragma once
#include "drawing/program_lines.h"

// Tree line: the base goes and one polyline of scallops of the chord replaces it (a chord of 1e-6
// or less refuses and leaves the base).
void draw_treeline_figure(const ads_name base, const BaseChain& chain, double chord, const char* layer,
                          PointNumberList* tag, EntityRecordList* records);
// The scallops of a tree line along the chain (3D lengths, elevations interpolated). RTNORM.
int draw_treeline(const BaseChain& chain, double chord, const char* layer, PointNumberList* tag,
                  EntityRecordList* records);
// Hedge of the width: the base stays; its two offsets at width / 4 are scalloped with chord
// 1.5 width (bulge 1/3 on the right side, -1/3 on the left). A side whose offset failed is not drawn.
void draw_hedge(const ads_name base, const BaseChain& chain, double width, PointNumberList* tag);

// Turning sense of the chain read as a ring: -1 counter-clockwise, +1 clockwise; +1 when empty.
int chain_orientation(const BaseChain& chain);
// One polyline through the points with their bulges, lightweight when all lie at the first one's
// elevation, else 3D; tagged. A colour below 0 is 256.
void make_bulged_polyline(const BaseChain& chain, const char* layer, int closed, int colour, PointNumberList* tag,
                          EntityRecordList* records);
// Replaces a LINE or polyline by its scalloped copy (same properties and tags).
void scallop_entity(const ads_name entity, double chord, double bulge, EntityRecordList* records);
