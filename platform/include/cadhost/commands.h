// Host commands sent by a module (acedCommand, acedCmd).
//
// The arguments are the answers the command line would get: words (RTSTR; "" is Enter), points
// (RTPOINT, RT3DPOINT; 2D points lie at ELEVATION; a word "x,y[,z]" is a point too), numbers
// (RTREAL, RTANG, RTSHORT, RTLONG, or a word holding a number), entity names (RTENAME), selection
// sets (RTPICKS), and entity selections with their pick point (RTLB RTENAME RTPOINT RTLE).
// The list ends at the terminator (0 or RTNONE for acedCommand, the end of the chain for acedCmd).
// Several commands may follow one another in one call.
//
// Commands (a leading "_", "." or "-" in any mix is ignored; names without case):
//   POINT p | LINE p p... "" | ARC p1 p2 p3 | CIRCLE centre radius|point, or "_3P" p p p
//   PLINE p {p | "_A" (arc mode: end points tangent to the last segment, "_S" second end) | "_L" |
//         "_W" start end | "_C"} "": stays pending across calls until "" (or "_C")
//   PEDIT ent {"_W" width | "_C" | "_O"} "_X"|""
//   OFFSET distance {selection side} ""        DONUT inside outside centre... ""
//   ELLIPSE axisEnd otherAxisEnd distance|point
//   TEXT [justification | "_J" justification | "_S" style] point [height when the style's is 0]
//        rotation(degrees)|point text
//   INSERT name|path point xscale yscale rotation(degrees)|point, then one answer per attribute in
//        definition order when ATTREQ is 1 (a block missing from the drawing is read from NAME.dxf
//        in the name's folder or on the support path)
//   LAYER {"_M" name | "_S" name | "_N" names | "_C" colour names | "_LT" linetype names |
//          "_T"|"_F"|"_ON"|"_OFF"|"_LO"|"_U" names} ""   (names: comma-separated, "" = current layer)
//   LINETYPE "_L" names file [reload answer when loaded] ""   (.lin files: simple and complex lines)
//   CHANGE objects "" "_P" {"_LA" layer | "_LT" linetype | "_C" colour} ""
//   COLOR colour   |   GROUP ["" | "_C"] name|"*" description objects ""
//   ZOOM "_C" centre|"" height|"Nx" | "_E" | "_P" | "_W" p p | p p | "Nx" (of the view) | N (of the
//        limits)   (sets VIEWCTR, VIEWSIZE)
//   REGEN
// Each command is echoed to the transcript ("Command: NAME answers...") unless CMDECHO is 0. What a command makes
// becomes acdbEntLast. An unknown command, a bad answer or a missing one prints the host's message
// and gives RTERROR; the command then makes nothing (LINE keeps the segments already drawn, as the
// host does). An empty call (only the terminator) cancels a pending command.
#pragma once
#include "cadhost/adscodes.h"

#include <functional>
#include <string>
#include <vector>

int acedCommand(int rtype, ...);
int acedCmd(const struct resbuf* rbp);

namespace cadhost {

// The answer to an attribute prompt of INSERT, given the definition's tag and default; the text
// is copied at once. It must not change the drawing.
using AttributeAnswer = std::function<const char*(const char* tag, const char* defaultValue)>;
// What acedCmd of ("_.INSERT" name at xscale yscale toward answers...) does (3D points, reals),
// without the chain: with ATTREQ 1 the answers are answer(tag, default) for each attribute
// definition of block answersOf (case ignored) that is neither constant nor preset, in definition
// order. The same result and transcript.
int insert_block_command(const char* name, const double at[3], double xscale, double yscale,
                         const double toward[3], const char* answersOf, const AttributeAnswer& answer);

// What acedCommand of ("_.TEXT" "Justify" justification at height toward text) does with 2D points
// (RTPOINT: at the current elevation), without the chain where the command would take these
// answers as given. The same result and transcript.
int text_justified_command(const char* justification, const double at[2], double height, const double toward[2],
                           const char* text);

// An ATTRIB of a block reference.
struct BlockAttribute {
    ads_name ent = {0, 0};
    std::string tag;    // group 2
    std::string value;  // group 1 ("" without one)
    std::string layer;  // group 8 ("" without one)
};
// The ATTRIB entities acdbEntNext walks to from a block reference before the first entity that is
// no ATTRIB, in order; empty for a bad or null name.
std::vector<BlockAttribute> block_attributes(const ads_name insert);

// True while a command (PLINE) waits for more answers.
bool command_pending();
// Cancels a pending command and forgets the ZOOM history (a fresh drawing).
void reset_commands();

}  // namespace cadhost
