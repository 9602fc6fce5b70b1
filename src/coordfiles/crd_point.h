// CrdPoint: the one point record that every coordinate-file format hands to the rest of the module.
//
// Conventions:
//  - x is the easting, y the northing, z the elevation. Which z means "no elevation" depends on the
//    side that holds the record (callers: 0.0 = none, 1e-50 = a true zero; see crd_file.h).
//  - Text fields are zero-filled before every copy. name and description always keep a terminator
//    (at most 255 characters). code takes up to 5 characters; a code of 5 fills the field without a
//    terminator, so read it with CodeText() or "%.5s", never as a plain C string.
//  - A CrdPoint is a plain value: copied, passed by pointer, never owns memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kCrdNameSize = 256;
constexpr int kCrdDescSize = 256;
constexpr int kCrdCodeSize = 5;

struct CrdPoint {
    double x;
    double y;
    double z;
    int32_t flag;  // cleared by the constructor, Set and Copy; nothing here reads it
    char name[kCrdNameSize];
    char description[kCrdDescSize];
    char code[kCrdCodeSize];

    CrdPoint();
    // Sets every field; a null text gives an empty field; flag 0.
    void Set(double x, double y, double z, const char* name, const char* description, const char* code);
    // Coordinates and texts of src through Set; nothing when src is this point or null.
    void Copy(const CrdPoint* src);
    void SetName(const char* text);
    void SetDescription(const char* text);
    void SetCode(const char* text);
    const char* GetName() const { return name; }
    const char* GetDescription() const { return description; }
    // The code as a text (the field may lack a terminator).
    std::string CodeText() const;
};

// The bytes of a word that are zero, each as its top bit; the lowest one flagged is always the
// first zero byte (flags above it may be false).
inline uint64_t crd_zero_bytes_of(uint64_t w) { return (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull; }
// memset(bytes, 0, n) through the library's own routine (never expanded in place).
void crd_zero_bytes(char* bytes, size_t n);
// A text field of width bytes set to at most maxChars characters of text (maxChars < width), the
// rest zero, as CrdPoint fills its fields. text is read a word at a time within its first
// readable bytes (at least maxChars); it never lies inside the field.
void crd_fill_text(char* field, size_t width, const char* text, size_t readable, size_t maxChars);
