// Shared pieces of the TIN file readers and writers: the header text, the number maps and the
// fixed-point formatting of the text form.
#pragma once

#include "tin/mt_list_long_ex.h"

#include <charconv>
#include <cstdint>

inline constexpr const char* kTinRevision = "$Revision: 1.28.4.1 $";
inline constexpr const char* kTinHeaderFormat = "#Quenlor DTM %s\n";

// The map entry of a file number; 0 for a number outside the map.
inline int mapEntry(MtListLongEx& map, long long number)
{
    if (number < 1 || number > map.count) return 0;
    return map.Get(static_cast<int>(number));
}

// sign(n) x the entry of |n|: a signed edge number of a file as a signed edge handle. Entries
// that are not handles (0, and -1 for an edge refused by AddEdge) give 0.
inline int mapSigned(MtListLongEx& map, long long n)
{
    const int entry = mapEntry(map, n < 0 ? -n : n);
    if (entry <= 0) return 0;
    return n < 0 ? -entry : entry;
}

// Writes v as "%.8f" would; returns the end.
inline char* putFixed8(char* p, char* end, double v) { return std::to_chars(p, end, v, std::chars_format::fixed, 8).ptr; }

inline char* putInt(char* p, char* end, long long v) { return std::to_chars(p, end, v).ptr; }
