// The view: ZOOM and PAN (VIEWCTR, VIEWSIZE) and REGEN.
//
// State: `history` (earlier views for "ZOOM P", newest last, at most kHistory).
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/sysvar.h"
#include "command_internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace cadhost::cmd {
namespace {

// Width of the view over its height: the host's drawing area.
constexpr double kViewAspect = 1.5;
// Once an eleventh view is pushed, set_view drops the oldest, so ZOOM P can step back at most ten
// times.
constexpr size_t kHistory = 10;

// The centre plus the height of the view. The width is never stored; it follows from size *
// kViewAspect.
struct View {
    double centre[3];
    double size;
};

// The function-local static is built on first use and shared by every command here, until
// reset_view_history empties it.
std::vector<View>& history()
{
    static std::vector<View> h;
    return h;
}

// Reads the view back from the system variables, so nothing is cached here. If VIEWSIZE can't be
// read the height is 9, and without VIEWCTR the centre stays at the origin.
View current_view()
{
    View v{{0, 0, 0}, sysvar_real("VIEWSIZE", 9.0)};
    resbuf rb;
    if (acedGetVar("VIEWCTR", &rb) == RTNORM)
        for (int i = 0; i < 3; ++i) v.centre[i] = rb.resval.rpoint[i];
    return v;
}

void set_view(const View& v, bool remember)
{
    // The old view must be saved before the variables below are overwritten, since current_view
    // reads those same variables.
    if (remember) {
        history().push_back(current_view());
        if (history().size() > kHistory) history().erase(history().begin());
    }
    resbuf rb;
    rb.restype = RT3DPOINT;
    for (int i = 0; i < 3; ++i) rb.resval.rpoint[i] = v.centre[i];
    force_sysvar("VIEWCTR", rb);
    rb.restype = RTREAL;
    rb.resval.rreal = v.size;
    force_sysvar("VIEWSIZE", rb);
}

// The view holding a plan rectangle.
View window_view(const double a[3], const double b[3])
{
    View v;
    v.centre[0] = (a[0] + b[0]) / 2;
    v.centre[1] = (a[1] + b[1]) / 2;
    v.centre[2] = 0;
    double w = std::fabs(b[0] - a[0]), h = std::fabs(b[1] - a[1]);
    // Size is a height, so the width is converted to the height that would show it, and the larger
    // one wins. A 30 x 10 window gives max(10, 30 / 1.5) = 20.
    v.size = std::max(h, w / kViewAspect);
    return v;
}

// "0.9x": a factor of the current view; "2xp": of paper space (taken as the current view here).
bool scale_factor(Answers& a, double& factor)
{
    // The token is only peeked at until it has fully matched, so on false the caller can still try
    // it as a plain number or a point.
    const Token* t = a.peek();
    if (!t || t->kind != Token::Word) return false;
    std::string w = t->text;
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t x = w.find('x');
    if (x == std::string::npos || x == 0) return false;
    std::string rest = w.substr(x);
    if (rest != "x" && rest != "xp") return false;
    if (!number_word(w.substr(0, x), factor) || factor <= 0) return false;
    a.next();
    return true;
}

// Merges the boxes of the entities that have extents; the others are skipped. The infinite
// starting values let the first box replace them. Only x and y reach the result, because
// window_view ignores z.
Outcome extents(View& v)
{
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool any = false;
    for (uint64_t h : entity_handles()) {
        ads_name ent;
        double a[3], b[3];
        if (!name_of_handle(h, ent) || !entity_extents(ent, a, b)) continue;
        any = true;
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], a[i]);
            hi[i] = std::max(hi[i], b[i]);
        }
    }
    if (!any) {  // an empty drawing: the limits
        resbuf rb;
        if (acedGetVar("LIMMIN", &rb) == RTNORM)
            for (int i = 0; i < 2; ++i) lo[i] = rb.resval.rpoint[i];
        if (acedGetVar("LIMMAX", &rb) == RTNORM)
            for (int i = 0; i < 2; ++i) hi[i] = rb.resval.rpoint[i];
    }
    v = window_view(lo, hi);
    // A lone point has a box of zero width and height. Keeping the current height then centres on
    // it without a zero size, which zoom_command would refuse.
    if (v.size <= 0) v.size = current_view().size;
    return Outcome::Done;
}

Outcome zoom_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    View v = current_view();
    double p[3], q[3], factor = 0;
    // With CENTER, Enter at the point keeps the current centre, and Enter at the height keeps the
    // current size.
    if (a.option("CENTER", 1)) {
        if (!a.enter()) {
            if (!a.point(p)) return missing(a);
            for (int i = 0; i < 3; ++i) v.centre[i] = p[i];
        }
        if (a.enter()) {
        } else if (scale_factor(a, factor)) {
            // Dividing magnifies: 2x turns a height of 9 into 4.5.
            v.size /= factor;
        } else if (a.number(factor)) {
            if (factor <= 0) return fail("Requires a positive number.");
            v.size = factor;
        } else {
            return missing(a);
        }
    } else if (a.option("EXTENTS", 1) || a.option("ALL", 1)) {
        extents(v);
    } else if (a.option("PREVIOUS", 1)) {
        if (history().empty()) return fail("No previous view saved.");
        View prev = history().back();
        // The entry is removed and the view set without remembering it, so repeated ZOOM P walks
        // further back instead of toggling between two views.
        history().pop_back();
        set_view(prev, false);
        return Outcome::Done;
    } else if (a.option("WINDOW", 1)) {
        if (!a.point(p) || !a.point(q)) return missing(a);
        v = window_view(p, q);
    } else if (scale_factor(a, factor)) {
        v.size /= factor;
    } else if (a.number(factor)) {  // a factor of the limits' view
        if (factor <= 0) return fail("Requires a positive number.");
        double lo[3] = {0, 0, 0}, hi[3] = {12, 9, 0};
        resbuf rb;
        if (acedGetVar("LIMMIN", &rb) == RTNORM)
            for (int i = 0; i < 2; ++i) lo[i] = rb.resval.rpoint[i];
        if (acedGetVar("LIMMAX", &rb) == RTNORM)
            for (int i = 0; i < 2; ++i) hi[i] = rb.resval.rpoint[i];
        // Only the height comes from the limits; the centre stays where it is. With limits 12 x 9,
        // a factor of 3 gives a height of 3.
        v.size = window_view(lo, hi).size / factor;
    } else if (a.point(p)) {
        if (!a.point(q)) return missing(a);
        v = window_view(p, q);
    } else {
        return missing(a);
    }
    // Written as a negated test so that NaN is refused along with zero, such as a window picked
    // with the same point twice. Nothing has been changed or saved by then.
    if (!(v.size > 0)) return fail("*Invalid*");
    set_view(v, true);
    return Outcome::Done;
}

// PAN from a base point to a second point: the drawing moves by their difference.
Outcome pan_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    double from[3], to[3];
    if (!a.point(from) || !a.point(to)) return missing(a);
    View v = current_view();
    // The centre moves opposite to the drawing: panning from (0,0) to (3,0) lowers the centre's x
    // by 3. The z is kept.
    for (int i = 0; i < 2; ++i) v.centre[i] -= to[i] - from[i];
    set_view(v, true);
    return Outcome::Done;
}

Outcome regen_command(Answers&, std::unique_ptr<PendingCommand>*)
{
    print("\nRegenerating model.");
    return Outcome::Done;
}

}  // namespace

void reset_view_history() { history().clear(); }

void register_view_commands(std::vector<std::pair<std::string, CommandFn>>& table)
{
    table.push_back({"ZOOM", zoom_command});
    table.push_back({"PAN", pan_command});
    table.push_back({"REGEN", regen_command});
}

}  // namespace cadhost::cmd
