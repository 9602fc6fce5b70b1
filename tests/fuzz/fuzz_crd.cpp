// The own coordinate file, both layouts and the sorting of older alphanumeric files: a file is
// opened through CrdFile as the module opens it, walked, searched and written to.
#include "cadhost/console.h"
#include "coordfiles/crd_file.h"
#include "fuzz_crd_walk.h"
#include "fuzz_input.h"

using fuzz::check_point;
using fuzz::walk;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cadhost::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::write_input("points.crd", data, size);
    CrdFile file;
    if (file.Open(path.c_str(), 0, -1)) {
        // Records are at least 56 bytes long; every item of a range walks each record at most
        // once, so a walk yields at most that many points per item.
        const size_t limit = size / 56 + 2;
        walk(file, nullptr, limit);
        walk(file, "1-40,A-Z", 2 * limit);
        walk(file, "40-1", limit);
        CrdPoint p;
        for (const char* name : {"1", "12", "0", "99999", "B_1", ""})
            for (int direction : {-1, 0, 1}) {
                if (file.FindPoint(name, &p, 1, direction)) check_point(p);
            }
        file.CountPoints(nullptr);
        p.Set(1.0, 2.0, 3.0, "5", "NEW/point", "");
        file.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr);
        walk(file, nullptr, limit + 1);
    } else if (!crd_error_text(file.GetErrorCode())) {
        __builtin_trap();
    }
    cadhost::clear_transcript();
    return 0;
}
