// cadhost: loads modules, runs an AutoLISP script against them, unloads them.
//
//   cadhost [--module FILE.arx]... [--answers FILE [--strict-answers]] [--open FILE.dxf] [--save FILE.dxf]
//           SCRIPT.lsp
//
// --open loads the drawing before the modules; --save writes it after the script (the script may be
// left out when --open or --save is given); a drawing that fails to load or save fails the run.
//
// --answers: what the user answers (prompts, boxes, dialogs); answers left unused at the end are
// reported on standard error; with --strict-answers they, and requests that found no answer, fail.
//
// Exit codes: 0 success, 1 a module or the script failed (or answers under --strict-answers),
// 2 bad command line.
#include "cadhost/answers.h"
#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/dxf.h"
#include "cadhost/filedialogs.h"
#include "cadhost/lisp.h"
#include "cadhost/script.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
    std::vector<std::string> modules;
    std::string script;
    std::string answers;
    bool strictAnswers = false;
    std::string openDxf;  // --open
    std::string saveDxf;  // --save
};

// ---- drawing options: --open FILE.dxf, --save FILE.dxf ------------------------------------------

// Takes a drawing option at argv[i] (and its value). false when argv[i] is no drawing option.
bool parse_drawing_option(int argc, char** argv, int& i, Options& o, bool* bad)
{
    std::string a = argv[i];
    if (a != "--open" && a != "--save") return false;
    if (i + 1 >= argc) {
        *bad = true;
        return true;
    }
    (a == "--open" ? o.openDxf : o.saveDxf) = argv[++i];
    return true;
}

bool open_drawing(const Options& o)
{
    if (o.openDxf.empty()) return true;
    std::string error;
    if (cadhost::load_dxf(o.openDxf, &error)) return true;
    std::fprintf(stderr, "cadhost: %s: %s\n", o.openDxf.c_str(), error.c_str());
    return false;
}

bool save_drawing(const Options& o)
{
    if (o.saveDxf.empty()) return true;
    std::string error;
    if (cadhost::save_dxf(o.saveDxf, &error)) return true;
    std::fprintf(stderr, "cadhost: %s: %s\n", o.saveDxf.c_str(), error.c_str());
    return false;
}

// ---- end of drawing options -----------------------------------------------------------------------

void usage()
{
    std::fprintf(stderr, "usage: cadhost [--module FILE.arx]... [--answers FILE [--strict-answers]] [--open FILE.dxf] [--save FILE.dxf] SCRIPT.lsp\n");
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool bad = false;
        if (parse_drawing_option(argc, argv, i, o, &bad)) {
            if (bad) return false;
        } else if (a == "--module") {
            if (i + 1 >= argc) return false;
            o.modules.push_back(argv[++i]);
        } else if (a == "--answers") {
            if (i + 1 >= argc) return false;
            o.answers = argv[++i];
        } else if (a == "--strict-answers") {
            o.strictAnswers = true;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "cadhost: unknown option %s\n", a.c_str());
            return false;
        } else if (o.script.empty()) {
            o.script = a;
        } else {
            return false;
        }
    }
    return !o.script.empty() || !o.openDxf.empty() || !o.saveDxf.empty();
}

std::string folder_of(const std::string& p)
{
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

// Reports answers that no request consumed; false when that (or an unanswered request) must fail.
bool check_answers(const Options& o)
{
    if (o.answers.empty()) return true;
    std::vector<std::string> left = cadhost::leftover_answers();
    for (const std::string& l : left) std::fprintf(stderr, "cadhost: unused answer %s\n", l.c_str());
    int missing = cadhost::unanswered_requests();
    if (missing > 0) std::fprintf(stderr, "cadhost: %d request(s) found no answer\n", missing);
    cadhost::clear_answers();
    return !o.strictAnswers || (left.empty() && missing == 0);
}

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (!parse(argc, argv, opt)) {
        usage();
        return 2;
    }
    cadhost::define_getfiled_function();
    if (!open_drawing(opt)) return 1;
    for (const std::string& m : opt.modules) {
        cadhost::add_module_path(folder_of(m));
        std::string error;
        if (!cadhost::load_module(m, &error)) {
            std::fprintf(stderr, "cadhost: %s\n", error.c_str());
            cadhost::unload_all_modules();
            return 1;
        }
    }
    // Answers after the modules: canned AutoLISP answers take the place of companion functions.
    if (!opt.answers.empty()) {
        std::string error;
        if (!cadhost::load_answers_file(opt.answers, &error)) {
            std::fprintf(stderr, "cadhost: %s\n", error.c_str());
            cadhost::unload_all_modules();
            return 1;
        }
    }
    cadhost::ScriptResult r;
    if (!opt.script.empty()) {
        r = cadhost::run_script_file(opt.script);
        cadhost::print("\n");
    }
    bool saved = save_drawing(opt);
    cadhost::unload_all_modules();
    cadhost::clear_symbols();
    bool answersOk = check_answers(opt);
    if (!r.ok) {
        std::fprintf(stderr, "cadhost: %s\n", r.describe(opt.script).c_str());
        return 1;
    }
    return answersOk && saved ? 0 : 1;
}
