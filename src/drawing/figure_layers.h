// Layers of figures: before a figure is drawn its layer is made current, created when missing with
// the next colour of the automatic cycle (next_layer_color, engine/tarnex.h: 7, 1, 2, ... 7, 1 ...)
// and the definition's linetype.
//
// A layer name the drawing would refuse is put to the user in the dialog "Layer Name Error"
// (dialogs/layer_name_dialog.h) until a valid name is entered; its Cancel or Esc sets the sticky
// user break (the drawing command stops at its next poll) and the figure goes on layer "0".
//
// With an entity-record list the layer makers append a CLayer record instead of making the layer.
#pragma once

class EntityRecordList;

// Capacity of a figure layer name being validated (139 characters and the terminator).
constexpr int kFigureLayerNameSize = 140;

// Loads the linetype (load_acad_linetype), leaves a layer named "CLAYER" or the current layer
// alone, else validates the name and calls mlayer. *result becomes 1 whenever mlayer ran.
void make_figure_layer(const char* layerName, const char* linetypeName, int* result, int colour,
                       EntityRecordList* records);

// Makes the layer current; a missing layer is created with "_.LAYER" with the automatic colour (a
// colour argument 1-254 replaces it; the linetype "treeline" gives 3), and the linetype ("0" means
// "BYLAYER"; rows 26-108 of LinetypeTable "continuous"). Every call other than for "CLAYER" uses up
// one colour of the cycle. layerName (at least kFigureLayerNameSize bytes) is fixed in place
// (fix_layer_name). *result = 1.
void mlayer(char* layerName, const char* linetypeName, int* result, int colour, EntityRecordList* records);

// Makes the layer exist and, with setCurrent 1, current (my_mlayer). RTNORM.
int add_layer(const char* layerName, int colour, int setCurrent, EntityRecordList* records);
