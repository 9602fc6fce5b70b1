// cadhost: loads modules, runs an AutoLISP script against them, unloads them. `cadhost --help`
// lists the options and exit codes.
//
// --save writes the drawing only when the script ran to its end without an error (and the answers
// did not fail); otherwise the file named is left as it was and the run says that nothing was saved.
#include "cadhost/answers.h"
#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/dxf.h"
#include "cadhost/filedialogs.h"
#include "cadhost/lisp.h"
#include "cadhost/painter.h"
#include "cadhost/screen.h"
#include "cadhost/script.h"
#include "heap_prefault.h"
#include "huge_page_heap.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kVersion = "cadhost 1.0";

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Options {
    std::vector<std::string> modules;
    std::string script;
    std::string answers;
    bool strictAnswers = false;
    bool quiet = false;
    bool showReports = false;  // --show-reports
    bool help = false;
    bool version = false;
    std::string openDxf;     // --open
    std::string saveDxf;     // --save
    std::string transcript;  // --transcript
    std::string pictures;    // --dialog-pictures
    bool gui = false;        // --gui
};

const char* kHelp =
    "usage: cadhost [OPTION]... [SCRIPT.lsp]\n"
    "Loads the modules, runs the AutoLISP script against them and unloads them.\n"
    "\n"
    "  --module FILE.arx    load a module (repeatable, loaded in order)\n"
    "  --answers FILE       what the user answers to prompts, message boxes, file dialogs and\n"
    "                       dialogs, one event per line (grammar: platform/include/cadhost/answers.h)\n"
    "  --strict-answers     answers left unused or requests without an answer fail the run\n"
    "  --open FILE.dxf      load this drawing before the modules\n"
    "  --save FILE.dxf      save the drawing after the script; only when the script ran to its end\n"
    "                       without an error, else nothing is written\n"
    "  --quiet              leave the echo of commands off standard output\n"
    "  --transcript FILE    write the whole command line (command echo included) to FILE\n"
    "  --show-reports       the report viewer prints each report's text, not only its path\n"
    "                       (as it does when standard output is a terminal)\n"
    "  --dialog-pictures DIR  write every dialog shown as PNG into DIR (NNN-TITLE.png), again\n"
    "                       whenever it waits for a gesture looking different\n"
    "  --gui                show the dialogs as windows on the X display ($DISPLAY) and take the\n"
    "                       mouse and keys there, after the answers file's events; prompts are\n"
    "                       typed on the terminal (the default when a display is present and no\n"
    "                       answers file is given)\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "The script may be left out when --open or --save is given.\n"
    "\n"
    "Exit codes: 0 success; 1 a module, the script, the answers, or loading or saving the drawing\n"
    "failed; 2 a bad command line; N when the script stops with (exit N).\n";

// Everything printed so far goes out before a message on standard error.
void report(const std::string& message)
{
    cadhost::flush_console();
    std::fprintf(stderr, "cadhost: %s\n", message.c_str());
}

void usage()
{
    cadhost::flush_console();
    std::fprintf(stderr, "usage: cadhost [--module FILE.arx]... [--answers FILE [--strict-answers]] [--open FILE.dxf] "
                         "[--save FILE.dxf] [--quiet] [--show-reports] [--transcript FILE] [--gui] SCRIPT.lsp\n"
                         "       cadhost --help | --version\n");
}

// The option at argv[i] that takes a value, stored in its field; false when argv[i] is none.
bool parse_valued_option(int argc, char** argv, int& i, Options& o, bool* bad)
{
    const std::string a = argv[i];
    std::string* field = nullptr;
    if (a == "--open") field = &o.openDxf;
    else if (a == "--save") field = &o.saveDxf;
    else if (a == "--answers") field = &o.answers;
    else if (a == "--transcript") field = &o.transcript;
    else if (a == "--dialog-pictures") field = &o.pictures;
    else if (a != "--module") return false;
    if (i + 1 >= argc) {
        *bad = true;
        return true;
    }
    if (field) *field = argv[++i];
    else o.modules.push_back(argv[++i]);
    return true;
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        bool bad = false;
        if (parse_valued_option(argc, argv, i, o, &bad)) {
            if (bad) return false;
        } else if (a == "--strict-answers") {
            o.strictAnswers = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--gui") {
            o.gui = true;
        } else if (a == "--show-reports") {
            o.showReports = true;
        } else if (a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a.size() > 1 && a[0] == '-') {
            report("unknown option " + a);
            return false;
        } else if (o.script.empty()) {
            o.script = a;
        } else {
            return false;
        }
    }
    return o.help || o.version || !o.script.empty() || !o.openDxf.empty() || !o.saveDxf.empty();
}

std::string folder_of(const std::string& p)
{
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

// Why the script cannot be run, or "" when it can be read.
std::string script_problem(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "cannot read the script file: it is a folder";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string("cannot read the script file: ") + std::strerror(errno);
    return "";
}

// The module that defines a function a script may call, for the hint of an unknown function.
struct KnownModule {
    const char* file;
    std::vector<const char*> functions;
};
const KnownModule kKnownModules[] = {
    {"tarnex.arx", {"vx:tarnex", "vx:lookup_tqx", "vx:tnx_inspector"}},
    {"companions.arx",
     {"vx:moltutil", "vx:companion_log", "vx:crd_reactor", "vx:set_reaction", "vx:set_pointsnap", "vx:gisutil",
      "vx:pond_util", "vx:pointgroupmanager", "vx:openhelp", "vx:crdedit", "vx:cogoutil", "vx:tplmake", "vx:mtedit",
      "vx:gis_smart_prompting", "vx:molt_convert_ldd_fld"}},
};

// The script's error, with the missing --module named when a known module defines the function.
std::string describe_failure(const cadhost::ScriptResult& r, const std::string& script)
{
    std::string text = r.describe(script);
    const std::string unknown = "unknown function ";
    if (r.message.rfind(unknown, 0) != 0) return text;
    const std::string name = r.message.substr(unknown.size());
    for (const KnownModule& m : kKnownModules)
        for (const char* f : m.functions)
            if (strcasecmp(f, name.c_str()) == 0)
                return text + " (defined by " + m.file + ": add --module " + m.file + ")";
    return text;
}

// Reports answers that no request consumed; false when that (or an unanswered request) must fail.
bool check_answers(const Options& o)
{
    if (o.answers.empty()) return true;
    std::vector<std::string> left = cadhost::leftover_answers();
    for (const std::string& l : left) report("unused answer " + l);
    int missing = cadhost::unanswered_requests();
    if (missing > 0) report(std::to_string(missing) + " request(s) found no answer");
    int failed = cadhost::script_failures();
    if (failed > 0) report(std::to_string(failed) + " gesture(s) of the answers failed");
    cadhost::clear_answers();
    return failed == 0 && (!o.strictAnswers || (left.empty() && missing == 0));
}

bool open_drawing(const Options& o)
{
    if (o.openDxf.empty()) return true;
    std::string error;
    if (cadhost::load_dxf(o.openDxf, &error)) return true;
    report(o.openDxf + ": " + error);
    return false;
}

// Saves when the run succeeded; a failed run leaves the file alone and says so.
bool save_drawing(const Options& o, bool runOk)
{
    if (o.saveDxf.empty()) return true;
    if (!runOk) {
        report("nothing saved: the run failed, " + o.saveDxf + " is left as it was");
        return false;
    }
    std::string error;
    if (cadhost::save_dxf(o.saveDxf, &error)) return true;
    report(o.saveDxf + ": " + error);
    return false;
}

bool load_modules(const Options& o)
{
    for (const std::string& m : o.modules) {
        cadhost::add_module_path(folder_of(m));
        std::string error;
        if (!cadhost::load_module(m, &error)) {
            report(error);
            return false;
        }
    }
    // Answers after the modules: canned AutoLISP answers take the place of companion functions.
    if (o.answers.empty()) return true;
    std::string error;
    if (cadhost::load_answers_file(o.answers, &error)) return true;
    report(error);
    return false;
}

// Opens the display for --gui (a failure ends the run), or when one is present and no answers
// file is given (a failure leaves the run without a screen).
bool set_up_screen(const Options& o)
{
    const char* display = std::getenv("DISPLAY");
    if (!o.gui && (!o.answers.empty() || !display || !*display)) return true;
    std::string error;
    if (cadhost::open_screen(nullptr, &error) || !o.gui) return true;
    report(error);
    return false;
}

// Sets up the command line; false when the transcript file cannot be written.
bool set_up_console(const Options& o)
{
    cadhost::set_quiet(o.quiet);
    if (o.showReports) setenv("CADHOST_SHOW_REPORTS", "1", 1);  // read by the report viewer stand-in
    std::string error;
    if (!o.pictures.empty() && !cadhost::set_dialog_picture_folder(o.pictures, &error)) {
        report(error);
        return false;
    }
    if (!set_up_screen(o)) return false;
    if (o.transcript.empty()) return true;
    if (cadhost::open_transcript_file(o.transcript, &error)) return true;
    report(o.transcript + ": " + error);
    return false;
}

int run(const Options& opt)
{
    if (!opt.script.empty()) {
        std::string problem = script_problem(opt.script);
        if (!problem.empty()) {
            report(opt.script + ": " + problem);
            if (!opt.saveDxf.empty()) report("nothing saved");
            return kExitFailed;
        }
    }
    cadhost::define_getfiled_function();
    if (!open_drawing(opt)) return kExitFailed;
    if (!load_modules(opt)) {
        cadhost::unload_all_modules();
        return kExitFailed;
    }
    cadhost::ScriptResult r;
    r.ok = true;
    if (!opt.script.empty()) {
        r = cadhost::run_script_file(opt.script);
        cadhost::print("\n");
    }
    if (!r.ok) report(describe_failure(r, opt.script));
    bool answersOk = check_answers(opt);
    bool saved = save_drawing(opt, r.ok && answersOk);
    cadhost::unload_all_modules();
    cadhost::clear_symbols();
    if (r.exitStatus > 0) return r.exitStatus;
    return (r.ok && answersOk && saved) ? kExitOk : kExitFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (!parse(argc, argv, opt)) {
        usage();
        return kExitUsage;
    }
    if (opt.help || opt.version) {
        std::fputs(opt.help ? kHelp : kVersion, stdout);
        if (!opt.help) std::fputs("\n", stdout);
        return kExitOk;
    }
    restart_with_huge_page_heap(argv);
    start_heap_prefault();
    cadhost::flush_console_on_crash();
    if (!set_up_console(opt)) return kExitFailed;
    int status = run(opt);
    stop_heap_prefault();
    cadhost::close_screen();
    cadhost::flush_console();
    cadhost::open_transcript_file("", nullptr);
    return status;
}
