// Helpers on C strings: bounded copy, trimming, ASCII case, numeric-aware order, numbers in
// text and the display form of paths.
#include "util/cstring_helpers.h"

#include "util/qlstring.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Capacity of the working buffers of shorten_path (one path).
constexpr size_t kPathWork = 260;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int sign_of(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

template <typename T>
int compare_values(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The number at the start of text, saturated instead of overflowing.
long leading_integer(const char* text)
{
    int saved = errno;
    long v = std::strtol(text, nullptr, 10);
    errno = saved;
    return v;
}

// Length of the digit run at a when b starts with the same digits and its run ends there too; else 0.
size_t same_digit_run(const char* a, const char* b)
{
    size_t n = 0;
    while (is_digit(a[n]) && a[n] == b[n]) ++n;
    return is_digit(a[n]) || is_digit(b[n]) ? 0 : n;
}

// The order of the integers at a and b (each begins with a digit) as leading_integer reads them:
// by their digits while both are short of the saturation of a long.
int compare_integers_at(const char* a, const char* b)
{
    constexpr size_t kExactDigits = 18;
    const char* da = a;
    const char* db = b;
    while (*da == '0') ++da;
    while (*db == '0') ++db;
    size_t na = 0, nb = 0;
    while (is_digit(da[na])) ++na;
    while (is_digit(db[nb])) ++nb;
    if (na > kExactDigits || nb > kExactDigits) return compare_values(leading_integer(a), leading_integer(b));
    if (na != nb) return na < nb ? -1 : 1;
    return sign_of(std::memcmp(da, db, na));
}

// Length of a plain number (1 to 18 digits, no leading zero but "0" itself), else 0.
size_t plain_number_length(const char* s)
{
    size_t n = 0;
    while (is_digit(s[n])) ++n;
    if (s[n] || n == 0 || n > 18 || (s[0] == '0' && n > 1)) return 0;
    return n;
}

double leading_real(const char* text) { return std::strtod(text, nullptr); }

// Length of a decimal number at text: [sign] digits [. digits] [e [sign] digits], or 0.
size_t decimal_number_length(const char* text)
{
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    size_t digits = 0;
    while (is_digit(text[i])) ++i, ++digits;
    if (text[i] == '.') {
        ++i;
        while (is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (text[i] == 'e' || text[i] == 'E') {
        size_t j = i + 1;
        if (text[j] == '+' || text[j] == '-') ++j;
        if (is_digit(text[j])) {
            while (is_digit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

int count_decimals(const char* number, size_t len)
{
    const char* point = static_cast<const char*>(std::memchr(number, '.', len));
    if (!point) return 0;
    int n = 0;
    for (const char* p = point + 1; p < number + len && is_digit(*p); ++p) ++n;
    return n;
}

void set_text(qlString* out, const char* text, size_t len)
{
    if (!out) return;
    std::string s(text, len);
    out->Assign(s.c_str());
}

// The path as components with a capital first letter joined by '\', behind its '\' prefix.
std::string display_form(const char* path)
{
    std::string out;
    if (path[0] == '\\' && path[1] == '\\') out = "\\\\";
    else if (path[0] == '\\') out = "\\";
    std::string component;
    bool first = true;
    auto flush = [&] {
        if (component.empty()) return;
        component[0] = upper_ascii_of(component[0]);
        if (!first) out += '\\';
        out += component;
        first = false;
        component.clear();
    };
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/') flush();
        else component += lower_ascii_of(*p);
    }
    flush();
    if (out.size() > kPathWork - 1) out.resize(kPathWork - 1);
    return out;
}

}  // namespace

int bounded_copy(char* dest, size_t destSize, const char* src)
{
    if (!dest || destSize == 0) return src == nullptr || *src == '\0';
    if (!src) src = "";
    size_t len = strnlen(src, destSize);
    bool fits = len < destSize;
    if (!fits) len = destSize - 1;
    std::memmove(dest, src, len);
    dest[len] = '\0';
    return fits ? 1 : 0;
}

char* replace_strdup(char* old, const char* src)
{
    std::free(old);
    const char* text = src ? src : "";
    size_t len = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(len + 1));
    if (copy) std::memcpy(copy, text, len + 1);
    return copy;
}

void trim_string(char* s, int mode, int* nLeading, int* newLength)
{
    if (!s || !*s) return;
    size_t skip = 0;
    while (s[skip] == ' ' || (mode == 1 && s[skip] == '\t')) ++skip;
    size_t len = std::strlen(s);
    if (skip > 0) {
        std::memmove(s, s + skip, len - skip + 1);
        len -= skip;
    }
    if (nLeading) *nLeading = static_cast<int>(skip);
    auto trailing = [mode](char c) {
        return c == ' ' || c == '\r' || c == '\n' || (mode == 1 && c == '\t');
    };
    while (len > 0 && trailing(s[len - 1])) --len;
    s[len] = '\0';
    if (newLength) *newLength = static_cast<int>(len);
}

void trim_qlstring(qlString* s)
{
    if (!s) return;
    qlString copy(*s);
    trim_string(copy.buffer, 0, nullptr, nullptr);
    *s = copy;
}

void upper_qlstring(qlString* s)
{
    if (!s) return;
    qlString copy(*s);
    upper_ascii(copy.buffer);
    *s = copy;
}

void upper_ascii(char* s)
{
    if (!s) return;
    for (; *s; ++s) *s = upper_ascii_of(*s);
}

void lower_ascii(char* s)
{
    if (!s) return;
    for (; *s; ++s) *s = lower_ascii_of(*s);
}

int natural_compare(const char* a, const char* b)
{
    if (!a) a = "";
    if (!b) b = "";
    if (!*a && !*b) return 0;
    // Two plain numbers, as most point names are: the shorter is the smaller, else the digits.
    if (size_t na = plain_number_length(a)) {
        if (size_t nb = plain_number_length(b)) {
            if (na != nb) return na < nb ? -1 : 1;
            for (size_t i = 0; i < na; ++i)
                if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
            return 0;
        }
    }
    size_t common = std::min(std::strlen(a), std::strlen(b));
    // A number is read as a real when a '.' follows somewhere in either text.
    const char* lastDotA = std::strrchr(a, '.');
    const char* lastDotB = std::strrchr(b, '.');
    for (size_t i = 0; i < common; ++i) {
        if (is_digit(a[i]) && is_digit(b[i])) {
            bool real = (lastDotA && lastDotA > a + i) || (lastDotB && lastDotB > b + i);
            size_t same = real ? 0 : same_digit_run(a + i, b + i);
            if (same > 0) {
                // Equal digits: every position in them reads an equal integer.
                i += same - 1;
                continue;
            }
            int c = real ? compare_values(leading_real(a + i), leading_real(b + i)) : compare_integers_at(a + i, b + i);
            if (c != 0) return c;
            continue;  // equal numbers: the next position reads the number's tail
        }
        if (upper_ascii_of(a[i]) != upper_ascii_of(b[i])) return sign_of(strcasecmp(a + i, b + i));
    }
    return sign_of(strcasecmp(a, b));
}

double parse_number_text(const char* text, qlString* before, qlString* number, qlString* after,
                         int* decimals)
{
    set_text(before, "", 0);
    set_text(number, "", 0);
    set_text(after, "", 0);
    if (decimals) *decimals = -1;
    if (!text) return kNoValue;
    const char* digit = text;
    while (*digit && !is_digit(*digit)) ++digit;
    if (!*digit) return kNoValue;
    const char* start = digit;
    if (start > text && start[-1] == '.') --start;
    if (start > text && (start[-1] == '+' || start[-1] == '-')) --start;
    size_t used = decimal_number_length(start);
    double value = std::strtod(std::string(start, used).c_str(), nullptr);
    set_text(before, text, static_cast<size_t>(start - text));
    set_text(number, start, used);
    set_text(after, start + used, std::strlen(start + used));
    if (decimals) *decimals = count_decimals(start, used);
    return value;
}

void shorten_path(const char* path, char* out, int maxLen)
{
    if (!out || maxLen <= 0) return;
    if (!path) path = "";
    std::string shown = display_form(path);
    std::string result;
    if (static_cast<int>(shown.size()) < maxLen || maxLen < 8) {
        result = shown;
    } else {
        if (path[0] == '\\' && path[1] == '\\') result = "\\\\";
        else if (path[0] && path[1] == ':') result = std::string(1, upper_ascii_of(path[0])) + ":";
        result += "...";
        result += shown.substr(shown.size() - static_cast<size_t>(maxLen - 7));
    }
    if (result.size() == 2) result += '\\';
    bounded_copy(out, static_cast<size_t>(maxLen), result.c_str());
}

int is_alpha(int ch)
{
    if (ch < 0 && ch >= -128) ch += 256;  // a plain char above 127
    if (ch < 0 || ch > 255) return 0;
    return std::isalpha(ch);
}

int is_printable_text(const char* s)
{
    if (!s) return 1;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
        if (!((*p >= 32 && *p <= 126) || *p == '\t' || *p == '\n' || *p == '\r')) return 0;
    return 1;
}

int bounded_append(char* dest, size_t destSize, const char* src)
{
    if (!dest || destSize == 0) return 0;
    size_t used = strnlen(dest, destSize);
    if (used == destSize) {
        dest[destSize - 1] = '\0';
        return 0;
    }
    return bounded_copy(dest + used, destSize - used, src);
}

char upper_ascii_of(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char lower_ascii_of(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
