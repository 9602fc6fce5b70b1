// Layers, text styles and drawing spaces: the services the drawing code needs before it puts
// entities anywhere.
//
// Layer names are handled in buffers of kLayerNameSize bytes; a longer name is cut. Colours are
// colour numbers 1-255; 256 (BYLAYER) is no colour for a layer and becomes 7.
#pragma once
#include "cadhost/adscodes.h"

constexpr int kLayerNameSize = 152;       // a layer name and its terminator
constexpr int kTextStyleNameSize = 1024;  // a text-style name and its terminator
constexpr int kLayerNameMaxInList = 79;   // longest layer name kept in an entity data list

// Makes the layer usable: created when missing (the colour, linetype CONTINUOUS), else thawed, on
// and unlocked; made current when makeCurrent is 1. An empty name, "CLAYER" (any case, the current
// layer) or a name that is empty once its forbidden characters are fixed does nothing. The alert
// "my_mlayer() failed" when the layer table cannot be opened.
void my_mlayer(const char* name, int colour, int makeCurrent);
// While one lives, my_mlayer remembers the layers it found usable or made usable and only makes
// such a layer current again: for a run that freezes, turns off, locks, renames and removes no
// layer and opens no other drawing. The memory goes with the last scope.
class UsableLayerMemory {
public:
    UsableLayerMemory();
    ~UsableLayerMemory();
    UsableLayerMemory(const UsableLayerMemory&) = delete;
    UsableLayerMemory& operator=(const UsableLayerMemory&) = delete;
};

// Upper-cases name in place and makes that style exist and current; an empty name or "CSTYLE" means
// the style named by TEXTSTYLE. A style that exists gets the variable height 0; a new one the font
// "ROMANS.SHX". The alert "set_text_style() failed" when the style table cannot be opened.
void set_text_style(char* name);

// "*Paper_Space" when TILEMODE is 0 and CVPORT is 1, else "*Model_Space". The text lives in a
// buffer of this unit that the next call overwrites.
const char* current_space_name();

// Replaces the set by a new one holding only the entities whose owner block is the current space;
// the old set is freed. The number kept.
long ss_keep_current_space(ads_name* set);

// The group-8 item of an entity data list (null when it has none), its text upper-cased and cut to
// kLayerNameMaxInList characters with a warning on the command line.
struct resbuf* check_layer_name_length(struct resbuf* list);
