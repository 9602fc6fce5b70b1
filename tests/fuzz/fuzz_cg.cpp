// C&G coordinate files on the ISAM handler: the input holds a data file and its index file, which
// are opened through CrdFile as the module opens them, walked, searched and written to.
//   byte 0      bit 0: alphanumeric family (".cgc" with ".cgi"), else numeric (".crd" with ".idx")
//   bytes 1-4   length n of the data file (little-endian, cut to what follows)
//   then        n bytes of the data file, the rest the index file
#include "cadhost/console.h"
#include "coordfiles/crd_file.h"
#include "fuzz_crd_walk.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cadhost::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    const bool alpha = data[0] & 1;
    size_t n = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8 | static_cast<size_t>(data[3]) << 16 |
               static_cast<size_t>(data[4]) << 24;
    const uint8_t* rest = data + 5;
    const size_t restSize = size - 5;
    if (n > restSize) n = restSize;
    const std::string path = fuzz::write_input(alpha ? "points.cgc" : "points.crd", rest, n);
    fuzz::write_input(alpha ? "points.cgi" : "points.idx", rest + n, restSize - n);
    // Every record takes at least one byte of the data file.
    static const char* const names[6] = {"1", "12", "0", "65535", "B1", ""};
    fuzz::open_and_exercise(path.c_str(), n + 2, names, "CURB/new point");
    cadhost::clear_transcript();
    return 0;
}
