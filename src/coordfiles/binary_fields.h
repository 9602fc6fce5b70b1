// Fixed-width little-endian fields inside byte buffers of file records. Records are read into and
// written from byte arrays field by field; no struct is ever dumped to a file.
#pragma once
#include <cstdint>
#include <cstring>

inline double get_le_double(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    double d;
    memcpy(&d, &v, sizeof d);
    return d;
}

inline void put_le_double(unsigned char* p, double d)
{
    uint64_t v;
    memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<unsigned char>(v & 0xff);
        v >>= 8;
    }
}

// A text field of width bytes: at most width - 1 characters, the rest zero.
inline void put_text_field(unsigned char* p, size_t width, const char* text)
{
    memset(p, 0, width);
    if (!text || width == 0) return;
    size_t n = strnlen(text, width - 1);
    memcpy(p, text, n);
}

// The text of a field of width bytes, at most width - 1 characters whatever the bytes hold.
inline void get_text_field(const unsigned char* p, size_t width, char* out)
{
    size_t n = width ? strnlen(reinterpret_cast<const char*>(p), width - 1) : 0;
    memcpy(out, p, n);
    out[n] = 0;
}
