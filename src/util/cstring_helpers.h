// Helpers on C strings held in caller-owned buffers. All text is single-byte; ASCII case
// changes touch only bytes below 128.
#pragma once
#include <cstddef>

class qlString;

// Copies src into dest of destSize bytes: at most destSize - 1 characters and always a
// terminator (nothing is written when destSize is 0). A null src copies the empty text.
// Returns 1 when the whole text fitted, 0 when it was cut. Every copy into a fixed-size text
// field goes through this helper.
int bounded_copy(char* dest, size_t destSize, const char* src);
template <size_t N>
int bounded_copy(char (&dest)[N], const char* src)
{
    return bounded_copy(dest, N, src);
}
// Appends src to the text in dest of destSize bytes, cut so that dest stays terminated within
// its size. Returns 1 when the whole of src fitted, 0 when it was cut (or dest was unterminated
// and is now terminated at its last byte). A null src appends nothing.
int bounded_append(char* dest, size_t destSize, const char* src);
template <size_t N>
int bounded_append(char (&dest)[N], const char* src)
{
    return bounded_append(dest, N, src);
}

// Frees old (may be null) and returns a malloc copy of src (the empty text for null); free().
char* replace_strdup(char* old, const char* src);

// Trims s in place. Leading: mode 1 skips blanks and tabs, other modes blanks only. Trailing:
// mode 1 removes blanks, tabs, CR and LF, other modes blanks, CR and LF. nLeading receives the
// number of leading characters removed, newLength the final length. A null or empty s is left
// alone and the outputs are not written. Outputs may be null.
void trim_string(char* s, int mode, int* nLeading, int* newLength);
void trim_qlstring(qlString* s);   // trim_string mode 0
void upper_qlstring(qlString* s);  // upper_ascii
void upper_ascii(char* s);
void lower_ascii(char* s);
// One character's ASCII upper or lower case (as toupper/tolower in the "C" locale).
char upper_ascii_of(char c);
char lower_ascii_of(char c);

// Numeric-aware, case-insensitive order of point names and descriptions: -1, 0 or 1. Where both
// texts have a digit at the same position the numbers starting there are compared (as reals
// when either remaining text holds a '.', else as integers); other characters compare without
// case. "P2" < "P10", "p10" == "P10", "1.5" > "1.10", "12" < "012".
int natural_compare(const char* a, const char* b);

// Value meaning "no value" in coordinates and numbers.
constexpr double kNoValue = 98765432.1;

// The first number in text (a '.' and a sign right before its first digit belong to it; an
// exponent is allowed). before/number/after receive the text around it, decimals the count of
// digits after its decimal point (0 without one). Without a number: kNoValue, decimals -1 and
// empty texts. Every output may be null.
double parse_number_text(const char* text, qlString* before, qlString* number, qlString* after,
                         int* decimals);

// Display form of a path in out (maxLen bytes): components lower-cased with a capital first
// letter, joined by '\'; a longer form becomes head + "..." + its last maxLen - 7 characters.
// A bare drive gets a '\'. maxLen should be at least 8; smaller values give a cut display form.
void shorten_path(const char* path, char* out, int maxLen);

int is_alpha(int ch);
// 1 when every byte is 32..126, TAB, LF or CR (the empty text included), else 0.
int is_printable_text(const char* s);
