// The own coordinate file, both layouts and the sorting of older alphanumeric files: a file is
// opened through CrdFile as the module opens it, walked, searched and written to.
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
    std::string path = fuzz::write_input("points.crd", data, size);
    // Records are at least 56 bytes long; every item of a range walks each record at most once,
    // so a walk yields at most that many points per item.
    static const char* const names[6] = {"1", "12", "0", "99999", "B_1", ""};
    fuzz::open_and_exercise(path.c_str(), size / 56 + 2, names, "NEW/point");
    cadhost::clear_transcript();
    return 0;
}
