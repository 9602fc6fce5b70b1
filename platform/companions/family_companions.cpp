// Stand-ins of the companions whose answer the module does not read: each records its call and
// answers nil, or fails when "vx:companion_fail" names it.
//   "vx:openhelp" usrdir (for "vx:crdedit" see crdedit.cpp, for "vx:cogoutil" cogoutil.cpp)
//   "vx:tplmake" usrdir 1 lspdir tmpdir tmpdir template new metric 1: the template editor
//   "Template Editor" shows the template file and whether it is new, and is closed by a
//   `chooser "Template Editor" close` answer (or none)
//   (for "vx:mtedit" and "vx:gis_smart_prompting" see report_companions.cpp)
//   (for "vx:molt_convert_ldd_fld" see ldd_convert.cpp)
#include "companions.h"

#include "cadhost/adscodes.h"
#include "cadhost/choosers.h"
#include "cadhost/lisp.h"

#include <fstream>
#include <string>

namespace {

int record_only(const char* function)
{
    resbuf* args = acedGetArgs();
    record_companion_call(function, args);
    acutRelRb(args);
    if (companion_should_fail(function)) {
        acdbFail("companion stand-in told to fail");
        return RSERR;
    }
    acedRetNil();
    return RSRSLT;
}

}  // namespace

int openhelp() { return record_only("vx:openhelp"); }
int tplmake()
{
    resbuf* args = acedGetArgs();
    const resbuf* a = args;
    for (int i = 0; i < 5 && a; ++i) a = a->rbnext;  // the template path
    std::string path = a && a->restype == RTSTR && a->resval.rstring ? a->resval.rstring : "";
    const resbuf* isNew = a ? a->rbnext : nullptr;
    const bool fresh = isNew && isNew->restype == RTSHORT && isNew->resval.rint != 0;
    acutRelRb(args);
    if (!companion_should_fail("vx:tplmake"))
        cadhost::choose_from_answers("Template Editor", {"template " + path, fresh ? "a new file" : "an existing file"});
    return record_only("vx:tplmake");
}
