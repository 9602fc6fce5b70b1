// The points text reader of the point editor stand-in: any text in every column order shape.
#include "points_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The text is built with an explicit size, so NUL bytes inside the input reach the reader too.
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* order : {"PNEZD", "PENZD", "NEP", "DZENP"}) {
        PointsText read = read_points_text(text, order);
        std::vector<double> northings, eastings;
        for (const TextPoint& p : read.points) {
            if (p.name.empty() || p.line < 1) __builtin_trap();
            northings.push_back(p.northing);
            eastings.push_back(p.easting);
        }
        const CoordinateSpread n = spread_of(northings), e = spread_of(eastings);
        // An order that yields no points takes this path as well: any must then be false, and both
        // widths must still not be negative.
        if (n.any != !read.points.empty() || n.width < 0 || e.width < 0) __builtin_trap();
        ranges_look_swapped(n, e, e, n);
    }
    // An input shorter than 16 bytes, even an empty one, is passed whole.
    column_order_problem(text.substr(0, 16));
    return 0;
}
