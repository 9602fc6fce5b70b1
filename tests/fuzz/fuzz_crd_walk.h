// Checks shared by the coordinate-file fuzz targets: every point read keeps its terminators and
// every walk ends.
#pragma once
#include "coordfiles/crd_file.h"

#include <cstddef>
#include <cstring>

namespace fuzz {

inline void check_point(const CrdPoint& p)
{
    if (strnlen(p.name, sizeof p.name) >= sizeof p.name) __builtin_trap();
    if (strnlen(p.description, sizeof p.description) >= sizeof p.description) __builtin_trap();
}

// Walks range and traps when the walk does not end.
inline void walk(CrdFile& file, const char* range, size_t limit)
{
    file.SetRange(range);
    CrdPoint p;
    for (size_t n = 0; file.Next(&p); ++n) {
        check_point(p);
        if (n > limit) __builtin_trap();
    }
}

// Opens path as the module does, then walks, searches and writes with walks of at most limit
// points per range item; a refused file must have a text for its error.
inline void open_and_exercise(const char* path, size_t limit, const char* const names[6], const char* newDesc)
{
    CrdFile file;
    if (!file.Open(path, 0, -1)) {
        if (!crd_error_text(file.GetErrorCode())) __builtin_trap();
        return;
    }
    walk(file, nullptr, limit);
    walk(file, "1-40,A-Z", 2 * limit);
    walk(file, "40-1", limit);
    CrdPoint p;
    for (int i = 0; i < 6; ++i)
        for (int direction : {-1, 0, 1}) {
            if (file.FindPoint(names[i], &p, 1, direction)) check_point(p);
        }
    file.CountPoints(nullptr);
    p.Set(1.0, 2.0, 3.0, "5", newDesc, "");
    file.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr);
    walk(file, nullptr, limit + 1);
}

}  // namespace fuzz
