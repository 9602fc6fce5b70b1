// The script reader of cadhost: run_script_file over any file. Only the reader's own forms are
// defined, so a script can print and set symbols but call nothing else.
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/script.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cadhost::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::write_input("script.lsp", data, size);
    cadhost::ScriptResult r = cadhost::run_script_file(path);
    if (!r.ok && r.message.empty()) __builtin_trap();
    cadhost::clear_symbols();
    cadhost::clear_transcript();
    return 0;
}
