// The host's DXF reader: load_dxf over any file, then the block reader over the same file; what
// was loaded must save again.
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dxf.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cadhost::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::write_input("drawing.dxf", data, size);
    std::string error;
    cadhost::reset_drawing();
    if (cadhost::load_dxf(path, &error)) {
        if (!cadhost::save_dxf(fuzz::temp_folder() + "/saved.dxf", &error)) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();  // a failure without a message
    }
    cadhost::reset_drawing();
    error.clear();
    if (!cadhost::insert_dxf_as_block(path, "FUZZ", &error) && error.empty()) __builtin_trap();
    cadhost::reset_drawing();
    cadhost::clear_transcript();
    return 0;
}
