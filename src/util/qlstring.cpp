// qlString: heap text with the module's capacity rule.
#include "util/qlstring.h"

#include "util/library_services.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

int32_t capacity_for(int length)
{
    return length + 1 < 10 ? length + 6 : (length + 1) * 4 / 3;
}

// The capacity of an empty text (the capacity rule for length 0).
constexpr int32_t kEmptyCapacity = 6;

// The module treats memory as always available; a failed allocation throws (the entry point
// catches it) rather than hand out a null buffer or abort the host.
char* alloc_or_throw(int32_t bytes)
{
    char* p = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
    if (!p) throw std::bad_alloc();
    return p;
}

bool is_trailing_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// SQLite's formatter knows no 'h' length modifier and stops at it; a short argument arrives
// promoted to int, so "%hd" formats as "%d". Returns the format without 'h' modifiers, or
// null when it has none (nothing to rewrite). The caller frees the copy.
char* without_short_modifiers(const char* format)
{
    if (!std::strstr(format, "h")) return nullptr;
    size_t n = std::strlen(format);
    char* out = alloc_or_throw(static_cast<int32_t>(n + 1));
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        char c = format[i++];
        out[o++] = c;
        if (c != '%') continue;
        while (i < n && std::strchr("-+ #0123456789.*", format[i])) out[o++] = format[i++];
        while (i < n && format[i] == 'h') ++i;
        if (i < n) out[o++] = format[i++];  // the conversion itself, "%%" included
    }
    out[o] = '\0';
    return out;
}

}  // namespace

char qlString::emptyText[kEmptyCapacity] = {};

qlString::qlString(const char* text)
{
    if (!text || !*text) {
        buffer = emptyText;
        capacity = kEmptyCapacity;
        return;
    }
    int len = static_cast<int>(std::strlen(text));
    buffer = AllocBuffer(len);
    std::memcpy(buffer, text, static_cast<size_t>(len) + 1);
}

qlString::qlString(const qlString& other) : qlString(other.buffer) {}

qlString::~qlString()
{
    if (!Shared()) std::free(buffer);
}

void qlString::OwnBuffer()
{
    if (!Shared()) return;
    buffer = alloc_or_throw(capacity);
    buffer[0] = '\0';
}

char* qlString::AllocBuffer(int length)
{
    int32_t bytes = capacity_for(length);
    char* fresh = alloc_or_throw(bytes);
    capacity = bytes;
    return fresh;
}

bool qlString::Contains(const char* p) const
{
    if (Shared()) return false;  // the shared empty text is never freed
    auto at = reinterpret_cast<uintptr_t>(p);
    auto start = reinterpret_cast<uintptr_t>(buffer);
    return at >= start && at <= start + static_cast<uintptr_t>(capacity);
}

size_t qlString::OwnLength(const char* p) const
{
    size_t room = reinterpret_cast<uintptr_t>(buffer) + static_cast<uintptr_t>(capacity) -
                  reinterpret_cast<uintptr_t>(p);
    return strnlen(p, room);
}

void qlString::Replace(char* fresh)
{
    if (!Shared()) std::free(buffer);
    buffer = fresh;
}

void qlString::Assign(const char* text)
{
    if (text && Contains(text)) {
        // The source dies with the old buffer: copy it out first.
        int len = static_cast<int>(OwnLength(text));
        char* fresh = AllocBuffer(len);
        std::memcpy(fresh, text, static_cast<size_t>(len));
        fresh[len] = '\0';
        Replace(fresh);
        return;
    }
    if (!text) text = "";
    int len = static_cast<int>(std::strlen(text));
    if (capacity < len + 1) {
        Replace(AllocBuffer(len));
    } else if (Shared()) {
        if (len == 0) return;
        OwnBuffer();  // the shared empty text is never written
    }
    std::memcpy(buffer, text, static_cast<size_t>(len) + 1);
}

qlString& qlString::operator=(const qlString& other)
{
    if (this != &other) Assign(other.buffer);
    return *this;
}

qlString& qlString::operator=(const char* text)
{
    Assign(text);
    return *this;
}

qlString& qlString::operator=(int value)
{
    Format("%d", value);
    return *this;
}

qlString& qlString::operator+=(const char* text)
{
    if (!text) return *this;
    size_t len = std::strlen(buffer);
    size_t add = Contains(text) ? OwnLength(text) : std::strlen(text);
    int total = static_cast<int>(len + add);
    if (add == 0) return *this;
    if (capacity >= total + 1) {
        OwnBuffer();
        std::memmove(buffer + len, text, add);  // the source may be this very buffer
        buffer[total] = '\0';
        return *this;
    }
    char* fresh = AllocBuffer(total);
    std::memcpy(fresh, buffer, len);
    std::memcpy(fresh + len, text, add);
    fresh[total] = '\0';
    Replace(fresh);
    return *this;
}

qlString& qlString::operator+=(const qlString& other) { return *this += other.buffer; }

qlString qlString::operator+(const char* text) const
{
    qlString result(*this);
    result += text;
    return result;
}

qlString qlString::operator+(const qlString& other) const { return *this + other.buffer; }

int qlString::operator==(const char* text) const { return std::strcmp(buffer, text ? text : "") == 0; }

int qlString::operator==(const qlString& other) const { return *this == other.buffer; }

int qlString::operator!=(const char* text) const { return !(*this == text); }

char& qlString::operator[](int index)
{
    if (index < 0 || index >= capacity) {
        libraryMessageBox("bad index passed to qlString::operator[]");
        OwnBuffer();
        return buffer[0];
    }
    OwnBuffer();  // the character may be written
    return buffer[index];
}

void qlString::MakeUpper()
{
    for (char* p = buffer; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

int qlString::GetLength() const { return static_cast<int>(std::strlen(buffer)); }

void qlString::TrimRight()
{
    size_t len = std::strlen(buffer);
    size_t kept = len;
    while (kept > 0 && is_trailing_space(buffer[kept - 1])) --kept;
    if (kept < len) buffer[kept] = '\0';
}

int qlString::FormatV(const char* format, va_list args)
{
    if (!format) format = "";
    char* rewritten = without_short_modifiers(format);
    char* text = sqlite3_vmprintf(rewritten ? rewritten : format, args);
    std::free(rewritten);
    if (!text) return 0;
    Assign(text);
    sqlite3_free(text);
    return 1;
}

int qlString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int ok = FormatV(format, args);
    va_end(args);
    return ok;
}
