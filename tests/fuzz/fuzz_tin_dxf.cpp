// The DXF face reader: 3DFACE and LAYER records of any ASCII DXF, with the structure analysis.
#include "cadhost/console.h"
#include "fuzz_input.h"
#include "tin/mt_tin.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cadhost::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::write_input("faces.dxf", data, size);
    MtTIN tin;
    tin.quiet = 1;
    tin.LoadDxf(path.c_str(), 1);
    tin.LoadDxf(path.c_str(), 1);  // a second load adds to the first
    cadhost::clear_transcript();
    return 0;
}
