// The host's small AutoLISP: enough of the language to drive modules from a script file.
//
// Literals: integers (16-bit become RTSHORT, wider RTLONG), reals, strings with AutoLISP escapes
// (\\ \" \n \r \t \e and \nnn octal), nil, T, quoted lists ('(...) or (quote ...)).
// Forms: (setq sym value ...), (list ...), (progn ...), (princ [x]), (prin1 [x]), (print [x]),
// and calls of any function defined with acedDefun or define_native. A list of two or three
// reals passed to a function arrives as RTPOINT or RT3DPOINT.
// Checks: (if test then [else]), (not x) and (null x) (T when x is nil), (= a b) of two numbers or
// two strings, (findfile name) (name when that file can be read, else nil), (sslength ss), and
// (exit [status]), which stops the script: status 0 (the default) as a success, 1..255 as a
// failure with that status.
#pragma once
#include "cadhost/adscodes.h"
#include <string>

namespace cadhost {

struct ScriptResult {
    bool ok = true;
    int line = 0;           // line of the error (1-based)
    std::string message;    // what went wrong
    int exitStatus = -1;    // the status of (exit N); -1 when the script did not call exit
    std::string describe(const std::string& file) const { return file + ":" + std::to_string(line) + ": " + message; }
};

// Runs a script text; stops at the first error.
ScriptResult run_script(const std::string& text);
// Reads and runs a file; a file that cannot be read is an error at line 0.
ScriptResult run_script_file(const std::string& path);

// A value as princ (quoted = false) or prin1/print (quoted = true) shows it.
std::string format_value(const struct resbuf* value, bool quoted);

}  // namespace cadhost
