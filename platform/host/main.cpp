// cadhost: loads modules, runs an AutoLISP script against them, unloads them.
//
//   cadhost [--module FILE.arx]... SCRIPT.lsp
//
// Exit codes: 0 success, 1 a module or the script failed, 2 bad command line.
#include "cadhost/arx.h"
#include "cadhost/console.h"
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
};

void usage()
{
    std::fprintf(stderr, "usage: cadhost [--module FILE.arx]... SCRIPT.lsp\n");
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--module") {
            if (i + 1 >= argc) return false;
            o.modules.push_back(argv[++i]);
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "cadhost: unknown option %s\n", a.c_str());
            return false;
        } else if (o.script.empty()) {
            o.script = a;
        } else {
            return false;
        }
    }
    return !o.script.empty();
}

std::string folder_of(const std::string& p)
{
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (!parse(argc, argv, opt)) {
        usage();
        return 2;
    }
    for (const std::string& m : opt.modules) {
        cadhost::add_module_path(folder_of(m));
        std::string error;
        if (!cadhost::load_module(m, &error)) {
            std::fprintf(stderr, "cadhost: %s\n", error.c_str());
            cadhost::unload_all_modules();
            return 1;
        }
    }
    cadhost::ScriptResult r = cadhost::run_script_file(opt.script);
    cadhost::print("\n");
    cadhost::unload_all_modules();
    cadhost::clear_symbols();
    if (!r.ok) {
        std::fprintf(stderr, "cadhost: %s\n", r.describe(opt.script).c_str());
        return 1;
    }
    return 0;
}
