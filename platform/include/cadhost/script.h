// The host's small AutoLISP: enough of the language to drive modules from a script file.
//
// Literals: integers (16-bit become RTSHORT, wider RTLONG), reals, strings with AutoLISP escapes
// (\\ \" \n \r \t \e and \nnn octal), nil, T, quoted lists ('(...) or (quote ...)).
// Forms: (setq sym value ...), (list ...), (progn ...), (princ [x]), (prin1 [x]), (print [x]),
// and calls of any function defined with acedDefun or define_native. A list of two or three
// reals passed to a function arrives as RTPOINT or RT3DPOINT.
#pragma once
#include "cadhost/adscodes.h"
#include <string>

namespace cadhost {

struct ScriptResult {
    bool ok = true;
    int line = 0;           // line of the error (1-based)
    std::string message;    // what went wrong
    std::string describe(const std::string& file) const { return file + ":" + std::to_string(line) + ": " + message; }
};

// Runs a script text; stops at the first error.
ScriptResult run_script(const std::string& text);
// Reads and runs a file; a file that cannot be read is an error at line 0.
ScriptResult run_script_file(const std::string& path);

// A value as princ (quoted = false) or prin1/print (quoted = true) shows it.
std::string format_value(const struct resbuf* value, bool quoted);

}  // namespace cadhost
