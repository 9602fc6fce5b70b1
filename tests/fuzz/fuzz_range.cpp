// The range texts: the input is split at its first two line feeds into a name and two ranges.
#include "coordfiles/crd_range.h"
#include "util/qlstring.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <cstdio>
#include <cstdlib>

namespace {

// The next line of the input (without its line feed); the rest stays in text.
std::string take_line(std::string& text)
{
    size_t lf = text.find('\n');
    std::string line = text.substr(0, lf);
    text = lf == std::string::npos ? std::string() : text.substr(lf + 1);
    return line;
}

void walk_items(const char* text)
{
    char first[kRangeBoundSize], last[kRangeBoundSize];
    const char* next = text;
    for (size_t n = 0; n <= std::strlen(text) + 1; ++n) {
        if (!range_next_item(next, first, last, nullptr, &next)) return;
        if (strnlen(first, sizeof first) >= sizeof first || strnlen(last, sizeof last) >= sizeof last)
            __builtin_trap();
    }
    __builtin_trap();  // more items than characters: the walk does not advance
}

// The names of text cut at its commas give the same text added one by one to start and built
// at once from start.
void compare_built_texts(const std::string& start, const std::string& text)
{
    qlString byName(start.c_str());
    RangeTextBuilder atOnce(start.c_str());
    size_t at = 0;
    for (int count = 0; at <= text.size() && count < 64; ++count) {
        size_t end = std::min(text.find(',', at), text.size());
        std::string name = text.substr(at, end - at);
        range_append_name(&byName, name.c_str());
        atOnce.Add(name.c_str());
        at = end + 1;
    }
    if (std::strcmp(byName.buffer, atOnce.Text()) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // the module's texts end at their first NUL
    std::string name = take_line(text);
    std::string range1 = take_line(text);
    std::string range2 = text;

    point_in_range(name.c_str(), range1.c_str());
    ranges_overlap(range1.c_str(), range2.c_str());
    walk_items(range1.c_str());

    qlString built(range1.c_str());
    range_append_name(&built, name.c_str());
    char* end = nullptr;
    long number = std::strtol(name.c_str(), &end, 10);
    range_add_number(&built, number);
    // Every number added to a compact range lies in it afterwards.
    qlString compact;
    std::vector<long> added;
    for (const char* p = range2.c_str(); *p && added.size() < 32;) {
        long n = std::strtol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        p = end;
        if (n < 0 || n > 999999) continue;
        range_add_number(&compact, n);
        added.push_back(n);
    }
    for (long n : added) {
        char numberText[32];
        std::snprintf(numberText, sizeof numberText, "%ld", n);
        if (!point_in_range(numberText, compact.buffer)) __builtin_trap();
    }

    compare_built_texts("", range2);
    compare_built_texts(range1, range2);

    range_push_item(&built, name.c_str(), range2.c_str(), 1);
    range_push_item(&built, range2.c_str(), name.c_str(), 0);
    char safe[kRangeBoundSize];
    range_safe_name(safe, name.c_str());
    return 0;
}
