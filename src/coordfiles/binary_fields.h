// Fixed-width little-endian fields inside byte buffers of file records. Records are read into and
// written from byte arrays field by field; no struct is ever dumped to a file.
#pragma once
#include <cstdint>
#include <cstring>

inline void put_le16(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v & 0xff);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xff);
}

inline void put_le32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}

inline uint16_t get_le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t get_le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline double get_le_double(const unsigned char* p)
{
    double d;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(&d, p, sizeof d);  // the field's bytes are the double's own
#else
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    memcpy(&d, &v, sizeof d);
#endif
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
