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

}  // namespace fuzz
