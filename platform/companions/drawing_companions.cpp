// Stand-ins of the companions the module calls while it draws points:
//   "vx:crd_reactor" crd name (x y z) linkon1   a POINT at the point on the current layer; T
//   "vx:set_reaction" state                      the reaction state becomes state; answers the old
//                                                state (a short; 1 at load)
//   "vx:set_pointsnap" on                        nil
//   "vx:gisutil" 34 (x y z) name desc layer symbol scale number
//                                                a POINT on the layer; T (other options: nil)
//   "vx:pond_util" usrdir 1 template entity      nil
// Every call is recorded; a function named by the AutoLISP variable "vx:companion_fail" fails
// (acdbFail) without drawing.
//
// State:
//   reaction state (g_reactionState)  set by "vx:set_reaction"; 1 at load.
#include "companions.h"

#include "cadhost/adscodes.h"
#include "cadhost/db.h"
#include "cadhost/lisp.h"

namespace {

constexpr int kGisutilMakePoint = 34;
short g_reactionState = 1;

// Common start of a stand-in: the arguments (owned) after recording; null result when failing.
resbuf* begin_call(const char* function, bool* failed)
{
    resbuf* args = acedGetArgs();
    record_companion_call(function, args);
    *failed = companion_should_fail(function);
    if (*failed) acdbFail("companion stand-in told to fail");
    return args;
}

const resbuf* nth(const resbuf* rb, int n)
{
    while (rb && n-- > 0) rb = rb->rbnext;
    return rb;
}

bool make_point(const double xyz[3], const char* layer)
{
    resbuf* ent = layer && *layer ? acutBuildList(RTDXF0, "POINT", 8, layer, 10, xyz, 0)
                                  : acutBuildList(RTDXF0, "POINT", 10, xyz, 0);
    const int rc = acdbEntMake(ent);
    acutRelRb(ent);
    return rc == RTNORM;
}

bool is_point(const resbuf* rb) { return rb && (rb->restype == RT3DPOINT || rb->restype == RTPOINT); }

}  // namespace

int crd_reactor()
{
    bool failed = false;
    resbuf* args = begin_call("vx:crd_reactor", &failed);
    if (!failed) {
        const resbuf* at = nth(args, 2);
        if (is_point(at) && make_point(at->resval.rpoint, nullptr)) acedRetT();
        else acedRetNil();
    }
    acutRelRb(args);
    return failed ? RSERR : RSRSLT;
}

int set_reaction()
{
    bool failed = false;
    resbuf* args = begin_call("vx:set_reaction", &failed);
    if (!failed) {
        const short old = g_reactionState;
        if (args && args->restype == RTSHORT) g_reactionState = args->resval.rint;
        acedRetInt(old);
    }
    acutRelRb(args);
    return failed ? RSERR : RSRSLT;
}

int set_pointsnap()
{
    bool failed = false;
    resbuf* args = begin_call("vx:set_pointsnap", &failed);
    if (!failed) acedRetNil();
    acutRelRb(args);
    return failed ? RSERR : RSRSLT;
}

int gisutil()
{
    bool failed = false;
    resbuf* args = begin_call("vx:gisutil", &failed);
    if (!failed) {
        const resbuf* at = nth(args, 1);
        const resbuf* layer = nth(args, 4);
        const bool makePoint = args && args->restype == RTSHORT && args->resval.rint == kGisutilMakePoint;
        if (makePoint && is_point(at) &&
            make_point(at->resval.rpoint, layer && layer->restype == RTSTR ? layer->resval.rstring : nullptr))
            acedRetT();
        else acedRetNil();
    }
    acutRelRb(args);
    return failed ? RSERR : RSRSLT;
}

int pond_util()
{
    bool failed = false;
    resbuf* args = begin_call("vx:pond_util", &failed);
    if (!failed) acedRetNil();
    acutRelRb(args);
    return failed ? RSERR : RSRSLT;
}
