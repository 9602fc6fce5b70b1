// A temporary folder per test and small helpers for coordinate-file tests.
#pragma once
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "coordfiles/crd_file.h"
#include "common/test_folder.h"
#include "common/transcript.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <vector>

// Each test gets its own folder and starts with an empty transcript and symbol table. The format
// override, caller format and symbols outlive a test, so TearDown puts them back; a derived
// fixture must call both base methods.
class CrdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_symbols();
        dir = fresh_test_folder("tarnex_crd_");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        crd_clear_new_format_override();
        crd_set_caller_format(1);
        cadhost::clear_symbols();
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::vector<std::string> files() const
    {
        // Directory iteration has no fixed order, so the names are sorted before a test compares
        // them.
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::filesystem::path dir;
};

inline CrdPoint make_point(const char* name, double x, double y, double z, const char* desc)
{
    CrdPoint p;
    p.Set(x, y, z, name, desc, "");
    return p;
}

// Names of the points a walk over range yields (null = all points).
inline std::vector<std::string> walk_names(CrdList& list, const char* range)
{
    // The cap of 100000 names ends a walk that would loop, so the test fails on its result instead
    // of hanging. The range stays set on the list afterwards.
    std::vector<std::string> names;
    list.SetRange(range);
    CrdPoint p;
    while (list.Next(&p) && names.size() < 100000) names.push_back(p.name);
    return names;
}

inline std::vector<unsigned char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Shifts the bytes in from the highest down, so the value does not depend on the host's byte
// order. The index is unchecked: offset + 8 must not exceed b.size().
inline double le_double_at(const std::vector<unsigned char>& b, size_t offset)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[offset + static_cast<size_t>(i)];
    double d;
    memcpy(&d, &v, sizeof d);
    return d;
}

// Stops at a zero byte or after width bytes; one of the two must come before the end of b. Bytes
// '7', 0 give "7", and the caller steps over 2.
inline std::string text_at(const std::vector<unsigned char>& b, size_t offset, size_t width)
{
    std::string s;
    for (size_t i = 0; i < width && b[offset + i]; ++i) s.push_back(static_cast<char>(b[offset + i]));
    return s;
}
