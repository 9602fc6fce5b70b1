// The fault-line reader: the input after a '#' line (padded to one read piece), each line pair an
// edge, with the triangles of the structure analysis.
#include "cadhost/console.h"
#include "fuzz_input.h"
#include "fuzz_tin.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cadhost::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text = fuzz::padded_first_line("# faults");
    text.append(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::write_input("faults.flt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    fuzz::load_and_rewrite(path, 1, 0);
    cadhost::clear_transcript();
    return 0;
}
