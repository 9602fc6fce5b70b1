// qlString: the module's string class.
//
// One NUL-terminated text on the C heap (malloc/free) and the number of bytes allocated for it.
// A string constructed empty (from "" or null) allocates nothing until its first write:
// its buffer is a shared empty text of the empty text's capacity, read-only through `buffer`.
// Capacity rule for a text of len characters: len + 6 bytes when len + 1 < 10, else
// (len + 1) * 4 / 3 bytes (integer arithmetic). A buffer is reused while it holds the new text,
// so assigning a shorter text never shrinks it. Invariant: GetLength() < capacity.
//
// Copies and assignments are safe when the source lies inside the string's own buffer and when
// the source is null (null = the empty text). There is no conversion to a C string: read `buffer`.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

class qlString {
public:
    char* buffer;      // owned, never null once constructed
    int32_t capacity;  // bytes allocated for buffer

    qlString(const char* text = nullptr);
    qlString(const qlString& other);
    ~qlString();

    // A buffer for a text of that length by the capacity rule; stores the new capacity.
    // The caller stores the buffer and frees the old one.
    char* AllocBuffer(int length);
    void Assign(const char* text);

    qlString& operator=(const qlString& other);
    qlString& operator=(const char* text);
    qlString& operator=(int value);
    qlString& operator+=(const qlString& other);
    qlString& operator+=(const char* text);
    qlString operator+(const qlString& other) const;
    qlString operator+(const char* text) const;
    // 1 when the texts are equal (case-sensitive), else 0. A null text counts as the empty text.
    int operator==(const qlString& other) const;
    int operator==(const char* text) const;
    int operator!=(const char* text) const;
    // Valid for 0 <= index < capacity (a terminator may be written inside the buffer to cut
    // the text). Any other index shows "bad index passed to qlString::operator[]" and gives
    // the first character.
    char& operator[](int index);

    void MakeUpper();  // ASCII only
    int GetLength() const;
    void TrimRight();  // space, tab, LF, VT, FF, CR
    // printf-style formatting (SQLite's formatter). 1, or 0 with the text unchanged when no
    // result could be made.
    int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int FormatV(const char* format, va_list args);

private:
    static char emptyText[6];  // the shared empty text (the capacity of an empty text)
    bool Shared() const { return buffer == emptyText; }
    void OwnBuffer();     // a buffer of its own (of the same capacity) for the shared empty text
    bool Contains(const char* p) const;     // p lies in buffer[0 .. capacity]
    size_t OwnLength(const char* p) const;  // strlen of a text inside buffer, bounded by it
    void Replace(char* fresh);
};
