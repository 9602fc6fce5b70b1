// The grid reader and TIN from a grid: byte 0 the columns, byte 1 the rows (1 to 64 each), byte 2
// bit 0 the centre mode; the rest the node lines and notes of a grid file over a fixed extent.
#include "cadhost/console.h"
#include "fuzz_input.h"
#include "tin/mt_tin.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cadhost::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const int cols = data[0] % 64 + 1, rows = data[1] % 64 + 1;
    std::string text = "0\n0\n" + std::to_string(rows * 2.5) + "\n" + std::to_string(cols * 3.0) + "\n" +
                       std::to_string(cols) + "\n" + std::to_string(rows) + "\n";
    text.append(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string path = fuzz::write_input("surface.grd", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    MtTIN tin;
    tin.quiet = 1;
    tin.FromGrid(path.c_str(), nullptr, 1, data[2] & 1);
    cadhost::clear_transcript();
    return 0;
}
