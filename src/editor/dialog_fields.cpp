// Bounded and checked reads of tile values for the Edit dialog's sub-dialogs.
//
// State: none.
#include "editor/dialog_fields.h"

#include "dialogs/ez_dialog.h"
#include "util/cstring_helpers.h"
#include "util/message_box.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// A tile that yields no buffer reads as an empty text.
std::string tile_text(EZDialog* d, const char* key)
{
    qlString value;
    d->GetTileString(key, &value);
    return value.buffer ? value.buffer : "";
}

std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    // The length runs from the first to the last character that is not blank: "  12 " has them at
    // 2 and 3, so two characters are taken.
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

void say_not_a_number(const char* field, const std::string& text)
{
    message_box(("The " + std::string(field) + " is not a number: \"" + text + "\".").c_str());
}

}  // namespace

int read_text_field(EZDialog* d, const char* key, char* out, size_t outSize, const char* field)
{
    const std::string text = tile_text(d, key);
    // The terminator needs one byte, so a size of 256 accepts 255 characters and refuses 256.
    if (text.size() >= outSize) {
        message_box(("The " + std::string(field) + " is longer than " + std::to_string(outSize - 1) +
                     " characters.")
                        .c_str());
        return 0;
    }
    bounded_copy(out, outSize, text.c_str());
    return 1;
}

int read_real_field(EZDialog* d, const char* key, double* out, const char* field)
{
    const std::string raw = tile_text(d, key), text = trimmed(raw);
    if (text.empty()) {
        *out = 0.0;
        return 1;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "1.5x" fails at the x. The finite test is needed because
    // strtod also accepts "inf" and "nan".
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) {
        say_not_a_number(field, raw);
        return 0;
    }
    *out = v;
    return 1;
}

int read_int_field(EZDialog* d, const char* key, int* out, const char* field)
{
    const std::string raw = tile_text(d, key), text = trimmed(raw);
    char* end = nullptr;
    errno = 0;
    const long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    // For an empty text end is still null, so the empty test must come before *end is read. Unlike
    // a real field, an empty one is refused here. The range test matters where long is wider than
    // int.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
        say_not_a_number(field, raw);
        return 0;
    }
    *out = static_cast<int>(v);
    return 1;
}
