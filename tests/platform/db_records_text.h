// A text of every record of the current drawing, for tests that compare two ways of making one.
#pragma once
#include "../../platform/lib/db/drawing.h"

#include <cstdio>
#include <cstring>
#include <string>

// Every record of the drawing with its groups (numbers as their bytes), then the entity sequence.
inline std::string drawing_records()
{
    const cadhost::db::Drawing& d = cadhost::db::drawing();
    std::string s;
    char line[160];
    for (uint64_t h : d.handles()) {
        const cadhost::db::Record* r = d.find(h);
        std::snprintf(line, sizeof line, "%llx %s owner %llx parent %llx%s\n", static_cast<unsigned long long>(h),
                      r->type.c_str(), static_cast<unsigned long long>(r->owner),
                      static_cast<unsigned long long>(r->parent()), r->erased ? " erased" : "");
        s += line;
        for (const cadhost::db::Group& g : r->data) {
            unsigned long long bits[3];
            std::memcpy(bits, g.pt, sizeof bits);
            std::snprintf(line, sizeof line, "  %d %llx %llx %llx ", g.code, bits[0], bits[1], bits[2]);
            s += line + g.text.str() + "\n";
        }
    }
    for (uint64_t h : d.sequence) s += std::to_string(h) + " ";
    return s;
}
