// Fuzz targets of the TIN readers: loading a file and writing what was loaded.
#pragma once
#include "fuzz_input.h"
#include "tin/mt_tin.h"

#include <cstdio>
#include <string>

namespace fuzz {

// The text as a first line that fills one read piece of the TIN reader (254 characters).
inline std::string padded_first_line(const char* text)
{
    std::string line = text;
    line.resize(253, ' ');
    return line + "\n";
}

// LoadTinFile (buildTriangles) into a new TIN (holding one triangle first when seeded), then the
// TIN written in every form and the text form read back.
inline void load_and_rewrite(const std::string& path, int buildTriangles, int seeded)
{
    MtTIN tin;
    tin.quiet = 1;
    if (seeded) {
        const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
        tin.AddTriangleXYZ(a, b, c, 1);
    }
    tin.LoadTinFile(path.c_str(), buildTriangles);
    for (int format = 0; format <= 2; ++format) {
        const std::string out = temp_folder() + "/written" + std::to_string(format) + ".tin";
        FILE* f = std::fopen(out.c_str(), format == 0 ? "w" : "wb");
        if (!f) __builtin_trap();
        tin.Write(f, format, 0, 0);
        std::fclose(f);
        MtTIN back;
        back.quiet = 1;
        back.LoadTinFile(out.c_str(), 0);
    }
}

}  // namespace fuzz
