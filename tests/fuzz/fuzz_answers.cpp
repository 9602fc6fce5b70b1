// The answers file of the host: load_answers_file over any file.
#include "cadhost/answers.h"
#include "cadhost/console.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cadhost::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::write_input("answers.txt", data, size);
    std::string error;
    // A refused file is a normal result, but it must come with a text in error; a refusal without
    // one traps.
    if (!cadhost::load_answers_file(path, &error) && error.empty()) __builtin_trap();
    cadhost::leftover_answers();
    // One process runs many inputs, so answers must not carry over into the next.
    cadhost::clear_answers();
    cadhost::clear_transcript();
    return 0;
}
