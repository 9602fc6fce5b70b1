// Fuzz targets: the input written to a file of a per-process temporary folder, for readers that
// take a path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

// The folder of this process, made at the first call.
inline const std::string& temp_folder()
{
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarnex-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        static std::string made = pattern;
        std::atexit([] { std::filesystem::remove_all(made); });
        return pattern;
    }();
    return folder;
}

// Writes data into the temporary folder under name (replacing it) and gives its path.
inline std::string write_input(const char* name, const uint8_t* data, size_t size)
{
    std::string path = temp_folder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
    return path;
}

}  // namespace fuzz
