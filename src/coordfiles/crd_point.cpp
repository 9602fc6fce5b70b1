// The coordinate point record.
#include "coordfiles/crd_point.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Zero-fills a field of width bytes and copies at most maxChars characters of text into it.
void fill_field(char* field, size_t width, size_t maxChars, const char* text)
{
    memset(field, 0, width);
    if (!text) return;
    size_t n = strnlen(text, maxChars);
    memcpy(field, text, n);
}

}  // namespace

// Out of line: the compiler would zero a tail of known bounds with a slow "rep stos" in place.
void crd_zero_bytes(char* bytes, size_t n) { memset(bytes, 0, n); }

void crd_fill_text(char* field, size_t width, const char* text, size_t readable, size_t maxChars)
{
    size_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Whole words while they lie within both limits; the lowest zero byte flagged is the first.
        for (; n + 8 <= maxChars && n + 8 <= readable; n += 8) {
            uint64_t w;
            memcpy(&w, text + n, 8);
            memcpy(field + n, &w, 8);
            if (uint64_t zeros = crd_zero_bytes_of(w)) {
                n += static_cast<size_t>(std::countr_zero(zeros)) / 8;
                crd_zero_bytes(field + n, width - n);
                return;
            }
        }
    }
    for (; n < maxChars && text[n]; ++n) field[n] = text[n];
    crd_zero_bytes(field + n, width - n);
}

CrdPoint::CrdPoint() : x(0.0), y(0.0), z(0.0), flag(0)
{
    memset(name, 0, sizeof name);
    memset(description, 0, sizeof description);
    memset(code, 0, sizeof code);
}

void CrdPoint::Set(double px, double py, double pz, const char* pname, const char* pdesc, const char* pcode)
{
    x = px;
    y = py;
    z = pz;
    flag = 0;
    SetName(pname);
    SetDescription(pdesc);
    SetCode(pcode);
}

void CrdPoint::Copy(const CrdPoint* src)
{
    if (!src || src == this) return;
    // Another point's fields never overlap these, and each text is read up to its field's limit.
    x = src->x;
    y = src->y;
    z = src->z;
    flag = 0;
    crd_fill_text(name, sizeof name, src->name, sizeof src->name, sizeof name - 1);
    crd_fill_text(description, sizeof description, src->description, sizeof src->description,
                  sizeof description - 1);
    size_t n = 0;
    for (; n < sizeof code && src->code[n]; ++n) code[n] = src->code[n];
    for (size_t i = n; i < sizeof code; ++i) code[i] = 0;
}

void CrdPoint::SetName(const char* text) { fill_field(name, sizeof name, sizeof name - 1, text); }

void CrdPoint::SetDescription(const char* text)
{
    fill_field(description, sizeof description, sizeof description - 1, text);
}

void CrdPoint::SetCode(const char* text) { fill_field(code, sizeof code, sizeof code, text); }

std::string CrdPoint::CodeText() const { return std::string(code, strnlen(code, sizeof code)); }
