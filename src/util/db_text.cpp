// TEXT entities through the TEXT command, and the view refresh.
//
// State: none.
#include "util/db_helpers.h"

#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/geometry.h"
#include "util/cstring_helpers.h"
#include "util/lisp_vars.h"
#include "util/message_box.h"

#include <cstdio>
#include <cstring>

namespace {

// A justification answer: "_BL" for null, as given when it begins with '_', else with '_' in front.
constexpr int kJustificationSize = 64;
// From this release on an empty TEXT is drawn as "." and emptied afterwards.
constexpr double kEmptyTextRelease = 17.0;
// The height factor of the refreshing zoom: just below the current view size.
constexpr double kRefreshZoomFactor = 0.99999;

// The leading underscore makes the TEXT command read the option by its English name in a localized
// AutoCAD: "MC" gives "_MC", while "_MC" stays as it is. Text beyond 63 characters is cut to the
// buffer.
void justification_answer(const char* justification, char out[kJustificationSize])
{
    if (justification == nullptr)
        bounded_copy(out, kJustificationSize, "_BL");
    else if (justification[0] == '_')
        bounded_copy(out, kJustificationSize, justification);
    else
        std::snprintf(out, kJustificationSize, "_%s", justification);
}

// Empties the text of the drawing's last entity (its first group 1).
void empty_last_text()
{
    ads_name last;
    if (acdbEntLast(last) != RTNORM) return;
    resbuf* data = acdbEntGet(last);
    if (data == nullptr) return;
    if (resbuf* text = find_resbuf(data, 1)) {
        // The string belongs to the host's allocator and acutRelRb below releases it with the
        // list, so its replacement must come from acad_strdup, not from a literal.
        acad_free(text->resval.rstring);
        text->resval.rstring = acad_strdup("");
        entmod_regen(data);
    }
    acutRelRb(data);
}

int draw_empty_text(const char* justification, double height, ads_point ins, ads_point rotationPoint)
{
    if (get_acadver_number() >= kEmptyTextRelease) {
        int status = acedCommand(RTSTR, "_.TEXT", RTSTR, justification, RTPOINT, ins, RTREAL, height, RT3DPOINT,
                                 rotationPoint, RTSTR, ".", 0);
        // The placeholder is emptied only after RTNORM: if the command drew nothing, the last
        // entity would be an older one and its text would be lost.
        if (status == RTNORM) empty_last_text();
        return status;
    }
    return acedCommand(RTSTR, "_.TEXT", RTSTR, justification, RTPOINT, ins, RTREAL, height, RT3DPOINT, rotationPoint,
                       RTSTR, "", 0);
}

}  // namespace

void zoom_refresh()
{
    double size = 0.0;
    get_sysvar_real(&size, "viewsize");
    // With a view size of 100 this zooms to a height of 99.999 about the current centre, which the
    // empty answer keeps. The second zoom returns to the previous view, so the user's view ends
    // where it began.
    acedCommand(RTSTR, "_.ZOOM", RTSTR, "_C", RTSTR, "", RTREAL, size * kRefreshZoomFactor, 0);
    acedCommand(RTSTR, "_.ZOOM", RTSTR, "_P", 0);
}

int draw_text_common(const char* text, double height, ads_point ins, ads_point rotationPoint,
                     const char* justification, int is3D)
{
    // The negated test refuses a NaN height along with zero and negative ones.
    if (!(height > 0)) {
        acutPrintf("\nError: invalid text size for draw_text_common()");
        return 0;
    }
    char answer[kJustificationSize];
    justification_answer(justification, answer);
    int status;
    if (text == nullptr || text[0] == '\0') {
        status = draw_empty_text(answer, height, ins, rotationPoint);
    } else {
        // Only the value 1 asks for 3D points; any other number means 2D.
        int pointType = is3D == 1 ? RT3DPOINT : RTPOINT;
        status = acedCommand(RTSTR, "_.TEXT", RTSTR, answer, pointType, ins, RTREAL, height, pointType, rotationPoint,
                             RTSTR, text, 0);
    }
    return status == RTNORM ? 1 : 0;
}

int draw_text_angle(const char* text, double height, ads_point ins, double angle, const char* justification)
{
    if (!(height > 0)) {
        acutPrintf("\nError: invalid text size for draw_text_angle()");
        return 0;
    }
    char answer[kJustificationSize];
    justification_answer(justification, answer);
    ads_point rotationPoint;
    // The rotation prompt is answered by a point, not a number: from ins (10, 20) an angle of pi/2
    // gives (10, 21), and the command takes the direction from ins to it.
    acutPolar(ins, angle, 1.0, rotationPoint);
    int status = acedCommand(RTSTR, "_.TEXT", RTSTR, "Justify", RTSTR, answer, RTPOINT, ins, RTREAL, height, RTPOINT,
                             rotationPoint, RTSTR, text != nullptr ? text : "", 0);
    return status == RTNORM ? 1 : 0;
}
