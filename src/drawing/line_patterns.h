// Special line patterns: symbols repeated along a base chain every spacing S (ties, dashes, dots,
// guard-rail and triangle marks, wall ellipses, the text "X"), the first one spacing after the
// start. Sizes come scaled by LTSCALE. Every entity made is tagged with the figure's point numbers.
#pragma once
#include "drawing/program_lines.h"

// Draws the pattern of the label over the chain; "railrd2" and "dash" first get their two rails
// (offsets of the base at T / 4), the base going when the second rail was made; "wall" erases the
// base after its ellipses. A spacing (or for walls a size) of 1e-6 or less draws nothing.
void draw_pattern_figure(const ads_name base, const BaseChain& chain, double spacing, double size, const char* label,
                         const char* layer, PointNumberList* tag, EntityRecordList* records);

// The symbols of the label along the chain. RTNORM.
int draw_line_pattern(const BaseChain& chain, double spacing, double size, const char* label, const char* layer,
                      PointNumberList* tag, EntityRecordList* records);

// "_.OFFSET" of the entity by distance, picked at pick, toward side. 1 with the new entity in made
// (tagged) when the command answered RTNORM and made one; else "\nError unable to offset
// polyline" and 0.
int offset_toward(const ads_name entity, double distance, const double pick[2], const double side[2],
                  PointNumberList* tag, ads_name made);
