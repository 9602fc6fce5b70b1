// What the user types, read the way the command line reads it.
#include "typed_input.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace cadhost {

// Reads typed text as numbers and points, and copies text into buffers of fixed size. A point is
// split at its commas and each part goes through the number parser, so blanks and number forms are
// treated alike in both.
bool parse_real_text(const std::string& text, double& value)
{
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return false;
    std::string t = text.substr(b, e - b + 1);
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    // Some text must be used and none left over: "12abc" stops at the a and fails, though value
    // already holds 12.
    return end != t.c_str() && *end == '\0';
}

bool parse_point_text(const std::string& text, ads_point p)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() < 2 || parts.size() > 3) return false;
    double v[3] = {0, 0, 0};
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parse_real_text(parts[i], v[i])) return false;
    // Written only after each part has parsed, so a failure such as "1,,2" leaves the caller's
    // point as it was.
    p[X] = v[0];
    p[Y] = v[1];
    p[Z] = v[2];
    return true;
}

bool copy_bounded(char* buffer, size_t size, const std::string& text)
{
    if (!buffer || size == 0) return text.empty();
    // One place is kept for the terminator: "hello" with size 4 stores "hel" and returns false.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n == text.size();
}

}  // namespace cadhost
