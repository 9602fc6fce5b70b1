// Layers of figures: the automatic colour cycle, the "_.LAYER" command and the name check.
//
// State: next_layer_color (engine/tarnex.h) is the automatic colour: set to 7 by every drawing
// call of "vx:tarnex", advanced by mlayer (7 -> 1 -> 2 ... -> 7).
#include "drawing/figure_layers.h"
#include "drawing/entity_records.h"
#include "dialogs/layer_name_dialog.h"
#include "drawing/layers_styles.h"
#include "drawing/linetypes.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"
#include "util/db_helpers.h"
#include "util/lisp_vars.h"
#include "util/progress.h"

#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"

#include <strings.h>

#include <cstring>

namespace {

constexpr int kLayerLinetypeSize = 256;

bool is_clayer(const char* name)
{
    return !strcasecmp(name, "CLAYER");
}

// The automatic colour, which then advances.
int take_cycle_colour()
{
    const int colour = next_layer_color;
    // A value outside 1-6 restarts the cycle at 1. The caller gets the colour from before the
    // step: with next_layer_color at 7 it receives 7 and leaves 1 behind.
    next_layer_color = next_layer_color >= 7 || next_layer_color < 1 ? 1 : next_layer_color + 1;
    return colour;
}

// Holds REGENMODE at 0 for as long as the object lives. The old value goes back only when it could
// be read; copying is barred because a second destructor would restore it again, too early or too
// late.
class RegenModeOff {
public:
    RegenModeOff() : saved(1), have(get_sysvar_int(&saved, "REGENMODE")) { set_sysvar_short("REGENMODE", 0); }
    ~RegenModeOff()
    {
        if (have) set_sysvar_short("REGENMODE", static_cast<short>(saved));
    }
    RegenModeOff(const RegenModeOff&) = delete;
    RegenModeOff& operator=(const RegenModeOff&) = delete;

private:
    int saved;
    int have;
};

}  // namespace

int add_layer(const char* layerName, int colour, int setCurrent, EntityRecordList* records)
{
    if (records) records->Append(new CLayer(layerName, colour, setCurrent));
    else my_mlayer(layerName, colour, setCurrent);
    return RTNORM;
}

void mlayer(char* layerName, const char* linetypeName, int* result, int colour, EntityRecordList* records)
{
    if (result) *result = 1;
    if (!layerName || is_clayer(layerName)) return;
    char linetype[kLayerLinetypeSize] = "";
    if (linetypeName) bounded_copy(linetype, linetypeName);
    // Taken before the layer is looked up, so a layer that already exists uses up a colour too.
    int layerColour = take_cycle_colour();
    if (!std::strcmp(linetype, "treeline")) layerColour = 3;
    if (!std::strcmp(linetype, "0") || !linetype[0]) bounded_copy(linetype, "BYLAYER");
    const int row = linetype_index(linetype);
    // These rows get their look from separately drawn figures, so the layer's own linetype stays
    // plain.
    if (row >= kFirstDrawnLinetypeRow && row <= kLastLinetypeRow) bounded_copy(linetype, "continuous");
    fix_layer_name(layerName);

    // An existing layer keeps its colour and linetype; the 1 passed here as colour would count
    // only if my_mlayer had to create it.
    if (cadhost::table_has("LAYER", layerName)) {
        add_layer(layerName, 1, 1, records);
        return;
    }
    if (records) return;
    RegenModeOff regen;
    // Comes after the "treeline" choice, so a colour of 5 given with that linetype wins over 3.
    if (colour >= 1 && colour <= 254) layerColour = colour;
    const short c = static_cast<short>(layerColour);
    // BYLAYER cannot be the linetype of a layer itself, so the second form of the command leaves
    // the _LT option out.
    if (strcasecmp(linetype, "BYLAYER")) {
        // _M also makes the layer current. _C and _LT each want a value and then the layer name,
        // and the last empty string ends the command.
        if (acedCommand(RTSTR, "_.LAYER", RTSTR, "_M", RTSTR, layerName, RTSTR, "_C", RTSHORT, c, RTSTR, layerName,
                        RTSTR, "_LT", RTSTR, linetype, RTSTR, layerName, RTSTR, "", 0) != RTNORM)
            acutPrintf("\nads_command failed in 'mlayer' #2");
    } else {
        if (acedCommand(RTSTR, "_.LAYER", RTSTR, "_M", RTSTR, layerName, RTSTR, "_C", RTSHORT, c, RTSTR, layerName,
                        RTSTR, "", 0) != RTNORM)
            acutPrintf("\nads_command failed in 'mlayer' #3");
    }
}

void make_figure_layer(const char* layerName, const char* linetypeName, int* result, int colour,
                       EntityRecordList* records)
{
    // Must come before the layer is made, since the _LT option can only name a linetype the
    // drawing has loaded.
    load_acad_linetype(linetypeName, records);
    // A copy, because the dialog and mlayer both write into the name.
    char candidate[kFigureLayerNameSize] = "";
    if (layerName) bounded_copy(candidate, layerName);
    if (is_clayer(candidate)) return;
    char current[kFigureLayerNameSize] = "";
    if (get_sysvar_str(current, sizeof current, "CLAYER") && layerName && !strcasecmp(current, layerName)) return;
    while (invalid_layer_name(candidate)) {
        if (ask_layer_name(layerName ? layerName : "", candidate, kFigureLayerNameSize) != 1) {
            set_user_break();
            bounded_copy(candidate, "0");
        }
    }
    mlayer(candidate, linetypeName, result, colour, records);
}
