// The text TIN reader: the input after a header line (padded to one read piece), loaded into an
// empty TIN and into one that holds a triangle; what was loaded is written again.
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
    std::string text = fuzz::padded_first_line("#Quenlor DTM $Revision: 1.28.4.1 $");
    text.append(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::write_input("surface.tin", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    fuzz::load_and_rewrite(path, 0, 0);
    fuzz::load_and_rewrite(path, 1, 1);
    cadhost::clear_transcript();
    return 0;
}
