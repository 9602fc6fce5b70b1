// The family's viewers of reports, as far as the module calls them:
//   "vx:mtedit" file usrdir       prints "Report: FILE" and, when reports are shown, the report's
//                                 text (line ends without CR); nil. A missing file is said so.
//   "vx:gis_smart_prompting" 23 file  prints how many links the GIS links file holds; nil.
// Both record their call and fail when "vx:companion_fail" names them.
#include "companions.h"

#include "util/files.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The string argument at index (0-based), "" when there is none.
std::string string_arg(const resbuf* args, int index)
{
    for (; args && index > 0; --index) args = args->rbnext;
    return args && args->restype == RTSTR && args->resval.rstring ? args->resval.rstring : "";
}

bool refused(const char* function, resbuf* args)
{
    record_companion_call(function, args);
    if (!companion_should_fail(function)) return false;
    acutRelRb(args);
    acdbFail("companion stand-in told to fail");
    return true;
}

}  // namespace

bool reports_shown()
{
    const char* shown = std::getenv("CADHOST_SHOW_REPORTS");
    return (shown && *shown && std::string(shown) != "0") || isatty(STDOUT_FILENO);
}

int mtedit()
{
    resbuf* args = acedGetArgs();
    if (refused("vx:mtedit", args)) return RSERR;
    const std::string file = string_arg(args, 0);
    acutRelRb(args);
    std::ifstream in(native_path(file.c_str()), std::ios::binary);
    if (!in) {
        acutPrintf("\nReport: %s cannot be opened.", file.c_str());
    } else {
        acutPrintf("\nReport: %s", file.c_str());
        if (reports_shown()) {
            for (std::string line; std::getline(in, line);) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                acutPrintf("\n%s", line.c_str());
            }
            acutPrintf("\n");
        }
    }
    acedRetNil();
    return RSRSLT;
}

int gis_smart_prompting()
{
    resbuf* args = acedGetArgs();
    if (refused("vx:gis_smart_prompting", args)) return RSERR;
    const std::string file = string_arg(args, 1);
    acutRelRb(args);
    std::ifstream in(native_path(file.c_str()), std::ios::binary);
    int links = 0;
    for (std::string line; std::getline(in, line);) links += line.find("<link>") != std::string::npos;
    acutPrintf("\nvx:gis_smart_prompting 23: %d GIS links in %s", links, file.c_str());
    acedRetNil();
    return RSRSLT;
}
